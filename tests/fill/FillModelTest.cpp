// The engine against the plain model (FillModelEngine.h) on thousands of random fills in every
// mode: solid, boundary, masks, patterns, transparent colours, limits and shown revisits, at
// every depth and row order: the same result, the same pixels and the same six counters.
#include "FillModelEngine.h"

#include "fill/PendingIndex.h"

using namespace fillcheck;

namespace {

// A colour that the test pictures of the depth convert to value dw.
COLORREF ColorOfValue(WORD wBits, DWORD dw)
{
    if (wBits <= 8)
        return TableColor(dw);
    if (wBits == 16)
        return RGB(BYTE(((dw >> 10) & 31) << 3), BYTE(((dw >> 5) & 31) << 3), BYTE((dw & 31) << 3));
    return RGB(BYTE(dw >> 16), BYTE(dw >> 8), BYTE(dw));
}

enum class EMode { solid, boundary, mask, pattern, patternMask, boundaryPattern, boundaryMask };

struct SModeCase {
    const char* pszName;
    EMode mode;
};

const SModeCase kModes[] = {
    {"solid", EMode::solid},
    {"boundary", EMode::boundary},
    {"mask", EMode::mask},
    {"pattern", EMode::pattern},
    {"pattern and mask", EMode::patternMask},
    {"boundary with a pattern", EMode::boundaryPattern},
    {"boundary through a mask", EMode::boundaryMask},
};

// One random picture, filled by the engine and by the model; bLong: pictures wide enough for
// hundreds of pending segments, which the engine then finds through its index; bDirty: the
// engine's blocks that may hold anything come full of set bits.
::testing::AssertionResult EngineMatchesModel(std::mt19937& rng, EMode mode, bool bLong = false,
                                              DWORD* pMaxStack = nullptr, bool bDirty = false)
{
    const WORD wBits = kDepths[rng() % 7];
    const std::vector<DWORD> colors =
        Palette(rng, wBits, 2 + int(rng() % 3), wBits == 32 && rng() % 4 == 0);
    SGrid grid;
    const int nShape = int(rng() % 5);
    if (bLong) {
        const int w = 200 + 2 * int(rng() % 200), h = 9 + 2 * int(rng() % 20);
        grid =
            Paint(nShape != 4 ? Comb(w, h) : Maze(rng, w, h), colors[1 % colors.size()], colors[0]);
        for (int i = int(rng() % unsigned(w * h / 200)); i > 0; --i)
            grid.At(int(rng() % unsigned(w)), int(rng() % unsigned(h))) =
                colors[rng() % colors.size()];
    } else if (nShape == 0) {
        grid = Noise(rng, 1 + int(rng() % 40), 1 + int(rng() % 30), colors);
    } else {
        const int w = 9 + 2 * int(rng() % 24), h = 9 + 2 * int(rng() % 16);
        const SGrid map = nShape == 1   ? Maze(rng, w, h)
                          : nShape == 2 ? Comb(w, h)
                          : nShape == 3 ? Spiral(w, h)
                                        : Cups(w, h);
        grid = Paint(map, colors[1 % colors.size()], colors[0]);
        // A few stray pixels of the other colours.
        for (int i = int(rng() % 6); i > 0; --i)
            grid.At(int(rng() % unsigned(w)), int(rng() % unsigned(h))) =
                colors[rng() % colors.size()];
    }
    const DWORD masksHigh[3] = {0xFF000000, 0x00FF0000, 0x0000FF00};
    const DWORD masks565[3] = {0xF800, 0x07E0, 0x001F};
    const DWORD* pMasks = nullptr;
    if (rng() % 4 == 0 && (wBits == 16 || wBits == 32))
        pMasks = wBits == 16 ? masks565 : masksHigh;
    const bool bTopDown = rng() % 2 == 0;

    BYTE mask[8];
    for (BYTE& b : mask)
        b = rng() % 4 == 0 ? BYTE(rng() % 2 ? 0xFF : 0x00) : BYTE(rng());
    const bool bMask =
        mode == EMode::mask || mode == EMode::patternMask || mode == EMode::boundaryMask;
    const bool bPattern =
        mode == EMode::pattern || mode == EMode::patternMask || mode == EMode::boundaryPattern;
    const bool bBoundary =
        mode == EMode::boundary || mode == EMode::boundaryPattern || mode == EMode::boundaryMask;

    CBrimlo engine;
    if (bDirty)
        engine.SetAllocator(DirtyHeapAllocator());
    SModelSettings settings;
    CDibData pattern;
    std::string patternText;
    if (bPattern) {
        const WORD patternDepths[] = {1, 4, 8, 16, 24, 32};
        const WORD wPatternBits = patternDepths[rng() % 6];
        SGrid patternGrid(1 + int(rng() % 5), 1 + int(rng() % 4));
        CDibData probe;
        MakeDib(probe, wPatternBits, 1, 1);
        // Mostly the picture's own colours, so that painted pixels may stay in the region.
        for (DWORD& dw : patternGrid.values)
            dw = probe.ColorToValue(ColorOfValue(wBits, rng() % 3 != 0
                                                            ? colors[rng() % colors.size()]
                                                            : DWORD(rng() % ValueRange(wBits))));
        if (wPatternBits == 32 && rng() % 5 == 0)
            patternGrid.values[0] = kAllOnes;
        MakeDib(pattern, wPatternBits, patternGrid);
        const COLORREF crClear = rng() % 2 == 0 ? PatternColorAt(pattern, 0, 0) : kNone;
        CBitmap bitmap;
        MakeSection(bitmap, pattern);
        if (!engine.SetPattern(&bitmap, crClear))
            return ::testing::AssertionFailure() << "pattern not set";
        settings.pattern = [&pattern](int x, int y) { return PatternColorAt(pattern, x, y); };
        settings.crClear = crClear;
        patternText = "pattern at " + std::to_string(wPatternBits) + " bits, clear " +
                      Hex(crClear) + "\n" + Dump(patternGrid);
    }
    if (bMask) {
        engine.SetMask(mask);
        settings.pMask = mask;
    }
    engine.m_bShowRevisits = rng() % 2 == 0;
    settings.bShowRevisits = engine.m_bShowRevisits != FALSE;

    SFillCase c;
    c.wBits = wBits;
    c.bTopDown = bTopDown;
    c.pMasks = pMasks;
    c.x = int(rng() % unsigned(grid.nWidth + 2)) - 1;
    c.y = int(rng() % unsigned(grid.nHeight + 2)) - 1;
    const DWORD dwSeed = c.x >= 0 && c.y >= 0 && c.x < grid.nWidth && c.y < grid.nHeight
                             ? grid.At(c.x, c.y)
                             : colors[0];
    // A quarter of the fills start on a pixel that already has the fill colour.
    c.crFill = rng() % 4 == 0 ? ColorOfValue(wBits, dwSeed)
                              : ColorOfValue(wBits, rng() % 2 ? colors[rng() % colors.size()]
                                                              : DWORD(rng() % ValueRange(wBits)));
    if (bBoundary)
        c.crBorder = ColorOfValue(wBits, colors[rng() % colors.size()]);
    const RECT rc = {LONG(int(rng() % unsigned(grid.nWidth + 2)) - 1),
                     LONG(int(rng() % unsigned(grid.nHeight + 2)) - 1),
                     LONG(rng() % unsigned(grid.nWidth + 2)),
                     LONG(rng() % unsigned(grid.nHeight + 2))};
    c.pLimits = rng() % 3 == 0 ? &rc : nullptr;
    if (bLong) { // from the open top-left corner, so that the region spans the picture
        c.x = c.y = 0;
        c.pLimits = nullptr;
        c.crFill = ColorOfValue(wBits, rng() % 2 ? colors[1 % colors.size()] : colors[0]);
        if (bBoundary)
            c.crBorder = ColorOfValue(wBits, colors[1 % colors.size()]);
    }

    CDibData filled, modelled;
    MakeDib(filled, wBits, grid, bTopDown, pMasks);
    MakeDib(modelled, wBits, grid, bTopDown, pMasks);
    const int nResult = engine.FillDib(filled, c.pLimits, c.x, c.y, c.crFill, c.crBorder);
    CModelEngine model(modelled, settings);
    const int nExpected = model.Fill(c.pLimits, c.x, c.y, c.crFill, c.crBorder);
    if (pMaxStack != nullptr)
        *pMaxStack = engine.m_nMaxStackSize;
    if (nResult != nExpected)
        return ::testing::AssertionFailure() << "result " << nResult << ", expected " << nExpected
                                             << "; " << Describe(c, grid) << patternText;
    const ::testing::AssertionResult same = SamePicture(Read(modelled), Read(filled));
    if (!same)
        return ::testing::AssertionFailure()
               << same.message() << "; " << Describe(c, grid) << patternText;
    if (!(CountersOf(engine) == model.m_counters))
        return ::testing::AssertionFailure()
               << "counters " << Describe(CountersOf(engine)) << ", expected "
               << Describe(model.m_counters) << "; " << Describe(c, grid) << patternText;
    return ::testing::AssertionSuccess();
}

TEST(FillModel, EngineGivesTheModelsPixelsAndCountersInEveryMode)
{
    std::mt19937 rng(71);
    for (const SModeCase& m : kModes) {
        SCOPED_TRACE(m.pszName);
        int nFailures = 0;
        for (int i = 0; i < 1500 && nFailures < 3; ++i) {
            const ::testing::AssertionResult result =
                EngineMatchesModel(rng, m.mode, false, nullptr, i % 2 == 1);
            EXPECT_TRUE(result);
            nFailures += !result;
        }
    }
}

// Wide combs and mazes with stray pixels: the pending list grows past the length at which the
// engine searches it through its index, and shrinks below the one at which it drops it. (Solid
// fills keep their pending list last in, first out, and need no index.)
TEST(FillModel, LongPendingListsGiveTheModelsPixelsAndCounters)
{
    std::mt19937 rng(72);
    for (const SModeCase& m : kModes) {
        if (m.mode == EMode::solid)
            continue;
        SCOPED_TRACE(m.pszName);
        int nLong = 0, nFailures = 0;
        for (int i = 0; i < 40 && nFailures < 2; ++i) {
            DWORD nMaxStack = 0;
            const ::testing::AssertionResult result =
                EngineMatchesModel(rng, m.mode, true, &nMaxStack, i % 2 == 1);
            EXPECT_TRUE(result);
            nFailures += !result;
            nLong += nMaxStack >= CPendingIndex::kBuildAt;
        }
        EXPECT_GE(nLong, 3) << "fills whose pending list was searched through the index";
    }
}

} // namespace
