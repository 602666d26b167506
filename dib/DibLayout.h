// CDibLayout: the layout of a packed DIB described by its header alone.
//
// Every size is computed in 64 bits from the header's fields, so no header can make a size wrap.
// The 32-bit fields hold the values when they fit; a size that does not fit reads 0xFFFFFFFF
// (row bytes: INT_MAX), never a small wrapped value. m_bFits tells whether they all fit.
#pragma once

#include "platform/win32/Types.h"

class CDibLayout {
public:
    CDibLayout() = default;
    explicit CDibLayout(const BITMAPINFOHEADER* pHeader) { Set(pHeader); }

    // Derives every field from the header (read only).
    void Set(const BITMAPINFOHEADER* pHeader);

    // Whether everything the header describes (masks, colour table, the image and, uncompressed,
    // every row) lies in a block of nBlockSize bytes, so that the GDI can be handed the header.
    bool FitsBlock(std::uint64_t nBlockSize) const
    {
        const bool bRows = m_dwCompression == BI_RGB || m_dwCompression == BI_BITFIELDS;
        return m_bFits && m_nTotalSize <= nBlockSize &&
               (!bRows || m_nBitsOffset + m_nRowsSize64 <= nBlockSize);
    }

    DWORD m_dwCompression = 0;
    WORD m_wBitCount = 0;          // bits per pixel, rounded up to 1, 2, 4, 8, 16, 24 or 32
    int m_nRowBytes = 0;           // bytes per row, a multiple of 4, from the unrounded product
    DWORD m_nImageSize = 0;        // biSizeImage, or rows x row bytes when that is 0
    DWORD m_nTotalSize = 0;        // m_nBitsOffset + m_nImageSize
    DWORD m_nColors = 0;           // colour-table entries; 0 above 8 bits
    DWORD m_nBitsOffset = 0;       // offset of the pixel array from the header's start
    DWORD m_nMasksOffset = 0;      // offset of the three masks; 0 unless BI_BITFIELDS
    DWORD m_nColorTableOffset = 0; // offset of the colour table; 0 above 8 bits
    DWORD m_nFullSize = 0;         // size with a full colour table and biSizeImage ignored

    // The row geometry without any truncation (saturated at 2^64 - 1). A negative width gives
    // m_nRowBytes64 = 0 (m_nRowBytes keeps the signed formula's result).
    std::uint64_t m_nRowBytes64 = 0;
    std::uint64_t m_nRows64 = 0;
    std::uint64_t m_nRowsSize64 =
        0; // rows x row bytes: what the rows of an uncompressed picture need
    // Whether the 32-bit fields above hold every size exactly: the width is not negative, the
    // height has a 32-bit absolute value, the row bytes fit an int, the total and full sizes fit
    // 32 bits.
    bool m_bFits = false;
};
