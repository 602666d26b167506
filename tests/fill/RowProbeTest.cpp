// CRowProbe against pixel-by-pixel reads: rows of random pixels of two values at every depth a
// window holds whole pixels of, each window tried from every start it fits, in both directions
// and both senses. The rows are exactly as long as their pixels' bytes, so a window read past
// them shows in the sanitizer build.
#include "fill/RowProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

template <unsigned kBits>
void CheckDepth(DWORD dwInside, DWORD dwOutside)
{
    std::mt19937 random(kBits);
    // Widths around the 8 bytes a window needs, and wider rows.
    for (const int nWidth : {int(64 / kBits) - 1, int(64 / kBits), int(64 / kBits) + 3, 150}) {
        SCOPED_TRACE(nWidth);
        const std::size_t nBytes = (static_cast<std::size_t>(nWidth) * kBits + 7) / 8;
        for (int nRow = 0; nRow < 20; ++nRow) {
            // Runs of random lengths (1 to 12 pixels), so that stops come at every distance.
            std::vector<BYTE> row(nBytes, 0);
            DWORD dwValue = dwInside;
            for (int x = 0; x < nWidth;) {
                for (int n = 1 + static_cast<int>(random() % 12); n > 0 && x < nWidth; --n, ++x)
                    WritePixelValue(row.data(), static_cast<std::size_t>(x), kBits, dwValue);
                dwValue = dwValue == dwInside ? dwOutside : dwInside;
            }
            const CRowProbe<kBits> probe(dwInside, nWidth);
            const auto inside = [&](int x) {
                return ReadPixelValueAt<kBits>(row.data(), static_cast<std::size_t>(x)) == dwInside;
            };
            int nRight = 0, nLeft = 0;
            for (int x = 0; x < nWidth; ++x) {
                for (const bool bEqual : {true, false}) {
                    // A pixel stops an Equal scan when it is not the value, a NotEqual one when
                    // it is.
                    const auto stops = [&](int n) { return inside(n) != bEqual; };
                    bool bStop = false;
                    if (probe.FitsRight(x)) {
                        ++nRight;
                        const int n = bEqual ? probe.template Right<true>(row.data(), x, bStop)
                                             : probe.template Right<false>(row.data(), x, bStop);
                        // A window may reach the padding bits after the last pixel.
                        ASSERT_GE(n, x) << x;
                        ASSERT_LE(n, static_cast<int>(nBytes * 8 / kBits)) << x;
                        for (int i = x; i < std::min(n, nWidth); ++i)
                            ASSERT_FALSE(stops(i)) << x << " passes " << i;
                        if (bStop && n < nWidth)
                            ASSERT_TRUE(stops(n)) << x;
                        else
                            ASSERT_GE(n - x, int(56 / kBits)) << "a window of 7 bytes at least";
                    }
                    if (probe.FitsLeft(x)) {
                        ++nLeft;
                        const int n = bEqual ? probe.template Left<true>(row.data(), x, bStop)
                                             : probe.template Left<false>(row.data(), x, bStop);
                        ASSERT_LE(n, x) << x;
                        ASSERT_GE(n, bStop ? 0 : -1) << x;
                        for (int i = x; i > n; --i)
                            ASSERT_FALSE(stops(i)) << x << " passes " << i;
                        if (bStop)
                            ASSERT_TRUE(stops(n)) << x;
                        else
                            ASSERT_GE(x - n, int(56 / kBits)) << "a window of 7 bytes at least";
                    }
                }
            }
            // A row of 8 bytes or more has starts that fit; a shorter one has none.
            EXPECT_EQ(nRight > 0, nBytes >= 8);
            EXPECT_EQ(nLeft > 0, nBytes >= 8);
        }
    }
}

// Two values that differ in the pixel's lowest and highest bits, so that a lane compared in
// the wrong order or with a neighbour's bits shows.
TEST(RowProbe, FindsTheStopsThatPixelReadsFindAtEveryDepth)
{
    CheckDepth<1>(1, 0);
    CheckDepth<1>(0, 1);
    CheckDepth<2>(2, 1);
    CheckDepth<4>(0x9, 0x8);
    CheckDepth<8>(0x81, 0x80);
    CheckDepth<16>(0x8001, 0x0001);
    CheckDepth<32>(0x00FF0001, 0x00FF0000);
}

// The window's own pattern: at 16 and 32 bits a value whose bytes are not alike is found only
// when the lanes hold its bytes in memory order.
TEST(RowProbe, WideValuesMatchTheirBytesInMemoryOrder)
{
    CheckDepth<16>(0x1234, 0x3412);
    CheckDepth<32>(0x00123456, 0x00563412);
}

} // namespace
