// CRowProbe: one 64-bit window of a row at a depth that divides 64 (kWindows: every depth but
// 24), read in one load and tested lane by lane without a branch per pixel, for scans that went
// past their first two pixels: in narrow regions most of them stop within the next few, before
// the row's scan would pay for its call and setup.
#pragma once

#include "platform/win32/PixelFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

template <unsigned kBits>
class CRowProbe {
public:
    static constexpr bool kWindows = 64 % kBits == 0;

    // The value a pixel equals (as ReadPixelValueAt gives it) and the width of the rows in
    // pixels; windows lie within the bytes of a row's pixels.
    CRowProbe(DWORD dwPixel, int nWidth)
    {
        std::uint64_t qwPixel = dwPixel & PixelMask(kBits);
        if constexpr (kBits > 8) {
            // A pixel's bytes in memory order, first byte on top, as the window holds them.
            qwPixel = 0;
            for (unsigned i = 0; i < kBits / 8; ++i)
                qwPixel = (qwPixel << 8) | ((dwPixel >> (8 * i)) & 0xFF);
        }
        m_qwPattern = qwPixel * kLaneBottoms;
        const std::size_t nBytes = (static_cast<std::size_t>(nWidth) * kBits + 7) / 8;
        m_nRightEnd = nBytes >= 8 ? static_cast<int>((nBytes - 8) * 8 / kBits) + 1 : 0;
        // A window ending at x takes the 8 bytes up to the one that holds x's last bit.
        m_nLeftFirst = nBytes >= 8 ? static_cast<int>((57 + kBits - 1) / kBits) - 1 : nWidth;
    }

    // A window starting at pixel x (rightwards) or ending there (leftwards) can be read.
    bool FitsRight(int x) const { return x < m_nRightEnd; }
    bool FitsLeft(int x) const { return x >= m_nLeftFirst; }

    // From pixel x rightwards through one window: the first pixel that differs from the value
    // (bEqual) or equals it, bStop true; else, bStop false, the first pixel after the window.
    template <bool bEqual>
    int Right(const BYTE* pRow, int x, bool& bStop) const
    {
        const std::size_t nBit = static_cast<std::size_t>(x) * kBits;
        const unsigned nSkip = nBit & 7; // leading bits of the first byte, before pixel x
        const std::uint64_t qwStops =
            StopLanes<bEqual>(Load(pRow + (nBit >> 3)) << nSkip) & (kAllBits << nSkip);
        bStop = qwStops != 0;
        return x + static_cast<int>(bStop ? static_cast<unsigned>(__builtin_clzll(qwStops)) / kBits
                                          : (64 - nSkip) / kBits);
    }

    // The same from pixel x leftwards: the stop nearest x, or the first pixel before the window.
    template <bool bEqual>
    int Left(const BYTE* pRow, int x, bool& bStop) const
    {
        const std::size_t nEnd = (static_cast<std::size_t>(x) + 1) * kBits; // bits through x
        const std::size_t nFirstByte = (nEnd + 7) / 8 - 8;
        const unsigned nDrop = static_cast<unsigned>((nFirstByte + 8) * 8 - nEnd);
        const std::uint64_t qwStops =
            StopLanes<bEqual>(Load(pRow + nFirstByte) >> nDrop) & (kAllBits >> nDrop);
        bStop = qwStops != 0;
        return x - static_cast<int>(bStop ? static_cast<unsigned>(__builtin_ctzll(qwStops)) / kBits
                                          : (64 - nDrop) / kBits);
    }

private:
    static constexpr std::uint64_t kAllBits = ~std::uint64_t{0};
    // The last bit and the top bit of every lane.
    static constexpr std::uint64_t kLaneBottoms = kAllBits / ((std::uint64_t{1} << kBits) - 1);
    static constexpr std::uint64_t kLaneTops = kLaneBottoms << (kBits - 1);

    // Eight bytes as a bit string in row order: the first byte's top bit on top.
    static std::uint64_t Load(const BYTE* p)
    {
        std::uint64_t qw;
        std::memcpy(&qw, p, sizeof qw);
        if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
            qw = __builtin_bswap64(qw);
        return qw;
    }

    // The top bit of every lane whose pixel stops the scan; no carry crosses a lane.
    template <bool bEqual>
    std::uint64_t StopLanes(std::uint64_t qwWindow) const
    {
        const std::uint64_t qwDiff = qwWindow ^ m_qwPattern;
        const std::uint64_t qwDiffers = (((qwDiff & ~kLaneTops) + ~kLaneTops) | qwDiff) & kLaneTops;
        return bEqual ? qwDiffers : qwDiffers ^ kLaneTops;
    }

    std::uint64_t m_qwPattern = 0; // the value in every lane
    int m_nRightEnd = 0;           // the first pixel a window cannot start at
    int m_nLeftFirst = 0;          // the first pixel a window can end at
};
