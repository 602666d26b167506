// Solid fills against a breadth-first search: the painted pixels are exactly the 4-connected
// component of the seed inside the limits, among the pixels of the seed's value (same-value
// fills) or among those that differ from the border (boundary fills), at every depth.
#include "FillTestSupport.h"

using namespace fillcheck;

namespace {

// A colour that the test pictures of the depth convert to value dw (the low 24 bits at 32 bits).
COLORREF ColorOf(WORD wBits, DWORD dw)
{
    if (wBits <= 8)
        return TableColor(dw);
    if (wBits == 16)
        return RGB(BYTE(((dw >> 10) & 31) << 3), BYTE(((dw >> 5) & 31) << 3), BYTE((dw & 31) << 3));
    return RGB(BYTE(dw >> 16), BYTE(dw >> 8), BYTE(dw));
}

// Random limits: inside the picture, reaching out of it, or leaving no pixel at all.
RECT RandomLimits(std::mt19937& rng, int w, int h)
{
    std::uniform_int_distribution<int> col(-2, w + 1), row(-2, h + 1);
    RECT rc{col(rng), row(rng), col(rng), row(rng)};
    if (rng() % 4 != 0) { // mostly a proper rectangle
        if (rc.left > rc.right)
            std::swap(rc.left, rc.right);
        if (rc.top > rc.bottom)
            std::swap(rc.top, rc.bottom);
    }
    return rc;
}

struct SStructure {
    const char* pszName;
    SGrid (*make)(std::mt19937& rng, int w, int h);
};

const SStructure kStructures[] = {
    {"maze", [](std::mt19937& rng, int w, int h) { return Maze(rng, w, h); }},
    {"comb", [](std::mt19937&, int w, int h) { return Comb(w, h); }},
    {"spiral", [](std::mt19937&, int w, int h) { return Spiral(w, h); }},
    {"cups", [](std::mt19937&, int w, int h) { return Cups(w, h); }},
};

// Same-value (bBoundary false) or boundary fills of random noise at every depth, with and
// without limits, seeds anywhere (also outside), fill colours that sometimes equal the seed's.
void CheckNoise(bool bBoundary, unsigned nSeed, int nPictures)
{
    std::mt19937 rng(nSeed);
    for (WORD wBits : kDepths) {
        SCOPED_TRACE(wBits);
        int nFailures = 0;
        for (int i = 0; i < nPictures && nFailures < 3; ++i) {
            const int w = 1 + int(rng() % 24), h = 1 + int(rng() % 24);
            const std::vector<DWORD> colors =
                Palette(rng, wBits, 2 + int(rng() % 3), rng() % 2 == 0);
            const SGrid grid = Noise(rng, w, h, colors);
            SFillCase c;
            c.wBits = wBits;
            c.bTopDown = rng() % 2 == 0;
            c.x = int(rng() % unsigned(w + 2)) - 1;
            c.y = int(rng() % unsigned(h + 2)) - 1;
            c.crFill = rng() % 4 == 0 ? ColorOf(wBits, colors[rng() % colors.size()])
                                      : ColorOf(wBits, DWORD(rng() % ValueRange(wBits)));
            if (bBoundary)
                c.crBorder = ColorOf(wBits, colors[rng() % colors.size()]);
            const RECT rc = RandomLimits(rng, w, h);
            c.pLimits = rng() % 2 == 0 ? &rc : nullptr;
            CBrimlo fill;
            const ::testing::AssertionResult result = FillMatchesModel(fill, c, grid);
            EXPECT_TRUE(result);
            nFailures += !result;
        }
    }
}

TEST(FillOracle, SameValueFillsOfNoiseAtEveryDepth) { CheckNoise(false, 11, 500); }

TEST(FillOracle, BoundaryFillsOfNoiseAtEveryDepth) { CheckNoise(true, 12, 400); }

// Mazes, combs, spirals and nested U shapes, filled from open pixels and from walls, as
// same-value and boundary fills, with and without limits.
TEST(FillOracle, StructuredPicturesAtEveryDepth)
{
    std::mt19937 rng(13);
    for (const SStructure& s : kStructures) {
        SCOPED_TRACE(s.pszName);
        for (WORD wBits : kDepths) {
            SCOPED_TRACE(wBits);
            for (int i = 0; i < 12; ++i) {
                const int w = 9 + 2 * int(rng() % 20), h = 9 + 2 * int(rng() % 14);
                const std::vector<DWORD> colors = Palette(rng, wBits, 2, wBits == 32 && i % 3 == 0);
                const SGrid map = s.make(rng, w, h);
                const SGrid grid = Paint(map, colors[1], colors[0]);
                SFillCase c;
                c.wBits = wBits;
                c.bTopDown = i % 2 == 1;
                c.x = int(rng() % unsigned(w));
                c.y = int(rng() % unsigned(h));
                c.crFill =
                    ColorOf(wBits, DWORD((std::uint64_t{colors[0]} + 1) % ValueRange(wBits)));
                if (i % 4 >= 2)
                    c.crBorder = ColorOf(wBits, colors[1]);
                const RECT rc = {LONG(rng() % unsigned(w)), LONG(rng() % unsigned(h)),
                                 LONG(w / 2 + rng() % unsigned(w)),
                                 LONG(h / 2 + rng() % unsigned(h))};
                c.pLimits = i % 3 == 2 ? &rc : nullptr;
                CBrimlo fill;
                EXPECT_TRUE(FillMatchesModel(fill, c, grid));
            }
        }
    }
}

// A region that reaches every edge, filled from each corner and the middle; the right scan
// started one past the last column must end the run exactly at the last column.
TEST(FillOracle, RegionsThatTouchThePictureEdges)
{
    const SGrid map =
        Picture({"..........", ".#.#.##.#.", "..#....#..", ".#.####.#.", ".........."},
                [](char c) { return DWORD(c == '#'); });
    const int seeds[][2] = {{0, 0}, {9, 0}, {0, 4}, {9, 4}, {4, 2}, {1, 1}};
    for (WORD wBits : kDepths) {
        SCOPED_TRACE(wBits);
        const SGrid grid = Paint(map, 1, wBits == 1 ? 0 : 2);
        for (const auto& s : seeds) {
            SFillCase c;
            c.wBits = wBits;
            c.x = s[0];
            c.y = s[1];
            c.crFill = ColorOf(wBits, wBits == 1 ? 1 : 3);
            CBrimlo fill;
            EXPECT_TRUE(FillMatchesModel(fill, c, grid));
        }
    }
}

// Limits are intersected with the picture: their sides stand where they lie inside it, also on
// the first and last columns and rows, and limits that leave no pixel give -1.
TEST(FillOracle, LimitsIntersectedWithThePicture)
{
    struct SCase {
        RECT rc;
        int x, y;
    };
    const SCase cases[] = {
        {{2, 1, 10, 5}, 4, 3},    // right side on column 10: column 10 paintable, 11 not
        {{11, 0, 40, 6}, 11, 2},  // left side on the last column: only that column
        {{10, 0, 11, 6}, 11, 0},  // the last two columns
        {{0, 6, 11, 6}, 3, 6},    // the last row only
        {{-5, -5, 0, 0}, 0, 0},   // the top-left pixel only
        {{0, 0, 11, 6}, 5, 5},    // exactly the picture
        {{-3, -3, 30, 30}, 5, 5}, // beyond it on every side
        {{5, 2, 4, 4}, 5, 3},     // left beyond right: no pixel, -1
        {{12, 0, 20, 6}, 11, 3},  // wholly right of the picture: -1
        {{2, 2, 6, 4}, 1, 3},     // seed left of the limits: -1
        {{2, 2, 6, 4}, 4, 5},     // seed below the limits: -1
    };
    const SGrid grid(12, 7, 0);
    for (WORD wBits : kDepths) {
        SCOPED_TRACE(wBits);
        for (const SCase& k : cases) {
            SFillCase c;
            c.wBits = wBits;
            c.x = k.x;
            c.y = k.y;
            c.crFill = ColorOf(wBits, 1);
            c.pLimits = &k.rc;
            CBrimlo fill;
            EXPECT_TRUE(FillMatchesModel(fill, c, grid)) << k.rc.left << "," << k.rc.right;
        }
    }
}

// 32-bit pixels with all bits set (opaque white with alpha) fill their region like any other
// value, and keep their value where the fill does not reach; with channel masks that leave the
// low byte free as well.
TEST(FillOracle, AllOnesSeedFillsItsRegion)
{
    const SGrid grid = Picture({"WWWW.WWW", "W..W.W.W", "WW.WWW.W", "....W...", "WWW.WWWW"},
                               [](char c) { return c == 'W' ? kAllOnes : 0x00FFFFFE; });
    const DWORD masksHigh[3] = {0xFF000000, 0x00FF0000, 0x0000FF00};
    const RECT limits = {1, 0, 6, 3};
    struct SCase {
        const DWORD* pMasks;
        const RECT* pLimits;
        int x, y;
    };
    const SCase cases[] = {{nullptr, nullptr, 0, 0},   {nullptr, nullptr, 7, 4},
                           {nullptr, &limits, 5, 0},   {masksHigh, nullptr, 0, 0},
                           {masksHigh, &limits, 4, 2}, {nullptr, nullptr, 1, 1}};
    for (const SCase& k : cases) {
        for (COLORREF crFill : {RGB(0x10, 0x20, 0x30), RGB(0xFF, 0xFF, 0xFF)}) {
            SFillCase c;
            c.wBits = 32;
            c.pMasks = k.pMasks;
            c.pLimits = k.pLimits;
            c.x = k.x;
            c.y = k.y;
            c.crFill = crFill;
            CBrimlo fill;
            EXPECT_TRUE(FillMatchesModel(fill, c, grid));
            // Through a mask (tracking mode): the masked-out pixels keep their all-ones value.
            const BYTE mask[8] = {0x5F, 0xFA, 0x5F, 0xFA, 0x5F, 0xFA, 0x5F, 0xFA};
            CBrimlo masked;
            masked.SetMask(mask);
            SModelFill model;
            model.pMask = mask;
            EXPECT_TRUE(FillMatchesModel(masked, c, grid, model));
        }
    }
}

} // namespace
