// Blits between bitmaps of every format, at factor 1, integer factors and a reduction, checked
// pixel by pixel against the plain colour model; sources partly outside, mirroring, overlap.
#include "GdiTestSupport.h"

using namespace gdi_test;

namespace {

class GdiBlit : public GdiTest {};

// A bitmap of the format holding the colours, selected into its own context.
struct CPicture {
    // The bitmap must exist before it can be selected, so owned is declared ahead of selected.
    // Destruction runs the other way: the selection ends first, which matters because DeleteObject
    // refuses a bitmap that is still selected.
    CPicture(const Format& f, int width, int height, const std::vector<COLORREF>& colors)
        : owned(MakeBitmap(f, width, height)), selected(owned.GetBitmap())
    {
        FillWithColors(owned.GetBitmap(), colors, width, height);
    }
    COwned owned;
    CSelected selected;
};

} // namespace

TEST_F(GdiBlit, StretchBltBetweenEveryPairOfFormatsMatchesTheModel)
{
    struct Size {
        int sw, sh, dw, dh;
    };
    // In order: factor 1, an enlargement by 3 across and 2 down, a halving, and an uneven
    // enlargement whose source pixels do not all cover equally many target pixels.
    const Size sizes[] = {{5, 4, 5, 4}, {5, 4, 15, 8}, {6, 4, 3, 2}, {4, 3, 7, 5}};
    const COLORREF background = RGB(0x12, 0x34, 0x56);
    for (const Size& size : sizes) {
        const std::vector<COLORREF> colors = RandomColors(size.sw * size.sh, 3);
        const int tw = size.dw + 2, th = size.dh + 2; // a border of one pixel stays untouched
        const std::vector<COLORREF> fill(static_cast<size_t>(tw * th), background);
        for (const Format& src : kFormats) {
            const CPicture source(src, size.sw, size.sh, colors);
            const Model srcModel = ModelOf(src);
            for (const Format& dst : kFormats) {
                SCOPED_TRACE(testing::Message()
                             << src.name << " -> " << dst.name << ", " << size.sw << "x" << size.sh
                             << " -> " << size.dw << "x" << size.dh);
                const CPicture target(dst, tw, th, fill);
                ASSERT_TRUE(StretchBlt(target.selected.dc(), 1, 1, size.dw, size.dh,
                                       source.selected.dc(), 0, 0, size.sw, size.sh, SRCCOPY));
                const Model dstModel = ModelOf(dst);
                for (int y = 0; y < th; ++y) {
                    for (int x = 0; x < tw; ++x) {
                        const bool inside = x >= 1 && x <= size.dw && y >= 1 && y <= size.dh;
                        // Even the untouched border is compared with the stored form of the
                        // background, since a format with few colours cannot hold the requested
                        // value exactly.
                        COLORREF expected = dstModel.Stored(background);
                        if (inside) {
                            // Integer division picks the source pixel, with no averaging. From
                            // width 4 to 7, the target columns 0 to 6 read source columns 0, 0, 1,
                            // 1, 2, 2, 3; from 6 to 3 they read 0, 2, 4.
                            const int sx = (x - 1) * size.sw / size.dw;
                            const int sy = (y - 1) * size.sh / size.dh;
                            // A colour is reduced twice: by the source format when the picture was
                            // filled, then by the target format during the copy. Applying just the
                            // target's reduction would expect precision that the source had
                            // already lost.
                            expected = dstModel.Stored(
                                srcModel.Stored(colors[static_cast<size_t>(sy * size.sw + sx)]));
                        }
                        ASSERT_EQ(Hex(StoredColor(target.owned.GetBitmap(), dst, x, y)),
                                  Hex(expected))
                            << "pixel " << x << "," << y;
                    }
                }
            }
        }
    }
}

TEST_F(GdiBlit, IntegerFactorPaintsEachSourcePixelAsABlock)
{
    const Format& ddb = DdbFormat();
    const std::vector<COLORREF> colors = {RGB(1, 0, 0), RGB(2, 0, 0), RGB(3, 0, 0), RGB(4, 0, 0)};
    const CPicture source(ddb, 2, 2, colors);
    const CPicture target(ddb, 20, 20, std::vector<COLORREF>(400, 0));
    ASSERT_TRUE(
        StretchBlt(target.selected.dc(), 0, 0, 20, 20, source.selected.dc(), 0, 0, 2, 2, SRCCOPY));
    for (int y = 0; y < 20; ++y) {
        // The factor is 10 both ways, so (13, 4) lies in block column 1 of block row 0 and must
        // show colors[1].
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(GetPixel(target.selected.dc(), x, y), colors[(y / 10) * 2 + x / 10])
                << x << "," << y;
    }
}

TEST_F(GdiBlit, SourceOutsideItsBitmapLeavesTheDestinationUnchanged)
{
    const Format& f24 = kFormats[5];
    const CPicture source(f24, 3, 3, std::vector<COLORREF>(9, RGB(0, 0, 200)));
    const CPicture target(f24, 6, 6, std::vector<COLORREF>(36, RGB(50, 0, 0)));
    // Target (0, 0) would read source (-1, -1), which does not exist, while (1, 1) reads (0, 0)
    // and (3, 3) reads (2, 2). The 3 x 3 source therefore lands on columns and rows 1 to 3, and
    // the call still succeeds.
    ASSERT_TRUE(BitBlt(target.selected.dc(), 0, 0, 6, 6, source.selected.dc(), -1, -1, SRCCOPY));
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool fromSource = x >= 1 && x <= 3 && y >= 1 && y <= 3;
            EXPECT_EQ(GetPixel(target.selected.dc(), x, y),
                      fromSource ? RGB(0, 0, 200) : RGB(50, 0, 0))
                << x << "," << y;
        }
    }
}

TEST_F(GdiBlit, ExtentsOfOppositeSignsMirror)
{
    const Format& ddb = DdbFormat();
    const std::vector<COLORREF> colors = {RGB(1, 0, 0), RGB(2, 0, 0), RGB(3, 0, 0)};
    const CPicture source(ddb, 3, 1, colors);
    const CPicture target(ddb, 3, 1, std::vector<COLORREF>(3, 0));
    // A width of -3 starting at x 3 covers columns 2, 1 and 0 in that order, so the first source
    // pixel ends up rightmost.
    ASSERT_TRUE(
        StretchBlt(target.selected.dc(), 3, 0, -3, 1, source.selected.dc(), 0, 0, 3, 1, SRCCOPY));
    EXPECT_EQ(GetPixel(target.selected.dc(), 0, 0), RGB(3, 0, 0));
    EXPECT_EQ(GetPixel(target.selected.dc(), 1, 0), RGB(2, 0, 0));
    EXPECT_EQ(GetPixel(target.selected.dc(), 2, 0), RGB(1, 0, 0));
}

TEST_F(GdiBlit, CopyWithinOneBitmapHandlesOverlap)
{
    for (const Format& f : {kFormats[0], kFormats[2], DdbFormat()}) {
        SCOPED_TRACE(f.name);
        std::vector<COLORREF> colors;
        const Model model = ModelOf(f);
        // The expected colours are passed through the model first, so the later comparisons see
        // the values that the format really holds.
        for (int i = 0; i < 9; ++i)
            colors.push_back(model.Stored(i % 2 == 0 ? RGB(255, 255, 255) : 0));
        // The row becomes black, black, white, black, white and so on. A copy that read pixels it
        // had already overwritten would spread colors[0] along the whole row, and the white
        // expected at x 3 would be missing.
        colors[0] = model.Stored(0);
        const CPicture picture(f, 9, 1, colors);
        // Pixels 0 to 7 move to 1 to 8. Pixel 0 is read but lies outside the target, so it has to
        // keep its colour.
        ASSERT_TRUE(
            BitBlt(picture.selected.dc(), 1, 0, 8, 1, picture.selected.dc(), 0, 0, SRCCOPY));
        EXPECT_EQ(StoredColor(picture.owned.GetBitmap(), f, 0, 0), colors[0]);
        for (int x = 1; x < 9; ++x)
            EXPECT_EQ(StoredColor(picture.owned.GetBitmap(), f, x, 0), colors[x - 1]) << x;
    }
}

TEST_F(GdiBlit, OnlySourceCopyIsOffered)
{
    const Format& ddb = DdbFormat();
    const CPicture a(ddb, 2, 2, std::vector<COLORREF>(4, 0));
    const CPicture b(ddb, 2, 2, std::vector<COLORREF>(4, RGB(9, 9, 9)));
    // Clearing the last error keeps a code left by an earlier call from satisfying the check
    // below.
    SetLastError(0);
    EXPECT_FALSE(BitBlt(a.selected.dc(), 0, 0, 2, 2, b.selected.dc(), 0, 0, 0x00EE0086));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // The two bitmaps differ in colour, so a copy made despite the failure would show here.
    EXPECT_EQ(GetPixel(a.selected.dc(), 0, 0), 0u);
    EXPECT_TRUE(BitBlt(a.selected.dc(), 0, 0, 0, 2, b.selected.dc(), 0, 0, SRCCOPY))
        << "an empty extent copies nothing and succeeds";
    EXPECT_EQ(GetPixel(a.selected.dc(), 0, 0), 0u);
}
