// ReadBitmapFileAsSection: files on disk become DIB sections that hold exactly the decoded
// picture, every failure gives null with its error code, and no GDI object is left behind.
#include "BitmapFileTestSupport.h"

#include "platform/win32/BitmapFileReader.h"
#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Root of the corpus tree, which the build supplies as a macro.
const std::string kCorpus = BRIMLO_CORPUS_DIR;

// A file in the temporary folder, removed when the owner goes.
class CTempFile {
public:
    // The name joins the process ID with a running counter, so neither a second file in this
    // process nor a test process running in parallel gets the same path.
    explicit CTempFile(const Bytes& contents)
        : m_path((std::filesystem::temp_directory_path() /
                  ("brimlo-reader-" + std::to_string(::getpid()) + "-" + std::to_string(s_nNext++) +
                   ".bmp"))
                     .string())
    {
        std::ofstream file(m_path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(contents.data()),
                   static_cast<std::streamsize>(contents.size()));
    }
    // Copying is deleted below because two owners would remove the same file, the first of them
    // while the other still needs it.
    ~CTempFile() { std::filesystem::remove(m_path); }
    CTempFile(const CTempFile&) = delete;
    CTempFile& operator=(const CTempFile&) = delete;

    // The pointer belongs to m_path and is valid only as long as this object lives.
    const char* Path() const { return m_path.c_str(); }

private:
    static inline int s_nNext = 0;
    const std::string m_path;
};

// Checks that the section holds the decoded picture: header, masks, colour table and rows.
void ExpectSectionHolds(HBITMAP hSection, const CDecodedBitmap& pic)
{
    // The ASSERT checks in this helper leave only the helper; the calling test goes on afterwards.
    DIBSECTION ds{};
    // GetObject fills a whole DIBSECTION only for a DIB section. For a device bitmap it returns
    // the smaller BITMAP size, so this also proves the kind of bitmap.
    ASSERT_EQ(GetObject(hSection, sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
    ASSERT_NE(ds.dsBm.bmBits, nullptr);
    const BITMAPINFOHEADER& want = pic.layout.info.bmiHeader;
    EXPECT_EQ(ds.dsBmih.biSize, 40u);
    EXPECT_EQ(ds.dsBmih.biWidth, want.biWidth);
    // The heights are compared with their sign, so a top-down picture that came back bottom-up
    // fails here.
    EXPECT_EQ(ds.dsBmih.biHeight, want.biHeight);
    EXPECT_EQ(ds.dsBmih.biBitCount, want.biBitCount);
    EXPECT_EQ(ds.dsBmih.biCompression, want.biCompression);
    if (want.biCompression == BI_BITFIELDS) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(ds.dsBitfields[c], pic.layout.dwMasks[c]) << "mask " << c;
    }
    // The length comes from the decoded picture, so padding bytes at the row ends have to match
    // too.
    EXPECT_EQ(std::memcmp(ds.dsBm.bmBits, pic.bits.data(), pic.bits.size()), 0) << "rows differ";
    if (want.biBitCount <= 8) {
        // A colour table can only be read through a device context that has the section selected.
        const HDC hdc = CreateCompatibleDC(nullptr);
        const HGDIOBJ hOld = SelectObject(hdc, hSection);
        RGBQUAD colors[256] = {};
        // Asking for all 256 entries makes the returned count the section's true table size, not
        // one capped by the request.
        EXPECT_EQ(GetDIBColorTable(hdc, 0, 256, colors), pic.layout.nColors);
        EXPECT_EQ(std::memcmp(colors, pic.layout.info.bmiColors, pic.layout.nColors * 4), 0);
        // The old bitmap goes back first, because a bitmap still selected into a device context
        // cannot be deleted properly by the caller.
        SelectObject(hdc, hOld);
        DeleteDC(hdc);
    }
}

} // namespace

TEST(BitmapFileReader, EveryCorpusFileGivesASectionOfItsDecodedPictureOrNull)
{
    // Taken before the first file, so a single object left by any file shows up in the comparison
    // at the end.
    const SIZE_T nObjects = GdiObjectCount();
    int nFiles = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kCorpus)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".bmp")
            continue;
        ++nFiles;
        const std::string path = entry.path().string();
        SCOPED_TRACE(path);
        const Bytes file = ReadFileBytes(path);
        CDecodedBitmap pic;
        // The decoder, called directly on the same bytes, says whether a section is due and what
        // it must hold. The test thus checks that reader and decoder agree, not that the decoder
        // is right.
        const bool bDecodes = DecodeBitmapFile(file.data(), file.size(), pic);
        // Cleared for each file so that an error code from an earlier one cannot satisfy the check
        // below.
        SetLastError(ERROR_SUCCESS);
        const HBITMAP hSection = ReadBitmapFileAsSection(path.c_str());
        ASSERT_EQ(hSection != nullptr, bDecodes);
        if (hSection == nullptr) {
            EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
            continue;
        }
        ExpectSectionHolds(hSection, pic);
        EXPECT_TRUE(DeleteObject(hSection));
    }
    // An empty or incomplete corpus folder would otherwise pass with little or nothing checked.
    EXPECT_GT(nFiles, 250);
    EXPECT_EQ(GdiObjectCount(), nObjects);
}

TEST(BitmapFileReader, RunLengthFileBecomesABottomUpSectionOfDecompressedRows)
{
    CTestBmp bmp;
    bmp.width = 4;
    bmp.height = 2;
    bmp.compression = BI_RLE8;
    bmp.colors = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}};
    // In pairs: 2,1 writes index 1 twice; 0,0 ends the row; 0,2 with 2,0 moves two pixels right
    // and no rows up; 1,2 and 1,0 write one pixel each; 0,1 ends the bitmap.
    bmp.pixels = {2, 1, 0, 0, 0, 2, 2, 0, 1, 2, 1, 0, 0, 1};
    const CTempFile file(bmp.Build());
    const HBITMAP hSection = ReadBitmapFileAsSection(file.Path());
    ASSERT_NE(hSection, nullptr);
    DIBSECTION ds{};
    ASSERT_EQ(GetObject(hSection, sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
    EXPECT_EQ(ds.dsBmih.biCompression, BI_RGB);
    EXPECT_EQ(ds.dsBmih.biHeight, 2);
    // The file's own colour count is left at 0, so the 3 cannot be a copy of that field; it is the
    // number of entries stored ahead of the pixels.
    EXPECT_EQ(ds.dsBmih.biClrUsed, 3u);
    const BYTE expected[8] = {1, 1, 0, 0,  // bottom row
                              0, 0, 2, 0}; // top row: a delta of 2, then index 2 and 0
    EXPECT_EQ(std::memcmp(ds.dsBm.bmBits, expected, sizeof(expected)), 0);
    EXPECT_TRUE(DeleteObject(hSection));
}

TEST(BitmapFileReader, FailuresGiveNullWithTheirErrorCode)
{
    CTestBmp lying;
    // The file is 14 + 40 + 16 = 70 bytes, while a single row of this width at 24 bits would need
    // about 6 GiB. The size has to be refused from the header, without trying to allocate it.
    lying.width = 0x7FFFFFFF;
    lying.height = 0x7FFFFFFF;
    lying.bits = 24;
    lying.pixels = Bytes(16, 0);
    const CTempFile lyingFile(lying.Build());
    const CTempFile emptyFile(Bytes{});
    const std::string directory = std::filesystem::temp_directory_path().string();
    const std::string missing = directory + "/brimlo-reader-no-such-file.bmp";
    struct Case {
        const char* what;
        const char* path;
        DWORD error;
    };
    // The table keeps bare pointers, so the strings and temporary files above must be named
    // variables that outlive the loop.
    const Case cases[] = {
        {"null path", nullptr, ERROR_INVALID_PARAMETER},
        {"missing file", missing.c_str(), ERROR_FILE_NOT_FOUND},
        {"a directory", directory.c_str(), ERROR_ACCESS_DENIED},
        {"an empty file", emptyFile.Path(), ERROR_INVALID_DATA},
        {"a 2^31 x 2^31 header in a 70-byte file", lyingFile.Path(), ERROR_INVALID_DATA},
    };
    const SIZE_T nObjects = GdiObjectCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(ReadBitmapFileAsSection(c.path), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(GdiObjectCount(), nObjects);
}

TEST(BitmapFileReader, LoadImageRefusesADeviceBitmapTooLargeForThePlatform)
{
    // A 4-bit run-length file of 2^29 + 1 pixels in one row: its section takes 256 MiB, but a
    // device bitmap of it would need rows of more than 2 GiB.
    CTestBmp wide;
    // At 4 bits the row takes 268,435,460 bytes, just over 256 MiB. At four bytes a pixel it would
    // take 2,147,483,652, just past the signed 32-bit range.
    wide.width = (LONG{1} << 29) + 1;
    wide.height = 1;
    wide.bits = 4;
    wide.compression = BI_RLE4;
    wide.colors = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    // That is 4,194,306 bytes, which at 128 pixels a byte covers 536,871,168 pixels, slightly more
    // than the width.
    wide.pixels = Bytes(std::size_t{1} << 22 | 2, 0); // enough stream for the pixel count
    wide.pixels[1] = 1;                               // end of bitmap at once
    const CTempFile file(wide.Build());
    const SIZE_T nObjects = GdiObjectCount();
    SetLastError(ERROR_SUCCESS);
    // Without LR_CREATEDIBSECTION the call has to produce a device bitmap, which is the step meant
    // to fail here.
    EXPECT_EQ(LoadImage(nullptr, file.Path(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    // Whatever was created on the way to the failure must be gone again.
    EXPECT_EQ(GdiObjectCount(), nObjects);
}
