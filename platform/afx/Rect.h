// CRect: a rectangle, the framework's RECT. Right and bottom lie outside the rectangle: a point
// is inside when left <= x < right and top <= y < bottom.
#pragma once

#include "platform/afx/Point.h"
#include "platform/afx/Size.h"
#include "platform/win32/Types.h"

#include <algorithm>

// Stores the four edges in the RECT base and works everything else out from them on demand. No
// constructor or setter checks their order, so an edge may pass its opposite; such a rectangle
// counts as empty until NormalizeRect turns it round. The overloads end in a few workers: the
// four-value InflateRect moves the edges outwards, OffsetRect shifts them, and IntersectRect and
// UnionRect combine two rectangles. The compound operators call these workers on this object, and
// the plain operators run a compound one on a copy. Pointer arguments must not be null.
class CRect : public RECT {
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    CRect(const RECT& srcRect) : RECT(srcRect) {}
    CRect(LPCRECT lpSrcRect) : RECT(*lpSrcRect) {}
    CRect(POINT point, SIZE size) : RECT{point.x, point.y, point.x + size.cx, point.y + size.cy} {}
    CRect(POINT topLeft, POINT bottomRight)
        : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y}
    {}

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    // The division drops the fraction: edges 0 and 5 give 2.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }

    // Lets a CRect be passed straight to a function that takes a RECT pointer; through this one
    // the callee can write into the object itself.
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }

    // Empty: no width or no height (also when right < left or bottom < top).
    BOOL IsRectEmpty() const { return right <= left || bottom <= top ? TRUE : FALSE; }
    // Stricter than IsRectEmpty: (5, 5, 5, 5) is empty but not null.
    BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    // Two rectangles side by side never both hold a point of their shared edge, and an empty one
    // holds no point.
    BOOL PtInRect(POINT point) const
    {
        return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
    }
    BOOL EqualRect(LPCRECT lpRect) const
    {
        return left == lpRect->left && top == lpRect->top && right == lpRect->right &&
               bottom == lpRect->bottom;
    }

    void SetRect(int x1, int y1, int x2, int y2)
    {
        left = x1;
        top = y1;
        right = x2;
        bottom = y2;
    }
    void SetRect(POINT topLeft, POINT bottomRight)
    {
        SetRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
    }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    void CopyRect(LPCRECT lpSrcRect) { *static_cast<RECT*>(this) = *lpSrcRect; }

    void InflateRect(int x, int y) { InflateRect(x, y, x, y); }
    void InflateRect(SIZE size) { InflateRect(size.cx, size.cy); }
    // The fields of lpRect are four margins here, not the corners of a rectangle.
    void InflateRect(LPCRECT lpRect)
    {
        InflateRect(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
    }
    void InflateRect(int l, int t, int r, int b)
    {
        left -= l;
        top -= t;
        right += r;
        bottom += b;
    }
    // Deflating by more than half the size crosses the edges: (0, 0, 10, 10) by 6 becomes (6, 6,
    // 4, 4), which is empty, though NormalizeRect would turn it into (4, 4, 6, 6).
    void DeflateRect(int x, int y) { InflateRect(-x, -y); }
    void DeflateRect(SIZE size) { InflateRect(-size.cx, -size.cy); }
    void DeflateRect(LPCRECT lpRect)
    {
        InflateRect(-lpRect->left, -lpRect->top, -lpRect->right, -lpRect->bottom);
    }
    void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }

    void OffsetRect(int x, int y)
    {
        left += x;
        top += y;
        right += x;
        bottom += y;
    }
    void OffsetRect(POINT point) { OffsetRect(point.x, point.y); }
    void OffsetRect(SIZE size) { OffsetRect(size.cx, size.cy); }

    // Swaps left and right, top and bottom where they are the wrong way round.
    void NormalizeRect()
    {
        if (left > right)
            std::swap(left, right);
        if (top > bottom)
            std::swap(top, bottom);
    }

    // The overlap of the two; when it is empty the rectangle becomes (0, 0, 0, 0) and the
    // result is FALSE.
    BOOL IntersectRect(LPCRECT lpRect1, LPCRECT lpRect2)
    {
        // Takes the larger of the near edges and the smaller of the far ones. (0, 0, 10, 10) and
        // (10, 0, 20, 10) give left 10 and right 10, so rectangles that only touch do not overlap.
        // The result is complete before this object changes, so either argument may point to it.
        const CRect overlap(
            std::max(lpRect1->left, lpRect2->left), std::max(lpRect1->top, lpRect2->top),
            std::min(lpRect1->right, lpRect2->right), std::min(lpRect1->bottom, lpRect2->bottom));
        if (overlap.IsRectEmpty()) {
            SetRectEmpty();
            return FALSE;
        }
        *this = overlap;
        return TRUE;
    }

    // The smallest rectangle around both, empty ones left out; FALSE (and (0, 0, 0, 0)) when
    // both are empty.
    BOOL UnionRect(LPCRECT lpRect1, LPCRECT lpRect2)
    {
        const CRect a(lpRect1);
        const CRect b(lpRect2);
        if (a.IsRectEmpty() && b.IsRectEmpty()) {
            SetRectEmpty();
            return FALSE;
        }
        // An empty rectangle is left out wherever it lies; its position would otherwise stretch
        // the result.
        if (a.IsRectEmpty() || b.IsRectEmpty()) {
            *this = a.IsRectEmpty() ? b : a;
            return TRUE;
        }
        // The gap between the two is taken in as well: (0, 0, 10, 10) and (20, 20, 30, 30) give
        // (0, 0, 30, 30).
        SetRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom));
        return TRUE;
    }

    bool operator==(const RECT& rect) const { return EqualRect(&rect) != FALSE; }
    bool operator!=(const RECT& rect) const { return !(*this == rect); }
    CRect& operator+=(POINT point)
    {
        OffsetRect(point);
        return *this;
    }
    CRect& operator+=(SIZE size)
    {
        OffsetRect(size);
        return *this;
    }
    CRect& operator-=(POINT point)
    {
        OffsetRect(-point.x, -point.y);
        return *this;
    }
    CRect& operator-=(SIZE size)
    {
        OffsetRect(-size.cx, -size.cy);
        return *this;
    }
    CRect& operator&=(const RECT& rect)
    {
        const CRect self(*this);
        IntersectRect(&self, &rect);
        return *this;
    }
    CRect& operator|=(const RECT& rect)
    {
        const CRect self(*this);
        UnionRect(&self, &rect);
        return *this;
    }
    // The temporary takes the change and is returned by value, so this rectangle stays as it is.
    CRect operator+(POINT point) const { return CRect(*this) += point; }
    CRect operator-(POINT point) const { return CRect(*this) -= point; }
    CRect operator+(SIZE size) const { return CRect(*this) += size; }
    CRect operator-(SIZE size) const { return CRect(*this) -= size; }
    CRect operator&(const RECT& rect) const { return CRect(*this) &= rect; }
    CRect operator|(const RECT& rect) const { return CRect(*this) |= rect; }
};
