// The bitmap-file decoder on hand-made files: headers, colour tables, bfOffBits, row order,
// run-length escapes, refusals and the allocation bounds.
#include "BitmapFileTestSupport.h"

#include "platform/win32/RleDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The fields run blue, green, red, reserved, so the last colour has red FD. The bytes of that
// colour all differ, which makes a swapped channel or a table read with the wrong entry size
// visible.
const std::vector<RGBQUAD> kFourColors = {
    {0x00, 0x00, 0x00, 0}, {0x10, 0x20, 0x30, 0}, {0x40, 0x50, 0x60, 0}, {0xFF, 0xFE, 0xFD, 0}};

// A 5 x 3 picture at 8 bits with four colours, bottom-up.
CTestBmp SmallPalettePicture()
{
    CTestBmp bmp;
    bmp.width = 5;
    bmp.height = 3;
    bmp.bits = 8;
    bmp.clrUsed = 4;
    bmp.colors = kFourColors;
    // Rows are written top row first and packed bottom-up by default. Five pixels pad to 8 bytes,
    // so the pixels take 24 bytes and the whole file 14 + 40 + 16 + 24 = 94. Several tests below
    // depend on these numbers.
    bmp.pixels = PackIndexRows({"01230", "12301", "23012"}, 8);
    return bmp;
}

// Decodes a copy of exactly the given bytes, so that the sanitizer sees any read past them.
bool Decode(const Bytes& file, CDecodedBitmap& out)
{
    const std::unique_ptr<BYTE[]> copy(new BYTE[file.size() + 1]);
    // An empty vector may hand out a null pointer, which memcpy must not receive even for zero
    // bytes. The truncation tests do come here with an empty file.
    if (!file.empty())
        std::memcpy(copy.get(), file.data(), file.size());
    return DecodeBitmapFile(copy.get(), file.size(), out);
}

// Runs the parser without the decoding step and without asking for the fault, for tests that need
// just a yes or no.
bool Parses(const Bytes& file)
{
    CBitmapFileLayout layout;
    return ParseBitmapFile(file.data(), file.size(), layout);
}

} // namespace

TEST(BitmapFileDecoder, PalettePictureGivesA40ByteHeaderTheTableAndTheRows)
{
    CDecodedBitmap pic;
    ASSERT_TRUE(Decode(SmallPalettePicture().Build(), pic));
    const BITMAPINFOHEADER& bmih = pic.layout.info.bmiHeader;
    EXPECT_EQ(bmih.biSize, 40u);
    EXPECT_EQ(bmih.biWidth, 5);
    EXPECT_EQ(bmih.biHeight, 3);
    EXPECT_EQ(bmih.biPlanes, 1);
    EXPECT_EQ(bmih.biBitCount, 8);
    EXPECT_EQ(bmih.biCompression, BI_RGB);
    // Three rows of 8 bytes, padding included: the decoder fills in the size from the layout.
    EXPECT_EQ(bmih.biSizeImage, 24u);
    EXPECT_EQ(bmih.biClrUsed, 4u) << "a short table keeps its length";
    EXPECT_EQ(pic.layout.cbStride, 8u);
    ASSERT_EQ(pic.layout.nColors, 4u);
    for (UINT i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Compares all four bytes of an entry, so the reserved byte is checked along with the
        // colours.
        EXPECT_EQ(std::memcmp(&pic.layout.info.bmiColors[i], &kFourColors[i], sizeof(RGBQUAD)), 0);
    }
    EXPECT_EQ(IndexRows(pic), (std::vector<std::string>{"01230", "12301", "23012"}));
}

// The header versions differ in the size of the table entries and in whether there is a colour
// count, yet the result must be the same 40-byte header with a four-byte table. Code that uses a
// decoded picture then has one form to handle.
TEST(BitmapFileDecoder, EveryHeaderVersionGivesTheSamePalettePicture)
{
    struct Case {
        DWORD biSize;
        const char* what;
    };
    const Case cases[] = {{12, "BITMAPCOREHEADER, RGBTRIPLE table"},
                          {16, "OS/2 2.x short header"},
                          {40, "BITMAPINFOHEADER"},
                          {64, "OS/2 2.x full header"},
                          {108, "BITMAPV4HEADER"},
                          {124, "BITMAPV5HEADER"}};
    const std::vector<std::string> rows = {"0123", "3210"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTestBmp bmp;
        bmp.biSize = c.biSize;
        bmp.width = 4;
        bmp.height = 2;
        bmp.bits = 4;
        bmp.colors = kFourColors; // a core header has no count: the table ends at the pixels
        bmp.clrUsed = 4;
        bmp.pixels = PackIndexRows(rows, 4);
        CDecodedBitmap pic;
        ASSERT_TRUE(Decode(bmp.Build(), pic));
        EXPECT_EQ(pic.layout.info.bmiHeader.biSize, 40u);
        // The 12-byte header has no colour count, so this 4 has to be worked out from the space
        // before the pixels: the table starts at 14 + 12 = 26, the pixels at 38, and 12 bytes hold
        // four 3-byte entries.
        EXPECT_EQ(pic.layout.info.bmiHeader.biClrUsed, 4u);
        ASSERT_EQ(pic.layout.nColors, 4u);
        EXPECT_EQ(pic.layout.info.bmiColors[3].rgbRed, 0xFD);
        // The entries of a core table have no fourth byte, so the decoder has to set this one
        // itself.
        EXPECT_EQ(pic.layout.info.bmiColors[3].rgbReserved, 0);
        EXPECT_EQ(IndexRows(pic), rows);
    }
}

TEST(BitmapFileDecoder, BitFieldMasksAreFoundAfterOrInsideTheHeader)
{
    struct Case {
        DWORD biSize;
        DWORD compression;
        WORD bits;
        std::vector<DWORD> masks;
    };
    const std::vector<DWORD> k565 = {0xF800, 0x07E0, 0x001F};
    const std::vector<DWORD> kBgr32 = {0x000000FF, 0x0000FF00, 0x00FF0000};
    // With a 40-byte header the masks are extra data between the header and the pixels: three of
    // them for BI_BITFIELDS, four for BI_ALPHABITFIELDS. The longer headers hold them inside,
    // directly after the first 40 bytes. Reading them in the wrong way would also shift the place
    // where the pixels are expected.
    const Case cases[] = {
        {40, BI_BITFIELDS, 16, k565},
        {52, BI_BITFIELDS, 16, k565},
        {56, BI_BITFIELDS, 16, {0xF800, 0x07E0, 0x001F, 0}},
        {108, BI_BITFIELDS, 16, k565},
        {124, BI_BITFIELDS, 16, k565},
        {40, BI_BITFIELDS, 32, kBgr32},
        {40, BI_ALPHABITFIELDS, 32, {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}},
        {124, BI_BITFIELDS, 32, {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.biSize << " bytes, " << c.bits << " bits");
        CTestBmp bmp;
        bmp.biSize = c.biSize;
        bmp.width = 2;
        bmp.height = 1;
        bmp.bits = c.bits;
        bmp.compression = c.compression;
        bmp.masks = c.masks;
        // Magenta and green at 16 bits; red and blue at 32 (under the masks of the case).
        bmp.pixels =
            c.bits == 16 ? Bytes{0x1F, 0xF8, 0xE0, 0x07} : Bytes{0xFF, 0, 0, 0, 0, 0, 0xFF, 0};
        CDecodedBitmap pic;
        ASSERT_TRUE(Decode(bmp.Build(), pic));
        // BI_ALPHABITFIELDS comes out as BI_BITFIELDS too. The alpha mask has no place in the
        // result, and the loop below checks three masks.
        EXPECT_EQ(pic.layout.info.bmiHeader.biCompression, BI_BITFIELDS);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(pic.layout.dwMasks[i], c.masks[static_cast<std::size_t>(i)]) << "mask " << i;
            DWORD inInfo = 0;
            // For a bit-field picture the place of the colour table holds the three masks as
            // DWORDs, which is where a reader of the BITMAPINFO looks for them. The copy avoids
            // reading an RGBQUAD through a DWORD pointer.
            std::memcpy(&inInfo, &pic.layout.info.bmiColors[i], 4);
            EXPECT_EQ(inInfo, c.masks[static_cast<std::size_t>(i)])
                << "mask " << i << " after the header";
        }
        // Pixels are little-endian: 1F F8 is F81F, with red and blue full and green empty, and E0
        // 07 is 07E0, the whole green mask. At 32 bits, FF 00 00 00 is 000000FF and falls under
        // the red mask, which lies in the lowest byte in these cases, while 00 00 FF 00 falls
        // under blue.
        if (c.bits == 16) {
            EXPECT_EQ(PixelColor(pic, 0, 0), RGB(255, 0, 255));
            EXPECT_EQ(PixelColor(pic, 1, 0), RGB(0, 255, 0));
        } else {
            EXPECT_EQ(PixelColor(pic, 0, 0), RGB(255, 0, 0));
            EXPECT_EQ(PixelColor(pic, 1, 0), RGB(0, 0, 255));
        }
    }
}

TEST(BitmapFileDecoder, MasksInsideAV4HeaderOfABiRgbFileAreIgnored)
{
    CTestBmp bmp;
    bmp.biSize = 108;
    bmp.width = 1;
    bmp.bits = 32;
    bmp.masks = {0xFF, 0xFF00, 0xFF0000};
    bmp.pixels = {0x11, 0x22, 0x33, 0x00};
    CDecodedBitmap pic;
    ASSERT_TRUE(Decode(bmp.Build(), pic));
    EXPECT_EQ(pic.layout.info.bmiHeader.biCompression, BI_RGB);
    // Plain 32-bit pixels are stored blue first, so 11 22 33 gives red 33. The header's masks put
    // red in the lowest byte; had they been used, red would be 11 and blue 33.
    EXPECT_EQ(PixelColor(pic, 0, 0), RGB(0x33, 0x22, 0x11));
}

TEST(BitmapFileDecoder, TopDownRowsStayTopDown)
{
    CTestBmp bmp = SmallPalettePicture();
    bmp.height = -3;
    // The last argument packs the rows in top-down order to match the negative height.
    bmp.pixels = PackIndexRows({"01230", "12301", "23012"}, 8, true);
    CDecodedBitmap pic;
    ASSERT_TRUE(Decode(bmp.Build(), pic));
    // The sign is kept and the rows are not turned over. Code that uses the layout must therefore
    // accept a negative biHeight. IndexRows lists the top row first in both cases, so the expected
    // rows are those of the bottom-up picture.
    EXPECT_EQ(pic.layout.info.bmiHeader.biHeight, -3);
    EXPECT_EQ(IndexRows(pic), (std::vector<std::string>{"01230", "12301", "23012"}));
}

TEST(BitmapFileDecoder, PixelsStartAtBfOffBits)
{
    struct Case {
        const char* what;
        std::size_t gap;
        // Left empty, the offset is the one Build works out from what it writes, gap included; a
        // value replaces it in the header without moving the pixels.
        std::optional<DWORD> offBits;
    };
    // The table ends at byte 14 + 40 + 16 = 70.
    const Case cases[] = {
        {"a gap before the pixels is skipped", 9, std::nullopt},
        {"bfOffBits 0 means directly after the table", 0, 0u},
        {"bfOffBits inside the header means directly after the table", 0, 20u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTestBmp bmp = SmallPalettePicture();
        bmp.gap = c.gap;
        bmp.offBits = c.offBits;
        CDecodedBitmap pic;
        ASSERT_TRUE(Decode(bmp.Build(), pic));
        // The first case gives 79 and the other two 70. An offset of 0 or 20 points into the 54
        // bytes of headers, so it cannot be meant, and the decoder falls back to the end of the
        // table.
        EXPECT_EQ(pic.layout.nPixelOffset, 70 + c.gap);
        EXPECT_EQ(IndexRows(pic), (std::vector<std::string>{"01230", "12301", "23012"}));
    }
}

TEST(BitmapFileDecoder, ColourTableLengthFollowsClrUsedAndEndsAtThePixels)
{
    struct Case {
        const char* what;
        DWORD biSize;
        DWORD clrUsed;
        std::size_t nWritten; // entries in the file
        std::optional<DWORD> offBits;
        UINT nColors;    // expected entries
        DWORD biClrUsed; // expected in the section header
    };
    // The length is the smallest of three limits: the count in the header if there is one, 2^bits,
    // and the entries that fit before bfOffBits. Five entries written with a count of 0 leave 20
    // bytes, so 5 of 16 are read. A core table of 7 entries leaves 21 bytes, and 21 / 3 = 7.
    const Case cases[] = {
        {"clrUsed 0 means the whole table", 40, 0, 16, std::nullopt, 16, 0},
        {"a short table keeps its length", 40, 3, 3, std::nullopt, 3, 3},
        {"clrUsed beyond 2^bits is cut to 2^bits", 40, 300, 300, std::nullopt, 16, 0},
        {"a table cut short by bfOffBits", 40, 0, 5, std::nullopt, 5, 5},
        {"a core table ends at the pixels", 12, 0, 7, std::nullopt, 7, 7},
        {"a core table is at most 2^bits long", 12, 0, 20, std::nullopt, 16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTestBmp bmp;
        bmp.biSize = c.biSize;
        bmp.width = 4;
        bmp.height = 1;
        bmp.bits = 4;
        bmp.clrUsed = c.clrUsed;
        // Each entry's blue value is its own index, so the check of the last entry below shows
        // both that the table has the right length and that its entries were read at the right
        // step. With 300 entries the value wraps after 255, but no entry past 15 is looked at.
        for (std::size_t i = 0; i < c.nWritten; ++i)
            bmp.colors.push_back({static_cast<BYTE>(i), 0, 0, 0});
        bmp.offBits = c.offBits;
        // Uses the indices 15 and 14, which lie past the end of the tables with 3, 5 and 7
        // entries. The decoder leaves them as they are, so code that looks up colours has to
        // expect an index beyond nColors.
        bmp.pixels = PackIndexRows({"0f2e"}, 4);
        CDecodedBitmap pic;
        ASSERT_TRUE(Decode(bmp.Build(), pic));
        EXPECT_EQ(pic.layout.nColors, c.nColors);
        EXPECT_EQ(pic.layout.info.bmiHeader.biClrUsed, c.biClrUsed);
        EXPECT_EQ(pic.layout.info.bmiColors[c.nColors - 1].rgbBlue, c.nColors - 1);
        EXPECT_EQ(IndexRows(pic), std::vector<std::string>{"0f2e"})
            << "indices beyond the table are kept";
    }
}

TEST(BitmapFileDecoder, UnreadableFilesAreRefused)
{
    struct Case {
        const char* what;
        // Spoils one thing in an otherwise good picture, before the file is built. It is null for
        // the signature case, which has to change the finished bytes instead.
        void (*change)(CTestBmp&);
        BitmapFileFault fault; // the reason ParseBitmapFile gives
    };
    using F = BitmapFileFault;
    const Case cases[] = {
        {"2 bits per pixel",
         [](CTestBmp& b) {
             b.bits = 2;
             // Three rows of 5 pixels at 2 bits need 4 bytes each, 12 in all. The data is
             // complete, so the depth is the one thing left to refuse.
             b.pixels = Bytes(12, 0);
         },
         F::unsupportedDepth},
        {"0 bits per pixel", [](CTestBmp& b) { b.bits = 0; }, F::unsupportedDepth},
        {"7 bits per pixel", [](CTestBmp& b) { b.bits = 7; }, F::unsupportedDepth},
        {"64 bits per pixel",
         [](CTestBmp& b) {
             b.bits = 64;
             // Enough for three rows of 40 bytes, so the refusal cannot come from missing data.
             b.pixels = Bytes(200, 0);
         },
         F::unsupportedDepth},
        {"width 0", [](CTestBmp& b) { b.width = 0; }, F::badDimensions},
        {"negative width", [](CTestBmp& b) { b.width = -5; }, F::badDimensions},
        {"height 0", [](CTestBmp& b) { b.height = 0; }, F::badDimensions},
        {"header size 66", [](CTestBmp& b) { b.biSize = 66; }, F::unknownHeader},
        {"header size 41", [](CTestBmp& b) { b.biSize = 41; }, F::unknownHeader},
        {"BI_RLE4 at 8 bits", [](CTestBmp& b) { b.compression = BI_RLE4; },
         F::unsupportedCompression},
        {"BI_RLE8 at 4 bits",
         [](CTestBmp& b) {
             b.compression = BI_RLE8;
             b.bits = 4;
         },
         F::unsupportedCompression},
        {"top-down BI_RLE8",
         [](CTestBmp& b) {
             b.compression = BI_RLE8;
             b.height = -3;
         },
         F::topDownRunLength},
        {"BI_BITFIELDS at 8 bits",
         [](CTestBmp& b) {
             b.compression = BI_BITFIELDS;
             b.masks = {0xE0, 0x1C, 0x03};
         },
         F::unsupportedCompression},
        {"BI_JPEG", [](CTestBmp& b) { b.compression = BI_JPEG; }, F::unsupportedCompression},
        {"BI_PNG", [](CTestBmp& b) { b.compression = BI_PNG; }, F::unsupportedCompression},
        {"unknown compression", [](CTestBmp& b) { b.compression = 0x7FFFFFFF; },
         F::unsupportedCompression},
        {"OS/2 Huffman 1D (compression 3 with a 64-byte header)",
         [](CTestBmp& b) {
             b.biSize = 64;
             b.bits = 1;
             // The same number means BI_BITFIELDS in a Windows header. The header size decides
             // which meaning applies, so the compression field must not be judged without it.
             b.compression = 3;
         },
         F::unsupportedCompression},
        {"OS/2 RLE24 (compression 4 with a 64-byte header)",
         [](CTestBmp& b) {
             b.biSize = 64;
             b.bits = 24;
             // In a Windows header this number is BI_JPEG. Both readings are refused with the same
             // fault, and the depth of 24 bits is a valid one.
             b.compression = 4;
         },
         F::unsupportedCompression},
        {"no room for a colour table before bfOffBits", [](CTestBmp& b) { b.offBits = 54u; },
         F::noColorTable},
        {"colour table beyond the end of the file",
         [](CTestBmp& b) {
             b.clrUsed = 200;
             // The table is announced with 200 entries but 4 are written, and no pixels follow.
             // The fault expected is the missing rows, not the table.
             b.pixels.clear();
         },
         F::truncatedPixels},
        {"file ends inside the colour table",
         [](CTestBmp& b) {
             b.clrUsed = 0; // 256 entries, which bfOffBits leaves room for
             // Room for 256 entries of 4 bytes, while the file ends after 4 of them. The offset of
             // 1078 lies past the end of the file as well, yet the expected fault is the colour
             // table, so the table has to be checked before the offset. The case with offset
             // 100000 has a complete table and reports the offset.
             b.offBits = 54u + 1024u;
             b.pixels.clear();
         },
         F::truncatedColorTable},
        {"bfOffBits beyond the end of the file", [](CTestBmp& b) { b.offBits = 100000u; },
         F::offsetPastEnd},
        {"rows missing", [](CTestBmp& b) { b.pixels.resize(16); }, F::truncatedPixels},
        {"not \"BM\"", nullptr, F::notBitmap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts again from the good 94-byte picture, so no change carries over to the
        // next one.
        CTestBmp bmp = SmallPalettePicture();
        Bytes file;
        if (c.change != nullptr) {
            c.change(bmp);
            file = bmp.Build();
        } else {
            file = bmp.Build();
            file[0] = 'B';
            file[1] = 'A';
        }
        CDecodedBitmap pic;
        EXPECT_FALSE(Decode(file, pic));
        // Looks at the capacity and not the size, because a buffer that was allocated and then
        // cleared would have size 0 but keep its memory.
        EXPECT_EQ(pic.bits.capacity(), 0u) << "nothing allocated for a refused file";
        CBitmapFileLayout layout;
        // Starts as none, which no case expects, so a parser that returns false without setting
        // the reason fails the comparison below.
        BitmapFileFault fault = BitmapFileFault::none;
        EXPECT_FALSE(ParseBitmapFile(file.data(), file.size(), layout, &fault));
        EXPECT_EQ(fault, c.fault);
    }
}

TEST(BitmapFileDecoder, UnusableBitFieldMasksAreRefused)
{
    struct Case {
        const char* what;
        WORD bits;
        std::vector<DWORD> masks;
    };
    // The hole in 05E0 is bit 9: bits 5 to 8 and bit 10 are set. FC00 and 07E0 share bit 10.
    // 1F0000 covers bits 16 to 20, which a 16-bit pixel does not have. The first mask set has red
    // and green in order, so the empty blue mask is its one fault.
    const Case cases[] = {
        {"an empty blue mask", 16, {0xFF00, 0x00FF, 0}},
        {"a mask with a hole", 16, {0xF800, 0x05E0, 0x001F}},
        {"overlapping masks", 16, {0xFC00, 0x07E0, 0x001F}},
        {"a mask beyond 16 bits", 16, {0x1F0000, 0x07E0, 0x001F}},
        {"all masks empty", 32, {0, 0, 0}},
        {"masks missing from the file", 32, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTestBmp bmp;
        bmp.width = 1;
        bmp.bits = c.bits;
        bmp.compression = BI_BITFIELDS;
        bmp.masks = c.masks;
        // One pixel pads to a 4-byte row at either depth, so the pixel data is complete. With no
        // masks the pixels are left out as well, and the file ends where the masks should begin.
        bmp.pixels = c.masks.empty() ? Bytes{} : Bytes(4, 0x55);
        EXPECT_FALSE(Parses(bmp.Build()));
    }
}

TEST(BitmapFileDecoder, EveryTruncationOfAnUncompressedFileIsRefusedExceptTheLastRowsPadding)
{
    const Bytes full = SmallPalettePicture().Build();
    // The last row holds 5 pixel bytes and 3 bytes of padding.
    for (std::size_t n = 0; n < full.size(); ++n) {
        SCOPED_TRACE(n);
        CDecodedBitmap pic;
        const Bytes prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        // The full file has 94 bytes, so prefixes of 91, 92 and 93 bytes must load and 90 must
        // not: at 90 the last pixel of the top row, which is stored last, is gone. The padding
        // holds no pixels, and a file that leaves it out is accepted.
        EXPECT_EQ(Decode(prefix, pic), n >= full.size() - 3);
        if (n >= full.size() - 3) {
            EXPECT_EQ(IndexRows(pic), (std::vector<std::string>{"01230", "12301", "23012"}));
        }
    }
}

TEST(BitmapFileDecoder, EveryTruncationOfARunLengthFileDecodesWhatIsThere)
{
    CTestBmp bmp = SmallPalettePicture();
    bmp.compression = BI_RLE8;
    // Five 2s fill the bottom row, then comes an end of line, then an absolute run of 1 2 3 0 1
    // with one padding byte. The delta moves from column 5 of the middle row to column 6 of the
    // top row, so the three 3s after it lie outside the 5 columns and are dropped. The top row
    // stays 0.
    bmp.pixels = {0x05, 0x02, 0x00, 0x00, 0x00, 0x05, 1,    2,    3,    0,
                  1,    0,    0x00, 0x02, 0x01, 0x01, 0x03, 0x03, 0x00, 0x01};
    const Bytes full = bmp.Build();
    // The stream is the last thing in the file, so the pixels start at 90 - 20 = 70.
    const std::size_t pixelOffset = full.size() - bmp.pixels.size();
    for (std::size_t n = 0; n <= full.size(); ++n) {
        SCOPED_TRACE(n);
        CDecodedBitmap pic;
        const Bytes prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        // A run-length stream may end anywhere, even before its first byte, so each prefix that
        // reaches the pixels loads. This differs from plain rows, where a missing pixel is a
        // refusal. For the shorter prefixes the test asks for success alone and leaves the rows
        // unchecked.
        EXPECT_EQ(Decode(prefix, pic), n >= pixelOffset);
        if (n == full.size()) {
            EXPECT_EQ(IndexRows(pic), (std::vector<std::string>{"00000", "12301", "22222"}));
        }
    }
}

// ---- Run-length escapes -------------------------------------------------------------------

struct RleCase {
    const char* what;
    Bytes stream;
    std::vector<std::string> rows; // expected, top row first; unset pixels are 0
};

// Builds one file per stream and compares the whole picture. The rows are listed top first while a
// stream paints from the bottom, so the first run of a stream shows up in the last string. An
// ASSERT that fails leaves this function, and the remaining cases of the table do not run.
void ExpectRleCases(bool bRle4, int width, int height, const std::vector<RleCase>& cases)
{
    for (const RleCase& c : cases) {
        SCOPED_TRACE(c.what);
        CTestBmp bmp;
        bmp.width = width;
        bmp.height = height;
        bmp.bits = bRle4 ? 4 : 8;
        bmp.compression = bRle4 ? BI_RLE4 : BI_RLE8;
        bmp.colors = kFourColors;
        bmp.pixels = c.stream;
        CDecodedBitmap pic;
        ASSERT_TRUE(Decode(bmp.Build(), pic));
        // The header describes the unpacked rows and not the file's stream. If it still said
        // BI_RLE8 or BI_RLE4, a reader would take plain rows for codes.
        EXPECT_EQ(pic.layout.info.bmiHeader.biCompression, BI_RGB);
        EXPECT_EQ(pic.layout.info.bmiHeader.biSizeImage, pic.bits.size());
        EXPECT_EQ(IndexRows(pic), c.rows);
    }
}

TEST(BitmapFileDecoder, Rle8EscapesAndClipping)
{
    // Delta case: one 7 moves the position to column 1, the delta adds 2 columns and 1 row, and
    // the 8 lands in column 3 of the middle row. In the clipped absolute run all five bytes and
    // the padding byte are still consumed although four fit; otherwise the end of line after them
    // would be misread. A position above the top row ends the stream without an error, and what
    // was painted before it stays.
    ExpectRleCases(
        false, 4, 3,
        {
            {"encoded runs and end of line",
             {3, 1, 0, 0, 2, 2, 1, 3, 0, 0, 4, 5, 0, 1},
             {"5555", "2230", "1110"}},
            {"an odd absolute run is padded to a word",
             {0, 3, 1, 2, 3, 0, 1, 4, 0, 1},
             {"0000", "0000", "1234"}},
            {"delta moves right and up, leaving pixels unset",
             {1, 7, 0, 2, 2, 1, 1, 8, 0, 1},
             {"0000", "0008", "7000"}},
            {"end of bitmap stops decoding", {2, 9, 0, 1, 2, 9}, {"0000", "0000", "9900"}},
            {"a run past the right edge is clipped, not wrapped",
             {6, 3, 0, 0, 1, 4, 0, 1},
             {"0000", "4000", "3333"}},
            {"an absolute run past the right edge is clipped",
             {0, 5, 1, 2, 3, 4, 5, 0, 0, 0, 1, 6},
             {"0000", "6000", "1234"}},
            {"a delta above the top row ends the stream",
             {1, 1, 0, 2, 0, 5, 1, 2},
             {"0000", "0000", "1000"}},
            {"ends of line above the top row end the stream",
             {0, 0, 0, 0, 0, 0, 1, 9},
             {"0000", "0000", "0000"}},
            {"a stream cut inside a code", {2, 3, 0}, {"0000", "0000", "3300"}},
            {"a stream cut inside an absolute run", {0, 4, 1, 2}, {"0000", "0000", "1200"}},
            {"a stream cut inside a delta", {1, 5, 0, 2, 1}, {"0000", "0000", "5000"}},
            {"no end of bitmap: the data's end is the bitmap's",
             {2, 3, 0, 0, 1, 4},
             {"0000", "4000", "3300"}},
            {"an empty stream leaves every pixel 0", {}, {"0000", "0000", "0000"}},
        });
}

TEST(BitmapFileDecoder, Rle4EscapesAndClipping)
{
    // An absolute run is padded by bytes, not pixels: 3 pixels take two bytes and need no padding,
    // 5 pixels take three and get one more. In the nibble case 7 and 8 share a byte, so the second
    // write must leave the high half alone. In the delta case the position moves from column 1 to
    // column 4, where A fits and B is cut off.
    ExpectRleCases(
        true, 5, 2,
        {
            {"an encoded run alternates the two nibbles", {5, 0x12, 0, 1}, {"00000", "12121"}},
            {"odd absolute runs are padded to a word",
             {0, 3, 0x12, 0x30, 2, 0x45, 0, 0, 0, 5, 0x12, 0x34, 0x50, 0, 0, 1},
             {"12345", "12345"}},
            {"writing the right nibble keeps the left one",
             {1, 0x70, 1, 0x80, 0, 1},
             {"00000", "78000"}},
            {"delta, and a run clipped at the right edge",
             {1, 0x10, 0, 2, 3, 1, 2, 0xAB, 0, 1},
             {"0000a", "10000"}},
            {"a run past the right edge is clipped", {7, 0x21, 0, 1}, {"00000", "21212"}},
        });
}

TEST(BitmapFileDecoder, RleDecoderNeverWritesOutsideTheRowsNorPastTheWidth)
{
    // Two rows of 3 pixels, 4-byte rows, inside a buffer guarded by 0xCC on both sides. Row 0
    // gets a 255-pixel run; row 1 an absolute run of 255 whose data ends after 9 bytes.
    BYTE buffer[16];
    std::memset(buffer, 0xCC, sizeof(buffer));
    const BYTE stream[] = {255, 1, 0, 0, 0, 255, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The rows begin at buffer + 4 and buffer + 8. The fourth byte of each row is padding and has
    // to keep its CC, so DecodeRle does not clear what it does not paint; a caller that wants
    // skipped pixels to be 0 must hand it a zeroed buffer. The absolute run announces 255 bytes
    // where 9 are left, so reading has to stop at the end of the stream as well.
    DecodeRle(stream, sizeof(stream), false, 3, 2, buffer + 4, 4);
    const BYTE expected[16] = {0xCC, 0xCC, 0xCC, 0xCC, 1,    1,    1,    0xCC,
                               1,    2,    3,    0xCC, 0xCC, 0xCC, 0xCC, 0xCC};
    for (std::size_t i = 0; i < sizeof(buffer); ++i)
        EXPECT_EQ(buffer[i], expected[i]) << "byte " << i;
}

// ---- Allocation bounds ---------------------------------------------------------------------

TEST(BitmapFileDecoder, LyingDimensionsAreRefusedBeforeAnyAllocation)
{
    struct Case {
        const char* what;
        LONG width, height;
        WORD bits;
        DWORD compression;
        BitmapFileFault fault;
    };
    using F = BitmapFileFault;
    // -2^31 has no positive 32-bit counterpart, so it counts as a bad height and not as a large
    // one. At 8 bits 100000 x 100000 is 10^10 bytes, too large for any stream. The RLE4 picture
    // has rows of 1280 bytes and takes 24067840 in all, which is within the general limit, but its
    // 200 stream bytes allow 200 * 128 = 25600, hence the separate fault.
    const Case cases[] = {
        {"huge width", 0x7FFFFFFF, 6, 8, BI_RGB, F::tooLarge},
        {"huge height", 6, 0x7FFFFFFF, 8, BI_RGB, F::tooLarge},
        {"huge top-down height", 6, -0x7FFFFFFF, 8, BI_RGB, F::tooLarge},
        {"height of -2^31", 6, INT32_MIN, 8, BI_RGB, F::badDimensions},
        {"width times height overflows 32 bits", 65536, 65536, 32, BI_RGB, F::tooLarge},
        {"3000000 x 2000000 at 24 bits", 3000000, 2000000, 24, BI_RGB, F::tooLarge},
        {"huge run-length picture with a short stream", 100000, 100000, 8, BI_RLE8, F::tooLarge},
        {"huge RLE4 picture with a short stream", 2554, 18803, 4, BI_RLE4, F::tooLargeForFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTestBmp bmp;
        bmp.width = c.width;
        bmp.height = c.height;
        bmp.bits = c.bits;
        bmp.compression = c.compression;
        bmp.colors = kFourColors;
        bmp.pixels = Bytes(200, 0x11);
        CDecodedBitmap pic;
        const Bytes file = bmp.Build();
        EXPECT_FALSE(Decode(file, pic));
        // A refusal that came after the buffer was allocated would still return false; the
        // capacity shows that the size was judged first.
        EXPECT_EQ(pic.bits.capacity(), 0u);
        CBitmapFileLayout layout;
        BitmapFileFault fault = BitmapFileFault::none;
        EXPECT_FALSE(ParseBitmapFile(file.data(), file.size(), layout, &fault));
        EXPECT_EQ(fault, c.fault);
    }
}

TEST(BitmapFileDecoder, RunLengthPicturesAreBoundedByWhatTheirStreamCanPaint)
{
    // 128 bytes of section rows (padded to 4 bytes) per stream byte, or a section of at most
    // 1 MiB whatever the stream.
    struct Case {
        const char* what;
        LONG width, height;
        std::size_t cbStream;
        bool bLoads;
    };
    // 2048 x 1024 is 2097152 bytes, exactly 128 * 16384, so a stream two bytes shorter fails. The
    // picture over 2 GiB has 128 * (16 * 1024 * 1024 + 512) bytes, exactly what its stream would
    // allow, so the fixed limit alone refuses it. A picture 1 pixel wide has 4-byte rows: 524288
    // rows take 2 MiB, but 4096 stream bytes allow 512 KiB.
    const Case cases[] = {
        {"1 MiB section with a 2-byte stream", 1024, 1024, 2, true},
        {"just over 1 MiB with a 2-byte stream", 1024, 1025, 2, false},
        {"2 M pixels with 16384 bytes of stream", 2048, 1024, 16384, true},
        {"2 M pixels with 16382 bytes of stream", 2048, 1024, 16382, false},
        {"a section over 2 GiB whatever the stream", 65536, 32769, 16 * 1024 * 1024 + 512, false},
        // One pixel a row pads to 4 bytes: within 128 pixels per byte, but 4 times the bytes.
        {"1 x 524288 with 4096 bytes of stream", 1, 524288, 4096, false},
        {"1 x 131072 with 4096 bytes of stream", 1, 131072, 4096, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTestBmp bmp;
        bmp.width = c.width;
        bmp.height = c.height;
        bmp.compression = BI_RLE8;
        bmp.colors = kFourColors;
        bmp.pixels.assign(c.cbStream, 0); // ends of line, then end of bitmap
        // The streams have an even length, so this byte completes the last pair as 00 01. The
        // longer ones hold more ends of line than the picture has rows, which ends the stream
        // early, and no pixel is painted in either case.
        bmp.pixels[c.cbStream - 1] = 1;
        const Bytes file = bmp.Build();
        CDecodedBitmap pic;
        EXPECT_EQ(DecodeBitmapFile(file.data(), file.size(), pic), c.bLoads);
        if (c.bLoads) {
            EXPECT_EQ(pic.bits.size(), pic.layout.cbStride * static_cast<std::size_t>(c.height));
            // Nothing was painted, so each byte of the buffer, padding included, must be the 0 it
            // was prepared with.
            EXPECT_EQ(std::count(pic.bits.begin(), pic.bits.end(), 0),
                      static_cast<std::ptrdiff_t>(pic.bits.size()));
        }
    }
}
