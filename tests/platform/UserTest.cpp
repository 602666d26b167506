// The USER facade: behaviour without a window system, handle checking, the test backend's
// counting, repaint callback and held keys, and the rectangle helpers.
#include "platform/win32/TestWindowBackend.h"
#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// Compares the four edges literally, so two empty rectangles in different places count as
// different. The tests rely on that to tell a cleared {0, 0, 0, 0} from an empty rectangle that
// was left alone.
bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Besides failure messages, the paint test records this text and compares it with literal strings,
// so a change of spacing or punctuation here has to be made there too.
std::string RectText(const RECT& rc)
{
    return "(" + std::to_string(rc.left) + ", " + std::to_string(rc.top) + ", " +
           std::to_string(rc.right) + ", " + std::to_string(rc.bottom) + ")";
}

// A backend that is installed for the test, with one active 200 x 100 window.
class UserWithBackend : public testing::Test {
protected:
    // The backend is installed before the body runs. The window is created with screen edges 10,
    // 20, 210, 120, which is where the 200 x 100 client size in the tests comes from, and it has
    // to exist before it can be made active.
    UserWithBackend() : m_scope(m_backend)
    {
        m_hWnd = m_backend.CreateTestWindow(RECT{10, 20, 210, 120});
        m_backend.SetActiveWindow(m_hWnd);
    }

    // The declaration order matters: members are built top down and destroyed bottom up, so the
    // backend exists before the scope installs it and is still alive when the scope puts the
    // previous one back.
    CTestWindowBackend m_backend;
    CWindowBackendScope m_scope;
    HWND m_hWnd = nullptr;
};

// The bit 0x8000 is the "down at this moment" state of GetAsyncKeyState. Masking it keeps any
// other bit of the result from counting as a held key.
bool EscapeDown() { return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0; }

} // namespace

TEST(User, WithoutABackendThereAreNoWindowsAndNoKeys)
{
    // The rest of the test is meaningless if an earlier test left a backend installed, so this
    // stops it at once instead of merely recording a failure.
    ASSERT_EQ(GetWindowBackend(), nullptr);
    CTestWindowBackend other; // its windows are not windows while it is not installed
    const HWND hOther = other.CreateTestWindow();
    // Three ways for a handle to be no window: null, a handle from a backend that is not
    // installed, and a made-up value.
    const HWND handles[] = {nullptr, hOther, reinterpret_cast<HWND>(0x4321)};
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
    // Releasing the capture succeeds even though nobody holds it.
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    for (HWND h : handles) {
        SCOPED_TRACE(h);
        EXPECT_FALSE(IsWindow(h));
        // The error is cleared before each call, so the code read afterwards must come from that
        // call and not from the previous one.
        SetLastError(0);
        EXPECT_FALSE(InvalidateRect(h, nullptr, TRUE));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
        SetLastError(0);
        EXPECT_FALSE(UpdateWindow(h));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
        EXPECT_EQ(SetCapture(h), nullptr);
        // Recognisable values show that the failing calls below write nothing into the caller's
        // rectangle.
        RECT rc{1, 2, 3, 4};
        EXPECT_FALSE(GetWindowRect(h, &rc));
        EXPECT_FALSE(GetClientRect(h, &rc));
        EXPECT_TRUE(SameRect(rc, RECT{1, 2, 3, 4}));
    }
    EXPECT_EQ(other.InvalidateCount(hOther), 0) << "a backend that is not installed is not asked";
}

TEST_F(UserWithBackend, WindowsExistWhileTheirBackendIsInstalledAndUntilDestroyed)
{
    const HWND hSecond = m_backend.CreateTestWindow();
    EXPECT_TRUE(IsWindow(m_hWnd));
    EXPECT_TRUE(IsWindow(hSecond));
    EXPECT_NE(m_hWnd, hSecond);
    EXPECT_EQ(GetActiveWindow(), m_hWnd);
    EXPECT_FALSE(IsWindow(nullptr));
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(0x4321)));

    {
        CTestWindowBackend other;
        // Declared after the backend it installs, so at the closing brace the scope ends first and
        // restores m_backend before the inner backend is destroyed.
        const CWindowBackendScope otherScope(other);
        EXPECT_FALSE(IsWindow(m_hWnd)) << "a window of a backend that is not installed";
        EXPECT_EQ(GetActiveWindow(), nullptr);
    }
    EXPECT_EQ(GetWindowBackend(), &m_backend) << "the scope puts the previous backend back";
    EXPECT_TRUE(IsWindow(m_hWnd));

    m_backend.DestroyTestWindow(m_hWnd);
    EXPECT_FALSE(IsWindow(m_hWnd));
    EXPECT_EQ(GetActiveWindow(), nullptr) << "the destroyed window was the active one";
    SetLastError(0);
    EXPECT_FALSE(UpdateWindow(m_hWnd));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_TRUE(IsWindow(hSecond));
}

// InvalidateRect records and accumulates an area, and UpdateWindow repaints it and empties it. The
// test mixes calls on two windows so that a counter or a pending area shared between them would
// show.
TEST_F(UserWithBackend, InvalidateAndUpdateAreCountedPerWindowAndRepaintOnlyWhatIsInvalid)
{
    const HWND hSecond = m_backend.CreateTestWindow(RECT{0, 0, 50, 50});
    std::vector<std::string> paints;
    m_backend.SetPaintHandler([&](HWND hWnd, const RECT& rc) {
        paints.push_back((hWnd == m_hWnd ? "first " : "second ") + RectText(rc));
    });

    // This call raises the update count but not the repaint count, and the paint handler must not
    // run for it.
    EXPECT_TRUE(UpdateWindow(m_hWnd)) << "nothing to paint is no failure";
    const RECT rcPart{5, 5, 20, 10};
    EXPECT_TRUE(InvalidateRect(m_hWnd, &rcPart, FALSE));
    EXPECT_TRUE(SameRect(m_backend.LastInvalidRect(m_hWnd), rcPart));
    EXPECT_FALSE(m_backend.LastInvalidErase(m_hWnd));
    const RECT rcOther{15, 0, 30, 8};
    EXPECT_TRUE(InvalidateRect(m_hWnd, &rcOther, TRUE));
    EXPECT_TRUE(m_backend.LastInvalidErase(m_hWnd));
    // The pending area is the bounding rectangle of both invalidations: {5, 5, 20, 10} and {15, 0,
    // 30, 8} give left 5, top 0, right 30 and bottom 10, although parts of that rectangle were
    // never invalidated.
    EXPECT_TRUE(SameRect(m_backend.PendingUpdateRect(m_hWnd), RECT{5, 0, 30, 10}));
    EXPECT_TRUE(UpdateWindow(m_hWnd));
    EXPECT_TRUE(UpdateWindow(m_hWnd)) << "painted already: nothing left";
    EXPECT_TRUE(InvalidateRect(hSecond, nullptr, FALSE));
    // A null rectangle stands for the whole client area, and the backend records it as the
    // resolved rectangle rather than as nothing.
    EXPECT_TRUE(SameRect(m_backend.LastInvalidRect(hSecond), RECT{0, 0, 50, 50}));
    EXPECT_TRUE(UpdateWindow(hSecond));

    // For the first window: two invalidations were merged into one repaint, and two of its three
    // updates found nothing pending.
    EXPECT_EQ(m_backend.InvalidateCount(m_hWnd), 2);
    EXPECT_EQ(m_backend.UpdateCount(m_hWnd), 3);
    EXPECT_EQ(m_backend.RepaintCount(m_hWnd), 1);
    EXPECT_EQ(m_backend.InvalidateCount(hSecond), 1);
    EXPECT_EQ(m_backend.RepaintCount(hSecond), 1);
    EXPECT_EQ(m_backend.TotalRepaints(), 2);
    EXPECT_EQ(paints, (std::vector<std::string>{"first (5, 0, 30, 10)", "second (0, 0, 50, 50)"}));
}

// The state is 1 at the invalidation, 2 at the update and 3 afterwards, and the handler copies
// what it sees. Seeing 1 would mean painting inside InvalidateRect, while 0 would mean that the
// handler had not run by the time of the check.
TEST_F(UserWithBackend, TheRepaintRunsInsideUpdateWindow)
{
    int nState = 1;
    int nSeenDuringPaint = 0;
    m_backend.SetPaintHandler([&](HWND, const RECT&) { nSeenDuringPaint = nState; });
    InvalidateRect(m_hWnd, nullptr, FALSE);
    nState = 2;
    UpdateWindow(m_hWnd);
    nState = 3;
    EXPECT_EQ(nSeenDuringPaint, 2);
}

TEST_F(UserWithBackend, EscapeGoesDownAfterTheKthRepaint)
{
    // The slow-draw loop of a fill: invalidate, update, then poll the key.
    for (const int k : {1, 3, 7}) {
        SCOPED_TRACE(k);
        // The previous round left the key down, and the loop below would not run at all if it
        // stayed that way.
        m_backend.SetKeyDown(VK_ESCAPE, false);
        // The repaint counter runs on through all three rounds, so each round compares with its
        // own starting value. The third round starts at 1 + 3 = 4 and ends at 11.
        const int nBefore = m_backend.RepaintCount(m_hWnd);
        // The count of k starts at this call, not at the window's first repaint: for k = 7 the key
        // comes down at the seventh repaint from here, although four have been counted before.
        m_backend.PressKeyAfterRepaints(VK_ESCAPE, k);
        int nRuns = 0;
        // The limit of 100 turns a key that never comes down into a failed comparison instead of
        // an endless loop.
        while (!EscapeDown() && nRuns < 100) {
            InvalidateRect(m_hWnd, nullptr, FALSE);
            UpdateWindow(m_hWnd);
            ++nRuns;
        }
        EXPECT_EQ(nRuns, k);
        EXPECT_EQ(m_backend.RepaintCount(m_hWnd) - nBefore, k);
        EXPECT_TRUE(EscapeDown()) << "the key stays down";
    }
    m_backend.SetKeyDown(VK_ESCAPE, false);
    EXPECT_FALSE(EscapeDown());
    EXPECT_EQ(GetAsyncKeyState('A'), 0);
}

TEST_F(UserWithBackend, UpdatesWithoutARepaintDoNotBringTheKeyDown)
{
    m_backend.PressKeyAfterRepaints(VK_ESCAPE, 1);
    // Nothing is invalid here, so this update paints nothing and must not use up the one repaint
    // that the pending press waits for.
    UpdateWindow(m_hWnd);
    EXPECT_FALSE(EscapeDown());
    m_backend.SetKeyDown(VK_ESCAPE, false); // letting go also drops the pending press
    // This time a real repaint follows. The key stays up because the press was dropped, not
    // because nothing was painted.
    InvalidateRect(m_hWnd, nullptr, FALSE);
    UpdateWindow(m_hWnd);
    EXPECT_FALSE(EscapeDown());
}

TEST_F(UserWithBackend, CaptureFollowsSetAndReleaseAndEndsWithItsWindow)
{
    const HWND hSecond = m_backend.CreateTestWindow();
    EXPECT_EQ(SetCapture(m_hWnd), nullptr);
    EXPECT_EQ(GetCapture(), m_hWnd);
    EXPECT_EQ(SetCapture(hSecond), m_hWnd);
    // SetCapture returns the previous holder, but null for a refused window. Null is also the
    // answer when nobody held the capture, as in the first call, so GetCapture is needed to see
    // that hSecond has kept it.
    EXPECT_EQ(SetCapture(reinterpret_cast<HWND>(0x4321)), nullptr) << "an invalid window";
    EXPECT_EQ(GetCapture(), hSecond);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    SetCapture(hSecond);
    // The capture is set again just before, so that only the destruction of the window can explain
    // the null that follows.
    m_backend.DestroyTestWindow(hSecond);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(UserWithBackend, WindowAndClientRectangles)
{
    RECT rc{};
    EXPECT_TRUE(GetWindowRect(m_hWnd, &rc));
    EXPECT_TRUE(SameRect(rc, RECT{10, 20, 210, 120}));
    EXPECT_TRUE(GetClientRect(m_hWnd, &rc));
    // The client rectangle has its origin at 0, 0, so the right and bottom edges are the size: 210
    // - 10 = 200 and 120 - 20 = 100.
    EXPECT_TRUE(SameRect(rc, RECT{0, 0, 200, 100}));
    SetLastError(0);
    EXPECT_FALSE(GetWindowRect(m_hWnd, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// The USER functions do not pass on a backend's answer unchecked: a handle that is not a live
// window of the installed backend becomes null. The overriding class lets the test feed in such
// answers directly.
TEST(User, HandlesABackendGivesBackCountOnlyWhenTheyAreItsLiveWindows)
{
    // A backend that answers with whatever handle a test puts in m_hAnswer.
    class CAnsweringBackend : public CTestWindowBackend {
    public:
        HWND GetActiveWindow() override { return m_hAnswer; }
        HWND GetCapture() override { return m_hAnswer; }
        HWND SetCapture(HWND) override { return m_hAnswer; }
        HWND m_hAnswer = nullptr;
    };
    CAnsweringBackend backend;
    const CWindowBackendScope scope(backend);
    const HWND hOwn = backend.CreateTestWindow();
    const HWND hRetired = backend.CreateTestWindow();
    // Created and then destroyed, so the handle is one that this very backend once gave out,
    // unlike the made-up value.
    backend.DestroyTestWindow(hRetired);
    CTestWindowBackend other;
    const HWND hForeign = other.CreateTestWindow();
    struct Case {
        const char* what;
        HWND hAnswer;
        HWND hExpected;
    };
    const Case cases[] = {{"a live window of its own", hOwn, hOwn},
                          {"a retired window", hRetired, nullptr},
                          {"a window of another backend", hForeign, nullptr},
                          {"a made-up handle", reinterpret_cast<HWND>(0x4321), nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        backend.m_hAnswer = c.hAnswer;
        // A code that none of the checks should produce is set beforehand. It must survive all
        // three calls, including those whose answer is turned into null.
        SetLastError(ERROR_INVALID_DATA);
        EXPECT_EQ(GetActiveWindow(), c.hExpected);
        EXPECT_EQ(GetCapture(), c.hExpected);
        // The argument is a valid window throughout, so a null result here comes from checking the
        // backend's answer and not from refusing the request.
        EXPECT_EQ(SetCapture(hOwn), c.hExpected);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA) << "checking an answer sets no error";
    }
}

TEST(User, ABackendDestroyedWhileInstalledUninstallsItself)
{
    HWND hWnd = nullptr;
    {
        CTestWindowBackend backend;
        // Installed directly and not through a scope object, so nothing but the backend's own
        // destruction can take it out again. Otherwise the installed pointer would outlive the
        // object.
        SetWindowBackend(&backend);
        hWnd = backend.CreateTestWindow();
        ASSERT_TRUE(IsWindow(hWnd));
    }
    EXPECT_EQ(GetWindowBackend(), nullptr);
    EXPECT_FALSE(IsWindow(hWnd));
}

// ---- Rectangles -----------------------------------------------------------------------------

TEST(UserRect, PtInRectIncludesLeftAndTopAndExcludesRightAndBottom)
{
    const RECT rc{10, 20, 30, 40};
    struct Case {
        POINT pt;
        BOOL bInside;
    };
    // The corners show the half-open ranges: x runs from 10 to 29 and y from 20 to 39, so (29, 39)
    // is the last point inside and (30, 40) is outside on both axes.
    const Case cases[] = {
        {{10, 20}, TRUE},  {{29, 39}, TRUE}, {{15, 25}, TRUE},  {{30, 25}, FALSE},
        {{15, 40}, FALSE}, {{9, 25}, FALSE}, {{15, 19}, FALSE}, {{30, 40}, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pt.x << ", " << c.pt.y);
        // The comparison is with TRUE itself, so a hit has to return exactly 1 and not just
        // something other than zero.
        EXPECT_EQ(PtInRect(&rc, c.pt), c.bInside);
    }
    // With left equal to right no x satisfies 10 <= x < 10, so even a point on the shared edge is
    // outside.
    const RECT empty{10, 10, 10, 20};
    EXPECT_FALSE(PtInRect(&empty, POINT{10, 15}));
    EXPECT_FALSE(PtInRect(nullptr, POINT{0, 0}));
}

TEST(UserRect, IntersectRectGivesTheCommonPartOrAnEmptyRectangle)
{
    struct Case {
        const char* what;
        RECT a, b, result;
        BOOL bOverlap;
    };
    // The result takes the larger left and top and the smaller right and bottom. For "edges
    // touching" that gives left 10 and right 10, which has no width, so the result is the all-zero
    // rectangle and not a thin one at x = 10.
    const Case cases[] = {
        {"overlap", {0, 0, 10, 10}, {5, 3, 20, 8}, {5, 3, 10, 8}, TRUE},
        {"one inside the other", {0, 0, 10, 10}, {2, 2, 4, 4}, {2, 2, 4, 4}, TRUE},
        {"edges touching", {0, 0, 10, 10}, {10, 0, 20, 10}, {0, 0, 0, 0}, FALSE},
        {"apart", {0, 0, 10, 10}, {20, 20, 30, 30}, {0, 0, 0, 0}, FALSE},
        {"an empty source", {0, 0, 10, 10}, {3, 3, 3, 8}, {0, 0, 0, 0}, FALSE},
        {"negative coordinates", {-10, -10, 0, 0}, {-5, -20, 5, -2}, {-5, -10, 0, -2}, TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The starting value is neither zero nor any expected result, so the cases without overlap
        // prove that the destination is cleared rather than left as it was.
        RECT rc{7, 7, 7, 7};
        EXPECT_EQ(IntersectRect(&rc, &c.a, &c.b), c.bOverlap);
        EXPECT_TRUE(SameRect(rc, c.result)) << RectText(rc);
        EXPECT_EQ(IntersectRect(&rc, &c.b, &c.a), c.bOverlap) << "either order";
    }
    RECT rc{1, 1, 8, 5};
    // All edges must be worked out from the sources' old values: {1, 1, 8, 5} with {5, 3, 20, 8}
    // gives {5, 3, 8, 5}.
    EXPECT_TRUE(IntersectRect(&rc, &rc, &cases[0].b)) << "the destination may be a source";
    EXPECT_TRUE(SameRect(rc, RECT{5, 3, 8, 5})) << RectText(rc);
}

TEST(UserRect, SettingMovingAndInflating)
{
    struct Case {
        const char* what;
        RECT start;
        // A plain function pointer is enough because the lambdas capture nothing. It lets one loop
        // apply every helper both to a rectangle and to null.
        BOOL (*change)(LPRECT);
        RECT result;
    };
    // Inflating moves the left and top edges down by the amount and the right and bottom up by it:
    // {10, 10, 20, 30} by 2 and 3 gives {8, 7, 22, 33}. In the wrapping case INT_MAX - 1 plus 2
    // has to come out as INT_MIN, which plain signed addition does not guarantee.
    const Case cases[] = {
        {"SetRect", {0, 0, 0, 0}, [](LPRECT p) { return SetRect(p, 1, 2, 3, 4); }, {1, 2, 3, 4}},
        {"SetRectEmpty", {1, 2, 3, 4}, [](LPRECT p) { return SetRectEmpty(p); }, {0, 0, 0, 0}},
        {"OffsetRect",
         {1, 2, 3, 4},
         [](LPRECT p) { return OffsetRect(p, 10, -20); },
         {11, -18, 13, -16}},
        {"InflateRect",
         {10, 10, 20, 30},
         [](LPRECT p) { return InflateRect(p, 2, 3); },
         {8, 7, 22, 33}},
        {"InflateRect shrinking",
         {10, 10, 20, 30},
         [](LPRECT p) { return InflateRect(p, -5, -1); },
         {15, 11, 15, 29}},
        {"OffsetRect wraps instead of overflowing",
         {INT_MAX - 1, 0, INT_MAX, 1},
         [](LPRECT p) { return OffsetRect(p, 2, 0); },
         {INT_MIN, 0, INT_MIN + 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RECT rc = c.start;
        EXPECT_TRUE(c.change(&rc));
        EXPECT_TRUE(SameRect(rc, c.result)) << RectText(rc);
        EXPECT_FALSE(c.change(nullptr));
    }
}

TEST(UserRect, IsRectEmpty)
{
    // Besides zero width or height, inverted edges count as empty: {10, 0, 0, 10} has its right
    // edge left of its left edge.
    const RECT cases[] = {
        {0, 0, 0, 0}, {5, 0, 5, 10}, {0, 5, 10, 5}, {10, 0, 0, 10}, {0, 10, 10, 0}};
    for (const RECT& rc : cases) {
        SCOPED_TRACE(RectText(rc));
        EXPECT_TRUE(IsRectEmpty(&rc));
    }
    const RECT one{3, 3, 4, 4};
    EXPECT_FALSE(IsRectEmpty(&one));
    // Null counts as empty and gives TRUE here, whereas the other rectangle helpers tested above
    // answer FALSE for it.
    EXPECT_TRUE(IsRectEmpty(nullptr));
}
