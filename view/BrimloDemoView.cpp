/*
 * Paints the document's bitmap at a whole-number magnification beside a column of fill statistics,
 * and turns mouse input into timed fills or a rectangular selection. The picture rectangle and the
 * selection are kept in scroll coordinates, while mouse points and invalidation use client
 * coordinates, so the scroll offset is added or subtracted wherever the two meet. A press records
 * a point, moves with the button held may grow it into a selection, and a release without a drag
 * starts a fill. Each fill first copies the document's second bitmap over the working one, and
 * undo uses the same copy. The picture rectangle has to be resized before the scroll sizes are
 * derived from it.
 */
#include "view/BrimloDemoView.h"

#include "app/BrimloDemoDoc.h"
#include "app/MainFrm.h"
#include "dialogs/MaskDlg.h"
#include "res/Resource.h"
#include "view/PictureSection.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kGridMagnify = 4; // the grid is drawn from this magnification on
constexpr COLORREF kGrey = RGB(128, 128, 128);
// A colour made by RGB() has a zero top byte, so this value can never equal one.
constexpr COLORREF kNoColor = 0xFFFFFFFF;
constexpr int kLineSpacing = 20;
// The picture rectangle's right and bottom edges stay within half the 32-bit range, so that the
// scroll sizes, the selection frame and the statistics column beyond them never overflow; of a
// picture more than 100 million pixels wide or high only that much can be shown.
constexpr LONG kMaxImageEdge = 0x3FFFFFFF;

} // namespace

// The link to the CScrollView entry lets IsKindOf climb the class chain, and the creator function
// lets a view be built from this record alone.
const CRuntimeClass CBrimloDemoView::s_runtimeClass = {"CBrimloDemoView", sizeof(CBrimloDemoView),
                                                       &CScrollView::s_runtimeClass,
                                                       &CreateObjectOf<CBrimloDemoView>};

const CRuntimeClass* CBrimloDemoView::GetRuntimeClass() const { return &s_runtimeClass; }

// Clear colour and close pattern share one update handler, because both make sense only while a
// pattern is loaded. The ten magnify commands go through one range entry, which needs their IDs to
// be consecutive.
BEGIN_MESSAGE_MAP(CBrimloDemoView, CScrollView)
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_COMMAND(ID_OPTIONS_OPEN_PATTERN, &ThisClass::OnOptionsOpenPattern)
ON_UPDATE_COMMAND_UI(ID_OPTIONS_OPEN_PATTERN, &ThisClass::OnUpdateOptionsOpenPattern)
ON_COMMAND(ID_OPTIONS_SLOW_DRAW, &ThisClass::OnOptionsSlowDraw)
ON_UPDATE_COMMAND_UI(ID_OPTIONS_SLOW_DRAW, &ThisClass::OnUpdateOptionsSlowDraw)
ON_COMMAND(ID_OPTIONS_PATTERN_CLEAR_COLOR, &ThisClass::OnOptionsPatternClearColor)
ON_UPDATE_COMMAND_UI(ID_OPTIONS_PATTERN_CLEAR_COLOR, &ThisClass::OnUpdatePatternCommands)
ON_COMMAND(ID_OPTIONS_FILL_COLOR, &ThisClass::OnOptionsFillColor)
ON_UPDATE_COMMAND_UI(ID_OPTIONS_FILL_COLOR, &ThisClass::OnUpdateOptionsFillColor)
ON_COMMAND(ID_OPTIONS_CLOSE_PATTERN, &ThisClass::OnOptionsClosePattern)
ON_UPDATE_COMMAND_UI(ID_OPTIONS_CLOSE_PATTERN, &ThisClass::OnUpdatePatternCommands)
ON_COMMAND_RANGE(ID_VIEW_MAGNIFY_1X, ID_VIEW_MAGNIFY_10X, &ThisClass::OnViewMagnify)
ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_MAGNIFY_1X, ID_VIEW_MAGNIFY_10X, &ThisClass::OnUpdateViewMagnify)
ON_COMMAND(ID_OPTIONS_FILL_MASK, &ThisClass::OnOptionsFillMask)
ON_UPDATE_COMMAND_UI(ID_OPTIONS_FILL_MASK, &ThisClass::OnUpdateAlwaysEnabled)
ON_COMMAND(ID_OPTIONS_SHOW_REVISITS, &ThisClass::OnOptionsShowRevisits)
ON_UPDATE_COMMAND_UI(ID_OPTIONS_SHOW_REVISITS, &ThisClass::OnUpdateOptionsShowRevisits)
ON_UPDATE_COMMAND_UI(ID_INDICATOR_COORDS, &ThisClass::OnUpdateAlwaysEnabled)
ON_COMMAND(ID_EDIT_UNDO, &ThisClass::OnEditUndo)
ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, &ThisClass::OnUpdateEditUndo)
ON_COMMAND(ID_EDIT_COPY, &ThisClass::OnEditCopy)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, &ThisClass::OnUpdateEditCopy)
END_MESSAGE_MAP()

CBrimloDemoView::CBrimloDemoView() = default;

CBrimloDemoView::~CBrimloDemoView() = default;

// The run-time class is checked before the cast, so a missing document or one of another class
// gives null. Callers must test the result unless GetPicture has already succeeded, which implies
// a valid document.
CBrimloDemoDoc* CBrimloDemoView::GetDocument() const
{
    CDocument* const pDocument = m_pDocument;
    return pDocument != nullptr && pDocument->IsKindOf(RuntimeClassOf<CBrimloDemoDoc>())
               ? static_cast<CBrimloDemoDoc*>(pDocument)
               : nullptr;
}

BOOL CBrimloDemoView::PreCreateWindow(CREATESTRUCT& cs) { return CScrollView::PreCreateWindow(cs); }

// Serves as the common gate for work on the picture. The tests run from left to right, so the
// bitmap is reached only through a valid document, and bm may be used only after TRUE.
BOOL CBrimloDemoView::GetPicture(BITMAP& bm) const
{
    const CBrimloDemoDoc* const pDoc = GetDocument();
    return pDoc != nullptr && pDoc->m_bitmap.GetSafeHandle() != nullptr &&
                   pDoc->m_bitmap.GetObject(sizeof bm, &bm) != 0
               ? TRUE
               : FALSE;
}

// ---- Rendering ------------------------------------------------------------------------------

void CBrimloDemoView::OnDraw(CDC* pDC)
{
    // The order matters: the picture and the text lines each take their area out of the clip
    // region, so the final fill reaches only what is left. Filling first would make the picture
    // and text flicker.
    DrawPicture(pDC);
    DrawStatistics(pDC);
    CRect rcClip;
    pDC->GetClipBox(&rcClip);
    pDC->FillSolidRect(&rcClip, GetSysColor(COLOR_WINDOW));
}

void CBrimloDemoView::DrawPicture(CDC* pDC)
{
    BITMAP bm{};
    if (!GetPicture(bm))
        return;
    CDC dcPicture;
    if (!dcPicture.CreateCompatibleDC(pDC))
        return;
    // GDI allows a bitmap in only one memory context at a time, so the old bitmap must be selected
    // back before leaving, or later selections of the picture elsewhere would fail.
    CBitmap* const pOldPicture = dcPicture.SelectObject(&GetDocument()->m_bitmap);
    if (pOldPicture == nullptr)
        return;

    CRect rcClip;
    pDC->GetClipBox(&rcClip);
    const CPictureSection section =
        CPictureSection::Of(m_rcImage, m_nMagnify, CSize(bm.bmWidth, bm.bmHeight), rcClip);
    // From 4X on the grid path is tried first. If it returns FALSE it has drawn nothing, and the
    // plain stretch below shows the section without a grid.
    if (!section.IsEmpty() &&
        (m_nMagnify < kGridMagnify || !DrawSectionWithGrid(pDC, dcPicture, section))) {
        const CRect& rcPixels = section.m_rcPixels;
        const CRect& rcTarget = section.m_rcTarget;
        pDC->StretchBlt(rcTarget.left, rcTarget.top, rcTarget.Width(), rcTarget.Height(),
                        &dcPicture, rcPixels.left, rcPixels.top, rcPixels.Width(),
                        rcPixels.Height(), SRCCOPY);
        // Any part of the frame that lands outside the picture rectangle is painted over by the
        // background fill, since only that rectangle is excluded below.
        DrawSelection(pDC);
    }
    dcPicture.SelectObject(pOldPicture);
    // Runs even when no part of the picture needs drawing, so the background fill can never cover
    // the picture area.
    pDC->ExcludeClipRect(&m_rcImage);
}

BOOL CBrimloDemoView::DrawSectionWithGrid(CDC* pDC, CDC& dcPicture, const CPictureSection& section)
{
    const CRect& rcPixels = section.m_rcPixels;
    const CRect& rcTarget = section.m_rcTarget;
    const int w = rcTarget.Width();
    const int h = rcTarget.Height();
    CBitmap bmGrid;
    CDC dcGrid; // deleted before bmGrid, so the bitmap is never deleted while selected
    // The bitmap is made compatible with the picture's context, not with dcGrid: a new memory
    // context holds a monochrome bitmap, and one compatible with it would lose the colours.
    if (!dcGrid.CreateCompatibleDC(&dcPicture) || !bmGrid.CreateCompatibleBitmap(&dcPicture, w, h))
        return FALSE;
    CBitmap* const pOldGrid = dcGrid.SelectObject(&bmGrid);
    if (pOldGrid == nullptr)
        return FALSE;
    dcGrid.StretchBlt(0, 0, w, h, &dcPicture, rcPixels.left, rcPixels.top, rcPixels.Width(),
                      rcPixels.Height(), SRCCOPY);

    // Each magnified pixel gets a grey left column and top row. The whole picture's lines end
    // one pixel before its right and bottom edges (LineTo leaves its end point out), so a
    // section ends its lines there only where it reaches those edges.
    CPen pen(PS_SOLID, 1, kGrey);
    CPen* const pOldPen = dcGrid.SelectObject(&pen);
    if (pOldPen != nullptr) {
        const int m = m_nMagnify;
        // With h = 40, a section that reaches the last row gets lines over rows 0 to 38, and any
        // other section over rows 0 to 39, so that adjoining sections join without gaps.
        const int yEnd = section.m_bLastRow ? h - 1 : h;
        // Stepping from 0 relies on the section starting on a picture pixel boundary. At 4X and w
        // = 40 the lines fall at 0, 4, up to 36.
        for (int x = 0; x <= w - 1; x += m) {
            dcGrid.MoveTo(x, 0);
            dcGrid.LineTo(x, yEnd);
        }
        const int xEnd = section.m_bLastColumn ? w - 1 : w;
        for (int y = 0; y <= h - 1; y += m) {
            dcGrid.MoveTo(0, y);
            dcGrid.LineTo(xEnd, y);
        }
        dcGrid.SelectObject(pOldPen);
    }

    // The frame in scroll coordinates falls on the same picture pixels as on the direct path.
    dcGrid.SetWindowOrg(rcTarget.left, rcTarget.top);
    DrawSelection(&dcGrid);
    // The blit below reads its source in dcGrid's logical coordinates, so the origin has to be
    // back at zero for (0, 0) to mean the bitmap's corner.
    dcGrid.SetWindowOrg(0, 0);

    pDC->BitBlt(rcTarget.left, rcTarget.top, w, h, &dcGrid, 0, 0, SRCCOPY);
    dcGrid.SelectObject(pOldGrid);
    return TRUE;
}

CRect CBrimloDemoView::FrameRect() const
{
    return CRect(m_rcSelection.left, m_rcSelection.top, m_rcSelection.right + 3,
                 m_rcSelection.bottom + 3);
}

void CBrimloDemoView::DrawSelection(CDC* pDC)
{
    if (pDC == nullptr || !m_bHaveSelection)
        return;
    CPen pen(PS_SOLID, 3, kGrey);
    CPen* const pOldPen = pDC->SelectObject(&pen);
    // Without the hollow brush, Rectangle would also fill the inside of the selection.
    CGdiObject* const pOldBrush = pDC->SelectStockObject(NULL_BRUSH);
    // XOR with 128 flips the top bit of each channel, so 0 becomes 128 and 255 becomes 127. A
    // second pass over the same pixels would erase the frame, so it has to be drawn on freshly
    // copied picture pixels.
    const int nOldRop = pDC->SetROP2(R2_XORPEN);
    pDC->Rectangle(FrameRect());
    pDC->SetROP2(nOldRop);
    if (pOldBrush != nullptr)
        pDC->SelectObject(pOldBrush);
    if (pOldPen != nullptr)
        pDC->SelectObject(pOldPen);
}

void CBrimloDemoView::DrawStatistics(CDC* pDC)
{
    // The column starts 8 pixels right of the picture. With the initial rectangle of 4, 4, 4, 4
    // that puts the first line at x = 12, y = 4.
    const int x = m_rcImage.right + 8;
    int y = m_rcImage.top;
    pDC->SetBkColor(GetSysColor(COLOR_WINDOW));

    CString lines[7];
    int nLines = 6;
    lines[0].Format("Seconds: %lf", m_dSeconds);
    lines[1].Format("Current Stack Size: %d", static_cast<int>(m_fill.m_nStackSize));
    lines[2].Format("Maximum Stack Size: %d", static_cast<int>(m_fill.m_nMaxStackSize));
    lines[3].Format("Visit List Size: %d", static_cast<int>(m_fill.m_nVisitListSize));
    lines[4].Format("Current Line: %d", m_fill.m_nCurrentLine);
    lines[5].Format("Pixels Revisited: %d", static_cast<int>(m_fill.m_nRevisits));
    // The seventh line is used only while the direction is non-zero; otherwise nLines stays 6 and
    // the last string is not drawn.
    if (m_fill.m_nDirection != 0)
        lines[nLines++] = m_fill.m_nDirection < 0 ? "Direction: Up" : "Direction: Down";

    for (int i = 0; i < nLines; ++i, y += kLineSpacing) {
        // The text is drawn on the window colour, and only the extent returned is excluded. The
        // gaps between lines and the remains of a longer earlier text are therefore cleared by the
        // background fill in OnDraw.
        const CSize extent = pDC->TabbedTextOut(x, y, lines[i], 0, nullptr, 0);
        const int cx = static_cast<SHORT>(extent.cx);
        const int cy = static_cast<SHORT>(extent.cy);
        pDC->ExcludeClipRect(x, y, x + cx, y + cy);
    }
}

// Reporting the background as erased keeps Windows from clearing it before each paint. This works
// because OnDraw covers the whole clip area itself.
BOOL CBrimloDemoView::OnEraseBkgnd(CDC*) { return TRUE; }

void CBrimloDemoView::OnInitialUpdate()
{
    CScrollView::OnInitialUpdate();
    // The factor is a divisor in the mouse code, so it must be at least 1 before any input
    // arrives.
    m_nMagnify = std::max(m_nMagnify, 1);
    m_bFilled = FALSE;
    BITMAP bm{};
    if (GetPicture(bm))
        SizeImage(m_nMagnify, bm);
    // Adding the left and top edges again gives an equal margin on the far sides: a picture 100
    // pixels wide at 2X spans 4 to 204, and the scroll width becomes 208.
    SetScrollSizes(MM_TEXT,
                   CSize(m_rcImage.right + m_rcImage.left, m_rcImage.bottom + m_rcImage.top));
}

void CBrimloDemoView::SetMagnify(int n)
{
    if (n < 1 || n > 10)
        return;
    BITMAP bm{};
    if (GetPicture(bm)) {
        SizeImage(n, bm);
        // The selection's edges were snapped for the old factor and would mark other picture
        // pixels under the new one.
        m_bHaveSelection = FALSE;
    }
    SetScrollSizes(MM_TEXT,
                   CSize(m_rcImage.right + m_rcImage.left, m_rcImage.bottom + m_rcImage.top));
    // Drawing and hit testing combine this factor with m_rcImage, so the two must change together.
    m_nMagnify = n;
    Invalidate(TRUE);
}

void CBrimloDemoView::SizeImage(int n, const BITMAP& bm)
{
    const auto edge = [n](LONG from, LONG nPixels) {
        // The product is formed in 64 bits before it is limited. A width of 300,000,000 at 10X
        // gives 3,000,000,000, which a LONG cannot hold, and is cut to 1,073,741,823.
        const std::int64_t to = std::int64_t{from} + std::int64_t{n} * nPixels;
        return static_cast<LONG>(std::min<std::int64_t>(to, kMaxImageEdge));
    };
    m_rcImage.right = edge(m_rcImage.left, bm.bmWidth);
    m_rcImage.bottom = edge(m_rcImage.top, bm.bmHeight);
}

// ---- The mouse and the fill run -------------------------------------------------------------

CPoint CBrimloDemoView::ScrollOffset() const
{
    return CPoint(GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT));
}

// Scrolled 30 pixels to the right, a picture whose left edge is at 4 has its client edge at -26.
CRect CBrimloDemoView::ClientImageRect() const { return m_rcImage - ScrollOffset(); }

void CBrimloDemoView::InvalidatePicture()
{
    const CRect rc = ClientImageRect();
    InvalidateRect(&rc, TRUE);
}

void CBrimloDemoView::SetCoordinatePane(LPCTSTR pszText)
{
    CWnd* const pMainWnd = AfxGetMainWnd();
    if (pMainWnd == nullptr || !pMainWnd->IsKindOf(RuntimeClassOf<CMainFrame>()))
        return;
    CStatusBar& statusBar = static_cast<CMainFrame*>(pMainWnd)->m_wndStatusBar;
    const int nIndex = statusBar.CommandToIndex(ID_INDICATOR_COORDS);
    // CommandToIndex gives -1 when the status bar has no such pane, and the text is then dropped.
    if (nIndex >= 0)
        statusBar.SetPaneText(nIndex, pszText, TRUE);
}

void CBrimloDemoView::OnLButtonDown(UINT nFlags, CPoint point)
{
    const CPoint p = point + ScrollOffset();
    // A press inside the existing frame matches neither branch: selection and press point stay as
    // they are, and the release fills within the selection. A press outside drops the selection,
    // so releasing on the picture fills without limits.
    if (!m_bHaveSelection) {
        m_ptDown = p;
        m_bDragging = FALSE;
    } else if (!FrameRect().PtInRect(p)) {
        m_ptDown = p;
        m_bDragging = FALSE;
        m_bHaveSelection = FALSE;
        ::ReleaseCapture();
        InvalidatePicture();
        // Repaints at once, so the old frame is gone before the release can start a fill.
        UpdateWindow();
    }
    CScrollView::OnLButtonDown(nFlags, point);
}

void CBrimloDemoView::OnMouseMove(UINT nFlags, CPoint point)
{
    CWnd* const pMainWnd = AfxGetMainWnd();
    if (pMainWnd == nullptr || !pMainWnd->IsKindOf(RuntimeClassOf<CMainFrame>())) {
        CScrollView::OnMouseMove(nFlags, point);
        return;
    }
    const CPoint s = ScrollOffset();
    const CRect rcPicture = ClientImageRect();
    const bool bButton = (nFlags & MK_LBUTTON) != 0;
    // Leaving the picture resets the pane but not m_bDragging, so a drag already under way goes on
    // and is clamped in TrackSelection.
    if (GetDocument() == nullptr || !rcPicture.PtInRect(point)) {
        SetCoordinatePane("0, 0");
    } else {
        CString text;
        // With the picture's client edge at -26 and a magnification of 4, a pointer at x = 10 is
        // 36 pixels in and shows column 9.
        text.Format("%d, %d", (point.x - rcPicture.left) / m_nMagnify,
                    (point.y - rcPicture.top) / m_nMagnify);
        SetCoordinatePane(text);
        // A drag begins only once the pointer leaves a small square round the press point.
        // PtInRect excludes the right and bottom edges, so from a press at x = 50 the positions 48
        // to 51 still count as a click, while 47 or 52 starts the drag. Once a selection exists
        // this test is skipped, and m_bDragging keeps its value.
        if (!bButton)
            m_bDragging = FALSE;
        else if (m_bHaveSelection)
            InvalidatePicture();
        else
            m_bDragging = CRect(m_ptDown.x - 2, m_ptDown.y - 2, m_ptDown.x + 2, m_ptDown.y + 2)
                                  .PtInRect(point + s)
                              ? FALSE
                              : TRUE;
    }
    if (bButton) {
        if (m_bDragging)
            TrackSelection(point + s);
        // Invalidates again because the frame may just have moved or first appeared; the immediate
        // update makes it follow the pointer.
        if (m_bHaveSelection) {
            InvalidatePicture();
            UpdateWindow();
        }
    }
    CScrollView::OnMouseMove(nFlags, point);
}

void CBrimloDemoView::TrackSelection(CPoint q)
{
    // With the capture, moves and the final release arrive even when the pointer is outside the
    // window.
    SetCapture();
    m_bHaveSelection = TRUE;
    CRect& rc = m_rcSelection;
    // Built anew from the fixed press point each time, so the selection can shrink or flip sides.
    // Normalizing then orders the edges for drags to the left or upwards.
    rc.SetRect(m_ptDown.x, m_ptDown.y, q.x, q.y);
    rc.NormalizeRect();
    // After normalizing, a pointer left of the picture is itself the left edge, so only that edge
    // needs clamping; the other sides follow the same reasoning.
    if (q.x < m_rcImage.left)
        rc.left = m_rcImage.left;
    else if (q.x > m_rcImage.right)
        rc.right = m_rcImage.right;
    if (q.y < m_rcImage.top)
        rc.top = m_rcImage.top;
    else if (q.y > m_rcImage.bottom)
        rc.bottom = m_rcImage.bottom;

    const int m = m_nMagnify;
    // Snapping is done relative to the picture's corner, rounding left and top down and right and
    // bottom up. At 4X with the picture at 4, edges 10 and 21 become 6 and 17, snap to 4 and 20,
    // and return as 8 and 24, so each pixel touched is included whole.
    rc.OffsetRect(-m_rcImage.left, -m_rcImage.top);
    rc.SetRect(m * (rc.left / m), m * (rc.top / m), m * ((rc.right + m - 1) / m),
               m * ((rc.bottom + m - 1) / m));
    rc.OffsetRect(m_rcImage.left, m_rcImage.top);
}

void CBrimloDemoView::OnLButtonUp(UINT nFlags, CPoint point)
{
    // The release that ends a drag only completes the selection and never starts a fill.
    if (m_bDragging) {
        m_bDragging = FALSE;
        ::ReleaseCapture();
        CScrollView::OnLButtonUp(nFlags, point);
        return;
    }
    m_nMagnify = std::max(m_nMagnify, 1);
    const int m = m_nMagnify;
    const CRect rcPicture = ClientImageRect();
    CRect rcHit = m_bHaveSelection ? FrameRect() : m_rcImage;
    rcHit -= ScrollOffset();
    BITMAP bm{};
    // The seed must be a picture pixel: a selection may reach into the margin, where the
    // division would round towards the first column or row.
    if (GetPicture(bm) && GetDocument()->m_bitmapCopy.GetSafeHandle() != nullptr &&
        rcHit.PtInRect(point) && rcPicture.PtInRect(point)) {
        const CPoint seed((point.x - rcPicture.left) / m, (point.y - rcPicture.top) / m);
        if (!m_bHaveSelection) {
            RunFill(bm, seed, nullptr);
        } else {
            // The selection covers the picture pixels L/m to R/m - 1 and T/m to B/m - 1 of its
            // snapped edges; a seed outside them fills nothing, so nothing is restored either.
            CRect rc = m_rcSelection;
            rc.OffsetRect(-m_rcImage.left, -m_rcImage.top);
            const CRect rcLimits(rc.left / m, rc.top / m, rc.right / m - 1, rc.bottom / m - 1);
            // The frame's hit area is 3 pixels larger than the selection, so this test is needed
            // as well. For relative edges 4 and 20 at 4X the limits are columns 1 to 4; a click at
            // 21 hits the frame but gives column 5 and is rejected.
            if (seed.x >= rcLimits.left && seed.x <= rcLimits.right && seed.y >= rcLimits.top &&
                seed.y <= rcLimits.bottom)
                RunFill(bm, seed, &rcLimits);
        }
    }
    CScrollView::OnLButtonUp(nFlags, point);
}

BOOL CBrimloDemoView::RestorePicture(const BITMAP& bm)
{
    CBrimloDemoDoc* const pDoc = GetDocument();
    if (pDoc == nullptr || pDoc->m_bitmapCopy.GetSafeHandle() == nullptr)
        return FALSE;
    CDC dcPicture;
    CDC dcCopy;
    if (!dcPicture.CreateCompatibleDC(nullptr) || !dcCopy.CreateCompatibleDC(&dcPicture))
        return FALSE;
    CBitmap* const pOldPicture = dcPicture.SelectObject(&pDoc->m_bitmap);
    CBitmap* const pOldCopy = dcCopy.SelectObject(&pDoc->m_bitmapCopy);
    BOOL bCopied = FALSE;
    // The copy runs only if both bitmaps were selected; each one that was is then released below,
    // whatever the result.
    if (pOldPicture != nullptr && pOldCopy != nullptr)
        bCopied = dcPicture.BitBlt(0, 0, bm.bmWidth, bm.bmHeight, &dcCopy, 0, 0, SRCCOPY);
    if (pOldCopy != nullptr)
        dcCopy.SelectObject(pOldCopy);
    if (pOldPicture != nullptr)
        dcPicture.SelectObject(pOldPicture);
    return bCopied;
}

void CBrimloDemoView::RunFill(const BITMAP& bm, CPoint seed, const CRect* pLimits)
{
    // Starts each fill from the copied picture, so fills replace one another instead of adding up.
    RestorePicture(bm);
    InvalidatePicture();

    TIMECAPS tc{0, 0};
    timeGetDevCaps(&tc, sizeof tc);
    // Asks for the finest timer resolution, so that short fills are measured in smaller steps. The
    // request must be matched by timeEndPeriod with the same value.
    timeBeginPeriod(tc.wPeriodMin);
    const DWORD t0 = timeGetTime();
    m_fill.Fill(&GetDocument()->m_bitmap, pLimits, seed.x, seed.y, m_crFill, kNoColor);
    const DWORD t1 = timeGetTime();
    // Unsigned subtraction survives the wrap of the millisecond counter: from 0xFFFFFFF0 to 0x10
    // gives 32, or 0.032 seconds.
    m_dSeconds = static_cast<double>(static_cast<DWORD>(t1 - t0)) / 1000.0;
    timeEndPeriod(tc.wPeriodMin);

    m_bFilled = TRUE;
    // The whole client area is invalidated, because the statistics beside the picture change too.
    Invalidate(TRUE);
}

// ---- Commands -------------------------------------------------------------------------------

void CBrimloDemoView::OnOptionsFillColor()
{
    CColorDialog dlg(m_crFill);
    if (dlg.DoModal() == IDOK)
        m_crFill = dlg.GetColor();
}

void CBrimloDemoView::OnUpdateOptionsFillColor(CCmdUI* pCmdUI)
{
    // The fill colour can be chosen only while no pattern is loaded.
    pCmdUI->Enable(m_fill.HasPattern() ? FALSE : TRUE);
}

void CBrimloDemoView::OnOptionsFillMask()
{
    CMaskDlg dlg(nullptr);
    BYTE mask[8] = {};
    // Cancelling, or a dialog that yields no mask bytes, leaves the engine's present mask in
    // place.
    if (dlg.DoModal() == IDOK && dlg.GetMask(mask, sizeof mask) != 0)
        m_fill.SetMask(mask);
}

void CBrimloDemoView::OnUpdateAlwaysEnabled(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

void CBrimloDemoView::OnOptionsOpenPattern()
{
    CFileDialog dlg(TRUE, "bmp", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_ENABLESIZING,
                    "Bitmap Files (*.bmp)|*.bmp||");
    // The dialog leaves the current directory alone, so the pattern is loaded by its full path.
    if (dlg.DoModal() == IDOK)
        m_fill.LoadPattern(dlg.GetPathName(), kNoColor);
}

void CBrimloDemoView::OnUpdateOptionsOpenPattern(CCmdUI* pCmdUI)
{
    const CBrimloDemoDoc* const pDoc = GetDocument();
    pCmdUI->Enable(pDoc != nullptr && pDoc->m_bitmap.GetSafeHandle() != nullptr ? TRUE : FALSE);
}

void CBrimloDemoView::OnOptionsClosePattern() { m_fill.SetPattern(nullptr, kNoColor); }

void CBrimloDemoView::OnUpdatePatternCommands(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_fill.HasPattern());
}

void CBrimloDemoView::OnOptionsPatternClearColor()
{
    CColorDialog dlg(m_fill.m_crPatternClear);
    if (dlg.DoModal() == IDOK)
        m_fill.SetPatternClearColor(dlg.GetColor());
}

void CBrimloDemoView::OnOptionsSlowDraw() { m_fill.m_bSlowDraw = m_fill.m_bSlowDraw == 0 ? 1 : 0; }

void CBrimloDemoView::OnUpdateOptionsSlowDraw(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(m_fill.m_bSlowDraw == 1 ? 1 : 0);
}

void CBrimloDemoView::OnOptionsShowRevisits()
{
    m_fill.m_bShowRevisits = m_fill.m_bShowRevisits == 0 ? 1 : 0;
}

void CBrimloDemoView::OnUpdateOptionsShowRevisits(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(m_fill.m_bShowRevisits != 0 ? 1 : 0);
}

void CBrimloDemoView::OnViewMagnify(UINT nID)
{
    // The offset from the first ID plus one is the factor: the ID three above the 1X command gives
    // 4.
    SetMagnify(static_cast<int>(nID - ID_VIEW_MAGNIFY_1X) + 1);
}

void CBrimloDemoView::OnUpdateViewMagnify(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(m_nMagnify == static_cast<int>(pCmdUI->m_nID - ID_VIEW_MAGNIFY_1X) + 1 ? 1
                                                                                            : 0);
}

void CBrimloDemoView::OnEditUndo()
{
    BITMAP bm{};
    // The flag is cleared only after a successful restore, so undo stays available if the copy
    // fails.
    if (!m_bFilled || !GetPicture(bm) || !RestorePicture(bm))
        return;
    m_bFilled = FALSE;
    Invalidate(TRUE);
}

void CBrimloDemoView::OnUpdateEditUndo(CCmdUI* pCmdUI)
{
    const CBrimloDemoDoc* const pDoc = GetDocument();
    pCmdUI->Enable(m_bFilled && pDoc != nullptr && pDoc->m_bitmapCopy.GetSafeHandle() != nullptr);
}

void CBrimloDemoView::OnEditCopy()
{
    CBrimloDemoDoc* const pDoc = GetDocument();
    CDibData dib;
    // The DIB is built before the clipboard is opened, so a failed conversion leaves the
    // clipboard's contents untouched.
    if (pDoc == nullptr || !dib.CreateFromBitmap(&pDoc->m_bitmap))
        return;
    if (!::OpenClipboard(GetSafeHwnd()))
        return;
    ::EmptyClipboard();
    // Once the clipboard has taken the block it is the clipboard's, no longer the DIB's.
    if (::SetClipboardData(CF_DIB, dib.m_hDib) != nullptr)
        dib.Detach();
    ::CloseClipboard();
}

void CBrimloDemoView::OnUpdateEditCopy(CCmdUI* pCmdUI)
{
    BITMAP bm{};
    pCmdUI->Enable(GetPicture(bm));
}
