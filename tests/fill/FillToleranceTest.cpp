// Fills with a colour tolerance and with 8-connectivity against a breadth-first search: the
// region is the 4- or 8-connected component of the seed inside the limits among the pixels whose
// colour (as GetPixel reads it) lies within the tolerance of the seed's colour in each channel,
// or, in a boundary fill, does not lie so near the border's; it is painted through the mask and
// the pattern. Random pictures at every depth, limits, masks, patterns, transparent colours,
// shown revisits and failing allocators.
#include "FillModelEngine.h"

using namespace fillcheck;

namespace {

// How a fill compares pixels: the tolerance (0: exact values) and the connectivity.
struct SRegionRule {
    int nTolerance = 0;
    int nConnectivity = 4;
};

bool Near(COLORREF a, COLORREF b, int nTolerance)
{
    return std::abs(int(GetRValue(a)) - int(GetRValue(b))) <= nTolerance &&
           std::abs(int(GetGValue(a)) - int(GetGValue(b))) <= nTolerance &&
           std::abs(int(GetBValue(a)) - int(GetBValue(b))) <= nTolerance;
}

// The result and picture of a fill of the grid in dib's format as the model works it out; f's
// values are dib's. pRegion (may be null) receives the region.
int ModelFill(const CDibData& dib, const SGrid& grid, const RECT* pLimits, int x, int y,
              const SModelFill& f, const SRegionRule& rule, SGrid& after,
              std::vector<bool>* pRegion = nullptr)
{
    after = grid;
    if (pRegion != nullptr)
        pRegion->assign(grid.values.size(), false);
    const SBox box = Intersect(grid, pLimits);
    if (!box.Contains(x, y))
        return CBrimlo::NothingToFill;
    const DWORD dwSeed = grid.At(x, y);
    const bool bBoundary = f.dwBorder != kAllOnes;
    const COLORREF crReference = dib.ValueToColor(bBoundary ? f.dwBorder : dwSeed);
    const auto inside = [&](DWORD dw) {
        if (rule.nTolerance == 0)
            return bBoundary ? dw != f.dwBorder : dw == dwSeed;
        return Near(dib.ValueToColor(dw), crReference, rule.nTolerance) != bBoundary;
    };
    if (!inside(dwSeed) || (rule.nTolerance == 0 && !bBoundary && dwSeed == f.dwFill && !f.pattern))
        return CBrimlo::NothingToFill;
    if (f.dwFill == kAllOnes && !f.pattern)
        return CBrimlo::NothingToFill;
    const std::vector<bool> region = Component(grid, box, x, y, inside, rule.nConnectivity);
    if (pRegion != nullptr)
        *pRegion = region;
    PaintRegion(
        region, f, [&dib](COLORREF cr) { return dib.ColorToValue(cr); }, after);
    return CBrimlo::Filled;
}

// One fill of a random case: the picture's format and pixels, the seed, colours and limits.
struct SCase {
    WORD wBits = 8;
    const DWORD* pMasks = nullptr;
    SGrid grid;
    int x = 0, y = 0;
    COLORREF crFill = 0;
    COLORREF crBorder = kNone;
    RECT rcLimits{};
    bool bLimits = false;
    SRegionRule rule;
};

std::string Describe(const SCase& c)
{
    std::string text = "depth " + std::to_string(c.wBits) + (c.pMasks ? " masks" : "") +
                       ", tolerance " + std::to_string(c.rule.nTolerance) + ", connectivity " +
                       std::to_string(c.rule.nConnectivity) + ", seed (" + std::to_string(c.x) +
                       ", " + std::to_string(c.y) + "), fill " + Hex(c.crFill) + ", border " +
                       Hex(c.crBorder);
    if (c.bLimits)
        text += ", limits " + std::to_string(c.rcLimits.left) + "," +
                std::to_string(c.rcLimits.top) + "-" + std::to_string(c.rcLimits.right) + "," +
                std::to_string(c.rcLimits.bottom);
    return text + "\n" + Dump(c.grid);
}

// Fills a DIB of the case with the engine's rule set and compares result, picture and stack
// with the model; model holds the engine's mask and pattern for the model.
// The model's result and picture for the case in dib's format.
int ModelOf(const CDibData& dib, const SCase& c, SModelFill& model, SGrid& expected,
            std::vector<bool>* pRegion = nullptr)
{
    model.dwFill = dib.ColorToValue(c.crFill);
    model.dwBorder = dib.ColorToValue(c.crBorder);
    return ModelFill(dib, c.grid, c.bLimits ? &c.rcLimits : nullptr, c.x, c.y, model, c.rule,
                     expected, pRegion);
}

// The engine's result on dib, with the case's rule set first.
int EngineFill(CBrimlo& fill, CDibData& dib, const SCase& c)
{
    EXPECT_TRUE(fill.SetTolerance(c.rule.nTolerance));
    EXPECT_TRUE(fill.SetConnectivity(c.rule.nConnectivity));
    return fill.FillDib(dib, c.bLimits ? &c.rcLimits : nullptr, c.x, c.y, c.crFill, c.crBorder);
}

::testing::AssertionResult MatchesModel(CBrimlo& fill, const SCase& c, SModelFill model = {})
{
    CDibData dib;
    MakeDib(dib, c.wBits, c.grid, false, c.pMasks);
    SGrid expected;
    const int nExpected = ModelOf(dib, c, model, expected);
    const int nResult = EngineFill(fill, dib, c);
    if (nResult != nExpected)
        return ::testing::AssertionFailure()
               << "result " << nResult << ", expected " << nExpected << "; " << Describe(c);
    const ::testing::AssertionResult same = SamePicture(expected, Read(dib));
    if (!same)
        return ::testing::AssertionFailure() << same.message() << "; " << Describe(c);
    if (fill.m_nStackSize != 0)
        return ::testing::AssertionFailure()
               << "stack " << fill.m_nStackSize << "; " << Describe(c);
    return ::testing::AssertionSuccess();
}

// 16 bits as 5-6-5, 32 bits with 10-bit channels and with 5-6-5 channels (so that the all-ones
// pixel's channels are not all 255 while GetPixel reads it as white).
constexpr DWORD kMasks565[3] = {0xF800, 0x07E0, 0x001F};
constexpr DWORD kMasks101010[3] = {0x3FF00000, 0x000FFC00, 0x000003FF};

struct SFormat {
    WORD wBits;
    const DWORD* pMasks;
};

const SFormat kFormats[] = {{1, nullptr},       {2, nullptr},    {4, nullptr},  {8, nullptr},
                            {16, nullptr},      {16, kMasks565}, {24, nullptr}, {32, nullptr},
                            {32, kMasks101010}, {32, kMasks565}};

// A random picture of gentle gradients with noise, so that tolerance regions have ragged edges:
// table indices at 8 bits or less (neighbouring entries of the test table have near colours), a
// colour's value above; at 32 bits some pixels carry a top byte and some have every bit set.
SGrid GradientPicture(std::mt19937& rng, const CDibData& dib, int w, int h)
{
    const WORD wBits = dib.GetBitCount();
    SGrid grid(w, h);
    const int nSlopeX = int(rng() % 7) - 3, nSlopeY = int(rng() % 7) - 3;
    const int nNoise = 1 + int(rng() % 12);
    const int base[3] = {int(rng() % 256), int(rng() % 256), int(rng() % 256)};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int t = nSlopeX * x + nSlopeY * y;
            if (wBits <= 8) {
                const int nIndex = base[0] + t + int(rng() % unsigned(nNoise));
                grid.At(x, y) = DWORD(nIndex) & ((DWORD{1} << wBits) - 1);
                continue;
            }
            BYTE channels[3];
            for (int i = 0; i < 3; ++i)
                channels[i] =
                    BYTE(std::clamp(base[i] + t * (i + 1) + int(rng() % unsigned(nNoise)), 0, 255));
            DWORD dw = dib.ColorToValue(RGB(channels[0], channels[1], channels[2]));
            if (wBits == 32 && rng() % 8 == 0)
                dw = rng() % 2 == 0 ? kAllOnes : dw | (DWORD(1 + rng() % 255) << 24);
            grid.At(x, y) = dw;
        }
    }
    return grid;
}

// Random limits: mostly a proper rectangle inside or across the picture.
RECT RandomLimits(std::mt19937& rng, int w, int h)
{
    std::uniform_int_distribution<int> col(-1, w), row(-1, h);
    RECT rc{col(rng), row(rng), col(rng), row(rng)};
    if (rc.left > rc.right)
        std::swap(rc.left, rc.right);
    if (rc.top > rc.bottom)
        std::swap(rc.top, rc.bottom);
    return rc;
}

const int kTolerances[] = {0, 1, 3, 8, 20, 60, 255};

// A random case of the format: the picture, a seed inside it, a fill colour often near the
// seed's (even its own), a border colour of some pixel's, limits, tolerance and connectivity.
SCase RandomCase(std::mt19937& rng, const SFormat& format, const CDibData& dib)
{
    SCase c;
    c.wBits = format.wBits;
    c.pMasks = format.pMasks;
    // Now and then wide enough for the scans' widest steps (32 pixels at 4 bits).
    const int w = 1 + int(rng() % (rng() % 4 == 0 ? 90 : 20)), h = 1 + int(rng() % 16);
    c.grid = GradientPicture(rng, dib, w, h);
    c.x = int(rng() % unsigned(w));
    c.y = int(rng() % unsigned(h));
    const auto pixelColor = [&] {
        return dib.ValueToColor(c.grid.At(int(rng() % unsigned(w)), int(rng() % unsigned(h))));
    };
    switch (rng() % 3) {
    case 0: c.crFill = dib.ValueToColor(c.grid.At(c.x, c.y)); break;
    case 1: c.crFill = pixelColor(); break;
    default: c.crFill = RGB(rng() % 256, rng() % 256, rng() % 256); break;
    }
    if (c.crFill == kNone)
        c.crFill = RGB(255, 255, 255);
    if (rng() % 3 == 0) {
        c.crBorder = pixelColor();
        if (c.crBorder == kNone)
            c.crBorder = RGB(255, 255, 255);
    }
    c.bLimits = rng() % 3 == 0;
    c.rcLimits = RandomLimits(rng, w, h);
    c.rule.nTolerance = kTolerances[rng() % std::size(kTolerances)];
    c.rule.nConnectivity = rng() % 2 == 0 ? 4 : 8;
    return c;
}

} // namespace

TEST(FillTolerance, SettingsKeepTheirRangesAndDefaults)
{
    CBrimlo fill;
    EXPECT_EQ(fill.GetTolerance(), 0);
    EXPECT_EQ(fill.GetConnectivity(), 4);
    EXPECT_TRUE(fill.SetTolerance(255));
    EXPECT_FALSE(fill.SetTolerance(256));
    EXPECT_FALSE(fill.SetTolerance(-1));
    EXPECT_EQ(fill.GetTolerance(), 255);
    EXPECT_TRUE(fill.SetConnectivity(8));
    for (int n : {0, 1, 5, 6, 9, -4})
        EXPECT_FALSE(fill.SetConnectivity(n)) << n;
    EXPECT_EQ(fill.GetConnectivity(), 8);
}

// Plain, masked and boundary fills of random gradient pictures in every format, with and without
// limits, at tolerances from 0 (exact values) to 255 and both connectivities.
TEST(FillTolerance, PlainMaskedAndBoundaryFillsEqualTheModel)
{
    std::mt19937 rng(41);
    for (const SFormat& format : kFormats) {
        SCOPED_TRACE(format.wBits);
        CDibData probe;
        MakeDib(probe, format.wBits, 1, 1, false, format.pMasks);
        int nFailures = 0;
        for (int i = 0; i < 700 && nFailures < 3; ++i) {
            const SCase c = RandomCase(rng, format, probe);
            CBrimlo fill;
            BYTE mask[8];
            for (BYTE& b : mask)
                b = BYTE(rng() | rng());
            SModelFill model;
            if (rng() % 3 == 0) {
                fill.SetMask(mask);
                model.pMask = mask;
            }
            const ::testing::AssertionResult result = MatchesModel(fill, c, model);
            EXPECT_TRUE(result);
            nFailures += !result;
        }
    }
}

// Patterns whose colours are the picture's own or near them, so that painted pixels often stay
// inside the tolerance and sometimes leave it; transparent colours and masks mixed in.
TEST(FillTolerance, PatternFillsEqualTheModel)
{
    std::mt19937 rng(42);
    const WORD patternDepths[] = {1, 8, 16, 24, 32};
    for (const SFormat& format : kFormats) {
        SCOPED_TRACE(format.wBits);
        CDibData probe;
        MakeDib(probe, format.wBits, 1, 1, false, format.pMasks);
        int nFailures = 0;
        for (int i = 0; i < 300 && nFailures < 3; ++i) {
            const SCase c = RandomCase(rng, format, probe);
            const WORD wPatternBits = patternDepths[rng() % std::size(patternDepths)];
            CDibData patternProbe;
            MakeDib(patternProbe, wPatternBits, 1, 1);
            const int pw = 1 + int(rng() % 4), ph = 1 + int(rng() % 3);
            SGrid patternGrid(pw, ph);
            std::vector<COLORREF> colors;
            for (DWORD& dw : patternGrid.values) {
                const COLORREF cr = probe.ValueToColor(c.grid.At(
                    int(rng() % unsigned(c.grid.nWidth)), int(rng() % unsigned(c.grid.nHeight))));
                dw = patternProbe.ColorToValue(cr == kNone ? RGB(255, 255, 255) : cr);
                colors.push_back(patternProbe.ValueToColor(dw));
            }
            const COLORREF crClear = rng() % 2 == 0 ? colors[rng() % colors.size()] : kNone;
            CBrimlo fill;
            CDibData pattern;
            LoadGridPattern(fill, pattern, wPatternBits, patternGrid, crClear);
            BYTE mask[8];
            for (BYTE& b : mask)
                b = BYTE(rng() | rng());
            const bool bMask = rng() % 3 == 0;
            if (bMask)
                fill.SetMask(mask);
            const ::testing::AssertionResult result =
                MatchesModel(fill, c, PatternModel(pattern, crClear, bMask ? mask : nullptr));
            EXPECT_TRUE(result) << "pattern depth " << wPatternBits << ", clear " << Hex(crClear)
                                << "\n"
                                << Dump(patternGrid);
            nFailures += !result;
        }
    }
}

// Structured pictures where 8-connectivity matters: the walls of a maze, comb or spiral touch
// the open pixels at corners; both the open pixels and the walls are filled, exactly and with a
// tolerance, with and without tracking (a mask), so that long pending lists are worked too.
TEST(FillTolerance, StructuresFilledThroughTheirCorners)
{
    std::mt19937 rng(43);
    const BYTE checker[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
    for (int nSize : {9, 31, 64}) {
        const SGrid maps[] = {Maze(rng, nSize, nSize), Comb(nSize, nSize), Spiral(nSize, nSize),
                              Cups(nSize, nSize)};
        for (const SGrid& map : maps) {
            for (int nConnectivity : {4, 8}) {
                for (int nTolerance : {0, 2}) {
                    for (bool bMask : {false, true}) {
                        SCase c;
                        c.wBits = 24;
                        c.grid = Paint(map, 0x203040, 0xC0C0C0);
                        if (nTolerance != 0) // walls and open pixels each of two near colours
                            for (DWORD& dw : c.grid.values)
                                dw += rng() % 2;
                        c.x = int(rng() % unsigned(nSize));
                        c.y = int(rng() % unsigned(nSize));
                        c.crFill = RGB(200, 10, 10);
                        c.rule = {nTolerance, nConnectivity};
                        CBrimlo fill;
                        SModelFill model;
                        if (bMask) {
                            fill.SetMask(checker);
                            model.pMask = checker;
                        }
                        EXPECT_TRUE(MatchesModel(fill, c, model));
                    }
                }
            }
        }
    }
}

// A small picture where only corners connect: 4-connected the seed's region is its own pixel,
// 8-connected the whole diagonal chain, but never past the limits.
TEST(FillTolerance, DiagonalChainAndLimits)
{
    const SGrid grid = Picture({"a...", ".a..", "..a.", ".a.a"},
                               [](char ch) { return ch == 'a' ? DWORD{1} : DWORD{0}; });
    const RECT rcLimits{0, 0, 2, 3};
    struct SExpect {
        int nConnectivity;
        const RECT* pLimits;
        std::vector<std::string> after; // 'f' painted
    };
    const SExpect cases[] = {
        {4, nullptr, {"f...", ".a..", "..a.", ".a.a"}},
        {8, nullptr, {"f...", ".f..", "..f.", ".f.f"}},
        {8, &rcLimits, {"f...", ".f..", "..f.", ".f.a"}},
    };
    for (const SExpect& e : cases) {
        SCOPED_TRACE(e.nConnectivity);
        CDibData dib;
        MakeDib(dib, 8, grid);
        CBrimlo fill;
        ASSERT_TRUE(fill.SetConnectivity(e.nConnectivity));
        EXPECT_EQ(fill.FillDib(dib, e.pLimits, 0, 0, TableColor(2), kNone), CBrimlo::Filled);
        EXPECT_TRUE(SamePicture(
            Picture(e.after,
                    [](char ch) { return ch == 'f'   ? DWORD{2}
                                         : ch == 'a' ? DWORD{1}
                                                     : DWORD{0}; }),
            Read(dib)));
    }
}

// Values that an exact fill tells apart while a tolerance reads them as one colour (or, for the
// all-ones pixel under 5-6-5 masks, as white and not as its channels' maximum): duplicate table
// entries, bits outside the channel masks, the top byte of 32-bit pixels, the all-ones pixel.
// Below the tolerance that merges the two values only the seed pixel is painted (its
// 4-neighbours hold the other value), from it on all six.
TEST(FillTolerance, ValuesReadAsGetPixelReadsThem)
{
    struct SFormatCase {
        const char* pszName;
        WORD wBits;
        const DWORD* pMasks;
        DWORD dwSeed, dwOther;
        int nMerging; // the least tolerance that takes both
    };
    const SFormatCase cases[] = {
        {"duplicate entry", 8, nullptr, 3, 7, 1},
        {"bit 15 at 16 bits", 16, nullptr, 0x1234, 0x9234, 1},
        {"top byte", 32, nullptr, 0x00FFFFFF, 0x5AFFFFFF, 1},
        {"all ones", 32, nullptr, kAllOnes, 0x00FFFFFF, 1},
        {"all ones under 5-6-5 masks", 32, kMasks565, kAllOnes, 0xFFFF, 7}, // 248, 252, 248
    };
    for (const SFormatCase& f : cases) {
        SCOPED_TRACE(f.pszName);
        const SGrid grid =
            Picture({"sos", "oso"}, [&](char ch) { return ch == 's' ? f.dwSeed : f.dwOther; });
        for (int nTolerance : {f.nMerging - 1, f.nMerging}) {
            CDibData dib;
            MakeDib(dib, f.wBits, grid, false, f.pMasks);
            if (f.wBits == 8) { // entry 7 a copy of entry 3
                RGBQUAD q;
                ASSERT_TRUE(dib.GetColorTable(3, 1, &q));
                ASSERT_TRUE(dib.SetColorTable(7, 1, &q));
            }
            CBrimlo fill;
            ASSERT_TRUE(fill.SetTolerance(nTolerance));
            EXPECT_EQ(fill.FillDib(dib, nullptr, 0, 0, RGB(1, 2, 3), kNone), CBrimlo::Filled);
            const SGrid after = Read(dib);
            const DWORD dwFill = dib.ColorToValue(RGB(1, 2, 3));
            int nPainted = 0;
            for (std::size_t i = 0; i < after.values.size(); ++i)
                nPainted += after.values[i] == dwFill && grid.values[i] != dwFill;
            EXPECT_EQ(nPainted, nTolerance < f.nMerging ? 1 : 6) << nTolerance;
        }
    }
}

// A fill colour within the tolerance of the seed's paints the region once and ends, also when
// it is the seed's own colour (which an exact fill refuses), and with a mask.
TEST(FillTolerance, FillColourNearTheSeedEnds)
{
    SCase c;
    c.wBits = 24;
    c.grid = Picture({"aab..", "abba.", "..bab", "b...a"}, [](char ch) {
        return ch == 'a' ? DWORD{0x808080} : ch == 'b' ? DWORD{0x838383} : DWORD{0x101010};
    });
    c.rule.nTolerance = 4;
    for (COLORREF crFill : {RGB(0x80, 0x80, 0x80), RGB(0x82, 0x81, 0x80), RGB(0x20, 0, 0)}) {
        for (int nConnectivity : {4, 8}) {
            c.crFill = crFill;
            c.rule.nConnectivity = nConnectivity;
            CBrimlo fill;
            EXPECT_TRUE(MatchesModel(fill, c));
            const BYTE checker[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
            fill.SetMask(checker);
            SModelFill model;
            model.pMask = checker;
            EXPECT_TRUE(MatchesModel(fill, c, model));
        }
    }
}

// After fills with a tolerance and 8-connectivity, setting 0 and 4 again gives exactly the
// pixels and the six counters of an engine that never had them, in every mode.
TEST(FillTolerance, DefaultsRestoredGiveTodaysFill)
{
    std::mt19937 rng(44);
    const BYTE mask[8] = {0xFF, 0xEF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFD, 0xFF};
    for (int i = 0; i < 300; ++i) {
        const SFormat& format = kFormats[rng() % std::size(kFormats)];
        CDibData probe;
        MakeDib(probe, format.wBits, 1, 1, false, format.pMasks);
        SCase c = RandomCase(rng, format, probe);
        const bool bMask = rng() % 2 == 0;
        CBrimlo used, fresh;
        if (bMask) {
            used.SetMask(mask);
            fresh.SetMask(mask);
        }
        c.rule = {1 + int(rng() % 50), 8};
        SModelFill model;
        model.pMask = bMask ? mask : nullptr;
        EXPECT_TRUE(MatchesModel(used, c, model));
        c.rule = {0, 4};
        CDibData a, b;
        MakeDib(a, c.wBits, c.grid, false, c.pMasks);
        MakeDib(b, c.wBits, c.grid, false, c.pMasks);
        ASSERT_TRUE(used.SetTolerance(0));
        ASSERT_TRUE(used.SetConnectivity(4));
        const RECT* pLimits = c.bLimits ? &c.rcLimits : nullptr;
        EXPECT_EQ(used.FillDib(a, pLimits, c.x, c.y, c.crFill, c.crBorder),
                  fresh.FillDib(b, pLimits, c.x, c.y, c.crFill, c.crBorder));
        EXPECT_TRUE(SamePicture(Read(b), Read(a))) << Describe(c);
        EXPECT_TRUE(CountersOf(used) == CountersOf(fresh))
            << Describe(CountersOf(used)) << " against " << Describe(CountersOf(fresh));
    }
}

// Shown revisits after tolerance and 8-connected fills: marker colours land only on region
// pixels, every other pixel keeps its value, and region pixels hold the model's paint or a mark.
TEST(FillTolerance, ShownRevisitsMarkOnlyTheRegion)
{
    std::mt19937 rng(45);
    int nShown = 0;
    for (int i = 0; i < 1500; ++i) {
        const SFormat& format = kFormats[rng() % std::size(kFormats)];
        CDibData probe;
        MakeDib(probe, format.wBits, 1, 1, false, format.pMasks);
        SCase c = RandomCase(rng, format, probe);
        c.rule.nTolerance = 1 + int(rng() % 40);
        CDibData dib;
        MakeDib(dib, c.wBits, c.grid, false, c.pMasks);
        SModelFill model;
        SGrid expected;
        std::vector<bool> region;
        const int nExpected = ModelOf(dib, c, model, expected, &region);
        CBrimlo fill;
        fill.m_bShowRevisits = TRUE;
        ASSERT_EQ(EngineFill(fill, dib, c), nExpected) << Describe(c);
        nShown += fill.m_nRevisits != 0;
        const SGrid after = Read(dib);
        const DWORD marks[3] = {dib.ColorToValue(0x00FFFF00), dib.ColorToValue(0x0000FFFF),
                                dib.ColorToValue(0x00FF0000)};
        for (std::size_t k = 0; k < after.values.size(); ++k) {
            const DWORD dw = after.values[k];
            const bool bMark = std::find(std::begin(marks), std::end(marks), dw) != std::end(marks);
            EXPECT_TRUE(dw == expected.values[k] || (region[k] && bMark))
                << "pixel " << k << " is " << Hex(dw) << "; " << Describe(c);
        }
    }
    EXPECT_GT(nShown, 20); // the marker paint was exercised
}

// Every allocation failing in turn: each fill gives OutOfMemory or the model's result and
// picture, and nothing is left allocated.
TEST(FillTolerance, FailingAllocatorsLeakNothing)
{
    std::mt19937 rng(46);
    for (int i = 0; i < 60; ++i) {
        const SFormat& format = kFormats[rng() % std::size(kFormats)];
        CDibData probe;
        MakeDib(probe, format.wBits, 1, 1, false, format.pMasks);
        SCase c = RandomCase(rng, format, probe);
        c.rule.nTolerance = 1 + int(rng() % 40);
        for (std::size_t nLimit = 0;; ++nLimit) {
            SCountingHeap heap;
            heap.nLimit = nLimit;
            CBrimlo fill;
            fill.SetAllocator(heap.Allocator());
            CDibData dib;
            MakeDib(dib, c.wBits, c.grid, false, c.pMasks);
            SModelFill model;
            SGrid expected;
            const int nExpected = ModelOf(dib, c, model, expected);
            const int nResult = EngineFill(fill, dib, c);
            EXPECT_EQ(heap.nLive, 0u);
            if (nResult != CBrimlo::OutOfMemory) {
                EXPECT_EQ(nResult, nExpected) << Describe(c);
                EXPECT_TRUE(SamePicture(expected, Read(dib))) << Describe(c);
                break;
            }
            ASSERT_LT(nLimit, 100u) << Describe(c);
        }
    }
}
