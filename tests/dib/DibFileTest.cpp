/*
 * Checks how CDibData loads ".bmp" files and turns its picture into a section bitmap. A test
 * assembles a file in memory, writes it to a temporary folder or picks one from the corpus, loads
 * it, and compares the object, the returned section and the expected pixels. The object keeps its
 * own block while the returned HBITMAP belongs to the test, which must delete it. Leak checks take
 * a Counts before the load and compare after the section is deleted and the object has left its
 * scope, so the inner braces in several tests matter.
 */
#include "tests/dib/DibTestSupport.h"

#include "dib/DibData.h"
#include "dib/DibQuantizer.h"
#include "platform/afx/Bitmap.h"
#include "platform/win32/Gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace dibtest;
namespace fs = std::filesystem;

// A folder of its own for the files a test writes, removed with it.
class CTempFolder {
public:
    CTempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "dibfile-XXXXXX").string();
        // mkdtemp overwrites the X characters inside the string's own buffer, so the pattern holds
        // the real folder name once the call has succeeded. On failure the path stays empty.
        m_path = mkdtemp(pattern.data()) != nullptr ? fs::path(pattern) : fs::path();
    }
    ~CTempFolder()
    {
        // With an error code the removal reports a failure there instead of throwing a filesystem
        // error out of the destructor. An empty path means no folder was made, so nothing is
        // removed.
        std::error_code ec;
        if (!m_path.empty())
            fs::remove_all(m_path, ec);
    }
    std::string Write(const std::string& name, const std::vector<BYTE>& bytes) const
    {
        const fs::path path = m_path / name;
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before the path is handed to a loader. Writing the same name again replaces the
        // old content, which the loops below rely on.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path.string();
    }

private:
    fs::path m_path;
};

void Append(std::vector<BYTE>& out, const void* pData, size_t nBytes)
{
    const size_t nOld = out.size();
    out.resize(nOld + nBytes);
    // An empty vector may give a null data pointer, and memcpy must not receive one even for zero
    // bytes.
    if (nBytes != 0)
        std::memcpy(out.data() + nOld, pData, nBytes);
}

// A ".bmp" file: the file header, the packed DIB's header, masks and table, nGap filler bytes,
// then the pixel bytes; bfOffBits points at the pixels.
std::vector<BYTE> BmpFile(const BITMAPINFOHEADER& header, const std::vector<RGBQUAD>& table,
                          const std::vector<BYTE>& pixels, size_t nGap = 0,
                          const DWORD* pMasks = nullptr)
{
    BITMAPFILEHEADER fileHeader{};
    fileHeader.bfType = BITMAP_FILE_TYPE;
    // The offset counts from the start of the file: 14 bytes of file header, 40 of info header, 12
    // for masks if given, 4 per table entry, then the gap. Four entries and a gap of 100 give 14 +
    // 40 + 16 + 100 = 170.
    fileHeader.bfOffBits = DWORD(sizeof(fileHeader) + sizeof(header) +
                                 (pMasks != nullptr ? 12 : 0) + 4 * table.size() + nGap);
    fileHeader.bfSize = DWORD(fileHeader.bfOffBits + pixels.size());
    std::vector<BYTE> file;
    Append(file, &fileHeader, sizeof(fileHeader));
    Append(file, &header, sizeof(header));
    // The masks are three DWORDs between header and table, so pMasks must point to at least 12
    // readable bytes.
    if (pMasks != nullptr)
        Append(file, pMasks, 12);
    Append(file, table.data(), 4 * table.size());
    // The filler is not zero, so a loader that took its pixels from the gap would show values the
    // tests do not expect.
    file.resize(file.size() + nGap, BYTE{0xAB});
    Append(file, pixels.data(), pixels.size());
    return file;
}

// Stores the arguments unchecked, so a test can declare a biSizeImage that disagrees with its
// rows. A dwClrUsed of 0 stands for the full table at 8 bits or fewer, and for no counted table
// above that.
BITMAPINFOHEADER Header(LONG nWidth, LONG nHeight, WORD wBits, DWORD dwCompression = BI_RGB,
                        DWORD dwClrUsed = 0, DWORD dwSizeImage = 0)
{
    BITMAPINFOHEADER h{};
    h.biSize = sizeof(h);
    h.biWidth = nWidth;
    h.biHeight = nHeight;
    h.biPlanes = 1;
    h.biBitCount = wBits;
    h.biCompression = dwCompression;
    h.biSizeImage = dwSizeImage;
    h.biClrUsed = dwClrUsed;
    return h;
}

// The entries are not true greys: red, green and blue follow different formulas. Blue is 255 - i,
// so up to 256 entries all differ and a colour identifies its index. For n = 4, entry 1 is (85, 7,
// 254). The max keeps a one-entry table from dividing by zero.
std::vector<RGBQUAD> Greys(int n)
{
    std::vector<RGBQUAD> table;
    for (int i = 0; i < n; ++i)
        table.push_back(Quad(BYTE(i * 255 / std::max(n - 1, 1)), BYTE(i * 7), BYTE(255 - i)));
    return table;
}

// The section's rows, row y counted from the top.
const BYTE* SectionRow(const DIBSECTION& ds, int y)
{
    // A positive biHeight means the bottom row is stored first. With 8 rows, picture row 0 is then
    // stored row 7; with a negative height it is stored row 0.
    const int nRows = Rows(ds.dsBmih.biHeight);
    const size_t nRowBytes = size_t(RowBytes(ds.dsBmih.biWidth, ds.dsBmih.biBitCount));
    return static_cast<const BYTE*>(ds.dsBm.bmBits) +
           nRowBytes * size_t(ds.dsBmih.biHeight > 0 ? nRows - 1 - y : y);
}

// The object's picture and the section's, colour by colour; the section is read back through a
// second object made from it.
::testing::AssertionResult SameColours(const CDibData& dib, HBITMAP hSection)
{
    // The handle is only lent to the CBitmap. It must be detached before any return, because the
    // wrapper's destructor deletes a handle it still holds, and the caller uses and deletes the
    // section afterwards.
    CBitmap bitmap;
    bitmap.Attach(hSection);
    CDibData section;
    const BOOL bRead = section.CreateFromBitmap(&bitmap);
    bitmap.Detach();
    if (!bRead)
        return ::testing::AssertionFailure() << "the section cannot be read";
    const LONG nWidth = dib.m_pInfoHeader->biWidth;
    const int nRows = Rows(dib.m_pInfoHeader->biHeight);
    // Row counts are compared without their sign, so a top-down picture of height -3 can match a
    // bottom-up one of height 3.
    if (section.m_pInfoHeader->biWidth != nWidth || Rows(section.m_pInfoHeader->biHeight) != nRows)
        return ::testing::AssertionFailure() << "the geometry differs";
    for (int y = 0; y < nRows; ++y)
        for (int x = 0; x < nWidth; ++x) {
            // Comparing colours rather than stored values lets the two sides differ in layout or
            // table order as long as the picture is the same.
            const COLORREF a = ReadPixelColor(dib, x, y);
            const COLORREF b = ReadPixelColor(section, x, y);
            if (a != b)
                return ::testing::AssertionFailure()
                       << "first difference at (" << x << ", " << y << "): object " << std::hex << a
                       << ", section " << b;
        }
    return ::testing::AssertionSuccess();
}

// Reads the compression from the file itself, because the object's header says BI_RGB once a
// run-length picture is decompressed. The info header starts at byte 14 and biCompression lies 16
// bytes into it, at 30.
DWORD FileCompression(const fs::path& path)
{
    BYTE bytes[54] = {};
    std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(bytes), sizeof(bytes));
    DWORD dwSize = 0;
    DWORD dwCompression = 0;
    std::memcpy(&dwSize, bytes + 14, 4);
    std::memcpy(&dwCompression, bytes + 30, 4);
    // Other header sizes may keep something else at that offset, so they give a value that matches
    // no compression. A file too short to hold the size leaves zeros and ends here as well.
    return dwSize == 40 ? dwCompression : 0xFFFFFFFF;
}

// A loaded run-length picture: the header says what the block now holds and the rows are the
// section's decompressed ones.
void ExpectDecompressed(const CDibData& dib, HBITMAP hSection)
{
    // Returns void because the ASSERT macros leave by a plain return. A failed one ends this
    // helper but not the calling test, which goes on to its next statement.
    const BITMAPINFOHEADER& h = *dib.m_pInfoHeader;
    EXPECT_EQ(h.biCompression, BI_RGB);
    // The rows are compared over their full stored length, padding to four bytes included. A row 5
    // pixels wide at 4 bits takes 4 bytes.
    const size_t nRowBytes = size_t(RowBytes(h.biWidth, h.biBitCount));
    EXPECT_EQ(h.biSizeImage, nRowBytes * size_t(Rows(h.biHeight)));
    DIBSECTION ds{};
    ASSERT_NE(GetObjectA(hSection, sizeof(ds), &ds), 0);
    ASSERT_NE(dib.m_ppRows, nullptr);
    for (int y = 0; y < Rows(h.biHeight); ++y)
        ASSERT_EQ(std::memcmp(dib.m_ppRows[y], SectionRow(ds, y), nRowBytes), 0) << "row " << y;
}

TEST(LoadBitmapFile, EveryCorpusAndSampleFileLoadsOrIsRefusedAndAgreesWithItsSection)
{
    // The corpus, and the program's own sample pictures (2-bit and run-length ones among them).
    std::vector<fs::path> files;
    for (const fs::path& folder :
         {fs::path(BRIMLO_CORPUS_DIR), fs::path(BRIMLO_SOURCE_DIR) / "samples"})
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file() && entry.path().extension() == ".bmp")
                files.push_back(entry.path());
    // Directory iteration has no fixed order; sorting makes the files run in the same order each
    // time.
    std::sort(files.begin(), files.end());
    // Without a minimum, an empty or incomplete corpus folder would let the loop pass without
    // testing much.
    ASSERT_GT(files.size(), 250u);

    const Counts before;
    int nLoaded = 0;
    int nRunLength = 0;
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.string());
        CDibData dib;
        const HBITMAP hSection = dib.LoadBitmapFile(path.string().c_str());
        if (hSection == nullptr) {
            // A refusal is an accepted outcome for a corpus file, but the object must not keep a
            // half-loaded block.
            EXPECT_EQ(dib.m_hDib, nullptr) << "a refused file leaves the object empty";
            continue;
        }
        ++nLoaded;
        EXPECT_NE(dib.m_hDib, nullptr);
        EXPECT_NE(dib.m_wBitCount, 2) << "2-bit pictures are widened";
        EXPECT_TRUE(SameColours(dib, hSection));
        const DWORD dwCompression = FileCompression(path);
        if (dwCompression == BI_RLE8 || dwCompression == BI_RLE4) {
            ++nRunLength;
            ExpectDecompressed(dib, hSection);
        }
        EXPECT_TRUE(DeleteObject(hSection));
    }
    // These lower bounds keep the test from passing when the loader refuses nearly everything,
    // since a refusal is not a failure inside the loop.
    EXPECT_GT(nLoaded, 150);
    EXPECT_GT(nRunLength, 10);
    ExpectNothingLeft(before);
}

TEST(LoadBitmapFile, RunLengthFilesHoldTheirDecompressedRows)
{
    CTempFolder folder;
    // RLE8, 8 x 8, eight distinct indices per row in absolute runs: 96 bytes of data against
    // 64 decompressed, so the compressed image size must not survive the load.
    std::vector<BYTE> rle8;
    for (int row = 0; row < 8; ++row) {
        // A zero followed by a count of 3 or more starts an absolute run. Eight indices are an
        // even number of bytes, so no pad byte follows; each row takes 2 + 8 + 2 = 12 bytes.
        rle8.insert(rle8.end(), {0, 8});
        for (int i = 0; i < 8; ++i)
            rle8.push_back(BYTE(8 * row + i));
        // Zero, zero ends a row; zero, one ends the bitmap after the last row.
        rle8.insert(rle8.end(), {0, BYTE(row == 7 ? 1 : 0)});
    }
    ASSERT_EQ(rle8.size(), 96u);
    // RLE4, 5 x 3: an encoded run, an absolute run padded to a word, a delta two columns right,
    // an encoded run, end of bitmap.
    const std::vector<BYTE> rle4 = {5, 0x12, 0, 0, 0, 5, 0x34, 0x56, 0x70, 0x00,
                                    0, 0,    0, 2, 2, 0, 2,    0x66, 0,    1};
    struct Case {
        const char* name;
        BITMAPINFOHEADER header;
        std::vector<RGBQUAD> table;
        std::vector<BYTE> data;
        std::vector<std::vector<DWORD>> expected; // rows from the top
    };
    // The expected values count up in file order from the bottom row, so the picture's top-left
    // pixel is 8 * 7 + 0 = 56 and its bottom-left one is 0.
    std::vector<std::vector<DWORD>> expected8(8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            expected8[size_t(y)].push_back(DWORD(8 * (7 - y) + x)); // the file's rows are bottom-up
    const Case cases[] = {
        {"RLE8 of 96 bytes", Header(8, 8, 8, BI_RLE8, 64, 96), Greys(64), rle8, expected8},
        {"RLE4 with a delta",
         Header(5, 3, 4, BI_RLE4, 8, DWORD(rle4.size())),
         Greys(8),
         rle4,
         {{0, 0, 6, 6, 0}, {3, 4, 5, 6, 7}, {1, 2, 1, 2, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Write("rle.bmp", BmpFile(c.header, c.table, c.data));
        // Taken anew for each case, after the file is written, so the comparison covers just this
        // load.
        const Counts before;
        {
            CDibData dib;
            const HBITMAP hSection = dib.LoadBitmapFile(path.c_str());
            ASSERT_NE(hSection, nullptr);
            ExpectDecompressed(dib, hSection);
            for (size_t y = 0; y < c.expected.size(); ++y)
                for (size_t x = 0; x < c.expected[y].size(); ++x)
                    EXPECT_EQ(dib.GetPixelValue(int(x), int(y)), c.expected[y][x])
                        << "(" << x << ", " << y << ")";
            // The table sizes, 64 and 8, are smaller than the 256 and 16 that the depths allow, so
            // this fails if the object assumes a full table.
            EXPECT_EQ(dib.m_nColors, c.header.biClrUsed);
            EXPECT_TRUE(DeleteObject(hSection));
        }
        ExpectNothingLeft(before);
    }
}

TEST(LoadBitmapFile, ATwoBitFileComesBackAtFourBitsWithItsColours)
{
    CTempFolder folder;
    const std::vector<RGBQUAD> table = {Quad(10, 20, 30), Quad(200, 0, 0), Quad(0, 150, 0),
                                        Quad(1, 2, 250)};
    // 5 x 2, bottom-up: stored row 0 is the picture's bottom row. Indices 0 1 2 3 0 / 3 3 2 1 1.
    const std::vector<BYTE> pixels = {0xF9, 0x40, 0, 0, 0x1B, 0x00, 0, 0};
    const std::string path = folder.Write("two.bmp", BmpFile(Header(5, 2, 2), table, pixels));
    const DWORD expected[2][5] = {{0, 1, 2, 3, 0}, {3, 3, 2, 1, 1}};
    const Counts before;
    {
        CDibData dib;
        const HBITMAP hSection = dib.LoadBitmapFile(path.c_str());
        ASSERT_NE(hSection, nullptr);
        EXPECT_EQ(dib.m_wBitCount, 4);
        // Widening the pixels does not grow the table: four colours stay in use, although 4 bits
        // could address 16.
        EXPECT_EQ(dib.m_pInfoHeader->biClrUsed, 4u);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 5; ++x) {
                // The expected colour comes from the file's table, so the check holds however the
                // loader arranges its indices.
                const RGBQUAD& q = table[expected[y][x]];
                EXPECT_EQ(dib.GetPixel(x, y), RGB(q.rgbRed, q.rgbGreen, q.rgbBlue))
                    << "(" << x << ", " << y << ")";
            }
        DIBSECTION ds{};
        ASSERT_NE(GetObjectA(hSection, sizeof(ds), &ds), 0);
        EXPECT_EQ(ds.dsBmih.biBitCount, 4);
        EXPECT_TRUE(SameColours(dib, hSection));
        EXPECT_TRUE(DeleteObject(hSection));
    }
    ExpectNothingLeft(before);
}

TEST(LoadBitmapFile, TakesThePixelsFromBfOffBitsWhenTheyStartLaterAndFit)
{
    CTempFolder folder;
    const std::vector<RGBQUAD> table = Greys(4);
    // 8 bits, 4 x 2, indices 0 1 2 3 / 3 2 1 1 (bottom-up: the second row is stored first).
    const std::vector<BYTE> pixels8 = {3, 2, 1, 1, 0, 1, 2, 3};
    // 24 bits with an optional colour table that the layout does not count.
    const std::vector<BYTE> pixels24 = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    struct Case {
        const char* name;
        std::vector<BYTE> file;
        COLORREF topLeft, bottomRight;
    };
    // Without a gap the pixels start at 14 + 40 + 16 = 70 and the file ends at 78. The changed
    // offset of 134 therefore points past the end, and the loader must fall back to the position
    // right after the table.
    std::vector<BYTE> tooFar = BmpFile(Header(4, 2, 8, BI_RGB, 4), table, pixels8, 0);
    // bfOffBits beyond the end of the rows in the file: the pixels follow the table as before.
    reinterpret_cast<BITMAPFILEHEADER*>(tooFar.data())->bfOffBits += 64;
    const auto Colour = [&](size_t i) {
        return RGB(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue);
    };
    // The 8-bit rows take 2 * 4 = 8 bytes, so a biSizeImage of 4 would lose a row if obeyed and
    // one of 12 would ask for more than the file has. In the 24-bit case biClrUsed is 0, so the
    // headers alone place the pixels at 54 while bfOffBits says 70. Its pixels are stored blue
    // first: the bytes 7 8 9 read as RGB(9, 8, 7).
    const Case cases[] = {
        {"8 bits, 100-byte gap", BmpFile(Header(4, 2, 8, BI_RGB, 4), table, pixels8, 100),
         Colour(0), Colour(1)},
        {"8 bits, no gap", BmpFile(Header(4, 2, 8, BI_RGB, 4), table, pixels8, 0), Colour(0),
         Colour(1)},
        // Uncompressed rows are moved whole, whatever biSizeImage says they take.
        {"8 bits, gap, biSizeImage below the rows",
         BmpFile(Header(4, 2, 8, BI_RGB, 4, 4), table, pixels8, 100), Colour(0), Colour(1)},
        {"8 bits, gap, biSizeImage past the file",
         BmpFile(Header(4, 2, 8, BI_RGB, 4, 12), table, pixels8, 100), Colour(0), Colour(1)},
        {"8 bits, offset past the file", tooFar, Colour(0), Colour(1)},
        {"24 bits with a colour table", BmpFile(Header(2, 2, 24), table, pixels24, 0), RGB(9, 8, 7),
         RGB(6, 5, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Write("gap.bmp", c.file);
        CDibData dib;
        const HBITMAP hSection = dib.LoadBitmapFile(path.c_str());
        ASSERT_NE(hSection, nullptr);
        EXPECT_EQ(dib.GetPixel(0, 0), c.topLeft);
        const int nRight = dib.m_pInfoHeader->biWidth - 1;
        EXPECT_EQ(dib.GetPixel(nRight, 1), c.bottomRight);
        // The names are compared as strings, since comparing the pointers would compare addresses.
        // For the offset past the file, the checks cover the object's pixels and not the
        // section's.
        if (std::string(c.name) != "8 bits, offset past the file") {
            EXPECT_TRUE(SameColours(dib, hSection));
        }
        DeleteObject(hSection);
    }

    // The corpus pairs of the same picture with and without a gap.
    const std::pair<const char*, const char*> pairs[] = {
        {"bmpsuite-2.8/q/pal8offs.bmp", "bmpsuite-2.8/g/pal8.bmp"},
        {"bmpsuite-2.8/g/rgb24pal.bmp", "bmpsuite-2.8/g/rgb24.bmp"}};
    // The object from one file is compared with the section from the other, so a wrong pixel
    // offset cannot cancel out by affecting both sides alike.
    for (const auto& [gapped, plain] : pairs) {
        SCOPED_TRACE(gapped);
        CDibData a;
        CDibData b;
        const HBITMAP hA =
            a.LoadBitmapFile((fs::path(BRIMLO_CORPUS_DIR) / gapped).string().c_str());
        const HBITMAP hB = b.LoadBitmapFile((fs::path(BRIMLO_CORPUS_DIR) / plain).string().c_str());
        ASSERT_NE(hA, nullptr);
        ASSERT_NE(hB, nullptr);
        EXPECT_TRUE(SameColours(a, hB))
            << "the gapped file's object shows the plain file's picture";
        DeleteObject(hA);
        DeleteObject(hB);
    }
}

// Every byte of the headers, and of run-length data, replaced by values that make sizes, counts
// and offsets lie: each file loads or is refused, never read or written out of bounds (the
// sanitizer build watches), and nothing stays allocated.
TEST(LoadBitmapFile, LyingBytesAreLoadedOrRefusedCleanly)
{
    CTempFolder folder;
    // The data uses each kind of code: a run of three, an absolute run of three with its pad byte,
    // end of line, a delta one right and one up, a run of two, end of line, a run of four, end of
    // bitmap. Changing any byte thus disturbs a different path of the decoder.
    const std::vector<BYTE> rle = {3, 1, 0, 3, 5, 6, 7, 0, 0, 0, 0,
                                   2, 1, 1, 2, 9, 0, 0, 4, 2, 0, 1};
    const std::vector<std::vector<BYTE>> seeds = {
        BmpFile(Header(5, 3, 8, BI_RGB, 4), Greys(4), std::vector<BYTE>(24, 2), 8),
        BmpFile(Header(5, -3, 4, BI_RGB, 0), Greys(16), std::vector<BYTE>(12, 0x12)),
        BmpFile(Header(6, 4, 8, BI_RLE8, 16, DWORD(rle.size())), Greys(16), rle),
    };
    // The edges of a byte: zero, one, the largest signed value, the sign bit alone and all bits
    // set. In the top byte of a LONG, 0x80 and 0xFF make a width or height negative.
    const BYTE values[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
    const Counts before;
    int nLoaded = 0;
    int nFiles = 0;
    for (size_t n = 0; n < std::size(seeds); ++n) {
        const std::vector<BYTE>& seed = seeds[n];
        {
            CDibData dib;
            // Each unchanged seed must load first; otherwise refusals of its altered copies would
            // say nothing about the altered byte.
            const HBITMAP hSection = dib.LoadBitmapFile(folder.Write("seed.bmp", seed).c_str());
            ASSERT_NE(hSection, nullptr) << "seed " << n << " is a good file";
            DeleteObject(hSection);
        }
        // For the run-length seed the whole file is altered, data included. For the others it
        // stops after the headers and 16 table bytes, at byte 70, since altering plain pixels
        // cannot make a size or an offset lie.
        const size_t nEnd = n == 2 ? seed.size() : 14 + 40 + 16;
        for (size_t i = 0; i < nEnd; ++i) {
            for (BYTE value : values) {
                // A byte that already has the value would only repeat the seed, and would count as
                // an altered file in the totals below.
                if (seed[i] == value)
                    continue;
                std::vector<BYTE> file = seed;
                file[i] = value;
                const std::string path = folder.Write("lie.bmp", file);
                SCOPED_TRACE(testing::Message()
                             << "seed " << n << ", byte " << i << " = " << int(value));
                ++nFiles;
                CDibData dib;
                const HBITMAP hSection = dib.LoadBitmapFile(path.c_str());
                if (hSection == nullptr) {
                    ASSERT_EQ(dib.m_hDib, nullptr);
                    continue;
                }
                // Width and height come from the loaded header, which the altered byte may have
                // changed, so the loops follow what the object claims to hold. Writing back the
                // value just read exercises the write path as well.
                ++nLoaded;
                // Every pixel can be read and written without leaving the block.
                for (int y = 0; y < Rows(dib.m_pInfoHeader->biHeight); ++y)
                    for (int x = 0; x < dib.m_pInfoHeader->biWidth; ++x)
                        dib.SetPixelValue(x, y, dib.GetPixelValue(x, y));
                DeleteObject(hSection);
            }
        }
    }
    // Both outcomes must occur: more than a quarter of the altered files load, and at least one is
    // refused.
    EXPECT_GT(nLoaded, nFiles / 4);
    EXPECT_LT(nLoaded, nFiles);
    ExpectNothingLeft(before);
}

TEST(LoadBitmapFile, RefusalsLeaveTheObjectAsItWasAndNothingAllocated)
{
    CTempFolder folder;
    const std::vector<BYTE> good =
        BmpFile(Header(2, 2, 8, BI_RGB, 2), Greys(2), {0, 1, 0, 0, 1, 0, 0, 0});
    std::vector<BYTE> notBm = good;
    // The first signature byte stays right and the second is wrong, so checking just one of them
    // would not refuse the file.
    notBm[0] = 'B';
    notBm[1] = 'A';
    std::vector<BYTE> truncated = good;
    truncated.resize(truncated.size() - 3);
    // One byte short of the 14-byte file header, so not even that can be read whole.
    const std::vector<BYTE> tiny(good.begin(), good.begin() + 13);
    const std::string corpus = BRIMLO_CORPUS_DIR;

    // A marker set before each load. Cases that expect it back require the refusal to leave the
    // last error alone.
    const DWORD dwUntouched = 0xC0DE;
    struct Case {
        const char* name;
        std::string path;
        DWORD dwError;
    };
    // A dwError of 0 means the last error is not checked. The first path is made by appending to
    // the name of a file that exists, so it lies in the test's own folder and names nothing.
    const Case cases[] = {
        {"missing file", folder.Write("x", {}) + ".missing", 0},
        {"13 bytes", folder.Write("tiny.bmp", tiny), dwUntouched},
        {"starts with BA", folder.Write("ba.bmp", notBm), dwUntouched},
        {"pixels cut short", folder.Write("cut.bmp", truncated), ERROR_INVALID_PARAMETER},
        {"BITMAPV4HEADER", corpus + "/bmpsuite-2.8/g/pal8v4.bmp", ERROR_INVALID_PARAMETER},
        {"BITMAPV5HEADER", corpus + "/bmpsuite-2.8/g/pal8v5.bmp", ERROR_INVALID_PARAMETER},
        {"V4 24 bits", corpus + "/image-rs/images/V4_24_Bit.bmp", ERROR_INVALID_PARAMETER},
        {"V5 24 bits", corpus + "/image-rs/images/V5_24_Bit.bmp", ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Counts before;
        CDibData dib;
        // Set immediately before the load, so that a code left by an earlier case or by writing
        // files cannot be mistaken for the loader's.
        SetLastError(dwUntouched);
        EXPECT_EQ(dib.LoadBitmapFile(c.path.c_str()), nullptr);
        if (c.dwError != 0) {
            EXPECT_EQ(GetLastError(), c.dwError);
        }
        EXPECT_EQ(dib.m_hDib, nullptr);
        ExpectNothingLeft(before);
    }

    CDibData empty;
    SetLastError(0);
    EXPECT_EQ(empty.LoadBitmapFile(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    const std::string goodPath = folder.Write("good.bmp", good);
    CDibData attached;
    const HBITMAP hSection = attached.LoadBitmapFile(goodPath.c_str());
    ASSERT_NE(hSection, nullptr);
    // An object that already holds a picture refuses a second load even of a good file, and must
    // keep the same block. The counts are taken while the first block and section exist, so the
    // section is deleted after the comparison.
    const HGLOBAL hDib = attached.m_hDib;
    const Counts before;
    SetLastError(0);
    EXPECT_EQ(attached.LoadBitmapFile(goodPath.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_INITIALIZED);
    EXPECT_EQ(attached.m_hDib, hDib);
    ExpectNothingLeft(before);
    DeleteObject(hSection);
}

TEST(CreateSectionBitmap, AFailedSectionLeavesTheObjectAsItWas)
{
    // The platform makes no section without columns.
    for (WORD wBits : {2, 8}) {
        SCOPED_TRACE(wBits);
        SDibShape shape;
        shape.nWidth = 0;
        shape.nHeight = 4;
        shape.wBits = wBits;
        auto pDib = MakeDib(shape);
        ASSERT_TRUE(pDib);
        const HGLOBAL hDib = pDib->m_hDib;
        const Counts before;
        EXPECT_EQ(pDib->CreateSectionBitmap(), nullptr);
        EXPECT_EQ(pDib->m_hDib, hDib);
        EXPECT_EQ(pDib->m_wBitCount, wBits);
        ExpectNothingLeft(before);
    }
}

TEST(CreateSectionBitmap, MakesASectionOfThePictureAndWidensTwoBits)
{
    // An object without a picture gives null and leaves the last error untouched, so callers
    // cannot tell the reason from GetLastError.
    CDibData empty;
    SetLastError(0);
    EXPECT_EQ(empty.CreateSectionBitmap(), nullptr);
    EXPECT_EQ(GetLastError(), 0u);

    // The fixed seed gives the same tables and pixels on each run, so a failure can be repeated.
    std::mt19937 rng(9);
    struct Case {
        WORD wBits;
        LONG nHeight;
        WORD wSectionBits;
    };
    // Each row gives the object's depth, its height with the sign for row order, and the depth
    // expected afterwards, which differs only for 2 bits.
    const Case cases[] = {{1, 3, 1}, {2, 3, 4},   {2, -3, 4},   {4, -3, 4},
                          {8, 3, 8}, {16, 3, 16}, {24, -3, 24}, {32, 3, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wBits << " bits, height " << c.nHeight);
        SDibShape shape;
        shape.nWidth = 7;
        shape.nHeight = c.nHeight;
        shape.wBits = c.wBits;
        if (c.wBits <= 8)
            shape.table = RandomTable(rng, 1u << c.wBits);
        const Counts before;
        {
            auto pDib = MakeDib(shape);
            ASSERT_TRUE(pDib);
            // The limit is one above the largest value: 4 at 2 bits, 65536 at 16. At 32 bits it
            // stays 2^24, so the unused top byte is zero.
            Scatter(*pDib, rng, c.wBits < 24 ? 1ull << c.wBits : 1ull << 24);
            // The colours are saved before the call because it may replace the object's pixels.
            // They are stored row by row, so pixel (3, 2) is entry 7 * 2 + 3 = 17.
            std::vector<COLORREF> colours;
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 7; ++x)
                    colours.push_back(pDib->GetPixel(x, y));
            const HBITMAP hSection = pDib->CreateSectionBitmap();
            ASSERT_NE(hSection, nullptr);
            EXPECT_EQ(pDib->m_wBitCount, c.wSectionBits)
                << "the object holds what the section holds";
            // The sign must survive too: a top-down picture stays top-down, even when its 2-bit
            // rows are rebuilt at 4 bits.
            EXPECT_EQ(pDib->m_pInfoHeader->biHeight, c.nHeight);
            DIBSECTION ds{};
            ASSERT_NE(GetObjectA(hSection, sizeof(ds), &ds), 0);
            EXPECT_EQ(ds.dsBmih.biBitCount, c.wSectionBits);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 7; ++x)
                    EXPECT_EQ(pDib->GetPixel(x, y), colours[size_t(7 * y + x)])
                        << "(" << x << ", " << y << ")";
            EXPECT_TRUE(SameColours(*pDib, hSection));
            EXPECT_TRUE(DeleteObject(hSection));
        }
        ExpectNothingLeft(before);
    }
}

} // namespace
