// Bitmaps: DIB sections and DDBs, their descriptions, and the pixel exchange with DIBs of every
// format, checked against the plain colour model of GdiTestSupport.h.
#include "GdiTestSupport.h"

#include <algorithm>

using namespace gdi_test;

namespace {

// Adds nothing to GdiTest. It gives the bitmap tests a suite name of their own while they keep the
// common setup.
class GdiBitmap : public GdiTest {};

} // namespace

TEST_F(GdiBitmap, SectionsDescribeThemselvesAndRoundTripInTheirOwnFormat)
{
    // An odd width leaves padding at the depths below 32: seven pixels take 21 bytes at 24 bits,
    // stored in a row of 24. A stride computed without the padding would fail.
    const int W = 7, H = 5;
    // The seed is fixed, so each run uses the same bytes and a failure can be repeated.
    std::mt19937 rng(7);
    for (const Format& f : kFormats) {
        // A DDB has no bits pointer and no DIBSECTION to describe it. It has a test of its own
        // below.
        if (f.ddb)
            continue;
        SCOPED_TRACE(f.name);
        void* pBits = nullptr;
        const HBITMAP hSection = MakeBitmap(f, W, H, &pBits);
        ASSERT_NE(hSection, nullptr);
        ASSERT_NE(pBits, nullptr);

        DIBSECTION ds{};
        // The size passed selects the description: the full DIBSECTION here and the plain BITMAP
        // further down. A null buffer returns the size that the full description needs.
        ASSERT_EQ(GetObject(hSection, sizeof ds, &ds), static_cast<int>(sizeof ds));
        EXPECT_EQ(ds.dsBm.bmBits, pBits);
        EXPECT_EQ(ds.dsBm.bmWidth, W);
        EXPECT_EQ(ds.dsBm.bmHeight, H);
        EXPECT_EQ(ds.dsBm.bmBitsPixel, f.bits);
        EXPECT_EQ(ds.dsBm.bmWidthBytes, RowBytes(W, f.bits));
        EXPECT_EQ(ds.dsBmih.biSize, 40u);
        // The sign of biHeight carries the row order, whereas bmHeight above is positive for both
        // orders.
        EXPECT_EQ(ds.dsBmih.biHeight, f.topDown ? -H : H);
        EXPECT_EQ(ds.dsBmih.biCompression, f.compression);
        EXPECT_EQ(ds.dsBmih.biSizeImage, static_cast<DWORD>(RowBytes(W, f.bits) * H));
        if (f.compression == BI_BITFIELDS) {
            EXPECT_EQ(ds.dsBitfields[0], f.masks[0]);
            EXPECT_EQ(ds.dsBitfields[2], f.masks[2]);
        }
        BITMAP bm{};
        EXPECT_EQ(GetObject(hSection, sizeof bm, &bm), static_cast<int>(sizeof bm));
        EXPECT_EQ(bm.bmBits, pBits);
        EXPECT_EQ(GetObject(hSection, 0, nullptr), static_cast<int>(sizeof ds));

        // The random fill covers the padding as well as the pixels. The copies are therefore
        // compared pixel by pixel and not as whole blocks, since padding need not survive an
        // exchange.
        auto* bytes = static_cast<BYTE*>(pBits);
        for (DWORD i = 0; i < ds.dsBmih.biSizeImage; ++i)
            bytes[i] = static_cast<BYTE>(rng());

        // Read in the section's own format: the null-bits call completes header and table.
        const HDC hdc = CreateCompatibleDC(nullptr);
        // This one header serves the size query, the read and the write back, so all three use the
        // format completed by the first call.
        Info info = MakeInfo(f, W, H, false);
        ASSERT_NE(GetDIBits(hdc, hSection, 0, H, nullptr, info.Get(), DIB_RGB_COLORS), 0);
        EXPECT_EQ(info.Header().biSizeImage, ds.dsBmih.biSizeImage);
        if (f.bits <= 8) {
            const std::vector<RGBQUAD> palette = TestPalette(f.bits);
            // The length is the number of entries times 4, the size of an RGBQUAD, so the reserved
            // bytes have to match too.
            EXPECT_EQ(std::memcmp(info.Colors(), palette.data(), palette.size() * 4), 0)
                << "the section's own colour table";
        }
        std::vector<BYTE> copy(ds.dsBmih.biSizeImage);
        ASSERT_EQ(GetDIBits(hdc, hSection, 0, H, copy.data(), info.Get(), DIB_RGB_COLORS), H);

        // Written back into a fresh section of the same format, every value is unchanged.
        void* pOtherBits = nullptr;
        const HBITMAP hOther = MakeBitmap(f, W, H, &pOtherBits);
        ASSERT_EQ(SetDIBits(nullptr, hOther, 0, H, copy.data(), info.Get(), DIB_RGB_COLORS), H);
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                // Raw values are compared, not colours. Two equal colours at different table
                // indexes, or an unused bit that got lost, would go unnoticed in a comparison of
                // colours.
                const DWORD original = RawPixel(bytes, W, H, f.bits, f.topDown, x, y);
                ASSERT_EQ(RawPixel(copy.data(), W, H, f.bits, f.topDown, x, y), original)
                    << "read at " << x << "," << y;
                ASSERT_EQ(RawPixel(static_cast<BYTE*>(pOtherBits), W, H, f.bits, f.topDown, x, y),
                          original)
                    << "written at " << x << "," << y;
            }
        }
        DeleteDC(hdc);
        EXPECT_TRUE(DeleteObject(hOther));
        EXPECT_TRUE(DeleteObject(hSection));
    }
}

TEST_F(GdiBitmap, DeviceBitmapIsThirtyTwoBitsWithoutBitsAndReadsAsBitfields)
{
    // No section is selected into this context, so the bitmap created from it is a DDB in the
    // screen's format.
    const HDC hScreen = CreateCompatibleDC(nullptr);
    const HBITMAP hDdb = CreateCompatibleBitmap(hScreen, 3, 2);
    ASSERT_NE(hDdb, nullptr);

    DIBSECTION ds{};
    ASSERT_EQ(GetObjectA(hDdb, sizeof ds, &ds), static_cast<int>(sizeof(BITMAP)))
        << "a DDB fills only the BITMAP part";
    EXPECT_EQ(ds.dsBm.bmBits, nullptr);
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 32);
    EXPECT_EQ(ds.dsBm.bmPlanes, 1);
    EXPECT_EQ(ds.dsBm.bmWidth, 3);
    EXPECT_EQ(ds.dsBm.bmHeight, 2);
    // Three pixels of four bytes each make 12 bytes, which is already a multiple of four.
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 12);

    Info info;
    // Ten elements hold the 40-byte header and three more hold the colour masks, which GetDIBits
    // writes straight after the header for BI_BITFIELDS.
    info.storage.assign(13, 0);
    info.Header().biSize = 40;
    info.Header().biWidth = 3;
    info.Header().biHeight = 2;
    info.Header().biPlanes = 1;
    info.Header().biBitCount = 32;
    info.Header().biCompression = BI_BITFIELDS;
    // With null bits no pixels are transferred and the result is just nonzero. The call fills in
    // the masks and the image size, 2 rows of 12 bytes = 24.
    ASSERT_NE(GetDIBits(hScreen, hDdb, 0, 2, nullptr, info.Get(), DIB_RGB_COLORS), 0);
    EXPECT_EQ(info.Masks()[0], 0xFF0000u);
    EXPECT_EQ(info.Masks()[1], 0x00FF00u);
    EXPECT_EQ(info.Masks()[2], 0x0000FFu);
    EXPECT_EQ(info.Header().biSizeImage, 24u);

    // biBitCount 0 asks for the bitmap's own format.
    Info own;
    // Room for the header alone is enough here, because a bit count of 0 asks only for the header
    // to be filled in.
    own.storage.assign(10, 0);
    own.Header().biSize = 40;
    ASSERT_NE(GetDIBits(hScreen, hDdb, 0, 2, nullptr, own.Get(), DIB_RGB_COLORS), 0);
    EXPECT_EQ(own.Header().biBitCount, 32);
    EXPECT_EQ(own.Header().biWidth, 3);
    EXPECT_EQ(own.Header().biHeight, 2);
    EXPECT_EQ(own.Header().biSizeImage, 24u);

    // The window system reads the DDB's top-down blue-green-red rows directly.
    LONG stride = 0;
    auto* surface = static_cast<BYTE*>(GetDeviceBitmapSurface(hDdb, &stride));
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(stride, 12);
    // Row 1 starts at byte 12 and pixel 2 lies 8 bytes further, so blue is byte 20 and red byte
    // 22. Green, byte 21, stays 0, which the colour expected below relies on.
    surface[stride + 4 * 2 + 0] = 0x30; // (2, 1): blue
    surface[stride + 4 * 2 + 2] = 0x10; // red
    // GetPixel works on the bitmap selected into the context. The old one is put back before the
    // DDB is deleted, because GDI does not delete a bitmap while it is selected.
    const HGDIOBJ hOld = SelectObject(hScreen, hDdb);
    EXPECT_EQ(GetPixel(hScreen, 2, 1), RGB(0x10, 0, 0x30));
    EXPECT_EQ(GetPixel(hScreen, 0, 0), 0u) << "pure black is 0";
    SelectObject(hScreen, hOld);

    void* pBits = nullptr;
    const Format f24{"24", 24, BI_RGB, {0, 0, 0}, false, false};
    const HBITMAP hSection = MakeBitmap(f24, 2, 2, &pBits);
    EXPECT_EQ(GetDeviceBitmapSurface(hSection, &stride), nullptr) << "sections have bmBits";
    DeleteObject(hSection);
    DeleteObject(hDdb);
    DeleteDC(hScreen);
}

// GetDIBits from bitmaps of several formats into DIBs of every format: each pixel is the target
// format's nearest colour to the source's stored colour; palette targets get the source's table
// at its own depth and the default palette otherwise; masks are completed.
TEST_F(GdiBitmap, GetDIBitsConvertsIntoEveryFormat)
{
    const int W = 9, H = 4;
    // The colours run row by row from the top, so the one of pixel (x, y) is at y * W + x whatever
    // the row order of the bitmap.
    const std::vector<COLORREF> colors = RandomColors(W * H, 11);
    const HDC hdc = CreateCompatibleDC(nullptr);
    for (const Format& src : kFormats) {
        SCOPED_TRACE(std::string("from ") + src.name);
        const HBITMAP hSource = MakeBitmap(src, W, H);
        ASSERT_NE(hSource, nullptr);
        FillWithColors(hSource, colors, W, H);
        // The model predicts what the source keeps of each colour. The bitmap under test is not
        // asked for the expected values.
        const Model srcModel = ModelOf(src);
        for (const Format& dst : kFormats) {
            if (dst.ddb)
                continue;
            SCOPED_TRACE(std::string("to ") + dst.name);
            Info info = MakeInfo(dst, W, H, false);
            // The masks are cleared first, so the values found after the call can only come from
            // GetDIBits.
            if (dst.compression == BI_BITFIELDS)
                std::memset(info.Masks(), 0, 12);
            // The null-bits call has to come first: it supplies the table or the masks that give
            // the pixels their meaning, and the image size for which the buffer is allocated.
            ASSERT_NE(GetDIBits(hdc, hSource, 0, H, nullptr, info.Get(), DIB_RGB_COLORS), 0);
            // This model is built from the table or masks just reported. The pixels are then
            // judged by what a caller of GetDIBits would read into them.
            Model model;
            model.bits = dst.bits;
            if (dst.bits <= 8) {
                // A palette format has 1 << bits entries: 2, 16 or 256.
                model.palette.assign(info.Colors(), info.Colors() + (1 << dst.bits));
                if (src.bits == dst.bits && !src.ddb) {
                    EXPECT_EQ(std::memcmp(model.palette.data(), srcModel.palette.data(),
                                          model.palette.size() * 4),
                              0)
                        << "the source's own table at its depth";
                } else if (dst.bits == 1) {
                    EXPECT_EQ(info.Colors()[1].rgbRed, 255) << "default palette: black, white";
                }
            } else if (dst.compression == BI_BITFIELDS) {
                std::memcpy(model.masks, info.Masks(), 12);
                DWORD expected[3];
                // A source of the same depth hands over its own masks. From any other depth the
                // target gets the masks that a BI_RGB bitmap of its depth has.
                if (src.bits == dst.bits)
                    EffectiveMasks(src, expected);
                else
                    EffectiveMasks(Format{"", dst.bits, BI_RGB, {0, 0, 0}, false, false}, expected);
                EXPECT_EQ(model.masks[0], expected[0]);
                EXPECT_EQ(model.masks[1], expected[1]);
                EXPECT_EQ(model.masks[2], expected[2]);
            } else {
                EffectiveMasks(dst, model.masks);
            }
            // Checked with ASSERT because the buffer takes its size from this value, and the next
            // call writes H full rows into it.
            ASSERT_EQ(info.Header().biSizeImage, static_cast<DWORD>(RowBytes(W, dst.bits) * H));
            std::vector<BYTE> bits(info.Header().biSizeImage);
            ASSERT_EQ(GetDIBits(hdc, hSource, 0, H, bits.data(), info.Get(), DIB_RGB_COLORS), H);
            for (int y = 0; y < H; ++y) {
                for (int x = 0; x < W; ++x) {
                    // The expected colour is rounded twice, first to what the source could store
                    // and then to the target. Going from the original colour straight to the
                    // target could choose another neighbour.
                    const COLORREF stored = srcModel.Stored(colors[static_cast<size_t>(y * W + x)]);
                    const COLORREF expected = model.Stored(stored);
                    const COLORREF actual =
                        RawColor(model, RawPixel(bits.data(), W, H, dst.bits, dst.topDown, x, y));
                    ASSERT_EQ(Hex(actual), Hex(expected)) << "pixel " << x << "," << y;
                }
            }
        }
        DeleteObject(hSource);
    }
    DeleteDC(hdc);
}

// SetDIBits from DIBs of every format into bitmaps of every format.
TEST_F(GdiBitmap, SetDIBitsConvertsFromEveryFormat)
{
    const int W = 6, H = 3;
    std::mt19937 rng(5);
    for (const Format& src : kFormats) {
        if (src.ddb)
            continue;
        SCOPED_TRACE(std::string("from ") + src.name);
        Info info = MakeInfo(src, W, H);
        // Random raw bytes are valid in each format, since a palette of 1 << bits entries leaves
        // no index without a colour. The tests can thus cover values that no chosen colour would
        // produce.
        std::vector<BYTE> bits(static_cast<size_t>(RowBytes(W, src.bits)) * H);
        for (BYTE& b : bits)
            b = static_cast<BYTE>(rng());
        const Model srcModel = ModelOf(src);
        for (const Format& dst : kFormats) {
            SCOPED_TRACE(std::string("to ") + dst.name);
            const HBITMAP hTarget = MakeBitmap(dst, W, H);
            // SetDIBits needs no context when the colours are given as RGB, so null is passed. The
            // result is the number of lines, which has to be the full height.
            ASSERT_EQ(SetDIBits(nullptr, hTarget, 0, H, bits.data(), info.Get(), DIB_RGB_COLORS),
                      H);
            const Model dstModel = ModelOf(dst);
            for (int y = 0; y < H; ++y) {
                for (int x = 0; x < W; ++x) {
                    // The source pixel is decoded in the DIB's own row order. Both sides are then
                    // compared as colours at picture position (x, y), so source and target may
                    // store their rows in opposite orders.
                    const COLORREF given = RawColor(
                        srcModel, RawPixel(bits.data(), W, H, src.bits, src.topDown, x, y));
                    ASSERT_EQ(Hex(StoredColor(hTarget, dst, x, y)), Hex(dstModel.Stored(given)))
                        << "pixel " << x << "," << y;
                }
            }
            DeleteObject(hTarget);
        }
    }
}

namespace {

// How the DIB's colour table relates to the section's test palette in a SetDIBits case.
enum class Table { Same, Nudged, Reversed };

// A section format and the DIB format it exchanges rows with; row orders are set per trial.
struct OwnDepthCase {
    const char* name;
    Format section;
    Format dib;
    Table table;      // SetDIBits only: GetDIBits reports the section's own table
    bool keepsValues; // raw values copy unchanged; else they convert through their colours
};

// One exchange: the case, both row orders and the scan range asked for.
struct OwnDepthTrial {
    static constexpr int W = 13; // padding at every depth but 32, a part byte at 1 and 4 bits
    static constexpr int H = 5;
    // The pattern has both ones and zeros in it, so stray writes of either bit value can be
    // noticed.
    static constexpr BYTE kSentinel = 0xA5;

    Format section;
    Format dib;
    // Passed to the calls as they stand, and allowed to reach past the last line. The functions
    // below compute the part that exists.
    UINT start, count;

    int Bpp() const { return section.bits; }
    // One stride serves both the section and the DIB, because each case pairs two formats of the
    // same depth.
    int Stride() const { return RowBytes(W, section.bits); }
    size_t ImageBytes() const { return static_cast<size_t>(Stride()) * H; }
    UINT First() const { return std::min<UINT>(start, H); }
    // The sum is formed in size_t, where it cannot wrap as a UINT could. For start 3 and count 9
    // the end is min(12, 5) = 5, First is 3 and Lines is 2.
    UINT End() const { return static_cast<UINT>(std::min<size_t>(size_t{start} + count, H)); }
    int Lines() const { return static_cast<int>(End() - First()); }
    // The picture row (from the top) of the DIB's scan line s.
    int RowOfScan(UINT s) const { return dib.topDown ? int(s) : H - 1 - int(s); }
};

// Bit number bit of a row, counted from the most significant bit of its first byte.
bool RowBit(const BYTE* row, int bit) { return ((row[bit / 8] >> (7 - bit % 8)) & 1) != 0; }

// The bytes of picture row y (from the top) of rows of the given orientation.
const BYTE* PictureRow(const BYTE* bits, int stride, int height, bool topDown, int y)
{
    // The index is widened to size_t before it is multiplied by the stride. Row 0 of a bottom-up
    // image is the last one in memory.
    return bits + static_cast<size_t>(topDown ? y : height - 1 - y) * stride;
}

// The test palette, each entry's green nudged by one (every index still nearest to itself), or
// the palette reversed.
std::vector<RGBQUAD> CaseTable(WORD bits, Table table)
{
    std::vector<RGBQUAD> colors = TestPalette(bits);
    if (table == Table::Nudged) {
        // Flipping the lowest bit moves green by one and cannot leave the byte's range: 255
        // becomes 254, and 0 becomes 1.
        for (RGBQUAD& q : colors)
            q.rgbGreen = static_cast<BYTE>(q.rgbGreen ^ 1);
    } else if (table == Table::Reversed) {
        // Index i now names the colour that stood at the opposite end of the table, so a plain
        // copy of the raw values would give wrong colours.
        std::reverse(colors.begin(), colors.end());
    }
    return colors;
}

// Random bytes none of which is the sentinel, so that a byte written where none should be shows.
std::vector<BYTE> RandomBytesWithout(size_t count, BYTE sentinel, std::mt19937& rng)
{
    std::vector<BYTE> bytes(count);
    for (BYTE& b : bytes) {
        b = static_cast<BYTE>(rng());
        // The complement differs from the sentinel in each bit, so the replacement cannot be the
        // sentinel again: 0xA5 becomes 0x5A.
        if (b == sentinel)
            b = static_cast<BYTE>(~sentinel);
    }
    return bytes;
}

// A copied pixel: the source's raw value, or the target model's conversion of its colour.
void ExpectCopiedPixel(const OwnDepthCase& c, const Model& from, DWORD source, const Model& to,
                       DWORD actual, int x, int y)
{
    // Comparing raw values is the stricter test: it also fails if the copy went through colours
    // and landed on another index or changed an unused bit.
    if (c.keepsValues) {
        ASSERT_EQ(Hex(actual), Hex(source)) << "pixel " << x << "," << y;
    } else {
        // The source value is decoded by its own model and rounded by the target's, and the value
        // actually found is decoded for comparison. Equal colours are enough in this branch.
        ASSERT_EQ(Hex(RawColor(to, actual)), Hex(to.Stored(RawColor(from, source))))
            << "pixel " << x << "," << y;
    }
}

// GetDIBits from a section of random bytes into a buffer of sentinels: the lines of the range
// fill the buffer from its start, top-down; every other bit stays a sentinel bit and the
// section is unchanged.
void CheckGetDIBits(const OwnDepthCase& c, const OwnDepthTrial& t, HDC hdc, std::mt19937& rng)
{
    const int W = OwnDepthTrial::W, H = OwnDepthTrial::H;
    void* pBits = nullptr;
    const COwned section(MakeBitmap(t.section, W, H, &pBits));
    ASSERT_NE(pBits, nullptr);
    auto* sectionBits = static_cast<BYTE*>(pBits);
    // Since no byte of the section equals the sentinel, a whole byte copied to a place outside the
    // lines differs from the fill in at least one bit.
    const std::vector<BYTE> original = RandomBytesWithout(t.ImageBytes(), t.kSentinel, rng);
    std::memcpy(sectionBits, original.data(), t.ImageBytes());

    Info info = MakeInfo(t.dib, W, H, false);
    std::vector<BYTE> buffer(t.ImageBytes(), t.kSentinel);
    // The result counts the lines that exist in the range, not those asked for: start 3 with count
    // 9 returns 2.
    ASSERT_EQ(GetDIBits(hdc, section.GetBitmap(), t.start, t.count, buffer.data(), info.Get(),
                        DIB_RGB_COLORS),
              t.Lines());
    // The case's table plays no part in this direction. Both models have the test palette at 8
    // bits and below, so the comparison also holds for the nudged and reversed cases.
    const Model sectionModel = ModelOf(t.section);
    const Model dibModel = ModelOf(t.dib);
    for (int m = 0; m < H; ++m) {
        const BYTE* row = buffer.data() + static_cast<size_t>(m) * t.Stride();
        // Rows from Lines() on received nothing. For them the pixel loop is skipped and the bit
        // loop starts at bit 0, so the whole row has to hold sentinels.
        const bool copied = m < t.Lines();
        for (int x = 0; copied && x < W; ++x) {
            // Buffer row m holds scan First() + m. For start 1 in a bottom-up DIB, buffer row 0 is
            // scan 1 and so picture row 3. The section's pixel is then looked up in the section's
            // own row order.
            const int y = t.RowOfScan(t.First() + UINT(m));
            ExpectCopiedPixel(c, sectionModel,
                              RawPixel(sectionBits, W, H, t.Bpp(), t.section.topDown, x, y),
                              dibModel, RawPixel(row, W, 1, t.Bpp(), true, x, 0), x, m);
            // An ASSERT in ExpectCopiedPixel leaves only that function. Without this check the
            // loops would go on and report each later pixel as well.
            if (::testing::Test::HasFatalFailure())
                return;
        }
        // In a copied row the check starts after the last pixel. At 1 bit that is bit 13, in the
        // middle of the second byte, so writing that byte as a whole is detected.
        for (int bit = copied ? W * t.Bpp() : 0; bit < 8 * t.Stride(); ++bit)
            ASSERT_EQ(RowBit(row, bit), RowBit(&t.kSentinel, bit % 8))
                << "buffer row " << m << ", bit " << bit << " was written";
    }
    EXPECT_EQ(std::memcmp(sectionBits, original.data(), t.ImageBytes()), 0)
        << "GetDIBits changed the section";
}

// SetDIBits of random lines into a section of random bytes: the picture rows of the range get
// the lines' pixels; the other rows, and every bit after a row's last pixel, keep their bits.
void CheckSetDIBits(const OwnDepthCase& c, const OwnDepthTrial& t, std::mt19937& rng)
{
    const int W = OwnDepthTrial::W, H = OwnDepthTrial::H;
    void* pBits = nullptr;
    const COwned section(MakeBitmap(t.section, W, H, &pBits));
    ASSERT_NE(pBits, nullptr);
    auto* sectionBits = static_cast<BYTE*>(pBits);
    const std::vector<BYTE> original = RandomBytesWithout(t.ImageBytes(), t.kSentinel, rng);
    std::memcpy(sectionBits, original.data(), t.ImageBytes());

    Info info = MakeInfo(t.dib, W, H, false);
    const Model sectionModel = ModelOf(t.section);
    // Not const, because the case may replace the palette, so that the model decodes the lines
    // with the table passed to SetDIBits.
    Model dibModel = ModelOf(t.dib);
    if (t.dib.bits <= 8) {
        dibModel.palette = CaseTable(t.dib.bits, c.table);
        // The header gets the same table as the model. If the two differed, the expected colours
        // would belong to another DIB than the one passed in.
        std::memcpy(info.Colors(), dibModel.palette.data(), dibModel.palette.size() * 4);
    }
    if (c.table == Table::Nudged) {
        for (const RGBQUAD& q : dibModel.palette) {
            const COLORREF nudged = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
            // Checks a condition of the case itself: the section has to round each nudged colour
            // back to the entry it came from. Flipping the green bit again gives that entry, so
            // the index stays the same and raw values may be compared.
            ASSERT_EQ(Hex(sectionModel.Stored(nudged)), Hex(nudged ^ RGB(0, 1, 0)))
                << "the case needs every nudged entry nearest to its own index";
        }
    }
    // The first of these lines is scan First(), not scan 0. The buffer has room for a full image,
    // but the call reads no more than Lines() rows of it.
    const std::vector<BYTE> lines = RandomBytesWithout(t.ImageBytes(), t.kSentinel, rng);
    ASSERT_EQ(SetDIBits(nullptr, section.GetBitmap(), t.start, t.count, lines.data(), info.Get(),
                        DIB_RGB_COLORS),
              t.Lines());
    for (int y = 0; y < H; ++y) {
        // The inverse of RowOfScan: for a bottom-up DIB of five rows, picture row 3 is scan 1. The
        // scan depends on the DIB's row order alone, whatever the section's is.
        const UINT scan = t.dib.topDown ? UINT(y) : UINT(H - 1 - y);
        const bool copied = scan >= t.First() && scan < t.End();
        // The section's row is found by the section's own order. Mixing it up with the DIB's order
        // would go unnoticed only when the two agree.
        const BYTE* row = PictureRow(sectionBits, t.Stride(), H, t.section.topDown, y);
        const BYTE* before = PictureRow(original.data(), t.Stride(), H, t.section.topDown, y);
        const BYTE* line = lines.data() + static_cast<size_t>(scan - t.First()) * t.Stride();
        for (int x = 0; x < W; ++x) {
            const DWORD actual = RawPixel(row, W, 1, t.Bpp(), true, x, 0);
            if (copied) {
                ExpectCopiedPixel(c, dibModel, RawPixel(line, W, 1, t.Bpp(), true, x, 0),
                                  sectionModel, actual, x, y);
                if (::testing::Test::HasFatalFailure())
                    return;
            } else {
                ASSERT_EQ(Hex(actual), Hex(RawPixel(before, W, 1, t.Bpp(), true, x, 0)))
                    << "pixel " << x << "," << y << " is not in the range";
            }
        }
        // Runs for copied and other rows alike: the bits after the last pixel belong to the
        // section and have to survive even where the pixels are replaced.
        for (int bit = W * t.Bpp(); bit < 8 * t.Stride(); ++bit)
            ASSERT_EQ(RowBit(row, bit), RowBit(before, bit))
                << "row " << y << ", bit " << bit << " after the last pixel was written";
    }
}

} // namespace

// GetDIBits and SetDIBits between a section and a DIB of its own depth, in all four pairings of
// row order, for full and partial scan ranges, on rows with padding and (1 and 4 bits) a last
// byte the row covers only in part. Tables that keep every index, and masks written out that
// equal the defaults, copy values unchanged; other tables and masks convert. A wrong stride,
// row order or range, a copy of padding or of a whole last byte fails here.
TEST_F(GdiBitmap, CopiesInTheOwnDepthChangeOnlyThePixelsOfTheLinesCopied)
{
    const Format f1{"1", 1, BI_RGB, {0, 0, 0}, false, false};
    const Format f4{"4", 4, BI_RGB, {0, 0, 0}, false, false};
    const Format f8{"8", 8, BI_RGB, {0, 0, 0}, false, false};
    const Format f555{"16 5-5-5", 16, BI_RGB, {0, 0, 0}, false, false};
    const Format f555Fields{"16 5-5-5 fields",        16,    BI_BITFIELDS,
                            {0x7C00, 0x03E0, 0x001F}, false, false};
    const Format f565{"16 5-6-5", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, false, false};
    const Format f24{"24", 24, BI_RGB, {0, 0, 0}, false, false};
    const Format f32{"32", 32, BI_RGB, {0, 0, 0}, false, false};
    const Format f32Bgr{"32 BGR", 32,   BI_BITFIELDS, {0x000000FF, 0x0000FF00, 0x00FF0000},
                        false,    false};
    // The last field chooses the comparison. Between 5-5-5 and 5-6-5, for example, full green is
    // 0x03E0 on one side and 0x07E0 on the other, so a raw copy would be wrong although both are
    // 16 bits deep. In the BGR pair red and blue change places.
    const OwnDepthCase cases[] = {
        {"1", f1, f1, Table::Same, true},
        {"1, reversed table", f1, f1, Table::Reversed, false},
        {"4", f4, f4, Table::Same, true},
        {"4, nudged table", f4, f4, Table::Nudged, true},
        {"8", f8, f8, Table::Same, true},
        {"8, nudged table", f8, f8, Table::Nudged, true},
        {"8, reversed table", f8, f8, Table::Reversed, false},
        {"16 5-5-5", f555, f555, Table::Same, true},
        {"16 5-5-5, masks written out", f555, f555Fields, Table::Same, true},
        {"16 5-6-5", f565, f565, Table::Same, true},
        {"16 5-5-5, 5-6-5 DIB", f555, f565, Table::Same, false},
        {"24", f24, f24, Table::Same, true},
        {"32", f32, f32, Table::Same, true},
        {"32 BGR", f32Bgr, f32Bgr, Table::Same, true},
        {"32, BGR DIB", f32, f32Bgr, Table::Same, false},
    };
    const UINT ranges[][2] = {{0, OwnDepthTrial::H}, {1, 3}, {3, 9}};
    // One generator runs through all the trials, so they get different bytes, yet a run repeats
    // exactly as long as the order of the loops stays.
    std::mt19937 rng(23);
    const HDC hdc = CreateCompatibleDC(nullptr);
    for (const OwnDepthCase& c : cases) {
        for (const bool sectionTopDown : {false, true}) {
            for (const bool dibTopDown : {false, true}) {
                for (const auto& range : ranges) {
                    SCOPED_TRACE(testing::Message()
                                 << c.name << "; section "
                                 << (sectionTopDown ? "top-down" : "bottom-up") << ", DIB "
                                 << (dibTopDown ? "top-down" : "bottom-up") << ", scans "
                                 << range[0] << " + " << range[1]);
                    // The trial holds copies of the formats, so setting the row orders below
                    // leaves the case as it is for the next round.
                    OwnDepthTrial trial{c.section, c.dib, range[0], range[1]};
                    trial.section.topDown = sectionTopDown;
                    trial.dib.topDown = dibTopDown;
                    CheckGetDIBits(c, trial, hdc, rng);
                    CheckSetDIBits(c, trial, rng);
                    // A failed ASSERT ends only the helper it stands in. Stopping here keeps one
                    // broken case from being reported for up to 180 trials, and the context is
                    // still deleted.
                    if (HasFatalFailure()) {
                        DeleteDC(hdc);
                        return;
                    }
                }
            }
        }
    }
    DeleteDC(hdc);
}

// BitBlt between sections of one format, of a run that starts on a byte boundary and (1 and 4
// bits) ends inside a byte: the run's pixels change and no other bit does.
TEST_F(GdiBitmap, BlitInTheOwnFormatChangesOnlyTheRunsPixels)
{
    struct Case {
        const char* name;
        WORD bits;
        int srcX, dstX, count;
    };
    // In the first case, columns 8 to 20 fill byte 1 and five bits of byte 2, so three bits of
    // byte 2 must be kept. At 4 bits, columns 2 to 6 fill bytes 1 and 2 and the upper half of byte
    // 3.
    const Case cases[] = {
        {"1, 13 pixels to column 8", 1, 0, 8, 13}, {"1, 3 pixels from column 16 to 0", 1, 16, 0, 3},
        {"4, 5 pixels to column 2", 4, 0, 2, 5},   {"4, 1 pixel from column 4 to 6", 4, 4, 6, 1},
        {"8, 7 pixels to column 3", 8, 1, 3, 7},
    };
    // At 27 pixels the rows have padding at all three depths: 5 bits at 1 bit, 20 bits at 4 bits
    // and one byte at 8 bits.
    const int W = 27, H = 3, y = 1;
    std::mt19937 rng(31);
    for (const Case& c : cases) {
        for (const bool topDown : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (topDown ? ", top-down" : ", bottom-up"));
            const Format f{"", c.bits, BI_RGB, {0, 0, 0}, topDown, false};
            const int stride = RowBytes(W, c.bits);
            const size_t imageBytes = static_cast<size_t>(stride) * H;
            void* pSrc = nullptr;
            void* pDst = nullptr;
            const COwned source(MakeBitmap(f, W, H, &pSrc));
            const COwned target(MakeBitmap(f, W, H, &pDst));
            ASSERT_NE(pSrc, nullptr);
            ASSERT_NE(pDst, nullptr);
            std::vector<BYTE> srcBytes(imageBytes), original(imageBytes);
            // Source and target get separate random bytes, so pixels left alone and pixels copied
            // can be told apart.
            for (size_t i = 0; i < imageBytes; ++i)
                srcBytes[i] = static_cast<BYTE>(rng()), original[i] = static_cast<BYTE>(rng());
            std::memcpy(pSrc, srcBytes.data(), imageBytes);
            std::memcpy(pDst, original.data(), imageBytes);
            {
                // Each bitmap is selected into a context of its own for the blit. The block ends
                // both selections before the bits are examined through their pointers.
                CSelected from(source.GetBitmap());
                CSelected to(target.GetBitmap());
                ASSERT_TRUE(BitBlt(to.dc(), c.dstX, y, c.count, 1, from.dc(), c.srcX, y, SRCCOPY));
            }
            const auto* dst = static_cast<const BYTE*>(pDst);
            for (int x = 0; x < W; ++x) {
                const bool inRun = x >= c.dstX && x < c.dstX + c.count;
                // Inside the run a target column maps back to the source: with dstX 8 and srcX 0,
                // column 10 has to show source column 2. Outside it the old value is expected.
                const DWORD expected =
                    inRun ? RawPixel(srcBytes.data(), W, H, c.bits, topDown, c.srcX + x - c.dstX, y)
                          : RawPixel(original.data(), W, H, c.bits, topDown, x, y);
                ASSERT_EQ(RawPixel(dst, W, H, c.bits, topDown, x, y), expected) << "column " << x;
            }
            const BYTE* row = PictureRow(dst, stride, H, topDown, y);
            const BYTE* before = PictureRow(original.data(), stride, H, topDown, y);
            for (int bit = W * c.bits; bit < 8 * stride; ++bit)
                ASSERT_EQ(RowBit(row, bit), RowBit(before, bit)) << "padding bit " << bit;
            // Row 0 is compared as a whole, padding included. A blit that mistook the row order or
            // covered one row too many upwards would show here.
            EXPECT_EQ(std::memcmp(PictureRow(dst, stride, H, topDown, 0),
                                  PictureRow(original.data(), stride, H, topDown, 0), stride),
                      0)
                << "another row changed";
        }
    }
}

TEST_F(GdiBitmap, MasksGivenWithTheBitsAreUsedAsGiven)
{
    const Format f565{"16 5-6-5", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, true, false};
    const HBITMAP hDdb = CreateBitmap(2, 1, 1, 32, nullptr);
    // Both colours fit 5-6-5 without a remainder: 0xFF gives the full 31 in red, and 0xFC >> 2 =
    // 63 is the full green. The expected values are therefore the bare masks.
    FillWithColors(hDdb, {RGB(0xFF, 0, 0), RGB(0, 0xFC, 0)}, 2, 1);
    const HDC hdc = CreateCompatibleDC(nullptr);
    Info info = MakeInfo(f565, 2, 1);
    // Two 16-bit pixels make exactly the four bytes of one aligned row, so the array needs no
    // padding.
    WORD pixels[2] = {0, 0};
    // No null-bits call comes before this one: the masks already in the header have to decide the
    // layout.
    ASSERT_EQ(GetDIBits(hdc, hDdb, 0, 1, pixels, info.Get(), DIB_RGB_COLORS), 1);
    EXPECT_EQ(pixels[0], 0xF800);
    EXPECT_EQ(pixels[1], 0x07E0);
    DeleteDC(hdc);
    DeleteObject(hDdb);
}

// Scan lines count from the bottom of a bottom-up DIB and from the top of a top-down one; the
// first one asked for lands at the start of the buffer.
TEST_F(GdiBitmap, ScanLineRangesCountFromTheDibsFirstStoredRow)
{
    const int W = 1, H = 4;
    const HBITMAP hDdb = CreateBitmap(W, H, 1, 32, nullptr);
    // The blue value is the picture row plus one, so a byte found in the buffer tells which row it
    // came from.
    const std::vector<COLORREF> rows = {RGB(0, 0, 1), RGB(0, 0, 2), RGB(0, 0, 3), RGB(0, 0, 4)};
    FillWithColors(hDdb, rows, W, H);
    const HDC hdc = CreateCompatibleDC(nullptr);
    struct Case {
        bool topDown;
        UINT start, count;
        int copied;
        std::vector<BYTE> blues; // blue of each row in the buffer, in buffer order
    };
    // Bottom-up, scan 1 is picture row 2 with blue 3, and scan 2 is row 1 with blue 2. Start 3
    // with count 5 is cut to one line, the top row. A start of 4, equal to the height, copies
    // nothing and returns 0.
    const Case cases[] = {
        {false, 1, 2, 2, {3, 2}},      {true, 1, 2, 2, {2, 3}}, {false, 3, 5, 1, {1}},
        {true, 0, 4, 4, {1, 2, 3, 4}}, {false, 4, 1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.topDown ? "top-down" : "bottom-up") << " start "
                                        << c.start << " count " << c.count);
        const Format f{"24", 24, BI_RGB, {0, 0, 0}, c.topDown, false};
        Info info = MakeInfo(f, W, H);
        // One 24-bit pixel takes 3 bytes, padded to a row of 4, and blue comes first. Row i thus
        // shows its blue at 4 * i. The fill 0xEE is none of the blues in use.
        std::vector<BYTE> buffer(4 * H, 0xEE);
        EXPECT_EQ(GetDIBits(hdc, hDdb, c.start, c.count, buffer.data(), info.Get(), DIB_RGB_COLORS),
                  c.copied);
        for (size_t i = 0; i < c.blues.size(); ++i)
            EXPECT_EQ(buffer[4 * i], c.blues[i]) << "buffer row " << i;
        // If all four rows were copied, the index would lie just past the buffer, so the check is
        // made only for shorter results.
        if (c.blues.size() < 4) {
            EXPECT_EQ(buffer[4 * c.blues.size()], 0xEE) << "nothing beyond the lines copied";
        }
    }
    // SetDIBits writes only the lines it is given: bottom-up scan 0 is the bottom row.
    const Format f{"24", 24, BI_RGB, {0, 0, 0}, false, false};
    Info info = MakeInfo(f, W, H);
    const BYTE line[4] = {9, 0, 0, 0};
    EXPECT_EQ(SetDIBits(nullptr, hDdb, 0, 1, line, info.Get(), DIB_RGB_COLORS), 1);
    EXPECT_EQ(StoredColor(hDdb, DdbFormat(), 0, 3), RGB(0, 0, 9));
    // The neighbouring row still has the blue it was filled with, so the single line went to the
    // bottom row alone.
    EXPECT_EQ(StoredColor(hDdb, DdbFormat(), 0, 2), RGB(0, 0, 3));
    DeleteDC(hdc);
    DeleteObject(hDdb);
}

TEST_F(GdiBitmap, ColourTableIsReadAndWrittenThroughTheContext)
{
    const Format f4{"4", 4, BI_RGB, {0, 0, 0}, false, false};
    void* pBits = nullptr;
    const COwned section(MakeBitmap(f4, 2, 1, &pBits));
    static_cast<BYTE*>(pBits)[0] = 0x3F; // pixels 3 and 15
    CSelected selected(section.GetBitmap());
    ASSERT_TRUE(selected.ok());

    const std::vector<RGBQUAD> palette = TestPalette(4);
    RGBQUAD table[16] = {};
    EXPECT_EQ(GetDIBColorTable(selected.dc(), 0, 16, table), 16u);
    EXPECT_EQ(std::memcmp(table, palette.data(), sizeof table), 0);
    // Entries 14 and 15 are the last of sixteen, so five are asked for and two come back. A start
    // of 16 lies just past the table and gives 0.
    EXPECT_EQ(GetDIBColorTable(selected.dc(), 14, 5, table), 2u) << "up to the table's end";
    EXPECT_EQ(GetDIBColorTable(selected.dc(), 16, 1, table), 0u);

    // RGBQUAD stores blue, green, red and a reserved byte in this order, so 200 is the green part.
    const RGBQUAD green{0, 200, 0, 0};
    EXPECT_EQ(SetDIBColorTable(selected.dc(), 3, 1, &green), 1u);
    // The bits still hold index 3 for pixel (0, 0). It shows the new colour because the entry
    // changed and not the pixel.
    EXPECT_EQ(GetPixel(selected.dc(), 0, 0), RGB(0, 200, 0));

    const COwned ddb(CreateBitmap(1, 1, 1, 32, nullptr));
    CSelected withDdb(ddb.GetBitmap());
    EXPECT_EQ(GetDIBColorTable(withDdb.dc(), 0, 1, table), 0u) << "a DDB has no colour table";
    EXPECT_EQ(GetDIBColorTable(nullptr, 0, 1, table), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(GdiBitmap, CompatibleBitmapTakesTheSelectedSectionsFormat)
{
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        // The model bitmap is 2 x 2 and the new one 5 x 3, so a size taken from the selected
        // bitmap by mistake would be noticed.
        const COwned owned(MakeBitmap(f, 2, 2));
        CSelected model(owned.GetBitmap());
        const HBITMAP hCompatible = CreateCompatibleBitmap(model.dc(), 5, 3);
        ASSERT_NE(hCompatible, nullptr);
        DIBSECTION ds{};
        // The count is checked below, because it depends on the kind of bitmap: a DDB returns the
        // size of a BITMAP, a section that of a DIBSECTION.
        const int n = GetObject(hCompatible, sizeof ds, &ds);
        EXPECT_EQ(ds.dsBm.bmWidth, 5);
        EXPECT_EQ(ds.dsBm.bmHeight, 3);
        EXPECT_EQ(ds.dsBm.bmBitsPixel, f.bits);
        if (f.ddb) {
            EXPECT_EQ(n, static_cast<int>(sizeof(BITMAP)));
            EXPECT_EQ(ds.dsBm.bmBits, nullptr);
        } else {
            ASSERT_EQ(n, static_cast<int>(sizeof ds));
            EXPECT_NE(ds.dsBm.bmBits, nullptr);
            EXPECT_EQ(ds.dsBmih.biCompression, f.compression);
            // The row order is taken over with the format, although the height passed to
            // CreateCompatibleBitmap is positive.
            EXPECT_EQ(ds.dsBmih.biHeight, f.topDown ? -3 : 3);
            EXPECT_EQ(ds.dsBmih.biSizeImage, static_cast<DWORD>(RowBytes(5, f.bits) * 3));
            if (f.compression == BI_BITFIELDS) {
                EXPECT_EQ(ds.dsBitfields[1], f.masks[1]);
            }
            if (f.bits <= 8) {
                // A colour table is read through a context, so the new bitmap has to be selected.
                // The selection ends with this block, before DeleteObject is called on the bitmap.
                CSelected compatible(hCompatible);
                RGBQUAD table[256];
                // The full 256 entries are asked for at each depth, and the result has to be cut
                // to the 1 << bits entries the table has.
                const UINT count = GetDIBColorTable(compatible.dc(), 0, 256, table);
                ASSERT_EQ(count, 1u << f.bits);
                EXPECT_EQ(std::memcmp(table, TestPalette(f.bits).data(), count * 4), 0);
            }
        }
        DeleteObject(hCompatible);
    }
    // The last error is reset first, so that a value left by an earlier call cannot satisfy the
    // check below.
    SetLastError(0);
    EXPECT_EQ(CreateCompatibleBitmap(nullptr, 0, 4), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    const HBITMAP hScreenCompatible = CreateCompatibleBitmap(nullptr, 2, 2);
    BITMAP bm{};
    EXPECT_EQ(GetObject(hScreenCompatible, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmBits, nullptr) << "compatible with the screen: a DDB";
    DeleteObject(hScreenCompatible);
}

TEST_F(GdiBitmap, HeadersThePlatformCannotTakeAreRefused)
{
    struct Case {
        const char* what;
        DWORD size;
        LONG width, height;
        WORD planes, bits;
        DWORD compression;
        UINT usage;
        // The default lets the cases without masks leave this field out and pass zeros.
        DWORD masks[3] = {0, 0, 0};
    };
    // The case beyond 2 GiB multiplies out to 0x10000 * 0x10000 * 4 = 2^34 bytes, which is 0 in
    // 32-bit arithmetic. The size has to be tested in a wider type, or the header would look
    // acceptable.
    const Case cases[] = {
        {"2 bits", 40, 4, 4, 1, 2, BI_RGB, DIB_RGB_COLORS},
        // A fill value differing from the seed's yet stored as it made a fill that never ends.
        {"16-bit masks above bit 15",
         40,
         4,
         4,
         1,
         16,
         BI_BITFIELDS,
         DIB_RGB_COLORS,
         {0xFF0000, 0xFF00, 0}},
        {"3 bits", 40, 4, 4, 1, 3, BI_RGB, DIB_RGB_COLORS},
        {"core header", 12, 4, 4, 1, 8, BI_RGB, DIB_RGB_COLORS},
        {"two planes", 40, 4, 4, 2, 8, BI_RGB, DIB_RGB_COLORS},
        {"run-length", 40, 4, 4, 1, 8, BI_RLE8, DIB_RGB_COLORS},
        {"bitfields at 8 bits", 40, 4, 4, 1, 8, BI_BITFIELDS, DIB_RGB_COLORS},
        {"zero width", 40, 0, 4, 1, 8, BI_RGB, DIB_RGB_COLORS},
        {"negative width", 40, -4, 4, 1, 8, BI_RGB, DIB_RGB_COLORS},
        {"zero height", 40, 4, 0, 1, 8, BI_RGB, DIB_RGB_COLORS},
        {"beyond 2 GiB", 40, 0x10000, 0x10000, 1, 32, BI_RGB, DIB_RGB_COLORS},
        {"palette colours", 40, 4, 4, 1, 8, BI_RGB, DIB_PAL_COLORS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Info info;
        info.storage.assign(300, 0);
        info.Header() = BITMAPINFOHEADER{c.size, c.width, c.height, c.planes, c.bits, c.compression,
                                         0,      0,       0,        0,        0};
        // The masks go straight after the header, where a palette format would have its colour
        // table. For cases without masks this writes zeros over zeros.
        std::memcpy(info.Masks(), c.masks, sizeof c.masks);
        // Starts as a valid pointer, so the check below proves that a refused call sets it to null
        // and does not just leave it alone.
        void* pBits = &info;
        SetLastError(0);
        EXPECT_EQ(CreateDIBSection(nullptr, info.Get(), c.usage, &pBits, nullptr, 0), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        EXPECT_EQ(pBits, nullptr);
    }
    EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(CreateBitmap(2, 2, 1, 8, nullptr), nullptr) << "DDBs have the screen's format only";
}

namespace {

// An 8 x 2 1-bit packed DIB, bottom-up, black (index 0) where the row has 'X'.
std::vector<BYTE> MaskDib(const char* top, const char* bottom)
{
    // The header takes 40 bytes, the two colours 8, and the two rows 4 each, since eight pixels
    // fill one byte and the row is padded to four: 56 in all.
    std::vector<BYTE> dib(40 + 8 + 8, 0);
    BITMAPINFOHEADER h{40, 8, 2, 1, 1, BI_RGB, 8, 0, 0, 2, 0};
    std::memcpy(dib.data(), &h, sizeof h);
    const RGBQUAD colors[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    std::memcpy(dib.data() + 40, colors, sizeof colors);
    // The lower row comes first, because a positive height in the header means that the rows are
    // stored bottom-up.
    const char* rows[2] = {bottom, top};
    for (int r = 0; r < 2; ++r) {
        BYTE bits = 0;
        // The leftmost pixel is the highest bit. An 'X' leaves its bit at 0, the index of black,
        // and other characters set it: "X.X.X.X." becomes 0x55.
        for (int x = 0; x < 8; ++x)
            bits = static_cast<BYTE>(bits | (rows[r][x] == 'X' ? 0 : 0x80 >> x));
        dib[48 + 4 * r] = bits;
    }
    return dib;
}

// The pixels as rows of 'X' (black) and '.' (anything else), read through GetPixel.
std::vector<std::string> BlackRows(HBITMAP hBitmap, int width, int height)
{
    // The bitmap must not be selected into another context at this time. The selection lasts until
    // the function returns, so the caller can delete the bitmap afterwards.
    CSelected selected(hBitmap);
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y) {
        std::string row;
        // The comparison is with exactly 0. A black that came out even one step too light would be
        // shown as '.', and the test would fail.
        for (int x = 0; x < width; ++x)
            row += GetPixel(selected.dc(), x, y) == 0 ? 'X' : '.';
        rows.push_back(row);
    }
    return rows;
}

} // namespace

TEST_F(GdiBitmap, RegisteredResourcesLoadAsDeviceBitmapsWithExactBlack)
{
    const std::vector<BYTE> dib = MaskDib("X.X.X.X.", ".XX..XX.");
    ASSERT_TRUE(RegisterBitmapResource(9001, dib.data(), dib.size()));
    const HBITMAP hLoaded = LoadBitmap(nullptr, MAKEINTRESOURCE(9001));
    ASSERT_NE(hLoaded, nullptr);
    BITMAP bm{};
    ASSERT_EQ(GetObject(hLoaded, sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmBits, nullptr) << "LoadBitmap gives a DDB";
    EXPECT_EQ(BlackRows(hLoaded, 8, 2), (std::vector<std::string>{"X.X.X.X.", ".XX..XX."}));
    DeleteObject(hLoaded);

    // The file form, with a gap before the rows that bfOffBits points past; it replaces id 9001.
    const std::vector<BYTE> next = MaskDib("XXXX....", "....XXXX");
    std::vector<BYTE> file(14);
    // The rows start after the 14-byte file header, the 48 bytes of header and colours, and a gap
    // of 4, at offset 66.
    const BITMAPFILEHEADER bfh{BITMAP_FILE_TYPE, 0, 0, 0, 14 + 48 + 4};
    std::memcpy(file.data(), &bfh, 14);
    file.insert(file.end(), next.begin(), next.begin() + 48);
    // If the rows were read straight after the colours, this gap would be taken for the bottom row
    // and appear as "...X...X", which matches neither row.
    file.insert(file.end(), {0xEE, 0xEE, 0xEE, 0xEE});
    file.insert(file.end(), next.begin() + 48, next.end());
    ASSERT_TRUE(RegisterBitmapResource(9001, file.data(), file.size()));
    // The flag keeps the resource's own depth of 1 bit, whereas LoadBitmap above turned the same
    // kind of data into a DDB.
    const HANDLE hSection =
        LoadImage(nullptr, MAKEINTRESOURCE(9001), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    ASSERT_NE(hSection, nullptr);
    DIBSECTION ds{};
    ASSERT_EQ(GetObject(hSection, sizeof ds, &ds), static_cast<int>(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 1);
    EXPECT_EQ(BlackRows(static_cast<HBITMAP>(hSection), 8, 2),
              (std::vector<std::string>{"XXXX....", "....XXXX"}));
    DeleteObject(hSection);

    SetLastError(0);
    EXPECT_EQ(LoadBitmap(nullptr, MAKEINTRESOURCE(9002)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_EQ(LoadBitmap(nullptr, "NAMED"), nullptr) << "resources are named by number";

    std::vector<BYTE> shortDib = dib;
    // The rows begin at byte 48, so 50 bytes hold the complete header and colours but only part of
    // the first row.
    shortDib.resize(50);
    EXPECT_FALSE(RegisterBitmapResource(9003, shortDib.data(), shortDib.size()));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // A refused registration must leave nothing behind under its number.
    EXPECT_EQ(LoadBitmap(nullptr, MAKEINTRESOURCE(9003)), nullptr);
}

TEST_F(GdiBitmap, LoadImageReadsFilesAsSectionsOrDeviceBitmaps)
{
    const std::string path = std::string(BRIMLO_CORPUS_DIR) + "/bmpsuite-2.8/g/pal8.bmp";
    const COwned ownedSection(LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0,
                                        LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    // Without LR_CREATEDIBSECTION the same file becomes a DDB: 32 bits and no bits pointer,
    // whatever depth the file has.
    const COwned ownedDevice(LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    const HANDLE hSection = ownedSection.Get();
    const HANDLE hDevice = ownedDevice.Get();
    ASSERT_NE(hSection, nullptr);
    ASSERT_NE(hDevice, nullptr);

    DIBSECTION ds{};
    ASSERT_EQ(GetObject(hSection, sizeof ds, &ds), static_cast<int>(sizeof ds));
    EXPECT_NE(ds.dsBm.bmBits, nullptr);
    EXPECT_EQ(ds.dsBmih.biSize, 40u);
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 8);
    BITMAP bm{};
    ASSERT_EQ(GetObject(hDevice, sizeof ds, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmBits, nullptr);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    ASSERT_EQ(bm.bmWidth, ds.dsBm.bmWidth);
    ASSERT_EQ(bm.bmHeight, ds.dsBm.bmHeight);

    // Both hold the same colours.
    CSelected section(static_cast<HBITMAP>(hSection));
    CSelected device(static_cast<HBITMAP>(hDevice));
    // Every third pixel in both directions is compared, so the section's palette colours and the
    // DDB's direct colours are checked across the whole picture with about a ninth of the calls.
    for (int y = 0; y < bm.bmHeight; y += 3) {
        for (int x = 0; x < bm.bmWidth; x += 3)
            ASSERT_EQ(GetPixel(section.dc(), x, y), GetPixel(device.dc(), x, y)) << x << "," << y;
    }

    EXPECT_EQ(LoadImage(nullptr, "/nonexistent/none.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE),
              nullptr);
    SetLastError(0);
    // Width and height 0 in the calls above ask for the size of the file. A request for 16 x 16 is
    // refused with an error, not answered with an unscaled picture.
    EXPECT_EQ(LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 16, 16, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(LoadImage(nullptr, path.c_str(), 1 /* IMAGE_ICON */, 0, 0, LR_LOADFROMFILE), nullptr);
}
