// Fill on bitmap handles: the same pixels and counters as FillDib, the Unreadable paths, and slow draw
// through the test window backend (one repaint per painted run, the Esc abort).
#include "FillTestSupport.h"

#include "platform/win32/TestWindowBackend.h"
#include "platform/win32/User.h"

using namespace fillcheck;

namespace {

// Fill on a DIB section and FillDib on a DIB of the same picture agree on result, pixels and
// every counter; masks and boundary fills included.
TEST(FillBitmap, SameAsFillDib)
{
    std::mt19937 rng(51);
    const WORD depths[] = {1, 4, 8, 16, 24, 32};
    for (int i = 0; i < 300; ++i) {
        const WORD wBits = depths[i % 6];
        SCOPED_TRACE(wBits);
        const int w = 1 + int(rng() % 16), h = 1 + int(rng() % 12);
        SGrid grid(w, h);
        for (DWORD& dw : grid.values)
            dw = DWORD(std::uint64_t(rng() % 3) % ValueRange(wBits));
        const int x = int(rng() % unsigned(w)), y = int(rng() % unsigned(h));
        const COLORREF crFill =
            wBits <= 8 ? TableColor(unsigned(rng() % 2)) : RGB(0, 0, BYTE(rng() % 3));
        const COLORREF crBorder = i % 3 == 0 ? (wBits <= 8 ? TableColor(1) : RGB(0, 0, 1)) : kNone;
        const BYTE mask[8] = {0xFF, 0xDF, 0xFF, 0xFB, 0xFF, 0xDF, 0xFF, 0xFB};
        const bool bTopDown = i % 4 == 1;

        CBrimlo onDib, onBitmap;
        if (i % 5 == 0) {
            onDib.SetMask(mask);
            onBitmap.SetMask(mask);
        }
        CDibData dib;
        MakeDib(dib, wBits, grid, bTopDown);
        CBitmap bitmap;
        MakeSection(bitmap, wBits, grid, bTopDown);
        const int nResult = onDib.FillDib(dib, nullptr, x, y, crFill, crBorder);
        ASSERT_EQ(onBitmap.Fill(&bitmap, nullptr, x, y, crFill, crBorder), nResult);
        EXPECT_TRUE(SamePicture(Read(dib), ReadBitmap(bitmap)));
        EXPECT_EQ(onBitmap.m_nMaxStackSize, onDib.m_nMaxStackSize);
        EXPECT_EQ(onBitmap.m_nVisitListSize, onDib.m_nVisitListSize);
        EXPECT_EQ(onBitmap.m_nRevisits, onDib.m_nRevisits);
        EXPECT_EQ(onBitmap.m_nCurrentLine, onDib.m_nCurrentLine);
        EXPECT_EQ(onBitmap.m_nDirection, onDib.m_nDirection);
        EXPECT_EQ(onBitmap.m_nStackSize, 0u);
    }
}

// A 32-bit device-dependent bitmap, and an all-ones seed in it: filled like a section, the
// all-ones pixels outside the region written back as they were.
TEST(FillBitmap, DeviceBitmapWithAllOnesPixels)
{
    const SGrid grid =
        Picture({"WW.W", "W..W", "WWW."}, [](char c) { return c == 'W' ? kAllOnes : 0x00000000; });
    std::vector<DWORD> rows(grid.values);
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(4, 3, 1, 32, rows.data()));
    CBrimlo fill;
    ASSERT_EQ(fill.Fill(&bitmap, nullptr, 0, 0, RGB(0x12, 0x34, 0x56), kNone), CBrimlo::Filled);
    // Expected: the W region of the top-left corner in the fill colour, the rest as it was. The
    // device bitmap carries its own masks, so the colours are compared.
    CDibData read;
    ASSERT_TRUE(read.CreateFromBitmap(&bitmap));
    EXPECT_EQ(read.GetPixelValue(3, 0), kAllOnes);
    EXPECT_EQ(read.GetPixel(0, 0), RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(read.GetPixel(1, 1), RGB(0, 0, 0));
    EXPECT_EQ(read.GetPixel(2, 2), RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(read.GetPixel(3, 2), RGB(0, 0, 0));
}

TEST(FillBitmap, UnreadableBitmapKeepsTheCounters)
{
    CBrimlo fill;
    CBitmap bitmap;
    MakeSection(bitmap, 8, Cups(11, 7));
    ASSERT_EQ(fill.Fill(&bitmap, nullptr, 0, 0, TableColor(2), kNone), CBrimlo::Filled);
    const DWORD nMax = fill.m_nMaxStackSize;
    const int nLine = fill.m_nCurrentLine;
    ASSERT_GT(nMax, 2u);
    CBitmap empty;
    EXPECT_EQ(fill.Fill(&empty, nullptr, 0, 0, TableColor(3), kNone), CBrimlo::Unreadable);
    EXPECT_EQ(fill.Fill(nullptr, nullptr, 0, 0, TableColor(3), kNone), CBrimlo::Unreadable);
    EXPECT_EQ(fill.m_nMaxStackSize, nMax);
    EXPECT_EQ(fill.m_nCurrentLine, nLine);
}

// ---- Slow draw ---------------------------------------------------------------------------

// The maximal horizontal runs of a region: what a fill outside tracking mode paints, one run at
// a time.
std::size_t RunsOf(const std::vector<bool>& region, int w, int h)
{
    std::size_t n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            n += region[std::size_t(y * w + x)] && (x == 0 || !region[std::size_t(y * w + x - 1)]);
    return n;
}

std::size_t CountValue(const SGrid& grid, DWORD dw)
{
    return std::size_t(std::count(grid.values.begin(), grid.values.end(), dw));
}

// The test window backend with its one window active, and an engine in slow-draw mode.
struct SSlowDraw {
    CTestWindowBackend backend;
    CWindowBackendScope scope{backend};
    HWND hWnd = backend.CreateTestWindow();
    CBrimlo fill;
    SSlowDraw()
    {
        backend.SetActiveWindow(hWnd);
        fill.m_bSlowDraw = TRUE;
    }

    // Makes bitmap an 8-bit section of the grid and fills it from (x, y) with TableColor(2).
    int FillSection(CBitmap& bitmap, const SGrid& grid, int x, int y)
    {
        MakeSection(bitmap, 8, grid);
        return fill.Fill(&bitmap, nullptr, x, y, TableColor(2), kNone);
    }
};

// One repaint per painted run, each showing the bitmap with that run written back: the count of
// painted pixels grows at every repaint.
TEST(FillSlowDraw, OneRepaintPerRun)
{
    std::mt19937 rng(61);
    const SGrid grid = Paint(Maze(rng, 21, 15), 1, 0);
    const std::vector<bool> region =
        Component(grid, SBox{0, 0, 20, 14}, 0, 0, [](DWORD dw) { return dw == 0; });
    SSlowDraw slow;
    CBitmap bitmap;
    std::vector<std::size_t> painted;
    slow.backend.SetPaintHandler(
        [&](HWND, const RECT&) { painted.push_back(CountValue(ReadBitmap(bitmap), 2)); });
    ASSERT_EQ(slow.FillSection(bitmap, grid, 0, 0), CBrimlo::Filled);
    EXPECT_EQ(std::size_t(slow.backend.RepaintCount(slow.hWnd)), RunsOf(region, 21, 15));
    ASSERT_EQ(painted.size(), RunsOf(region, 21, 15));
    for (std::size_t i = 1; i < painted.size(); ++i)
        ASSERT_GT(painted[i], painted[i - 1]) << i;
    EXPECT_EQ(painted.back(), Count(region));
    EXPECT_FALSE(slow.backend.LastInvalidErase(slow.hWnd));

    // Without slow draw: no repaint, and a held Esc changes nothing.
    CBitmap again;
    slow.backend.SetKeyDown(VK_ESCAPE, true);
    slow.fill.m_bSlowDraw = FALSE;
    const int nBefore = slow.backend.RepaintCount(slow.hWnd);
    ASSERT_EQ(slow.FillSection(again, grid, 0, 0), CBrimlo::Filled);
    EXPECT_EQ(slow.backend.RepaintCount(slow.hWnd), nBefore);
    EXPECT_EQ(CountValue(ReadBitmap(again), 2), Count(region));
}

// Esc going down after the k-th repaint stops the fill within one segment: Fill returns 0, the
// bitmap keeps exactly the runs painted so far, and pending segments are left on the count.
TEST(FillSlowDraw, EscapeStopsWithinOneSegment)
{
    std::mt19937 rng(62);
    const SGrid grid = Paint(Maze(rng, 21, 15), 1, 0);
    const std::vector<bool> region =
        Component(grid, SBox{0, 0, 20, 14}, 0, 0, [](DWORD dw) { return dw == 0; });
    const std::size_t nRuns = RunsOf(region, 21, 15);
    for (int k : {1, 2, 5, 17, 40}) {
        SCOPED_TRACE(k);
        SSlowDraw slow;
        CBitmap bitmap;
        slow.backend.PressKeyAfterRepaints(VK_ESCAPE, k);
        ASSERT_EQ(slow.FillSection(bitmap, grid, 0, 0), CBrimlo::Filled);
        const int nRepaints = slow.backend.RepaintCount(slow.hWnd);
        // A segment of a maze corridor paints at most three runs.
        EXPECT_GE(nRepaints, k);
        EXPECT_LE(nRepaints, k + 2);
        ASSERT_LT(std::size_t(nRepaints), nRuns);
        const SGrid after = ReadBitmap(bitmap);
        for (std::size_t i = 0; i < after.values.size(); ++i) {
            if (after.values[i] != grid.values[i]) {
                ASSERT_TRUE(region[i] && after.values[i] == 2) << i;
            }
        }
        std::vector<bool> painted(after.values.size());
        for (std::size_t i = 0; i < painted.size(); ++i)
            painted[i] = after.values[i] == 2;
        EXPECT_EQ(RunsOf(painted, 21, 15), std::size_t(nRepaints)) << "every painted run was shown";
        EXPECT_LE(slow.fill.m_nStackSize, slow.fill.m_nMaxStackSize);
    }
}

// Esc already down: the fill takes the seed-line segment and stops before its run; the other
// seed segment stays pending and nothing is painted.
TEST(FillSlowDraw, EscapeAtTheStart)
{
    const SGrid grid = Cups(15, 9);
    SSlowDraw slow;
    CBitmap bitmap;
    slow.backend.SetKeyDown(VK_ESCAPE, true);
    ASSERT_EQ(slow.FillSection(bitmap, grid, 0, 0), CBrimlo::Filled);
    EXPECT_EQ(slow.backend.RepaintCount(slow.hWnd), 0);
    EXPECT_TRUE(SamePicture(grid, ReadBitmap(bitmap)));
    EXPECT_EQ(slow.fill.m_nStackSize, 1u);
}

// A bar with two legs, filled from the bar: once the legs are reached one leg's segment is
// always pending while the other goes down. Esc after the k-th repaint: the segment under way
// paints its remaining runs, the next segment taken sees Esc, and the rest stay pending. (After
// the bar, the segment above it is dropped at the picture's edge without an Esc test.)
TEST(FillSlowDraw, EscapeLeavesThePendingSegments)
{
    const SGrid grid = Picture({".......", ".#####.", ".#####.", ".#####.", ".#####.", ".#####."},
                               [](char c) { return DWORD(c == '#'); });
    struct SCase {
        int k;
        int nRepaints;
        DWORD nPending;
    };
    const SCase cases[] = {{1, 1, 0}, {2, 3, 1}, {3, 3, 1}, {4, 4, 1}, {5, 5, 1}, {8, 8, 1}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.k);
        SSlowDraw slow;
        CBitmap bitmap;
        slow.backend.PressKeyAfterRepaints(VK_ESCAPE, c.k);
        ASSERT_EQ(slow.FillSection(bitmap, grid, 3, 0), CBrimlo::Filled);
        EXPECT_EQ(slow.backend.RepaintCount(slow.hWnd), c.nRepaints);
        EXPECT_EQ(slow.fill.m_nStackSize, c.nPending);
        EXPECT_EQ(CountValue(ReadBitmap(bitmap), 2),
                  std::size_t(c.nRepaints == 1 ? 7 : 6 + c.nRepaints));
    }
}

// No active window at the start: nothing is repainted, but Esc still stops the fill.
TEST(FillSlowDraw, NoActiveWindow)
{
    const SGrid grid = Cups(15, 9);
    CTestWindowBackend backend;
    CWindowBackendScope scope(backend);
    const HWND hWnd = backend.CreateTestWindow();
    backend.SetActiveWindow(nullptr);
    CBrimlo fill;
    fill.m_bSlowDraw = TRUE;
    CBitmap bitmap;
    MakeSection(bitmap, 8, grid);
    ASSERT_EQ(fill.Fill(&bitmap, nullptr, 0, 0, TableColor(2), kNone), CBrimlo::Filled);
    EXPECT_EQ(backend.TotalRepaints(), 0);
    EXPECT_EQ(backend.InvalidateCount(hWnd), 0);
    EXPECT_NE(CountValue(ReadBitmap(bitmap), 2), 0u);

    CBitmap stopped;
    MakeSection(stopped, 8, grid);
    backend.SetKeyDown(VK_ESCAPE, true);
    ASSERT_EQ(fill.Fill(&stopped, nullptr, 0, 0, TableColor(2), kNone), CBrimlo::Filled);
    EXPECT_TRUE(SamePicture(grid, ReadBitmap(stopped)));
}

// An all-ones seed in slow draw: every repaint shows the picture with its all-ones pixels, never
// the value that stands in for them during the fill.
TEST(FillSlowDraw, RepaintsShowAllOnesPixelsAsThemselves)
{
    std::mt19937 rng(63);
    const SGrid grid = Paint(Maze(rng, 15, 11), 0x00102030, kAllOnes);
    CDibData dib;
    MakeDib(dib, 32, grid);
    CBitmap bitmap;
    MakeSection(bitmap, dib);
    SSlowDraw slow;
    int nStrange = 0;
    slow.backend.SetPaintHandler([&](HWND, const RECT&) {
        for (DWORD dw : ReadBitmap(bitmap).values)
            nStrange += dw != kAllOnes && dw != 0x00102030 && dw != 0x00445566;
    });
    ASSERT_EQ(slow.fill.Fill(&bitmap, nullptr, 0, 0, RGB(0x44, 0x55, 0x66), kNone),
              CBrimlo::Filled);
    EXPECT_GT(slow.backend.RepaintCount(slow.hWnd), 10);
    EXPECT_EQ(nStrange, 0);
    const std::vector<bool> region =
        Component(grid, SBox{0, 0, 14, 10}, 0, 0, [](DWORD dw) { return dw == kAllOnes; });
    EXPECT_EQ(CountValue(ReadBitmap(bitmap), 0x00445566), Count(region));
}

// With show-revisits, the marks are in the bitmap when Fill returns.
TEST(FillSlowDraw, ShowRevisitsMarksTheBitmap)
{
    const SGrid ring = Picture({".#.#", "...#", ".#..", "..#.", "#..."},
                               [](char c) { return c == '#' ? 0x000000u : 0x808080u; });
    CBitmap bitmap;
    MakeSection(bitmap, 24, ring);
    CBrimlo fill;
    fill.m_bShowRevisits = TRUE;
    ASSERT_EQ(fill.Fill(&bitmap, nullptr, 1, 3, RGB(0x80, 0x80, 0x80), RGB(0, 0, 0)),
              CBrimlo::Filled);
    ASSERT_GT(fill.m_nRevisits, 0u);
    const SGrid after = ReadBitmap(bitmap);
    const std::size_t nMarks = CountValue(after, 0x0000FFFF) + CountValue(after, 0x00FFFF00) +
                               CountValue(after, 0x000000FF);
    EXPECT_GT(nMarks, 0u);
    EXPECT_EQ(CountValue(after, 0x000000), CountValue(ring, 0x000000))
        << "the border keeps its pixels";
}

} // namespace
