// brimlo-fill, run as a program: on every sample, and with every option, its output file holds
// the picture that the engine makes in-process from the same file and settings, in the input's
// own format; its counters are the engine's; and every bad input is refused with one line on
// standard error, a non-zero status and no file written.
#include "dib/BitmapFileWriter.h"
#include "dib/DibData.h"
#include "fill/Brimlo.h"
#include "platform/afx/Bitmap.h"
#include "tests/tools/ToolTestSupport.h"
#include "tools/brimlo-fill/FillOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace tooltest;

namespace {

const std::string kSamples = BRIMLO_SAMPLES_DIR;
const std::string kTool = BRIMLO_FILL_PATH;

// What the engine leaves behind after one in-process fill. The counters are keyed by the names the
// tool uses in its JSON object, so ExpectFillMatchesEngine can look up each of them in the report
// by its own key.
struct EngineRun {
    int nResult = 0;
    Picture picture;
    std::map<std::string, long long> counters;
};

// The fill as the program makes it: the platform's loader (the bitmap class's for 2-bit
// files), CBrimlo::Fill on the bitmap, the section's pixels read back.
std::optional<EngineRun> FillInProcess(const FillOptions& o)
{
    // The header is read before loading because its bit count picks the loader below. A file whose
    // header cannot be read gives nullopt, as does every later failure here, and the caller's
    // ASSERT turns that into a test failure.
    const auto header = ReadFileHeader(ReadBytes(o.inputPath));
    if (!header)
        return std::nullopt;
    HBITMAP hBitmap = nullptr;
    CDibData loader;
    if (header->biBitCount == 2)
        hBitmap = loader.LoadBitmapFile(o.inputPath.c_str());
    else
        hBitmap = static_cast<HBITMAP>(LoadImage(nullptr, o.inputPath.c_str(), IMAGE_BITMAP, 0, 0,
                                                 LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (hBitmap == nullptr)
        return std::nullopt;
    // The bitmap object takes over the handle, so the pixels have to be read back through hBitmap
    // while it is still in scope.
    CBitmap bitmap;
    bitmap.Attach(hBitmap);
    CBrimlo engine;
    if (o.mask)
        engine.SetMask(o.mask->data());
    // An empty pattern path means a fill with the plain colour, and the load is then skipped. The
    // transparent colour goes in with the pattern because LoadPattern takes both at once.
    if (!o.patternPath.empty() && !engine.LoadPattern(o.patternPath.c_str(), o.crTransparent))
        return std::nullopt;
    engine.m_bShowRevisits = o.bShowRevisits ? TRUE : FALSE;
    // Tolerance and connectivity have to be set before Fill. If the engine refuses a value that
    // the option parser let through, the run ends as nullopt instead of comparing a fill made with
    // other settings.
    if (!engine.SetTolerance(o.nTolerance) || !engine.SetConnectivity(o.nConnectivity))
        return std::nullopt;
    EngineRun run;
    // Absent limits go in as a null pointer. The result is not judged here: a fill that paints
    // nothing is still a valid run, and its result is compared with the tool's like the other
    // counters.
    run.nResult = engine.Fill(&bitmap, o.limits ? &*o.limits : nullptr, o.nSeedX, o.nSeedY,
                              o.crFill, o.crBorder);
    auto pic = ReadSection(hBitmap);
    if (!pic)
        return std::nullopt;
    run.picture = *pic;
    // Taken after Fill, since these members describe the run just made. A counter added to the
    // tool's JSON is checked only once it has an entry here, under exactly the same key.
    run.counters = {{"result", run.nResult},
                    {"stackSize", engine.m_nStackSize},
                    {"maxStackSize", engine.m_nMaxStackSize},
                    {"visitListSize", engine.m_nVisitListSize},
                    {"currentLine", engine.m_nCurrentLine},
                    {"direction", engine.m_nDirection},
                    {"revisits", engine.m_nRevisits},
                    {"tolerance", engine.GetTolerance()},
                    {"connectivity", engine.GetConnectivity()}};
    return run;
}

// The integer after "key": in a one-line JSON object; nothing when the key is missing.
std::optional<long long> JsonInteger(const std::string& json, const std::string& key)
{
    // The search text includes both quotes and the colon, so a key never matches as the tail of a
    // longer one. The number starts key.size() + 3 characters on: in {"width":400} the match for
    // width is at 1 and the digits begin at 1 + 5 + 3 = 9. The conversion stops at the first
    // character that is not part of the number, and throws if there is no number at all.
    const std::size_t at = json.find("\"" + key + "\":");
    if (at == std::string::npos)
        return std::nullopt;
    return std::stoll(json.substr(at + key.size() + 3));
}

// The string after "key": in a one-line JSON object; nothing when the key is missing or null.
std::optional<std::string> JsonText(const std::string& json, const std::string& key)
{
    // Including the value's opening quote in the search is what makes null come back as nothing.
    // The text then starts key.size() + 4 characters after the match and runs to the next quote,
    // so it suits values without an escaped quote in them.
    const std::size_t at = json.find("\"" + key + "\":\"");
    if (at == std::string::npos)
        return std::nullopt;
    const std::size_t from = at + key.size() + 4;
    return json.substr(from, json.find('"', from) - from);
}

// Pixels whose colour differs between two pictures of one size, and their bounding box as
// "[l,t,r,b]" ("null" when none differs), as the JSON report gives them.
struct Changes {
    std::size_t nPixels = 0;
    std::string box = "null";
};
Changes CountChanges(const Picture& a, const Picture& b)
{
    Changes c;
    // The box starts inside out, so that the first differing pixel sets all four sides.
    // Differences at 3,5 and 7,2 give l = 3, t = 2, r = 7, bottom = 5, reported as "[3,2,7,5]"
    // with 2 pixels; the right and bottom sides are inclusive. The loops run over the size of a,
    // so b must not be smaller.
    LONG l = a.nWidth, t = a.nHeight, r = -1, bottom = -1;
    for (LONG y = 0; y < a.nHeight; ++y)
        for (LONG x = 0; x < a.nWidth; ++x) {
            if (a.ColorAt(x, y) == b.ColorAt(x, y))
                continue;
            ++c.nPixels;
            l = std::min(l, x), t = std::min(t, y), r = std::max(r, x),
            bottom = std::max(bottom, y);
        }
    // Without a difference the four sides still hold their starting values, which are not a box,
    // so the text stays "null".
    if (c.nPixels != 0)
        c.box = "[" + std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," +
                std::to_string(bottom) + "]";
    return c;
}
std::size_t CountChanged(const Picture& a, const Picture& b) { return CountChanges(a, b).nPixels; }

// Runs the tool with the arguments (IN and OUT first) and checks everything a successful run
// promises against the engine in-process.
void ExpectFillMatchesEngine(const std::vector<std::string>& args, bool bExpectChange = true,
                             const std::string& warning = "")
{
    std::string error;
    FillOptions parsed;
    ASSERT_TRUE(ParseFillOptions(args, parsed, error)) << error;
    const FillOptions* options = &parsed;
    // The flag is added to a copy, so callers pass their arguments without it; the checks further
    // down need the JSON form of the report.
    std::vector<std::string> jsonArgs = args;
    jsonArgs.push_back("--json");
    const ProcessResult run = RunProgram(kTool, jsonArgs);
    ASSERT_EQ(run.nExitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    if (warning.empty()) {
        EXPECT_NE(run.out.find("\"warnings\":[]"), std::string::npos) << run.out;
    } else {
        // The warning is matched as a prefix of the first entry in the list, since no closing
        // quote is asked for. Callers can therefore pass just the opening words.
        EXPECT_NE(run.out.find("\"warnings\":[\"" + warning), std::string::npos) << run.out;
    }

    const auto expected = FillInProcess(*options);
    ASSERT_TRUE(expected.has_value());
    const auto inHeader = ReadFileHeader(ReadBytes(options->inputPath));
    const auto outHeader = ReadFileHeader(ReadBytes(options->outputPath));
    ASSERT_TRUE(inHeader && outHeader);

    // The input's own format.
    EXPECT_EQ(outHeader->biBitCount, inHeader->biBitCount);
    EXPECT_EQ(outHeader->biCompression, inHeader->biCompression);
    // The sign is part of the comparison: a negative height marks top-down rows, so an output with
    // the same picture stored bottom-up would fail here.
    EXPECT_EQ(outHeader->biHeight, inHeader->biHeight) << "size and row order";
    EXPECT_EQ(outHeader->biWidth, inHeader->biWidth);
    EXPECT_EQ(outHeader->biSize, inHeader->biSize) << "the header version";
    EXPECT_EQ(std::memcmp(outHeader->masks, inHeader->masks, sizeof(inHeader->masks)), 0);
    EXPECT_EQ(outHeader->alphaMask, inHeader->alphaMask);
    // A warning means that something in the header could not be kept, so the later fields may
    // differ then. The test that expects such a warning checks them itself.
    if (warning.empty()) {
        EXPECT_EQ(outHeader->headerTail, inHeader->headerTail) << "the header's later fields";
    }
    ASSERT_EQ(outHeader->colors.size(), inHeader->colors.size());
    // Three bytes are blue, green and red. The fourth byte of an entry is reserved and is left out
    // of the comparison.
    for (std::size_t i = 0; i < inHeader->colors.size(); ++i)
        EXPECT_EQ(std::memcmp(&outHeader->colors[i], &inHeader->colors[i], 3), 0)
            << "table entry " << i;

    // The engine's picture and counters.
    const auto written = LoadAsTheFillerDoes(options->outputPath, outHeader->biBitCount);
    ASSERT_TRUE(written.has_value()) << "the output loads";
    EXPECT_EQ(CompareColors(expected->picture, *written), "");
    // JsonInteger gives an optional, so a counter missing from the report fails the comparison
    // just as a wrong value does.
    for (const auto& [key, value] : expected->counters)
        EXPECT_EQ(JsonInteger(run.out, key), value) << key << " in " << run.out;
    EXPECT_EQ(JsonInteger(run.out, "width"), inHeader->biWidth);
    // The report gives the height as a number of rows, without the sign that marks top-down files.
    EXPECT_EQ(JsonInteger(run.out, "height"), std::abs(inHeader->biHeight));
    EXPECT_EQ(JsonInteger(run.out, "bitCount"), inHeader->biBitCount);
    // The input is loaded again from disk because the engine's run painted over its own copy.
    // Input against output gives the count and box that the tool should have reported.
    const auto original = LoadAsTheFillerDoes(options->inputPath, inHeader->biBitCount);
    ASSERT_TRUE(original.has_value());
    const Changes changes = CountChanges(*original, *written);
    if (bExpectChange) {
        EXPECT_GT(changes.nPixels, 0u) << "the fill painted something";
    }
    EXPECT_EQ(JsonInteger(run.out, "changedPixels"), static_cast<long long>(changes.nPixels));
    // The box is searched for as raw text right after its key, which covers both forms: a list of
    // four numbers, or an unquoted null when nothing changed.
    EXPECT_NE(run.out.find("\"changedBox\":" + changes.box), std::string::npos)
        << changes.box << " in " << run.out;
}

// GoogleTest makes a new fixture object for each test, so every test has its own scratch folder.
// Within one test, repeated calls of Out() name the same file, and several tests rely on a later
// run replacing the output of an earlier one.
class BrimloFillTool : public ::testing::Test {
protected:
    std::string Out(const std::string& name = "out.bmp") const { return m_folder.File(name); }
    CScratchFolder m_folder;
};

} // namespace

TEST_F(BrimloFillTool, FillsEverySampleAsTheEngineDoes)
{
    const auto seeds = ReadSampleSeeds();
    // A lower bound on the list, so that an empty or shortened seed list cannot let the loop below
    // pass without having tested anything.
    ASSERT_GE(seeds.size(), 10u);
    for (const auto& [name, seed] : seeds) {
        const std::string xy = std::to_string(seed.x) + "," + std::to_string(seed.y);
        SCOPED_TRACE(name + " from " + xy);
        ExpectFillMatchesEngine({kSamples + "/" + name, Out(name), "--seed", xy});
    }
}

// Each case goes through ExpectFillMatchesEngine with its defaults, which puts two conditions on
// the table. The fill must change at least one pixel, so the colour or pattern has to differ from
// what the seed's region holds. The report must also carry no warning, so a case with
// --show-revisits needs a fill for which the tool does not say that the flag does nothing.
TEST_F(BrimloFillTool, EveryOptionReachesTheEngine)
{
    const std::string p = kSamples + "/patterns/";
    struct Case {
        const char* sample;
        std::vector<std::string> options;
    };
    // The cases mix the forms an option may take: masks as a short number and as sixteen hex
    // digits, and --connectivity with its value as a separate argument or after an equals sign.
    // Tolerance is combined with a border, limits, a pattern and a mask, because these settings
    // act together on which pixels belong to the region.
    const Case cases[] = {
        {"combs-4bit.bmp", {"--seed", "100,25", "--mask", "8", "--color", "00FF00"}},
        {"maze-1bit.bmp", {"--seed", "1,1", "--mask", "F0F0F0F00F0F0F0F", "--color", "000000"}},
        {"stained-glass-8bit.bmp", {"--seed", "0,0", "--color", "FFFF00"}},
        {"stained-glass-8bit.bmp", {"--seed", "22,137", "--pattern", p + "bricks-24bit.bmp"}},
        {"ushapes-4bit.bmp",
         {"--seed", "2,2", "--pattern", p + "stripes-24bit.bmp", "--transparent", "FFFFFF"}},
        {"floorplan-rle4.bmp",
         {"--seed", "20,20", "--limits", "10,10,250,200", "--color", "FFFF00"}},
        {"smooth-24bit.bmp", {"--seed", "160,120", "--border", "000000", "--color", "0000FF"}},
        {"skyline-topdown-8bit.bmp",
         {"--seed", "5,2", "--pattern", p + "checks-4bit.bmp", "--show-revisits"}},
        {"contours-2bit.bmp", {"--seed", "160,120", "--color", "000000"}},
        {"contours-2bit.bmp",
         {"--seed", "0,0", "--pattern", p + "stripes-2bit.bmp", "--mask", "16"}},
        {"sunset-565-16bit.bmp",
         {"--seed", "220,110", "--pattern", p + "dots-32bit.bmp", "--mask", "12"}},
        {"rings-32bit.bmp", {"--seed", "168,166", "--pattern", p + "stripes-565-16bit.bmp"}},
        {"tiles-32bit-bitfields.bmp",
         {"--seed", "10,10", "--border", "282828", "--limits", "5,5,60,60"}},
        {"shapes-rle8.bmp", {"--seed", "2,2", "--pattern", p + "bricks-8bit.bmp", "--mask", "1"}},
        {"plaid-555-16bit.bmp",
         {"--seed", "30,30", "--pattern", p + "checks-16bit.bmp", "--transparent", "FFFFFF"}},
        {"smooth-24bit.bmp", {"--seed", "160,120", "--tolerance", "12"}},
        {"smooth-24bit.bmp",
         {"--seed", "10,10", "--tolerance", "6", "--connectivity", "8", "--mask", "3"}},
        {"stained-glass-8bit.bmp", {"--seed", "0,0", "--tolerance", "40", "--show-revisits"}},
        {"maze-1bit.bmp", {"--seed", "1,1", "--connectivity", "8", "--color", "000000"}},
        {"sunset-565-16bit.bmp",
         {"--seed", "220,110", "--tolerance", "30", "--border", "000000", "--connectivity=8"}},
        {"tiles-32bit-bitfields.bmp",
         {"--seed", "10,10", "--tolerance", "20", "--limits", "5,5,60,60", "--pattern",
          p + "dots-32bit.bmp"}},
    };
    for (const Case& c : cases) {
        // The paths come first and the options after them. Out() is the same file for every case,
        // so from the second case on the tool replaces an existing output.
        std::vector<std::string> args{kSamples + "/" + c.sample, Out()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        std::string all;
        for (const std::string& a : c.options)
            all += " " + a;
        SCOPED_TRACE(std::string(c.sample) + all);
        ExpectFillMatchesEngine(args);
    }
}

TEST_F(BrimloFillTool, WritesBackEveryHeaderVersionWithItsMasksAndAlpha)
{
    const std::string corpus = BRIMLO_CORPUS_DIR;
    struct Case {
        const char* file;
        const char* seed;
        const char* warning; // what cannot be kept, said as a warning
    };
    // One row for each header size or special layout to be written back. An empty warning demands
    // that the later header fields come back unchanged; the last row is the one where something is
    // dropped and announced.
    const Case cases[] = {
        {"bmpsuite-2.8/g/pal8os2.bmp", "10,10", ""},              // 12 bytes, OS/2 1.x
        {"image-rs/images/Core_1_Bit.bmp", "0,0", ""},            // 12 bytes, 1 bit
        {"bmpsuite-2.8/q/pal8os2v2-16.bmp", "10,10", ""},         // 16 bytes, OS/2 2.x
        {"bmpsuite-2.8/q/pal8os2v2.bmp", "10,10", ""},            // 64 bytes, OS/2 2.x
        {"bmpsuite-2.8/q/rgba32abf.bmp", "10,10", ""},            // 40 bytes, BI_ALPHABITFIELDS
        {"bmpsuite-2.8/q/rgb32h52.bmp", "10,10", ""},             // 52 bytes, masks inside
        {"bmpsuite-2.8/q/rgba32h56.bmp", "10,10", ""},            // 56 bytes, alpha inside
        {"image-rs/images/V3_A1_R5_G5_B5.bmp", "0,0 00FF00", ""}, // 56 bytes, 1-bit alpha
        {"bmpsuite-2.8/g/pal8v4.bmp", "10,10", ""},               // 108 bytes
        {"image-rs/images/V4_A8_R8_G8_B8.bmp", "0,0", ""},        // 108 bytes, alpha
        {"pillow/hopper_rle8_grayscale.bmp", "5,5", ""},          // 108 bytes, RLE8
        {"bmpsuite-2.8/g/pal8v5.bmp", "10,10", ""},               // 124 bytes
        {"bmpsuite-2.8/q/rgba32-1.bmp", "10,10", ""},             // 124 bytes, alpha
        {"bmpsuite-2.8/q/rgba16-4444.bmp", "10,10", ""},          // 124 bytes, 4-bit alpha
        {"bmpsuite-2.8/q/rgb24lprof.bmp", "10,10", "the linked colour profile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string in = corpus + "/" + c.file;
        // "X,Y" or "X,Y RRGGBB" where the default red is what the seed's region holds already.
        const std::string seed(c.seed);
        // When there is no space, find returns npos and substr keeps the whole text. For "0,0
        // 00FF00" the space is at 3, so the seed is "0,0" and the colour starts at 4.
        std::vector<std::string> args{in, Out(), "--seed", seed.substr(0, seed.find(' '))};
        if (seed.find(' ') != std::string::npos)
            args.insert(args.end(), {"--color", seed.substr(seed.find(' ') + 1)});
        // The case may paint nothing, so a change is not demanded here. Files with an alpha mask
        // are held to at least one changed pixel further down.
        ExpectFillMatchesEngine(args, false, c.warning);
        const auto inHeader = ReadFileHeader(ReadBytes(in));
        const auto outHeader = ReadFileHeader(ReadBytes(Out()));
        ASSERT_TRUE(inHeader && outHeader);
        if (*c.warning != '\0') {
            // The profile goes; the colour space says sRGB; the rest of the header stays.
            ASSERT_EQ(outHeader->headerTail.size(), inHeader->headerTail.size());
            // The first four bytes of the tail are the colour space field. The sRGB code is the
            // characters 'sRGB' as one 32-bit number, which a little-endian file stores in
            // reverse, hence "BGRs".
            EXPECT_EQ(std::string(outHeader->headerTail.begin(), outHeader->headerTail.begin() + 4),
                      "BGRs");
            // Bytes 4 to 55 of the tail are the end points, the gammas and the rendering intent.
            // What follows in a 124-byte header is the profile's offset and size and a reserved
            // field; these describe the dropped profile, so they are not compared.
            EXPECT_TRUE(std::equal(outHeader->headerTail.begin() + 4,
                                   outHeader->headerTail.begin() + 56,
                                   inHeader->headerTail.begin() + 4));
            // ExpectFillMatchesEngine saw the warning inside the JSON object. This second run,
            // without --json, checks that the same warning starts standard error in the text form.
            // It replaces the output with a fill from the same arguments.
            const ProcessResult text = RunProgram(kTool, args);
            EXPECT_EQ(text.err.rfind(std::string("brimlo-fill: warning: ") + c.warning, 0), 0u)
                << text.err;
        }
        // Below 16 bits a pixel is an index into the colour table, so a mask in the header says
        // nothing about its bits and the check would be meaningless.
        if (inHeader->alphaMask != 0 && inHeader->biBitCount >= 16) {
            // Pixels the fill changed are opaque; the others keep their alpha.
            const Bytes a = ReadBytes(in), b = ReadBytes(Out());
            const std::size_t nStep = inHeader->biBitCount / 8;
            // Both pixel areas are measured from their own file's pixel offset, as the two headers
            // need not place the pixels at the same position. The smaller area bounds the loop, so
            // that neither buffer is read past its end.
            const std::size_t nBytes =
                std::min(a.size() - inHeader->bfOffBits, b.size() - outHeader->bfOffBits);
            std::size_t nChanged = 0;
            // The walk takes no account of rows. Rows are padded to a multiple of 4 bytes, so
            // steps of 2 or 4 bytes still land on pixel starts after each row end.
            for (std::size_t at = 0; at + nStep <= nBytes; at += nStep) {
                DWORD va = 0, vb = 0;
                for (std::size_t i = 0; i < nStep; ++i) {
                    // Puts the pixel together from its little-endian bytes, lowest first, so that
                    // the header's mask can be applied to it: the bytes 00 F8 become F800.
                    va |= static_cast<DWORD>(a[inHeader->bfOffBits + at + i]) << (8 * i);
                    vb |= static_cast<DWORD>(b[outHeader->bfOffBits + at + i]) << (8 * i);
                }
                if (va == vb)
                    continue;
                ++nChanged;
                // Opaque means that all the bits of the alpha mask are set, whether the channel is
                // 1, 4 or 8 bits wide.
                EXPECT_EQ(vb & inHeader->alphaMask, inHeader->alphaMask) << "offset " << at;
            }
            // Without this, a fill that painted nothing would pass the alpha check by never
            // reaching it. A file with alpha therefore needs a seed and colour that really change
            // something, which is why one row above names its own colour.
            EXPECT_GT(nChanged, 0u);
        }
    }
}

TEST_F(BrimloFillTool, ShowRevisitsPaintsTheRecordedRuns)
{
    // The floor plan through the checker mask is a fill with revisits, so the flag changes
    // the picture.
    const std::string in = kSamples + "/floorplan-rle4.bmp";
    const std::vector<std::string> base{"--seed", "20,20", "--mask", "8"};
    // The flag stands before the seed and mask in one run and is absent in the other; apart from
    // that and the output name the two command lines agree, so a difference between the pictures
    // comes from the flag.
    std::vector<std::string> plain{in, Out("plain.bmp")},
        shown{in, Out("shown.bmp"), "--show-revisits"};
    plain.insert(plain.end(), base.begin(), base.end());
    shown.insert(shown.end(), base.begin(), base.end());
    ExpectFillMatchesEngine(plain);
    ExpectFillMatchesEngine(shown);
    shown.push_back("--json");
    // The helper does not hand back the report, so the run is repeated to read the revisits. A
    // count above 0 shows that the comparison below is about painted runs and not about a flag
    // without effect.
    const ProcessResult run = RunProgram(kTool, shown);
    ASSERT_EQ(run.nExitCode, 0);
    EXPECT_GT(JsonInteger(run.out, "revisits").value_or(0), 0)
        << "a fill with revisits: " << run.out;
    const auto a = LoadWithPlatform(Out("plain.bmp")), b = LoadWithPlatform(Out("shown.bmp"));
    ASSERT_TRUE(a && b);
    EXPECT_GT(CountChanged(*a, *b), 0u);
}

TEST_F(BrimloFillTool, NothingToFillWritesTheUnchangedPicture)
{
    // The maze's corridors are white: filling them with white has nothing to do.
    const std::string in = kSamples + "/maze-1bit.bmp";
    // The helper is told not to expect a change. It still compares the picture and the counters,
    // and it wants a changedBox of null with 0 changed pixels.
    ExpectFillMatchesEngine({in, Out(), "--seed", "1,1", "--color", "FFFFFF"}, false);
    const ProcessResult run =
        RunProgram(kTool, {in, Out("again.bmp"), "--seed", "1,1", "--color", "FFFFFF"});
    EXPECT_EQ(run.nExitCode, 0);
    EXPECT_NE(run.out.find("nothing to fill"), std::string::npos) << run.out;
    // Whole files are compared, not pictures, so the headers, the colour table and the row padding
    // have to match the sample byte for byte as well.
    EXPECT_EQ(ReadBytes(Out("again.bmp")), ReadBytes(in)) << "the same picture in the same format";
}

TEST_F(BrimloFillTool, WritesPaletteRowsPaddedWithZerosWhateverTheInputsPaddingHeld)
{
    // Rows of 5 pixels end inside a byte at 1, 2 and 4 bits and leave padding bytes at every
    // palette depth; the input sets every bit after the last pixel of each row. With nothing to
    // fill the output is the same picture with that padding cleared.
    const LONG nWidth = 5, nHeight = 3;
    for (const WORD wBits : {WORD{1}, WORD{2}, WORD{4}, WORD{8}}) {
        SCOPED_TRACE(std::to_string(wBits) + " bits");
        // Rows are rounded up to 4 bytes. Five pixels take 5, 10 or 20 bits at 1, 2 and 4 bits,
        // which fit in a 4-byte row, and 40 bits at 8 bits, which need an 8-byte row.
        const auto nRowBytes = static_cast<std::size_t>(RowBytes64(nWidth, wBits));
        Bytes pixels(nRowBytes * nHeight, 0);
        DibPicture picture;
        picture.nWidth = nWidth;
        picture.nHeight = nHeight;
        picture.wBitCount = wBits;
        const DWORD nColors = DWORD{1} << wBits;
        // An RGBQUAD lists blue first, so entry 0 is red 10, green 20, blue 30, written 102030 on
        // the command line. At 8 bits the blue byte wraps round after FF, but 256 consecutive
        // values still give 256 different colours, so no other entry equals entry 0.
        for (DWORD i = 0; i < nColors; ++i)
            picture.colors.push_back(RGBQUAD{static_cast<BYTE>(0x30 + i), 0x20, 0x10, 0});
        for (LONG y = 0; y < nHeight; ++y) {
            BYTE* pRow = pixels.data() + static_cast<std::size_t>(y) * nRowBytes;
            // The value grows along both axes and wraps at the table's size, so neighbouring
            // pixels differ and a shifted row or pixel would show. Pixel 0,0 gets 0 at every
            // depth.
            for (LONG x = 0; x < nWidth; ++x)
                WritePixelValue(pRow, static_cast<std::size_t>(x), wBits,
                                static_cast<DWORD>(x + y) % nColors);
            // The picture holds pointers into the pixel buffer, not copies, so the buffer must
            // keep its size and stay alive until the file has been built.
            picture.rows.push_back(pRow);
        }
        const Bytes clean = CBitmapFileWriter().BuildFile(picture);
        ASSERT_FALSE(clean.empty());
        Bytes dirty = clean;
        // The pixels are the last part of the file, so taking their size from the file's size
        // gives their offset at every depth without reading the header.
        const std::size_t nPixelsAt = clean.size() - pixels.size();
        for (std::size_t y = 0; y < static_cast<std::size_t>(nHeight); ++y) {
            // Sets the bits from the end of the last pixel to the end of the row, highest bit of a
            // byte first. At 1 bit the first is bit 5, which is 0x80 >> 5 = 0x04 in byte 0, and
            // the loop runs on to bit 31. At 8 bits it starts at bit 40 and turns bytes 5 to 7
            // into FF.
            for (std::size_t nBit = nWidth * wBits; nBit < nRowBytes * 8; ++nBit)
                dirty[nPixelsAt + y * nRowBytes + nBit / 8] |= static_cast<BYTE>(0x80 >> nBit % 8);
        }
        const std::string in = Out("in.bmp");
        WriteBytes(in, dirty);
        // Pixel (0, 0) holds entry 0, 102030.
        const ProcessResult run =
            RunProgram(kTool, {in, Out(), "--seed", "0,0", "--color", "102030"});
        EXPECT_EQ(run.nExitCode, 0) << run.err;
        EXPECT_NE(run.out.find("nothing to fill"), std::string::npos) << run.out;
        // The file built before the padding was set is the expected output, so the cleared padding
        // and an otherwise unchanged file are checked in one comparison.
        EXPECT_EQ(ReadBytes(Out()), clean);
    }
}

TEST_F(BrimloFillTool, SaysWhichColourWasPaintedAndWhyNothingWasFilled)
{
    // The maze's table is black and white, its corridors white; the sunset is 5-6-5.
    // In the smooth picture pixel 10,10 lies in a shape of FAFAD2.
    const std::string maze = kSamples + "/maze-1bit.bmp",
                      sunset = kSamples + "/sunset-565-16bit.bmp",
                      smooth = kSamples + "/smooth-24bit.bmp";
    // One command line with IN first and OUT left out, and what both reports should say about it.
    // An empty painted or reason stands for a value that is null or missing in the JSON.
    struct Case {
        std::vector<std::string> args;
        const char* painted; // the colour painted, "" for none in the JSON
        const char* text;    // a line of the text report
        const char* reason;  // the JSON reason, "" for none
    };
    // Red FF in a 5-bit channel keeps its top five bits and reads back as F8, hence F80000 for
    // FF0000; asking for F80000 itself needs no remark. In the tolerance 12 case FAFAD2 and F0F0D0
    // differ by 10, 10 and 2 in the three channels. With tolerance 1 a seed that already has the
    // fill colour does not stop the fill: it runs, gives no reason and ends with 0 pixels.
    const Case cases[] = {
        {{maze, "--seed", "1,1"},
         "000000",
         "painted 000000 for FF0000: the nearest colour of the picture's 2-colour table",
         ""},
        {{maze, "--seed", "1,1", "--color", "F0F0F0"},
         "FFFFFF",
         "nothing to fill in ",
         "the seed pixel already has FFFFFF, which the picture paints for F0F0F0 (the nearest "
         "colour of the picture's 2-colour table)"},
        {{maze, "--seed", "1,1", "--color", "FFFFFF"},
         "FFFFFF",
         "nothing to fill in ",
         "the seed pixel already has the fill colour FFFFFF"},
        {{maze, "--seed", "1,1", "--border", "FFFFFF"},
         "000000",
         "nothing to fill in ",
         "the seed pixel is of the border colour FFFFFF"},
        {{sunset, "--seed", "220,110"},
         "F80000",
         "painted F80000 for FF0000: the colour as the picture's 5-6-5 bit channels hold it",
         ""},
        {{sunset, "--seed", "220,110", "--color", "F80000"}, "F80000", "filled ", ""},
        {{smooth, "--seed", "10,10", "--border", "F0F0D0", "--tolerance", "12"},
         "FF0000",
         "nothing to fill in ",
         "the seed pixel's colour FAFAD2 lies within the tolerance 12 of the border colour "
         "F0F0D0"},
        {{smooth, "--seed", "10,10", "--color", "FAFAD2", "--tolerance", "1"},
         "FAFAD2",
         "filled 0 pixels",
         ""},
        {{sunset, "--seed", "220,110", "--pattern", kSamples + "/patterns/bricks-8bit.bmp"},
         "",
         "filled ",
         ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // IN is the first element of the case, so inserting at position 1 puts OUT where the tool
        // expects it, before the options.
        args.insert(args.begin() + 1, Out());
        SCOPED_TRACE(c.text);
        const ProcessResult text = RunProgram(kTool, args);
        ASSERT_EQ(text.nExitCode, 0) << text.err;
        EXPECT_NE(text.out.find(c.text), std::string::npos) << text.out;
        // Works in both directions: a case whose text starts with "painted" must produce that
        // word, and every other case must not have it anywhere on standard output.
        EXPECT_EQ(text.out.find("painted") != std::string::npos,
                  std::string(c.text).rfind("painted", 0) == 0)
            << "the colour painted is named only when it is not the one asked for: " << text.out;
        if (*c.reason != '\0') {
            EXPECT_NE(text.out.find(c.reason), std::string::npos) << text.out;
        }
        args.push_back("--json");
        const ProcessResult json = RunProgram(kTool, args);
        ASSERT_EQ(json.nExitCode, 0) << json.err;
        // value_or turns a missing or null member into an empty string, which is how the table
        // writes none. A pattern fill has no single colour, so its painted is empty even though it
        // did paint.
        EXPECT_EQ(JsonText(json.out, "painted").value_or(""), c.painted) << json.out;
        EXPECT_EQ(JsonText(json.out, "reason").value_or(""), c.reason) << json.out;
    }
}

TEST_F(BrimloFillTool, ReportIsShortQuietOrJson)
{
    const std::string in = kSamples + "/combs-4bit.bmp";
    // The first run in an empty scratch folder, so OUT is new. The check that the report line ends
    // right after the path depends on that, and the next run depends on this one having written
    // the file.
    const ProcessResult brief = RunProgram(kTool, {in, Out(), "--seed", "100,25"});
    ASSERT_EQ(brief.nExitCode, 0) << brief.err;
    EXPECT_EQ(std::count(brief.out.begin(), brief.out.end(), '\n'), 1) << brief.out;
    EXPECT_EQ(brief.out.rfind("filled ", 0), 0u) << brief.out;
    EXPECT_NE(brief.out.find(Out() + "\n"), std::string::npos) << "a new OUT: " << brief.out;

    // Run again: OUT exists now, is replaced, and the report says so.
    const ProcessResult stats = RunProgram(kTool, {in, Out(), "--seed", "100,25", "--stats"});
    ASSERT_EQ(stats.nExitCode, 0) << stats.err;
    EXPECT_NE(stats.out.find(Out() + " (replaced)\n"), std::string::npos) << stats.out;
    // The line break before the label and the space after it tie the label to the start of a line,
    // so "stack size" is not satisfied by the line for "max stack size".
    for (const char* label : {"result", "seconds", "stack size", "max stack size",
                              "visit list size", "current line", "direction", "revisits"})
        EXPECT_NE(stats.out.find(std::string("\n") + label + " "), std::string::npos)
            << label << " in\n"
            << stats.out;
    const ProcessResult json = RunProgram(kTool, {in, Out(), "--seed", "100,25", "--json"});
    EXPECT_NE(json.out.find("\"replaced\":true"), std::string::npos) << json.out;

    // This run would have a reason to warn, as the run after it shows with the same seed and flag.
    // Silence on both streams therefore proves that -q covers warnings too, while the picture is
    // still written.
    const ProcessResult quiet =
        RunProgram(kTool, {in, Out("quiet.bmp"), "--seed", "100,25", "-q", "--show-revisits"});
    EXPECT_EQ(quiet.nExitCode, 0);
    EXPECT_EQ(quiet.out + quiet.err, "") << "nothing, not even the warning";
    EXPECT_TRUE(FileExists(Out("quiet.bmp")));

    const ProcessResult warned =
        RunProgram(kTool, {in, Out(), "--seed", "100,25", "--show-revisits"});
    EXPECT_EQ(warned.nExitCode, 0);
    EXPECT_EQ(warned.err.rfind("brimlo-fill: warning: --show-revisits does nothing", 0), 0u)
        << warned.err;
    // With --json the warning moves into the object and standard error stays empty, so a caller
    // that parses standard output gets everything in one place.
    const ProcessResult warnedJson =
        RunProgram(kTool, {in, Out(), "--seed", "100,25", "--show-revisits", "--json"});
    EXPECT_EQ(warnedJson.err, "");
    EXPECT_NE(warnedJson.out.find("\"warnings\":[\"--show-revisits does nothing"),
              std::string::npos)
        << warnedJson.out;

    const ProcessResult help = RunProgram(kTool, {"--help"});
    EXPECT_EQ(help.nExitCode, 0);
    // The expected text comes from the tool's own function, so a change to the help needs no
    // change here.
    EXPECT_EQ(help.out, FillHelpText());
    const ProcessResult version = RunProgram(kTool, {"--version"});
    EXPECT_EQ(version.nExitCode, 0);
    EXPECT_EQ(version.out.rfind("brimlo-fill 1.", 0), 0u) << version.out;
}

// The region rule is named in the text line when it is not the exact 4-connected one, and is
// always in the counters and the JSON object.
TEST_F(BrimloFillTool, ReportsCarryToleranceAndConnectivity)
{
    const std::string in = kSamples + "/smooth-24bit.bmp";
    const ProcessResult plain = RunProgram(kTool, {in, Out(), "--seed", "160,20", "--stats"});
    ASSERT_EQ(plain.nExitCode, 0) << plain.err;
    EXPECT_EQ(plain.out.find("connected)"), std::string::npos) << plain.out;
    // The counters are printed in columns, with the value starting after 17 characters:
    // "tolerance" is followed by 8 spaces and "connectivity" by 5. A change to the column width
    // has to be made here as well.
    EXPECT_NE(plain.out.find("\ntolerance        0\nconnectivity     4\n"), std::string::npos)
        << plain.out;
    const ProcessResult text = RunProgram(kTool, {in, Out(), "--seed", "160,20", "--tolerance",
                                                  "16", "--connectivity", "8", "--stats"});
    ASSERT_EQ(text.nExitCode, 0) << text.err;
    EXPECT_NE(text.out.find("from 160,20 (tolerance 16, 8-connected) in "), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("\ntolerance        16\nconnectivity     8\n"), std::string::npos)
        << text.out;
    const ProcessResult json = RunProgram(kTool, {in, Out(), "--seed", "160,20", "--tolerance",
                                                  "16", "--connectivity", "8", "--json"});
    EXPECT_EQ(JsonInteger(json.out, "tolerance"), 16) << json.out;
    EXPECT_EQ(JsonInteger(json.out, "connectivity"), 8) << json.out;
    // The seed pixel alone would count as 1, so a value above 1 shows that the tolerance took in
    // neighbours of a different colour.
    EXPECT_GT(JsonInteger(json.out, "changedPixels").value_or(0), 1)
        << "a gradient pixel takes its near neighbours: " << json.out;
    const ProcessResult bad =
        RunProgram(kTool, {in, Out("bad.bmp"), "--seed", "1,1", "--connectivity", "6"});
    // Status 2 stands for a command line that cannot be understood. Failures that appear after
    // parsing, such as an unreadable file or a seed off the picture, give 1.
    EXPECT_EQ(bad.nExitCode, 2);
    EXPECT_EQ(bad.err, "brimlo-fill: malformed --connectivity '6': expected 4 or 8\n");
}

TEST_F(BrimloFillTool, JsonErrorsAreJson)
{
    const std::string in = kSamples + "/combs-4bit.bmp";
    struct Case {
        std::vector<std::string> args;
        int nExit;
        const char* message;
    };
    // The flag stands before the malformed option in one case and after it in another. In both the
    // error has to come out as JSON, so the tool must know about --json even when parsing fails
    // ahead of it.
    const Case cases[] = {
        {{in, Out(), "--seed", "9999,0", "--json"},
         1,
         "{\"error\":\"seed 9999,0 is off the picture"},
        {{in, Out(), "--json", "--seed", "x"}, 2, "{\"error\":\"malformed --seed 'x'"},
        {{in, Out(), "--seed", "1;1", "--json"}, 2, "{\"error\":\"malformed --seed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const ProcessResult run = RunProgram(kTool, c.args);
        EXPECT_EQ(run.nExitCode, c.nExit);
        EXPECT_EQ(run.out.rfind(c.message, 0), 0u) << run.out;
        // The exit status is the last member of the object, and the closing brace is followed by
        // one line break. The message above is matched as a prefix, so the rest of its wording is
        // free.
        EXPECT_NE(run.out.find("\"exitStatus\":" + std::to_string(c.nExit) + "}\n"),
                  std::string::npos)
            << run.out;
        EXPECT_EQ(run.err, "");
        EXPECT_FALSE(FileExists(Out()));
    }
}

TEST_F(BrimloFillTool, PipesAPictureThroughStandardInputAndOutput)
{
    const std::string in = kSamples + "/floorplan-rle4.bmp";
    // The run with named files gives the bytes that the piped run must reproduce.
    const ProcessResult named = RunProgram(kTool, {in, Out(), "--seed", "20,20"});
    ASSERT_EQ(named.nExitCode, 0) << named.err;
    RunSettings fromFile;
    fromFile.stdinPath = in;
    const ProcessResult piped = RunProgram(kTool, {"-", "-", "--seed", "20,20"}, fromFile);
    ASSERT_EQ(piped.nExitCode, 0) << piped.err;
    const Bytes expected = ReadBytes(Out());
    // The captured output is compared byte for byte. A report line or a warning that strayed onto
    // standard output would corrupt the picture and fail here.
    EXPECT_TRUE(Bytes(piped.out.begin(), piped.out.end()) == expected)
        << "the same file on standard output";
    EXPECT_NE(piped.err.find("of standard input from 20,20"), std::string::npos)
        << "the report goes to standard error: " << piped.err;
    EXPECT_NE(piped.err.find("written to standard output"), std::string::npos) << piped.err;

    // When OUT is "-", standard output belongs to the picture even if none is written, so the JSON
    // error goes to standard error. The status remains 1, as for the same mistake with named
    // files.
    const ProcessResult json =
        RunProgram(kTool, {"-", "-", "--seed", "9999,0", "--json"}, fromFile);
    EXPECT_EQ(json.nExitCode, 1);
    EXPECT_EQ(json.out, "") << "standard output is the picture's";
    EXPECT_EQ(json.err.rfind("{\"error\":", 0), 0u) << json.err;

    // Run without the settings that connect the sample to standard input. The tool has to refuse,
    // name standard input as the source of the trouble and leave the output file unmade.
    const ProcessResult empty = RunProgram(kTool, {"-", Out("empty.bmp"), "--seed", "0,0"});
    EXPECT_EQ(empty.nExitCode, 1);
    EXPECT_NE(empty.err.find("standard input"), std::string::npos) << empty.err;
    EXPECT_FALSE(FileExists(Out("empty.bmp")));
}

TEST_F(BrimloFillTool, BadInputIsRefusedWithOneLineAndNothingWritten)
{
    const std::string good = kSamples + "/combs-4bit.bmp";
    const std::string text = m_folder.File("notes.bmp");
    WriteText(text, "these are not the pixels you are looking for\n");
    const std::string truncated = m_folder.File("truncated.bmp");
    Bytes head = ReadBytes(good);
    // The first 200 bytes hold both headers and the 16-colour table, 14 + 40 + 64 = 118 bytes, and
    // then 82 bytes of pixels. The file is thus cut within its pixel data and not within its
    // header.
    head.resize(200);
    WriteBytes(truncated, head);
    const std::string tiny = m_folder.File("tiny.bmp");
    // It starts with the right two letters but is shorter than a file header, so it gets past the
    // signature check and has to be caught by its length.
    WriteBytes(tiny, {'B', 'M', 0, 0});

    struct Case {
        std::vector<std::string> args;
        int nExit;
        std::string reason;
    };
    // Mistakes in the command line give 2, the rest 1. The picture is 400 x 300, so 400,0 and
    // 0,300 are the first positions past its edges, while 5,5 lies on the picture but outside the
    // limits 10,10,20,20. The last row that names IN as OUT spells the path in another way, which
    // a comparison of the two texts would not catch.
    const Case cases[] = {
        {{good, Out()}, 2, "--seed X,Y is required"},
        {{good, Out(), "--seed", "1;2"}, 2, "malformed --seed"},
        {{good, Out(), "--seed", "1,2", "--mask", "99"}, 2, "malformed --mask"},
        {{good, Out(), "--seed", "1,2", "--colour", "FF0000"}, 2, "unknown option --colour"},
        {{good, Out(), "--seed", "1,2", "--color", "red"}, 2, "malformed --color"},
        {{m_folder.File("missing.bmp"), Out(), "--seed", "1,2"}, 1, "cannot read"},
        {{m_folder.Path(), Out(), "--seed", "1,2"}, 1, "is a directory"},
        {{text, Out(), "--seed", "1,2"}, 1, "not a bitmap file (it does not start with \"BM\")"},
        {{tiny, Out(), "--seed", "0,0"}, 1, "too short to be a bitmap file (4 bytes)"},
        {{truncated, Out(), "--seed", "1,2"}, 1, "cannot load " + truncated + ": truncated: "},
        {{good, Out(), "--seed", "400,0"}, 1, "off the picture"},
        {{good, Out(), "--seed", "0,300"}, 1, "off the picture"},
        {{good, Out(), "--seed", "-1,5"}, 1, "off the picture"},
        {{good, Out(), "--seed", "5,5", "--limits", "10,10,20,20"}, 1, "outside the limits"},
        {{good, Out(), "--seed", "5,5", "--pattern", m_folder.File("none.bmp")},
         1,
         "cannot read pattern"},
        {{good, Out(), "--seed", "5,5", "--pattern", text}, 1, "cannot load pattern"},
        {{good, good, "--seed", "5,5"}, 1, "same file as IN"},
        {{good, kSamples + "/../samples/combs-4bit.bmp", "--seed", "5,5"}, 1, "same file as IN"},
        {{good, m_folder.File("no/such/folder/out.bmp"), "--seed", "5,5"}, 1, "cannot write"},
    };
    // Taken after the prepared files were written, so they belong to the expected list. No case
    // may add an entry, whether an output or a temporary file.
    const std::vector<std::string> before = m_folder.Entries();
    const Bytes goodBytes = ReadBytes(good);
    for (const Case& c : cases) {
        std::string all;
        for (const std::string& a : c.args)
            all += " " + a;
        SCOPED_TRACE(all);
        const ProcessResult run = RunProgram(kTool, c.args);
        EXPECT_EQ(run.nExitCode, c.nExit) << run.err;
        EXPECT_EQ(run.err.rfind("brimlo-fill: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one line: " << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(m_folder.Entries(), before) << "nothing written, no temporary file left";
    }
    EXPECT_EQ(ReadBytes(good), goodBytes) << "the input is never written";
}

namespace {

// Stores the n low bytes of v at b[at], little-endian, as a file's header fields are.
void PutField(Bytes& b, std::size_t at, DWORD v, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        b[at + i] = static_cast<BYTE>(v >> (8 * i));
}

} // namespace

TEST_F(BrimloFillTool, AFileTheLoaderRefusesIsRefusedForTheLoadersReason)
{
    // Samples with a field changed or the file cut short: the 400 x 300 4-bit combs (a 40-byte
    // header, 16 colours), the RLE4 floor plan and the 5-6-5 sunset (masks after the header).
    const Bytes combs = ReadBytes(kSamples + "/combs-4bit.bmp");
    const Bytes floorplan = ReadBytes(kSamples + "/floorplan-rle4.bmp");
    const Bytes sunset = ReadBytes(kSamples + "/sunset-565-16bit.bmp");
    const std::string size = std::to_string(combs.size()) + " bytes";
    using Change = void (*)(Bytes&);
    // A sample, a change to make to it and the reason expected. The change is a plain function
    // pointer, so the lambdas can capture nothing and carry their numbers inside them.
    struct Case {
        const char* name;
        const Bytes* base;
        Change change;
        std::string reason;
    };
    // The offsets are those of the standard headers: 10 the pixel offset, 14 the info header's
    // size, 18 the width, 22 the height, 28 the bits per pixel, 30 the compression, and 54 the
    // first byte after a 40-byte header. There the combs have their colour table and the sunset
    // its red mask; FFE0 as the red mask runs into the green mask 07E0.
    const Case cases[] = {
        {"100000 x 100000", &combs,
         [](Bytes& b) {
             // A row of 100000 pixels at 4 bits is 50000 bytes, and 100000 rows make 5 billion
             // bytes, well over 2 GB. The size therefore has to be worked out in more than 32 bits
             // to be refused correctly.
             PutField(b, 18, 100000, 4);
             PutField(b, 22, 100000, 4);
         },
         "too large: 100000 x 100000 pixels at 4 bits need more than 2 GB"},
        {"3000 pixels wide", &combs, [](Bytes& b) { PutField(b, 18, 3000, 4); },
         "truncated: 3000 x 300 pixels at 4 bits need more than the " + size + " of the file"},
        {"7 bits", &combs, [](Bytes& b) { PutField(b, 28, 7, 2); },
         "7 bits per pixel, a depth the loader does not read"},
        {"JPEG", &combs, [](Bytes& b) { PutField(b, 30, BI_JPEG, 4); },
         "BI_JPEG at 4 bits per pixel, which the loader does not decode"},
        {"header of 41 bytes", &combs, [](Bytes& b) { PutField(b, 14, 41, 4); },
         "an info header of a size no version has"},
        {"offset past the end", &combs, [](Bytes& b) { PutField(b, 10, 1000000, 4); },
         "a pixel offset of 1000000 bytes, past the end of the file (" + size + ")"},
        {"width 0", &combs, [](Bytes& b) { PutField(b, 18, 0, 4); }, "a size of 0 x 300 pixels"},
        {"cut inside the header", &combs, [](Bytes& b) { b.resize(30); },
         "truncated inside its header"},
        {"cut inside the colour table", &combs, [](Bytes& b) { b.resize(54 + 20); },
         "truncated inside its colour table"},
        {"no room for a colour table", &combs, [](Bytes& b) { PutField(b, 10, 54, 4); },
         "a palette picture without a colour table"},
        {"overlapping masks", &sunset, [](Bytes& b) { PutField(b, 54, 0xFFE0, 4); },
         "channel masks that are empty, not contiguous, overlapping or wider than the pixel"},
        {"top-down run-length rows", &floorplan,
         [](Bytes& b) { PutField(b, 22, static_cast<DWORD>(-200), 4); },
         "top-down rows with run-length compression, which the format does not allow"},
        {"run-length stream too short", &floorplan,
         [](Bytes& b) {
             // A run-length file may be far smaller than its picture, so its size cannot be
             // compared with the unpacked size. The reason expected here accordingly differs from
             // the one for the uncompressed picture made 3000 pixels wide.
             PutField(b, 18, 5000, 4);
             PutField(b, 22, 5000, 4);
         },
         "too large for the file: 5000 x 5000 pixels at 4 bits from " +
             std::to_string(floorplan.size()) + " bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The change is made to a copy, because several cases share one sample and must each start
        // from it unaltered.
        Bytes file = *c.base;
        c.change(file);
        const std::string in = m_folder.File("in.bmp");
        WriteBytes(in, file);
        const ProcessResult run = RunProgram(kTool, {in, Out(), "--seed", "0,0"});
        EXPECT_EQ(run.nExitCode, 1);
        // The whole line is compared, so the reason is checked to its last character and nothing
        // may follow it.
        EXPECT_EQ(run.err, "brimlo-fill: cannot load " + in + ": " + c.reason + "\n");
        EXPECT_FALSE(FileExists(Out()));
    }

    // A file larger than any picture (sparse: nothing of it is stored) is refused unread.
    const std::string huge = m_folder.File("huge.bmp");
    WriteBytes(huge, combs);
    // 2^31 + 2^17 = 2147614720 bytes, a little over 2 GB. The file begins with a valid small
    // picture, and truncate merely extends it with zeros, so its size is the one thing that can
    // cause the refusal. The 64-bit off_t keeps the shift from overflowing.
    const off_t nHuge = (off_t{1} << 31) + (off_t{1} << 17);
    ASSERT_EQ(::truncate(huge.c_str(), nHuge), 0);
    const ProcessResult run = RunProgram(kTool, {huge, Out(), "--seed", "0,0"});
    EXPECT_EQ(run.nExitCode, 1);
    EXPECT_EQ(run.err, "brimlo-fill: cannot load " + huge +
                           ": larger than any picture the loader reads (" + std::to_string(nHuge) +
                           " bytes)\n");
}

TEST_F(BrimloFillTool, NeverWritesOverItsInputByAnyName)
{
    // A copy of a sample, reached through a hard link and a symbolic link.
    const std::string in = m_folder.File("in.bmp");
    WriteBytes(in, ReadBytes(kSamples + "/ushapes-4bit.bmp"));
    // A hard link is a second name for the same file and a symbolic link is a file of its own that
    // points there. Neither has a path that resembles IN's, so the tool has to compare what the
    // names lead to, not the names.
    ASSERT_EQ(::link(in.c_str(), m_folder.File("hard.bmp").c_str()), 0);
    ASSERT_EQ(::symlink(in.c_str(), m_folder.File("soft.bmp").c_str()), 0);
    const Bytes original = ReadBytes(in);
    for (const char* name : {"in.bmp", "hard.bmp", "soft.bmp"}) {
        SCOPED_TRACE(name);
        const ProcessResult run = RunProgram(kTool, {in, m_folder.File(name), "--seed", "15,12"});
        EXPECT_EQ(run.nExitCode, 1);
        EXPECT_NE(run.err.find("same file as IN"), std::string::npos) << run.err;
        // Checked after each name, so a run that reported the refusal but had already written
        // would be caught at the name that caused it.
        EXPECT_EQ(ReadBytes(in), original);
    }
    // The pattern is an input too: OUT may not name it either.
    const std::string pattern = m_folder.File("pattern.bmp");
    WriteBytes(pattern, ReadBytes(kSamples + "/patterns/bricks-8bit.bmp"));
    const Bytes patternBytes = ReadBytes(pattern);
    ASSERT_EQ(::symlink(pattern.c_str(), m_folder.File("soft-pattern.bmp").c_str()), 0);
    for (const char* name : {"pattern.bmp", "soft-pattern.bmp"}) {
        SCOPED_TRACE(name);
        const ProcessResult run =
            RunProgram(kTool, {in, m_folder.File(name), "--seed", "15,12", "--pattern", pattern});
        EXPECT_EQ(run.nExitCode, 1);
        EXPECT_NE(run.err.find("same file as the pattern"), std::string::npos) << run.err;
        EXPECT_EQ(ReadBytes(pattern), patternBytes);
    }
    // A failed run leaves an OUT that was already there untouched.
    WriteText(Out(), "keep me");
    // The seed lies off the picture, so the run fails after OUT has been named. The old content
    // must survive, which rules out opening or emptying OUT before the fill has succeeded.
    const ProcessResult run = RunProgram(kTool, {in, Out(), "--seed", "9999,0"});
    EXPECT_EQ(run.nExitCode, 1);
    const Bytes kept = ReadBytes(Out());
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep me");
}

namespace {

// What a path is on disk, without following a link: "missing", "file <mode> <bytes>",
// "link -> <target>", "folder", "fifo" or "other".
std::string DescribeOnDisk(const std::string& path)
{
    struct stat st {};
    // lstat describes a link itself where stat would describe its target, and a dangling link
    // would look missing. A failure of any kind counts as missing here.
    if (::lstat(path.c_str(), &st) != 0)
        return "missing";
    if (S_ISLNK(st.st_mode)) {
        // readlink does not add a terminating zero, so the text is built from the returned length.
        // A target longer than 511 bytes would be cut, and a failure gives an empty target.
        char target[512] = {};
        const ssize_t n = ::readlink(path.c_str(), target, sizeof(target) - 1);
        return "link -> " + std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    if (S_ISDIR(st.st_mode))
        return "folder";
    if (S_ISFIFO(st.st_mode))
        return "fifo";
    if (S_ISCHR(st.st_mode))
        return "character device";
    if (!S_ISREG(st.st_mode))
        return "other";
    char mode[8];
    // Three octal digits hold the permission bits, so a read-only file with the 7 bytes "keep me"
    // is described as "file 444 7". Mode and size in one text let a test check both with one
    // comparison.
    std::snprintf(mode, sizeof(mode), "%03o", static_cast<unsigned>(st.st_mode & 0777));
    return "file " + std::string(mode) + " " + std::to_string(st.st_size);
}

} // namespace

TEST_F(BrimloFillTool, OutThatIsNotAWritableFileIsRefusedAndLeftAsItWas)
{
    const std::string in = kSamples + "/ushapes-4bit.bmp";
    // The target for the link to a read-only file. It lies outside the cases so that it can be
    // checked once more after they have run.
    const std::string note = m_folder.File("note.txt");
    WriteText(note, "keep me");
    ::chmod(note.c_str(), 0444);
    struct Case {
        const char* name;
        void (*make)(const std::string& out, const std::string& note);
        const char* message;
        // A null pointer stands for the description taken before the run. The link to the note
        // needs it, because its target is a path in the scratch folder that the table cannot spell
        // out.
        const char* after; // DescribeOnDisk(OUT) afterwards
    };
    const Case cases[] = {
        {"folder", [](const std::string& out, const std::string&) { ::mkdir(out.c_str(), 0755); },
         "it is a directory", "folder"},
        {"fifo", [](const std::string& out, const std::string&) { ::mkfifo(out.c_str(), 0644); },
         "it is a FIFO", "fifo"},
        {"dangling link",
         [](const std::string& out, const std::string&) { ::symlink("nowhere.bmp", out.c_str()); },
         "it is a symbolic link that leads nowhere (No such file or directory)",
         "link -> nowhere.bmp"},
        {"read-only file",
         [](const std::string& out, const std::string&) {
             WriteText(out, "keep me");
             ::chmod(out.c_str(), 0444);
         },
         "it is read-only for you (mode 444)", "file 444 7"},
        {"link to a read-only file",
         [](const std::string& out, const std::string& target) {
             ::symlink(target.c_str(), out.c_str());
         },
         "it is read-only for you (mode 444)", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = m_folder.File(std::string(c.name) + ".bmp");
        c.make(out, note);
        const std::string before = DescribeOnDisk(out);
        // Recorded after the case has made its OUT, so that object is expected to remain and
        // nothing may join it.
        const std::vector<std::string> entries = m_folder.Entries();
        const ProcessResult run = RunProgram(kTool, {in, out, "--seed", "15,12"});
        EXPECT_EQ(run.nExitCode, 1);
        EXPECT_EQ(run.err,
                  "brimlo-fill: refusing OUT " + out + ": " + c.message + "; nothing written\n");
        EXPECT_EQ(DescribeOnDisk(out), c.after != nullptr ? c.after : before);
        EXPECT_EQ(m_folder.Entries(), entries) << "nothing created, no temporary file left";
    }
    // Opening a dangling link for writing with creation allowed would make its target. The link is
    // relative, so that target would appear beside it in the scratch folder.
    EXPECT_FALSE(FileExists(m_folder.File("nowhere.bmp")))
        << "the dangling link's target is not made";
    // The last case reached this file through a link, so its mode and length are checked directly:
    // the refusal has to protect the target and not just the link.
    EXPECT_EQ(DescribeOnDisk(note), "file 444 7");
}

TEST_F(BrimloFillTool, OutThatExistsIsReplacedKeepingItsModeAndLinks)
{
    const std::string in = kSamples + "/ushapes-4bit.bmp";
    const ProcessResult fresh = RunProgram(kTool, {in, Out("fresh.bmp"), "--seed", "15,12"});
    ASSERT_EQ(fresh.nExitCode, 0) << fresh.err;
    // The output for a new file is the reference: replacing an existing one must give the same
    // bytes, with nothing of the old content left over.
    const Bytes expected = ReadBytes(Out("fresh.bmp"));

    // An executable file keeps its mode; a link keeps being a link, and its target is written.
    const std::string script = Out("script.bmp"), target = Out("target.bmp"),
                      link = Out("link.bmp");
    WriteText(script, "old");
    ::chmod(script.c_str(), 0755);
    WriteText(target, "old");
    ::chmod(target.c_str(), 0600);
    // The link is relative, so it resolves from the folder it stands in. A tool that wrote its new
    // file in the working directory, or renamed it over the link, would fail the checks on link
    // and target below.
    ASSERT_EQ(::symlink("target.bmp", link.c_str()), 0);
    for (const std::string& out : {script, link}) {
        SCOPED_TRACE(out);
        const ProcessResult run = RunProgram(kTool, {in, out, "--seed", "15,12"});
        ASSERT_EQ(run.nExitCode, 0) << run.err;
        EXPECT_NE(run.out.find(out + " (replaced)\n"), std::string::npos) << run.out;
    }
    EXPECT_EQ(DescribeOnDisk(script), "file 755 " + std::to_string(expected.size()));
    EXPECT_EQ(ReadBytes(script), expected);
    EXPECT_EQ(DescribeOnDisk(link), "link -> target.bmp");
    EXPECT_EQ(DescribeOnDisk(target), "file 600 " + std::to_string(expected.size()));
    EXPECT_EQ(ReadBytes(target), expected);
    // The list is in alphabetical order, the order in which it is compared with the folder's
    // entries. It has to be checked before the loop below adds more files.
    const std::vector<std::string> names{"fresh.bmp", "link.bmp", "script.bmp", "target.bmp"};
    EXPECT_EQ(m_folder.Entries(), names) << "no temporary file left";

    // A new OUT gets the mode the caller's umask gives, as other programs' new files do.
    for (const mode_t umask : {mode_t{022}, mode_t{077}}) {
        // The umask belongs to the whole test process. It is put back right after the run and
        // before the ASSERT, which could otherwise leave the test with the changed value still in
        // force.
        const mode_t saved = ::umask(umask); // the child inherits it
        const std::string out = Out("new-" + std::to_string(umask) + ".bmp");
        const ProcessResult run = RunProgram(kTool, {in, out, "--seed", "15,12"});
        ::umask(saved);
        ASSERT_EQ(run.nExitCode, 0) << run.err;
        char mode[8];
        std::snprintf(mode, sizeof(mode), "%03o", static_cast<unsigned>(0666 & ~umask));
        EXPECT_EQ(DescribeOnDisk(out),
                  "file " + std::string(mode) + " " + std::to_string(expected.size()));
    }
}

TEST_F(BrimloFillTool, OutThatIsADeviceNodeIsRefused)
{
    const std::string out = Out("null.bmp");
    // Major 1, minor 3 is the null device on Linux. Making a device node needs a privilege that
    // ordinary users and many containers lack, so a failure skips the test instead of failing it.
    if (::mknod(out.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "mknod is not permitted here (" << std::strerror(errno)
                     << "), so no device node can be made to test with";
    const ProcessResult run =
        RunProgram(kTool, {kSamples + "/ushapes-4bit.bmp", out, "--seed", "15,12"});
    EXPECT_EQ(run.nExitCode, 1);
    EXPECT_NE(run.err.find("it is a character device; nothing written"), std::string::npos)
        << run.err;
    // The node must still be a device afterwards. A tool that writes a temporary file and renames
    // it over OUT would have turned it into a regular file.
    EXPECT_EQ(DescribeOnDisk(out), "character device");
}

TEST_F(BrimloFillTool, AnotherUsersFileIsRefusedAsCpWould)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the tool as another user";
    // A file of root's, mode 644, in a folder everyone may write: the folder would let the
    // other user rename over it, the file's mode does not let it be written.
    ::chmod(m_folder.Path().c_str(), 0777);
    const std::string out = Out("roots.bmp");
    WriteText(out, "root's");
    ::chmod(out.c_str(), 0644);
    RunSettings nobody;
    // Only the tool runs under this user id; the test itself stays root and can still inspect the
    // folder. That user must be able to execute the tool and read the sample, or the run would
    // fail for another reason than the one checked below.
    nobody.uid = 65534;
    const ProcessResult run =
        RunProgram(kTool, {kSamples + "/ushapes-4bit.bmp", out, "--seed", "15,12"}, nobody);
    EXPECT_EQ(run.nExitCode, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("it is read-only for you (mode 644)"), std::string::npos) << run.err;
    // The 6 bytes are "root's", so the mode and the length show that the file was neither replaced
    // nor emptied.
    EXPECT_EQ(DescribeOnDisk(out), "file 644 6");
}
