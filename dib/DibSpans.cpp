#include "dib/DibData.h"
#include "dib/RowSpans.h"

#include "platform/win32/PixelFormat.h"

#include <immintrin.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

// The scans treat a row as a string of bits, most significant bit of each byte first, in which
// pixel x of a b-bit depth is bits x*b to x*b + b - 1. A 64-bit window read big-endian holds 64
// bits of that string in order, so one XOR with the value repeated over the window and one
// carry-free lane test find every pixel that stops the scan, 64 / b pixels at a time, at every
// depth that divides 64 (1, 2, 4, 8, 16, 32). Every scan first compares its first two pixels
// directly: in narrow regions most runs end there, before a window would pay for its setup.
// Long scans of either sense skip 32 bytes at a time with AVX2 where the processor has it (16
// with SSE2 otherwise) while a block holds no pixel that stops them, and look for the stop in
// 64-bit windows from there. 24-bit pixels are compared thirty-two (96 bytes) at a time with
// AVX2 and sixteen (48 bytes) with SSE2, the stopping one found from the block's byte mask, the
// last few as the block that ends at the bound.

namespace {

using std::uint64_t;

constexpr DWORD kNoValue = 0xFFFFFFFF;
constexpr uint64_t kAllBits = ~uint64_t{0};

// The last and the first bit of every pixel of a window, at a depth that divides 64.
constexpr uint64_t LaneBottoms(unsigned nBits) { return kAllBits / ((uint64_t{1} << nBits) - 1); }
constexpr uint64_t LaneTops(unsigned nBits) { return LaneBottoms(nBits) << (nBits - 1); }
static_assert(LaneTops(1) == kAllBits && LaneTops(8) == 0x8080808080808080u &&
              LaneTops(32) == 0x8000000080000000u);

// The byte a 1-, 2- or 4-bit value fills a byte with: any nonzero value is 1 at 1 bit.
template <unsigned kBits>
BYTE FillByte(DWORD dwValue)
{
    constexpr const PixelFormat& format = PixelFormatOf<kBits>();
    const DWORD dwPixel = kBits == 1 ? DWORD{dwValue != 0} : dwValue & format.bPixelMask;
    return static_cast<BYTE>(dwPixel * format.bRepeat);
}

uint64_t FromBigEndian(uint64_t qw)
{
    if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
        return __builtin_bswap64(qw);
    else
        return qw;
}

uint64_t ToLittleEndian(uint64_t qw)
{
    if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
        return qw;
    else
        return __builtin_bswap64(qw);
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

// Asks for the cache lines nAhead bytes after and before p to be fetched: a hint, for any
// distance, that neither reads nor changes memory.
void Prefetch(const BYTE* p, std::ptrdiff_t nAhead)
{
    const auto nAddress = reinterpret_cast<std::uintptr_t>(p);
    const auto nStep = static_cast<std::uintptr_t>(nAhead);
    _mm_prefetch(reinterpret_cast<const char*>(nAddress + nStep), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(nAddress - nStep), _MM_HINT_T0);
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

// Pixel x of a row as a number (ReadPixelValue at a depth known at compile time).
template <unsigned kBits>
DWORD PixelAt(const BYTE* pRow, int x)
{
    return ReadPixelValueAt<kBits>(pRow, static_cast<std::size_t>(x));
}

// The comparand as every lane of a window holds it: a pixel's bits in the row's bit string are
// its sub-byte bits, or its bytes in memory order, first byte on top.
template <unsigned kBits>
uint64_t WindowPattern(DWORD dwPixel)
{
    uint64_t qwPixel = dwPixel;
    if constexpr (kBits > 8) {
        qwPixel = 0;
        for (unsigned i = 0; i < kBits / 8; ++i)
            qwPixel = (qwPixel << 8) | ((dwPixel >> (8 * i)) & 0xFF);
    }
    return qwPixel * LaneBottoms(kBits);
}

// Marks the first bit of every pixel of the window that stops the scan: one that differs from
// the pattern (bEqual) or one that equals it. No carry crosses a lane, so lanes never mix.
template <unsigned kBits, bool bEqual>
uint64_t StopLanes(uint64_t qwWindow, uint64_t qwPattern)
{
    constexpr uint64_t qwTops = LaneTops(kBits);
    constexpr uint64_t qwLow = ~qwTops;
    const uint64_t qwDiff = qwWindow ^ qwPattern;
    const uint64_t qwDiffers = (((qwDiff & qwLow) + qwLow) | qwDiff) & qwTops;
    return bEqual ? qwDiffers : qwDiffers ^ qwTops;
}

// Nonzero bytes where the block of 32 bytes at p, whose first byte starts a pixel, holds a
// pixel that stops the scan; pattern holds the value's bytes in memory order (at 1 bit for a
// NotEqual scan, their complement). Equal: the bytes that differ. NotEqual: the pixels that equal
// the value, compared lane by lane at 8, 16 and 32 bits, as the bytes that are not the
// complement's at 1 bit, and as the 2- or 4-bit lanes of the bytes' difference that are zero.
template <unsigned kBits, bool bEqual>
[[gnu::target("avx2")]] __m256i StopBytesAvx2(const BYTE* p, __m256i pattern)
{
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    if constexpr (bEqual || kBits == 1) {
        return _mm256_xor_si256(v, pattern);
    } else if constexpr (kBits == 8) {
        return _mm256_cmpeq_epi8(v, pattern);
    } else if constexpr (kBits == 16) {
        return _mm256_cmpeq_epi16(v, pattern);
    } else if constexpr (kBits == 32) {
        return _mm256_cmpeq_epi32(v, pattern);
    } else {
        const __m256i diff = _mm256_xor_si256(v, pattern);
        const __m256i zero = _mm256_setzero_si256();
        __m256i same = zero;
        for (unsigned nLane = PixelMask(kBits); nLane <= 0xFF; nLane <<= kBits) {
            const __m256i lane = _mm256_set1_epi8(static_cast<char>(nLane));
            same = _mm256_or_si256(same, _mm256_cmpeq_epi8(_mm256_and_si256(diff, lane), zero));
        }
        return same;
    }
}

// StopBytesAvx2 for a block of 16 bytes.
template <unsigned kBits, bool bEqual>
__m128i StopBytesSse2(const BYTE* p, __m128i pattern)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if constexpr (bEqual || kBits == 1) {
        return _mm_xor_si128(v, pattern);
    } else if constexpr (kBits == 8) {
        return _mm_cmpeq_epi8(v, pattern);
    } else if constexpr (kBits == 16) {
        return _mm_cmpeq_epi16(v, pattern);
    } else if constexpr (kBits == 32) {
        return _mm_cmpeq_epi32(v, pattern);
    } else {
        const __m128i diff = _mm_xor_si128(v, pattern);
        const __m128i zero = _mm_setzero_si128();
        __m128i same = zero;
        for (unsigned nLane = PixelMask(kBits); nLane <= 0xFF; nLane <<= kBits) {
            const __m128i lane = _mm_set1_epi8(static_cast<char>(nLane));
            same = _mm_or_si128(same, _mm_cmpeq_epi8(_mm_and_si128(diff, lane), zero));
        }
        return same;
    }
}

// Whole blocks of 32 bytes (16 with SSE2) that hold no stop, from nFrom on to the right while a
// block ends by nBound, or from nFrom down to the left while one starts at nBound or later; two
// blocks are tested at once while two fit, and the rest under a block by the block that ends at
// (starts at) nBound. nFrom and nBound lie a block apart at least. Returns where the scan goes
// on: nBound when no block holds a stop. The bytes nAhead after and before the ones read are
// prefetched.
template <unsigned kBits, bool bEqual>
[[gnu::target("avx2")]] std::size_t SkipBlocksAvx2(const BYTE* pRow, uint64_t qwBytes,
                                                   std::size_t nFrom, std::size_t nBound,
                                                   bool bRight, std::ptrdiff_t nAhead)
{
    const __m256i pattern = _mm256_set1_epi64x(static_cast<long long>(qwBytes));
    for (;;) {
        const std::size_t nRest = bRight ? nBound - nFrom : nFrom - nBound;
        if (nRest >= 64) {
            const BYTE* p = pRow + (bRight ? nFrom : nFrom - 64);
            Prefetch(p, nAhead);
            const __m256i stops = _mm256_or_si256(StopBytesAvx2<kBits, bEqual>(p, pattern),
                                                  StopBytesAvx2<kBits, bEqual>(p + 32, pattern));
            if (_mm256_testz_si256(stops, stops)) {
                nFrom = bRight ? nFrom + 64 : nFrom - 64;
                continue;
            }
        }
        // Under a block from here, the last block that ends at (starts at) the bound, whose
        // bytes from nFrom on are the range's as well.
        const std::size_t nAt =
            nRest < 32 ? (bRight ? nBound - 32 : nBound) : (bRight ? nFrom : nFrom - 32);
        const __m256i stops = StopBytesAvx2<kBits, bEqual>(pRow + nAt, pattern);
        if (!_mm256_testz_si256(stops, stops))
            return nFrom;
        if (nRest < 32)
            return nBound;
        nFrom = bRight ? nFrom + 32 : nFrom - 32;
    }
}

template <unsigned kBits, bool bEqual>
std::size_t SkipBlocksSse2(const BYTE* pRow, uint64_t qwBytes, std::size_t nFrom,
                           std::size_t nBound, bool bRight, std::ptrdiff_t nAhead)
{
    const __m128i pattern = _mm_set1_epi64x(static_cast<long long>(qwBytes));
    const auto none = [](__m128i stops) {
        return _mm_movemask_epi8(_mm_cmpeq_epi8(stops, _mm_setzero_si128())) == 0xFFFF;
    };
    for (;;) {
        const std::size_t nRest = bRight ? nBound - nFrom : nFrom - nBound;
        if (nRest >= 32) {
            const BYTE* p = pRow + (bRight ? nFrom : nFrom - 32);
            Prefetch(p, nAhead);
            if (none(_mm_or_si128(StopBytesSse2<kBits, bEqual>(p, pattern),
                                  StopBytesSse2<kBits, bEqual>(p + 16, pattern)))) {
                nFrom = bRight ? nFrom + 32 : nFrom - 32;
                continue;
            }
        }
        const std::size_t nAt =
            nRest < 16 ? (bRight ? nBound - 16 : nBound) : (bRight ? nFrom : nFrom - 16);
        if (!none(StopBytesSse2<kBits, bEqual>(pRow + nAt, pattern)))
            return nFrom;
        if (nRest < 16)
            return nBound;
        nFrom = bRight ? nFrom + 16 : nFrom - 16;
    }
}

// nFrom to nBound (right: nFrom <= nBound, left: nBound <= nFrom, both at pixel boundaries) in
// blocks without a stop; qwPattern is the window pattern of the value.
template <unsigned kBits, bool bEqual>
std::size_t SkipBlocks(const BYTE* pRow, uint64_t qwPattern, std::size_t nFrom, std::size_t nBound,
                       bool bRight, std::ptrdiff_t nAhead)
{
    const uint64_t qwBytes = FromBigEndian(kBits == 1 && !bEqual ? ~qwPattern : qwPattern);
    if (__builtin_cpu_supports("avx2"))
        return SkipBlocksAvx2<kBits, bEqual>(pRow, qwBytes, nFrom, nBound, bRight, nAhead);
    return SkipBlocksSse2<kBits, bEqual>(pRow, qwBytes, nFrom, nBound, bRight, nAhead);
}

// The first pixel of [nFirst, nLast] from the scan's start (nFirst to the right, nLast to the
// left) that stops it, or -1. Reads only the bytes that hold pixels of the range; the windows
// between the two ends are tested whole, without a range mask.
template <unsigned kBits, bool bRight, bool bEqual>
int ScanWindows(const BYTE* pRow, uint64_t qwPattern, int nFirst, int nLast, std::ptrdiff_t nAhead)
{
    constexpr std::size_t kWindow = sizeof(uint64_t);
    const uint64_t nBegin = static_cast<uint64_t>(nFirst) * kBits;
    const uint64_t nEnd = (static_cast<uint64_t>(nLast) + 1) * kBits;
    const std::size_t nByteBegin = nBegin >> 3;
    const std::size_t nByteEnd = (nEnd + 7) >> 3;
    // The pixel of the first marked lane in scan order within the window at byte nOrigin.
    const auto pixelAt = [](std::size_t nOrigin, uint64_t qwStops) {
        const unsigned nBit = bRight ? static_cast<unsigned>(__builtin_clzll(qwStops))
                                     : 63u - static_cast<unsigned>(__builtin_ctzll(qwStops));
        return static_cast<int>((uint64_t{8} * nOrigin + nBit) / kBits);
    };
    // An end window: partly loaded or partly outside the range.
    const auto testEnd = [&](std::size_t nOrigin, std::size_t nBytes) {
        return StopLanes<kBits, bEqual>(LoadWindow(pRow + nOrigin, nBytes), qwPattern) &
               RangeMask(nBegin, nEnd, uint64_t{8} * nOrigin, nBytes);
    };
    if constexpr (bRight) {
        std::size_t nOrigin = nByteBegin;
        if (nByteEnd - nOrigin > kWindow) {
            if (const uint64_t qwStops = testEnd(nOrigin, kWindow))
                return pixelAt(nOrigin, qwStops);
            nOrigin += kWindow;
            // Blocks that hold no stop end before the last window, whose bytes are all the range's.
            if (nByteEnd - nOrigin > 64)
                nOrigin = SkipBlocks<kBits, bEqual>(pRow, qwPattern, nOrigin, nByteEnd - kWindow,
                                                    true, nAhead);
            for (; nByteEnd - nOrigin > kWindow; nOrigin += kWindow) {
                if (const uint64_t qwStops =
                        StopLanes<kBits, bEqual>(LoadWindow(pRow + nOrigin), qwPattern))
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
            nLimit -= kWindow;
            // Blocks that hold no stop start after the first byte, which may hold other pixels.
            if (nLimit - nByteBegin > 64)
                nLimit = SkipBlocks<kBits, bEqual>(pRow, qwPattern, nLimit, nByteBegin + kWindow,
                                                   false, nAhead);
            for (; nLimit - nByteBegin > kWindow; nLimit -= kWindow) {
                if (const uint64_t qwStops =
                        StopLanes<kBits, bEqual>(LoadWindow(pRow + nLimit - kWindow), qwPattern))
                    return pixelAt(nLimit - kWindow, qwStops);
            }
        }
        const uint64_t qwStops = testEnd(nByteBegin, nLimit - nByteBegin);
        return qwStops != 0 ? pixelAt(nByteBegin, qwStops) : -1;
    }
}

// Eight 24-bit pixels of the value (24 bytes, the period of three-byte pixels in 8-byte words),
// low byte first, as three words in memory order: its first 3k bytes are k pixels of the value.
struct Pattern24 {
    long long aqw[3];
};

Pattern24 MakePattern24(DWORD dwValue)
{
    const uint64_t v = dwValue & 0xFFFFFFu;
    const uint64_t aqw[3] = {ToLittleEndian(v | v << 24 | v << 48),
                             ToLittleEndian(v >> 16 | v << 8 | v << 32 | v << 56),
                             ToLittleEndian(v >> 8 | v << 16 | v << 40)};
    Pattern24 pattern;
    std::memcpy(pattern.aqw, aqw, sizeof aqw);
    return pattern;
}

// The pattern's first 96 bytes as three AVX2 vectors, its first 48 as three SSE2 vectors.
[[gnu::target("avx2")]] void Vectors24(const Pattern24& pattern, __m256i (&values)[3])
{
    const long long w0 = pattern.aqw[0], w1 = pattern.aqw[1], w2 = pattern.aqw[2];
    values[0] = _mm256_set_epi64x(w0, w2, w1, w0);
    values[1] = _mm256_set_epi64x(w1, w0, w2, w1);
    values[2] = _mm256_set_epi64x(w2, w1, w0, w2);
}

void Vectors24(const Pattern24& pattern, __m128i (&values)[3])
{
    const long long w0 = pattern.aqw[0], w1 = pattern.aqw[1], w2 = pattern.aqw[2];
    values[0] = _mm_set_epi64x(w1, w0);
    values[1] = _mm_set_epi64x(w0, w2);
    values[2] = _mm_set_epi64x(w2, w1);
}

// Bit 3i marks pixel i of sixteen.
constexpr uint64_t kPixelStarts24 = 0x249249249249u;

// The pixels of sixteen that stop a scan, from the bits of their 48 bytes that equal the
// value's: a pixel is equal where its three bytes are.
template <bool bEqual>
uint64_t Stops24(uint64_t qwSame)
{
    const uint64_t qwEqual = qwSame & (qwSame >> 1) & (qwSame >> 2) & kPixelStarts24;
    return bEqual ? qwEqual ^ kPixelStarts24 : qwEqual;
}

// The pixel of a stop mask of sixteen pixels from nFirst that comes first in scan order.
template <bool bRight>
int FirstStop24(int nFirst, uint64_t qwStops)
{
    return nFirst + (bRight ? __builtin_ctzll(qwStops) : 63 - __builtin_clzll(qwStops)) / 3;
}

// 24-bit pixels thirty-two (96 bytes) at a time with AVX2 from i towards nBound while whole
// blocks fit: the first stop, or -1 with i at the first pixel not compared. One test per block
// decides that it holds no stop: all bytes the value's (Equal) or none (NotEqual).
template <bool bRight, bool bEqual>
[[gnu::target("avx2")]] int Skip24Avx2(const BYTE* pRow, const Pattern24& pattern, int& i,
                                       int nBound, std::ptrdiff_t nAhead)
{
    __m256i values[3];
    Vectors24(pattern, values);
    int n = i;
    for (; bRight ? nBound - n >= 31 : n - nBound >= 31; n += bRight ? 32 : -32) {
        const int nFirst = bRight ? n : n - 31;
        const BYTE* p = pRow + 3 * static_cast<std::size_t>(nFirst);
        Prefetch(p, nAhead);
        Prefetch(p + 64, nAhead);
        __m256i same[3];
        for (int k = 0; k < 3; ++k)
            same[k] = _mm256_cmpeq_epi8(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k)), values[k]);
        if constexpr (bEqual) {
            const __m256i all = _mm256_and_si256(_mm256_and_si256(same[0], same[1]), same[2]);
            if (_mm256_movemask_epi8(all) == -1)
                continue;
        } else {
            const __m256i any = _mm256_or_si256(_mm256_or_si256(same[0], same[1]), same[2]);
            if (_mm256_testz_si256(any, any))
                continue;
        }
        uint64_t aqwSame[3];
        for (int k = 0; k < 3; ++k)
            aqwSame[k] = static_cast<unsigned>(_mm256_movemask_epi8(same[k]));
        // The bytes of pixels 0..15 and 16..31.
        const uint64_t qwLow = Stops24<bEqual>(aqwSame[0] | (aqwSame[1] & 0xFFFF) << 32);
        const uint64_t qwHigh = Stops24<bEqual>(aqwSame[1] >> 16 | aqwSame[2] << 16);
        // The half nearer the start first; a NotEqual block may hold equal bytes but no pixel.
        const uint64_t qwNear = bRight ? qwLow : qwHigh, qwFar = bRight ? qwHigh : qwLow;
        if (qwNear != 0 || qwFar != 0) {
            i = n;
            return qwNear != 0 ? FirstStop24<bRight>(bRight ? nFirst : nFirst + 16, qwNear)
                               : FirstStop24<bRight>(bRight ? nFirst + 16 : nFirst, qwFar);
        }
    }
    i = n;
    return -1;
}

// The stops among the sixteen pixels from nFirst, compared in three 16-byte steps with SSE2.
template <bool bEqual>
uint64_t Stops24Sse2(const BYTE* pRow, const __m128i (&values)[3], int nFirst)
{
    const BYTE* p = pRow + 3 * static_cast<std::size_t>(nFirst);
    __m128i same[3];
    for (int k = 0; k < 3; ++k)
        same[k] = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k)),
                                 values[k]);
    const int nAny =
        _mm_movemask_epi8(bEqual ? _mm_and_si128(_mm_and_si128(same[0], same[1]), same[2])
                                 : _mm_or_si128(_mm_or_si128(same[0], same[1]), same[2]));
    if (nAny == (bEqual ? 0xFFFF : 0))
        return 0;
    uint64_t qwSame = 0;
    for (int k = 0; k < 3; ++k)
        qwSame |= uint64_t{static_cast<unsigned>(_mm_movemask_epi8(same[k]))} << (16 * k);
    return Stops24<bEqual>(qwSame);
}

// 24-bit pixels from i to nBound, ten or more, the six before i known not to stop the scan: in
// blocks of thirty-two (AVX2) and sixteen, and the last few as the block of sixteen that ends at
// the bound, which holds no stop before i. Reads only the range's bytes. Out of line, so that
// the short scans need no frame.
template <bool bRight, bool bEqual>
[[gnu::noinline]] int Scan24Blocks(const BYTE* pRow, DWORD dwValue, int i, int nBound,
                                   std::ptrdiff_t nAhead)
{
    const auto left = [&i, nBound] { return bRight ? nBound - i : i - nBound; }; // pixels - 1
    const Pattern24 pattern = MakePattern24(dwValue);
    if (left() >= 63 && __builtin_cpu_supports("avx2")) {
        const int nStop = Skip24Avx2<bRight, bEqual>(pRow, pattern, i, nBound, nAhead);
        if (nStop >= 0)
            return nStop;
    }
    __m128i values[3];
    Vectors24(pattern, values);
    for (; left() >= 15; i += bRight ? 16 : -16) {
        const int nFirst = bRight ? i : i - 15;
        Prefetch(pRow + 3 * static_cast<std::size_t>(nFirst), nAhead);
        if (const uint64_t qwStops = Stops24Sse2<bEqual>(pRow, values, nFirst))
            return FirstStop24<bRight>(nFirst, qwStops);
    }
    if (left() < 0)
        return -1;
    const int nFirst = bRight ? nBound - 15 : nBound;
    const uint64_t qwStops = Stops24Sse2<bEqual>(pRow, values, nFirst);
    return qwStops != 0 ? FirstStop24<bRight>(nFirst, qwStops) : -1;
}

// 24-bit pixels from x to nBound: six one by one, the rest too when fewer than ten are left,
// else in blocks. No pixel holds a value above 0xFFFFFF.
template <bool bRight, bool bEqual>
int Scan24(const BYTE* pRow, DWORD dwValue, int x, int nBound, std::ptrdiff_t nAhead)
{
    if (dwValue > 0xFFFFFF)
        return bEqual ? x : -1;
    const auto stopsAt = [pRow, dwValue](int i) {
        return (PixelAt<24>(pRow, i) == dwValue) != bEqual;
    };
    // A few pixels one by one first: they cost less than the blocks' setup.
    int i = x;
    for (int nDirect = 0; nDirect < 6; ++nDirect) {
        if (stopsAt(i))
            return i;
        if (i == nBound)
            return -1;
        i += bRight ? 1 : -1;
    }
    if ((bRight ? nBound - i : i - nBound) >= 9)
        return Scan24Blocks<bRight, bEqual>(pRow, dwValue, i, nBound, nAhead);
    for (; bRight ? i <= nBound : i >= nBound; bRight ? ++i : --i) {
        if (stopsAt(i))
            return i;
    }
    return -1;
}

// ScanWindows from pixel x to nBound at 8, 16 and 32 bits, out of line, so that the scans that
// stop in their first pixels need no frame.
template <unsigned kBits, bool bRight, bool bEqual>
[[gnu::noinline]] int ScanWideWindows(const BYTE* pRow, DWORD dwPixel, int x, int nBound,
                                      std::ptrdiff_t nAhead)
{
    return ScanWindows<kBits, bRight, bEqual>(pRow, WindowPattern<kBits>(dwPixel),
                                              bRight ? x : nBound, bRight ? nBound : x, nAhead);
}

// The first pixel from x to nBound (both on the row) that stops the scan, or -1, for a scan
// past its first pixels; dwPixel is the Comparand of the value. Kept out of line, so that the
// short scans stay a leaf that saves no registers.
template <unsigned kBits, bool bRight, bool bEqual>
[[gnu::noinline]] int ScanLong(const BYTE* pRow, DWORD dwPixel, int x, int nBound,
                               std::ptrdiff_t nAhead)
{
    // At 8, 16 and 32 bits the next few pixels cost less one by one than a window's setup (a
    // window holds only 8 to 2 of them); at 1 to 4 bits one window holds 16 to 64.
    if constexpr (kBits == 8 || kBits == 16 || kBits == 32) {
        for (int nDirect = 0; nDirect < 6; ++nDirect) {
            if ((PixelAt<kBits>(pRow, x) == dwPixel) != bEqual)
                return x;
            if (x == nBound)
                return -1;
            x += bRight ? 1 : -1;
        }
    }
    if constexpr (kBits == 24)
        return Scan24<bRight, bEqual>(pRow, dwPixel, x, nBound, nAhead);
    else if constexpr (kBits >= 8)
        return ScanWideWindows<kBits, bRight, bEqual>(pRow, dwPixel, x, nBound, nAhead);
    else
        return ScanWindows<kBits, bRight, bEqual>(pRow, WindowPattern<kBits>(dwPixel),
                                                  bRight ? x : nBound, bRight ? nBound : x, nAhead);
}

// The first pixel from x to nBound (both on the row) that stops the scan, or -1. The first two
// pixels are compared one by one: most runs of narrow regions end there.
template <unsigned kBits, bool bRight, bool bEqual>
int ScanRow(const BYTE* pRow, DWORD dwValue, int x, int nBound)
{
    const DWORD dwPixel = CRowSpans<kBits>::Comparand(dwValue);
    for (int nDirect = 0; nDirect < 2; ++nDirect) {
        if ((PixelAt<kBits>(pRow, x) == dwPixel) != bEqual)
            return x;
        if (x == nBound)
            return -1;
        x += bRight ? 1 : -1;
    }
    return ScanLong<kBits, bRight, bEqual>(pRow, dwPixel, x, nBound, 0);
}

// Fills nBytes (a multiple of the pixel size, which divides 8) with the pattern's bytes, repeated
// every pixel. From 16 bytes on: 32 at a time in two 16-byte stores, and a last 16-byte store
// that ends with the run (it overlaps the one before at whole pixels, so both agree); below:
// eight, four, two and one, so that a short run costs a few fixed-size stores.
void StoreRepeated(BYTE* p, std::size_t nBytes, const BYTE (&pattern)[8])
{
    if (nBytes >= 16) {
        long long qwPattern;
        std::memcpy(&qwPattern, pattern, sizeof pattern);
        const __m128i wide = _mm_set1_epi64x(qwPattern);
        BYTE* const pLast = p + nBytes - 16;
        for (; nBytes >= 32; nBytes -= 32, p += 32) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), wide);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), wide);
        }
        if (nBytes > 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), wide);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pLast), wide);
        return;
    }
    for (; nBytes >= sizeof pattern; nBytes -= sizeof pattern, p += sizeof pattern)
        std::memcpy(p, pattern, sizeof pattern);
    for (std::size_t nPiece = 4; nPiece != 0; nPiece /= 2) {
        if ((nBytes & nPiece) != 0) {
            std::memcpy(p, pattern, nPiece);
            p += nPiece;
        }
    }
}

// Store24's blocks: 96 (AVX2) or 48 (SSE2) bytes of the pattern stored from p over and over, the
// last time ending with the run (nBytes at least a block, a multiple of 3): that store overlaps the
// one before at whole pixels, so both agree.
[[gnu::target("avx2")]] void Store24Avx2(BYTE* p, std::size_t nBytes, const Pattern24& pattern)
{
    __m256i values[3];
    Vectors24(pattern, values);
    BYTE* const pLast = p + nBytes - 96;
    for (; p < pLast; p += 96) {
        for (int k = 0; k < 3; ++k)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 32 * k), values[k]);
    }
    for (int k = 0; k < 3; ++k)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pLast + 32 * k), values[k]);
}

void Store24Sse2(BYTE* p, std::size_t nBytes, const Pattern24& pattern)
{
    __m128i values[3];
    Vectors24(pattern, values);
    BYTE* const pLast = p + nBytes - 48;
    for (; p < pLast; p += 48) {
        for (int k = 0; k < 3; ++k)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * k), values[k]);
    }
    for (int k = 0; k < 3; ++k)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pLast + 16 * k), values[k]);
}

// Sets the 24-bit pixels of nBytes (a multiple of 3) from p to the pattern's: in blocks of 96
// bytes with AVX2 or 48 with SSE2 from 48 on, below that as two pieces of 24, 12 or 6 bytes
// from both ends, or as one pixel.
void Store24(BYTE* p, std::size_t nBytes, const Pattern24& pattern)
{
    if (nBytes >= 96 && __builtin_cpu_supports("avx2")) {
        Store24Avx2(p, nBytes, pattern);
        return;
    }
    if (nBytes >= 48) {
        Store24Sse2(p, nBytes, pattern);
        return;
    }
    const auto bothEnds = [p, nBytes, &pattern](auto piece) {
        constexpr std::size_t nPiece = decltype(piece)::value;
        std::memcpy(p, pattern.aqw, nPiece);
        std::memcpy(p + nBytes - nPiece, pattern.aqw, nPiece);
    };
    if (nBytes >= 24)
        bothEnds(std::integral_constant<std::size_t, 24>());
    else if (nBytes >= 12)
        bothEnds(std::integral_constant<std::size_t, 12>());
    else if (nBytes >= 6)
        bothEnds(std::integral_constant<std::size_t, 6>());
    else
        std::memcpy(p, pattern.aqw, 3);
}

void MergeByte(BYTE& b, BYTE bFill, unsigned nMask)
{
    b = static_cast<BYTE>((b & ~nMask) | (bFill & nMask));
}

// Sets pixels n1..n2 (n1 <= n2) of a 1-, 2- or 4-bit row: the end bytes merged, the bytes
// between them set whole.
template <unsigned kBits>
void FillSubByteSpan(BYTE* pRow, std::size_t n1, std::size_t n2, DWORD dwValue)
{
    const BYTE bFill = FillByte<kBits>(dwValue);
    const std::size_t nBit1 = n1 * kBits;
    const std::size_t nBit2 = n2 * kBits;
    std::size_t nByte1 = nBit1 >> 3;
    std::size_t nByte2 = nBit2 >> 3;
    const unsigned s1 = static_cast<unsigned>(nBit1 & 7);
    const unsigned s2 = static_cast<unsigned>(nBit2 & 7);
    const unsigned nLastPlace = 8u - kBits;
    const unsigned nFirstMask = 0xFFu >> s1;
    const unsigned nLastMask = (0xFFu << (nLastPlace - s2)) & 0xFFu;
    if (nByte1 == nByte2) {
        MergeByte(pRow[nByte1], bFill, nFirstMask & nLastMask);
        return;
    }
    if (s1 != 0)
        MergeByte(pRow[nByte1++], bFill, nFirstMask);
    if (s2 != nLastPlace)
        MergeByte(pRow[nByte2--], bFill, nLastMask);
    if (nByte1 <= nByte2)
        std::memset(pRow + nByte1, bFill, nByte2 - nByte1 + 1);
}

} // namespace

template <unsigned kBits>
int CRowSpans<kBits>::ScanRightEqual(const BYTE* pRow, DWORD dwPixel, int x, int xMax,
                                     std::ptrdiff_t nAhead)
{
    return ScanLong<kBits, true, true>(pRow, dwPixel, x, xMax, nAhead);
}

template <unsigned kBits>
int CRowSpans<kBits>::ScanRightNotEqual(const BYTE* pRow, DWORD dwPixel, int x, int xMax,
                                        std::ptrdiff_t nAhead)
{
    return ScanLong<kBits, true, false>(pRow, dwPixel, x, xMax, nAhead);
}

template <unsigned kBits>
int CRowSpans<kBits>::ScanLeftEqual(const BYTE* pRow, DWORD dwPixel, int x, int xMin,
                                    std::ptrdiff_t nAhead)
{
    return ScanLong<kBits, false, true>(pRow, dwPixel, x, xMin, nAhead);
}

template <unsigned kBits>
int CRowSpans<kBits>::ScanLeftNotEqual(const BYTE* pRow, DWORD dwPixel, int x, int xMin,
                                       std::ptrdiff_t nAhead)
{
    return ScanLong<kBits, false, false>(pRow, dwPixel, x, xMin, nAhead);
}

template <unsigned kBits>
void CRowSpans<kBits>::FillSpan(BYTE* pRow, std::size_t n1, std::size_t n2, DWORD dwValue)
{
    const std::size_t nCount = n2 - n1 + 1;
    if constexpr (kBits < 8) {
        FillSubByteSpan<kBits>(pRow, n1, n2, dwValue);
    } else if constexpr (kBits == 24) {
        Store24(pRow + 3 * n1, 3 * nCount, MakePattern24(dwValue));
    } else {
        // Long 8-bit runs go to memset; every other run is stored a pattern word at a time.
        constexpr std::size_t nPixelBytes = kBits / 8;
        if (nPixelBytes == 1 && nCount >= 16) {
            std::memset(pRow + n1, static_cast<BYTE>(dwValue), nCount);
            return;
        }
        // The pixel's bytes, low byte first, repeated over eight bytes.
        const uint64_t qwPixel = dwValue & PixelMask(kBits);
        const uint64_t qwPattern = ToLittleEndian(qwPixel * LaneBottoms(kBits));
        BYTE pattern[8];
        std::memcpy(pattern, &qwPattern, sizeof pattern);
        StoreRepeated(pRow + nPixelBytes * n1, nPixelBytes * nCount, pattern);
    }
}

template class CRowSpans<1>;
template class CRowSpans<2>;
template class CRowSpans<4>;
template class CRowSpans<8>;
template class CRowSpans<16>;
template class CRowSpans<24>;
template class CRowSpans<32>;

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
    const auto n2 = static_cast<std::size_t>(x2);
    switch (m_wBitCount) {
    case 1: CRowSpans<1>::FillSpan(pRow, n1, n2, dwValue); return TRUE;
    case 2: CRowSpans<2>::FillSpan(pRow, n1, n2, dwValue); return TRUE;
    case 4: CRowSpans<4>::FillSpan(pRow, n1, n2, dwValue); return TRUE;
    case 8: CRowSpans<8>::FillSpan(pRow, n1, n2, dwValue); return TRUE;
    case 16: CRowSpans<16>::FillSpan(pRow, n1, n2, dwValue); return TRUE;
    case 24: CRowSpans<24>::FillSpan(pRow, n1, n2, dwValue); return TRUE;
    case 32: CRowSpans<32>::FillSpan(pRow, n1, n2, dwValue); return TRUE;
    default: return FALSE;
    }
}

template <bool bRight, bool bEqual>
int CDibData::Scan(int x, int y, int nBound, DWORD dwValue) const
{
    // Bound + 1 or - 1, kept inside the int range.
    const int nNone = bRight ? (nBound == INT_MAX ? INT_MAX : nBound + 1)
                             : (nBound == INT_MIN ? INT_MIN : nBound - 1);
    // The extents are never negative, so one unsigned comparison tests both ends.
    const auto inside = [](int n, int nExtent) {
        return static_cast<unsigned>(n) < static_cast<unsigned>(nExtent);
    };
    if (!inside(x, m_nPixelWidth) || !inside(nBound, m_nPixelWidth) || !inside(y, m_nPixelRows) ||
        dwValue == kNoValue)
        return nNone;
    if (bRight ? x > nBound : x < nBound)
        return x;
    const BYTE* pRow = m_ppRows[y];
    int nFound;
    switch (m_wBitCount) {
    case 1: nFound = ScanRow<1, bRight, bEqual>(pRow, dwValue, x, nBound); break;
    case 2: nFound = ScanRow<2, bRight, bEqual>(pRow, dwValue, x, nBound); break;
    case 4: nFound = ScanRow<4, bRight, bEqual>(pRow, dwValue, x, nBound); break;
    case 8: nFound = ScanRow<8, bRight, bEqual>(pRow, dwValue, x, nBound); break;
    case 16: nFound = ScanRow<16, bRight, bEqual>(pRow, dwValue, x, nBound); break;
    case 24: nFound = ScanRow<24, bRight, bEqual>(pRow, dwValue, x, nBound); break;
    case 32: nFound = ScanRow<32, bRight, bEqual>(pRow, dwValue, x, nBound); break;
    default: return x;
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
