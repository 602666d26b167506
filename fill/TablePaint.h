// The paint of tracking mode from per-fill tables (CFillRun::m_pPaint): a bit merge, and one
// pixel merged with its entry of a phase row, for the fill's sweep and its run paint alike.
#pragma once

#include "platform/win32/PixelFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// d with the bits under paint taken from v.
template <class T>
T MergeBits(T d, T v, T paint)
{
    return d ^ ((d ^ v) & paint);
}

// Merges pixel x of pRow with one phase row of the paint tables (values at pPhase, paint bits
// nStride on; row byte b goes with table byte b % nBytes, a multiple of the pixel's bytes):
// what PaintFromTables does for a run of one pixel, in a few instructions.
template <unsigned kBits>
inline void PaintPixelFromTables(BYTE* pRow, int x, const BYTE* pPhase, std::size_t nBytes,
                                 std::size_t nStride)
{
    const std::size_t nBit = static_cast<std::size_t>(x) * kBits;
    const std::size_t b = nBit / 8;
    const std::size_t nOffset = (nBytes & (nBytes - 1)) == 0 ? b & (nBytes - 1) : b % nBytes;
    const BYTE* pValues = pPhase + nOffset;
    const BYTE* pPaint = pPhase + nStride + nOffset;
    if constexpr (kBits < 8) {
        const unsigned nPixelBits = (PixelMask(kBits) << (8 - kBits - nBit % 8)) & 0xFFu;
        pRow[b] = static_cast<BYTE>(MergeBits<unsigned>(pRow[b], *pValues, *pPaint & nPixelBits));
    } else if constexpr (kBits == 24) {
        for (std::size_t i = 0; i < 3; ++i)
            pRow[b + i] =
                static_cast<BYTE>(MergeBits<unsigned>(pRow[b + i], pValues[i], pPaint[i]));
    } else {
        using Word = std::conditional_t<kBits == 32, std::uint32_t,
                                        std::conditional_t<kBits == 16, std::uint16_t, BYTE>>;
        Word d, v, m;
        std::memcpy(&d, pRow + b, sizeof d);
        std::memcpy(&v, pValues, sizeof v);
        std::memcpy(&m, pPaint, sizeof m);
        d = static_cast<Word>(MergeBits<Word>(d, v, m));
        std::memcpy(pRow + b, &d, sizeof d);
    }
}
