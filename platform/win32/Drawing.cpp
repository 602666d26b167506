// Drawing into a device context's bitmap: pixels, lines, rectangles, solid fills and text.
// Everything is clipped to the visible rectangles of the context and painted once per pixel.
#include "platform/win32/Gdi.h"

#include "platform/win32/GdiState.h"
#include "platform/win32/LastError.h"
#include "platform/win32/TextRenderer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

ITextRenderer* s_pTextRenderer = nullptr;

bool IsVisible(const DrawTarget& target, LONG x, LONG y)
{
    for (const RECT& r : target.visible) {
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return true;
    }
    return false;
}

// The binary raster operations: code - 1 is the truth table of (pen, destination), bit
// 2 * pen + destination, so one formula serves all sixteen.
DWORD ApplyRop2(int nRop2, DWORD dwPen, DWORD dwDest)
{
    const unsigned nTable = static_cast<unsigned>(nRop2 - 1);
    DWORD dwResult = 0;
    if (nTable & 1)
        dwResult |= ~dwPen & ~dwDest;
    if (nTable & 2)
        dwResult |= ~dwPen & dwDest;
    if (nTable & 4)
        dwResult |= dwPen & ~dwDest;
    if (nTable & 8)
        dwResult |= dwPen & dwDest;
    return dwResult;
}

// Paints with a colour through a raster operation; only the bits that carry colour change.
class CPainter {
public:
    CPainter(const DrawTarget& target, COLORREF cr, int nRop2)
        : m_target(target), m_codec(target.pBitmap->format), m_nRop2(nRop2),
          m_dwValue(m_codec.ToValue(cr))
    {}

    void Pixel(LONG x, LONG y) const
    {
        const DibFormat& fmt = m_target.pBitmap->format;
        BYTE* pRow = m_target.pBitmap->Row(y);
        if (m_nRop2 == R2_COPYPEN) {
            WritePixelValue(pRow, x, fmt.wBitCount, m_dwValue);
            return;
        }
        const DWORD dwOld = ReadPixelValue(pRow, x, fmt.wBitCount);
        const DWORD dwMask = m_codec.ValueMask();
        const DWORD dwNew = (dwOld & ~dwMask) | (ApplyRop2(m_nRop2, m_dwValue, dwOld) & dwMask);
        WritePixelValue(pRow, x, fmt.wBitCount, dwNew);
    }

    // Paints the part of rect (device coordinates) that is visible.
    void Fill(const RECT& rect) const
    {
        for (const RECT& visible : m_target.visible) {
            const RECT part = IntersectRects(visible, rect);
            for (LONG y = part.top; y < part.bottom; ++y) {
                for (LONG x = part.left; x < part.right; ++x)
                    Pixel(x, y);
            }
        }
    }

    void PixelIfVisible(LONG x, LONG y) const
    {
        if (IsVisible(m_target, x, y))
            Pixel(x, y);
    }

private:
    const DrawTarget& m_target;
    CColorCodec m_codec;
    int m_nRop2;
    DWORD m_dwValue;
};

const PenObject* SelectedPen(const DeviceContext& dc)
{
    const GdiObject* pObject = FindGdiObject(dc.hPen);
    return pObject != nullptr ? &pObject->pen : nullptr;
}

const BrushObject* SelectedBrush(const DeviceContext& dc)
{
    const GdiObject* pObject = FindGdiObject(dc.hBrush);
    return pObject != nullptr ? &pObject->brush : nullptr;
}

// The points of the line from a to b, b excluded (Bresenham, in device coordinates).
std::vector<POINT> LinePoints(POINT a, POINT b)
{
    std::vector<POINT> points;
    const LONG dx = std::abs(b.x - a.x);
    const LONG dy = std::abs(b.y - a.y);
    const LONG sx = a.x < b.x ? 1 : -1;
    const LONG sy = a.y < b.y ? 1 : -1;
    LONG error = dx - dy;
    POINT p = a;
    while (p.x != b.x || p.y != b.y) {
        points.push_back(p);
        const LONG twice = 2 * error;
        if (twice > -dy) {
            error -= dy;
            p.x += sx;
        }
        if (twice < dx) {
            error += dx;
            p.y += sy;
        }
    }
    return points;
}

struct TextRun {
    LONG x; // offset from the start of the text
    LPCSTR pText;
    int nCount;
};

// Splits the text at tabs and places the runs; returns the whole box in extent.
std::vector<TextRun> LayOutTabbedText(ITextRenderer& renderer, int x, LPCSTR pText, int nCount,
                                      int nTabPositions, const INT* pTabStops, int nTabOrigin,
                                      SIZE& extent)
{
    std::vector<TextRun> runs;
    const LONG nDefaultInterval = 8 * std::max<LONG>(renderer.MeasureText("x", 1).cx, 1);
    const LONG nInterval = nTabPositions == 1 && pTabStops != nullptr && pTabStops[0] > 0
                               ? pTabStops[0]
                               : nDefaultInterval;
    extent = SIZE{0, renderer.MeasureText(pText, 0).cy};
    LONG nCursor = 0;
    int nStart = 0;
    while (nStart <= nCount) {
        int nEnd = nStart;
        while (nEnd < nCount && pText[nEnd] != '\t')
            ++nEnd;
        const SIZE run = renderer.MeasureText(pText + nStart, nEnd - nStart);
        if (nEnd > nStart)
            runs.push_back(TextRun{nCursor, pText + nStart, nEnd - nStart});
        nCursor += run.cx;
        extent.cy = std::max(extent.cy, run.cy);
        if (nEnd >= nCount)
            break;
        // A tab: advance to the next stop after the cursor, relative to the tab origin.
        const LONG nAt = x + nCursor - nTabOrigin;
        LONG nStop = -1;
        if (nTabPositions > 1 && pTabStops != nullptr) {
            for (int i = 0; i < nTabPositions && nStop < 0; ++i) {
                if (pTabStops[i] > nAt)
                    nStop = pTabStops[i];
            }
        }
        if (nStop < 0)
            nStop = (nAt / nInterval + 1) * nInterval;
        nCursor = nStop + nTabOrigin - x;
        nStart = nEnd + 1;
    }
    extent.cx = nCursor;
    return runs;
}

// Draws text runs through the renderer into the target with the top-left of the box at the
// device point origin. In opaque mode the whole box takes the background colour; otherwise only
// the pixels the renderer changed are written. pLimit (device coordinates) clips further.
void DrawTextRuns(const DrawTarget& target, POINT origin, SIZE extent,
                  const std::vector<TextRun>& runs, const RECT* pLimit)
{
    if (extent.cx <= 0 || extent.cy <= 0 || s_pTextRenderer == nullptr)
        return;
    const DeviceContext& dc = *target.pDC;
    const BitmapObject& bitmap = *target.pBitmap;
    const CColorCodec codec(bitmap.format);
    const bool bOpaque = dc.nBkMode == OPAQUE;
    const RECT bounds{0, 0, bitmap.format.nWidth, bitmap.format.nHeight};

    TextSurface surface;
    surface.nWidth = extent.cx;
    surface.nHeight = extent.cy;
    surface.nStride = extent.cx * 4;
    std::vector<BYTE> pixels(static_cast<SIZE_T>(surface.nStride) * extent.cy);
    for (LONG j = 0; j < extent.cy; ++j) {
        for (LONG i = 0; i < extent.cx; ++i) {
            const LONG x = origin.x + i;
            const LONG y = origin.y + j;
            const bool bInside =
                x >= bounds.left && x < bounds.right && y >= bounds.top && y < bounds.bottom;
            const COLORREF cr =
                bOpaque || !bInside
                    ? dc.crBk
                    : codec.ToColor(ReadPixelValue(bitmap.Row(y), x, bitmap.format.wBitCount));
            BYTE* p = &pixels[static_cast<SIZE_T>(j) * surface.nStride + 4 * i];
            p[0] = GetBValue(cr);
            p[1] = GetGValue(cr);
            p[2] = GetRValue(cr);
            p[3] = 0xFF;
        }
    }
    // Transparent text writes only the pixels the renderer changed, so it keeps what was there.
    const std::vector<BYTE> before = bOpaque ? std::vector<BYTE>() : pixels;
    surface.pBits = pixels.data();
    for (const TextRun& run : runs)
        s_pTextRenderer->DrawText(surface, run.x, 0, run.pText, run.nCount, dc.crText);

    for (const RECT& visible : target.visible) {
        RECT part = IntersectRects(
            visible, RECT{origin.x, origin.y, origin.x + extent.cx, origin.y + extent.cy});
        if (pLimit != nullptr)
            part = IntersectRects(part, *pLimit);
        for (LONG y = part.top; y < part.bottom; ++y) {
            for (LONG x = part.left; x < part.right; ++x) {
                const SIZE_T n =
                    static_cast<SIZE_T>(y - origin.y) * surface.nStride + 4 * SIZE_T(x - origin.x);
                if (!bOpaque && std::memcmp(&pixels[n], &before[n], 3) == 0)
                    continue;
                const COLORREF cr = RGB(pixels[n + 2], pixels[n + 1], pixels[n]);
                WritePixelValue(bitmap.Row(y), x, bitmap.format.wBitCount, codec.ToValue(cr));
            }
        }
    }
}

} // namespace

ITextRenderer* SetTextRenderer(ITextRenderer* pRenderer)
{
    return std::exchange(s_pTextRenderer, pRenderer);
}

ITextRenderer* GetTextRenderer() { return s_pTextRenderer; }

namespace {

// The bitmap of the context and the device point of (x, y) in it, when that point is visible;
// null otherwise.
BitmapObject* VisiblePixel(HDC hdc, int x, int y, POINT& p)
{
    DrawTarget target;
    if (!GetDrawTarget(hdc, target))
        return nullptr;
    p = target.pDC->ToDevice(x, y);
    return IsVisible(target, p.x, p.y) ? target.pBitmap : nullptr;
}

} // namespace

COLORREF GetPixel(HDC hdc, int x, int y)
{
    POINT p{};
    const BitmapObject* pBitmap = VisiblePixel(hdc, x, y, p);
    if (pBitmap == nullptr)
        return CLR_INVALID;
    const DibFormat& fmt = pBitmap->format;
    return CColorCodec(fmt).ToColor(ReadPixelValue(pBitmap->Row(p.y), p.x, fmt.wBitCount));
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    POINT p{};
    BitmapObject* pBitmap = VisiblePixel(hdc, x, y, p);
    if (pBitmap == nullptr)
        return CLR_INVALID;
    const DibFormat& fmt = pBitmap->format;
    const CColorCodec codec(fmt);
    const DWORD dwValue = codec.ToValue(color);
    WritePixelValue(pBitmap->Row(p.y), p.x, fmt.wBitCount, dwValue);
    return codec.ToColor(dwValue);
}

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT lppt)
{
    DeviceContext* pDC = FindDC(hdc);
    if (pDC == nullptr)
        return FALSE;
    if (lppt != nullptr)
        *lppt = pDC->ptPosition;
    pDC->ptPosition = POINT{x, y};
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y)
{
    DrawTarget target;
    if (!GetDrawTarget(hdc, target))
        return FALSE;
    DeviceContext& dc = *target.pDC;
    const PenObject* pPen = SelectedPen(dc);
    const POINT from = dc.ToDevice(dc.ptPosition.x, dc.ptPosition.y);
    const POINT to = dc.ToDevice(x, y);
    dc.ptPosition = POINT{x, y};
    if (pPen == nullptr || pPen->nStyle == PS_NULL)
        return TRUE;
    const CPainter painter(target, pPen->crColor, dc.nRop2);
    const LONG nLow = -(pPen->nWidth / 2);
    const LONG nHigh = nLow + pPen->nWidth;
    if (from.x == to.x || from.y == to.y) {
        // Horizontal and vertical lines cover one rectangle: the pen's squares around every
        // point from the start up to the point before the end.
        if (from.x == to.x && from.y == to.y)
            return TRUE;
        // First and last coordinate painted along an axis, the end point left out.
        const auto span = [](LONG a, LONG b) {
            return a < b   ? std::pair<LONG, LONG>{a, b - 1}
                   : a > b ? std::pair<LONG, LONG>{b + 1, a}
                           : std::pair<LONG, LONG>{a, a};
        };
        const auto [x0, x1] = span(from.x, to.x);
        const auto [y0, y1] = span(from.y, to.y);
        painter.Fill(RECT{x0 + nLow, y0 + nLow, x1 + nHigh, y1 + nHigh});
        return TRUE;
    }
    std::vector<POINT> points = LinePoints(from, to);
    if (pPen->nWidth > 1) {
        // A wide pen covers a square around every point; each covered pixel is painted once.
        std::vector<POINT> covered;
        for (const POINT& p : points) {
            for (LONG dy = nLow; dy < nHigh; ++dy) {
                for (LONG dx = nLow; dx < nHigh; ++dx)
                    covered.push_back(POINT{p.x + dx, p.y + dy});
            }
        }
        const auto less = [](const POINT& a, const POINT& b) {
            return a.y != b.y ? a.y < b.y : a.x < b.x;
        };
        std::sort(covered.begin(), covered.end(), less);
        covered.erase(
            std::unique(covered.begin(), covered.end(),
                        [](const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }),
            covered.end());
        points = std::move(covered);
    }
    for (const POINT& p : points)
        painter.PixelIfVisible(p.x, p.y);
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    DrawTarget target;
    if (!GetDrawTarget(hdc, target))
        return FALSE;
    const DeviceContext& dc = *target.pDC;
    const RECT r = dc.ToDevice(left, top, right, bottom);
    const PenObject* pPen = SelectedPen(dc);
    const BrushObject* pBrush = SelectedBrush(dc);
    const bool bPen = pPen != nullptr && pPen->nStyle != PS_NULL;

    // The outline's centre runs along columns left and right - 1 and rows top and bottom - 1.
    const LONG nWidth = bPen ? pPen->nWidth : 0;
    const LONG nLow = nWidth / 2;
    const RECT outer{r.left - nLow, r.top - nLow, r.right - 1 - nLow + nWidth,
                     r.bottom - 1 - nLow + nWidth};
    // Without a pen the inside is one pixel narrower and lower, as on the real platform.
    const RECT inner = bPen ? RECT{r.left - nLow + nWidth, r.top - nLow + nWidth,
                                   r.right - 1 - nLow, r.bottom - 1 - nLow}
                            : RECT{r.left, r.top, r.right - 1, r.bottom - 1};
    if (pBrush != nullptr && !pBrush->bNull && !IsEmptyRect(inner))
        CPainter(target, pBrush->crColor, dc.nRop2).Fill(inner);
    if (!bPen || IsEmptyRect(outer))
        return TRUE;
    const CPainter painter(target, pPen->crColor, dc.nRop2);
    if (IsEmptyRect(inner)) {
        painter.Fill(outer);
        return TRUE;
    }
    painter.Fill(RECT{outer.left, outer.top, outer.right, inner.top});
    painter.Fill(RECT{outer.left, inner.bottom, outer.right, outer.bottom});
    painter.Fill(RECT{outer.left, inner.top, inner.left, inner.bottom});
    painter.Fill(RECT{inner.right, inner.top, outer.right, inner.bottom});
    return TRUE;
}

BOOL ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCSTR lpString, UINT c,
                 const INT* /*lpDx*/)
{
    DrawTarget target;
    if (!GetDrawTarget(hdc, target))
        return FALSE;
    const DeviceContext& dc = *target.pDC;
    RECT limit{0, 0, 0, 0};
    if (lprect != nullptr) {
        limit = dc.ToDevice(lprect->left, lprect->top, lprect->right, lprect->bottom);
        if ((options & ETO_OPAQUE) != 0)
            CPainter(target, dc.crBk, R2_COPYPEN).Fill(limit);
    }
    if (c == 0 || lpString == nullptr)
        return TRUE;
    if (s_pTextRenderer == nullptr)
        return FALSE;
    const int nCount = static_cast<int>(c);
    const SIZE extent = s_pTextRenderer->MeasureText(lpString, nCount);
    const std::vector<TextRun> runs{TextRun{0, lpString, nCount}};
    DrawTextRuns(target, dc.ToDevice(x, y), extent, runs,
                 lprect != nullptr && (options & ETO_CLIPPED) != 0 ? &limit : nullptr);
    return TRUE;
}

LONG TabbedTextOutA(HDC hdc, int x, int y, LPCSTR lpString, int chCount, int nTabPositions,
                    const INT* lpnTabStopPositions, int nTabOrigin)
{
    DrawTarget target;
    if (!GetDrawTarget(hdc, target))
        return 0;
    if (lpString == nullptr || chCount < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (s_pTextRenderer == nullptr)
        return 0;
    SIZE extent{0, 0};
    const std::vector<TextRun> runs =
        LayOutTabbedText(*s_pTextRenderer, x, lpString, chCount, nTabPositions, lpnTabStopPositions,
                         nTabOrigin, extent);
    DrawTextRuns(target, target.pDC->ToDevice(x, y), extent, runs, nullptr);
    return static_cast<LONG>(MAKELONG(static_cast<WORD>(extent.cx), static_cast<WORD>(extent.cy)));
}
