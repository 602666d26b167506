// The engine's statistics, the revisit marks, and the out-of-memory paths with a failing
// allocator: result codes, what the picture holds afterwards, and that no record is left.
#include "FillTestSupport.h"

using namespace fillcheck;

namespace {

struct SCounters {
    DWORD nStack, nMaxStack, nVisits;
    int nLine, nDirection;
    DWORD nRevisits;
};

SCounters CountersOf(const CBrimlo& f)
{
    return {f.m_nStackSize,   f.m_nMaxStackSize, f.m_nVisitListSize,
            f.m_nCurrentLine, f.m_nDirection,    f.m_nRevisits};
}

::testing::AssertionResult SameCounters(const SCounters& a, const SCounters& b)
{
    if (a.nStack == b.nStack && a.nMaxStack == b.nMaxStack && a.nVisits == b.nVisits &&
        a.nLine == b.nLine && a.nDirection == b.nDirection && a.nRevisits == b.nRevisits)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "stack " << a.nStack << "/" << b.nStack << ", max " << a.nMaxStack << "/"
           << b.nMaxStack << ", visits " << a.nVisits << "/" << b.nVisits << ", line " << a.nLine
           << "/" << b.nLine << ", direction " << a.nDirection << "/" << b.nDirection
           << ", revisits " << a.nRevisits << "/" << b.nRevisits;
}

// The ring of the first regression picture (FillTrackingTest): a boundary fill with revisits.
const std::vector<std::string> kRing = {".#.#", "...#", ".#..", "..#.", "#..."};
DWORD RingLegend(char c) { return DWORD(c == '#'); }

TEST(FillCounters, OnePixelRegion)
{
    const SGrid grid = Picture({"###", "#.#", "###"}, [](char c) { return DWORD(c == '#'); });
    for (WORD wBits : kDepths) {
        SCOPED_TRACE(wBits);
        CDibData dib;
        MakeDib(dib, wBits, grid);
        CBrimlo fill;
        ASSERT_EQ(fill.FillDib(dib, nullptr, 1, 1, TableColor(1), kNone), CBrimlo::Filled);
        EXPECT_EQ(dib.GetPixelValue(1, 1), dib.ColorToValue(TableColor(1)));
        EXPECT_EQ(dib.GetPixelValue(0, 1), 1u);
        EXPECT_EQ(fill.m_nMaxStackSize, 2u);
        EXPECT_EQ(fill.m_nStackSize, 0u);
        EXPECT_EQ(fill.m_nVisitListSize, 0u);
        EXPECT_EQ(fill.m_nRevisits, 0u);
    }
}

// A plain rectangle: no visit records, no revisits, an empty stack at the end; the last segment
// taken pointed below the picture and was skipped there.
TEST(FillCounters, PlainRectangle)
{
    CDibData dib;
    MakeDib(dib, 8, SGrid(7, 1, 4));
    CBrimlo fill;
    fill.m_bShowRevisits = TRUE;
    ASSERT_EQ(fill.FillDib(dib, nullptr, 3, 0, TableColor(5), kNone), CBrimlo::Filled);
    EXPECT_TRUE(SamePicture(SGrid(7, 1, 5), Read(dib))) << "no marks without revisits";
    EXPECT_EQ(fill.m_nStackSize, 0u);
    EXPECT_EQ(fill.m_nMaxStackSize, 2u);
    EXPECT_EQ(fill.m_nVisitListSize, 0u);
    EXPECT_EQ(fill.m_nRevisits, 0u);
    EXPECT_EQ(fill.m_nCurrentLine, 1) << "one past the bottom row";
    EXPECT_EQ(fill.m_nDirection, 1);

    CDibData big;
    MakeDib(big, 24, SGrid(40, 30, 0x111111));
    ASSERT_EQ(fill.FillDib(big, nullptr, 20, 15, RGB(1, 2, 3), kNone), CBrimlo::Filled);
    EXPECT_EQ(fill.m_nStackSize, 0u);
    EXPECT_GE(fill.m_nMaxStackSize, 2u);
    EXPECT_EQ(fill.m_nVisitListSize, 0u);
    EXPECT_EQ(fill.m_nRevisits, 0u);
}

// Every NothingToFill fill resets all six counters; an Unreadable one keeps the previous fill's values.
TEST(FillCounters, NothingToFillResetsAndUnreadableKeeps)
{
    const SGrid ring = Picture(kRing, RingLegend);
    const RECT limits = {2, 2, 3, 3};
    struct SCase {
        const char* pszName;
        int x, y;
        COLORREF crFill, crBorder;
        const RECT* pLimits;
    };
    const SCase cases[] = {
        {"seed outside the picture", 4, 0, TableColor(2), kNone, nullptr},
        {"seed above the picture", 0, -1, TableColor(2), kNone, nullptr},
        {"seed outside the limits", 0, 0, TableColor(2), kNone, &limits},
        {"seed of the fill colour", 0, 0, TableColor(0), kNone, nullptr},
        {"boundary seed of the border colour", 1, 0, TableColor(2), TableColor(1), nullptr},
    };
    for (const SCase& k : cases) {
        SCOPED_TRACE(k.pszName);
        CBrimlo fill;
        CDibData dib;
        MakeDib(dib, 8, ring);
        ASSERT_EQ(fill.FillDib(dib, nullptr, 1, 3, TableColor(0), TableColor(1)), CBrimlo::Filled);
        ASSERT_GT(fill.m_nRevisits, 0u);
        const SCounters before = CountersOf(fill);

        CDibData empty;
        EXPECT_EQ(fill.FillDib(empty, nullptr, 0, 0, TableColor(2), kNone), CBrimlo::Unreadable);
        EXPECT_TRUE(SameCounters(CountersOf(fill), before));

        CDibData again;
        MakeDib(again, 8, ring);
        EXPECT_EQ(fill.FillDib(again, k.pLimits, k.x, k.y, k.crFill, k.crBorder),
                  CBrimlo::NothingToFill);
        EXPECT_TRUE(SameCounters(CountersOf(fill), SCounters{0, 0, 0, 0, 0, 0}));
        EXPECT_TRUE(SamePicture(ring, Read(again)));
    }
}

// A second fill from a pixel of the region just filled, same colour, no pattern: -1.
TEST(FillCounters, RefillOfTheSameRegion)
{
    CDibData dib;
    MakeDib(dib, 4, Cups(15, 9));
    CBrimlo fill;
    ASSERT_EQ(fill.FillDib(dib, nullptr, 0, 0, TableColor(3), kNone), CBrimlo::Filled);
    const SGrid after = Read(dib);
    EXPECT_EQ(fill.FillDib(dib, nullptr, 0, 0, TableColor(3), kNone), CBrimlo::NothingToFill);
    EXPECT_TRUE(SamePicture(after, Read(dib)));
}

// With show-revisits, a fill with revisits leaves marks in the picture: visit runs cyan, then
// the skipped segments yellow (moving up) or blue (moving down), all inside the region; without
// it, or without revisits, the picture is the plain fill. On random boundary fills at 24 bits
// and through masks at 8 bits (marks are the nearest table entries there).
TEST(FillCounters, ShowRevisitsLeavesTheMarks)
{
    std::mt19937 rng(31);
    int nWithRevisits = 0;
    for (int i = 0; i < 3000; ++i) {
        const WORD wBits = i % 2 == 0 ? 24 : 8;
        const int w = 2 + int(rng() % 12), h = 2 + int(rng() % 9);
        SGrid grid(w, h);
        for (DWORD& dw : grid.values)
            dw = DWORD(rng() % 3);
        const int x = int(rng() % unsigned(w)), y = int(rng() % unsigned(h));
        BYTE mask[8];
        for (BYTE& b : mask)
            b = BYTE(rng() | rng());
        const COLORREF crFill = wBits == 8 ? TableColor(7) : RGB(7, 7, 7);
        const COLORREF crBorder = wBits == 8 ? kNone : RGB(0, 0, BYTE(rng() % 3));

        CDibData plain, marked;
        MakeDib(plain, wBits, grid);
        MakeDib(marked, wBits, grid);
        CBrimlo fill;
        if (wBits == 8)
            fill.SetMask(mask);
        const int nResult = fill.FillDib(plain, nullptr, x, y, crFill, crBorder);
        fill.m_bShowRevisits = TRUE;
        ASSERT_EQ(fill.FillDib(marked, nullptr, x, y, crFill, crBorder), nResult);

        const SGrid before = Read(plain);
        const SGrid after = Read(marked);
        if (fill.m_nRevisits == 0) {
            EXPECT_TRUE(SamePicture(before, after));
            continue;
        }
        ++nWithRevisits;
        const DWORD marks[3] = {marked.ColorToValue(0x00FFFF00), marked.ColorToValue(0x0000FFFF),
                                marked.ColorToValue(0x00FF0000)};
        const DWORD dwBorder = marked.ColorToValue(crBorder);
        const std::vector<bool> region =
            Component(grid, SBox{0, 0, w - 1, h - 1}, x, y, [&](DWORD dw) {
                return dwBorder == kAllOnes ? dw == grid.At(x, y) : dw != dwBorder;
            });
        bool bRevisitMark = false;
        for (int py = 0; py < h; ++py) {
            for (int px = 0; px < w; ++px) {
                const DWORD dw = after.At(px, py);
                const bool bMark = dw == marks[0] || dw == marks[1] || dw == marks[2];
                if (dw != before.At(px, py)) {
                    ASSERT_TRUE(bMark) << "a changed pixel carries a mark: " << px << "," << py;
                    ASSERT_TRUE(region[std::size_t(py) * std::size_t(w) + std::size_t(px)])
                        << px << "," << py;
                }
                bRevisitMark |= dw == marks[1] || dw == marks[2];
            }
        }
        EXPECT_TRUE(bRevisitMark) << "the revisit records are painted last";
    }
    EXPECT_GT(nWithRevisits, 40);
}

// ---- Out of memory ---------------------------------------------------------------------

struct SMemoryCase {
    const char* pszName;
    WORD wBits;
    SGrid grid;
    int x, y;
    COLORREF crFill, crBorder;
    bool bMask;
};

std::vector<SMemoryCase> MemoryCases()
{
    std::mt19937 rng(41);
    const SGrid maze = Paint(Maze(rng, 41, 31), 1, 0);
    SGrid white = Paint(Maze(rng, 21, 15), 0x00102030, kAllOnes);
    return {
        {"plain maze", 8, maze, 0, 0, TableColor(2), kNone, false},
        {"boundary maze", 8, maze, 0, 0, TableColor(2), TableColor(1), false},
        {"masked maze", 8, maze, 0, 0, TableColor(2), kNone, true},
        {"all-ones maze", 32, white, 0, 0, RGB(1, 2, 3), kNone, false},
        {"masked all-ones maze", 32, white, 0, 0, RGB(1, 2, 3), kNone, true},
    };
}

const BYTE kMask[8] = {0xEE, 0xFF, 0xBB, 0xFF, 0xEE, 0xFF, 0xBB, 0xFF};

// The case filled with FillDib through a heap that hands out at most nLimit blocks.
struct SHeapFill {
    SCountingHeap heap;
    CBrimlo fill;
    CDibData dib;
    int nResult = 0;

    SHeapFill(const SMemoryCase& k, std::size_t nLimit)
    {
        heap.nLimit = nLimit;
        fill.SetAllocator(heap.Allocator());
        if (k.bMask)
            fill.SetMask(kMask);
        MakeDib(dib, k.wBits, k.grid);
        nResult = fill.FillDib(dib, nullptr, k.x, k.y, k.crFill, k.crBorder);
    }
};

// Failing at every allocation of a fill in turn: before the fill has started (OutOfMemory,
// picture untouched), in mid-fill (OutOfMemory, a part of the fill and nothing else painted); every block is
// given back on every path.
TEST(FillMemory, EveryAllocationFailing)
{
    for (const SMemoryCase& k : MemoryCases()) {
        SCOPED_TRACE(k.pszName);
        SGrid full;
        std::size_t nBlocks = 0;
        {
            const SHeapFill run(k, SIZE_MAX);
            ASSERT_EQ(run.nResult, CBrimlo::Filled);
            EXPECT_EQ(run.heap.nLive, 0u);
            nBlocks = run.heap.nAllocated;
            full = Read(run.dib);
        }
        ASSERT_GT(nBlocks, 3u);
        int nPartial = 0;
        for (std::size_t nLimit = 0; nLimit < nBlocks; ++nLimit) {
            SCOPED_TRACE(nLimit);
            const SHeapFill run(k, nLimit);
            ASSERT_EQ(run.nResult, CBrimlo::OutOfMemory);
            EXPECT_EQ(run.heap.nLive, 0u);
            EXPECT_EQ(run.fill.m_nStackSize, 0u) << "the stack drains";
            const SGrid after = Read(run.dib);
            std::size_t nChanged = 0;
            for (std::size_t i = 0; i < after.values.size(); ++i) {
                if (after.values[i] != k.grid.values[i]) {
                    ASSERT_EQ(after.values[i], full.values[i])
                        << "painted only as the whole fill paints";
                    ++nChanged;
                }
            }
            if (nChanged != 0 && after.values != full.values)
                ++nPartial;
        }
        EXPECT_GT(nPartial, 0) << "some failures come in mid-fill";
    }
}

// The first records, the line index (tracking mode: the handled-pixel record in its place) and
// the stand-in's scratch (an all-ones seed) are had before anything is painted: their failure
// leaves the picture as it was.
TEST(FillMemory, FailureBeforeTheFillStarts)
{
    for (const SMemoryCase& k : MemoryCases()) {
        SCOPED_TRACE(k.pszName);
        const bool bAllOnes = k.grid.At(k.x, k.y) == kAllOnes;
        const std::size_t nBefore = 2 + (bAllOnes ? 1 : 0);
        for (std::size_t nLimit = 0; nLimit < nBefore; ++nLimit) {
            const SHeapFill run(k, nLimit);
            EXPECT_EQ(run.nResult, CBrimlo::OutOfMemory) << nLimit;
            EXPECT_TRUE(SamePicture(k.grid, Read(run.dib))) << nLimit;
            EXPECT_EQ(run.heap.nLive, 0u);
        }
    }
}

// The C heap by default: a fill allocates records, and an allocator set later is used for the
// next fill.
TEST(FillMemory, AllocatorTakesEffectForTheNextFill)
{
    CBrimlo fill;
    CDibData dib;
    MakeDib(dib, 8, SGrid(5, 5, 0));
    ASSERT_EQ(fill.FillDib(dib, nullptr, 2, 2, TableColor(1), kNone), CBrimlo::Filled);
    SCountingHeap heap;
    fill.SetAllocator(heap.Allocator());
    ASSERT_EQ(fill.FillDib(dib, nullptr, 2, 2, TableColor(2), kNone), CBrimlo::Filled);
    EXPECT_GE(heap.nAllocated, 2u);
    EXPECT_EQ(heap.nLive, 0u);
}

} // namespace
