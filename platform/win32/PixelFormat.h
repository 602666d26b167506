// The pixel formats of DIBs and bitmaps: one constexpr table of the facts of every depth (1, 2,
// 4, 8, 16, 24 and 32 bits), and the pixel, row and channel arithmetic built on them. Every layer
// that reads or writes pixels, sizes rows or places colour channels uses these.
//
// A row is a string of pixels: sub-byte pixels are packed from the most significant bit of each
// byte down, wider pixels are little-endian (24 bits: blue, green, red). Rows are padded to a
// multiple of 4 bytes.
#pragma once

#include "platform/win32/Types.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// ---- Facts of one depth ----

// The bits of one pixel below 8 bits per pixel (also the bits a palette index can use).
constexpr DWORD PixelMask(unsigned nBits)
{
    return nBits >= 32 ? 0xFFFFFFFF : (DWORD{1} << nBits) - 1;
}

// The shift that brings the sub-byte pixel starting at bit nBit of the row string (nBit =
// x * nBits) down to bit 0 of its byte.
constexpr unsigned PixelShift(std::size_t nBit, unsigned nBits)
{
    return 8u - nBits - static_cast<unsigned>(nBit & 7);
}

// The lowest set bit of a mask and the length of the run of ones from there; 32 and 0 for 0.
struct MaskRun {
    WORD wLowest;
    WORD wWidth;
};

constexpr MaskRun FindMaskRun(DWORD dwMask)
{
    MaskRun run{0, 0};
    while (run.wLowest < 32 && (dwMask & (DWORD{1} << run.wLowest)) == 0)
        ++run.wLowest;
    while (run.wLowest + run.wWidth < 32 &&
           (dwMask & (DWORD{1} << (run.wLowest + run.wWidth))) != 0)
        ++run.wWidth;
    return run;
}

// How a channel's 8-bit intensity sits in a pixel value under its mask: the value's channel
// bits are ((value & mask) >> wShift) << wLoss. A run wider than 8 bits is read and written
// through its top 8 bits (loss 0, shift to those bits). A zero mask gives {0, 0}: the channel
// reads as 0 and stores nothing, since every store is masked.
struct ChannelLayout {
    WORD wShift;
    WORD wLoss;
};

constexpr ChannelLayout ChannelOf(DWORD dwMask)
{
    if (dwMask == 0)
        return {0, 0};
    const MaskRun run = FindMaskRun(dwMask);
    if (run.wWidth > 8)
        return {static_cast<WORD>(run.wLowest + run.wWidth - 8), 0};
    return {run.wLowest, static_cast<WORD>(8 - run.wWidth)};
}

// The channel's 8-bit intensity in a pixel value; channels narrower than 8 bits come back with
// zero low bits.
constexpr BYTE ChannelToByte(DWORD dwValue, DWORD dwMask, ChannelLayout layout)
{
    return static_cast<BYTE>(((dwValue & dwMask) >> layout.wShift) << layout.wLoss);
}

// The bits that an 8-bit intensity sets under the channel's mask (its top bits only).
constexpr DWORD ByteToChannel(BYTE bIntensity, DWORD dwMask, ChannelLayout layout)
{
    return ((DWORD{bIntensity} >> layout.wLoss) << layout.wShift) & dwMask;
}

// The facts of one depth.
struct PixelFormat {
    WORD wBits;             // bits per pixel
    BYTE nPixelsPerByte;    // 8 / bits below 8 bits per pixel, 1 at 8 bits, 0 above
    BYTE nBytes;            // bytes per pixel at 8 bits and more, 0 below
    BYTE bPixelMask;        // a sub-byte pixel's own bits (0xFF at 8 bits, 0 above)
    BYTE bRepeat;           // the factor that repeats a pixel over a byte (at 8 bits or less)
    bool bPalette;          // pixels are colour-table indices
    bool bSectionDepth;     // the GDI makes bitmaps and sections of the depth (2 bits: not)
    DWORD dwDefaultMask[3]; // red, green, blue of a DIB without masks (BI_RGB); 0 for palettes
    ChannelLayout defaultChannel[3]; // ChannelOf each default mask
};

namespace pixel_format_detail {

constexpr PixelFormat Facts(WORD wBits, bool bSectionDepth, DWORD dwRed, DWORD dwGreen,
                            DWORD dwBlue)
{
    const bool bSubByte = wBits <= 8;
    return {wBits,
            static_cast<BYTE>(bSubByte ? 8 / wBits : 0),
            static_cast<BYTE>(bSubByte ? 0 : wBits / 8),
            static_cast<BYTE>(bSubByte ? PixelMask(wBits) : 0),
            static_cast<BYTE>(bSubByte ? 0xFF / PixelMask(wBits) : 0),
            bSubByte,
            bSectionDepth,
            {dwRed, dwGreen, dwBlue},
            {ChannelOf(dwRed), ChannelOf(dwGreen), ChannelOf(dwBlue)}};
}

} // namespace pixel_format_detail

// Every depth a DIB can have, in order of depth.
inline constexpr PixelFormat kPixelFormats[] = {
    pixel_format_detail::Facts(1, true, 0, 0, 0),
    pixel_format_detail::Facts(2, false, 0, 0, 0),
    pixel_format_detail::Facts(4, true, 0, 0, 0),
    pixel_format_detail::Facts(8, true, 0, 0, 0),
    pixel_format_detail::Facts(16, true, 0x7C00, 0x03E0, 0x001F),
    pixel_format_detail::Facts(24, true, 0x00FF0000, 0x0000FF00, 0x000000FF),
    pixel_format_detail::Facts(32, true, 0x00FF0000, 0x0000FF00, 0x000000FF),
};

// The position of a depth in kPixelFormats, or -1 for a depth no DIB has.
constexpr int PixelFormatIndex(unsigned nBits)
{
    for (int i = 0; i < static_cast<int>(sizeof kPixelFormats / sizeof kPixelFormats[0]); ++i) {
        if (kPixelFormats[i].wBits == nBits)
            return i;
    }
    return -1;
}

// The facts of a depth, or null for a depth no DIB has.
constexpr const PixelFormat* FindPixelFormat(unsigned nBits)
{
    const int nIndex = PixelFormatIndex(nBits);
    return nIndex < 0 ? nullptr : &kPixelFormats[nIndex];
}

// The facts of a depth known at compile time.
template <unsigned kBits>
constexpr const PixelFormat& PixelFormatOf()
{
    static_assert(PixelFormatIndex(kBits) >= 0, "no DIB has this depth");
    return kPixelFormats[PixelFormatIndex(kBits)];
}

static_assert(PixelFormatOf<2>().bRepeat == 0x55 && PixelFormatOf<4>().bPixelMask == 0x0F);
static_assert(PixelFormatOf<16>().defaultChannel[0].wShift == 10 &&
              PixelFormatOf<16>().defaultChannel[0].wLoss == 3);

// ---- Rows ----

// Bytes of a row of nWidth pixels at nBits bits (an unrounded planes x bits product is allowed),
// padded to 4 bytes, in 64 bits so that no header can make it wrap. A negative width gives the
// signed formula's (negative) result; callers decide what that means.
constexpr std::int64_t RowBytes64(std::int64_t nWidth, unsigned nBits)
{
    return ((nWidth * static_cast<std::int64_t>(nBits) + 31) >> 5) * 4;
}

// ---- Pixels ----

// Pixel x of a row at any depth of the table, as a number: the index at 8 bits or less, the
// little-endian bytes above (24 bits: blue + green * 0x100 + red * 0x10000).
inline DWORD ReadPixelValue(const BYTE* pRow, std::size_t x, unsigned nBits)
{
    if (nBits < 8) {
        const std::size_t nBit = x * nBits;
        return (DWORD{pRow[nBit >> 3]} >> PixelShift(nBit, nBits)) & PixelMask(nBits);
    }
    const BYTE* p = pRow + x * (nBits / 8);
    DWORD dwValue = p[0];
    if (nBits >= 16)
        dwValue |= DWORD{p[1]} << 8;
    if (nBits >= 24)
        dwValue |= DWORD{p[2]} << 16;
    if (nBits >= 32)
        dwValue |= DWORD{p[3]} << 24;
    return dwValue;
}

// Stores the value's low bits for the depth at pixel x; a sub-byte pixel keeps the other bits
// of its byte.
inline void WritePixelValue(BYTE* pRow, std::size_t x, unsigned nBits, DWORD dwValue)
{
    if (nBits < 8) {
        const std::size_t nBit = x * nBits;
        const unsigned nShift = PixelShift(nBit, nBits);
        const unsigned nMask = PixelMask(nBits) << nShift;
        BYTE& b = pRow[nBit >> 3];
        b = static_cast<BYTE>((b & ~nMask) | ((dwValue << nShift) & nMask));
        return;
    }
    BYTE* p = pRow + x * (nBits / 8);
    p[0] = static_cast<BYTE>(dwValue);
    if (nBits >= 16)
        p[1] = static_cast<BYTE>(dwValue >> 8);
    if (nBits >= 24)
        p[2] = static_cast<BYTE>(dwValue >> 16);
    if (nBits >= 32)
        p[3] = static_cast<BYTE>(dwValue >> 24);
}

// The 16- or 32-bit little-endian word at p, in one load (compilers do not always merge
// byte-wise reads).
template <class Word>
DWORD LoadLittleEndian(const BYTE* p)
{
    Word w;
    std::memcpy(&w, p, sizeof w);
    if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
        return w;
    else if constexpr (sizeof w == 2)
        return __builtin_bswap16(w);
    else
        return __builtin_bswap32(w);
}

// ReadPixelValue at a depth known at compile time, for the scan loops: one load per pixel.
template <unsigned kBits>
DWORD ReadPixelValueAt(const BYTE* pRow, std::size_t x)
{
    constexpr const PixelFormat& format = PixelFormatOf<kBits>();
    if constexpr (kBits < 8) {
        const std::size_t nBit = x * kBits;
        return (pRow[nBit >> 3] >> PixelShift(nBit, kBits)) & format.bPixelMask;
    } else if constexpr (kBits == 8) {
        return pRow[x];
    } else if constexpr (kBits == 24) {
        const BYTE* p = pRow + format.nBytes * x;
        return LoadLittleEndian<std::uint16_t>(p) | (DWORD{p[2]} << 16);
    } else if constexpr (kBits == 16) {
        return LoadLittleEndian<std::uint16_t>(pRow + format.nBytes * x);
    } else {
        return LoadLittleEndian<std::uint32_t>(pRow + format.nBytes * x);
    }
}

// ---- Colour tables ----

// The entry nearest to the colour (r, g, b) by the sum of channel differences, the lowest index
// on a tie; -1 for an empty table. Each caller decides what an empty table means for it.
int NearestColorIndex(const RGBQUAD* pColors, std::size_t nColors, BYTE r, BYTE g, BYTE b);
