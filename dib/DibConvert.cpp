#include "dib/BlankDib.h"
#include "dib/DibData.h"
#include "dib/DibLayout.h"
#include "dib/DibQuantizer.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

constexpr RGBQUAD Quad(BYTE r, BYTE g, BYTE b) { return RGBQUAD{b, g, r, 0}; }

// The fixed tables for narrowing to 1, 2 and 4 bits.
constexpr RGBQUAD s_aTable1[2] = {Quad(0, 0, 0), Quad(255, 255, 255)};
constexpr RGBQUAD s_aTable2[4] = {Quad(0, 0, 0), Quad(128, 128, 128), Quad(192, 192, 192),
                                  Quad(255, 255, 255)};
constexpr RGBQUAD s_aTable4[16] = {
    Quad(0, 0, 0),       Quad(128, 0, 0),   Quad(0, 128, 0),   Quad(128, 128, 0),
    Quad(0, 0, 128),     Quad(128, 0, 128), Quad(0, 128, 128), Quad(128, 128, 128),
    Quad(192, 192, 192), Quad(255, 0, 0),   Quad(0, 255, 0),   Quad(255, 255, 0),
    Quad(0, 0, 255),     Quad(255, 0, 255), Quad(0, 255, 255), Quad(255, 255, 255)};

// Calls fn(x, y) for every pixel, row by row from the top. A picture without columns has no
// pixels; with columns its row count fits an int, since its rows fit its block.
template <class Fn>
void ForEachPixel(const CDibData& dib, Fn&& fn)
{
    const int nWidth = dib.m_pInfoHeader->biWidth;
    if (nWidth <= 0)
        return;
    const long long nHeight = dib.m_pInfoHeader->biHeight;
    const int nRows = static_cast<int>(nHeight < 0 ? -nHeight : nHeight);
    for (int y = 0; y < nRows; ++y)
        for (int x = 0; x < nWidth; ++x)
            fn(x, y);
}

bool HasPixels(const CDibData& dib)
{
    return dib.m_pInfoHeader->biWidth > 0 && dib.m_pInfoHeader->biHeight != 0;
}

// Every target pixel becomes the index of the target entry nearest to the source pixel's colour.
void MapToNearest(const CDibData& source, CDibData& target)
{
    ForEachPixel(source, [&](int x, int y) {
        const int nIndex = target.FindNearestColor(ReadPixelColor(source, x, y));
        if (nIndex >= 0)
            target.SetPixelValue(x, y, static_cast<DWORD>(nIndex));
    });
}

// Gives the target a colour table of nColors entries, shrinking the header's count (and so
// moving the pixel array towards the header) when fewer than the full table are used.
void SetShortTable(CDibData& target, const RGBQUAD* pColors, UINT nColors, UINT nFull)
{
    target.SetColorTable(0, nColors, pColors);
    if (nColors < nFull) {
        target.m_pInfoHeader->biClrUsed = nColors;
        target.RebuildRowTable();
    }
}

bool IsGrey(const RGBQUAD& q) { return q.rgbRed == q.rgbGreen && q.rgbGreen == q.rgbBlue; }

} // namespace

CDibData* CDibData::CreateBlankCopy(WORD wBitCount) const
{
    if (m_hDib == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    BITMAPINFOHEADER header = *m_pInfoHeader;
    header.biPlanes = 1;
    header.biBitCount = wBitCount;
    header.biBitCount = CDibLayout(&header).m_wBitCount;
    const WORD wBits = header.biBitCount;
    header.biCompression = wBits == 16 || wBits == 32 ? BI_BITFIELDS : BI_RGB;
    header.biClrUsed = wBits <= 8 ? DWORD{1} << wBits : 0;
    // The same geometry at more bits per pixel can outgrow any block: ERROR_NOT_ENOUGH_MEMORY.
    return CreateBlankDibData(header).release();
}

CDibData* CDibData::ConvertBitCount(WORD wBitCount, BOOL bOptimize) const
{
    if (m_hDib == nullptr)
        return nullptr;
    const BITMAPINFOHEADER& source = *m_pInfoHeader;
    if (source.biCompression == BI_RLE8 || source.biCompression == BI_RLE4)
        return nullptr;
    // Pixels that the block does not hold (no row table) are not converted one by one.
    if (!HasRows() && HasPixels(*this))
        return nullptr;
    std::unique_ptr<CDibData> pTarget(CreateBlankCopy(wBitCount));
    if (!pTarget)
        return nullptr;
    CDibData& target = *pTarget;
    const WORD s = m_wBitCount;
    const WORD d = target.m_wBitCount;
    if (s == d && source.biCompression == BI_RGB)
        return nullptr;

    if (s < d && d <= 8) {
        // Widening between palette depths keeps the table and every index. A source header may
        // count more entries than its depth can index; only those it can index are kept, so the
        // target's table never outgrows the room its block has for 2^d entries.
        const DWORD nIndexable = DWORD{1} << s;
        const DWORD nColors = std::min(m_nColors, nIndexable);
        if (m_pColorTable != nullptr && nColors != 0)
            target.SetColorTable(0, nColors, m_pColorTable);
        BITMAPINFOHEADER& header = *target.m_pInfoHeader;
        if (source.biClrUsed != 0 || source.biClrImportant != 0) {
            header.biClrUsed = std::min(source.biClrUsed, nIndexable);
            header.biClrImportant = source.biClrImportant;
        } else {
            header.biClrUsed = nColors;
        }
        target.RebuildRowTable();
        ForEachPixel(*this, [&](int x, int y) { target.SetPixelValue(x, y, GetPixelValue(x, y)); });
    } else if (d >= 16) {
        ForEachPixel(*this,
                     [&](int x, int y) { target.SetPixel(x, y, ReadPixelColor(*this, x, y)); });
    } else if (s >= 16 && d == 8) {
        RGBQUAD table[256] = {};
        UINT n = GetOptimalPalette(table, 256, 8);
        if (n == 0 && HasPixels(*this))
            return nullptr; // the quantiser failed: its result is no palette
        if (n < 256 && std::all_of(table, table + n, IsGrey)) {
            for (UINT i = 0; i < 256; ++i)
                table[i] = Quad(BYTE(i), BYTE(i), BYTE(i));
            n = 256;
        }
        SetShortTable(target, table, n, 256);
        MapToNearest(*this, target);
    } else if (d == 1) {
        target.SetColorTable(0, 2, s_aTable1);
        MapToNearest(*this, target);
    } else if (d == 2) {
        target.SetColorTable(0, 4, s_aTable2);
        MapToNearest(*this, target);
    } else if (s >= 8 && d == 4) {
        if (bOptimize) {
            RGBQUAD table[16] = {};
            const UINT n = GetOptimalPalette(table, 16, 4);
            if (n == 0 && HasPixels(*this))
                return nullptr;
            if (n != 0)
                SetShortTable(target, table, n, 16);
        } else {
            target.SetColorTable(0, 16, s_aTable4);
        }
        MapToNearest(*this, target);
    } else {
        return nullptr;
    }
    return pTarget.release();
}
