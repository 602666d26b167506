/*
 * Scrolls a view over a document of fixed pixel size. SetScrollSizes stores the document, page and
 * line sizes, and UpdateBars turns them into scroll bar ranges and steps, again after each resize
 * while the mode is MM_TEXT. OnPrepareDC then shifts the drawing origin by the current scroll
 * position, so that painting code can use document coordinates.
 */
#include "platform/ui/ScrollView.h"

#include "platform/ui/QtWindowBackend.h"
#include "platform/ui/WindowFunctions.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

const CRuntimeClass CScrollView::s_runtimeClass = {"CScrollView", sizeof(CScrollView),
                                                   &CView::s_runtimeClass, nullptr};

const CRuntimeClass* CScrollView::GetRuntimeClass() const { return &s_runtimeClass; }

const SIZE CScrollView::sizeDefault = {0, 0};

BEGIN_MESSAGE_MAP(CScrollView, CView)
ON_WM_SIZE()
END_MESSAGE_MAP()

void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage,
                                 const SIZE& sizeLine)
{
    // Any other mapping mode leaves the earlier sizes and bars as they were.
    if (nMapMode != MM_TEXT)
        return;
    m_nMapMode = nMapMode;
    m_totalDev = CSize(std::max<LONG>(sizeTotal.cx, 0), std::max<LONG>(sizeTotal.cy, 0));
    m_pageDev = sizePage;
    m_lineDev = sizeLine;
    // A zero page becomes a tenth of the document, and a zero line a tenth of the page: width 2000
    // gives 200 and 20. The page must be settled first.
    if (m_pageDev.cx == 0)
        m_pageDev.cx = m_totalDev.cx / 10;
    if (m_pageDev.cy == 0)
        m_pageDev.cy = m_totalDev.cy / 10;
    if (m_lineDev.cx == 0)
        m_lineDev.cx = m_pageDev.cx / 10;
    if (m_lineDev.cy == 0)
        m_lineDev.cy = m_pageDev.cy / 10;
    UpdateBars();
}

CPoint CScrollView::GetScrollPosition() const
{
    return CPoint(GetScrollPos(SB_HORZ), GetScrollPos(SB_VERT));
}

void CScrollView::ScrollToPosition(POINT pt)
{
    ::SetScrollPos(m_hWnd, SB_HORZ, pt.x, TRUE);
    ::SetScrollPos(m_hWnd, SB_VERT, pt.y, TRUE);
}

void CScrollView::OnPrepareDC(CDC* pDC)
{
    CView::OnPrepareDC(pDC);
    // The origin moves opposite to the scrolling: at position 30, document x 30 is drawn at client
    // x 0.
    if (pDC != nullptr)
        pDC->SetViewportOrg(-GetScrollPos(SB_HORZ), -GetScrollPos(SB_VERT));
}

void CScrollView::OnSize(UINT nType, int cx, int cy)
{
    CView::OnSize(nType, cx, cy);
    if (m_nMapMode == MM_TEXT)
        UpdateBars();
}

void CScrollView::UpdateBars()
{
    CQtWindowBackend* pBackend = CQtWindowBackend::Installed();
    CQtWindowBackend::CRecord* pRecord = pBackend != nullptr ? pBackend->Find(m_hWnd) : nullptr;
    QAbstractScrollArea* pArea = pRecord != nullptr ? pRecord->native.pScrollArea : nullptr;
    // The sizes stay stored, so a later call can still apply them once the window has a scroll
    // area.
    if (pArea == nullptr)
        return;
    pArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    pArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // This is the viewport size as if no bars were shown, so the result does not depend on which
    // bars are visible now.
    const QSize client = pArea->maximumViewportSize();
    // A bar that the other one makes necessary takes room from the client area.
    bool bHorz = m_totalDev.cx > client.width();
    bool bVert = m_totalDev.cy > client.height();
    const int nBarWidth = pArea->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // With a 300 by 200 viewport, 16 pixel bars and a 310 by 190 document, the horizontal bar
    // leaves 184 rows, so the vertical bar is needed too.
    if (bHorz && !bVert)
        bVert = m_totalDev.cy > client.height() - nBarWidth;
    if (bVert && !bHorz)
        bHorz = m_totalDev.cx > client.width() - nBarWidth;
    const int cxClient = client.width() - (bVert ? nBarWidth : 0);
    const int cyClient = client.height() - (bHorz ? nBarWidth : 0);
    QScrollBar* pHorz = pArea->horizontalScrollBar();
    QScrollBar* pVert = pArea->verticalScrollBar();
    // In that example the client area is 284 by 184, giving ranges of 0 to 26 and 0 to 6. A
    // document that fits gets an empty range, which hides its bar.
    pHorz->setRange(0, std::max(0, static_cast<int>(m_totalDev.cx) - cxClient));
    pVert->setRange(0, std::max(0, static_cast<int>(m_totalDev.cy) - cyClient));
    // Small documents can derive a step of 0, so steps are raised to at least 1.
    pHorz->setPageStep(std::max(1, static_cast<int>(m_pageDev.cx)));
    pVert->setPageStep(std::max(1, static_cast<int>(m_pageDev.cy)));
    pHorz->setSingleStep(std::max(1, static_cast<int>(m_lineDev.cx)));
    pVert->setSingleStep(std::max(1, static_cast<int>(m_lineDev.cy)));
}
