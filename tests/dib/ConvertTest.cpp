/*
 * Checks CDibData::ConvertBitCount and CreateBlankCopy, partly on random pictures against a
 * per-pixel model and partly on small pictures with results worked out by hand. The sweep over
 * depth pairs takes its pictures from RandomSource and hands source and target to ExpectConverted,
 * which works out each pixel from the source and the target's own table. The hand-worked tests
 * draw letters with Picture24 or set raw values. A converter returns a new object that the test
 * owns, or null when there is nothing to convert or it refuses; several tests pair that null with
 * an unchanged count of global blocks.
 */
#include "tests/dib/DibTestSupport.h"

#include "dib/DibData.h"
#include "dib/DibQuantizer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>

namespace {

using namespace dibtest;

// One source format of the sweep. The masks are in red, green, blue order and stay zero for
// BI_RGB, where the depth implies them.
struct SourceKind {
    const char* name;
    WORD wBits;
    DWORD dwCompression;
    DWORD adwMasks[3];
};

const SourceKind s_aSources[] = {
    {"1 bit", 1, BI_RGB, {}},
    {"2 bits", 2, BI_RGB, {}},
    {"4 bits", 4, BI_RGB, {}},
    {"8 bits", 8, BI_RGB, {}},
    {"16 bits 5-5-5", 16, BI_RGB, {}},
    {"16 bits 5-6-5", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}},
    {"24 bits", 24, BI_RGB, {}},
    {"32 bits", 32, BI_RGB, {}},
    {"32 bits bit fields", 32, BI_BITFIELDS, {0x00FF0000, 0x0000FF00, 0x000000FF}},
};

std::unique_ptr<CDibData> RandomSource(const SourceKind& kind, LONG nHeight, std::mt19937& rng)
{
    SDibShape shape;
    shape.nWidth = 13; // sub-byte pixels end mid-byte, rows need padding
    shape.nHeight = nHeight;
    shape.wBits = kind.wBits;
    shape.dwCompression = kind.dwCompression;
    std::copy(std::begin(kind.adwMasks), std::end(kind.adwMasks), shape.adwMasks);
    if (kind.wBits <= 8)
        shape.table = RandomTable(rng, size_t{1} << kind.wBits);
    auto pDib = MakeDib(shape);
    if (pDib)
        Scatter(*pDib, rng, kind.wBits < 32 ? 1ull << kind.wBits : 0);
    return pDib;
}

// The nearest of the first n entries: smallest sum of channel differences, lowest index on a tie.
int NearestIndex(const RGBQUAD* pTable, DWORD n, COLORREF cr)
{
    int best = -1;
    // This lies far above the largest possible sum, 3 * 255 = 765, so entry 0 is taken at first
    // and -1 comes back only for n = 0.
    int bestDistance = 1 << 30;
    for (DWORD i = 0; i < n; ++i) {
        const int d = std::abs(pTable[i].rgbRed - GetRValue(cr)) +
                      std::abs(pTable[i].rgbGreen - GetGValue(cr)) +
                      std::abs(pTable[i].rgbBlue - GetBValue(cr));
        if (d < bestDistance) {
            bestDistance = d;
            best = int(i);
        }
    }
    return best;
}

COLORREF Colour(const RGBQUAD& q) { return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue); }

// Clears the low three bits of each channel, which 5-5-5 cannot hold: 0xFF becomes 0xF8, 0x07
// becomes 0.
COLORREF To555(COLORREF cr) { return cr & 0x00F8F8F8; }

// Every pixel against a model of the conversion: widening keeps indices and the table, 16- and
// 32-bit targets keep the colour to their precision, palette targets take the nearest entry.
void ExpectConverted(const CDibData& source, const CDibData& target, WORD d)
{
    const BITMAPINFOHEADER& sh = *source.m_pInfoHeader;
    const BITMAPINFOHEADER& th = *target.m_pInfoHeader;
    // A failed ASSERT leaves only this helper, not the calling test; here it stops before the
    // loops read the target at a wrong depth.
    ASSERT_EQ(target.m_wBitCount, d);
    EXPECT_EQ(th.biWidth, sh.biWidth);
    EXPECT_EQ(th.biHeight, sh.biHeight) << "the row order stays";
    EXPECT_EQ(th.biPlanes, 1);
    EXPECT_EQ(th.biCompression, d == 16 || d == 32 ? BI_BITFIELDS : BI_RGB);
    if (d == 16) {
        EXPECT_EQ(target.m_dwMask[1], 0x03E0u)
            << "16-bit targets are 5-5-5, whatever the source's masks";
    }
    const WORD s = source.m_wBitCount;
    // A biClrUsed of zero stands for a full table, 16 entries at 4 bits; above 8 bits the count is
    // not used.
    const DWORD nTable = th.biClrUsed != 0 ? th.biClrUsed : (d <= 8 ? 1u << d : 0u);
    if (s < d && d <= 8) {
        for (DWORD i = 0; i < source.m_nColors; ++i)
            EXPECT_EQ(Colour(target.m_pColorTable[i]), Colour(source.m_pColorTable[i]))
                << "entry " << i;
    }
    for (int y = 0; y < Rows(sh.biHeight); ++y) {
        for (int x = 0; x < sh.biWidth; ++x) {
            // GetPixel will not do for the source: it answers CLR_INVALID for a 32-bit pixel of
            // all ones.
            const COLORREF cr = ReadPixelColor(source, x, y);
            // Palette widening must be caught first, so that the last branch is left with palette
            // targets narrower than their source. That branch searches the target's own table and
            // so holds for fixed and optimised tables alike.
            if (s < d && d <= 8) {
                ASSERT_EQ(GetRaw(target, x, y), GetRaw(source, x, y))
                    << "index at (" << x << ", " << y << ")";
            } else if (d == 16) {
                ASSERT_EQ(target.GetPixel(x, y), To555(cr)) << "at (" << x << ", " << y << ")";
            } else if (d >= 24) {
                ASSERT_EQ(target.GetPixel(x, y), cr & 0x00FFFFFF)
                    << "at (" << x << ", " << y << ")";
            } else {
                ASSERT_EQ(int(GetRaw(target, x, y)), NearestIndex(target.m_pColorTable, nTable, cr))
                    << "nearest entry at (" << x << ", " << y << ")";
            }
        }
    }
}

// Runs 9 formats to 7 depths, plain and optimised, bottom-up and top-down: 252 combinations. The
// fixed seed makes a failure repeat, but the generator is shared, so adding or reordering cases
// changes the pictures of those that follow.
TEST(ConvertBitCount, EveryDepthPairMatchesThePerPixelModel)
{
    std::mt19937 rng(5);
    const WORD targets[] = {1, 2, 4, 8, 16, 24, 32};
    for (const SourceKind& kind : s_aSources) {
        for (WORD d : targets) {
            for (BOOL bOptimize : {FALSE, TRUE}) {
                for (LONG nHeight : {7, -7}) {
                    SCOPED_TRACE(testing::Message() << kind.name << " to " << d << " bits, height "
                                                    << nHeight << (bOptimize ? ", optimised" : ""));
                    auto pSource = RandomSource(kind, nHeight, rng);
                    ASSERT_TRUE(pSource);
                    const SIZE_T nBlocks = GlobalBlockCount();
                    std::unique_ptr<CDibData> pTarget(pSource->ConvertBitCount(d, bOptimize));
                    // Equal depth alone does not give null: a 5-6-5 source asked for 16 bits is
                    // still converted, to 5-5-5, and so is a 32-bit source with masks.
                    if (kind.wBits == d && kind.dwCompression == BI_RGB) {
                        EXPECT_EQ(pTarget, nullptr) << "nothing to convert";
                        EXPECT_EQ(GlobalBlockCount(), nBlocks) << "and nothing left allocated";
                        continue;
                    }
                    ASSERT_TRUE(pTarget);
                    ExpectConverted(*pSource, *pTarget, d);
                }
            }
        }
    }
}

// Builds a 24-bit picture with one pixel per letter, coloured by the legend. The width is that of
// the first row, so there must be at least one row and the others should be as long. An nSign of
// -1 makes the height negative, that is, top-down.
std::unique_ptr<CDibData> Picture24(const std::vector<std::string>& rows,
                                    const std::map<char, DWORD>& legend, LONG nSign = 1)
{
    SDibShape shape;
    shape.nWidth = LONG(rows[0].size());
    shape.nHeight = nSign * LONG(rows.size());
    shape.wBits = 24;
    auto pDib = MakeDib(shape);
    if (pDib)
        Draw(*pDib, rows, legend);
    return pDib;
}

// 24-bit values are 0x00RRGGBB.
constexpr DWORD Rgb24(BYTE r, BYTE g, BYTE b) { return (DWORD(r) << 16) | (DWORD(g) << 8) | b; }

TEST(ConvertBitCount, NarrowingTakesTheNearestFixedEntryWithTiesToTheLowestIndex)
{
    auto pSource = Picture24({"gGoRk"}, {{'g', Rgb24(128, 128, 128)},
                                         {'G', Rgb24(127, 127, 127)},
                                         {'o', Rgb24(255, 128, 0)},
                                         {'R', Rgb24(255, 0, 0)},
                                         {'k', Rgb24(1, 2, 3)}});
    ASSERT_TRUE(pSource);
    struct Case {
        WORD d;
        DWORD expected[5];
    };
    const Case cases[] = {
        {1, {1, 0, 1, 0, 0}}, // 128 grey is 381 from white, 384 from black; 127 grey the reverse
        {2, {1, 1, 1, 0, 0}}, // orange is 255 from 128 grey; red 255 from black, 383 from grey
        {4, {7, 7, 3, 9, 0}}, // orange is 127 from both index 3 and 11: the lower wins
    };
    // The optimise argument is left out, so the targets get the fixed tables on which the expected
    // indices rest.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        std::unique_ptr<CDibData> pTarget(pSource->ConvertBitCount(c.d));
        ASSERT_TRUE(pTarget);
        EXPECT_EQ(pTarget->m_pInfoHeader->biClrUsed, 1u << c.d);
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(GetRaw(*pTarget, x, 0), c.expected[x]) << "x = " << x;
    }
}

// Covers widening between palette depths when the header's colour count is short, zero or too
// large. The pixels must start right after the table that the target's header counts, or code that
// goes by the header would read them from the wrong offset.
TEST(ConvertBitCount, WideningKeepsTheTableAndMovesThePixelsUpOnlyWithinTheBlock)
{
    struct Case {
        const char* name;
        WORD s, d;
        DWORD dwClrUsed, dwClrImportant;
        DWORD expectedClrUsed;
    };
    // A count that the source depth can index is carried over, a larger one is cut to the depth's
    // limit: 300 at 1 bit becomes 2, 20 at 4 bits becomes 16. A zero count is written out as the
    // limit, except in the case with important colours, which keeps zero and so has a full table
    // of 256.
    const Case cases[] = {
        {"2 to 4 bits", 2, 4, 0, 0, 4},
        {"2 to 4 bits, 3 colours used", 2, 4, 3, 0, 3},
        {"1 to 8 bits", 1, 8, 0, 0, 2},
        {"4 to 8 bits, important colours only", 4, 8, 0, 5, 0},
        {"1 bit counting 300 colours to 8 bits", 1, 8, 300, 0, 2},
        {"4 bits counting 20 colours to 8 bits", 4, 8, 20, 0, 16},
        {"2 bits counting 255 colours to 4 bits", 2, 4, 255, 0, 4},
    };
    std::mt19937 rng(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SDibShape shape;
        shape.nWidth = 9;
        shape.nHeight = 3;
        shape.wBits = c.s;
        shape.dwClrUsed = c.dwClrUsed;
        shape.dwClrImportant = c.dwClrImportant;
        shape.table = RandomTable(rng, c.dwClrUsed != 0 ? c.dwClrUsed : 1u << c.s);
        auto pSource = MakeDib(shape);
        ASSERT_TRUE(pSource);
        // The bound follows the depth, not dwClrUsed: the 3-colour case passes 4. Raw indices,
        // compared below, keep their meaning even without a counted entry.
        Scatter(*pSource, rng, 1u << c.s);
        std::unique_ptr<CDibData> pTarget(pSource->ConvertBitCount(c.d));
        ASSERT_TRUE(pTarget);
        const BITMAPINFOHEADER& th = *pTarget->m_pInfoHeader;
        EXPECT_EQ(th.biClrUsed, c.expectedClrUsed);
        EXPECT_EQ(th.biClrImportant, c.dwClrImportant);
        const DWORD nColors = c.expectedClrUsed != 0 ? c.expectedClrUsed : 1u << c.d;
        EXPECT_EQ(pTarget->m_nColors, nColors);
        EXPECT_EQ(pTarget->m_pBits - reinterpret_cast<BYTE*>(pTarget->m_pColorTable),
                  ptrdiff_t(4 * nColors))
            << "the pixel array follows the table that is counted";
        const BYTE* pEnd = pTarget->m_pBits + size_t(Rows(th.biHeight)) * RowBytes(th.biWidth, c.d);
        EXPECT_LE(pEnd,
                  reinterpret_cast<BYTE*>(pTarget->m_pInfoHeader) + GlobalSize(pTarget->m_hDib))
            << "the pixels stay inside the block";
        // Either count can be the smaller: the case with important colours has 256 target entries
        // over 16 source ones, while the 3-colour case stops at 3 although 2 bits could index 4.
        for (DWORD i = 0; i < std::min<DWORD>(nColors, 1u << c.s); ++i)
            EXPECT_EQ(Colour(pTarget->m_pColorTable[i]), Colour(pSource->m_pColorTable[i]))
                << "entry " << i;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 9; ++x)
                ASSERT_EQ(GetRaw(*pTarget, x, y), GetRaw(*pSource, x, y))
                    << "(" << x << ", " << y << ")";
    }
}

// An all-grey picture gets the 256-entry ramp, where a grey's index is its own value; one coloured
// pixel is enough to switch to a table of just the colours present.
TEST(ConvertBitCount, EightBitTargetsGetTheGreyRampOrACompactOptimalTable)
{
    std::map<char, DWORD> greys;
    std::string greyRow;
    for (int i = 0; i < 10; ++i) {
        greys['0' + i] = Rgb24(BYTE(i * 25), BYTE(i * 25), BYTE(i * 25));
        greyRow += char('0' + i);
    }
    auto pGrey = Picture24({greyRow, greyRow}, greys);
    ASSERT_TRUE(pGrey);
    std::unique_ptr<CDibData> pRamp(pGrey->ConvertBitCount(8));
    ASSERT_TRUE(pRamp);
    EXPECT_EQ(pRamp->m_nColors, 256u);
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD& e = pRamp->m_pColorTable[i];
        ASSERT_TRUE(e.rgbRed == i && e.rgbGreen == i && e.rgbBlue == i) << "ramp entry " << i;
    }
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(pRamp->GetPixel(x, 1), pGrey->GetPixel(x, 1)) << "grey " << x << " kept exactly";

    std::map<char, DWORD> colours = greys;
    // Replaces the last grey instead of adding a letter, so the picture still has ten colours and
    // the table takes 10 * 4 = 40 bytes.
    colours['9'] = Rgb24(200, 10, 30);
    auto pColour = Picture24({greyRow}, colours);
    ASSERT_TRUE(pColour);
    std::unique_ptr<CDibData> pCompact(pColour->ConvertBitCount(8));
    ASSERT_TRUE(pCompact);
    EXPECT_EQ(pCompact->m_pInfoHeader->biClrUsed, 10u);
    EXPECT_EQ(pCompact->m_nColors, 10u);
    EXPECT_EQ(pCompact->m_pBits - reinterpret_cast<BYTE*>(pCompact->m_pColorTable), 40);
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(pCompact->GetPixel(x, 0), pColour->GetPixel(x, 0))
            << "colour " << x << " kept exactly";

    // Optimised 4 bits: three colours give a three-entry table that holds them exactly.
    auto pThree = Picture24(
        {"abcab"}, {{'a', Rgb24(10, 200, 30)}, {'b', Rgb24(250, 0, 7)}, {'c', Rgb24(0, 0, 90)}});
    ASSERT_TRUE(pThree);
    // Optimising has to be asked for at 4 bits; the default call gives the fixed table of 16
    // entries.
    std::unique_ptr<CDibData> pOptimal(pThree->ConvertBitCount(4, TRUE));
    ASSERT_TRUE(pOptimal);
    EXPECT_EQ(pOptimal->m_pInfoHeader->biClrUsed, 3u);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(pOptimal->GetPixel(x, 0), pThree->GetPixel(x, 0)) << "x = " << x;
}

// Opaque white is 0xFFFFFFFF, the same value as CLR_INVALID, so a conversion that took its colours
// from GetPixel could not tell it from a failed read.
TEST(ConvertBitCount, OpaqueWhiteOfAThirtyTwoBitPictureStaysWhite)
{
    for (DWORD dwCompression : {BI_RGB, BI_BITFIELDS}) {
        SDibShape shape;
        shape.nWidth = 2;
        shape.wBits = 32;
        shape.dwCompression = dwCompression;
        shape.adwMasks[0] = 0x00FF0000;
        shape.adwMasks[1] = 0x0000FF00;
        shape.adwMasks[2] = 0x000000FF;
        auto pSource = MakeDib(shape);
        ASSERT_TRUE(pSource);
        PutRaw(*pSource, 0, 0, 0xFFFFFFFF);
        PutRaw(*pSource, 1, 0, 0xFF102030);
        ASSERT_EQ(pSource->GetPixel(0, 0), CLR_INVALID)
            << "GetPixel still reports an all-ones pixel as no colour";
        EXPECT_EQ(ReadPixelColor(*pSource, 0, 0), RGB(255, 255, 255));
        for (WORD d : {1, 4, 8, 16, 24, 32}) {
            SCOPED_TRACE(testing::Message()
                         << "compression " << dwCompression << " to " << d << " bits");
            std::unique_ptr<CDibData> pTarget(pSource->ConvertBitCount(d));
            if (d == 32 && dwCompression == BI_RGB) {
                EXPECT_EQ(pTarget, nullptr);
                continue;
            }
            ASSERT_TRUE(pTarget);
            // At 16 bits a channel keeps five bits, so 0xFF reads back as 0xF8; white is an exact
            // entry in the palette targets.
            EXPECT_EQ(pTarget->GetPixel(0, 0) & 0x00FFFFFF, d == 16 ? 0x00F8F8F8u : 0x00FFFFFFu);
        }
    }
}

TEST(ConvertBitCount, RefusesEmptyAndRunLengthSourcesAndLeavesNothingAllocated)
{
    const SIZE_T nBlocks = GlobalBlockCount();
    CDibData empty;
    EXPECT_EQ(empty.ConvertBitCount(8), nullptr);

    for (DWORD dwCompression : {BI_RLE8, BI_RLE4}) {
        SDibShape shape;
        shape.nWidth = 4;
        shape.nHeight = 2;
        shape.wBits = dwCompression == BI_RLE8 ? 8 : 4;
        auto pSource = MakeDib(shape);
        ASSERT_TRUE(pSource);
        // The header says run-length while the rows are plain, as after loading a run-length file.
        pSource->m_pInfoHeader->biCompression = dwCompression;
        // Counted with the source alive, so that only blocks left by the conversions can raise it.
        const SIZE_T nWith = GlobalBlockCount();
        for (WORD d : {1, 8, 24}) {
            SCOPED_TRACE(d);
            EXPECT_EQ(pSource->ConvertBitCount(d), nullptr);
            EXPECT_EQ(GlobalBlockCount(), nWith);
        }
    }
    EXPECT_EQ(GlobalBlockCount(), nBlocks);
}

// Two 1-bit pixels need one byte, but rows are padded to 4, so the three rows start at bytes 0, 4
// and 8. The first pixel is the highest bit, and white is index 1.
TEST(ConvertBitCount, TopDownStaysTopDownInMemory)
{
    auto pSource =
        Picture24({"ab", "ba", "aa"}, {{'a', Rgb24(0, 0, 0)}, {'b', Rgb24(255, 255, 255)}}, -1);
    ASSERT_TRUE(pSource);
    std::unique_ptr<CDibData> pTarget(pSource->ConvertBitCount(1));
    ASSERT_TRUE(pTarget);
    EXPECT_EQ(pTarget->m_pInfoHeader->biHeight, -3);
    EXPECT_EQ(pTarget->m_ppRows[0], pTarget->m_pBits) << "row 0 is first in memory";
    EXPECT_EQ(pTarget->m_pBits[0], 0x40) << "a b: bit 6 set";
    EXPECT_EQ(pTarget->m_pBits[4], 0x80) << "b a: bit 7 set";
    EXPECT_EQ(pTarget->m_pBits[8], 0x00);
}

// A blank copy takes size, row order, resolution and important-colour count from the source, but
// compression and table size from the rounded depth. The odd header values set below, a negative
// resolution among them, must come through unchanged.
TEST(CreateBlankCopy, RoundsTheDepthAndCarriesTheGeometry)
{
    SDibShape shape;
    shape.nWidth = 5;
    shape.nHeight = -3;
    shape.wBits = 8;
    auto pSource = MakeDib(shape);
    ASSERT_TRUE(pSource);
    pSource->m_pInfoHeader->biXPelsPerMeter = 2835;
    pSource->m_pInfoHeader->biYPelsPerMeter = -7;
    pSource->m_pInfoHeader->biClrImportant = 9;
    struct Case {
        WORD wAsked, wBits;
        DWORD dwCompression, dwClrUsed;
        int nRowBytes;
    };
    // A depth between two supported ones goes up to the next: 3 to 4, 9 to 16, 25 to 32. Row bytes
    // are for width 5: at 16 bits 10 bytes are padded to 12, at 24 bits 15 are padded to 16.
    const Case cases[] = {{0, 1, BI_RGB, 2, 4},    {3, 4, BI_RGB, 16, 4},
                          {5, 8, BI_RGB, 256, 8},  {9, 16, BI_BITFIELDS, 0, 12},
                          {17, 24, BI_RGB, 0, 16}, {25, 32, BI_BITFIELDS, 0, 20},
                          {2, 2, BI_RGB, 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wAsked);
        std::unique_ptr<CDibData> pCopy(pSource->CreateBlankCopy(c.wAsked));
        ASSERT_TRUE(pCopy);
        const BITMAPINFOHEADER& h = *pCopy->m_pInfoHeader;
        EXPECT_EQ(h.biBitCount, c.wBits);
        EXPECT_EQ(h.biPlanes, 1);
        EXPECT_EQ(h.biCompression, c.dwCompression);
        EXPECT_EQ(h.biClrUsed, c.dwClrUsed);
        // The height is -3, so the image size has to use its absolute value.
        EXPECT_EQ(h.biSizeImage, DWORD(3 * c.nRowBytes));
        EXPECT_EQ(h.biWidth, 5);
        EXPECT_EQ(h.biHeight, -3);
        EXPECT_EQ(h.biXPelsPerMeter, 2835);
        EXPECT_EQ(h.biYPelsPerMeter, -7);
        EXPECT_EQ(h.biClrImportant, 9u);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(GetRaw(*pCopy, x, y), 0u);
        if (c.wBits == 16) {
            EXPECT_EQ(pCopy->m_dwMask[0], 0x7C00u) << "zero mask slots get the defaults";
        } else if (c.wBits == 32) {
            EXPECT_EQ(pCopy->m_dwMask[0], 0x00FF0000u);
        }
    }
}

// At 1 bit a row of 2^30 pixels takes 128 MiB, which fits; at 32 bits it takes 2^32 bytes, one
// more than a DWORD can hold, and a 32-bit product would wrap to zero.
TEST(CreateBlankCopy, RefusesAGeometryThatOutgrowsThirtyTwoBitSizes)
{
    SDibShape shape;
    shape.nWidth = 1 << 30; // no rows: the source is tiny, but 32-bit rows would need 4 GiB each
    shape.nHeight = 0;
    shape.wBits = 1;
    auto pSource = MakeDib(shape);
    ASSERT_TRUE(pSource);
    const SIZE_T nBlocks = GlobalBlockCount();
    SetLastError(0);
    EXPECT_EQ(pSource->CreateBlankCopy(32), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(GlobalBlockCount(), nBlocks);
}

} // namespace
