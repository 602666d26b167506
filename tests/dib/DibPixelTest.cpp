/*
 * Checks reads and writes of single pixels and the conversions between colours and stored values.
 * A colour becomes a value through the channel masks or, where there is a colour table, through
 * the nearest entry, and comes back by the reverse route; the tests follow both directions and
 * also look at the raw bytes. Where there is no pixel or colour the answer is 0xFFFFFFFF, and a
 * refused write returns FALSE and leaves the block as it was.
 */
#include "tests/dib/DibTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <random>
#include <vector>

using namespace dibtest;

namespace {

// One answer for no pixel, no value and no colour. A colour made by RGB has a zero top byte and
// cannot equal it, but a 32-bit pixel can.
constexpr DWORD kNone = 0xFFFFFFFF;

// The masks go in the order red, green, blue, and they count because the compression is set to
// BI_BITFIELDS. A row of 4 pixels is enough, since the tests touch a single one.
SDibShape MaskedShape(WORD wBits, DWORD dwRed, DWORD dwGreen, DWORD dwBlue)
{
    SDibShape shape = DibShape(4, 1, wBits);
    shape.dwCompression = BI_BITFIELDS;
    shape.adwMasks[0] = dwRed;
    shape.adwMasks[1] = dwGreen;
    shape.adwMasks[2] = dwBlue;
    return shape;
}

} // namespace

// Each step makes one write and one read, at places drawn independently, beside a byte-for-byte
// model. Comparing the whole block after each write also catches damage to the header, the colour
// table, the row padding and neighbouring pixels.
TEST(DibPixels, PixelValuesMatchThePixelModelAtEveryDepth)
{
    // The fixed seed makes the sequence repeatable, so a failing step can be run again.
    std::mt19937 rng(7);
    for (WORD wBits : kDepths) {
        for (LONG nSign : {1, -1}) {
            const LONG nWidth = std::uniform_int_distribution<LONG>(1, 100)(rng);
            const LONG nHeight = std::uniform_int_distribution<LONG>(1, 5)(rng);
            auto pDib = MakeDib(DibShape(nWidth, nSign * nHeight, wBits));
            ASSERT_TRUE(pDib);
            std::vector<BYTE> model = BlockBytes(*pDib);
            const auto* pBlock = reinterpret_cast<const BYTE*>(pDib->m_pInfoHeader);
            // Columns reach two past either edge and rows one, so that calls outside the picture
            // are mixed in with the rest.
            std::uniform_int_distribution<int> column(-2, nWidth + 1);
            std::uniform_int_distribution<int> row(-1, nHeight);
            // Stops one below kNone, so that the value meaning no pixel is not written. At low
            // depths most of the drawn bits exceed the pixel, and both the model and the class
            // have to drop them alike.
            std::uniform_int_distribution<DWORD> value(0, 0xFFFFFFFE);
            for (int nCall = 0; nCall < 1000; ++nCall) {
                const int x = column(rng), y = row(rng);
                const DWORD v = value(rng);
                const bool bInside = x >= 0 && x < nWidth && y >= 0 && y < nHeight;
                SCOPED_TRACE(::testing::Message()
                             << wBits << " bits, " << nWidth << " x " << nSign * nHeight
                             << ": pixel (" << x << ", " << y << ") value " << v);
                // The row's offset is taken from the live block and applied to the copy. It is
                // worked out for inside pixels only, since a row outside the picture has no
                // address.
                if (bInside)
                    ModelSet(model.data() + (RawRow(*pDib, y) - pBlock), wBits, x, v);
                ASSERT_EQ(pDib->SetPixelValue(x, y, v), bInside ? TRUE : FALSE);
                ASSERT_TRUE(SameBytes(BlockBytes(*pDib), model));
                const int xRead = column(rng), yRead = row(rng);
                const bool bReadInside =
                    xRead >= 0 && xRead < nWidth && yRead >= 0 && yRead < nHeight;
                // The expected value is read from the live block, which the comparison above has
                // just shown to equal the model.
                ASSERT_EQ(pDib->GetPixelValue(xRead, yRead),
                          bReadInside ? ModelGet(RawRow(*pDib, yRead), wBits, xRead) : kNone)
                    << "read at (" << xRead << ", " << yRead << ")";
            }
        }
    }
}

// At 2 bits, x 5 starts at bit 10 of the row and is the second pixel of byte 1, so value 3 gives
// 0x30. Values too large keep their low bits: 6 at 2 bits is written as 2 and turns 0xFF into
// 0xFE, and 0x1A at 4 bits is written as 0xA.
TEST(DibPixels, SubBytePixelsArePackedFromTheTopBit)
{
    struct Case {
        WORD wBits;
        int x;
        DWORD v;
        BYTE before, after; // byte x * bits / 8 of the row
    };
    const Case cases[] = {
        {1, 9, 1, 0x00, 0x40},    {1, 9, 0, 0xFF, 0xBF}, {1, 9, 2, 0xFF, 0xBF}, // the low bit only
        {2, 5, 3, 0x00, 0x30},    {2, 7, 6, 0xFF, 0xFE}, {4, 2, 0x7, 0x00, 0x70},
        {4, 3, 0x1A, 0xFF, 0xFA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.wBits << " bits, x " << c.x << ", value " << c.v);
        auto pDib = MakeDib(DibShape(16, 1, c.wBits));
        ASSERT_TRUE(pDib);
        BYTE* pRow = RawRow(*pDib, 0);
        // A reference into the live block, so it shows the byte after the write as well. The cases
        // all fall in byte 1, where a write that ignored the column would miss it.
        BYTE& b = pRow[c.x * c.wBits / 8];
        b = c.before;
        EXPECT_TRUE(pDib->SetPixelValue(c.x, 0, c.v));
        EXPECT_EQ(int(b), int(c.after));
        EXPECT_EQ(pDib->GetPixelValue(c.x, 0), c.v & ((1u << c.wBits) - 1));
        EXPECT_EQ(std::count(pRow, pRow + 4, 0), 4 - (b != 0 ? 1 : 0)) << "no other byte changes";
    }
}

TEST(DibPixels, OutOfRangePixelsReadAsNoneAndAreNeverWritten)
{
    for (LONG nHeight : {3, -3}) {
        auto pDib = MakeDib(DibShape(5, nHeight, 8));
        ASSERT_TRUE(pDib);
        const std::vector<BYTE> before = BlockBytes(*pDib);
        // The first four lie one step outside each edge. With INT_MIN and INT_MAX, an offset
        // computed before the range check would overflow.
        const int places[][2] = {{-1, 0}, {5, 0}, {0, 3}, {0, -1}, {INT_MIN, 0}, {0, INT_MAX}};
        for (const auto& p : places) {
            EXPECT_EQ(pDib->GetPixelValue(p[0], p[1]), kNone);
            EXPECT_EQ(pDib->GetPixel(p[0], p[1]), kNone);
            EXPECT_FALSE(pDib->SetPixelValue(p[0], p[1], 1));
            EXPECT_FALSE(pDib->SetPixel(p[0], p[1], 0));
        }
        EXPECT_TRUE(SameBytes(BlockBytes(*pDib), before));
    }
    CDibData empty;
    EXPECT_EQ(empty.GetPixelValue(0, 0), kNone);
    EXPECT_FALSE(empty.SetPixelValue(0, 0, 0));
    EXPECT_EQ(empty.ColorToValue(0), kNone);
    EXPECT_FALSE(empty.SetPixel(0, 0, 0));
}

// A channel is shifted down by its loss, then up by its shift: RGB(0x80, 0x40, 0x20) in 5-6-5
// gives 0x10 << 11, 0x10 << 5 and 4, together 0x8204. On the way back the lost bits return as 0,
// so 5-5-5 white reads as 0xF8 in each channel. COLORREF has red in its low byte, hence 0x000000FF
// becoming 0x00FF0000 at 24 bits.
TEST(DibPixels, ColorsAndValuesThroughTheChannelLayout)
{
    struct Case {
        const char* name;
        SDibShape shape;
        COLORREF cr;
        DWORD value;     // ColorToValue(cr)
        COLORREF crBack; // ValueToColor(value)
    };
    const Case cases[] = {
        {"24 bits red", DibShape(4, 1, 24), 0x000000FF, 0x00FF0000, 0x000000FF},
        {"32 bits BI_RGB", DibShape(4, 1, 32), 0x00563412, 0x00123456, 0x00563412},
        {"16 bits 5-5-5 white", DibShape(4, 1, 16), 0x00FFFFFF, 0x7FFF, 0x00F8F8F8},
        {"16 bits 5-6-5", MaskedShape(16, 0xF800, 0x07E0, 0x001F), RGB(0x80, 0x40, 0x20), 0x8204,
         RGB(0x80, 0x40, 0x20)},
        {"16 bits 5-6-5 white", MaskedShape(16, 0xF800, 0x07E0, 0x001F), 0x00FFFFFF, 0xFFFF,
         0x00F8FCF8},
        // A zero green mask: green has no place, so it must not land in blue.
        {"16 bits without green", MaskedShape(16, 0xF800, 0, 0x001F), RGB(0, 0xFF, 0), 0, 0},
        {"16 bits without green, blue", MaskedShape(16, 0xF800, 0, 0x001F), RGB(0, 0xFF, 0xFF),
         0x1F, RGB(0, 0, 0xF8)},
        // Channels of 10 bits are read and written through their top 8 bits.
        {"32 bits 10-10-10", MaskedShape(32, 0x3FF00000, 0x000FFC00, 0x000003FF),
         RGB(0xFF, 0x80, 0x01), 0x3FC80004, RGB(0xFF, 0x80, 0x01)},
        {"32 bits 8-8-8 masks", MaskedShape(32, 0x000000FF, 0x0000FF00, 0x00FF0000), RGB(1, 2, 3),
         0x00030201, RGB(1, 2, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pDib = MakeDib(c.shape);
        ASSERT_TRUE(pDib);
        EXPECT_EQ(pDib->ColorToValue(c.cr), c.value);
        EXPECT_EQ(pDib->ValueToColor(c.value), c.crBack);
        ASSERT_TRUE(pDib->SetPixel(1, 0, c.cr));
        EXPECT_EQ(pDib->GetPixelValue(1, 0), c.value);
        EXPECT_EQ(pDib->GetPixel(1, 0), c.crBack);
        // kNone passes through both conversions unchanged, so a failed read can be handed on and
        // still be recognised; SetPixel refuses it.
        EXPECT_EQ(pDib->ColorToValue(kNone), kNone);
        EXPECT_EQ(pDib->ValueToColor(kNone), kNone);
        EXPECT_FALSE(pDib->SetPixel(1, 0, kNone));
    }

    auto pWide = MakeDib(MaskedShape(32, 0x3FF00000, 0x000FFC00, 0x000003FF));
    ASSERT_TRUE(pWide);
    // The two lowest bits of each channel lie below its shift and are dropped, so 1023 reads as
    // 255.
    EXPECT_EQ(pWide->ValueToColor(0x3FFFFFFF), 0x00FFFFFFu);

    auto pTrue = MakeDib(DibShape(2, 1, 24));
    ASSERT_TRUE(pTrue);
    ASSERT_TRUE(pTrue->SetPixel(0, 0, 0x000000FF));
    const BYTE* pRow = RawRow(*pTrue, 0);
    // The value 0x00FF0000 is stored low byte first, which puts blue first and red last.
    EXPECT_EQ(std::vector<BYTE>(pRow, pRow + 3), (std::vector<BYTE>{0x00, 0x00, 0xFF}));

    // A 32-bit BI_RGB pixel of four 0xFF bytes cannot be told from no value.
    auto pFull = MakeDib(DibShape(2, 1, 32));
    ASSERT_TRUE(pFull);
    std::fill(RawRow(*pFull, 0), RawRow(*pFull, 0) + 4, BYTE{0xFF});
    EXPECT_EQ(pFull->GetPixelValue(0, 0), kNone);
    EXPECT_EQ(pFull->GetPixel(0, 0), kNone);
}

TEST(DibPixels, NearestColorAndPaletteValues)
{
    struct Case {
        const char* name;
        std::vector<RGBQUAD> table;
        COLORREF cr;
        int nExpected;
    };
    // The distance is the sum of the three absolute differences: 0x80 is 128, so black is 3 x 128
    // = 384 away and white 3 x 127 = 381. In the last case the sums are 10 and 12; squares (100
    // and 72) or the largest difference (10 and 6) would pick the other entry. RGBQUAD lists blue
    // first, so {3, 2, 1, 0xFF} is the colour 1, 2, 3.
    const Case cases[] = {
        {"381 against 384", {Quad(0, 0, 0), Quad(255, 255, 255)}, 0x00808080, 1},
        {"a tie goes to the lowest index", {Quad(0, 0, 0), Quad(2, 2, 2)}, 0x00010101, 0},
        {"an exact match later on", {Quad(9, 9, 9), Quad(1, 2, 3), Quad(1, 2, 3)}, RGB(1, 2, 3), 1},
        {"the reserved byte is ignored", {Quad(0, 0, 0), RGBQUAD{3, 2, 1, 0xFF}}, RGB(1, 2, 3), 1},
        {"channel distances add up", {Quad(10, 0, 0), Quad(0, 6, 6)}, RGB(0, 0, 0), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SDibShape shape = DibShape(2, 1, 8);
        shape.dwClrUsed = DWORD(c.table.size());
        shape.table = c.table;
        auto pDib = MakeDib(shape);
        ASSERT_TRUE(pDib);
        EXPECT_EQ(pDib->FindNearestColor(c.cr), c.nExpected);
        const RGBQUAD q = Quad(GetRValue(c.cr), GetGValue(c.cr), GetBValue(c.cr));
        EXPECT_EQ(pDib->FindNearestColor(&q), c.nExpected);
        EXPECT_EQ(pDib->ColorToValue(c.cr), DWORD(c.nExpected));
        const RGBQUAD& e = c.table[c.nExpected];
        EXPECT_EQ(pDib->ValueToColor(DWORD(c.nExpected)), RGB(e.rgbRed, e.rgbGreen, e.rgbBlue));
        EXPECT_EQ(pDib->ValueToColor(DWORD(c.table.size())), kNone) << "an index past the table";
    }

    // A 1-bit table of four entries: the match must be a value the depth can hold, so that
    // painting it paints what was asked.
    SDibShape longTable = DibShape(8, 1, 1);
    longTable.dwClrUsed = 4;
    longTable.table = {Quad(0, 0, 0), Quad(200, 200, 200), Quad(9, 9, 9), Quad(255, 255, 255)};
    auto pLong = MakeDib(longTable);
    ASSERT_TRUE(pLong);
    // Entry 3 is exactly white, but a 1-bit pixel holds 0 or 1, so the search stays within the
    // first two entries and settles for 200, 200, 200, at distance 165. Likewise 9, 9, 9 gives 0,
    // not 2.
    EXPECT_EQ(pLong->FindNearestColor(RGB(255, 255, 255)), 1);
    EXPECT_EQ(pLong->FindNearestColor(RGB(9, 9, 9)), 0);
    ASSERT_TRUE(pLong->SetPixel(0, 0, RGB(255, 255, 255)));
    EXPECT_EQ(pLong->GetPixel(0, 0), RGB(200, 200, 200));

    // Without a colour table there is nothing to match.
    auto pTrue = MakeDib(DibShape(2, 1, 24));
    ASSERT_TRUE(pTrue);
    EXPECT_EQ(pTrue->FindNearestColor(RGB(1, 2, 3)), -1);
    EXPECT_EQ(pTrue->FindNearestColor(nullptr), -1);
    CDibData empty;
    EXPECT_EQ(empty.FindNearestColor(RGB(1, 2, 3)), -1);
}

TEST(DibPixels, ColorTableCopiesAndTheirRefusals)
{
    auto pDib = MakeDib(DibShape(2, 1, 8));
    ASSERT_TRUE(pDib);
    ASSERT_EQ(pDib->m_nColors, 256u);
    const RGBQUAD in[2] = {Quad(1, 2, 3), Quad(4, 5, 6)};
    // 254 + 2 = 256 ends exactly at the end of the table, the last range of two that fits.
    ASSERT_TRUE(pDib->SetColorTable(254, 2, in));
    RGBQUAD out[2] = {};
    ASSERT_TRUE(pDib->GetColorTable(254, 2, out));
    EXPECT_EQ(std::memcmp(in, out, sizeof in), 0);
    // Looks at the table itself: if both functions used the same wrong offset, the comparison
    // above would still succeed.
    EXPECT_EQ(std::memcmp(pDib->m_pColorTable + 254, in, sizeof in), 0);

    struct Case {
        const char* name;
        UINT uFirst, uCount;
        bool bNullPointer;
        DWORD dwError; // 0: none set
    };
    // Bad arguments set an error, while a range outside the table only returns FALSE and leaves
    // the last error alone. In 32 bits both 0xFFFFFFFF + 2 and 2 + 0xFFFFFFFF come to 1, which a
    // plain sum compared with 256 would let through.
    const Case cases[] = {
        {"count 0", 0, 0, false, ERROR_INVALID_PARAMETER},
        {"null pointer", 0, 1, true, ERROR_INVALID_PARAMETER},
        {"past the end", 255, 2, false, 0},
        {"first past the end", 256, 1, false, 0},
        {"a range that wraps 32 bits", 0xFFFFFFFF, 2, false, 0},
        {"a count that wraps 32 bits", 2, 0xFFFFFFFF, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 7s would be overwritten by a refused read that copied anyway, and would turn up in
        // the block after a refused write that did.
        RGBQUAD buffer[2] = {Quad(7, 7, 7), Quad(7, 7, 7)};
        const std::vector<BYTE> before = BlockBytes(*pDib);
        SetLastError(1234);
        EXPECT_FALSE(pDib->GetColorTable(c.uFirst, c.uCount, c.bNullPointer ? nullptr : buffer));
        EXPECT_EQ(GetLastError(), c.dwError != 0 ? c.dwError : 1234u);
        SetLastError(1234);
        EXPECT_FALSE(pDib->SetColorTable(c.uFirst, c.uCount, c.bNullPointer ? nullptr : buffer));
        EXPECT_EQ(GetLastError(), c.dwError != 0 ? c.dwError : 1234u);
        EXPECT_EQ(buffer[0].rgbRed, 7);
        EXPECT_TRUE(SameBytes(BlockBytes(*pDib), before));
    }

    auto pTrue = MakeDib(DibShape(2, 1, 24));
    ASSERT_TRUE(pTrue);
    SetLastError(1234);
    EXPECT_FALSE(pTrue->GetColorTable(0, 1, out));
    EXPECT_EQ(GetLastError(), 1234u) << "no table is a range failure";
    CDibData empty;
    EXPECT_FALSE(empty.GetColorTable(0, 1, out));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // The read above has just set the same error, so without this reset the next check would pass
    // even if SetColorTable set none.
    SetLastError(0);
    EXPECT_FALSE(empty.SetColorTable(0, 1, out));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}
