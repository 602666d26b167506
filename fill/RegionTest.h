// CRegionTest: the region test of a fill with a colour tolerance, prepared once per fill. A pixel
// is inside when its colour, as GetPixel reads it, lies within the tolerance of a reference
// colour in each of red, green and blue; an inverted test (a boundary fill) takes the pixels
// that are not. At 8 bits or less the answer of every table index is worked out beforehand; at
// 16, 24 and 32 bits each channel is compared with bounds on its 8-bit colour. When at most one
// index answers otherwise than the rest, the scans are the picture's exact value scans.
#pragma once

#include "dib/DibData.h"

class CRegionTest {
public:
    // Prepares the test of dib's pixels against crReference with nTolerance (0 to 255). A value
    // that GetPixel gives no colour for (a table index past the table, a 32-bit pixel with all
    // bits set) counts as the colour 0xFFFFFFFF reads as: white. dib must outlive the test.
    void Prepare(const CDibData& dib, COLORREF crReference, int nTolerance, bool bInvert);

    // Whether a pixel of this value is inside.
    bool IsInside(DWORD dwValue) const;

    // The first column from x towards the bound whose pixel is inside (bInside false) or is not
    // (bInside true); xMax + 1 or xMin - 1 when none is. A start beyond the bound is returned
    // unchanged. Row y and the columns between start and bound lie in the picture.
    // The first two pixels are tested here, inline: in narrow places most scans stop there.
    int ScanRight(int x, int y, int xMax, bool bInside) const;
    int ScanLeft(int x, int y, int xMin, bool bInside) const;

private:
    enum class Layout { uniform, single, indices, bytes8, rgb24, rgb32, masks };

    // Whether a colour's channels all lie in their bounds (before the inversion).
    bool IsNear(BYTE bRed, BYTE bGreen, BYTE bBlue) const;
    // Whether pixel (x, y) is inside; IsRgbInside for 8-8-8 pixels of nBytes bytes in pRow.
    bool IsInsideAt(int x, int y) const;
    bool IsRgbInside(const BYTE* pRow, int x, std::size_t nBytes) const;
    template <bool bRight>
    int Scan(int x, int y, int nBound, bool bInside) const;

    const CDibData* m_pDib = nullptr;
    Layout m_layout = Layout::indices;
    bool m_bInvert = false;
    bool m_bAllOnesInside = false; // masks: the answer for the all-ones value
    bool m_bUniformInside = false; // uniform: every index's answer
    DWORD m_dwSingle = 0;          // single: the one index that answers otherwise
    bool m_bSingleInside = false;  // and its answer
    BYTE m_low[3] = {0, 0, 0};     // red, green, blue: the least channel value inside
    BYTE m_span[3] = {0, 0, 0};    // and how far above it the channel may lie
    bool m_inside[256] = {};       // palette depths: the answer for each index
    // 16 bits: whether a channel's masked bits can be compared directly, and their bounds.
    bool m_bFields16 = false;
    WORD m_fieldLow16[3] = {0, 0, 0};
    WORD m_fieldSpan16[3] = {0, 0, 0};
    bool m_bAvx2 = false; // 8 and 16 bits: passing groups of 32 or 16 pixels are skipped with AVX2
    // Where the processor has SSSE3 (m_bShuffle), the answers as byte-shuffle tables: at 4 bits
    // 0xFF for each inside index; at 8 bits, for low nibble l, bit h of m_shuffleLow[l]
    // (m_shuffleHigh[l]) is the answer of index 16 h + l (16 (h + 8) + l).
    bool m_bShuffle = false;
    alignas(16) BYTE m_shuffle4[16] = {};
    alignas(16) BYTE m_shuffleLow[16] = {};
    alignas(16) BYTE m_shuffleHigh[16] = {};
    // 24 bits: the bounds of five pixels' bytes in a 16-byte group, the byte of no interest
    // last (right scans, [0]) or first (left scans, [1]), with the span 255.
    alignas(16) BYTE m_low24[2][16] = {};
    alignas(16) BYTE m_span24[2][16] = {};
};

inline bool CRegionTest::IsNear(BYTE bRed, BYTE bGreen, BYTE bBlue) const
{
    return BYTE(bRed - m_low[0]) <= m_span[0] && BYTE(bGreen - m_low[1]) <= m_span[1] &&
           BYTE(bBlue - m_low[2]) <= m_span[2];
}

inline bool CRegionTest::IsRgbInside(const BYTE* pRow, int x, std::size_t nBytes) const
{
    const BYTE* p = pRow + nBytes * static_cast<std::size_t>(x);
    return IsNear(p[2], p[1], p[0]) != m_bInvert;
}

inline bool CRegionTest::IsInsideAt(int x, int y) const
{
    const BYTE* pRow = m_pDib->GetRow(y);
    switch (m_layout) {
    case Layout::bytes8: return m_inside[pRow[x]];
    case Layout::rgb24: return IsRgbInside(pRow, x, 3);
    case Layout::rgb32: return IsRgbInside(pRow, x, 4);
    default: return IsInside(m_pDib->GetPixelValueUnchecked(x, y));
    }
}

inline int CRegionTest::ScanRight(int x, int y, int xMax, bool bInside) const
{
    if (x > xMax || IsInsideAt(x, y) != bInside)
        return x;
    if (x == xMax || IsInsideAt(x + 1, y) != bInside)
        return x + 1;
    return Scan<true>(x + 2, y, xMax, bInside);
}

inline int CRegionTest::ScanLeft(int x, int y, int xMin, bool bInside) const
{
    if (x < xMin || IsInsideAt(x, y) != bInside)
        return x;
    if (x == xMin || IsInsideAt(x - 1, y) != bInside)
        return x - 1;
    return Scan<false>(x - 2, y, xMin, bInside);
}
