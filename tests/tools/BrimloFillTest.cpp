// brimlo-fill, run as a program: on every sample, and with every option, its output file holds
// the picture that the engine makes in-process from the same file and settings, in the input's
// own format; its counters are the engine's; and every bad input is refused with one line on
// standard error, a non-zero status and no file written.
#include "dib/DibData.h"
#include "fill/Brimlo.h"
#include "platform/afx/Bitmap.h"
#include "tests/tools/ToolTestSupport.h"
#include "tools/brimlo-fill/FillOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include <unistd.h>

using namespace tooltest;

namespace {

const std::string kSamples = BRIMLO_SAMPLES_DIR;
const std::string kTool = BRIMLO_FILL_PATH;

struct EngineRun {
    int nResult = 0;
    Picture picture;
    std::map<std::string, long long> counters;
};

// The fill as the program makes it: the platform's loader (the bitmap class's for 2-bit
// files), CBrimlo::Fill on the bitmap, the section's pixels read back.
std::optional<EngineRun> FillInProcess(const FillOptions& o)
{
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
    CBitmap bitmap;
    bitmap.Attach(hBitmap);
    CBrimlo engine;
    if (o.mask)
        engine.SetMask(o.mask->data());
    if (!o.patternPath.empty() && !engine.LoadPattern(o.patternPath.c_str(), o.crTransparent))
        return std::nullopt;
    engine.m_bShowRevisits = o.bShowRevisits ? TRUE : FALSE;
    EngineRun run;
    run.nResult = engine.Fill(&bitmap, o.limits ? &*o.limits : nullptr, o.nSeedX, o.nSeedY, o.crFill, o.crBorder);
    auto pic = ReadSection(hBitmap);
    if (!pic)
        return std::nullopt;
    run.picture = *pic;
    run.counters = {{"result", run.nResult},
                    {"stackSize", engine.m_nStackSize},
                    {"maxStackSize", engine.m_nMaxStackSize},
                    {"visitListSize", engine.m_nVisitListSize},
                    {"currentLine", engine.m_nCurrentLine},
                    {"direction", engine.m_nDirection},
                    {"revisits", engine.m_nRevisits}};
    return run;
}

// The integer after "key": in a one-line JSON object; nothing when the key is missing.
std::optional<long long> JsonInteger(const std::string& json, const std::string& key)
{
    const std::size_t at = json.find("\"" + key + "\":");
    if (at == std::string::npos)
        return std::nullopt;
    return std::stoll(json.substr(at + key.size() + 3));
}

std::size_t CountChanged(const Picture& a, const Picture& b)
{
    std::size_t n = 0;
    for (LONG y = 0; y < a.nHeight; ++y)
        for (LONG x = 0; x < a.nWidth; ++x)
            n += a.ColorAt(x, y) != b.ColorAt(x, y) ? 1 : 0;
    return n;
}

// Runs the tool with the arguments (IN and OUT first) and checks everything a successful run
// promises against the engine in-process.
void ExpectFillMatchesEngine(const std::vector<std::string>& args, bool bExpectChange = true)
{
    std::string error;
    const auto options = ParseFillOptions(args, error);
    ASSERT_TRUE(options.has_value()) << error;
    std::vector<std::string> jsonArgs = args;
    jsonArgs.push_back("--json");
    const ProcessResult run = RunProgram(kTool, jsonArgs);
    ASSERT_EQ(run.nExitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");

    const auto expected = FillInProcess(*options);
    ASSERT_TRUE(expected.has_value());
    const auto inHeader = ReadFileHeader(ReadBytes(options->inputPath));
    const auto outHeader = ReadFileHeader(ReadBytes(options->outputPath));
    ASSERT_TRUE(inHeader && outHeader);

    // The input's own format.
    EXPECT_EQ(outHeader->biBitCount, inHeader->biBitCount);
    EXPECT_EQ(outHeader->biCompression, inHeader->biCompression);
    EXPECT_EQ(outHeader->biHeight, inHeader->biHeight) << "size and row order";
    EXPECT_EQ(outHeader->biWidth, inHeader->biWidth);
    EXPECT_EQ(std::memcmp(outHeader->masks, inHeader->masks, sizeof(inHeader->masks)), 0);
    ASSERT_EQ(outHeader->colors.size(), inHeader->colors.size());
    for (std::size_t i = 0; i < inHeader->colors.size(); ++i)
        EXPECT_EQ(std::memcmp(&outHeader->colors[i], &inHeader->colors[i], 3), 0) << "table entry " << i;

    // The engine's picture and counters.
    const auto written = LoadAsTheFillerDoes(options->outputPath, outHeader->biBitCount);
    ASSERT_TRUE(written.has_value()) << "the output loads";
    EXPECT_EQ(CompareColors(expected->picture, *written), "");
    for (const auto& [key, value] : expected->counters)
        EXPECT_EQ(JsonInteger(run.out, key), value) << key << " in " << run.out;
    const auto original = LoadAsTheFillerDoes(options->inputPath, inHeader->biBitCount);
    ASSERT_TRUE(original.has_value());
    if (bExpectChange) {
        EXPECT_GT(CountChanged(*original, *written), 0u) << "the fill painted something";
    }
}

class BrimloFillTool : public ::testing::Test {
protected:
    std::string Out(const std::string& name = "out.bmp") const { return m_folder.File(name); }
    CScratchFolder m_folder;
};

} // namespace

TEST_F(BrimloFillTool, FillsEverySampleAsTheEngineDoes)
{
    const auto seeds = ReadSampleSeeds();
    ASSERT_GE(seeds.size(), 10u);
    for (const auto& [name, seed] : seeds) {
        const std::string xy = std::to_string(seed.x) + "," + std::to_string(seed.y);
        SCOPED_TRACE(name + " from " + xy);
        ExpectFillMatchesEngine({kSamples + "/" + name, Out(name), "--seed", xy});
    }
}

TEST_F(BrimloFillTool, EveryOptionReachesTheEngine)
{
    const std::string p = kSamples + "/patterns/";
    struct Case { const char* sample; std::vector<std::string> options; };
    const Case cases[] = {
        {"combs-4bit.bmp", {"--seed", "100,25", "--mask", "8", "--color", "00FF00"}},
        {"maze-1bit.bmp", {"--seed", "1,1", "--mask", "F0F0F0F00F0F0F0F", "--color", "000000"}},
        {"stained-glass-8bit.bmp", {"--seed", "0,0", "--color", "FFFF00"}},
        {"stained-glass-8bit.bmp", {"--seed", "22,137", "--pattern", p + "bricks-24bit.bmp"}},
        {"ushapes-4bit.bmp", {"--seed", "2,2", "--pattern", p + "stripes-24bit.bmp", "--transparent", "FFFFFF"}},
        {"floorplan-rle4.bmp", {"--seed", "20,20", "--limits", "10,10,250,200", "--color", "FFFF00"}},
        {"smooth-24bit.bmp", {"--seed", "160,120", "--border", "000000", "--color", "0000FF"}},
        {"skyline-topdown-8bit.bmp", {"--seed", "5,2", "--pattern", p + "checks-4bit.bmp", "--show-revisits"}},
        {"contours-2bit.bmp", {"--seed", "160,120", "--color", "000000"}},
        {"contours-2bit.bmp", {"--seed", "0,0", "--pattern", p + "stripes-2bit.bmp", "--mask", "16"}},
        {"sunset-565-16bit.bmp", {"--seed", "220,110", "--pattern", p + "dots-32bit.bmp", "--mask", "12"}},
        {"rings-32bit.bmp", {"--seed", "168,166", "--pattern", p + "stripes-565-16bit.bmp"}},
        {"tiles-32bit-bitfields.bmp", {"--seed", "10,10", "--border", "282828", "--limits", "5,5,60,60"}},
        {"shapes-rle8.bmp", {"--seed", "2,2", "--pattern", p + "bricks-8bit.bmp", "--mask", "1"}},
        {"plaid-555-16bit.bmp", {"--seed", "30,30", "--pattern", p + "checks-16bit.bmp", "--transparent", "FFFFFF"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{kSamples + "/" + c.sample, Out()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        std::string all;
        for (const std::string& a : c.options)
            all += " " + a;
        SCOPED_TRACE(std::string(c.sample) + all);
        ExpectFillMatchesEngine(args);
    }
}

TEST_F(BrimloFillTool, ShowRevisitsPaintsTheRecordedRuns)
{
    // The floor plan through the checker mask is a fill with revisits, so the flag changes
    // the picture.
    const std::string in = kSamples + "/floorplan-rle4.bmp";
    const std::vector<std::string> base{"--seed", "20,20", "--mask", "8"};
    std::vector<std::string> plain{in, Out("plain.bmp")}, shown{in, Out("shown.bmp"), "--show-revisits"};
    plain.insert(plain.end(), base.begin(), base.end());
    shown.insert(shown.end(), base.begin(), base.end());
    ExpectFillMatchesEngine(plain);
    ExpectFillMatchesEngine(shown);
    shown.push_back("--json");
    const ProcessResult run = RunProgram(kTool, shown);
    ASSERT_EQ(run.nExitCode, 0);
    EXPECT_GT(JsonInteger(run.out, "revisits").value_or(0), 0) << "a fill with revisits: " << run.out;
    const auto a = LoadWithPlatform(Out("plain.bmp")), b = LoadWithPlatform(Out("shown.bmp"));
    ASSERT_TRUE(a && b);
    EXPECT_GT(CountChanged(*a, *b), 0u);
}

TEST_F(BrimloFillTool, NothingToFillWritesTheUnchangedPicture)
{
    // The maze's corridors are white: filling them with white has nothing to do.
    const std::string in = kSamples + "/maze-1bit.bmp";
    ExpectFillMatchesEngine({in, Out(), "--seed", "1,1", "--color", "FFFFFF"}, false);
    const ProcessResult run = RunProgram(kTool, {in, Out("again.bmp"), "--seed", "1,1", "--color", "FFFFFF"});
    EXPECT_EQ(run.nExitCode, 0);
    EXPECT_NE(run.out.find("nothing to fill"), std::string::npos) << run.out;
    EXPECT_EQ(ReadBytes(Out("again.bmp")), ReadBytes(in)) << "the same picture in the same format";
}

TEST_F(BrimloFillTool, TextReportNamesTheSecondsAndTheSixCounters)
{
    const ProcessResult run = RunProgram(kTool, {kSamples + "/combs-4bit.bmp", Out(), "--seed", "100,25"});
    ASSERT_EQ(run.nExitCode, 0) << run.err;
    for (const char* label : {"seconds", "stack size", "max stack size", "visit list size",
                              "current line", "direction", "revisits"})
        EXPECT_NE(run.out.find(std::string("\n") + label + " "), std::string::npos) << label << " in\n" << run.out;

    const ProcessResult help = RunProgram(kTool, {"--help"});
    EXPECT_EQ(help.nExitCode, 0);
    EXPECT_EQ(help.out, FillHelpText());
}

TEST_F(BrimloFillTool, BadInputIsRefusedWithOneLineAndNothingWritten)
{
    const std::string good = kSamples + "/combs-4bit.bmp";
    const std::string text = m_folder.File("notes.bmp");
    WriteText(text, "these are not the pixels you are looking for\n");
    const std::string truncated = m_folder.File("truncated.bmp");
    Bytes head = ReadBytes(good);
    head.resize(200);
    WriteBytes(truncated, head);
    const std::string tiny = m_folder.File("tiny.bmp");
    WriteBytes(tiny, {'B', 'M', 0, 0});

    struct Case { std::vector<std::string> args; int nExit; const char* reason; };
    const Case cases[] = {
        {{good, Out()}, 2, "--seed X,Y is required"},
        {{good, Out(), "--seed", "1;2"}, 2, "malformed --seed"},
        {{good, Out(), "--seed", "1,2", "--mask", "99"}, 2, "malformed --mask"},
        {{good, Out(), "--seed", "1,2", "--colour", "FF0000"}, 2, "unknown option --colour"},
        {{good, Out(), "--seed", "1,2", "--color", "red"}, 2, "malformed --color"},
        {{m_folder.File("missing.bmp"), Out(), "--seed", "1,2"}, 1, "cannot read"},
        {{m_folder.Path(), Out(), "--seed", "1,2"}, 1, "not a bitmap file"},
        {{text, Out(), "--seed", "1,2"}, 1, "is not a bitmap file"},
        {{tiny, Out(), "--seed", "0,0"}, 1, "is not a bitmap file"},
        {{truncated, Out(), "--seed", "1,2"}, 1, "cannot load"},
        {{good, Out(), "--seed", "400,0"}, 1, "off the picture"},
        {{good, Out(), "--seed", "0,300"}, 1, "off the picture"},
        {{good, Out(), "--seed", "-1,5"}, 1, "off the picture"},
        {{good, Out(), "--seed", "5,5", "--limits", "10,10,20,20"}, 1, "outside the limits"},
        {{good, Out(), "--seed", "5,5", "--pattern", m_folder.File("none.bmp")}, 1, "cannot read pattern"},
        {{good, Out(), "--seed", "5,5", "--pattern", text}, 1, "cannot load pattern"},
        {{good, good, "--seed", "5,5"}, 1, "same file as IN"},
        {{good, kSamples + "/../samples/combs-4bit.bmp", "--seed", "5,5"}, 1, "same file as IN"},
        {{good, m_folder.File("no/such/folder/out.bmp"), "--seed", "5,5"}, 1, "cannot write"},
        {{good, m_folder.Path(), "--seed", "5,5"}, 1, "cannot write"},
    };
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

TEST_F(BrimloFillTool, NeverWritesOverItsInputByAnyName)
{
    // A copy of a sample, reached through a hard link and a symbolic link.
    const std::string in = m_folder.File("in.bmp");
    WriteBytes(in, ReadBytes(kSamples + "/ushapes-4bit.bmp"));
    ASSERT_EQ(::link(in.c_str(), m_folder.File("hard.bmp").c_str()), 0);
    ASSERT_EQ(::symlink(in.c_str(), m_folder.File("soft.bmp").c_str()), 0);
    const Bytes original = ReadBytes(in);
    for (const char* name : {"in.bmp", "hard.bmp", "soft.bmp"}) {
        SCOPED_TRACE(name);
        const ProcessResult run = RunProgram(kTool, {in, m_folder.File(name), "--seed", "15,12"});
        EXPECT_EQ(run.nExitCode, 1);
        EXPECT_NE(run.err.find("same file as IN"), std::string::npos) << run.err;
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
    const ProcessResult run = RunProgram(kTool, {in, Out(), "--seed", "9999,0"});
    EXPECT_EQ(run.nExitCode, 1);
    const Bytes kept = ReadBytes(Out());
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep me");
}
