// The bitmap writer: files that the platform's loader reads back pixel for pixel at every depth
// and in both row orders, run-length rows that a plain decoder turns back into the input, exact
// header fields, and writes that never leave a half-written or temporary file.
#include "dib/BitmapFileWriter.h"
#include "dib/DibData.h"
#include "tests/tools/ToolTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <random>

#include <sys/stat.h>

using namespace tooltest;

namespace {

// The arguments are in red, green, blue order, while RGBQUAD stores blue first and ends with a
// reserved byte, set to 0 here.
constexpr RGBQUAD Quad(BYTE r, BYTE g, BYTE b) { return RGBQUAD{b, g, r, 0}; }

// A picture with its own pixel storage: values[y][x] packed into rows of the depth.
class COwnedPicture {
public:
    // Builds a zero-filled picture whose row pointers, top row first, point into m_bits. The
    // buffer must not be resized after this. Returning the object by value moves the vector and
    // keeps its addresses, but a copy's row pointers would still refer to the storage of the
    // original.
    COwnedPicture(LONG nWidth, LONG nHeight, WORD wBitCount)
    {
        m_picture.nWidth = nWidth;
        m_picture.nHeight = nHeight;
        m_picture.wBitCount = wBitCount;
        m_nRowBytes = static_cast<std::size_t>(RowBytes64(nWidth, wBitCount));
        m_bits.assign(m_nRowBytes * static_cast<std::size_t>(nHeight), 0);
        m_values.assign(static_cast<std::size_t>(nHeight),
                        std::vector<DWORD>(static_cast<std::size_t>(nWidth), 0));
        for (LONG y = 0; y < nHeight; ++y)
            m_picture.rows.push_back(m_bits.data() + static_cast<std::size_t>(y) * m_nRowBytes);
    }

    // Stores the value twice, plainly for comparisons and packed as the writer reads it. Nothing
    // is range-checked: x and y must lie in the picture, and below 8 bits a value wider than the
    // depth would spill into neighbouring pixels.
    void Set(LONG x, LONG y, DWORD v)
    {
        m_values[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = v;
        BYTE* pRow = m_bits.data() + static_cast<std::size_t>(y) * m_nRowBytes;
        const WORD bits = m_picture.wBitCount;
        if (bits < 8) {
            const std::size_t nBit = static_cast<std::size_t>(x) * bits;
            // The leftmost pixel sits in the highest bits of a byte. At 4 bits, x = 0 gives a
            // shift of 4 and x = 1 a shift of 0; at 2 bits, x = 3 starts at bit 6 and gives 8 - 2
            // - 6 = 0.
            const int nShift = 8 - bits - static_cast<int>(nBit % 8);
            // The pixel's old bits are cleared first, so that setting a pixel again replaces its
            // value instead of merging the two.
            pRow[nBit / 8] = static_cast<BYTE>((pRow[nBit / 8] & ~(((1u << bits) - 1) << nShift)) |
                                               (v << nShift));
        } else {
            // Whole-byte pixels are stored lowest byte first whatever the host's byte order:
            // 0xF800 at 16 bits becomes 00 F8.
            for (int i = 0; i < bits / 8; ++i)
                pRow[static_cast<std::size_t>(x) * (bits / 8) + static_cast<std::size_t>(i)] =
                    static_cast<BYTE>(v >> (8 * i));
        }
    }

    // Tests change the header fields, masks and colours through this reference. Changing the size
    // or depth this way does not repack the pixels, which keep the layout given at construction.
    DibPicture& Get() { return m_picture; }
    const std::vector<std::vector<DWORD>>& Values() const { return m_values; }

private:
    DibPicture m_picture;
    std::size_t m_nRowBytes = 0;
    std::vector<BYTE> m_bits;
    std::vector<std::vector<DWORD>> m_values;
};

struct Format {
    const char* name;
    WORD wBitCount;
    bool bBitFields;
    DWORD masks[3];
    // Random values are cut down with this mask. Formats with an unused part, such as the top bit
    // of 5-5-5 or the top byte of plain 32 bits, keep it at zero, so values can be compared whole
    // after loading.
    DWORD dwValueMask; // the bits of a pixel value that carry colour
};

const Format kFormats[] = {
    {"1 bit", 1, false, {0, 0, 0}, 0x1},
    {"2 bits", 2, false, {0, 0, 0}, 0x3},
    {"4 bits", 4, false, {0, 0, 0}, 0xF},
    {"8 bits", 8, false, {0, 0, 0}, 0xFF},
    {"16 bits 5-5-5", 16, false, {0, 0, 0}, 0x7FFF},
    {"16 bits 5-6-5", 16, true, {0xF800, 0x07E0, 0x001F}, 0xFFFF},
    {"24 bits", 24, false, {0, 0, 0}, 0xFFFFFF},
    {"32 bits", 32, false, {0, 0, 0}, 0xFFFFFF},
    {"32 bits 8-8-8 masks", 32, true, {0xFF0000, 0x00FF00, 0x0000FF}, 0xFFFFFF},
};

// A picture of the format with random pixel values in runs of random length (so run-length
// encoding meets both of its modes), and a full colour table of distinct colours.
COwnedPicture RandomPicture(const Format& f, LONG nWidth, LONG nHeight, std::uint32_t nSeed)
{
    COwnedPicture pic(nWidth, nHeight, f.wBitCount);
    pic.Get().bBitFields = f.bBitFields ? TRUE : FALSE;
    std::memcpy(pic.Get().dwMask, f.masks, sizeof(f.masks));
    if (f.wBitCount <= 8) {
        // The green value 255 - i differs for each index, so no two entries are alike and a
        // shifted or swapped table is noticed. Entry 1, for instance, is (37, 254, 0x5B).
        for (DWORD i = 0; i < (1u << f.wBitCount); ++i)
            pic.Get().colors.push_back(Quad(static_cast<BYTE>(i * 37), static_cast<BYTE>(255 - i),
                                            static_cast<BYTE>(i ^ 0x5A)));
    }
    // A fixed seed makes the picture the same in every run, so a failure can be repeated. Adding
    // or reordering draws below changes all the pictures.
    std::mt19937 random(nSeed);
    for (LONG y = 0; y < nHeight; ++y) {
        DWORD v = 0;
        int nLeft = 0;
        for (LONG x = 0; x < nWidth; ++x) {
            // The counter is tested before it is lowered, so a drawn value of n gives a run of n +
            // 1 pixels, if the row is long enough. Three draws in four give 1 to 3 pixels and the
            // fourth gives 1 to 300, which goes past the 255 limit of one encoded run.
            if (nLeft-- <= 0) {
                v = random() & f.dwValueMask;
                nLeft = static_cast<int>(random() % 4 == 0 ? random() % 300 : random() % 3);
            }
            pic.Set(x, y, v);
        }
    }
    return pic;
}

// A plain decoder of BI_RLE8 / BI_RLE4 pixel data that checks the format's rules as it goes:
// counts 1 to 255, absolute runs of 3 or more padded to 16 bits, every row ended, nothing after
// the end-of-bitmap mark. Rows come back top first.
std::vector<std::vector<DWORD>> DecodeRle(const Bytes& data, LONG nWidth, LONG nHeight, WORD bits,
                                          std::string& fault)
{
    // The rows are filled from the last index down, because the data starts with the bottom row of
    // the picture.
    std::vector<std::vector<DWORD>> rows(static_cast<std::size_t>(nHeight));
    std::size_t i = 0;
    LONG nStored = 0; // rows decoded so far, from the bottom
    std::vector<DWORD> row;
    // At 4 bits a byte holds two pixels, the even one in the high half. In an encoded run the two
    // halves alternate: count 5 with byte 0x12 gives 1, 2, 1, 2, 1.
    const auto pixel = [bits](BYTE b, int k) -> DWORD {
        return bits == 8 ? b : (k % 2 == 0 ? b >> 4 : b & 0xF);
    };
    while (true) {
        // Every step starts with a two-byte pair, so a single leftover byte is a fault as much as
        // no data at all. This is also the way out of the loop for data without an end mark.
        if (i + 2 > data.size()) {
            fault = "data ends without the end-of-bitmap mark";
            return {};
        }
        const BYTE n = data[i], v = data[i + 1];
        i += 2;
        if (n != 0) {
            for (int k = 0; k < n; ++k)
                row.push_back(bits == 8 ? v : pixel(v, k));
        } else if (v == 0 || v == 1) {
            // Both marks complete a row, the end-of-bitmap mark included. An encoder that wrote an
            // end-of-line and then the end mark would fail here, since the second mark would meet
            // an empty row.
            if (static_cast<LONG>(row.size()) != nWidth || nStored >= nHeight) {
                fault = "row " + std::to_string(nStored) + " ends with " +
                        std::to_string(row.size()) + " pixels";
                return {};
            }
            rows[static_cast<std::size_t>(nHeight - 1 - nStored)] = row;
            row.clear();
            ++nStored;
            if (v == 1) {
                // The fault is set but the rows are still returned, so a caller has to look at the
                // fault text first and cannot take a result with rows in it as success.
                if (nStored != nHeight || i != data.size())
                    fault = "end of bitmap after " + std::to_string(nStored) + " rows, " +
                            std::to_string(data.size() - i) + " bytes left";
                return rows;
            }
        } else if (v == 2) {
            fault = "delta mark";
            return {};
        } else {
            // An absolute run stores its pixels one by one and is padded to an even number of
            // bytes. At 4 bits, 5 pixels take (5 + 1) / 2 = 3 bytes plus one of padding, and the
            // check includes that padding.
            const std::size_t nBytes = bits == 8 ? v : (v + 1u) / 2;
            if (i + nBytes + (nBytes & 1) > data.size()) {
                fault = "absolute run past the end";
                return {};
            }
            for (int k = 0; k < v; ++k)
                row.push_back(bits == 8 ? data[i + static_cast<std::size_t>(k)]
                                        : pixel(data[i + static_cast<std::size_t>(k / 2)], k));
            i += nBytes + (nBytes & 1);
        }
        // Checked after every run and not just at the row's end, so a row that never ends is
        // caught as soon as it is too wide.
        if (static_cast<LONG>(row.size()) > nWidth) {
            fault = "row " + std::to_string(nStored) + " runs past the width";
            return {};
        }
    }
}

// Returns an empty string when the pictures agree, otherwise a text naming the first difference.
// Row counts and row lengths are compared before any pixel, which keeps the indexing of the second
// picture in range.
std::string FirstDifference(const std::vector<std::vector<DWORD>>& expected,
                            const std::vector<std::vector<DWORD>>& actual)
{
    if (expected.size() != actual.size())
        return "row count " + std::to_string(actual.size()) + ", expected " +
               std::to_string(expected.size());
    for (std::size_t y = 0; y < expected.size(); ++y) {
        if (actual[y].size() != expected[y].size())
            return "row " + std::to_string(y) + " has " + std::to_string(actual[y].size()) +
                   " pixels";
        for (std::size_t x = 0; x < expected[y].size(); ++x)
            if (actual[y][x] != expected[y][x])
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                       "): " + std::to_string(actual[y][x]) + ", expected " +
                       std::to_string(expected[y][x]);
    }
    return "";
}

} // namespace

TEST(BitmapFileWriter, RoundTripsThroughThePlatformLoaderAtEveryDepthAndRowOrder)
{
    CScratchFolder folder;
    struct Layout {
        CBitmapFileWriter::RowOrder order;
        CBitmapFileWriter::Encoding encoding;
        const char* name;
    };
    const Layout layouts[] = {
        {CBitmapFileWriter::rowsBottomUp, CBitmapFileWriter::encodeNone, "bottom-up"},
        {CBitmapFileWriter::rowsTopDown, CBitmapFileWriter::encodeNone, "top-down"},
        {CBitmapFileWriter::rowsBottomUp, CBitmapFileWriter::encodeRunLength, "run-length"},
    };
    for (const Format& f : kFormats) {
        for (const Layout& layout : layouts) {
            // Run-length encoding exists for 4 and 8 bits alone, so the other depths skip that
            // layout. The refusal at another depth has a test of its own.
            if (layout.encoding == CBitmapFileWriter::encodeRunLength && f.wBitCount != 8 &&
                f.wBitCount != 4)
                continue;
            SCOPED_TRACE(std::string(f.name) + ", " + layout.name);
            // An odd width so that every row needs padding, and sizes the loader must not mix up.
            COwnedPicture pic =
                RandomPicture(f, 301, 7, f.wBitCount * 7u + static_cast<unsigned>(layout.order));
            const std::string path = folder.File("pic.bmp");
            ASSERT_TRUE(
                CBitmapFileWriter(layout.order, layout.encoding).Write(path.c_str(), pic.Get()));

            const auto header = ReadFileHeader(ReadBytes(path));
            ASSERT_TRUE(header.has_value());
            // A top-down file is marked by a negative height, so the sign has to agree with the
            // row order asked for.
            EXPECT_EQ(header->biHeight < 0, layout.order == CBitmapFileWriter::rowsTopDown);

            if (f.wBitCount == 2) {
                // The platform takes no 2-bit pictures; the bitmap class's loader widens them to
                // 4 bits with the same colours.
                EXPECT_FALSE(LoadWithPlatform(path).has_value());
                CDibData dib;
                const HBITMAP hSection = dib.LoadBitmapFile(path.c_str());
                ASSERT_NE(hSection, nullptr);
                const auto loaded = ReadSection(hSection);
                // The section is released before the assertion, which would leave the test early
                // and leak it. The pixels read from it therefore have to be independent of the
                // section.
                DeleteObject(hSection);
                ASSERT_TRUE(loaded.has_value());
                Picture written;
                written.nWidth = 301;
                written.nHeight = 7;
                written.wBitCount = 2;
                written.colors = pic.Get().colors;
                written.values = pic.Values();
                // Colours are compared instead of pixel values and tables, because the loaded
                // picture has another depth than the one written.
                EXPECT_EQ(CompareColors(written, *loaded), "");
                continue;
            }
            const auto loaded = LoadWithPlatform(path);
            ASSERT_TRUE(loaded.has_value());
            EXPECT_EQ(loaded->wBitCount, f.wBitCount);
            EXPECT_EQ(FirstDifference(pic.Values(), loaded->values), "");
            if (f.wBitCount <= 8) {
                ASSERT_EQ(loaded->colors.size(), pic.Get().colors.size());
                // Three bytes of each entry are compared; the fourth is the reserved byte and
                // carries no colour.
                for (std::size_t i = 0; i < loaded->colors.size(); ++i)
                    EXPECT_EQ(std::memcmp(&loaded->colors[i], &pic.Get().colors[i], 3), 0)
                        << "entry " << i;
            }
            if (f.bBitFields) {
                EXPECT_EQ(std::memcmp(loaded->masks, f.masks, sizeof(f.masks)), 0);
            }
        }
    }
}

namespace {

// Puts four bytes together lowest first, which works at any alignment and on any host. The casts
// come before the shifts so that a top byte of 0x80 or more is not shifted into the sign of an
// int. The caller must make sure that at + 3 is inside the data.
DWORD DwordAt(const Bytes& b, std::size_t at)
{
    return static_cast<DWORD>(b[at]) | (static_cast<DWORD>(b[at + 1]) << 8) |
           (static_cast<DWORD>(b[at + 2]) << 16) | (static_cast<DWORD>(b[at + 3]) << 24);
}

} // namespace

TEST(BitmapFileWriter, EveryHeaderVersionKeepsItsMasksAlphaAndTail)
{
    CScratchFolder folder;
    const Format rgb16 = {"16 bits 5-6-5", 16, true, {0xF800, 0x07E0, 0x001F}, 0xFFFF};
    const Format argb16 = {"16 bits 1-5-5-5", 16, true, {0x7C00, 0x03E0, 0x001F}, 0xFFFF};
    const Format argb32 = {"32 bits 8-8-8-8", 32, true, {0xFF0000, 0x00FF00, 0x0000FF}, 0xFFFFFFFF};
    struct Case {
        DWORD dwHeaderSize;
        Format format;
        DWORD dwAlpha;
        std::size_t nTail; // bytes of tail to write
        CBitmapFileWriter writer;
        // The value is 54 wherever masks are stored: 14 bytes of file header plus 40. After a
        // 40-byte header the masks follow at that point, and in the larger headers used here they
        // are fields at the same place.
        std::size_t nMasksAt; // where the file holds the RGB masks, 0 for nowhere
    };
    const CBitmapFileWriter up, down(CBitmapFileWriter::rowsTopDown, CBitmapFileWriter::encodeNone),
        rle(CBitmapFileWriter::rowsBottomUp, CBitmapFileWriter::encodeRunLength);
    const Case cases[] = {
        {12, kFormats[0], 0, 0, up, 0},   {12, kFormats[3], 0, 0, up, 0},
        {12, kFormats[6], 0, 0, up, 0},   {16, kFormats[2], 0, 0, down, 0},
        {16, kFormats[6], 0, 0, up, 0},   {40, argb32, 0xFF000000, 0, up, 54},
        {52, rgb16, 0, 0, up, 54},        {56, argb16, 0x8000, 0, down, 54},
        {64, kFormats[3], 0, 24, rle, 0}, {108, argb32, 0xFF000000, 52, up, 54},
        {124, kFormats[3], 0, 68, up, 0}, {124, kFormats[6], 0, 40, down, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dwHeaderSize) + "-byte header, " + c.format.name);
        // The pixels do not depend on the header version, so the picture is made first and the
        // version, alpha mask and tail are set on it afterwards.
        COwnedPicture pic = RandomPicture(c.format, 37, 5, c.dwHeaderSize);
        pic.Get().dwHeaderSize = c.dwHeaderSize;
        pic.Get().dwAlphaMask = c.dwAlpha;
        for (std::size_t i = 0; i < c.nTail; ++i)
            pic.Get().headerTail.push_back(static_cast<BYTE>(0xA0 + i));
        const Bytes file = c.writer.BuildFile(pic.Get());
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(DwordAt(file, 14), c.dwHeaderSize);
        // Only a 40-byte header has its masks outside: three of them take 12 bytes and an alpha
        // mask makes it 16. The other versions count them in their own size, so nothing is added.
        const std::size_t nMasks =
            c.dwHeaderSize == 40 && c.format.bBitFields ? (c.dwAlpha ? 16 : 12) : 0;
        // The 12-byte core header has colour entries of three bytes, without the reserved one.
        const std::size_t nEntry = c.dwHeaderSize == 12 ? 3 : 4;
        // The pixel offset covers everything before the rows. An 8-bit picture with a core header
        // gives 14 + 12 + 3 * 256 = 794, and the 32-bit one with four masks after a 40-byte header
        // gives 14 + 40 + 16 = 70.
        EXPECT_EQ(DwordAt(file, 10),
                  14 + c.dwHeaderSize + nMasks + nEntry * pic.Get().colors.size());
        if (c.nMasksAt != 0) {
            for (std::size_t i = 0; i < 3; ++i)
                EXPECT_EQ(DwordAt(file, c.nMasksAt + 4 * i), c.format.masks[i]) << "mask " << i;
            // A 52-byte header ends right after the three masks, at offset 66. With no colour
            // table in that case the pixels start there, so there is no alpha field to read.
            if (c.dwHeaderSize != 52) {
                EXPECT_EQ(DwordAt(file, c.nMasksAt + 12), c.dwAlpha) << "alpha";
            }
        }
        if (c.dwHeaderSize == 40 && c.dwAlpha != 0) {
            // Offset 30 is the compression field, 14 + 16. A 40-byte header can announce a fourth
            // mask behind it by this code alone.
            EXPECT_EQ(DwordAt(file, 30), BI_ALPHABITFIELDS);
        }
        // The tail starts after the fields that the writer fills itself: 40 bytes in the 64-byte
        // header, and 56 in the larger ones, where the masks and the alpha mask come first. That
        // leaves room for 24, 52 and 68 bytes; the last case writes 40 of the 68.
        const std::size_t nTailAt = 14 + (c.dwHeaderSize == 64 ? 40 : 56);
        for (std::size_t i = 0; i < c.nTail; ++i)
            EXPECT_EQ(file[nTailAt + i], static_cast<BYTE>(0xA0 + i)) << "tail byte " << i;

        const std::string path = folder.File("pic.bmp");
        WriteBytes(path, file);
        // Checking offsets shows that the fields are where the test expects them. Loading the same
        // bytes shows that an independent reader finds the pixels, colours and masks there too.
        const auto loaded = LoadWithPlatform(path);
        ASSERT_TRUE(loaded.has_value()) << "the platform's loader reads it";
        EXPECT_EQ(FirstDifference(pic.Values(), loaded->values), "");
        if (c.format.wBitCount <= 8) {
            ASSERT_EQ(loaded->colors.size(), pic.Get().colors.size());
            for (std::size_t i = 0; i < loaded->colors.size(); ++i)
                EXPECT_EQ(std::memcmp(&loaded->colors[i], &pic.Get().colors[i], 3), 0)
                    << "entry " << i;
        }
        if (c.format.bBitFields) {
            EXPECT_EQ(std::memcmp(loaded->masks, c.format.masks, sizeof(c.format.masks)), 0);
        }
    }
}

TEST(BitmapFileWriter, RefusesAPictureItsHeaderVersionCannotHold)
{
    const Format rgb16 = {"16 bits 5-6-5", 16, true, {0xF800, 0x07E0, 0x001F}, 0xFFFF};
    struct Case {
        const char* name;
        DWORD dwHeaderSize;
        Format format;
        LONG nWidth;
        DWORD dwAlpha;
        std::size_t nTail;
        CBitmapFileWriter writer;
    };
    const CBitmapFileWriter up, down(CBitmapFileWriter::rowsTopDown, CBitmapFileWriter::encodeNone),
        rle(CBitmapFileWriter::rowsBottomUp, CBitmapFileWriter::encodeRunLength);
    // Each case breaks one rule of a version. The width 70000 does not fit the 16-bit field of a
    // core header, whose limit is 65535, and the 53-byte tail is one more than the 108 - 56 = 52
    // that the header has room for.
    const Case cases[] = {
        {"a size of no version", 20, kFormats[3], 9, 0, 0, up},
        {"16 bits in a core header", 12, kFormats[4], 9, 0, 0, up},
        {"top-down in a core header", 12, kFormats[3], 9, 0, 0, down},
        {"a core header's width", 12, kFormats[3], 70000, 0, 0, up},
        {"run-length without a compression field", 16, kFormats[3], 9, 0, 0, rle},
        {"bit fields in an OS/2 header", 64, rgb16, 9, 0, 0, up},
        {"alpha in a 52-byte header", 52, rgb16, 9, 0x0001, 0, up},
        {"alpha without bit fields after a 40-byte header", 40, kFormats[7], 9, 0xFF000000, 0, up},
        {"a tail longer than the header", 108, kFormats[6], 9, 0, 53, up},
        {"a tail in a 40-byte header", 40, kFormats[6], 9, 0, 1, up},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COwnedPicture pic = RandomPicture(c.format, c.nWidth, 2, 1);
        // Run before the special fields are set, this proves that the pixels, depth and masks are
        // acceptable, so the refusal below must come from the header version, the alpha mask, the
        // tail or the writer's options.
        ASSERT_FALSE(CBitmapFileWriter().BuildFile(pic.Get()).empty())
            << "valid in a 40-byte header";
        pic.Get().dwHeaderSize = c.dwHeaderSize;
        pic.Get().dwAlphaMask = c.dwAlpha;
        pic.Get().headerTail.assign(c.nTail, 0);
        SetLastError(0);
        EXPECT_TRUE(c.writer.BuildFile(pic.Get()).empty());
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
}

TEST(BitmapFileWriter, WritesTheDibDataItIsGiven)
{
    // Loaded objects of several kinds: run-length rows decoded in place, top-down rows,
    // channel masks, and a 2-bit file widened to 4 bits.
    CScratchFolder folder;
    for (const char* name :
         {"shapes-rle8.bmp", "floorplan-rle4.bmp", "skyline-topdown-8bit.bmp",
          "sunset-565-16bit.bmp", "tiles-32bit-bitfields.bmp", "contours-2bit.bmp"}) {
        SCOPED_TRACE(name);
        const std::string sample = std::string(BRIMLO_SAMPLES_DIR) + "/" + name;
        CDibData dib;
        const HBITMAP hSection = dib.LoadBitmapFile(sample.c_str());
        ASSERT_NE(hSection, nullptr);
        // The expected picture is taken from the section before it is deleted. The section is gone
        // by the time of the write, so the writer has to manage with the object alone.
        const auto expected = ReadSection(hSection);
        DeleteObject(hSection);
        ASSERT_TRUE(expected.has_value());
        const std::string path = folder.File("copy.bmp");
        ASSERT_TRUE(CBitmapFileWriter().Write(path.c_str(), dib));
        const auto written = LoadWithPlatform(path);
        ASSERT_TRUE(written.has_value());
        // The depth is compared with the object's, not the sample's: the 2-bit sample was widened
        // when it was loaded and is written with 4 bits.
        EXPECT_EQ(written->wBitCount, dib.m_wBitCount);
        EXPECT_EQ(CompareColors(*expected, *written), "");
    }
    CDibData empty;
    // Both error values are cleared first, so what is read afterwards was set by this very write.
    // Writing an object that has loaded nothing is refused as an invalid parameter and creates no
    // file.
    SetLastError(0);
    errno = 0;
    EXPECT_FALSE(CBitmapFileWriter().Write(folder.File("empty.bmp").c_str(), empty));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_FALSE(FileExists(folder.File("empty.bmp")));
}

TEST(BitmapFileWriter, HeaderFieldsDescribeTheFileExactly)
{
    struct Case {
        const char* name;
        WORD bits;
        bool bBitFields;
        std::size_t nColors;
        CBitmapFileWriter::Encoding encoding;
    };
    const Case cases[] = {
        {"1 bit, full table", 1, false, 2, CBitmapFileWriter::encodeNone},
        {"4 bits, short table", 4, false, 5, CBitmapFileWriter::encodeNone},
        {"8 bits, RLE8", 8, false, 256, CBitmapFileWriter::encodeRunLength},
        {"4 bits, RLE4", 4, false, 16, CBitmapFileWriter::encodeRunLength},
        {"16 bits, masks", 16, true, 0, CBitmapFileWriter::encodeNone},
        {"24 bits", 24, false, 0, CBitmapFileWriter::encodeNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The width of 13 leaves rows that need padding at the depths used here, so sizes worked
        // out without it would be wrong: 13 pixels at 24 bits are 39 bytes, stored as 40.
        COwnedPicture pic(13, 5, c.bits);
        pic.Get().bBitFields = c.bBitFields ? TRUE : FALSE;
        if (c.bBitFields) {
            pic.Get().dwMask[0] = 0xF800;
            pic.Get().dwMask[1] = 0x07E0;
            pic.Get().dwMask[2] = 0x001F;
        }
        pic.Get().colors.assign(c.nColors, Quad(1, 2, 3));
        const Bytes file =
            CBitmapFileWriter(CBitmapFileWriter::rowsBottomUp, c.encoding).BuildFile(pic.Get());
        const auto h = ReadFileHeader(file);
        ASSERT_TRUE(h.has_value());
        // The three-mask block and four bytes for each colour follow the two headers. The 4-bit
        // case with five colours starts its rows at 14 + 40 + 20 = 74, the RLE8 case at 14 + 40 +
        // 1024 = 1078.
        const std::size_t nOff = 14 + 40 + (c.bBitFields ? 12 : 0) + 4 * c.nColors;
        EXPECT_EQ(h->bfSize, file.size());
        EXPECT_EQ(h->bfOffBits, nOff);
        EXPECT_EQ(h->biSize, 40u);
        EXPECT_EQ(h->biWidth, 13);
        EXPECT_EQ(h->biHeight, 5);
        EXPECT_EQ(h->biBitCount, c.bits);
        // The image size is everything after the offset. For run-length data it cannot be computed
        // from width and height, so it is taken from the real file length.
        EXPECT_EQ(h->biSizeImage, file.size() - nOff);
        const DWORD dwCompression = c.encoding == CBitmapFileWriter::encodeRunLength
                                        ? (c.bits == 8 ? BI_RLE8 : BI_RLE4)
                                        : (c.bBitFields ? BI_BITFIELDS : BI_RGB);
        EXPECT_EQ(h->biCompression, dwCompression);
        // A full table is declared as 0 entries (all of the depth), a shorter one by its count.
        EXPECT_EQ(h->biClrUsed, c.nColors == (c.bits <= 8 ? 1u << c.bits : 0u) ? 0u : c.nColors);
        if (c.encoding == CBitmapFileWriter::encodeNone) {
            // Uncompressed rows have a fixed size with padding: at 1 bit, 13 pixels take 2 bytes,
            // stored as 4, and five rows give 20.
            EXPECT_EQ(file.size() - nOff, static_cast<std::uint64_t>(RowBytes64(13, c.bits)) * 5);
        }
    }
}

TEST(BitmapFileWriter, RunLengthRowsDecodeToTheirPixels)
{
    // Rows of every kind of structure: flat, alternating, single stragglers between runs, runs
    // longer than 255, and random.
    std::mt19937 random(99);
    for (WORD bits : {WORD{8}, WORD{4}}) {
        const DWORD dwMax = bits == 8 ? 255 : 15;
        for (int nCase = 0; nCase < 200; ++nCase) {
            // The first 100 cases are 1 to 12 pixels wide, where runs are too short for an
            // absolute run or just long enough. The others go up to 700, so that runs longer than
            // 255 have to be split.
            const LONG nWidth = 1 + static_cast<LONG>(random() % (nCase < 100 ? 12 : 700));
            std::vector<DWORD> row(static_cast<std::size_t>(nWidth));
            // Taken modulo 5, each kind of row comes up equally often among the narrow and the
            // wide pictures.
            const int kind = nCase % 5;
            for (LONG x = 0; x < nWidth; ++x) {
                const auto ux = static_cast<std::size_t>(x);
                switch (kind) {
                case 0: row[ux] = 7; break;
                case 1: row[ux] = x % 2 != 0 ? dwMax : 0; break;
                case 2: row[ux] = x % 5 == 4 ? 1 : 3; break;
                case 3: row[ux] = static_cast<DWORD>(x / 300) % 2; break;
                default:
                    // About one pixel in three gets a new value and the others repeat their left
                    // neighbour, which mixes short runs with single pixels. The first pixel has no
                    // neighbour and falls back to 0.
                    row[ux] =
                        random() % 3 == 0 ? random() % (dwMax + 1) : (x > 0 ? row[ux - 1] : 0);
                    break;
                }
            }
            COwnedPicture pic(nWidth, 2, bits);
            for (LONG x = 0; x < nWidth; ++x) {
                pic.Set(x, 0, row[static_cast<std::size_t>(x)]);
                // The lower row is the upper one mirrored. Its runs start at other positions,
                // which matters at 4 bits where two pixels share a byte, and a mix-up of the rows
                // shows unless the row is symmetric.
                pic.Set(x, 1, row[static_cast<std::size_t>(nWidth - 1 - x)]);
            }
            Bytes data;
            // Rows are appended bottom first, as the decoder expects. The flag is true for the
            // last one alone, which then closes with the end-of-bitmap mark instead of an
            // end-of-line.
            CBitmapFileWriter::EncodeRunLengthRow(pic.Get().rows[1], nWidth, bits, false, data);
            CBitmapFileWriter::EncodeRunLengthRow(pic.Get().rows[0], nWidth, bits, true, data);
            std::string fault;
            const auto decoded = DecodeRle(data, nWidth, 2, bits, fault);
            SCOPED_TRACE("bits " + std::to_string(bits) + ", case " + std::to_string(nCase) +
                         ", width " + std::to_string(nWidth));
            // The fault is checked before the pixels, because the decoder gives back no rows for
            // most faults and a row-count message would hide the real reason.
            ASSERT_EQ(fault, "");
            ASSERT_EQ(FirstDifference(pic.Values(), decoded), "");
        }
    }
}

TEST(BitmapFileWriter, RunLengthEncodingCompressesFlatRows)
{
    // The storage starts out as zeros and is left that way, so the row is one flat run of value 0
    // and the 1000 pixel bytes shrink to ten.
    COwnedPicture pic(1000, 1, 8);
    Bytes data;
    CBitmapFileWriter::EncodeRunLengthRow(pic.Get().rows[0], 1000, 8, true, data);
    // 1000 = 255 + 255 + 255 + 235: four encoded runs and the end mark.
    EXPECT_EQ(data, (Bytes{255, 0, 255, 0, 255, 0, 235, 0, 0, 1}));
}

TEST(BitmapFileWriter, PackedDibAndFileHoldTheSameBytes)
{
    // Header, table and rows of a bottom-up packed DIB come out unchanged after the file header.
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        COwnedPicture pic = RandomPicture(f, 21, 6, 5);
        const Bytes file = CBitmapFileWriter().BuildFile(pic.Get());
        ASSERT_FALSE(file.empty());
        // A packed DIB is the file without its 14-byte file header, so cutting that off gives
        // valid input for the parser.
        const Bytes dib(file.begin() + 14, file.end());
        DibPicture parsed;
        ASSERT_TRUE(DibPicture::FromPackedDib(dib.data(), dib.size(), parsed));
        // Comparing whole files is stricter than comparing pixels: header fields, masks, table and
        // padding have to survive the parsing too.
        const Bytes again = CBitmapFileWriter().BuildFile(parsed);
        EXPECT_EQ(again, file);
        // The same DIB stored top-down describes the same picture.
        const Bytes topDownFile =
            CBitmapFileWriter(CBitmapFileWriter::rowsTopDown, CBitmapFileWriter::encodeNone)
                .BuildFile(pic.Get());
        const Bytes topDownDib(topDownFile.begin() + 14, topDownFile.end());
        ASSERT_TRUE(DibPicture::FromPackedDib(topDownDib.data(), topDownDib.size(), parsed));
        // Written bottom-up again, the top-down DIB gives the very same file. This holds only if
        // the parser undoes the stored row order and delivers the rows top first.
        EXPECT_EQ(CBitmapFileWriter().BuildFile(parsed), file);
    }
}

TEST(BitmapFileWriter, RefusesMalformedPicturesAndPackedDibs)
{
    // Each case needs a fresh picture because spoiling changes it. Four colours at 8 bits are a
    // short but valid table, so the cases start from something the writer accepts.
    const auto valid = [] {
        COwnedPicture pic(4, 3, 8);
        pic.Get().colors.assign(4, Quad(0, 0, 0));
        return pic;
    };
    struct Case {
        const char* name;
        void (*spoil)(DibPicture&);
        CBitmapFileWriter writer;
    };
    const Case cases[] = {
        {"zero width", [](DibPicture& p) { p.nWidth = 0; }, {}},
        {"3 bits", [](DibPicture& p) { p.wBitCount = 3; }, {}},
        {"a row missing", [](DibPicture& p) { p.rows.pop_back(); }, {}},
        {"a null row", [](DibPicture& p) { p.rows[1] = nullptr; }, {}},
        {"no colour table at 8 bits", [](DibPicture& p) { p.colors.clear(); }, {}},
        {"257 colours", [](DibPicture& p) { p.colors.resize(257); }, {}},
        {"masks at 8 bits", [](DibPicture& p) { p.bBitFields = TRUE; }, {}},
        {"run-length top-down",
         [](DibPicture&) {},
         {CBitmapFileWriter::rowsTopDown, CBitmapFileWriter::encodeRunLength}},
        {"run-length at 24 bits",
         [](DibPicture& p) {
             // Only the description changes here. The stored rows still have 4 bytes each where
             // 24-bit rows would need 12, so the refusal has to come before any pixel is read.
             p.wBitCount = 24;
             p.colors.clear();
         },
         {CBitmapFileWriter::rowsBottomUp, CBitmapFileWriter::encodeRunLength}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COwnedPicture pic = valid();
        // Without this check a case could pass for a reason that has nothing to do with what it
        // spoils.
        ASSERT_FALSE(CBitmapFileWriter().BuildFile(pic.Get()).empty())
            << "the unspoilt picture is valid";
        c.spoil(pic.Get());
        SetLastError(0);
        EXPECT_TRUE(c.writer.BuildFile(pic.Get()).empty());
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }

    COwnedPicture pic = valid();
    const Bytes file = CBitmapFileWriter().BuildFile(pic.Get());
    const Bytes dib(file.begin() + 14, file.end());
    DibPicture parsed;
    // The whole DIB is 40 + 4 * 4 + 3 * 4 = 68 bytes, so at 67 the last row is incomplete, though
    // the missing byte would hold a pixel no earlier check looks at.
    EXPECT_FALSE(DibPicture::FromPackedDib(dib.data(), dib.size() - 1, parsed))
        << "one byte short of the rows";
    EXPECT_FALSE(DibPicture::FromPackedDib(dib.data(), 39, parsed)) << "shorter than the header";
    Bytes rle = dib;
    // Byte 16 is the low byte of the compression field. The bytes after it stay the same, so the
    // field alone must lead to the refusal.
    rle[16] = static_cast<BYTE>(BI_RLE8);
    EXPECT_FALSE(DibPicture::FromPackedDib(rle.data(), rle.size(), parsed)) << "compressed";
    Bytes planes = dib;
    // Byte 12 is the low byte of the plane count, for which the bitmap format allows nothing but
    // 1.
    planes[12] = 2;
    EXPECT_FALSE(DibPicture::FromPackedDib(planes.data(), planes.size(), parsed)) << "two planes";
    Bytes v5 = dib;
    // Byte 0 is the low byte of the header size, and 124 is the size of a version 5 header. The
    // writer can produce that version, but this parser does not take it.
    v5[0] = 124;
    EXPECT_FALSE(DibPicture::FromPackedDib(v5.data(), v5.size(), parsed)) << "not a 40-byte header";
}

TEST(BitmapFileWriter, WritesReplaceWholeFilesAndFailuresLeaveNothingBehind)
{
    CScratchFolder folder;
    COwnedPicture pic(5, 5, 24);
    const std::string path = folder.File("out.bmp");
    // A file is already there, so the first write tests the replacement of an old file and not
    // just the creation of a new one.
    WriteText(path, "old contents");

    ASSERT_TRUE(CBitmapFileWriter().Write(path.c_str(), pic.Get()));
    EXPECT_EQ(ReadBytes(path), CBitmapFileWriter().BuildFile(pic.Get()));
    // The listing of the folder is what shows a leftover temporary file; reading the destination
    // alone would not reveal it.
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"out.bmp"}) << "no temporary file is left";

    // A malformed picture: the file already there stays as it was.
    DibPicture broken = pic.Get();
    broken.wBitCount = 7;
    // The good file from the first write is kept here for comparison, to show that a refused
    // picture does not touch the destination.
    const Bytes before = ReadBytes(path);
    errno = 0;
    EXPECT_FALSE(CBitmapFileWriter().Write(path.c_str(), broken));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(errno, EINVAL) << "errno gives a caller's message the reason, not a stale one";
    EXPECT_EQ(ReadBytes(path), before);

    // The destination is a folder: the rename fails and the temporary file goes.
    const std::string sub = folder.File("sub");
    ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
    // A file cannot be renamed over a folder, so this write gets as far as its last step and then
    // fails, which is the point where a finished temporary file has to be removed.
    EXPECT_FALSE(CBitmapFileWriter().Write(sub.c_str(), pic.Get()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"out.bmp", "sub"}));

    // A folder that does not exist.
    SetLastError(0);
    EXPECT_FALSE(CBitmapFileWriter().Write(folder.File("missing/out.bmp").c_str(), pic.Get()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // The writer must not create the missing folder on its own either.
    EXPECT_FALSE(FileExists(folder.File("missing")));
}

TEST(BitmapFileWriter, WriteToHandsOverTheHeadersThenEachRowOfThePictureItself)
{
    struct Case {
        const char* name;
        Format format;
        CBitmapFileWriter writer;
    };
    const CBitmapFileWriter up, down(CBitmapFileWriter::rowsTopDown, CBitmapFileWriter::encodeNone),
        rle(CBitmapFileWriter::rowsBottomUp, CBitmapFileWriter::encodeRunLength);
    const Case cases[] = {
        {"1 bit, bottom-up", kFormats[0], up},
        {"24 bits, top-down", kFormats[6], down},
        {"32-bit masks, bottom-up", kFormats[8], up},
        {"RLE8", kFormats[3], rle},
        {"RLE4", kFormats[2], rle},
    };
    const LONG nHeight = 6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COwnedPicture pic = RandomPicture(c.format, 45, nHeight, 3);
        const DibPicture& p = pic.Get();
        // The pointer is kept to check whose memory was handed over, and the bytes are copied
        // because they are compared after the writing is over, when a pointer to a buffer of the
        // writer may no longer be valid.
        std::vector<std::pair<const BYTE*, Bytes>> pieces;
        const ByteSink collect = [&pieces](const BYTE* pData, std::size_t cb) {
            pieces.emplace_back(pData, Bytes(pData, pData + cb));
            return true;
        };
        ASSERT_TRUE(c.writer.WriteTo(p, collect));
        // Seven pieces for six rows: all the headers, masks and colours come as one piece, and
        // then one piece follows for each row.
        ASSERT_EQ(pieces.size(), static_cast<std::size_t>(1 + nHeight)) << "headers, then rows";
        Bytes joined;
        for (const auto& piece : pieces)
            joined.insert(joined.end(), piece.second.begin(), piece.second.end());
        // Both ways of writing must give the same bytes, whether the pieces are collected by a
        // sink or built into one block.
        EXPECT_EQ(joined, c.writer.BuildFile(p));
        for (LONG i = 0; i < nHeight; ++i) {
            const bool bTopDown = c.writer.m_order == CBitmapFileWriter::rowsTopDown;
            // The index i counts rows in file order. Bottom-up, i = 0 is the picture's row 5 and i
            // = 5 is its row 0; top-down, the two agree.
            const BYTE* pRow = p.rows[static_cast<std::size_t>(bTopDown ? i : nHeight - 1 - i)];
            const auto& piece = pieces[static_cast<std::size_t>(1 + i)];
            if (c.writer.m_encoding == CBitmapFileWriter::encodeRunLength) {
                Bytes encoded;
                // Encoding a row by itself gives the same bytes as in the file, so no state is
                // carried from one row to the next. The last row written gets the end-of-bitmap
                // mark.
                CBitmapFileWriter::EncodeRunLengthRow(pRow, p.nWidth, p.wBitCount, i == nHeight - 1,
                                                      encoded);
                EXPECT_EQ(piece.second, encoded) << "row " << i << " encoded on its own";
            } else {
                // The addresses are compared, not the contents: an uncompressed row must reach the
                // sink from the picture's own memory.
                EXPECT_EQ(piece.first, pRow) << "row " << i << " is handed over, not copied";
                EXPECT_EQ(piece.second.size(), p.RowBytes());
            }
        }

        // A sink that gives up stops the writing at once.
        for (const std::size_t nFailAt : {std::size_t{0}, std::size_t{1}, pieces.size() - 1}) {
            std::size_t nCalls = 0;
            // The old count is compared, so the call with index nFailAt is the refused one. With
            // nFailAt = 1 the headers are accepted, the first row is refused and the count ends at
            // 2.
            const ByteSink failing = [&](const BYTE*, std::size_t) { return nCalls++ != nFailAt; };
            SetLastError(0);
            EXPECT_FALSE(c.writer.WriteTo(p, failing));
            EXPECT_EQ(GetLastError(), ERROR_WRITE_FAULT);
            EXPECT_EQ(nCalls, nFailAt + 1) << "no piece after the refused one";
        }

        // A picture the writer refuses never reaches the sink.
        DibPicture broken = p;
        // With five rows for a height of six the picture is malformed. The sink would accept
        // everything, so a count of zero shows that the check comes before the first piece,
        // headers included.
        broken.rows.pop_back();
        std::size_t nCalls = 0;
        SetLastError(0);
        EXPECT_FALSE(c.writer.WriteTo(broken, [&](const BYTE*, std::size_t) {
            ++nCalls;
            return true;
        }));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        EXPECT_EQ(nCalls, 0u);
    }
}

TEST(BitmapFileWriter, WriteFileReplacingKeepsEveryPieceInOrderOrNothing)
{
    CScratchFolder folder;
    const std::string path = folder.File("out.bin");
    WriteText(path, "old contents");
    // Pieces below, at and above the 64 KiB write buffer, so that some fill it, some cross it and
    // some bypass it.
    const std::size_t sizes[] = {1, 3, 65535, 2, 65536, 70000, 5, 65534, 0, 131072, 7};
    std::mt19937 random(17);
    std::vector<Bytes> pieces;
    Bytes expected;
    for (const std::size_t cb : sizes) {
        // One size is zero, so the sink is also called with an empty piece, whose data pointer may
        // be null. It has to take that as a success that adds nothing.
        Bytes piece(cb);
        for (BYTE& b : piece)
            b = static_cast<BYTE>(random());
        expected.insert(expected.end(), piece.begin(), piece.end());
        pieces.push_back(piece);
    }
    // A producer gets the sink, passes its pieces in order and reports whether all went well. A
    // refusal by the sink has to be passed on as false, or a file with a gap would replace the old
    // one.
    const auto produceAll = [&pieces](const ByteSink& sink) {
        for (const Bytes& piece : pieces) {
            if (!sink(piece.data(), piece.size()))
                return false;
        }
        return true;
    };
    ASSERT_TRUE(CBitmapFileWriter::WriteFileReplacing(path.c_str(), produceAll));
    EXPECT_EQ(ReadBytes(path), expected);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"out.bin"});

    // A producer that fails half-way: the file stays as it was, the temporary file goes and the
    // producer's reason is kept.
    const auto produceHalf = [&pieces](const ByteSink& sink) {
        // The first five pieces add up to 131077 bytes, more than the write buffer holds, so the
        // failure comes when part of the data has already had to leave the buffer.
        for (std::size_t i = 0; i < pieces.size() / 2; ++i)
            sink(pieces[i].data(), pieces[i].size());
        // Set as the last step before returning, since the sink calls above may change errno
        // themselves. Cleaning up the temporary file must not overwrite this value.
        errno = ENOSPC;
        return false;
    };
    EXPECT_FALSE(CBitmapFileWriter::WriteFileReplacing(path.c_str(), produceHalf));
    // Looked at directly after the call, before the file reading and folder listing below can
    // change errno.
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(ReadBytes(path), expected);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"out.bin"});
}
