// The formats of the GDI's bitmaps and DIBs: parsing a BITMAPINFO and converting pixel values
// between formats through colours, on the facts of platform/win32/PixelFormat.h. Internal to the
// platform's GDI.
#pragma once

#include "platform/win32/PixelFormat.h"
#include "platform/win32/Types.h"

#include <unordered_map>
#include <vector>

// The layout of one bitmap's pixel rows.
struct DibFormat {
    LONG nWidth = 0;
    LONG nHeight = 0;            // number of rows, > 0
    bool bTopDown = true;        // the first row in memory is the top row of the picture
    WORD wBitCount = 0;          // 1, 4, 8, 16, 24 or 32
    DWORD dwMask[3] = {0, 0, 0}; // red, green, blue; above 8 bits always set (the depth's
                                 // defaults when the header gives none)
    std::vector<RGBQUAD> colors; // at 8 bits or less; may be shorter than 2^bits
    LONG nStride = 0;            // bytes per row, a multiple of 4

    bool HasPalette() const { return wBitCount <= 8; }
    DWORD ImageSize() const { return static_cast<DWORD>(nStride) * static_cast<DWORD>(nHeight); }
    // Byte offset of the row holding picture row y (0 = top).
    SIZE_T RowOffset(LONG y) const
    {
        const LONG nMemoryRow = bTopDown ? y : nHeight - 1 - y;
        return static_cast<SIZE_T>(nMemoryRow) * static_cast<SIZE_T>(nStride);
    }
};

// The largest pixel array the GDI makes or reads: sizes are checked against it before use.
constexpr DWORD kMaxImageBytes = 0x7FFFFFFF;

// Bytes per row padded to 4 bytes, or 0 when width or the row size is out of range.
LONG DibRowBytes(LONG nWidth, WORD wBitCount);

// Offset from the start of the BITMAPINFO to its colour table (after the masks of a 40-byte
// BI_BITFIELDS header).
SIZE_T DibColorTableOffset(const BITMAPINFOHEADER& bmih);

// Colour-table entries a header declares: biClrUsed (at most 2^bits), or 2^bits when it is 0;
// 0 above 8 bits.
UINT DibColorCount(const BITMAPINFOHEADER& bmih);

// Reads a BITMAPINFO (header of 40, 108 or 124 bytes, masks, colour table) that the GDI takes:
// 1, 4, 8, 16, 24 or 32 bits, one plane, BI_RGB or BI_BITFIELDS at 16 and 32 bits, width > 0,
// height != 0, image within kMaxImageBytes, masks within the pixel's bits. BI_BITFIELDS masks
// that are all zero become the depth's defaults. bReadColors false leaves the colour table
// empty (for headers whose table the caller is about to fill). Returns false with ERROR_INVALID_PARAMETER otherwise.
bool ParseDibInfo(const BITMAPINFO* pbmi, bool bReadColors, DibFormat& fmt);

// Sets the default masks of a depth: 5-5-5 at 16 bits, 8-8-8 at 24 and 32; none at 8 or less.
void SetDefaultMasks(DibFormat& fmt);

// The palette that a palette DIB gets when its source has none of its depth: black and white
// at 1 bit, the 16 standard colours at 4, those 16 followed by a 6x6x6 cube and 24 greys at 8.
std::vector<RGBQUAD> DefaultPalette(WORD wBitCount);

// Turns the pixel values of one format into colours and back.
class CColorCodec {
public:
    // The format's colour table is referred to, not copied: fmt must outlive the codec.
    explicit CColorCodec(const DibFormat& fmt);

    // The value's colour; an index beyond the colour table is black.
    COLORREF ToColor(DWORD dwValue) const;
    // The value that stands for the colour: the nearest table entry (sum of channel
    // differences, lowest index on a tie; 0 for an empty table) or the channels shifted into
    // their masks.
    DWORD ToValue(COLORREF cr) const;
    // The bits of a value that carry colour: 2^bits - 1 for palettes, the masks ORed above.
    DWORD ValueMask() const { return m_dwValueMask; }
    bool HasPalette() const { return m_pColors != nullptr; }

private:
    const std::vector<RGBQUAD>* m_pColors = nullptr;
    DWORD m_dwMask[3] = {0, 0, 0};
    ChannelLayout m_channel[3] = {};
    DWORD m_dwValueMask = 0;
};

// True when every pixel value means the same colour in both formats, so values copy unchanged.
bool SameValueMeaning(const DibFormat& a, const DibFormat& b);

// Converts pixel values of a source format into values of a target format. Identical meanings
// copy, and so do palettes of one depth whose every index converts to itself; palette targets
// take the nearest colour (remembered per colour).
class CValueConverter {
public:
    // Both formats must outlive the converter.
    CValueConverter(const DibFormat& src, const DibFormat& dst);

    // True when both formats have one depth and every value converts to itself.
    bool IsIdentity() const { return m_bIdentity; }
    DWORD operator()(DWORD dwValue);

private:
    CColorCodec m_src;
    CColorCodec m_dst;
    bool m_bIdentity = false;
    std::vector<DWORD> m_fromIndex; // palette sources: target value of every source index
    std::unordered_map<COLORREF, DWORD> m_nearest;
};

// Converts nCount pixels of picture row ySrc (columns from xSrc) of one DIB into row yDst
// (columns from xDst) of another. The ranges must lie inside both pictures. Only the run's
// pixels change: the target's other bits, its row padding included, stay. An identity
// conversion whose runs start on byte boundaries copies bytes (memmove) instead of values.
void ConvertPixels(const DibFormat& src, const BYTE* pSrcBits, LONG ySrc, LONG xSrc,
                   const DibFormat& dst, BYTE* pDstBits, LONG yDst, LONG xDst, LONG nCount,
                   CValueConverter& convert);
