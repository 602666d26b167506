// Copies between the bitmaps of two device contexts, with stretching and format conversion.
#include "platform/win32/Gdi.h"

#include "platform/win32/GdiState.h"
#include "platform/win32/LastError.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// For each of nDest destination steps, the source index it shows (nearest-neighbour: step i
// takes source i * nSource / nDest), mirrored when bMirror.
std::vector<LONG> StepMap(LONG nDest, LONG nSource, bool bMirror)
{
    std::vector<LONG> map(static_cast<SIZE_T>(nDest));
    for (LONG i = 0; i < nDest; ++i) {
        const LONG j = static_cast<LONG>(static_cast<std::int64_t>(i) * nSource / nDest);
        map[static_cast<SIZE_T>(i)] = bMirror ? nSource - 1 - j : j;
    }
    return map;
}

bool InRange(LONG v, LONG nLimit) { return v >= 0 && v < nLimit; }

} // namespace

BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                int ySrc, int wSrc, int hSrc, DWORD rop)
try {
    DrawTarget target;
    if (!GetDrawTarget(hdcDest, target))
        return FALSE;
    const DeviceContext* pSrcDC = FindDC(hdcSrc);
    if (pSrcDC == nullptr)
        return FALSE;
    const BitmapObject* pSource = FindBitmap(pSrcDC->hBitmap);
    if (pSource == nullptr)
        return FALSE;
    if (rop != SRCCOPY) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (wDest == 0 || hDest == 0 || wSrc == 0 || hSrc == 0)
        return TRUE;

    // Both rectangles in device coordinates, with negative extents turned into mirroring.
    const POINT d = target.pDC->ToDevice(xDest, yDest);
    const POINT s = pSrcDC->ToDevice(xSrc, ySrc);
    const LONG nDestW = std::abs(wDest), nDestH = std::abs(hDest);
    const LONG nSrcW = std::abs(wSrc), nSrcH = std::abs(hSrc);
    const LONG nDestLeft = wDest > 0 ? d.x : d.x + wDest;
    const LONG nDestTop = hDest > 0 ? d.y : d.y + hDest;
    const LONG nSrcLeft = wSrc > 0 ? s.x : s.x + wSrc;
    const LONG nSrcTop = hSrc > 0 ? s.y : s.y + hSrc;
    const std::vector<LONG> columns = StepMap(nDestW, nSrcW, (wDest < 0) != (wSrc < 0));
    const std::vector<LONG> rows = StepMap(nDestH, nSrcH, (hDest < 0) != (hSrc < 0));

    const DibFormat& src = pSource->format;
    BitmapObject& dstBitmap = *target.pBitmap;
    const DibFormat& dst = dstBitmap.format;
    // A copy within one bitmap reads from a snapshot, so overlapping rectangles copy correctly.
    std::vector<BYTE> snapshot;
    const BYTE* pSrcBits = pSource->pBits.get();
    if (pSource == &dstBitmap) {
        snapshot.assign(pSrcBits, pSrcBits + src.ImageSize());
        pSrcBits = snapshot.data();
    }
    CValueConverter convert(src, dst);
    const bool bUnscaled = nDestW == nSrcW && (wDest < 0) == (wSrc < 0);
    const RECT destRect{nDestLeft, nDestTop, nDestLeft + nDestW, nDestTop + nDestH};

    // The destination columns whose source column lies inside the source bitmap: one run, as
    // the column map is monotonic.
    LONG kFirst = 0, kEnd = nDestW;
    while (kFirst < kEnd && !InRange(nSrcLeft + columns[static_cast<SIZE_T>(kFirst)], src.nWidth))
        ++kFirst;
    while (kEnd > kFirst && !InRange(nSrcLeft + columns[static_cast<SIZE_T>(kEnd - 1)], src.nWidth))
        --kEnd;

    for (LONG i = 0; i < nDestH; ++i) {
        const LONG yd = nDestTop + i;
        const LONG ys = nSrcTop + rows[static_cast<SIZE_T>(i)];
        if (!InRange(ys, src.nHeight))
            continue;
        // A row that repeats the source row of the row above copies that row's pixels.
        const bool bRepeat = i > 0 &&
                             rows[static_cast<SIZE_T>(i - 1)] == rows[static_cast<SIZE_T>(i)] &&
                             dst.wBitCount >= 8;
        for (const RECT& visible : target.visible) {
            if (yd < visible.top || yd >= visible.bottom)
                continue;
            const RECT part = IntersectRects(visible, destRect);
            if (bUnscaled) {
                const LONG x0 = std::max(part.left, nDestLeft - nSrcLeft);
                const LONG x1 = std::min(part.right, nDestLeft - nSrcLeft + src.nWidth);
                if (x0 < x1)
                    ConvertPixels(src, pSrcBits, ys, nSrcLeft + (x0 - nDestLeft), dst,
                                  dstBitmap.pBits.get(), yd, x0, x1 - x0, convert);
                continue;
            }
            const LONG x0 = std::max(part.left, nDestLeft + kFirst);
            const LONG x1 = std::min(part.right, nDestLeft + kEnd);
            if (x0 >= x1)
                continue;
            BYTE* pDstRow = dstBitmap.Row(yd);
            if (bRepeat && yd - 1 >= visible.top) {
                const SIZE_T nPixelBytes = dst.wBitCount / 8;
                std::memcpy(pDstRow + x0 * nPixelBytes, dstBitmap.Row(yd - 1) + x0 * nPixelBytes,
                            static_cast<SIZE_T>(x1 - x0) * nPixelBytes);
                continue;
            }
            // Only the visible columns are converted, each run of columns that shows one source
            // pixel once.
            const BYTE* pSrcRow = pSrcBits + src.RowOffset(ys);
            LONG xsConverted = -1;
            DWORD dwValue = 0;
            for (LONG x = x0; x < x1; ++x) {
                const LONG xs = nSrcLeft + columns[static_cast<SIZE_T>(x - nDestLeft)];
                if (xs != xsConverted) {
                    dwValue = convert(ReadPixelValue(pSrcRow, xs, src.wBitCount));
                    xsConverted = xs;
                }
                WritePixelValue(pDstRow, x, dst.wBitCount, dwValue);
            }
        }
    }
    return TRUE;
} catch (const std::bad_alloc&) {
    // Memory for the platform's own bookkeeping ran out: the call fails as when its memory does.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
}

BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop)
{
    return StretchBlt(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
}
