// CScrollView: a view whose logical area (in MM_TEXT, one unit a pixel) can be larger than its
// client area, with scroll bars outside the client area. OnDraw gets a context whose origin
// follows the scroll position, so it draws in scroll coordinates.
#pragma once

#include "platform/afx/Size.h"
#include "platform/ui/View.h"

class CScrollView : public CView {
public:
    static const CRuntimeClass s_runtimeClass;
    const CRuntimeClass* GetRuntimeClass() const override;

    static const SIZE sizeDefault; // (0, 0): page a tenth of the total, line a tenth of a page

    // Sets the scrollable size and the page and line steps; the scroll position is kept within
    // the new range. Only MM_TEXT is supported.
    void SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage = sizeDefault,
                        const SIZE& sizeLine = sizeDefault);
    CSize GetTotalSize() const { return m_totalDev; }
    CPoint GetScrollPosition() const;
    void ScrollToPosition(POINT pt);
    int GetMapMode() const { return m_nMapMode; }

    void OnPrepareDC(CDC* pDC) override;
    void OnSize(UINT nType, int cx, int cy);

protected:
    CScrollView() = default;

    int m_nMapMode = 0;
    CSize m_totalDev;
    CSize m_pageDev;
    CSize m_lineDev;

private:
    void UpdateBars();

    DECLARE_MESSAGE_MAP()
};
