// Drawing: pixels, lines, rectangles, the XOR frame, the clip region with the viewport origin,
// text through a test renderer, selection rules and bad handles.
#include "GdiTestSupport.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <utility>

using namespace gdi_test;

namespace {

class GdiDraw : public GdiTest {};

// A DDB of width x height filled with one colour, selected into a context.
struct CCanvas {
    // The format is copied into the canvas because At needs it for as long as the canvas lives. As
    // members are initialised in declaration order, owned has to stay ahead of selected, which
    // uses its bitmap.
    CCanvas(int width, int height, COLORREF cr, const Format& f = DdbFormat())
        : format(f), owned(MakeBitmap(f, width, height)), selected(owned.GetBitmap()), w(width),
          h(height)
    {
        FillWithColors(owned.GetBitmap(),
                       std::vector<COLORREF>(static_cast<size_t>(width * height), cr), width,
                       height);
    }
    HDC dc() const { return selected.dc(); }
    // Reads the bitmap itself rather than going through the context, so x and y are device
    // coordinates and neither a clip region nor a moved origin affects the result.
    COLORREF At(int x, int y) const { return StoredColor(owned.GetBitmap(), format, x, y); }
    // The pixels whose colour differs from cr.
    std::set<std::pair<int, int>> Differing(COLORREF cr) const
    {
        // A set holds each point once, so its size is the number of changed pixels. The colour
        // passed in must be one the format stores exactly; otherwise untouched pixels would count
        // as changed too.
        std::set<std::pair<int, int>> points;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (At(x, y) != cr)
                    points.insert({x, y});
            }
        }
        return points;
    }

    Format format;
    COwned owned;
    CSelected selected;
    int w, h;
};

// Selects a GDI object into a context for one scope and deletes it afterwards.
class CUsing {
public:
    CUsing(HDC hdc, HGDIOBJ h) : m_owner(h), m_selection(hdc, h) {}

private:
    // Declared before the selection so that it is destroyed after it: the context gets its former
    // object back first, and the object is then free to be deleted. Swapping the two members would
    // attempt the deletion while the object is still selected.
    CGdiObjectOwner m_owner;
    CDCSelection m_selection;
};

const COLORREF kWhite = RGB(255, 255, 255);

} // namespace

TEST_F(GdiDraw, GetPixelAndSetPixelStayInsideTheBitmap)
{
    const CCanvas canvas(4, 3, 0);
    EXPECT_EQ(GetPixel(canvas.dc(), 0, 0), 0u) << "pure black is 0";
    // One point just past each of the four sides. The last valid pixel of a 4 x 3 bitmap is (3,
    // 2), which is written further down.
    for (const POINT p : {POINT{-1, 0}, POINT{4, 0}, POINT{0, 3}, POINT{0, -1}}) {
        EXPECT_EQ(GetPixel(canvas.dc(), p.x, p.y), CLR_INVALID) << p.x << "," << p.y;
        EXPECT_EQ(SetPixel(canvas.dc(), p.x, p.y, kWhite), CLR_INVALID) << p.x << "," << p.y;
    }
    EXPECT_EQ(SetPixel(canvas.dc(), 3, 2, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(canvas.dc(), 3, 2), RGB(1, 2, 3));

    const CCanvas palette(2, 1, 0, kFormats[0]);
    // SetPixel returns the colour that was stored, not the one requested, so on a palette bitmap
    // the result can differ from the argument.
    EXPECT_EQ(SetPixel(palette.dc(), 1, 0, RGB(200, 190, 180)), kWhite) << "the nearest colour";
    EXPECT_EQ(GetPixel(palette.dc(), 1, 0), kWhite);
}

// Every line leaves its end point unpainted and paints one pixel per step of its longer axis,
// each within half a pixel of the ideal line.
TEST_F(GdiDraw, LineToLeavesTheEndPointUnpainted)
{
    struct Line {
        int x0, y0, x1, y1;
    };
    // Horizontal and vertical lines in both directions, two exact diagonals, slopes with either
    // axis the longer one, a line running backwards, and one of no length.
    const Line lines[] = {{2, 5, 12, 5},   {12, 5, 2, 5}, {4, 1, 4, 14}, {4, 14, 4, 1},
                          {1, 1, 9, 9},    {9, 1, 1, 9},  {0, 3, 15, 8}, {3, 0, 8, 15},
                          {15, 15, 2, 10}, {6, 6, 6, 6}};
    for (const Line& line : lines) {
        SCOPED_TRACE(testing::Message() << "(" << line.x0 << "," << line.y0 << ") -> (" << line.x1
                                        << "," << line.y1 << ")");
        const CCanvas canvas(16, 16, kWhite);
        CUsing pen(canvas.dc(), CreatePen(PS_SOLID, 1, 0));
        POINT previous{-1, -1};
        MoveToEx(canvas.dc(), line.x0, line.y0, nullptr);
        ASSERT_TRUE(LineTo(canvas.dc(), line.x1, line.y1));
        // MoveToEx hands out the position it replaces, which is how the test learns where LineTo
        // left it.
        MoveToEx(canvas.dc(), 0, 0, &previous);
        EXPECT_EQ(previous.x, line.x1) << "the end point becomes the current position";
        EXPECT_EQ(previous.y, line.y1);

        const std::set<std::pair<int, int>> painted = canvas.Differing(kWhite);
        const int dx = line.x1 - line.x0, dy = line.y1 - line.y0;
        // The longer axis advances one pixel per step and the end point is left out, so (0,3) to
        // (15,8) paints 15 pixels and the line from (6,6) to itself paints none.
        const int steps = std::max(std::abs(dx), std::abs(dy));
        EXPECT_EQ(painted.size(), static_cast<size_t>(steps));
        EXPECT_EQ(painted.count({line.x1, line.y1}), 0u) << "end point unpainted";
        // Without length the start is also the unpainted end point, so the check for a painted
        // start below would not hold, and there is no direction to divide by.
        if (steps == 0)
            continue;
        EXPECT_EQ(painted.count({line.x0, line.y0}), 1u) << "start point painted";
        for (const auto& [x, y] : painted) {
            const bool xMajor = std::abs(dx) >= std::abs(dy);
            // t is the fraction of the longer axis already covered. On the line (0,3) to (15,8),
            // the pixel at x 6 has t = 0.4 and an ideal y of 3 + 0.4 * 5 = 5. For lines running
            // backwards both operands are negative, so t still runs from 0 up to, but not
            // including, 1.
            const double t = xMajor ? double(x - line.x0) / dx : double(y - line.y0) / dy;
            const double ideal = xMajor ? line.y0 + t * dy : line.x0 + t * dx;
            EXPECT_GE(t, 0.0);
            EXPECT_LT(t, 1.0);
            // Half a pixel is allowed in full because a tie may round either way; the tiny
            // addition absorbs floating-point error.
            EXPECT_LE(std::fabs((xMajor ? y : x) - ideal), 0.5 + 1e-9) << x << "," << y;
        }
    }
}

TEST_F(GdiDraw, GridLinesOfTheMagnifiedViewLeaveTheLastColumnAndRowFree)
{
    const int m = 4, W = 8, H = 8;
    const CCanvas canvas(W, H, kWhite);
    CUsing pen(canvas.dc(), CreatePen(PS_SOLID, 1, RGB(128, 128, 128)));
    for (int x = 0; x <= W - 1; x += m) {
        MoveToEx(canvas.dc(), x, 0, nullptr);
        LineTo(canvas.dc(), x, H - 1);
    }
    for (int y = 0; y <= H - 1; y += m) {
        MoveToEx(canvas.dc(), 0, y, nullptr);
        LineTo(canvas.dc(), W - 1, y);
    }
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            // Lines start at columns and rows 0 and 4 and stop short of 7, their end coordinate.
            // So (4, 6) is grey, while (4, 7) and (0, 7) stay white although their columns carry a
            // line.
            const bool grey = (x % m == 0 && y < H - 1) || (y % m == 0 && x < W - 1);
            EXPECT_EQ(canvas.At(x, y), grey ? RGB(128, 128, 128) : kWhite) << x << "," << y;
        }
    }
}

TEST_F(GdiDraw, WidePenCoversTheRowsAroundTheLineOnce)
{
    const CCanvas canvas(16, 10, RGB(0x20, 0x40, 0x60));
    const std::vector<BYTE> before = PixelBytes(canvas.owned.GetBitmap());
    CUsing pen(canvas.dc(), CreatePen(PS_SOLID, 3, RGB(128, 128, 128)));
    // With XOR, a pixel painted twice within one line would return to its old colour and be
    // missing from the changed set, so overlapping strokes of the wide pen show up as holes.
    SetROP2(canvas.dc(), R2_XORPEN);
    MoveToEx(canvas.dc(), 3, 5, nullptr);
    LineTo(canvas.dc(), 11, 5);
    const std::set<std::pair<int, int>> painted = canvas.Differing(RGB(0x20, 0x40, 0x60));
    // The 8 columns from 3 to 10 must be covered in all three rows. The loop after this one limits
    // the rows but not the columns, which leaves the shape of the line's ends open.
    for (int x = 3; x < 11; ++x) {
        for (int y = 4; y <= 6; ++y)
            EXPECT_EQ(painted.count({x, y}), 1u) << x << "," << y;
    }
    for (const auto& [x, y] : painted) {
        EXPECT_GE(y, 4);
        EXPECT_LE(y, 6);
    }
    // LineTo moved the current position to (11, 5), so the start has to be set again for the
    // second pass to cover the same pixels.
    MoveToEx(canvas.dc(), 3, 5, nullptr);
    LineTo(canvas.dc(), 11, 5);
    EXPECT_EQ(PixelBytes(canvas.owned.GetBitmap()), before) << "XOR twice: each pixel painted once";
}

// The view's selection frame: a grey pen of width 3, NULL_BRUSH, R2_XORPEN. Drawn once it changes
// exactly the pixels within one pixel of the outline (XORing every value with the pen's value,
// on palette bitmaps the index); drawn twice it leaves the bitmap as it was.
TEST_F(GdiDraw, XorFrameDrawnTwiceLeavesEveryFormatAsItWas)
{
    const int W = 14, H = 11;
    // One frame lies wholly inside the 14 x 11 bitmap, one reaches past its left and bottom edges,
    // and one encloses a single pixel, so that its sides fall on top of each other.
    const RECT frames[] = {{3, 2, 10, 8}, {-2, 4, 6, 14}, {5, 5, 6, 6}};
    // The fixed seed gives the same bitmap contents on each run, so a failure can be repeated.
    std::mt19937 rng(17);
    for (const Format& f : kFormats) {
        for (const RECT& r : frames) {
            SCOPED_TRACE(testing::Message() << f.name << " frame " << r.left << "," << r.top << ","
                                            << r.right << "," << r.bottom);
            const CCanvas canvas(W, H, 0, f);
            DIBSECTION ds{};
            GetObject(canvas.owned.GetBitmap(), sizeof ds, &ds);
            LONG stride = ds.dsBm.bmWidthBytes;
            // A DIB section exposes its bits through GetObject. Where bmBits is null, the device
            // surface is used instead, and that call receives stride as well, because the fill
            // loop below depends on it.
            BYTE* bits =
                ds.dsBm.bmBits != nullptr
                    ? static_cast<BYTE*>(ds.dsBm.bmBits)
                    : static_cast<BYTE*>(GetDeviceBitmapSurface(canvas.owned.GetBitmap(), &stride));
            // Random bytes go straight into whole rows, padding included, so palette bitmaps start
            // with arbitrary indices. On a DDB each fourth byte is set to 0.
            for (LONG i = 0; i < stride * H; ++i)
                bits[i] = f.ddb && i % 4 == 3 ? 0 : static_cast<BYTE>(rng());
            const std::vector<BYTE> before = PixelBytes(canvas.owned.GetBitmap());

            CUsing pen(canvas.dc(), CreatePen(PS_SOLID, 3, RGB(128, 128, 128)));
            // With the null brush the inside of the rectangle stays as it is, which the
            // off-the-frame check relies on.
            const HGDIOBJ hOldBrush = SelectObject(canvas.dc(), GetStockObject(NULL_BRUSH));
            const int oldRop = SetROP2(canvas.dc(), R2_XORPEN);
            EXPECT_EQ(oldRop, R2_COPYPEN);
            ASSERT_TRUE(Rectangle(canvas.dc(), r.left, r.top, r.right, r.bottom));

            const int bpp = f.bits;
            const std::vector<BYTE> after = PixelBytes(canvas.owned.GetBitmap());
            std::set<DWORD> xors;
            for (int y = 0; y < H; ++y) {
                for (int x = 0; x < W; ++x) {
                    // (cx, cy) is the pixel of the rectangle nearest to (x, y), and equals it when
                    // the pixel lies inside. The right and bottom edges are exclusive, hence the -
                    // 1.
                    const int cx = std::clamp(x, int(r.left), int(r.right - 1));
                    const int cy = std::clamp(y, int(r.top), int(r.bottom - 1));
                    const bool inside = x == cx && y == cy;
                    // Inside, the distance is the number of steps to the closest side; outside, it
                    // is the larger of the two offsets, so corners count as square. For the frame
                    // 3,2,10,8, pixel (4, 4) has distance 1 and is on the frame, (5, 4) has 2 and
                    // is off it, and (2, 1) touches the corner at distance 1.
                    const int distance = inside ? std::min({x - int(r.left), int(r.right - 1) - x,
                                                            y - int(r.top), int(r.bottom - 1) - y})
                                                : std::max(std::abs(x - cx), std::abs(y - cy));
                    const bool onFrame = distance <= 1;
                    const DWORD oldValue = RawPixel(before.data(), W, H, bpp, f.topDown, x, y);
                    const DWORD newValue = RawPixel(after.data(), W, H, bpp, f.topDown, x, y);
                    if (!onFrame) {
                        ASSERT_EQ(newValue, oldValue) << "off the frame at " << x << "," << y;
                        continue;
                    }
                    // An unchanged value here would mean that the pixel was missed, or painted an
                    // even number of times, as could happen where two sides meet at a corner.
                    ASSERT_NE(newValue, oldValue) << "on the frame at " << x << "," << y;
                    // Old XOR new gives back the value the pen applied. Collected in a set, these
                    // values shrink to one element if the same value was used everywhere.
                    xors.insert(newValue ^ oldValue);
                }
            }
            ASSERT_EQ(xors.size(), 1u) << "one pen value XORed everywhere";
            const Model model = ModelOf(f);
            if (f.bits <= 8) {
                const COLORREF grey = model.Stored(RGB(128, 128, 128));
                const auto& pal = model.palette;
                // On palette bitmaps the pen's value is the index of the entry its grey maps to.
                // The model supplies that entry's colour, and the search turns it back into an
                // index.
                const auto it = std::find_if(pal.begin(), pal.end(), [&](const RGBQUAD& q) {
                    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue) == grey;
                });
                EXPECT_EQ(*xors.begin(), static_cast<DWORD>(it - pal.begin())) << "XOR on indices";
            } else {
                // With direct colour, the XORed bits read as a pixel must be the pen's own colour
                // as this format stores it.
                EXPECT_EQ(RawColor(model, *xors.begin()), model.Stored(RGB(128, 128, 128)));
            }

            ASSERT_TRUE(Rectangle(canvas.dc(), r.left, r.top, r.right, r.bottom));
            EXPECT_EQ(PixelBytes(canvas.owned.GetBitmap()), before);
            SetROP2(canvas.dc(), oldRop);
            SelectObject(canvas.dc(), hOldBrush);
        }
    }
}

TEST_F(GdiDraw, RectangleOutlinesWithThePenAndFillsTheInsideWithTheBrush)
{
    const COLORREF pen = RGB(10, 0, 0), brush = RGB(0, 20, 0);
    {
        const CCanvas canvas(10, 8, kWhite);
        CUsing usePen(canvas.dc(), CreatePen(PS_SOLID, 1, pen));
        CUsing useBrush(canvas.dc(), CreateSolidBrush(brush));
        ASSERT_TRUE(Rectangle(canvas.dc(), 2, 1, 7, 6));
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 10; ++x) {
                // The right and bottom edges are exclusive: 2,1,7,6 covers columns 2 to 6 and rows
                // 1 to 5. The outline takes the outermost of these, leaving columns 3 to 5 and
                // rows 2 to 4 to the brush.
                const bool in = x >= 2 && x < 7 && y >= 1 && y < 6;
                const bool edge = in && (x == 2 || x == 6 || y == 1 || y == 5);
                EXPECT_EQ(canvas.At(x, y), edge ? pen : in ? brush : kWhite) << x << "," << y;
            }
        }
    }
    {
        const CCanvas canvas(10, 8, kWhite);
        const HGDIOBJ hOldPen = SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
        CUsing useBrush(canvas.dc(), CreateSolidBrush(brush));
        ASSERT_TRUE(Rectangle(canvas.dc(), 2, 1, 7, 6));
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 10; ++x) {
                // The brush now fills columns 2 to 5 and rows 1 to 4. Column 6 and row 5, where
                // the pen's right and bottom sides would run, stay white.
                const bool in = x >= 2 && x < 6 && y >= 1 && y < 5;
                EXPECT_EQ(canvas.At(x, y), in ? brush : kWhite)
                    << "without a pen one pixel narrower and lower, at " << x << "," << y;
            }
        }
        SelectObject(canvas.dc(), hOldPen);
    }
}

// Each drawing call, run once without a clip region and once with two excluded rectangles (one
// reaching past the bitmap), paints the same pixels except inside the excluded ones.
TEST_F(GdiDraw, EveryDrawingCallStaysOutOfExcludedRectangles)
{
    const int W = 16, H = 12;
    const COLORREF paper = RGB(0x11, 0x22, 0x33);
    const CCanvas source(4, 3, RGB(0xAA, 0, 0));
    struct Call {
        const char* name;
        std::function<void(HDC)> draw;
    };
    const Call calls[] = {
        {"StretchBlt",
         [&](HDC dc) { StretchBlt(dc, 0, 0, W, H, source.dc(), 0, 0, 4, 3, SRCCOPY); }},
        {"ExtTextOut opaque",
         [](HDC dc) {
             SetBkColor(dc, RGB(0, 0x99, 0));
             // Reaches past the bitmap on all four sides, so this call is also cut off at the
             // bitmap's edges.
             const RECT all{-5, -5, 40, 40};
             ExtTextOut(dc, 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
         }},
        {"Rectangle",
         [](HDC dc) {
             const HGDIOBJ hBrush = SelectObject(dc, GetStockObject(GRAY_BRUSH));
             Rectangle(dc, 1, 1, 15, 11);
             SelectObject(dc, hBrush);
         }},
        {"LineTo",
         [](HDC dc) {
             MoveToEx(dc, 0, 0, nullptr);
             // The diagonal runs through both excluded rectangles, for instance at (4, 3) and (12,
             // 9), whereas the horizontal line at row 6 passes between them and must come out
             // whole.
             LineTo(dc, 16, 12);
             MoveToEx(dc, 0, 6, nullptr);
             LineTo(dc, 16, 6);
         }},
        {"SetPixel",
         [&](HDC dc) {
             for (int y = 0; y < H; ++y) {
                 for (int x = 0; x < W; ++x)
                     SetPixel(dc, x, y, RGB(0, 0, 0xEE));
             }
         }},
    };
    // The first rectangle leaves a hole and the second cuts off a corner, so what remains is not a
    // single rectangle after either step and both calls report COMPLEXREGION.
    const RECT excluded[] = {{3, 2, 7, 5}, {12, 8, 30, 30}};
    for (const Call& call : calls) {
        SCOPED_TRACE(call.name);
        const CCanvas free(W, H, paper);
        // The unclipped run serves as the reference, so the test needs no knowledge of the exact
        // pixels each call paints.
        call.draw(free.dc());
        const CCanvas clipped(W, H, paper);
        for (const RECT& r : excluded)
            EXPECT_EQ(ExcludeClipRect(clipped.dc(), r.left, r.top, r.right, r.bottom),
                      COMPLEXREGION);
        call.draw(clipped.dc());
        int changed = 0;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                bool out = false;
                for (const RECT& r : excluded)
                    out = out || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
                ASSERT_EQ(Hex(clipped.At(x, y)), Hex(out ? paper : free.At(x, y))) << x << "," << y;
                // Counts pixels that the reference run changed outside the excluded areas. Without
                // this, a call that draws nothing would pass, as both canvases would still match.
                changed += free.At(x, y) != paper && !out;
            }
        }
        EXPECT_GT(changed, 0) << "the call painted outside the excluded rectangles";
    }
}

// The scroll view's paint context: the viewport origin moves logical (5, 3) to device (0, 0);
// clip calls and the clip box work in logical coordinates.
TEST_F(GdiDraw, ClipRegionAndClipBoxFollowTheViewportOrigin)
{
    const CCanvas canvas(20, 10, kWhite);
    const HDC dc = canvas.dc();
    RECT box{};
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 20);
    EXPECT_EQ(box.bottom, 10);

    // Starts away from (0, 0), so the check below shows that the call really wrote the old origin.
    POINT previous{1, 1};
    ASSERT_TRUE(SetViewportOrgEx(dc, -5, -3, &previous));
    EXPECT_EQ(previous.x, 0);
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    // The 20 x 10 bitmap is unchanged, but its device corner (0, 0) is now logical (5, 3) and its
    // far corner is logical (25, 13).
    EXPECT_EQ((std::vector<LONG>{box.left, box.top, box.right, box.bottom}),
              (std::vector<LONG>{5, 3, 25, 13}));

    // Removes device columns 0 to 4 over the full height. What is left is still one rectangle,
    // hence SIMPLEREGION rather than COMPLEXREGION.
    EXPECT_EQ(ExcludeClipRect(dc, 5, 3, 10, 13), SIMPLEREGION);
    GetClipBox(dc, &box);
    EXPECT_EQ((std::vector<LONG>{box.left, box.top, box.right, box.bottom}),
              (std::vector<LONG>{10, 3, 25, 13}));
    EXPECT_EQ(GetPixel(dc, 6, 4), CLR_INVALID) << "excluded";

    EXPECT_EQ(IntersectClipRect(dc, 12, 4, 14, 6), SIMPLEREGION);
    GetClipBox(dc, &box);
    EXPECT_EQ((std::vector<LONG>{box.left, box.top, box.right, box.bottom}),
              (std::vector<LONG>{12, 4, 14, 6}));
    EXPECT_EQ(SetPixel(dc, 12, 4, 0), 0u);
    EXPECT_EQ(canvas.At(7, 1), 0u) << "logical (12, 4) is device (7, 1)";
    // The right edge of the clip rectangle is exclusive, so column 14 is already outside.
    EXPECT_EQ(SetPixel(dc, 14, 4, 0), CLR_INVALID);

    // The same through the window origin.
    ASSERT_TRUE(SetViewportOrgEx(dc, 0, 0, nullptr));
    // A window origin is subtracted where a viewport origin is added, so (5, 3) here gives the
    // same mapping as the viewport origin (-5, -3) did, and the clip box reads the same left edge
    // again.
    ASSERT_TRUE(SetWindowOrgEx(dc, 5, 3, nullptr));
    GetClipBox(dc, &box);
    EXPECT_EQ(box.left, 12);

    // The excluded area covers the entire remaining clip rectangle, so nothing paintable is left
    // until the clip region is removed below.
    EXPECT_EQ(ExcludeClipRect(dc, 0, 0, 100, 100), NULLREGION);
    EXPECT_EQ(GetClipBox(dc, &box), NULLREGION);
    EXPECT_EQ(SelectClipRgn(dc, nullptr), SIMPLEREGION) << "no clip region: the whole bitmap";
    GetClipBox(dc, &box);
    EXPECT_EQ((std::vector<LONG>{box.left, box.top, box.right, box.bottom}),
              (std::vector<LONG>{5, 3, 25, 13}));
}

namespace {

// A renderer of fixed boxes: every character is 4 x 6 pixels and shows as a 2 x 4 bar of the
// text colour at (1, 1) of its cell.
class CBoxRenderer : public ITextRenderer {
public:
    SIZE MeasureText(LPCSTR, int nCount) override { return SIZE{4 * nCount, 6}; }
    void DrawText(const TextSurface& surface, int x, int y, LPCSTR, int nCount,
                  COLORREF crText) override
    {
        ++calls;
        for (int c = 0; c < nCount; ++c) {
            for (int j = 1; j <= 4; ++j) {
                for (int i = 1; i <= 2; ++i) {
                    const int px = x + 4 * c + i, py = y + j;
                    // The bar is written straight into the surface's memory, so a pixel outside it
                    // must be skipped before the pointer is formed.
                    if (px < 0 || py < 0 || px >= surface.nWidth || py >= surface.nHeight)
                        continue;
                    BYTE* p = surface.pBits + py * surface.nStride + 4 * px;
                    // Each pixel takes four bytes, with blue first, then green and red; the fourth
                    // byte is left as it was.
                    p[0] = GetBValue(crText), p[1] = GetGValue(crText), p[2] = GetRValue(crText);
                }
            }
        }
    }
    int calls = 0;
};

// Installs a renderer for one scope.
class CInstalled {
public:
    // SetTextRenderer returns the renderer it replaces, and the destructor puts that one back, so
    // scopes can nest. The pointer is not owned: the renderer must be declared before this object
    // so that it outlives the installation.
    explicit CInstalled(ITextRenderer* p) : m_pPrevious(SetTextRenderer(p)) {}
    ~CInstalled() { SetTextRenderer(m_pPrevious); }
    // A copy would restore the previous renderer a second time, possibly while another one is
    // meant to be active.
    CInstalled(const CInstalled&) = delete;
    CInstalled& operator=(const CInstalled&) = delete;

private:
    ITextRenderer* m_pPrevious;
};

} // namespace

TEST_F(GdiDraw, TabbedTextOutWithoutARendererDrawsNothingAndSaysSo)
{
    // The test depends on no renderer being installed, so one left behind by another test stops it
    // here rather than causing a misleading result later.
    ASSERT_EQ(GetTextRenderer(), nullptr);
    const CCanvas canvas(20, 10, kWhite);
    EXPECT_EQ(TabbedTextOut(canvas.dc(), 1, 1, "Seconds", 7, 0, nullptr, 0), 0);
    EXPECT_TRUE(canvas.Differing(kWhite).empty());
}

TEST_F(GdiDraw, TabbedTextOutDrawsThroughTheRendererAndReturnsItsBox)
{
    CBoxRenderer renderer;
    CInstalled installed(&renderer);
    const COLORREF paper = RGB(1, 2, 3), back = RGB(0, 0, 90), ink = RGB(200, 0, 0);
    {
        const CCanvas canvas(16, 8, paper);
        SetBkColor(canvas.dc(), back);
        SetTextColor(canvas.dc(), ink);
        const LONG extent = TabbedTextOut(canvas.dc(), 2, 1, "abc", 3, 0, nullptr, 0);
        // The low word holds the width, three characters of 4 pixels, and the high word the
        // height.
        EXPECT_EQ(LOWORD(extent), 12);
        EXPECT_EQ(HIWORD(extent), 6);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 16; ++x) {
                const bool inBox = x >= 2 && x < 14 && y >= 1 && y < 7;
                // cx is the column within a 4-pixel cell. At (7, 2) it is 5 % 4 = 1 and cy is 1,
                // so the pixel belongs to the bar of b. Left of the box cx may be negative, but
                // inBox already rules those pixels out.
                const int cx = (x - 2) % 4, cy = y - 1;
                const bool glyph = inBox && cx >= 1 && cx <= 2 && cy >= 1 && cy <= 4;
                EXPECT_EQ(canvas.At(x, y), glyph ? ink : inBox ? back : paper) << x << "," << y;
            }
        }
    }
    {
        // Transparent: only the glyphs change; an excluded rectangle keeps its pixels.
        const CCanvas canvas(16, 8, paper);
        SetBkMode(canvas.dc(), TRANSPARENT);
        SetTextColor(canvas.dc(), ink);
        // The text starts at x 2, so the excluded columns 0 to 5 hide exactly the cell of a, and b
        // and c remain whole.
        ExcludeClipRect(canvas.dc(), 0, 0, 6, 8);
        TabbedTextOut(canvas.dc(), 2, 1, "abc", 3, 0, nullptr, 0);
        for (const auto& [x, y] : canvas.Differing(paper)) {
            EXPECT_GE(x, 6);
            EXPECT_EQ(canvas.At(x, y), ink);
        }
        EXPECT_EQ(canvas.Differing(paper).size(), 2u * 8u) << "two glyphs of 2 x 4 left";
    }
    {
        // A tab advances to the next multiple of 8 average widths (8 x 4 pixels) from the origin.
        const CCanvas canvas(80, 8, paper);
        const LONG extent = TabbedTextOut(canvas.dc(), 0, 0, "a\tb", 3, 0, nullptr, 0);
        // a ends at 4, the tab moves on to 32, and b adds its 4 pixels, which gives 36.
        EXPECT_EQ(LOWORD(extent), 36);
        EXPECT_EQ(canvas.At(33, 1), 0u) << "b starts at 32";
        const INT stops[] = {10};
        // A given tab stop replaces the default spacing: b starts at 10 and ends at 14.
        EXPECT_EQ(LOWORD(TabbedTextOut(canvas.dc(), 0, 0, "a\tb", 3, 1, stops, 0)), 14);
    }
}

TEST_F(GdiDraw, SelectionReturnsWhatItReplacesAndProtectsSelectedObjects)
{
    const HDC a = CreateCompatibleDC(nullptr);
    const HDC b = CreateCompatibleDC(a);
    ASSERT_NE(b, nullptr);
    const HBITMAP hBitmap = CreateBitmap(2, 2, 1, 32, nullptr);
    const HGDIOBJ hDefault = SelectObject(a, hBitmap);
    ASSERT_NE(hDefault, nullptr) << "a new context holds a default bitmap";
    EXPECT_EQ(SelectObject(b, hBitmap), nullptr) << "a bitmap is selected into one context";
    SetLastError(0);
    EXPECT_FALSE(DeleteObject(hBitmap)) << "selected objects are not deleted";
    // The handle is valid but in use, so the error differs from the ERROR_INVALID_HANDLE that
    // deleted or foreign handles give.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    const HPEN hPen = CreatePen(PS_SOLID, 3, 0);
    const HGDIOBJ hStockPen = SelectObject(a, hPen);
    EXPECT_EQ(hStockPen, GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(b, hPen), GetStockObject(BLACK_PEN)) << "pens go into many contexts";
    EXPECT_EQ(SelectObject(a, GetStockObject(NULL_BRUSH)), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(a, hDefault), hBitmap);
    EXPECT_TRUE(DeleteObject(GetStockObject(NULL_BRUSH))) << "stock objects ignore deletion";
    EXPECT_EQ(GetObjectType(GetStockObject(NULL_BRUSH)), static_cast<DWORD>(OBJ_BRUSH));

    // The bitmap returned is the same one that a held at first, so the default bitmap is shared
    // between contexts and exempt from the rule of one context per bitmap.
    EXPECT_EQ(SelectObject(b, hBitmap), hDefault) << "free again once deselected";
    EXPECT_TRUE(DeleteDC(b)) << "deleting a context releases what it holds";
    EXPECT_TRUE(DeleteObject(hBitmap));
    // Deleting b released its hold on the pen, but a still has it selected. The stock pen has to
    // go back into a before the pen can be deleted.
    SelectObject(a, hStockPen);
    EXPECT_TRUE(DeleteObject(hPen));
    EXPECT_TRUE(DeleteDC(a));
    EXPECT_EQ(CreatePen(2 /* PS_DOT */, 1, 0), nullptr);
}

// A null, a deleted, a made-up handle and a handle of another kind all fail cleanly.
TEST_F(GdiDraw, BadHandlesFailWithInvalidHandle)
{
    // Further objects are created after these deletions, and the deleted handles must still be
    // recognised as invalid. If a new object received the same handle value, the calls below would
    // reach a live object.
    const HBITMAP hDeleted = CreateBitmap(1, 1, 1, 32, nullptr);
    DeleteObject(hDeleted);
    const HDC hDeletedDC = CreateCompatibleDC(nullptr);
    DeleteDC(hDeletedDC);
    const HPEN hPen = CreatePen(PS_SOLID, 1, 0);
    const HDC hdc = CreateCompatibleDC(nullptr);
    const HBITMAP hGood = CreateBitmap(1, 1, 1, 32, nullptr);

    const HBITMAP badBitmaps[] = {nullptr, hDeleted, reinterpret_cast<HBITMAP>(0x5A5A0000),
                                  reinterpret_cast<HBITMAP>(hdc)};
    const HDC badContexts[] = {nullptr, hDeletedDC, reinterpret_cast<HDC>(0x5A5A0000),
                               reinterpret_cast<HDC>(hGood)};
    BYTE buffer[64] = {};
    Info info = MakeInfo(kFormats[5], 1, 1);
    for (const HBITMAP h : badBitmaps) {
        SCOPED_TRACE(testing::Message() << "bitmap " << h);
        // The lambdas capture h by reference and are rebuilt for each handle. Each one turns its
        // function's own failure value, 0, null or FALSE, into true, so one loop can check them
        // all.
        const std::pair<const char*, std::function<bool()>> calls[] = {
            {"GetObject", [&] { return GetObject(h, sizeof buffer, buffer) == 0; }},
            {"GetDIBits", [&] { return GetDIBits(hdc, h, 0, 1, buffer, info.Get(), 0) == 0; }},
            {"SetDIBits", [&] { return SetDIBits(hdc, h, 0, 1, buffer, info.Get(), 0) == 0; }},
            {"SelectObject", [&] { return SelectObject(hdc, h) == nullptr; }},
            {"DeleteObject", [&] { return DeleteObject(h) == FALSE; }},
            {"GetDeviceBitmapSurface",
             [&] { return GetDeviceBitmapSurface(h, nullptr) == nullptr; }},
        };
        for (const auto& [name, call] : calls) {
            // Reset before each call, since the previous one has just left the same error code and
            // would hide a call that fails without setting it.
            SetLastError(0);
            EXPECT_TRUE(call()) << name;
            EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << name;
        }
    }
    // A pen where a bitmap belongs.
    const HBITMAP hPenAsBitmap = reinterpret_cast<HBITMAP>(hPen);
    SetLastError(0);
    EXPECT_EQ(GetDIBits(hdc, hPenAsBitmap, 0, 1, buffer, info.Get(), 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SetDIBits(hdc, hPenAsBitmap, 0, 1, buffer, info.Get(), 0), 0);
    EXPECT_EQ(GetDeviceBitmapSurface(hPenAsBitmap, nullptr), nullptr);
    EXPECT_EQ(GetObject(hPen, sizeof buffer, buffer), 0) << "only bitmaps are described";
    for (const HDC h : badContexts) {
        SCOPED_TRACE(testing::Message() << "context " << h);
        RECT box{};
        POINT p{};
        // BitBlt appears twice, with the bad context once as target and once as source. DeleteDC
        // must refuse the bitmap handle among the bad contexts, since hGood is still needed and is
        // deleted at the end.
        const std::pair<const char*, std::function<bool()>> calls[] = {
            {"GetPixel", [&] { return GetPixel(h, 0, 0) == CLR_INVALID; }},
            {"SelectObject", [&] { return SelectObject(h, hGood) == nullptr; }},
            {"LineTo", [&] { return LineTo(h, 1, 1) == FALSE; }},
            {"Rectangle", [&] { return Rectangle(h, 0, 0, 1, 1) == FALSE; }},
            {"BitBlt to", [&] { return BitBlt(h, 0, 0, 1, 1, hdc, 0, 0, SRCCOPY) == FALSE; }},
            {"BitBlt from", [&] { return BitBlt(hdc, 0, 0, 1, 1, h, 0, 0, SRCCOPY) == FALSE; }},
            {"ExcludeClipRect", [&] { return ExcludeClipRect(h, 0, 0, 1, 1) == ERROR; }},
            {"GetClipBox", [&] { return GetClipBox(h, &box) == ERROR; }},
            {"SetBkColor", [&] { return SetBkColor(h, 0) == CLR_INVALID; }},
            {"SetROP2", [&] { return SetROP2(h, R2_XORPEN) == 0; }},
            {"MoveToEx", [&] { return MoveToEx(h, 0, 0, &p) == FALSE; }},
            {"GetDIBits", [&] { return GetDIBits(h, hGood, 0, 1, buffer, info.Get(), 0) == 0; }},
            {"TabbedTextOut", [&] { return TabbedTextOut(h, 0, 0, "x", 1, 0, nullptr, 0) == 0; }},
            {"DeleteDC", [&] { return DeleteDC(h) == FALSE; }},
        };
        for (const auto& [name, call] : calls) {
            SetLastError(0);
            EXPECT_TRUE(call()) << name;
            EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << name;
        }
    }
    // A null context is accepted here, as the setup above shows, so a deleted one is used to make
    // the call fail.
    EXPECT_EQ(CreateCompatibleDC(hDeletedDC), nullptr);
    DeleteObject(hGood);
    DeleteDC(hdc);
    DeleteObject(hPen);
}

TEST_F(GdiDraw, ExtTextOutFillsItsRectangleAndClipsTextToIt)
{
    const COLORREF paper = RGB(1, 2, 3), back = RGB(0, 0, 90), ink = RGB(200, 0, 0);
    const CCanvas canvas(16, 8, paper);
    SetBkColor(canvas.dc(), back);
    SetTextColor(canvas.dc(), ink);
    const RECT fill{1, 1, 4, 3};
    EXPECT_TRUE(ExtTextOut(canvas.dc(), 0, 0, ETO_OPAQUE, &fill, nullptr, 0, nullptr));
    // The rectangle 1,1,4,3 excludes its right and bottom edges, which leaves 3 x 2 pixels.
    // Filling works without a renderer because no text is passed.
    EXPECT_EQ(canvas.Differing(paper).size(), 6u);
    EXPECT_EQ(canvas.At(3, 2), back);
    EXPECT_FALSE(ExtTextOut(canvas.dc(), 0, 0, 0, nullptr, "ab", 2, nullptr))
        << "text without a renderer";

    CBoxRenderer renderer;
    CInstalled installed(&renderer);
    SetBkMode(canvas.dc(), TRANSPARENT);
    // Drawn at x 4, a has its bar in columns 5 and 6, left of this rectangle. The earlier fill
    // stopped at column 3, so the columns checked below still held the paper colour before this
    // call.
    const RECT clip{8, 0, 10, 8};
    EXPECT_TRUE(ExtTextOut(canvas.dc(), 4, 0, ETO_CLIPPED, &clip, "ab", 2, nullptr));
    // "b" covers x 9..10 of its cell at 8; only x 9 lies inside the clip rectangle.
    for (int y = 1; y <= 4; ++y) {
        EXPECT_EQ(canvas.At(9, y), ink) << y;
        EXPECT_EQ(canvas.At(10, y), paper) << y;
        EXPECT_EQ(canvas.At(5, y), paper) << "a lies outside the clip rectangle, at row " << y;
    }
}
