#include "tests/dib/DibTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace dibtest;

namespace {

constexpr DWORD kNone = 0xFFFFFFFF;

std::unique_ptr<CDibData> NewDib(WORD wBits, LONG nWidth, LONG nHeight)
{
    return MakeDib(DibShape(nWidth, nHeight, wBits));
}

// Every byte of every row, padding included, random.
void RandomizeRows(const CDibData& dib, std::mt19937& rng)
{
    const BITMAPINFOHEADER& h = *dib.m_pInfoHeader;
    std::uniform_int_distribution<int> byte(0, 255);
    for (int y = 0; y < int(Rows(h.biHeight)); ++y) {
        BYTE* pRow = RawRow(dib, y);
        for (std::size_t i = 0; i < RowBytes(h.biWidth, h.biBitCount); ++i)
            pRow[i] = BYTE(byte(rng));
    }
}

DWORD RandomBits(std::mt19937& rng, unsigned nBits)
{
    const DWORD v = std::uniform_int_distribution<DWORD>(0, 0xFFFFFFFE)(rng);
    return nBits == 32 ? v : v & ((DWORD{1} << nBits) - 1);
}

// A value for a span call: mostly a pixel value of the depth, sometimes one with bits above the
// depth, rarely the reserved no-value.
DWORD RandomSpanValue(std::mt19937& rng, unsigned nBits, DWORD dwPixel)
{
    const int nKind = std::uniform_int_distribution<int>(0, 19)(rng);
    if (nKind == 0)
        return kNone;
    if (nKind <= 3 && nBits < 32)
        return dwPixel | (std::uniform_int_distribution<DWORD>(1, 0xFFFF)(rng) << nBits);
    return dwPixel;
}

int ModelScan(bool bRight, bool bEqual, const CDibData& dib, int x, int y, int nBound, DWORD v)
{
    const BITMAPINFOHEADER& h = *dib.m_pInfoHeader;
    const int nWidth = h.biWidth;
    const int nNone = bRight ? nBound + 1 : nBound - 1;
    if (nBound < 0 || x < 0 || x >= nWidth || y < 0 || y >= int(Rows(h.biHeight)) || v == kNone ||
        nBound >= nWidth)
        return nNone;
    if (bRight ? x > nBound : x < nBound)
        return x;
    const BYTE* pRow = RawRow(dib, y);
    for (int i = x; bRight ? i <= nBound : i >= nBound; i += bRight ? 1 : -1) {
        if (ModelMatches(h.biBitCount, ModelGet(pRow, h.biBitCount, i), v) != bEqual)
            return i;
    }
    return nNone;
}

// Paints every row with runs of the palette's first nValues values, up to nMaxRun pixels long,
// so that scans travel across bytes and windows.
void PaintRuns(const CDibData& dib, std::mt19937& rng, const DWORD* pPalette, int nValues,
               int nMaxRun)
{
    const BITMAPINFOHEADER& h = *dib.m_pInfoHeader;
    for (int y = 0; y < int(Rows(h.biHeight)); ++y) {
        for (int x = 0; x < h.biWidth;) {
            const DWORD v = pPalette[std::uniform_int_distribution<int>(0, nValues - 1)(rng)];
            for (int n = std::uniform_int_distribution<int>(1, nMaxRun)(rng);
                 n > 0 && x < h.biWidth; --n)
                ModelSet(RawRow(dib, y), h.biBitCount, x++, v);
        }
    }
}

int Scan(const CDibData& dib, bool bRight, bool bEqual, int x, int y, int nBound, DWORD v)
{
    if (bRight)
        return bEqual ? dib.ScanRightEqual(x, y, nBound, v)
                      : dib.ScanRightNotEqual(x, y, nBound, v);
    return bEqual ? dib.ScanLeftEqual(x, y, nBound, v) : dib.ScanLeftNotEqual(x, y, nBound, v);
}

} // namespace

TEST(DibSpans, FillSpanMatchesThePixelModelAtEveryDepth)
{
    std::mt19937 rng(20261222);
    for (WORD wBits : kDepths) {
        for (LONG nSign : {1, -1}) {
            for (int nPicture = 0; nPicture < 6; ++nPicture) {
                const LONG nWidth = std::uniform_int_distribution<LONG>(1, 200)(rng);
                const LONG nHeight = 3;
                auto pDib = NewDib(wBits, nWidth, nSign * nHeight);
                ASSERT_TRUE(pDib);
                RandomizeRows(*pDib, rng);
                std::vector<BYTE> model = BlockBytes(*pDib);
                const auto* pBlock = reinterpret_cast<const BYTE*>(pDib->m_pInfoHeader);
                std::uniform_int_distribution<int> column(-8, nWidth + 8);
                std::uniform_int_distribution<int> row(-1, nHeight);
                // Every other run is short, one to ten pixels in either order, as in narrow
                // regions; the others have two random ends.
                std::uniform_int_distribution<int> shortRun(-9, 9);
                for (int nCall = 0; nCall < 400; ++nCall) {
                    const int x1 = column(rng), y = row(rng);
                    const int x2 = nCall % 2 == 0 ? column(rng) : x1 + shortRun(rng);
                    const DWORD v = RandomSpanValue(rng, wBits, RandomBits(rng, wBits));
                    SCOPED_TRACE(::testing::Message()
                                 << wBits << " bits, width " << nWidth << ", height "
                                 << nSign * nHeight << ": FillSpan(" << x1 << ", " << x2 << ", "
                                 << y << ", " << v << ")");
                    const int nLeft = std::max(std::min(x1, x2), 0);
                    const int nRight = std::min(std::max(x1, x2), int(nWidth) - 1);
                    const bool bFills = v != kNone && y >= 0 && y < nHeight && nLeft <= nRight;
                    if (bFills) {
                        BYTE* pRow = model.data() + (RawRow(*pDib, y) - pBlock);
                        for (int x = nLeft; x <= nRight; ++x)
                            ModelSet(pRow, wBits, x, ModelFillPixel(wBits, v));
                    }
                    ASSERT_EQ(pDib->FillSpan(x1, x2, y, v), bFills ? TRUE : FALSE);
                    ASSERT_TRUE(SameBytes(BlockBytes(*pDib), model));
                }
            }
        }
    }
}

TEST(DibSpans, ScansMatchThePixelModelAtEveryDepth)
{
    std::mt19937 rng(1222);
    for (WORD wBits : kDepths) {
        for (LONG nSign : {1, -1}) {
            for (int nPicture = 0; nPicture < 8; ++nPicture) {
                const LONG nWidth = std::uniform_int_distribution<LONG>(1, 260)(rng);
                const LONG nHeight = 3;
                auto pDib = NewDib(wBits, nWidth, nSign * nHeight);
                ASSERT_TRUE(pDib);
                RandomizeRows(*pDib, rng);
                const DWORD palette[3] = {RandomBits(rng, wBits), RandomBits(rng, wBits),
                                          RandomBits(rng, wBits)};
                PaintRuns(*pDib, rng, palette, std::uniform_int_distribution<int>(2, 3)(rng),
                          std::uniform_int_distribution<int>(1, 90)(rng));
                const std::vector<BYTE> before = BlockBytes(*pDib);
                std::uniform_int_distribution<int> column(-3, nWidth + 3);
                std::uniform_int_distribution<int> row(-1, nHeight);
                for (int nCall = 0; nCall < 400; ++nCall) {
                    const int x = column(rng), nBound = column(rng), y = row(rng);
                    const DWORD v = RandomSpanValue(
                        rng, wBits, palette[std::uniform_int_distribution<int>(0, 2)(rng)]);
                    for (bool bRight : {true, false}) {
                        for (bool bEqual : {true, false}) {
                            ASSERT_EQ(Scan(*pDib, bRight, bEqual, x, y, nBound, v),
                                      ModelScan(bRight, bEqual, *pDib, x, y, nBound, v))
                                << wBits << " bits, width " << nWidth << ", height "
                                << nSign * nHeight << ": Scan" << (bRight ? "Right" : "Left")
                                << (bEqual ? "Equal" : "NotEqual") << "(" << x << ", " << y << ", "
                                << nBound << ", " << v << ")";
                        }
                    }
                }
                ASSERT_TRUE(SameBytes(BlockBytes(*pDib), before)) << "a scan wrote to the picture";
            }
        }
    }
}

// Every start and bound of one row: the ends of the range fall at every place of a byte and of
// a 64-bit window, in both directions.
TEST(DibSpans, ScansMatchThePixelModelForEveryStartAndBound)
{
    std::mt19937 rng(2026);
    for (WORD wBits : kDepths) {
        for (int nPicture = 0; nPicture < 4; ++nPicture) {
            const LONG nWidth = std::uniform_int_distribution<LONG>(60, 200)(rng);
            auto pDib = NewDib(wBits, nWidth, nPicture % 2 == 0 ? 2 : -2);
            ASSERT_TRUE(pDib);
            RandomizeRows(*pDib, rng);
            DWORD palette[2] = {RandomBits(rng, wBits), RandomBits(rng, wBits)};
            if (palette[0] == palette[1])
                palette[1] ^= 1;
            // Short runs, long runs, and one value with a few stray pixels of the other.
            const int nMaxRun[] = {8, 120, nWidth, nWidth};
            PaintRuns(*pDib, rng, palette, nPicture < 2 ? 2 : 1, nMaxRun[nPicture]);
            BYTE* pRow = RawRow(*pDib, 1);
            for (int n = nPicture < 2 ? 0 : 3; n > 0; --n)
                ModelSet(pRow, wBits, std::uniform_int_distribution<int>(0, nWidth - 1)(rng),
                         palette[1]);
            for (DWORD v : palette) {
                for (bool bEqual : {true, false}) {
                    const auto stops = [&](int i) {
                        return ModelMatches(wBits, ModelGet(pRow, wBits, i), v) != bEqual;
                    };
                    for (int x = 0; x < nWidth; ++x) {
                        // The first stopping pixel at or beyond x each way decides every bound.
                        int nRightStop = x;
                        while (nRightStop < nWidth && !stops(nRightStop))
                            ++nRightStop;
                        int nLeftStop = x;
                        while (nLeftStop >= 0 && !stops(nLeftStop))
                            --nLeftStop;
                        for (int b = 0; b < nWidth; ++b) {
                            const int nRight = b < x ? x : nRightStop <= b ? nRightStop : b + 1;
                            const int nLeft = b > x ? x : nLeftStop >= b ? nLeftStop : b - 1;
                            const int nGotRight = bEqual ? pDib->ScanRightEqual(x, 1, b, v)
                                                         : pDib->ScanRightNotEqual(x, 1, b, v);
                            const int nGotLeft = bEqual ? pDib->ScanLeftEqual(x, 1, b, v)
                                                        : pDib->ScanLeftNotEqual(x, 1, b, v);
                            if (nGotRight != nRight || nGotLeft != nLeft) {
                                FAIL() << wBits << " bits, width " << nWidth << ", value " << v
                                       << (bEqual ? " Equal" : " NotEqual") << ", start " << x
                                       << ", bound " << b << ": right " << nGotRight << " (model "
                                       << nRight << "), left " << nGotLeft << " (model " << nLeft
                                       << ")";
                            }
                        }
                    }
                }
            }
        }
    }
}

TEST(DibSpans, FillSpanTouchesOnlyTheBytesOfItsRun)
{
    struct Case {
        WORD wBits;
        int x1, x2;
        DWORD v;
        std::vector<BYTE> expected; // first bytes of row 0, which starts as 0xA5 throughout
    };
    const Case cases[] = {
        // 1 bit, 3..12: byte 0 merged under 0x1F, byte 1 under 0xF8, byte 2 untouched.
        {1, 3, 12, 1, {0xA5 | 0x1F, 0xA5 | 0xF8, 0xA5}},
        {1, 12, 3, 1, {0xA5 | 0x1F, 0xA5 | 0xF8, 0xA5}},
        {1, 3, 12, 6, {0xA5 | 0x1F, 0xA5 | 0xF8, 0xA5}}, // any nonzero value is 1
        {1, 0, 15, 0, {0x00, 0x00, 0xA5}},
        {1, -3, 2, 0, {0xA5 & 0x1F, 0xA5}},
        // 4 bits, 1..2 with 5: low nibble of byte 0, high nibble of byte 1.
        {4, 1, 2, 5, {0xA5, 0x55, 0xA5}},
        {4, 1, 2, 0xC, {0xAC, 0xC5, 0xA5}},
        {2, 1, 6, 2, {0xAA, 0xA9, 0xA5}},
        {24,
         0,
         4,
         0x00112233,
         {0x33, 0x22, 0x11, 0x33, 0x22, 0x11, 0x33, 0x22, 0x11, 0x33, 0x22, 0x11, 0x33, 0x22, 0x11,
          0xA5}},
        {16, 1, 3, 0xABCD1234, {0xA5, 0xA5, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0xA5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.wBits << " bits, " << c.x1 << ".." << c.x2);
        auto pDib = NewDib(c.wBits, 40, 2);
        ASSERT_TRUE(pDib);
        const std::size_t nRowBytes = RowBytes(40, c.wBits);
        std::memset(pDib->m_pBits, 0xA5, 2 * nRowBytes);
        std::vector<BYTE> expected(RawRow(*pDib, 0), RawRow(*pDib, 0) + nRowBytes);
        std::copy(c.expected.begin(), c.expected.end(), expected.begin());
        EXPECT_TRUE(pDib->FillSpan(c.x1, c.x2, 0, c.v));
        EXPECT_EQ(std::vector<BYTE>(RawRow(*pDib, 0), RawRow(*pDib, 0) + nRowBytes), expected);
        EXPECT_EQ(std::count(RawRow(*pDib, 1), RawRow(*pDib, 1) + nRowBytes, 0xA5), long(nRowBytes))
            << "the other row is untouched";
    }
}

TEST(DibSpans, FillSpanRefusals)
{
    auto pDib = NewDib(8, 10, 2);
    ASSERT_TRUE(pDib);
    const std::vector<BYTE> before = BlockBytes(*pDib);
    const struct {
        int x1, x2, y;
        DWORD v;
    } refused[] = {{-5, -1, 0, 1}, {10, 14, 0, 1}, {0, 9, -1, 1}, {0, 9, 2, 1}, {0, 9, 0, kNone}};
    for (const auto& r : refused)
        EXPECT_FALSE(pDib->FillSpan(r.x1, r.x2, r.y, r.v))
            << r.x1 << ".." << r.x2 << " row " << r.y;
    EXPECT_TRUE(SameBytes(BlockBytes(*pDib), before));
    CDibData empty;
    EXPECT_FALSE(empty.FillSpan(0, 1, 0, 0));
}

TEST(DibSpans, ScanEdgeCases)
{
    // A row holding 0, 0, 0, 1 at every depth.
    for (WORD wBits : kDepths) {
        SCOPED_TRACE(wBits);
        auto pDib = NewDib(wBits, 4, 1);
        ASSERT_TRUE(pDib);
        ModelSet(RawRow(*pDib, 0), wBits, 3, 1);
        EXPECT_EQ(pDib->ScanRightEqual(0, 0, 3, 0), 3);
        EXPECT_EQ(pDib->ScanRightNotEqual(0, 0, 3, 1), 3);
        EXPECT_EQ(pDib->ScanLeftEqual(2, 0, 0, 0), -1);
        EXPECT_EQ(pDib->ScanLeftNotEqual(3, 0, 0, 0), 2);
        // The start 5 lies off this 4-pixel row: the bound + 1, not the start.
        EXPECT_EQ(pDib->ScanRightEqual(5, 0, 3, 0), 4);
        EXPECT_EQ(pDib->ScanRightEqual(4, 0, 3, 0), 4) << "started one past the last column";
        EXPECT_EQ(pDib->ScanRightEqual(0, 0, 3, kNone), 4);
        EXPECT_EQ(pDib->ScanLeftNotEqual(3, 0, 0, kNone), -1);
        EXPECT_EQ(pDib->ScanRightEqual(0, 0, 4, 0), 5) << "a bound at the width is refused";
        EXPECT_EQ(pDib->ScanLeftEqual(1, 0, -1, 0), -2);
        EXPECT_EQ(pDib->ScanRightEqual(0, 1, 3, 0), 4) << "row off the picture";
    }
    // On a row 6 pixels wide a start beyond the bound comes back unchanged.
    auto pWide = NewDib(8, 6, 1);
    ASSERT_TRUE(pWide);
    EXPECT_EQ(pWide->ScanRightEqual(5, 0, 3, 0), 5);
    EXPECT_EQ(pWide->ScanLeftNotEqual(2, 0, 4, 0), 2);
    // At 1 bit the bound holds inside a byte.
    auto pBits = NewDib(1, 8, 1);
    ASSERT_TRUE(pBits);
    EXPECT_EQ(pBits->ScanRightEqual(0, 0, 2, 0), 3);
    EXPECT_EQ(pBits->ScanLeftEqual(7, 0, 5, 0), 4);
    // 24 bits compare the whole value: above 0xFFFFFF no pixel matches.
    auto pTrue = NewDib(24, 3, 1);
    ASSERT_TRUE(pTrue);
    EXPECT_EQ(pTrue->ScanRightEqual(0, 0, 2, 0x01000000), 0);
    EXPECT_EQ(pTrue->ScanRightNotEqual(0, 0, 2, 0x01000000), 3);
    // Bounds at the ends of the int range give the saturated bound +- 1.
    EXPECT_EQ(pTrue->ScanRightEqual(0, 0, INT_MAX, 0), INT_MAX);
    EXPECT_EQ(pTrue->ScanLeftEqual(0, 0, INT_MIN, 0), INT_MIN);
    CDibData empty;
    EXPECT_EQ(empty.ScanRightEqual(0, 0, 7, 0), 8);
    EXPECT_EQ(empty.ScanLeftNotEqual(3, 0, 1, 0), 0);
}

// Long scans, whose ranges span many of the blocks that the wide compares test at once (16 and 32
// bytes, at 24 bits 48 and 96): one stopping pixel at every place from the start on, from starts at
// every pixel of the first eight bytes, each way. The other pixels are the value (Equal) or near
// misses (NotEqual): the value with one bit changed, and above 8 bits also the value's bytes
// shifted by one, so that a compare of the wrong lane width or of misaligned lanes stops too early.
TEST(DibSpans, LongScansStopAtTheFirstStoppingPixelAcrossBlocks)
{
    std::mt19937 rng(25122026);
    for (WORD wBits : kDepths) {
        const unsigned nBits = wBits;
        // Six blocks, eight bytes and a pixel.
        const int nBlockBytes = nBits == 24 ? 96 : 32;
        const int nWidth = int(8 * (6 * nBlockBytes + 8) / nBits) + 1;
        auto pDib = NewDib(wBits, nWidth, 1);
        ASSERT_TRUE(pDib);
        BYTE* pRow = RawRow(*pDib, 0);
        const unsigned nBytes = nBits / 8;
        // A value whose bytes all differ, so that no shift of them is the value.
        BYTE valueBytes[4] = {0x3C, 0xA1, 0x5E, 0x87};
        std::shuffle(std::begin(valueBytes), std::end(valueBytes), rng);
        DWORD v = RandomBits(rng, nBits);
        if (nBytes >= 2) {
            v = 0;
            for (unsigned i = 0; i < nBytes; ++i)
                v |= DWORD{valueBytes[i]} << (8 * i);
        }
        const auto nearMiss = [&] {
            return v ^ (DWORD{1} << std::uniform_int_distribution<unsigned>(0, nBits - 1)(rng));
        };
        enum class Ground { value, nearMisses, shiftedBytes };
        for (Ground ground : {Ground::value, Ground::nearMisses, Ground::shiftedBytes}) {
            if (ground == Ground::shiftedBytes && nBytes < 2)
                continue;
            const bool bEqual = ground == Ground::value;
            for (int x = 0; x < nWidth; ++x)
                ModelSet(pRow, nBits, x, bEqual ? v : nearMiss());
            if (ground == Ground::shiftedBytes) {
                for (std::size_t i = 0; i < RowBytes(nWidth, wBits); ++i)
                    pRow[i] = valueBytes[(i + 1) % nBytes];
            }
            const int nStarts = int(64 / nBits) + 3;
            for (bool bRight : {true, false}) {
                for (int nStart = 0; nStart < nStarts; ++nStart) {
                    const int x = bRight ? nStart : nWidth - 1 - nStart;
                    const int nEnd = bRight ? nWidth - 1 : 0;
                    for (int nStop = x; bRight ? nStop <= nEnd : nStop >= nEnd;
                         nStop += bRight ? 1 : -1) {
                        const DWORD dwKept = ModelGet(pRow, nBits, nStop);
                        ModelSet(pRow, nBits, nStop, bEqual ? nearMiss() : v);
                        // The stop inside the range, then just outside it.
                        const int nGot = Scan(*pDib, bRight, bEqual, x, 0, nEnd, v);
                        const int nInside = bRight ? nStop - 1 : nStop + 1;
                        const bool bOutside = bRight ? nInside >= x : nInside <= x;
                        const int nGotOutside =
                            bOutside ? Scan(*pDib, bRight, bEqual, x, 0, nInside, v) : nStop;
                        ModelSet(pRow, nBits, nStop, dwKept);
                        if (nGot != nStop || nGotOutside != nStop)
                            FAIL() << wBits << " bits, value " << v << ", ground " << int(ground)
                                   << (bRight ? ", right" : ", left")
                                   << (bEqual ? " Equal" : " NotEqual") << " from " << x
                                   << ": the stop at " << nStop << " gave " << nGot
                                   << ", with the bound before it " << nGotOutside;
                    }
                }
            }
        }
    }
}
