// CRowSpans: the span primitives of one row at a depth known at compile time, for loops that
// have made their tests of bounds and values once; CDibData's scans and FillSpan are these
// behind their checks. A row is laid out as PixelFormat.h says; every column passed lies on it.
#pragma once

#include "platform/win32/PixelFormat.h"

#include <cstddef>

template <unsigned kBits>
class CRowSpans {
public:
    // The number ReadPixelValueAt gives for a pixel that equals the value: its low bits (at 1
    // bit, 1 for any nonzero value), the whole value at 24 and 32 bits, so that above 0xFFFFFF
    // no 24-bit pixel matches.
    static constexpr DWORD Comparand(DWORD dwValue)
    {
        if constexpr (kBits == 1)
            return DWORD{dwValue != 0};
        else if constexpr (kBits == 24 || kBits == 32)
            return dwValue;
        else
            return dwValue & PixelMask(kBits);
    }

    // The first pixel from x towards the bound (x <= xMax, x >= xMin) that differs from (Equal)
    // or equals (NotEqual) the pixel dwPixel, a Comparand, or -1 when none does. Out of line:
    // their windows and wide compares pay off past the first few pixels, which a caller in a
    // hurry compares itself. A long scan also prefetches the bytes nAhead after and before the
    // ones it reads, block by block: with nAhead the distance between rows, the bytes of the
    // rows above and below come in while this one is scanned. A hint only, for any distance:
    // nothing is read there; 0 asks for nothing more.
    static int ScanRightEqual(const BYTE* pRow, DWORD dwPixel, int x, int xMax,
                              std::ptrdiff_t nAhead = 0);
    static int ScanRightNotEqual(const BYTE* pRow, DWORD dwPixel, int x, int xMax,
                                 std::ptrdiff_t nAhead = 0);
    static int ScanLeftEqual(const BYTE* pRow, DWORD dwPixel, int x, int xMin,
                             std::ptrdiff_t nAhead = 0);
    static int ScanLeftNotEqual(const BYTE* pRow, DWORD dwPixel, int x, int xMin,
                                std::ptrdiff_t nAhead = 0);

    // Sets pixels n1..n2 (n1 <= n2) to the value, as CDibData::FillSpan stores it.
    static void FillSpan(BYTE* pRow, std::size_t n1, std::size_t n2, DWORD dwValue);
};

extern template class CRowSpans<1>;
extern template class CRowSpans<2>;
extern template class CRowSpans<4>;
extern template class CRowSpans<8>;
extern template class CRowSpans<16>;
extern template class CRowSpans<24>;
extern template class CRowSpans<32>;
