/*
 * Carries out Win32-style window calls on Qt widgets. Each window is a record in m_windows, found
 * by its handle, that ties together its CWnd, widgets, children and pending update rectangle. Qt's
 * events come in through OnPaintEvent, OnMouseEvent and OnResizeEvent and leave through Send,
 * which calls the CWnd's WindowProc or, without a CWnd, DefProc. Painting goes into a bitmap
 * surface between BeginPaint and EndPaint, and OnPaintEvent then copies it to the widget. The free
 * functions reach the same records through the installed backend. Handlers may destroy windows, so
 * a record must be looked up again after a message.
 */
#include "platform/ui/QtWindowBackend.h"

#include "platform/afx/DC.h"
#include "platform/ui/Widgets.h"
#include "platform/ui/WindowFunctions.h"
#include "platform/ui/Wnd.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/User.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <cstring>

namespace {

QRect ToQRect(const RECT& rc)
{
    return QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
}

RECT ToRect(const QRect& rc)
{
    // Built from width and height because QRect::right() is the last column inside while a RECT's
    // right edge is exclusive: left 10 and width 5 have right() 14 but give a RECT from 10 to 15.
    return RECT{rc.left(), rc.top(), rc.left() + rc.width(), rc.top() + rc.height()};
}

// Edges that coincide count as inside, so a rectangle contains itself.
bool Contains(const RECT& outer, const RECT& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// These kinds get a context from BeginPaint and gather an update rectangle in InvalidateRect; the
// others leave drawing to their Qt widget.
bool PaintsThroughGdi(WindowKind kind)
{
    return kind == WindowKind::Generic || kind == WindowKind::Dialog;
}

// A plain Qt control such as a push button matches none of the four types and is left as it is.
// DestroyWindow passes null, so that a widget waiting for deletion no longer names a dead window.
void SetWidgetHwnd(QWidget* pWidget, HWND hWnd)
{
    if (auto* p = dynamic_cast<CClientWidget*>(pWidget))
        p->m_hWnd = hWnd;
    else if (auto* p = dynamic_cast<CScrollAreaWidget*>(pWidget))
        p->m_hWnd = hWnd;
    else if (auto* p = dynamic_cast<CFrameWidget*>(pWidget))
        p->m_hWnd = hWnd;
    else if (auto* p = dynamic_cast<CDialogWidget*>(pWidget))
        p->m_hWnd = hWnd;
}

QScrollBar* ScrollBar(const CQtWindowBackend::CRecord& record, int nBar)
{
    // A window made without a scroll area has no bars. Any nBar other than SB_HORZ means the
    // vertical one.
    if (record.native.pScrollArea == nullptr)
        return nullptr;
    return nBar == SB_HORZ ? record.native.pScrollArea->horizontalScrollBar()
                           : record.native.pScrollArea->verticalScrollBar();
}

} // namespace

CQtWindowBackend::CQtWindowBackend() = default;

CQtWindowBackend::~CQtWindowBackend()
{
    // The windows go first, while their records can still be found and WM_DESTROY can still be
    // sent.
    DestroyAllWindows();
    // Another backend may have been installed since, and its registration must stay.
    if (GetWindowBackend() == this)
        SetWindowBackend(nullptr);
}

void CQtWindowBackend::DestroyAllWindows()
{
    // Starts again from the first record each time, because destroying a window also removes its
    // children and runs handlers, which would spoil an iterator.
    while (!m_windows.empty()) {
        HWND hTop = m_windows.begin()->first;
        // Climbs to the outermost ancestor, so that a parent gets WM_DESTROY before its children.
        while (Find(Find(hTop)->hParent) != nullptr)
            hTop = Find(hTop)->hParent;
        DestroyWindow(hTop);
    }
    // DestroyWindow only schedules the widgets for deletion; this deletes them now, without
    // waiting for an event loop, and needs the application object to exist.
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

CQtWindowBackend* CQtWindowBackend::Installed()
{
    return dynamic_cast<CQtWindowBackend*>(GetWindowBackend());
}

void CQtWindowBackend::SetKeyStateSource(IKeyStateSource* pSource)
{
    // Null brings back the built-in X11 source, so m_pKeys is never null after this call.
    m_pKeys = pSource != nullptr ? pSource : &m_x11Keys;
}

// Registers a window whose widgets already exist and gives it a handle. It sends no message
// itself.
HWND CQtWindowBackend::AddWindow(CWnd* pWnd, const CNativeWindow& native, HWND hParent, UINT nID,
                                 DWORD dwStyle)
{
    const HWND hWnd = CreateWindowHandle(this);
    if (hWnd == nullptr)
        return nullptr;
    CRecord& record = m_windows[hWnd];
    record.hWnd = hWnd;
    // A parent handle without a record is stored as null, which leaves the window without a parent
    // here.
    record.hParent = Find(hParent) != nullptr ? hParent : nullptr;
    record.nID = nID;
    record.dwStyle = dwStyle;
    record.native = native;
    // A window without a separate client widget uses its outer widget as both.
    if (record.native.pClient == nullptr)
        record.native.pClient = native.pOuter;
    record.pOuter = record.native.pOuter;
    record.pClient = record.native.pClient;
    record.pWnd = pWnd;
    SetWidgetHwnd(record.native.pOuter, hWnd);
    if (CRecord* pParent = Find(record.hParent)) {
        pParent->children.push_back(hWnd);
        if (pParent->native.pChildLayout != nullptr) {
            // A child with CBRS_ALIGN_BOTTOM gets stretch 0 and keeps its natural size, while the
            // other children get stretch 1 and share the space that remains.
            const bool bBar = (dwStyle & CBRS_ALIGN_BOTTOM) != 0;
            pParent->native.pChildLayout->addWidget(record.native.pOuter, bBar ? 0 : 1);
        }
    }
    return hWnd;
}

// The order matters: the window gets WM_DESTROY while its children still exist, then the children
// go, then the record and the handle, then the widget. PostNcDestroy comes last because the CWnd
// may delete itself there.
BOOL CQtWindowBackend::DestroyWindow(HWND hWnd)
{
    if (Find(hWnd) == nullptr)
        return FALSE;
    Send(hWnd, WM_DESTROY, 0, 0);
    if (CRecord* pRecord = Find(hWnd)) {
        // Copied, because each child removes itself from the parent's list as it goes.
        const std::vector<HWND> children = pRecord->children;
        for (HWND hChild : children)
            DestroyWindow(hChild);
    }
    // Looked up afresh: a handler may already have destroyed this window, and then the inner call
    // has done the rest.
    CRecord* pRecord = Find(hWnd);
    if (pRecord == nullptr)
        return TRUE;
    // Done while the record can still be found, as ReleaseCapture needs it to free the mouse.
    if (m_hCapture == hWnd)
        ReleaseCapture();
    if (CRecord* pParent = Find(pRecord->hParent)) {
        auto& siblings = pParent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), hWnd), siblings.end());
    }
    // What is needed after the record is erased is copied out of it first.
    CWnd* pWnd = pRecord->pWnd;
    const QPointer<QWidget> pOuter = pRecord->pOuter;
    if (pRecord->pTemporary != nullptr)
        pRecord->pTemporary->m_hWnd = nullptr;
    m_windows.erase(hWnd);
    DestroyWindowHandle(hWnd);
    if (pOuter != nullptr) {
        SetWidgetHwnd(pOuter, nullptr);
        pOuter->hide();
        // Deleted later rather than at once, because this can run inside one of the widget's own
        // events, such as the click that closes the window.
        pOuter->deleteLater();
    }
    if (pWnd != nullptr) {
        // The object is cut loose from the window before PostNcDestroy, and pWnd is not touched
        // after that call.
        pWnd->m_hWnd = nullptr;
        pWnd->m_bOwnsWindow = false;
        pWnd->PostNcDestroy();
    }
    return TRUE;
}

// The pointer is good only until the record is erased, so do not keep it across a call that can
// run a handler.
CQtWindowBackend::CRecord* CQtWindowBackend::Find(HWND hWnd)
{
    if (hWnd == nullptr)
        return nullptr;
    const auto it = m_windows.find(hWnd);
    return it != m_windows.end() ? &it->second : nullptr;
}

// Goes through all the records, and either widget of a window matches. A widget inside a control
// that has no record of its own gives null.
HWND CQtWindowBackend::FindByWidget(const QWidget* pWidget) const
{
    if (pWidget == nullptr)
        return nullptr;
    for (const auto& entry : m_windows) {
        if (entry.second.pOuter == pWidget || entry.second.pClient == pWidget)
            return entry.first;
    }
    return nullptr;
}

// Client coordinates start at 0, 0, so right and bottom are the width and the height. Without a
// client widget the rectangle is empty.
RECT CQtWindowBackend::ClientRectOf(const CRecord& record)
{
    if (record.pClient == nullptr)
        return RECT{0, 0, 0, 0};
    return RECT{0, 0, record.pClient->width(), record.pClient->height()};
}

void CQtWindowBackend::EnsureSurface(CRecord& record)
{
    const RECT rcClient = ClientRectOf(record);
    // A bitmap needs at least one pixel each way, so an empty client area still gets a surface of
    // 1 by 1.
    const LONG cx = std::max<LONG>(rcClient.right, 1);
    const LONG cy = std::max<LONG>(rcClient.bottom, 1);
    // During a paint the surface is selected into the paint context, so it is not replaced then
    // even if the client size has changed.
    if (record.nPaintDepth > 0 || (record.surface.m_hObject != nullptr &&
                                   record.sizeSurface.cx == cx && record.sizeSurface.cy == cy))
        return;
    // Made before the old bitmap is dropped, so a failure leaves the old surface in place.
    CBitmap surface;
    if (!surface.CreateBitmap(cx, cy, 1, 32, nullptr))
        return;
    record.surface.DeleteObject();
    record.surface.Attach(surface.Detach());
    record.sizeSurface = SIZE{cx, cy};
    // The new surface holds no picture yet, so the whole client area must be erased and painted.
    AddToUpdate(record, rcClient, true);
}

// Pending areas are kept as one bounding rectangle, which can cover more than was asked for:
// (0,0)-(10,10) joined with (50,50)-(60,60) becomes (0,0)-(60,60). One request to erase holds for
// the whole of it.
void CQtWindowBackend::AddToUpdate(CRecord& record, const RECT& rc, bool bErase)
{
    if (IsRectEmpty(&rc))
        return;
    RECT& rcUpdate = record.rcUpdate;
    if (IsRectEmpty(&rcUpdate))
        rcUpdate = rc;
    else
        rcUpdate = RECT{std::min(rcUpdate.left, rc.left), std::min(rcUpdate.top, rc.top),
                        std::max(rcUpdate.right, rc.right), std::max(rcUpdate.bottom, rc.bottom)};
    record.bErase = record.bErase || bErase;
}

void CQtWindowBackend::OnPaintEvent(HWND hWnd, const QRect& rcEvent)
{
    CRecord* pRecord = Find(hWnd);
    if (pRecord == nullptr || pRecord->pClient == nullptr)
        return;
    EnsureSurface(*pRecord);
    const RECT rc = ToRect(rcEvent);
    // An area that Qt exposes without a call of InvalidateRect is added with erasing; one that is
    // already pending keeps the erase choice it was given.
    if (!Contains(pRecord->rcUpdate, rc))
        AddToUpdate(*pRecord, rc, true);
    if (!IsRectEmpty(&pRecord->rcUpdate))
        Send(hWnd, WM_PAINT, 0, 0);
    // The WM_PAINT handler may have destroyed the window or changed its record.
    pRecord = Find(hWnd);
    if (pRecord == nullptr || pRecord->pClient == nullptr || pRecord->surface.m_hObject == nullptr)
        return;
    LONG lStride = 0;
    const void* pBits =
        GetDeviceBitmapSurface(static_cast<HBITMAP>(pRecord->surface.m_hObject), &lStride);
    if (pBits == nullptr)
        return;
    // The image wraps the surface's own pixels without copying them, so it may be used only while
    // the surface exists.
    const QImage image(static_cast<const uchar*>(pBits), pRecord->sizeSurface.cx,
                       pRecord->sizeSurface.cy, lStride, QImage::Format_RGB32);
    QPainter painter(pRecord->pClient);
    // Only the event's rectangle is copied, to the same place in the widget as it has in the
    // surface.
    painter.drawImage(rcEvent.topLeft(), image, rcEvent);
}

void CQtWindowBackend::OnMouseEvent(HWND hWnd, UINT message, const QMouseEvent& event)
{
    // WM_NULL stands for a mouse event that has no message to send.
    if (message == WM_NULL)
        return;
    const QPoint pt = event.position().toPoint();
    Send(hWnd, message, MouseKeyFlags(event.buttons(), event.modifiers()),
         MAKELPARAM(pt.x(), pt.y()));
}

void CQtWindowBackend::OnResizeEvent(HWND hWnd)
{
    const CRecord* pRecord = Find(hWnd);
    if (pRecord == nullptr || pRecord->pClient == nullptr)
        return;
    // The type in wParam is 0, Win32's SIZE_RESTORED, for every resize. The width goes in the low
    // half of lParam and the height in the high half.
    Send(hWnd, WM_SIZE, 0, MAKELPARAM(pRecord->pClient->width(), pRecord->pClient->height()));
}

// Calls the handler directly and returns its result, so the message is done when this returns. An
// unknown handle gives 0.
LRESULT CQtWindowBackend::Send(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const CRecord* pRecord = Find(hWnd);
    if (pRecord == nullptr)
        return 0;
    if (pRecord->pWnd != nullptr)
        return pRecord->pWnd->WindowProc(message, wParam, lParam);
    return DefProc(hWnd, message, wParam, lParam);
}

LRESULT CQtWindowBackend::DefProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CRecord* pRecord = Find(hWnd);
    if (pRecord == nullptr)
        return 0;
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        // A window that does not handle WM_PAINT still needs its update rectangle emptied and its
        // background erased, and BeginPaint does both.
        if (BeginPaint(hWnd, &ps) != nullptr)
            EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        CDC dc;
        if (!dc.Attach(reinterpret_cast<HDC>(wParam)))
            return 0;
        RECT rcClip{};
        // BeginPaint has clipped the context to the area being painted, so the fill stays within
        // it.
        dc.GetClipBox(&rcClip);
        // FillSolidRect leaves its colour behind as the background colour, so the old one is saved
        // and put back.
        const COLORREF crOld = dc.GetBkColor();
        dc.FillSolidRect(&rcClip,
                         ::GetSysColor(pRecord->native.kind == WindowKind::Dialog ? COLOR_BTNFACE
                                                                                  : COLOR_WINDOW));
        dc.SetBkColor(crOld);
        dc.Detach();
        // Non-zero tells BeginPaint that the background is done, and fErase stays FALSE.
        return 1;
    }
    case WM_CLOSE:
        // A dialog closes as if Cancel had been chosen, so that its own IDCANCEL handling runs;
        // other windows are destroyed directly.
        if (pRecord->native.kind == WindowKind::Dialog)
            Send(hWnd, WM_COMMAND, IDCANCEL, 0);
        else
            DestroyWindow(hWnd);
        return 0;
    case WM_SETTEXT: {
        const QString text = QString::fromLocal8Bit(reinterpret_cast<LPCSTR>(lParam));
        QWidget* pOuter = pRecord->pOuter;
        if (pOuter == nullptr)
            return FALSE;
        // Each of these controls shows its text through a property of its own; the window title
        // serves the widgets that match none of them.
        if (auto* pButton = qobject_cast<QPushButton*>(pOuter))
            pButton->setText(text);
        else if (auto* pLabel = qobject_cast<QLabel*>(pOuter))
            pLabel->setText(text);
        else if (auto* pGroup = qobject_cast<QGroupBox*>(pOuter))
            pGroup->setTitle(text);
        else
            pOuter->setWindowTitle(text);
        return TRUE;
    }
    default: break;
    }
    return ControlProc(*pRecord, message, wParam, lParam);
}

LRESULT CQtWindowBackend::ControlProc(CRecord& record, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* pCombo = qobject_cast<QComboBox*>(record.pOuter.data());
    // Only combo boxes have messages of their own here; other kinds answer 0.
    if (record.native.kind != WindowKind::ComboBox || pCombo == nullptr)
        return 0;
    // Going through LONG_PTR keeps an index of -1 negative, so it fails the range test below.
    const int nIndex = static_cast<int>(static_cast<LONG_PTR>(wParam));
    const bool bInRange = nIndex >= 0 && nIndex < pCombo->count();
    switch (message) {
    case CB_ADDSTRING: {
        if (lParam == 0)
            return CB_ERR;
        // The first item becomes the current one without a choice of the user's: no notification.
        const QSignalBlocker blocker(pCombo);
        pCombo->addItem(QString::fromLocal8Bit(reinterpret_cast<LPCSTR>(lParam)));
        // Items are added at the end, so the new item's index is the count less one: the third
        // item returns 2.
        return pCombo->count() - 1;
    }
    case CB_GETCOUNT: return pCombo->count();
    case CB_RESETCONTENT: {
        const QSignalBlocker blocker(pCombo);
        pCombo->clear();
        return 0;
    }
    case CB_SETCURSEL: {
        // Selecting by message sends no CBN_SELCHANGE; only the user's choice does.
        const QSignalBlocker blocker(pCombo);
        // An index out of range, -1 included, clears the selection and returns CB_ERR.
        pCombo->setCurrentIndex(bInRange ? nIndex : -1);
        return bInRange ? nIndex : CB_ERR;
    }
    case CB_GETCURSEL: return pCombo->currentIndex() >= 0 ? pCombo->currentIndex() : CB_ERR;
    case CB_SETITEMDATA:
        if (!bInRange)
            return CB_ERR;
        // Kept as a 64-bit integer, so a pointer passed in lParam comes back whole from
        // CB_GETITEMDATA. An item that was never given data reads as 0.
        pCombo->setItemData(nIndex, QVariant::fromValue<qlonglong>(lParam));
        return TRUE;
    case CB_GETITEMDATA:
        return bInRange ? static_cast<LRESULT>(pCombo->itemData(nIndex).toLongLong()) : CB_ERR;
    case CB_GETLBTEXTLEN: return bInRange ? pCombo->itemText(nIndex).toLocal8Bit().size() : CB_ERR;
    case CB_GETLBTEXT: {
        if (!bInRange || lParam == 0)
            return CB_ERR;
        const QByteArray text = pCombo->itemText(nIndex).toLocal8Bit();
        // Copies the terminating zero as well, so the caller's buffer must hold the length from
        // CB_GETLBTEXTLEN plus one: 6 bytes for "Hello".
        std::memcpy(reinterpret_cast<char*>(lParam), text.constData(),
                    static_cast<std::size_t>(text.size()) + 1);
        return text.size();
    }
    default: return 0;
    }
}

HDC CQtWindowBackend::BeginPaint(HWND hWnd, PAINTSTRUCT* pPaint)
{
    CRecord* pRecord = Find(hWnd);
    // A second BeginPaint before EndPaint is refused: the record tracks one paint context, and a
    // bitmap can be selected into only one at a time.
    if (pRecord == nullptr || pPaint == nullptr || !PaintsThroughGdi(pRecord->native.kind) ||
        pRecord->nPaintDepth > 0)
        return nullptr;
    EnsureSurface(*pRecord);
    const HDC hDC = ::CreateCompatibleDC(nullptr);
    if (hDC == nullptr)
        return nullptr;
    const HGDIOBJ hOld = ::SelectObject(hDC, pRecord->surface.m_hObject);
    // Without a surface to select there is nothing to paint on, so the new context is deleted
    // again.
    if (hOld == nullptr) {
        ::DeleteDC(hDC);
        return nullptr;
    }
    const RECT rcClient = ClientRectOf(*pRecord);
    RECT rcPaint{};
    IntersectRect(&rcPaint, &pRecord->rcUpdate, &rcClient);
    ::IntersectClipRect(hDC, rcPaint.left, rcPaint.top, rcPaint.right, rcPaint.bottom);
    const bool bErase = pRecord->bErase;
    // Cleared before any handler runs, so an area invalidated during this paint stays pending for
    // the next one.
    pRecord->rcUpdate = RECT{0, 0, 0, 0};
    pRecord->bErase = false;
    // Set before the erase message, so that a BeginPaint inside its handler is refused and
    // EnsureSurface leaves the surface alone.
    pRecord->nPaintDepth = 1;
    pRecord->hPaintDC = hDC;
    // Kept for EndPaint, which puts it back to free the surface from the context before deleting
    // the context.
    pRecord->hPaintOld = hOld;
    *pPaint = PAINTSTRUCT{hDC, FALSE, rcPaint};
    // An answer of 0 means that the handler did not erase, and fErase passes that duty to the
    // painter.
    if (bErase && Send(hWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hDC), 0) == 0)
        pPaint->fErase = TRUE;
    return hDC;
}

BOOL CQtWindowBackend::EndPaint(HWND hWnd, const PAINTSTRUCT* pPaint)
{
    CRecord* pRecord = Find(hWnd);
    // Only the context that BeginPaint gave out is accepted, so a second EndPaint with the same
    // structure returns FALSE and deletes nothing.
    if (pRecord == nullptr || pPaint == nullptr || pPaint->hdc == nullptr ||
        pRecord->hPaintDC != pPaint->hdc)
        return FALSE;
    ::SelectObject(pPaint->hdc, pRecord->hPaintOld);
    ::DeleteDC(pPaint->hdc);
    pRecord->hPaintDC = nullptr;
    pRecord->hPaintOld = nullptr;
    pRecord->nPaintDepth = 0;
    return TRUE;
}

BOOL CQtWindowBackend::Validate(HWND hWnd, const RECT* pRect)
{
    CRecord* pRecord = Find(hWnd);
    if (pRecord == nullptr)
        return FALSE;
    // A single rectangle cannot have a piece cut out of it, so validating (0,0)-(10,10) while
    // (0,0)-(20,20) is pending leaves all of it pending.
    if (pRect == nullptr || Contains(*pRect, pRecord->rcUpdate)) {
        pRecord->rcUpdate = RECT{0, 0, 0, 0};
        pRecord->bErase = false;
    }
    return TRUE;
}

HWND CQtWindowBackend::GetActiveWindow() { return FindByWidget(QApplication::activeWindow()); }

BOOL CQtWindowBackend::InvalidateRect(HWND hWnd, const RECT* pRect, BOOL bErase)
{
    CRecord* pRecord = Find(hWnd);
    if (pRecord == nullptr)
        return FALSE;
    const RECT rcClient = ClientRectOf(*pRecord);
    RECT rc = pRect != nullptr ? *pRect : rcClient;
    if (IntersectRect(&rc, &rc, &rcClient) && pRecord->pClient != nullptr) {
        // The area is noted for the next BeginPaint, while Qt's update below only schedules an
        // event, so nothing is painted during this call.
        if (PaintsThroughGdi(pRecord->native.kind))
            AddToUpdate(*pRecord, rc, bErase != 0);
        pRecord->pClient->update(ToQRect(rc));
    }
    const QPointer<QWidget> pClient = pRecord->pClient;
    const std::vector<HWND> children = pRecord->children;
    for (HWND hChild : children) {
        const CRecord* pChild = Find(hChild);
        if (pChild == nullptr || pChild->pClient == nullptr || pClient == nullptr)
            continue;
        RECT rcChild = rc;
        // Shifts the area into the child's coordinates: for a child at 20, 30 the rectangle
        // (25,35)-(60,60) becomes (5,5)-(40,30). A child whose widget does not lie inside this one
        // gets it unshifted.
        if (pClient->isAncestorOf(pChild->pClient)) {
            const QPoint origin = pChild->pClient->mapTo(pClient, QPoint(0, 0));
            OffsetRect(&rcChild, -origin.x(), -origin.y());
        }
        InvalidateRect(hChild, &rcChild, bErase);
    }
    return TRUE;
}

BOOL CQtWindowBackend::UpdateWindow(HWND hWnd)
{
    CRecord* pRecord = Find(hWnd);
    if (pRecord == nullptr)
        return FALSE;
    // Unlike update, repaint paints before it returns. A hidden widget is passed over and its area
    // stays pending.
    if (!IsRectEmpty(&pRecord->rcUpdate) && pRecord->pClient != nullptr &&
        pRecord->pClient->isVisible())
        pRecord->pClient->repaint(ToQRect(pRecord->rcUpdate));
    // Painting may have destroyed this window, and painting a child may change the list, hence the
    // new lookup and the copy.
    if (CRecord* pAfter = Find(hWnd)) {
        const std::vector<HWND> children = pAfter->children;
        for (HWND hChild : children)
            UpdateWindow(hChild);
    }
    return TRUE;
}

HWND CQtWindowBackend::SetCapture(HWND hWnd)
{
    const HWND hPrevious = m_hCapture;
    CRecord* pRecord = Find(hWnd);
    // An unknown or null handle leaves the present capture as it is.
    if (pRecord == nullptr)
        return hPrevious;
    if (hPrevious != hWnd) {
        if (CRecord* pOld = Find(hPrevious); pOld != nullptr && pOld->pClient != nullptr)
            pOld->pClient->releaseMouse();
        // Qt grabs the mouse only for a visible widget; the capture is recorded in either case.
        if (pRecord->pClient != nullptr && pRecord->pClient->isVisible())
            pRecord->pClient->grabMouse();
    }
    m_hCapture = hWnd;
    return hPrevious;
}

BOOL CQtWindowBackend::ReleaseCapture()
{
    if (CRecord* pRecord = Find(m_hCapture); pRecord != nullptr && pRecord->pClient != nullptr)
        pRecord->pClient->releaseMouse();
    m_hCapture = nullptr;
    return TRUE;
}

SHORT CQtWindowBackend::GetAsyncKeyState(int vKey)
{
    // The high bit alone is set, as the Win32 sign that the key is down now.
    return m_pKeys->IsKeyDown(vKey) ? static_cast<SHORT>(0x8000) : SHORT{0};
}

BOOL CQtWindowBackend::GetWindowRect(HWND hWnd, RECT* pRect)
{
    const CRecord* pRecord = Find(hWnd);
    if (pRecord == nullptr || pRecord->pOuter == nullptr || pRecord->pClient == nullptr ||
        pRect == nullptr)
        return FALSE;
    // Qt's size leaves out the window frame, so the title bar and borders of a top-level window
    // lie outside this rectangle.
    const QPoint origin = pRecord->pOuter->mapToGlobal(QPoint(0, 0));
    *pRect = ToRect(QRect(origin, pRecord->pOuter->size()));
    return TRUE;
}

BOOL CQtWindowBackend::GetClientRect(HWND hWnd, RECT* pRect)
{
    const CRecord* pRecord = Find(hWnd);
    if (pRecord == nullptr || pRect == nullptr)
        return FALSE;
    *pRect = ClientRectOf(*pRecord);
    return TRUE;
}

// ---- The window functions ------------------------------------------------------------------

namespace {

// Null stands both for a missing backend and for an unknown handle, so callers need one test.
CQtWindowBackend::CRecord* Record(HWND hWnd)
{
    CQtWindowBackend* pBackend = CQtWindowBackend::Installed();
    return pBackend != nullptr ? pBackend->Find(hWnd) : nullptr;
}

} // namespace

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CQtWindowBackend* pBackend = CQtWindowBackend::Installed();
    return pBackend != nullptr ? pBackend->Send(hWnd, message, wParam, lParam) : 0;
}

LRESULT DefWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CQtWindowBackend* pBackend = CQtWindowBackend::Installed();
    return pBackend != nullptr ? pBackend->DefProc(hWnd, message, wParam, lParam) : 0;
}

HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint)
{
    CQtWindowBackend* pBackend = CQtWindowBackend::Installed();
    return pBackend != nullptr ? pBackend->BeginPaint(hWnd, lpPaint) : nullptr;
}

BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint)
{
    CQtWindowBackend* pBackend = CQtWindowBackend::Installed();
    return pBackend != nullptr ? pBackend->EndPaint(hWnd, lpPaint) : FALSE;
}

BOOL ValidateRect(HWND hWnd, const RECT* lpRect)
{
    CQtWindowBackend* pBackend = CQtWindowBackend::Installed();
    return pBackend != nullptr ? pBackend->Validate(hWnd, lpRect) : FALSE;
}

// The bitmap still belongs to the window, and EnsureSurface replaces it when the client size
// changes, so do not keep the handle or delete it.
HBITMAP GetWindowSurface(HWND hWnd)
{
    const CQtWindowBackend::CRecord* pRecord = Record(hWnd);
    return pRecord != nullptr ? static_cast<HBITMAP>(pRecord->surface.m_hObject) : nullptr;
}

BOOL DestroyWindow(HWND hWnd)
{
    CQtWindowBackend* pBackend = CQtWindowBackend::Installed();
    return pBackend != nullptr ? pBackend->DestroyWindow(hWnd) : FALSE;
}

BOOL ShowWindow(HWND hWnd, int nCmdShow)
{
    const CQtWindowBackend::CRecord* pRecord = Record(hWnd);
    if (pRecord == nullptr || pRecord->pOuter == nullptr)
        return FALSE;
    // The result is the earlier visibility, not success.
    const BOOL bWasVisible = pRecord->pOuter->isVisible() ? TRUE : FALSE;
    if (nCmdShow == SW_HIDE) {
        pRecord->pOuter->hide();
    } else {
        pRecord->pOuter->show();
        // Only a top-level window is brought to the front and activated; a child is just shown.
        if (pRecord->pOuter->isWindow()) {
            pRecord->pOuter->raise();
            pRecord->pOuter->activateWindow();
        }
    }
    return bWasVisible;
}

BOOL IsWindowVisible(HWND hWnd)
{
    const CQtWindowBackend::CRecord* pRecord = Record(hWnd);
    return pRecord != nullptr && pRecord->pOuter != nullptr && pRecord->pOuter->isVisible() ? TRUE
                                                                                            : FALSE;
}

BOOL MoveWindow(HWND hWnd, int x, int y, int nWidth, int nHeight, BOOL /*bRepaint*/)
{
    const CQtWindowBackend::CRecord* pRecord = Record(hWnd);
    if (pRecord == nullptr || pRecord->pOuter == nullptr)
        return FALSE;
    pRecord->pOuter->move(x, y);
    pRecord->pOuter->resize(std::max(nWidth, 0), std::max(nHeight, 0));
    return TRUE;
}

BOOL SetWindowText(HWND hWnd, LPCSTR lpString)
{
    // Sent as a message so that the window's own WindowProc sees it. DefProc reads lParam as a
    // string, so null is replaced by an empty one.
    return static_cast<BOOL>(SendMessage(
        hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString != nullptr ? lpString : "")));
}

namespace {

// Reads the same properties that WM_SETTEXT writes, and for a combo box gives the current item's
// text.
QString WindowTextOf(const CQtWindowBackend::CRecord& record)
{
    QWidget* pOuter = record.pOuter;
    if (pOuter == nullptr)
        return QString();
    if (auto* pButton = qobject_cast<QPushButton*>(pOuter))
        return pButton->text();
    if (auto* pLabel = qobject_cast<QLabel*>(pOuter))
        return pLabel->text();
    if (auto* pGroup = qobject_cast<QGroupBox*>(pOuter))
        return pGroup->title();
    if (auto* pCombo = qobject_cast<QComboBox*>(pOuter))
        return pCombo->currentText();
    return pOuter->windowTitle();
}

} // namespace

int GetWindowText(HWND hWnd, LPSTR lpString, int nMaxCount)
{
    const CQtWindowBackend::CRecord* pRecord = Record(hWnd);
    if (pRecord == nullptr || lpString == nullptr || nMaxCount <= 0)
        return 0;
    const QByteArray text = WindowTextOf(*pRecord).toLocal8Bit();
    // One byte is kept for the terminating zero: with nMaxCount 5, "Hello" is cut to "Hell" and 4
    // is returned.
    const int nCopy = std::min(static_cast<int>(text.size()), nMaxCount - 1);
    std::memcpy(lpString, text.constData(), static_cast<std::size_t>(nCopy));
    lpString[nCopy] = '\0';
    return nCopy;
}

int GetWindowTextLength(HWND hWnd)
{
    const CQtWindowBackend::CRecord* pRecord = Record(hWnd);
    return pRecord != nullptr ? static_cast<int>(WindowTextOf(*pRecord).toLocal8Bit().size()) : 0;
}

HWND GetParent(HWND hWnd)
{
    const CQtWindowBackend::CRecord* pRecord = Record(hWnd);
    return pRecord != nullptr ? pRecord->hParent : nullptr;
}

HWND GetDlgItem(HWND hDlg, int nIDDlgItem)
{
    const CQtWindowBackend::CRecord* pRecord = Record(hDlg);
    if (pRecord == nullptr)
        return nullptr;
    // Looks at direct children only, in the order they were added, so the first one wins when an
    // id occurs twice.
    for (HWND hChild : pRecord->children) {
        const CQtWindowBackend::CRecord* pChild = Record(hChild);
        if (pChild != nullptr && static_cast<int>(pChild->nID) == nIDDlgItem)
            return hChild;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND hWnd)
{
    const CQtWindowBackend::CRecord* pRecord = Record(hWnd);
    return pRecord != nullptr ? static_cast<int>(pRecord->nID) : 0;
}

BOOL EnableWindow(HWND hWnd, BOOL bEnable)
{
    const CQtWindowBackend::CRecord* pRecord = Record(hWnd);
    if (pRecord == nullptr || pRecord->pOuter == nullptr)
        return FALSE;
    // The result tells whether the window was disabled before, not whether the call succeeded.
    const BOOL bWasDisabled = pRecord->pOuter->isEnabled() ? FALSE : TRUE;
    pRecord->pOuter->setEnabled(bEnable != 0);
    return bWasDisabled;
}

BOOL IsWindowEnabled(HWND hWnd)
{
    const CQtWindowBackend::CRecord* pRecord = Record(hWnd);
    return pRecord != nullptr && pRecord->pOuter != nullptr && pRecord->pOuter->isEnabled() ? TRUE
                                                                                            : FALSE;
}

HWND SetFocus(HWND hWnd)
{
    CQtWindowBackend* pBackend = CQtWindowBackend::Installed();
    const CQtWindowBackend::CRecord* pRecord = Record(hWnd);
    if (pBackend == nullptr || pRecord == nullptr || pRecord->pClient == nullptr)
        return nullptr;
    // Read before the focus moves; null when the focus was in no widget that has a record.
    const HWND hPrevious = pBackend->FindByWidget(QApplication::focusWidget());
    pRecord->pClient->setFocus(Qt::OtherFocusReason);
    return hPrevious;
}

BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint)
{
    const CQtWindowBackend::CRecord* pRecord = Record(hWnd);
    if (pRecord == nullptr || pRecord->pClient == nullptr || lpPoint == nullptr)
        return FALSE;
    const QPoint pt = pRecord->pClient->mapFromGlobal(QPoint(lpPoint->x, lpPoint->y));
    *lpPoint = POINT{pt.x(), pt.y()};
    return TRUE;
}

BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint)
{
    const CQtWindowBackend::CRecord* pRecord = Record(hWnd);
    if (pRecord == nullptr || pRecord->pClient == nullptr || lpPoint == nullptr)
        return FALSE;
    const QPoint pt = pRecord->pClient->mapToGlobal(QPoint(lpPoint->x, lpPoint->y));
    *lpPoint = POINT{pt.x(), pt.y()};
    return TRUE;
}

int GetScrollPos(HWND hWnd, int nBar)
{
    const CQtWindowBackend::CRecord* pRecord = Record(hWnd);
    const QScrollBar* pBar = pRecord != nullptr ? ScrollBar(*pRecord, nBar) : nullptr;
    return pBar != nullptr ? pBar->value() : 0;
}

int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL /*bRedraw*/)
{
    const CQtWindowBackend::CRecord* pRecord = Record(hWnd);
    QScrollBar* pBar = pRecord != nullptr ? ScrollBar(*pRecord, nBar) : nullptr;
    if (pBar == nullptr)
        return 0;
    const int nPrevious = pBar->value();
    // Qt holds the value within the bar's range, so the range must be set first: 50 on a bar of 0
    // to 20 ends as 20.
    pBar->setValue(nPos);
    return nPrevious;
}

BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL /*bRedraw*/)
{
    const CQtWindowBackend::CRecord* pRecord = Record(hWnd);
    QScrollBar* pBar = pRecord != nullptr ? ScrollBar(*pRecord, nBar) : nullptr;
    if (pBar == nullptr)
        return FALSE;
    // A maximum below the minimum is raised to it, which leaves a bar with a single position.
    pBar->setRange(nMinPos, std::max(nMinPos, nMaxPos));
    return TRUE;
}

void DragAcceptFiles(HWND hWnd, BOOL fAccept)
{
    CQtWindowBackend::CRecord* pRecord = Record(hWnd);
    if (pRecord == nullptr || pRecord->pOuter == nullptr)
        return;
    pRecord->bAcceptFiles = fAccept != 0;
    pRecord->pOuter->setAcceptDrops(fAccept != 0);
}

int MessageBox(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType)
{
    const CQtWindowBackend::CRecord* pRecord = Record(hWnd);
    // The box belongs to the top-level window around hWnd, or to none when there is no such
    // window.
    QWidget* pParent =
        pRecord != nullptr && pRecord->pOuter != nullptr ? pRecord->pOuter->window() : nullptr;
    QMessageBox box(pParent);
    box.setWindowTitle(QString::fromLocal8Bit(lpCaption != nullptr ? lpCaption : ""));
    box.setText(QString::fromLocal8Bit(lpText != nullptr ? lpText : ""));
    // The low four bits of uType choose the buttons and the next four the icon, so each group is
    // masked out before it is compared.
    box.setIcon((uType & 0xF0) == MB_ICONEXCLAMATION ? QMessageBox::Warning : QMessageBox::NoIcon);
    switch (uType & 0x0F) {
    case MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MB_YESNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
    }
    // Runs its own event loop until the user answers, so other handlers can run in the meantime.
    switch (box.exec()) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return IDCANCEL;
    }
}
