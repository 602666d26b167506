// Tracking-mode fills (boundary fills, masks, patterns, a transparent colour, a seed already of
// the fill colour): every fill ends, paints nothing outside the region, and leaves every region
// pixel that the mask lets through with the pattern's colour, or its own value under the
// transparent colour.
#include "FillTestSupport.h"

#include "dib/BitmapFileWriter.h"

using namespace fillcheck;

namespace {

// Palette index k of the test pictures as a colour: at 8 bits or less value k is TableColor(k).
COLORREF Index(unsigned k) { return TableColor(k); }

// Two boundary fills whose tracking depends on the handled-pixel test and on which pending
// segments say what of the parent line is searched.
struct SRegressionPicture {
    const char* pszName;
    std::vector<std::string> rows;
    DWORD dwBorder;
    int x, y;
};

const SRegressionPicture kRegressionPictures[] = {
    // A segment that sticks out of every recorded run over a border pixel is a revisit once
    // every region pixel of its span was handled, so the fill goes round the ring and ends.
    {"ring", {".#.#", "...#", ".#..", ".S#.", "#..."}, 1, 1, 3},
    // Only pending segments from the parent line move the end of what is searched there; one
    // from the other side does not, so column 7 of row 0 is searched and painted.
    {"gap",
     {"112011210120001011", "011120102012101202", "002022122200102210", "011100110022110121"},
     2,
     2,
     1},
};

DWORD RegressionLegend(char c)
{
    switch (c) {
    case '#': return 1;
    case '.':
    case 'S': return 0;
    default: return DWORD(c - '0');
    }
}

TEST(FillTracking, RegressionPicturesEndWithTheWholeRegionPainted)
{
    for (const SRegressionPicture& p : kRegressionPictures) {
        SCOPED_TRACE(p.pszName);
        const SGrid grid = Picture(p.rows, RegressionLegend);
        for (WORD wBits : {WORD(2), WORD(4), WORD(8), WORD(24)}) {
            SCOPED_TRACE(wBits);
            SFillCase c;
            c.wBits = wBits;
            c.x = p.x;
            c.y = p.y;
            c.crFill = wBits <= 8 ? Index(3) : RGB(0, 0, 3);
            c.crBorder = wBits <= 8 ? Index(p.dwBorder) : RGB(0, 0, BYTE(p.dwBorder));
            CBrimlo fill;
            EXPECT_TRUE(FillMatchesModel(fill, c, grid));
        }
    }
    // The ring again with a fill colour that stays inside the region (0 differs from the border):
    // every painted pixel still looks like a region pixel.
    const SGrid ring = Picture(kRegressionPictures[0].rows, RegressionLegend);
    SFillCase c;
    c.x = 1;
    c.y = 3;
    c.crFill = Index(0);
    c.crBorder = Index(1);
    CBrimlo fill;
    EXPECT_TRUE(FillMatchesModel(fill, c, ring));
    EXPECT_GT(fill.m_nRevisits, 0u);
}

// Thousands of small random pictures of three values, as boundary fills whose fill value is
// sometimes inside the region, sometimes the border, sometimes a fourth value.
TEST(FillTracking, RandomBoundaryFillsEndAndPaintExactlyTheRegion)
{
    std::mt19937 rng(21);
    int nFailures = 0;
    for (int i = 0; i < 10000 && nFailures < 5; ++i) {
        const WORD wBits = i % 4 == 0 ? kDepths[rng() % 7] : 8;
        const int w = 1 + int(rng() % 12), h = 1 + int(rng() % 9);
        const int nColors = wBits == 1 ? 2 : 3;
        SGrid grid(w, h);
        for (DWORD& dw : grid.values)
            dw = DWORD(rng() % unsigned(nColors));
        SFillCase c;
        c.wBits = wBits;
        c.x = int(rng() % unsigned(w));
        c.y = int(rng() % unsigned(h));
        const unsigned nFill = unsigned(rng() % (wBits == 1 ? 2 : 4));
        const unsigned nBorder = unsigned(rng() % unsigned(nColors));
        c.crFill = wBits <= 8 ? Index(nFill) : RGB(0, 0, BYTE(nFill));
        c.crBorder = wBits <= 8 ? Index(nBorder) : RGB(0, 0, BYTE(nBorder));
        const RECT rc = {LONG(rng() % 4), LONG(rng() % 4), LONG(w - 1 - int(rng() % 4)),
                         LONG(h - 1 - int(rng() % 4))};
        c.pLimits = i % 5 == 0 ? &rc : nullptr;
        CBrimlo fill;
        const ::testing::AssertionResult result = FillMatchesModel(fill, c, grid);
        EXPECT_TRUE(result);
        nFailures += !result;
    }
}

// Random masks over random pictures: same-value fills (tracking because of the mask) and
// boundary fills; the masked-out pixels keep their values, the region is still searched whole.
TEST(FillTracking, RandomMaskedFills)
{
    std::mt19937 rng(22);
    int nFailures = 0;
    for (int i = 0; i < 6000 && nFailures < 5; ++i) {
        const WORD wBits = i % 3 == 0 ? kDepths[rng() % 7] : 8;
        const int w = 1 + int(rng() % 20), h = 1 + int(rng() % 12);
        SGrid grid(w, h);
        for (DWORD& dw : grid.values)
            dw = DWORD(rng() % (wBits == 1 ? 2u : 3u));
        BYTE mask[8];
        for (BYTE& b : mask)
            b = rng() % 4 == 0 ? BYTE(rng() % 2 ? 0xFF : 0x00) : BYTE(rng());
        SFillCase c;
        c.wBits = wBits;
        c.x = int(rng() % unsigned(w));
        c.y = int(rng() % unsigned(h));
        const unsigned nFill = unsigned(rng() % (wBits == 1 ? 2 : 4));
        c.crFill = wBits <= 8 ? Index(nFill) : RGB(0, 0, BYTE(nFill));
        if (rng() % 3 == 0) {
            const unsigned nBorder = unsigned(rng() % (wBits == 1 ? 2 : 3));
            c.crBorder = wBits <= 8 ? Index(nBorder) : RGB(0, 0, BYTE(nBorder));
        }
        CBrimlo fill;
        fill.SetMask(mask);
        SModelFill model;
        model.pMask = mask;
        const ::testing::AssertionResult result = FillMatchesModel(fill, c, grid, model);
        EXPECT_TRUE(result);
        nFailures += !result;
    }
}

// Alternating mask rows 0xAA and 0x55 paint exactly the pixels with x + y even, the tile
// repeating every 8 pixels both ways.
TEST(FillTracking, CheckerMaskPaintsEvenPixels)
{
    const BYTE mask[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    for (WORD wBits : kDepths) {
        SCOPED_TRACE(wBits);
        CDibData dib;
        MakeDib(dib, wBits, SGrid(19, 11, 0));
        CBrimlo fill;
        fill.SetMask(mask);
        const COLORREF crFill = wBits <= 8 ? Index(1) : RGB(9, 9, 9);
        ASSERT_EQ(fill.FillDib(dib, nullptr, 5, 5, crFill, kNone), CBrimlo::Filled);
        const DWORD dwFill = dib.ColorToValue(crFill);
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 19; ++x)
                ASSERT_EQ(dib.GetPixelValue(x, y), (x + y) % 2 == 0 ? dwFill : 0u) << x << "," << y;
    }
}

// A mask row of 0x00 paints nothing on rows 2, 10, ... but the search goes on through them: the
// room below the corridor is painted.
TEST(FillTracking, ZeroMaskRowStillSearched)
{
    const SGrid grid = Picture(
        {"#.#########", "#.#########", "#.#########", "#.#########", "#.........#", "###########"},
        [](char c) { return DWORD(c == '#'); });
    const BYTE mask[8] = {0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    CBrimlo fill;
    fill.SetMask(mask);
    SFillCase c;
    c.x = 1;
    c.y = 0;
    c.crFill = Index(2);
    SModelFill model;
    model.pMask = mask;
    EXPECT_TRUE(FillMatchesModel(fill, c, grid, model));

    CDibData dib;
    MakeDib(dib, 8, grid);
    ASSERT_EQ(fill.FillDib(dib, nullptr, 1, 0, Index(2), kNone), CBrimlo::Filled);
    EXPECT_EQ(dib.GetPixelValue(1, 2), 0u);
    EXPECT_EQ(dib.GetPixelValue(8, 4), 2u);
}

// SetMask(null) restores the open mask: the next fill runs outside tracking mode again.
TEST(FillTracking, ClearedMaskGivesAPlainFill)
{
    const BYTE mask[8] = {0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F};
    CBrimlo fill;
    fill.SetMask(mask);
    fill.SetMask(nullptr);
    const SGrid grid = Cups(21, 15);
    SFillCase c;
    c.x = 0;
    c.y = 0;
    c.crFill = Index(2);
    EXPECT_TRUE(FillMatchesModel(fill, c, grid));
    EXPECT_EQ(fill.m_nVisitListSize, 0u);
    EXPECT_EQ(fill.m_nRevisits, 0u);
}

// ---- Patterns ----------------------------------------------------------------------------

// Random pictures and random small patterns whose colours are those of the picture, so painted
// pixels often keep the region's value or take the border's; transparent colours, masks, seeds
// already of the fill colour and boundary fills mixed in.
TEST(FillTracking, RandomPatternFills)
{
    std::mt19937 rng(23);
    const WORD patternDepths[] = {1, 4, 8, 16, 24, 32};
    int nFailures = 0;
    for (int i = 0; i < 6000 && nFailures < 5; ++i) {
        const WORD wBits = i % 3 == 0 ? kDepths[rng() % 7] : 8;
        const int w = 1 + int(rng() % 14), h = 1 + int(rng() % 10);
        const unsigned nValues = wBits == 1 ? 2 : 3;
        SGrid grid(w, h);
        for (DWORD& dw : grid.values)
            dw = DWORD(rng() % nValues);
        // The picture's colours, as the pattern's colours.
        const auto colorOf = [wBits](unsigned k) {
            return wBits <= 8 ? Index(k) : RGB(0, 0, BYTE(8 * k));
        };
        const auto valueOf = [wBits](unsigned k) { return wBits <= 8 ? DWORD(k) : DWORD(8 * k); };
        for (DWORD& dw : grid.values)
            dw = valueOf(dw);

        const WORD wPatternBits = wBits <= 8 ? 24 : patternDepths[rng() % 6];
        const int pw = 1 + int(rng() % 4), ph = 1 + int(rng() % 3);
        SGrid patternGrid(pw, ph);
        CDibData probe;
        MakeDib(probe, wPatternBits, 1, 1);
        for (DWORD& dw : patternGrid.values)
            dw = probe.ColorToValue(colorOf(unsigned(rng() % (nValues + 1))));
        const COLORREF crClear = rng() % 2 == 0 ? colorOf(unsigned(rng() % (nValues + 1))) : kNone;

        CBrimlo fill;
        CDibData pattern;
        LoadGridPattern(fill, pattern, wPatternBits, patternGrid, crClear);
        BYTE mask[8];
        for (BYTE& b : mask)
            b = BYTE(rng() | rng());
        const bool bMask = rng() % 3 == 0;
        if (bMask)
            fill.SetMask(mask);

        SFillCase c;
        c.wBits = wBits;
        c.x = int(rng() % unsigned(w));
        c.y = int(rng() % unsigned(h));
        const unsigned nSeed =
            wBits <= 8 ? unsigned(grid.At(c.x, c.y)) : unsigned(grid.At(c.x, c.y) / 8);
        // A third of the fills start on a pixel that already has the fill colour.
        c.crFill = rng() % 3 == 0 ? colorOf(nSeed) : colorOf(unsigned(rng() % (nValues + 1)));
        if (rng() % 3 == 0)
            c.crBorder = colorOf(unsigned(rng() % nValues));
        const ::testing::AssertionResult result =
            FillMatchesModel(fill, c, grid, PatternModel(pattern, crClear, bMask ? mask : nullptr));
        EXPECT_TRUE(result) << "pattern depth " << wPatternBits << ", clear " << Hex(crClear)
                            << "\n"
                            << Dump(patternGrid);
        nFailures += !result;
    }
}

// Any one block refused in turn: the fill gives OutOfMemory with nothing left allocated, except
// when the block refused is the pattern's paint tables, which a fill can do without: it then
// paints the pattern from its values alone, the same pixels as with the tables.
TEST(FillTracking, PatternWithoutItsPaintTablesPaintsTheSamePixels)
{
    // A 5 x 3 tile through a checker mask on a 24-bit picture: 6 phase rows of 2 x 120 bytes.
    const SGrid patternGrid = Picture({"abcde", "bcdea", "cdeab"},
                                      [](char c) { return DWORD(0x100000 * (c - 'a' + 1)); });
    const BYTE mask[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    SGrid grid(37, 11, 0);
    for (int y = 0; y < 9; ++y)
        grid.At(17, y) = 0x000001; // a wall open at the bottom
    const auto fillWith = [&](SCountingHeap* pHeap, SGrid& after) {
        CBrimlo fill;
        if (pHeap != nullptr)
            fill.SetAllocator(pHeap->Allocator());
        CDibData pattern;
        LoadGridPattern(fill, pattern, 24, patternGrid, kNone);
        fill.SetMask(mask);
        CDibData dib;
        MakeDib(dib, 24, grid);
        const int nResult = fill.FillDib(dib, nullptr, 3, 4, RGB(1, 2, 3), kNone);
        after = Read(dib);
        return nResult;
    };
    SGrid expected;
    ASSERT_EQ(fillWith(nullptr, expected), CBrimlo::Filled);
    { // the tables paint the model's pixels
        CBrimlo fill;
        CDibData pattern;
        LoadGridPattern(fill, pattern, 24, patternGrid, kNone);
        fill.SetMask(mask);
        SFillCase c;
        c.wBits = 24;
        c.x = 3;
        c.y = 4;
        c.crFill = RGB(1, 2, 3);
        ASSERT_TRUE(FillMatchesModel(fill, c, grid, PatternModel(pattern, kNone, mask)));
    }
    int nFilledWithoutABlock = 0;
    for (std::size_t nRefused = 0;; ++nRefused) {
        SCOPED_TRACE(nRefused);
        SCountingHeap heap;
        heap.nRefused = nRefused;
        SGrid after;
        const int nResult = fillWith(&heap, after);
        EXPECT_EQ(heap.nLive, 0u);
        if (heap.nRequests <= nRefused) { // nothing refused: the whole fill
            EXPECT_EQ(nResult, CBrimlo::Filled);
            break;
        }
        if (nResult == CBrimlo::Filled) {
            EXPECT_TRUE(SamePicture(expected, after));
            ++nFilledWithoutABlock;
        } else {
            EXPECT_EQ(nResult, CBrimlo::OutOfMemory);
        }
        ASSERT_LT(nRefused, 200u);
    }
    EXPECT_EQ(nFilledWithoutABlock, 1) << "only the paint tables can be done without";
}

// A 3 x 2 pattern paints pixel (x, y) with its pixel (x mod 3, y mod 2) wherever the seed lies,
// also when the seed already has the fill colour.
TEST(FillTracking, PatternTiledFromTheTopLeft)
{
    const SGrid patternGrid =
        Picture({"abc", "def"}, [](char c) { return DWORD(0x100000 * (c - 'a' + 1)); });
    const int seeds[][2] = {{0, 0}, {7, 5}, {12, 8}};
    for (const auto& s : seeds) {
        for (COLORREF crFill : {RGB(1, 2, 3), RGB(0, 0, 0)}) {
            CBrimlo fill;
            CDibData pattern;
            LoadGridPattern(fill, pattern, 24, patternGrid, kNone);
            CDibData dib;
            MakeDib(dib, 24, SGrid(13, 9, 0));
            ASSERT_EQ(fill.FillDib(dib, nullptr, s[0], s[1], crFill, kNone), CBrimlo::Filled);
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 13; ++x)
                    ASSERT_EQ(dib.GetPixelValue(x, y), patternGrid.At(x % 3, y % 2))
                        << x << "," << y;
        }
    }
}

// Pixels under the transparent colour keep their values; the colour is compared as the pattern
// reads it, so a 16-bit pattern's white (0x00F8F8F8) is not matched by 0x00FFFFFF.
TEST(FillTracking, TransparentColourKeepsThePicture)
{
    struct SCase {
        WORD wPatternBits;
        COLORREF crClear;
        bool bWhiteKept;
    };
    const SCase cases[] = {
        {24, RGB(255, 255, 255), true},
        {16, RGB(255, 255, 255), false},
        {16, RGB(0xF8, 0xF8, 0xF8), true},
        {32, RGB(255, 255, 255), true},
    };
    for (const SCase& k : cases) {
        SCOPED_TRACE(k.wPatternBits);
        CDibData probe;
        MakeDib(probe, k.wPatternBits, 1, 1);
        SGrid patternGrid(2, 1);
        patternGrid.At(0, 0) = probe.ColorToValue(RGB(255, 255, 255));
        patternGrid.At(1, 0) = probe.ColorToValue(RGB(0, 0, 255));
        CBrimlo fill;
        CDibData pattern;
        LoadGridPattern(fill, pattern, k.wPatternBits, patternGrid, k.crClear);
        EXPECT_EQ(fill.m_crPatternClear, k.crClear);
        CDibData dib;
        MakeDib(dib, 24, SGrid(6, 3, 0x123456));
        ASSERT_EQ(fill.FillDib(dib, nullptr, 2, 1, RGB(0, 0, 0), kNone), CBrimlo::Filled);
        const DWORD dwWhite =
            k.bWhiteKept ? 0x123456 : dib.ColorToValue(PatternColorAt(pattern, 0, 0));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 6; ++x)
                ASSERT_EQ(dib.GetPixelValue(x, y),
                          x % 2 == 0 ? dwWhite : dib.ColorToValue(PatternColorAt(pattern, 1, 0)))
                    << x << "," << y;
    }
}

// A 32-bit pattern's pixels with all bits set (opaque white in files with alpha) paint white,
// and match a transparent white; with a mask, masked-out pixels keep their values.
TEST(FillTracking, OpaqueWhitePatternPixelsPaintWhite)
{
    SGrid patternGrid(2, 2, kAllOnes);
    patternGrid.At(1, 1) = 0x00102030;
    const BYTE mask[8] = {0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F};
    for (COLORREF crClear : {kNone, RGB(255, 255, 255)}) {
        CBrimlo fill;
        CDibData pattern;
        LoadGridPattern(fill, pattern, 32, patternGrid, crClear);
        fill.SetMask(mask);
        SFillCase c;
        c.wBits = 24;
        c.x = 3;
        c.y = 3;
        c.crFill = RGB(1, 1, 1);
        EXPECT_TRUE(FillMatchesModel(fill, c, SGrid(9, 7, 0x00ABCDEF),
                                     PatternModel(pattern, crClear, mask)));
        CDibData dib;
        MakeDib(dib, 24, SGrid(4, 4, 0x00ABCDEF));
        ASSERT_EQ(fill.FillDib(dib, nullptr, 0, 0, RGB(1, 1, 1), kNone), CBrimlo::Filled);
        EXPECT_EQ(dib.GetPixelValue(0, 0), crClear == kNone ? 0x00FFFFFFu : 0x00ABCDEFu);
        EXPECT_EQ(dib.GetPixelValue(1, 1), 0x00102030u);
        EXPECT_EQ(dib.GetPixelValue(0, 1), 0x00ABCDEFu) << "masked out";
    }
}

// A same-value fill through a pattern whose transparent colour keeps every pixel at the
// region's value: each painted pixel still looks like a region pixel, and the fill must end.
TEST(FillTracking, TransparentPatternThatLeavesTheRegionAsItWas)
{
    const SGrid map = Picture({".#.#..", "...#.#", ".#....", "...#.#", "#....."},
                              [](char c) { return DWORD(c == '#'); });
    const SGrid patternGrid =
        Picture({"ab", "ba"}, [](char c) { return c == 'a' ? 0x00FF0000u : 0x000000FFu; });
    for (COLORREF crClear : {RGB(0, 0, 255), RGB(255, 0, 0)}) {
        CBrimlo fill;
        CDibData pattern;
        LoadGridPattern(fill, pattern, 24, patternGrid, crClear);
        SFillCase c;
        c.wBits = 24;
        c.x = 0;
        c.y = 0;
        c.crFill = RGB(0, 255, 0);
        EXPECT_TRUE(FillMatchesModel(fill, c, Paint(map, 0x00FF00, 0x000000),
                                     PatternModel(pattern, crClear)));
        EXPECT_EQ(fill.m_nStackSize, 0u);
    }
}

TEST(FillPattern, SettingsAndFailures)
{
    CBrimlo fill;
    EXPECT_FALSE(fill.HasPattern());
    EXPECT_EQ(fill.m_crPatternClear, kNone);
    EXPECT_FALSE(fill.LoadPattern("/nonexistent/pattern.bmp", RGB(1, 2, 3)));
    EXPECT_FALSE(fill.HasPattern());
    EXPECT_EQ(fill.m_crPatternClear, kNone);

    CDibData pattern;
    LoadGridPattern(fill, pattern, 8, SGrid(2, 2, 1), kNone);
    EXPECT_EQ(fill.SetPatternClearColor(RGB(4, 5, 6)), kNone) << "no transparent colour was given";
    EXPECT_EQ(fill.SetPatternClearColor(kNone), RGB(4, 5, 6));

    CBitmap empty;
    EXPECT_FALSE(fill.SetPattern(&empty, RGB(1, 1, 1)));
    EXPECT_FALSE(fill.HasPattern()) << "the old pattern is gone after a failure";
    EXPECT_EQ(fill.m_crPatternClear, kNone);

    CDibData second;
    LoadGridPattern(fill, second, 8, SGrid(2, 2, 1), RGB(7, 7, 7));
    EXPECT_EQ(fill.m_crPatternClear, RGB(7, 7, 7));
    EXPECT_TRUE(fill.SetPattern(nullptr, RGB(1, 1, 1)));
    EXPECT_FALSE(fill.HasPattern());
    EXPECT_EQ(fill.m_crPatternClear, kNone);
    EXPECT_TRUE(fill.LoadPattern(nullptr, RGB(1, 1, 1)));
    EXPECT_FALSE(fill.HasPattern());
}

// A pattern read from a bitmap file, plain and run-length encoded: the file's picture tiles the
// fill, and the bitmap that the file reading makes is not kept.
TEST(FillPattern, LoadedFromAFile)
{
    const SGrid patternGrid = Picture({"abc", "cab"}, [](char c) { return DWORD(c - 'a'); });
    CDibData source;
    MakeDib(source, 8, patternGrid);
    const std::string path = ::testing::TempDir() + "brimlo-fill-pattern.bmp";
    for (auto encoding : {CBitmapFileWriter::encodeNone, CBitmapFileWriter::encodeRunLength}) {
        SCOPED_TRACE(int(encoding));
        ASSERT_TRUE(CBitmapFileWriter(CBitmapFileWriter::rowsBottomUp, encoding)
                        .Write(path.c_str(), source));
        CBrimlo fill;
        const SIZE_T nObjects = GdiObjectCount();
        ASSERT_TRUE(fill.LoadPattern(path.c_str(), TableColor(2)));
        EXPECT_EQ(GdiObjectCount(), nObjects);
        EXPECT_TRUE(fill.HasPattern());
        EXPECT_EQ(fill.m_crPatternClear, TableColor(2));
        CDibData dib;
        MakeDib(dib, 8, SGrid(7, 5, 9));
        ASSERT_EQ(fill.FillDib(dib, nullptr, 6, 4, TableColor(0), kNone), CBrimlo::Filled);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                const DWORD dw = patternGrid.At(x % 3, y % 2);
                ASSERT_EQ(dib.GetPixelValue(x, y), dw == 2 ? 9 : dw) << x << "," << y;
            }
    }
    std::remove(path.c_str());
}

} // namespace
