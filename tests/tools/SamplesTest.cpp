// The committed samples: they are what make-samples writes, each has the format it is there to
// show, each loads, each seed lies on its picture, and the folder stays small.
#include "dib/DibData.h"
#include "tests/tools/ToolTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

using namespace tooltest;
namespace fs = std::filesystem;

namespace {

// The folder path carries no trailing slash, so each use adds "/" before the file or subfolder
// name.
const std::string kSamples = BRIMLO_SAMPLES_DIR;

// Looks at one folder level only, so the tiles in the patterns subfolder are not taken for
// samples. The extension test is exact and case-sensitive. Returning a set lets callers compare
// names whatever order the directory yields them in.
std::set<std::string> BitmapsIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".bmp")
            names.insert(entry.path().filename().string());
    return names;
}

} // namespace

TEST(Samples, SeedListNamesEveryPictureAndEverySeedLiesOnItsPicture)
{
    const auto seeds = ReadSampleSeeds();
    std::set<std::string> listed;
    for (const auto& [name, seed] : seeds)
        listed.insert(name);
    // Set equality works both ways: a picture without a seed line fails, and so does a seed line
    // without a picture.
    EXPECT_EQ(listed, BitmapsIn(kSamples));
    for (const auto& [name, seed] : seeds) {
        SCOPED_TRACE(name);
        const auto header = ReadFileHeader(ReadBytes(kSamples + "/" + name));
        ASSERT_TRUE(header.has_value());
        // The depth must come from the file's own header, because it decides which of the two
        // loaders is used.
        const auto pic = LoadAsTheFillerDoes(kSamples + "/" + name, header->biBitCount);
        ASSERT_TRUE(pic.has_value()) << "the sample does not load";
        EXPECT_TRUE(seed.x >= 0 && seed.y >= 0 && seed.x < pic->nWidth && seed.y < pic->nHeight)
            << "seed " << seed.x << "," << seed.y << " on " << pic->nWidth << " x " << pic->nHeight;
        // Loading widens 2-bit pictures to 4 bits, so contours-2bit.bmp comes back with depth 4,
        // while the other depths must survive unchanged.
        EXPECT_EQ(pic->wBitCount, header->biBitCount == 2 ? 4 : header->biBitCount);
    }
}

TEST(Samples, EveryFormatIsThere)
{
    struct Case {
        const char* file;
        WORD bits;
        DWORD compression;
        bool bTopDown;
    };
    const Case cases[] = {
        {"maze-1bit.bmp", 1, BI_RGB, false},
        {"contours-2bit.bmp", 2, BI_RGB, false},
        {"combs-4bit.bmp", 4, BI_RGB, false},
        {"ushapes-4bit.bmp", 4, BI_RGB, false},
        {"stained-glass-8bit.bmp", 8, BI_RGB, false},
        {"plaid-555-16bit.bmp", 16, BI_RGB, false},
        {"sunset-565-16bit.bmp", 16, BI_BITFIELDS, false},
        {"smooth-24bit.bmp", 24, BI_RGB, false},
        {"rings-32bit.bmp", 32, BI_RGB, false},
        {"tiles-32bit-bitfields.bmp", 32, BI_BITFIELDS, false},
        {"shapes-rle8.bmp", 8, BI_RLE8, false},
        {"floorplan-rle4.bmp", 4, BI_RLE4, false},
        {"skyline-topdown-8bit.bmp", 8, BI_RGB, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto h = ReadFileHeader(ReadBytes(kSamples + "/" + c.file));
        ASSERT_TRUE(h.has_value());
        EXPECT_EQ(h->biBitCount, c.bits);
        EXPECT_EQ(h->biCompression, c.compression);
        // A negative height marks a bitmap stored top row first.
        EXPECT_EQ(h->biHeight < 0, c.bTopDown);
    }
    const auto h = ReadFileHeader(ReadBytes(kSamples + "/sunset-565-16bit.bmp"));
    ASSERT_TRUE(h.has_value());
    // Masks are held in the order red, green, blue. 5-6-5 puts red in bits 11 to 15, green in bits
    // 5 to 10 and blue in bits 0 to 4.
    EXPECT_EQ(h->masks[0], 0xF800u);
    EXPECT_EQ(h->masks[1], 0x07E0u);
    EXPECT_EQ(h->masks[2], 0x001Fu);
}

TEST(Samples, PatternTilesLoadAtSeveralDepths)
{
    std::set<WORD> depths;
    for (const std::string& name : BitmapsIn(kSamples + "/patterns")) {
        SCOPED_TRACE(name);
        CDibData dib;
        const HBITMAP hSection = dib.LoadBitmapFile((kSamples + "/patterns/" + name).c_str());
        ASSERT_NE(hSection, nullptr) << "the engine reads patterns this way";
        // The handle is released before the next assertion, which could leave the test early.
        DeleteObject(hSection);
        const auto h = ReadFileHeader(ReadBytes(kSamples + "/patterns/" + name));
        ASSERT_TRUE(h.has_value());
        depths.insert(h->biBitCount);
    }
    // Depths are gathered in a set, so ten tiles of one depth still count as 1.
    EXPECT_GE(depths.size(), 5u) << "tiles at several depths";
    for (const char* kind : {"bricks", "checks", "dots", "stripes"}) {
        const auto names = BitmapsIn(kSamples + "/patterns");
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_TRUE(std::any_of(names.begin(), names.end(), [kind](const std::string& n) {
            return n.rfind(kind, 0) == 0;
        })) << kind;
    }
}

TEST(Samples, CommittedFilesAreWhatMakeSamplesWrites)
{
    CScratchFolder folder;
    const ProcessResult run = RunProgram(MAKE_SAMPLES_PATH, {folder.Path()});
    ASSERT_EQ(run.nExitCode, 0) << run.err;
    std::uintmax_t nTotal = 0;
    // The walk is recursive so that subfolders are compared too; the relative path then finds the
    // committed counterpart.
    for (const auto& entry : fs::recursive_directory_iterator(folder.Path())) {
        if (!entry.is_regular_file())
            continue;
        const std::string rel = fs::relative(entry.path(), folder.Path()).string();
        SCOPED_TRACE(rel);
        const std::string committed = kSamples + "/" + rel;
        ASSERT_TRUE(FileExists(committed)) << "regenerate the samples and commit them";
        // Comparing inside EXPECT_TRUE keeps the file contents out of the failure text; the trace
        // names the file.
        EXPECT_TRUE(ReadBytes(committed) == ReadBytes(entry.path().string()))
            << "regenerate the samples";
        nTotal += entry.file_size();
    }
    // The limit is 2,097,152 bytes over the regular files just written.
    EXPECT_LE(nTotal, 2u * 1024 * 1024) << "the samples stay small";
}
