// CRegionTest: the region test of a fill with a colour tolerance, prepared once per fill. A pixel
// is inside when its colour, as GetPixel reads it, lies within the tolerance of a reference
// colour in each of red, green and blue; an inverted test (a boundary fill) takes the pixels
// that are not. At 8 bits or less the answer of every table index is worked out beforehand; at
// 16, 24 and 32 bits each channel is compared with bounds on its 8-bit colour.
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
    int ScanRight(int x, int y, int xMax, bool bInside) const;
    int ScanLeft(int x, int y, int xMin, bool bInside) const;

private:
    enum class Layout { indices, bytes8, rgb24, rgb32, masks };

    // Whether a colour's channels all lie in their bounds (before the inversion).
    bool IsNear(BYTE bRed, BYTE bGreen, BYTE bBlue) const;
    template <bool bRight>
    int Scan(int x, int y, int nBound, bool bInside) const;

    const CDibData* m_pDib = nullptr;
    Layout m_layout = Layout::indices;
    bool m_bInvert = false;
    bool m_bAllOnesInside = false; // masks: the answer for the all-ones value
    BYTE m_low[3] = {0, 0, 0};     // red, green, blue: the least channel value inside
    BYTE m_span[3] = {0, 0, 0};    // and how far above it the channel may lie
    bool m_inside[256] = {};       // palette depths: the answer for each index
};
