#include "dib/DibData.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>

// The scans treat a row as a string of bits, most significant bit of each byte first, in which
// pixel x of a b-bit depth is bits x*b to x*b + b - 1. A 64-bit window read big-endian holds 64
// bits of that string in order, so one XOR with the value repeated over the window and one
// carry-free lane test find every pixel that stops the scan, 64 / b pixels at a time, at every
// depth that divides 64 (1, 2, 4, 8, 16, 32). 24-bit pixels are compared one by one, an Equal
// scan skipping twelve equal bytes at a time.

namespace {

using std::uint64_t;

constexpr DWORD kNoValue = 0xFFFFFFFF;
constexpr uint64_t kAllBits = ~uint64_t{0};

// Facts of the depths whose pixels tile a 64-bit window, indexed by log2 of the depth. The lane
// tops are the first bit of each pixel in the window; for the sub-byte depths bPixelMask holds a
// pixel's own bits and bRepeat makes a fill byte from a pixel.
struct SLaneDepth {
    WORD wBits;
    uint64_t qwLaneTops;
    BYTE bPixelMask;
    BYTE bRepeat;
};

constexpr uint64_t LaneTops(unsigned nBits) { return (kAllBits / ((uint64_t{1} << nBits) - 1)) << (nBits - 1); }

constexpr SLaneDepth s_laneDepths[] = {
    {1, LaneTops(1), 0x01, 0xFF}, {2, LaneTops(2), 0x03, 0x55},  {4, LaneTops(4), 0x0F, 0x11},
    {8, LaneTops(8), 0xFF, 0},    {16, LaneTops(16), 0xFF, 0}, {32, LaneTops(32), 0xFF, 0},
};
static_assert(LaneTops(8) == 0x8080808080808080u && LaneTops(32) == 0x8000000080000000u);

constexpr bool IndexedByShift()
{
    for (unsigned i = 0; i < sizeof s_laneDepths / sizeof s_laneDepths[0]; ++i) {
        if (s_laneDepths[i].wBits != 1u << i)
            return false;
    }
    return true;
}
static_assert(IndexedByShift(), "entry i describes 2^i bits");

// The facts of a depth of the table, or null (24 bits and unsupported counts).
const SLaneDepth* LaneDepth(WORD wBits)
{
    if (wBits == 0 || (wBits & (wBits - 1)) != 0 || wBits > 32)
        return nullptr;
    return &s_laneDepths[__builtin_ctz(wBits)];
}

// The byte a 1-, 2- or 4-bit value fills a byte with: any nonzero value is 1 at 1 bit.
BYTE FillByte(const SLaneDepth& d, DWORD dwValue)
{
    const DWORD dwPixel = d.wBits == 1 ? DWORD{dwValue != 0} : dwValue & d.bPixelMask;
    return static_cast<BYTE>(dwPixel * d.bRepeat);
}

uint64_t FromBigEndian(uint64_t qw)
{
    if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
        return __builtin_bswap64(qw);
    else
        return qw;
}

uint64_t LoadWindow(const BYTE* p)
{
    uint64_t qw;
    std::memcpy(&qw, p, sizeof qw);
    return FromBigEndian(qw);
}

// n bytes (1 to 8) at the top of the window, zero bits below them.
uint64_t LoadWindow(const BYTE* p, std::size_t n)
{
    if (n == sizeof(uint64_t))
        return LoadWindow(p);
    BYTE window[sizeof(uint64_t)] = {};
    std::memcpy(window, p, n);
    return LoadWindow(window);
}

// Bits of a window of nBytes loaded bytes, starting at string position nOrigin, whose string
// positions lie in [nBegin, nEnd).
uint64_t RangeMask(uint64_t nBegin, uint64_t nEnd, uint64_t nOrigin, std::size_t nBytes)
{
    const uint64_t nLow = nBegin > nOrigin ? nBegin - nOrigin : 0;
    const uint64_t nHigh = std::min<uint64_t>(nEnd - nOrigin, uint64_t{8} * nBytes);
    const uint64_t qwFrom = nLow >= 64 ? 0 : kAllBits >> nLow;
    const uint64_t qwBelow = nHigh >= 64 ? 0 : kAllBits >> nHigh;
    return qwFrom & ~qwBelow;
}

// The scan's comparison, prepared once per call: the value repeated over a window.
struct SScanSetup {
    unsigned nBits;
    uint64_t qwPattern;
    uint64_t qwLaneTops;
};

SScanSetup MakeScanSetup(const SLaneDepth& d, DWORD dwValue)
{
    // The pixel as its bits lie in the row's bit string: a sub-byte pixel's own bits, or the
    // pixel's bytes in memory order, first byte on top.
    uint64_t qwPixel = 0;
    if (d.wBits < 8) {
        qwPixel = FillByte(d, dwValue) & d.bPixelMask;
    } else {
        for (unsigned i = 0; i < d.wBits / 8u; ++i)
            qwPixel = (qwPixel << 8) | ((dwValue >> (8 * i)) & 0xFF);
    }
    const uint64_t qwRepeat = d.qwLaneTops >> (d.wBits - 1); // a 1 at the bottom of every lane
    return {d.wBits, qwPixel * qwRepeat, d.qwLaneTops};
}

// Marks the first bit of every pixel of the window that stops the scan: one that differs from
// the value (bEqual) or one that equals it. No carry crosses a lane, so lanes never mix.
template <bool bEqual>
uint64_t StopLanes(uint64_t qwWindow, const SScanSetup& s)
{
    const uint64_t qwDiff = qwWindow ^ s.qwPattern;
    const uint64_t qwLow = ~s.qwLaneTops;
    const uint64_t qwDiffers = (((qwDiff & qwLow) + qwLow) | qwDiff) & s.qwLaneTops;
    return bEqual ? qwDiffers : qwDiffers ^ s.qwLaneTops;
}

// The first pixel of [nFirst, nLast] from the scan's start (nFirst to the right, nLast to the
// left) that stops it, or -1. Reads only the bytes that hold pixels of the range; the windows
// between the two ends are tested whole, without a range mask.
template <bool bRight, bool bEqual>
int ScanWindows(const BYTE* pRow, const SScanSetup& s, int nFirst, int nLast)
{
    constexpr std::size_t kWindow = sizeof(uint64_t);
    const uint64_t nBegin = static_cast<uint64_t>(nFirst) * s.nBits;
    const uint64_t nEnd = (static_cast<uint64_t>(nLast) + 1) * s.nBits;
    const std::size_t nByteBegin = nBegin >> 3;
    const std::size_t nByteEnd = (nEnd + 7) >> 3;
    // The pixel of the first marked lane in scan order within the window at byte nOrigin.
    const auto pixelAt = [&s](std::size_t nOrigin, uint64_t qwStops) {
        const unsigned nBit = bRight ? static_cast<unsigned>(__builtin_clzll(qwStops))
                                     : 63u - static_cast<unsigned>(__builtin_ctzll(qwStops));
        return static_cast<int>((uint64_t{8} * nOrigin + nBit) / s.nBits);
    };
    // An end window: partly loaded or partly outside the range.
    const auto testEnd = [&](std::size_t nOrigin, std::size_t nBytes) {
        return StopLanes<bEqual>(LoadWindow(pRow + nOrigin, nBytes), s) &
               RangeMask(nBegin, nEnd, uint64_t{8} * nOrigin, nBytes);
    };
    if constexpr (bRight) {
        std::size_t nOrigin = nByteBegin;
        if (nByteEnd - nOrigin > kWindow) {
            if (const uint64_t qwStops = testEnd(nOrigin, kWindow))
                return pixelAt(nOrigin, qwStops);
            for (nOrigin += kWindow; nByteEnd - nOrigin > kWindow; nOrigin += kWindow) {
                if (const uint64_t qwStops = StopLanes<bEqual>(LoadWindow(pRow + nOrigin), s))
                    return pixelAt(nOrigin, qwStops);
            }
        }
        const uint64_t qwStops = testEnd(nOrigin, nByteEnd - nOrigin);
        return qwStops != 0 ? pixelAt(nOrigin, qwStops) : -1;
    } else {
        std::size_t nLimit = nByteEnd; // the window ends before this byte
        if (nLimit - nByteBegin > kWindow) {
            if (const uint64_t qwStops = testEnd(nLimit - kWindow, kWindow))
                return pixelAt(nLimit - kWindow, qwStops);
            for (nLimit -= kWindow; nLimit - nByteBegin > kWindow; nLimit -= kWindow) {
                if (const uint64_t qwStops = StopLanes<bEqual>(LoadWindow(pRow + nLimit - kWindow), s))
                    return pixelAt(nLimit - kWindow, qwStops);
            }
        }
        const uint64_t qwStops = testEnd(nByteBegin, nLimit - nByteBegin);
        return qwStops != 0 ? pixelAt(nByteBegin, qwStops) : -1;
    }
}

// 24-bit pixels one by one, except that an Equal scan skips four equal pixels (12 bytes) at a
// time. No pixel holds a value above 0xFFFFFF.
template <bool bRight, bool bEqual>
int Scan24(const BYTE* pRow, DWORD dwValue, int x, int nBound)
{
    if (dwValue > 0xFFFFFF)
        return bEqual ? x : -1;
    BYTE group[12];
    for (std::size_t i = 0; i < sizeof group; i += 3) {
        group[i] = static_cast<BYTE>(dwValue);
        group[i + 1] = static_cast<BYTE>(dwValue >> 8);
        group[i + 2] = static_cast<BYTE>(dwValue >> 16);
    }
    const auto at = [pRow](int i) { return pRow + 3 * static_cast<std::size_t>(i); };
    for (int i = x;; bRight ? ++i : --i) {
        if constexpr (bEqual) {
            if constexpr (bRight) {
                while (nBound - i >= 4 && std::memcmp(at(i), group, sizeof group) == 0)
                    i += 4;
            } else {
                while (i - nBound >= 4 && std::memcmp(at(i - 3), group, sizeof group) == 0)
                    i -= 4;
            }
        }
        const BYTE* p = at(i);
        const DWORD dwPixel = DWORD{p[0]} | (DWORD{p[1]} << 8) | (DWORD{p[2]} << 16);
        if ((dwPixel == dwValue) != bEqual)
            return i;
        if (i == nBound)
            return -1;
    }
}

// Fills nBytes (a multiple of the pixel size) with the pattern's bytes, eight at a time.
void StoreRepeated(BYTE* p, std::size_t nBytes, const BYTE (&pattern)[8])
{
    for (; nBytes >= sizeof pattern; nBytes -= sizeof pattern, p += sizeof pattern)
        std::memcpy(p, pattern, sizeof pattern);
    std::memcpy(p, pattern, nBytes);
}

void MergeByte(BYTE& b, BYTE bFill, unsigned nMask)
{
    b = static_cast<BYTE>((b & ~nMask) | (bFill & nMask));
}

} // namespace

BOOL CDibData::FillSpan(int x1, int x2, int y, DWORD dwValue)
{
    if (dwValue == kNoValue)
        return FALSE;
    if (x1 > x2)
        std::swap(x1, x2);
    if (x2 < 0 || x1 >= m_nPixelWidth || y < 0 || y >= m_nPixelRows)
        return FALSE;
    x1 = std::max(x1, 0);
    x2 = std::min(x2, m_nPixelWidth - 1);
    BYTE* pRow = m_ppRows[y];
    const auto n1 = static_cast<std::size_t>(x1);
    const auto nCount = static_cast<std::size_t>(x2) - n1 + 1;
    switch (m_wBitCount) {
    case 8:
        std::memset(pRow + n1, static_cast<BYTE>(dwValue), nCount);
        return TRUE;
    case 16:
    case 32: {
        const std::size_t nPixelBytes = m_wBitCount / 8u;
        BYTE pattern[8];
        for (std::size_t i = 0; i < sizeof pattern; i += nPixelBytes) {
            for (std::size_t j = 0; j < nPixelBytes; ++j)
                pattern[i + j] = static_cast<BYTE>(dwValue >> (8 * j));
        }
        StoreRepeated(pRow + nPixelBytes * n1, nPixelBytes * nCount, pattern);
        return TRUE;
    }
    case 24: {
        // The first pixel, then a forward copy: up to four pixels from the first, then twelve
        // bytes at a time from the twelve before, then the last pixels from the first.
        BYTE* p = pRow + 3 * n1;
        p[0] = static_cast<BYTE>(dwValue);
        p[1] = static_cast<BYTE>(dwValue >> 8);
        p[2] = static_cast<BYTE>(dwValue >> 16);
        const std::size_t nBytes = 3 * nCount;
        std::size_t nDone = 3;
        for (; nDone < nBytes && nDone < 12; nDone += 3)
            std::memcpy(p + nDone, p, 3);
        for (; nBytes - nDone >= 12; nDone += 12)
            std::memcpy(p + nDone, p + nDone - 12, 12);
        for (; nDone < nBytes; nDone += 3)
            std::memcpy(p + nDone, p, 3);
        return TRUE;
    }
    case 1:
    case 2:
    case 4: {
        const SLaneDepth& d = *LaneDepth(m_wBitCount);
        const BYTE bFill = FillByte(d, dwValue);
        const std::size_t nBit1 = n1 * d.wBits;
        const std::size_t nBit2 = static_cast<std::size_t>(x2) * d.wBits;
        std::size_t nByte1 = nBit1 >> 3;
        std::size_t nByte2 = nBit2 >> 3;
        const unsigned s1 = static_cast<unsigned>(nBit1 & 7);
        const unsigned s2 = static_cast<unsigned>(nBit2 & 7);
        const unsigned nLastPlace = 8u - d.wBits;
        const unsigned nFirstMask = 0xFFu >> s1;
        const unsigned nLastMask = (0xFFu << (nLastPlace - s2)) & 0xFFu;
        if (nByte1 == nByte2) {
            MergeByte(pRow[nByte1], bFill, nFirstMask & nLastMask);
            return TRUE;
        }
        if (s1 != 0)
            MergeByte(pRow[nByte1++], bFill, nFirstMask);
        if (s2 != nLastPlace)
            MergeByte(pRow[nByte2--], bFill, nLastMask);
        if (nByte1 <= nByte2)
            std::memset(pRow + nByte1, bFill, nByte2 - nByte1 + 1);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

template <bool bRight, bool bEqual>
int CDibData::Scan(int x, int y, int nBound, DWORD dwValue) const
{
    // Bound + 1 or - 1, kept inside the int range.
    const int nNone = bRight ? (nBound == INT_MAX ? INT_MAX : nBound + 1) : (nBound == INT_MIN ? INT_MIN : nBound - 1);
    if (nBound < 0 || x < 0 || x >= m_nPixelWidth || y < 0 || y >= m_nPixelRows || dwValue == kNoValue ||
        nBound >= m_nPixelWidth)
        return nNone;
    if (bRight ? x > nBound : x < nBound)
        return x;
    const BYTE* pRow = m_ppRows[y];
    int nFound;
    if (m_wBitCount == 24) {
        nFound = Scan24<bRight, bEqual>(pRow, dwValue, x, nBound);
    } else if (const SLaneDepth* pDepth = LaneDepth(m_wBitCount)) {
        nFound = ScanWindows<bRight, bEqual>(pRow, MakeScanSetup(*pDepth, dwValue), bRight ? x : nBound,
                                             bRight ? nBound : x);
    } else {
        return x;
    }
    return nFound < 0 ? nNone : nFound;
}

int CDibData::ScanRightEqual(int x, int y, int xMax, DWORD dwValue) const
{
    return Scan<true, true>(x, y, xMax, dwValue);
}

int CDibData::ScanRightNotEqual(int x, int y, int xMax, DWORD dwValue) const
{
    return Scan<true, false>(x, y, xMax, dwValue);
}

int CDibData::ScanLeftEqual(int x, int y, int xMin, DWORD dwValue) const
{
    return Scan<false, true>(x, y, xMin, dwValue);
}

int CDibData::ScanLeftNotEqual(int x, int y, int xMin, DWORD dwValue) const
{
    return Scan<false, false>(x, y, xMin, dwValue);
}
