/*
 * Shows a row of text panes whose state lives in CStatusBar::m_panes, while CStatusBarWidget does
 * the layout and painting from that state. SetIndicators builds the panes, the setters change one
 * pane and end in RepaintPanes, and the widget's paint event finds the bar again through its
 * window handle. OnUpdateCmdUI walks the panes with a CStatusCmdUI, which turns the answers of
 * update handlers into pane styles and text. The pane data does not depend on the widget, so it
 * can be filled before the window exists.
 */
#include "platform/ui/StatusBar.h"

#include "platform/ui/AfxRes.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/QtWindowBackend.h"
#include "platform/win32/Resources.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOption>

#include <algorithm>

namespace {

constexpr int kBorder = 2;     // around each pane's text
constexpr int kGap = 2;        // between panes
constexpr int kBarPadding = 2; // top and bottom of the bar

} // namespace

// Paints the panes of its CStatusBar: sunken boxes from the right edge, pane 0 taking the rest.
class CStatusBarWidget : public QWidget {
public:
    explicit CStatusBarWidget(QWidget* pParent) : QWidget(pParent)
    {
        // The fixed vertical policy makes the height from sizeHint binding: a font 15 pixels high
        // gives 15 + 2 * (2 + 2) = 23.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        return QSize(100, fontMetrics().height() + 2 * (kBorder + kBarPadding));
    }

    // Pane rectangles for the current width.
    std::vector<QRect> PaneRects(const CStatusBar& bar) const
    {
        std::vector<QRect> rects(bar.m_panes.size());
        const int nTop = kBarPadding;
        const int nHeight = height() - 2 * kBarPadding;
        int nRight = width() - kGap;
        // Places panes from right to left. For a width of 300, a stretching pane 0 with cxText 0
        // and a pane 1 with cxText 40, nRight starts at 298. Pane 1 is 44 wide and begins at 254,
        // nRight becomes 252, and pane 0 gets 252 - 2 - 0 = 250 pixels, beginning at 2.
        for (std::size_t i = bar.m_panes.size(); i-- > 0;) {
            const CStatusBar::CPane& pane = bar.m_panes[i];
            const bool bStretch = (pane.nStyle & SBPS_STRETCH) != 0;
            int nWidth = pane.cxText + 2 * kBorder;
            if (bStretch) {
                // Reserves the text width, borders and gap of the panes further left. A stretching
                // pane among them counts at its text width too, so the rightmost stretching pane
                // takes the spare room.
                int nFixed = 0;
                for (std::size_t j = 0; j < i; ++j)
                    nFixed += bar.m_panes[j].cxText + 2 * kBorder + kGap;
                // Never narrower than its own text; in a bar that is too small, the panes further
                // left then run past the left edge.
                nWidth = std::max(nRight - kGap - nFixed, pane.cxText + 2 * kBorder);
            }
            rects[i] = QRect(nRight - nWidth, nTop, nWidth, nHeight);
            nRight -= nWidth + kGap;
        }
        return rects;
    }

    // Set by CStatusBar::Create after the window is made; paintEvent needs it to find the bar
    // object.
    HWND m_hWnd = nullptr;

protected:
    void paintEvent(QPaintEvent* /*pEvent*/) override
    {
        const auto* pBar = dynamic_cast<const CStatusBar*>(CWnd::FromHandlePermanent(m_hWnd));
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        painter.setPen(palette().mid().color());
        painter.drawLine(0, 0, width() - 1, 0);
        // The background and top line are already drawn, so a widget without its bar still shows
        // an empty strip.
        if (pBar == nullptr)
            return;
        const std::vector<QRect> rects = PaneRects(*pBar);
        for (std::size_t i = 0; i < rects.size(); ++i) {
            const CStatusBar::CPane& pane = pBar->m_panes[i];
            if ((pane.nStyle & SBPS_NOBORDERS) == 0) {
                painter.setPen(palette().mid().color());
                // A one pixel pen draws the right and bottom edges just outside the rectangle
                // given, so it is shrunk by one to stay inside the pane.
                painter.drawRect(rects[i].adjusted(0, 0, -1, -1));
            }
            painter.setPen(palette().windowText().color());
            painter.drawText(
                rects[i].adjusted(kBorder, 0, -kBorder, 0), Qt::AlignVCenter | Qt::AlignLeft,
                QString::fromLocal8Bit(pBar->GetShownPaneText(static_cast<int>(i)).Str().c_str()));
        }
    }
};

namespace {

// A pane being updated: Enable shows or blanks it, SetText writes it, SetCheck pops it out.
class CStatusCmdUI : public CCmdUI {
public:
    explicit CStatusCmdUI(CStatusBar& bar) : m_bar(bar) {}

    void Enable(BOOL bOn) override
    {
        CCmdUI::Enable(bOn);
        const int nIndex = static_cast<int>(m_nIndex);
        const UINT nOld = m_bar.GetPaneStyle(nIndex);
        const UINT nNew = bOn ? nOld & ~SBPS_DISABLED : nOld | SBPS_DISABLED;
        // SetPaneStyle schedules a repaint, so it is called only when the style differs; update
        // handlers run again and again during idle time.
        if (nNew != nOld)
            m_bar.SetPaneStyle(nIndex, nNew);
    }
    void SetCheck(int nCheck) override
    {
        CCmdUI::SetCheck(nCheck);
        const int nIndex = static_cast<int>(m_nIndex);
        const UINT nOld = m_bar.GetPaneStyle(nIndex);
        const UINT nNew = nCheck != 0 ? nOld | SBPS_POPOUT : nOld & ~SBPS_POPOUT;
        if (nNew != nOld)
            m_bar.SetPaneStyle(nIndex, nNew);
    }
    void SetText(LPCTSTR lpszText) override
    {
        // Asks for an immediate repaint, but SetPaneText returns early when the text is the same,
        // so repeated updates cost no painting.
        m_bar.SetPaneText(static_cast<int>(m_nIndex), lpszText, TRUE);
    }

private:
    CStatusBar& m_bar;
};

// Null when no backend is installed, the handle has no record, or its outer widget is of another
// type; callers must test for it.
CStatusBarWidget* Widget(HWND hWnd)
{
    CQtWindowBackend* pBackend = CQtWindowBackend::Installed();
    CQtWindowBackend::CRecord* pRecord = pBackend != nullptr ? pBackend->Find(hWnd) : nullptr;
    return pRecord != nullptr ? dynamic_cast<CStatusBarWidget*>(pRecord->pOuter.data()) : nullptr;
}

} // namespace

const CRuntimeClass CStatusBar::s_runtimeClass = {
    "CStatusBar", sizeof(CStatusBar), &CWnd::s_runtimeClass, &CreateObjectOf<CStatusBar>};

const CRuntimeClass* CStatusBar::GetRuntimeClass() const { return &s_runtimeClass; }

CStatusBar::CStatusBar() = default;

CStatusBar::~CStatusBar() = default;

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    const RECT rcNone{0, 0, 0, 0};
    if (!CreateEx(0, nullptr, nullptr, dwStyle | WS_CHILD, rcNone, pParentWnd, nID))
        return FALSE;
    // CreateNativeWindow is not given the handle, so the widget receives it here, once CreateEx
    // has succeeded.
    if (CStatusBarWidget* pWidget = Widget(m_hWnd))
        pWidget->m_hWnd = m_hWnd;
    return TRUE;
}

CNativeWindow CStatusBar::CreateNativeWindow(const CREATESTRUCT& /*cs*/, QWidget* pParent)
{
    CNativeWindow native;
    native.pOuter = new CStatusBarWidget(pParent);
    native.kind = WindowKind::StatusBar;
    return native;
}

// Without a widget the default font is measured, so indicators can be set before Create. Widths
// stored that way are not measured again later.
int CStatusBar::TextWidth(LPCTSTR lpszText) const
{
    const CStatusBarWidget* pWidget = Widget(m_hWnd);
    const QFontMetrics metrics =
        pWidget != nullptr ? pWidget->fontMetrics() : QFontMetrics(QFont());
    return metrics.horizontalAdvance(QString::fromLocal8Bit(lpszText));
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
    // A count of 0 is valid and leaves the bar without panes.
    if (nIDCount < 0 || (nIDCount > 0 && lpIDArray == nullptr))
        return FALSE;
    // Built aside and moved into m_panes at the end, so a missing string halfway through changes
    // nothing.
    std::vector<CPane> panes;
    for (int i = 0; i < nIDCount; ++i) {
        const UINT nID = lpIDArray[i];
        CPane pane{nID, SBPS_NORMAL, 0, CString()};
        if (nID != ID_SEPARATOR) {
            const LPCSTR pszText = FindStringResource(nID);
            if (pszText == nullptr)
                return FALSE;
            pane.strText = pszText;
            pane.cxText = TextWidth(pszText);
        } else if (i == 0) {
            // Just the first separator becomes the borderless, stretching message pane. One at a
            // later position keeps the normal style with no text and cxText 0, a box 4 pixels wide
            // from its borders.
            pane.nStyle = SBPS_NOBORDERS | SBPS_STRETCH;
            if (const LPCSTR pszIdle = FindStringResource(AFX_IDS_IDLEMESSAGE))
                pane.strText = pszIdle;
        }
        panes.push_back(pane);
    }
    m_panes = std::move(panes);
    RepaintPanes(false);
    return TRUE;
}

// When several panes share an id, the leftmost one is found.
int CStatusBar::CommandToIndex(UINT nIDFind) const
{
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        if (m_panes[i].nID == nIDFind)
            return static_cast<int>(i);
    }
    return -1;
}

UINT CStatusBar::GetItemID(int nIndex) const
{
    // 0 is also the id of a separator, so check the index against GetCount to tell the two apart.
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<std::size_t>(nIndex)].nID : 0;
}

void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const
{
    // A bad index leaves the caller's variables untouched, so they should be initialised first.
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    const CPane& pane = m_panes[static_cast<std::size_t>(nIndex)];
    nID = pane.nID;
    nStyle = pane.nStyle;
    cxWidth = pane.cxText;
}

void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    CPane& pane = m_panes[static_cast<std::size_t>(nIndex)];
    pane.nID = nID;
    pane.nStyle = nStyle;
    // A negative width would upset the layout sums, so it becomes 0.
    pane.cxText = std::max(cxWidth, 0);
    RepaintPanes(false);
}

UINT CStatusBar::GetPaneStyle(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<std::size_t>(nIndex)].nStyle
                                              : 0;
}

void CStatusBar::SetPaneStyle(int nIndex, UINT nStyle)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    m_panes[static_cast<std::size_t>(nIndex)].nStyle = nStyle;
    RepaintPanes(false);
}

BOOL CStatusBar::SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return FALSE;
    CString text(lpszNewText);
    CPane& pane = m_panes[static_cast<std::size_t>(nIndex)];
    if (pane.strText == text)
        return TRUE;
    // The width in cxText is not changed, so a longer text does not widen its pane; use
    // SetPaneInfo for that.
    pane.strText = text;
    RepaintPanes(bUpdate != 0);
    return TRUE;
}

CString CStatusBar::GetPaneText(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<std::size_t>(nIndex)].strText
                                              : CString();
}

CString CStatusBar::GetShownPaneText(int nIndex) const
{
    // Disabling hides the text without erasing it, so it comes back when the pane is enabled
    // again.
    return (GetPaneStyle(nIndex) & SBPS_DISABLED) != 0 ? CString() : GetPaneText(nIndex);
}

void CStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const
{
    const CStatusBarWidget* pWidget = Widget(m_hWnd);
    if (lpRect == nullptr || pWidget == nullptr || nIndex < 0 || nIndex >= GetCount())
        return;
    // RECT has an exclusive right and bottom edge, while QRect::right() is left + width - 1. A
    // pane at 254 with width 44 must give 298, not 297, hence the sums.
    const QRect rc = pWidget->PaneRects(*this)[static_cast<std::size_t>(nIndex)];
    *lpRect = RECT{rc.left(), rc.top(), rc.left() + rc.width(), rc.top() + rc.height()};
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    // One object serves all panes; its id and index must both be set before DoUpdate, because the
    // overrides find their pane through m_nIndex.
    CStatusCmdUI state(*this);
    for (int i = 0; i < GetCount(); ++i) {
        state.m_nID = m_panes[static_cast<std::size_t>(i)].nID;
        state.m_nIndex = static_cast<UINT>(i);
        if (state.m_nID == ID_SEPARATOR)
            continue; // the message pane is written directly
        state.DoUpdate(pTarget, bDisableIfNoHndler);
    }
}

void CStatusBar::RepaintPanes(bool bNow)
{
    CStatusBarWidget* pWidget = Widget(m_hWnd);
    if (pWidget == nullptr)
        return;
    // repaint() paints before it returns, while update() queues a paint event and merges repeated
    // requests. A hidden bar takes the queued way.
    if (bNow && pWidget->isVisible())
        pWidget->repaint();
    else
        pWidget->update();
}
