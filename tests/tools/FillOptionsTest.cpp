// brimlo-fill's command line, parsed in-process: every accepted spelling gives the settings it
// names, every malformed one is refused with a message that says what is wrong.
#include "tools/brimlo-fill/FillOptions.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Lets a call write its arguments as a braced list of literals. The range constructor converts
// each pointer to a std::string, so the entries must be null-terminated and not null.
std::vector<std::string> Args(std::initializer_list<const char*> list)
{
    return std::vector<std::string>(list.begin(), list.end());
}

} // namespace

TEST(FillOptions, AcceptedSpellingsGiveTheirSettings)
{
    std::string error;
    FillOptions parsed;
    // Two paths and a seed are the smallest fill request that parses, so the expectations after
    // the seed pin the defaults. ASSERT stops the test here on a refusal, as the fields would then
    // say nothing useful.
    ASSERT_TRUE(ParseFillOptions(Args({"in.bmp", "out.bmp", "--seed", "3,4"}), parsed, error))
        << error;
    const FillOptions* minimal = &parsed;
    EXPECT_EQ(minimal->inputPath, "in.bmp");
    EXPECT_EQ(minimal->outputPath, "out.bmp");
    EXPECT_EQ(minimal->nSeedX, 3);
    EXPECT_EQ(minimal->nSeedY, 4);
    // A COLORREF keeps red in its lowest byte, so 0x000000FF is pure red and not blue.
    EXPECT_EQ(minimal->crFill, 0x000000FFu) << "red, as the program starts";
    // RGB() leaves the top byte zero, so 0xFFFFFFFF cannot collide with a color given on the
    // command line; white is 0x00FFFFFF.
    EXPECT_EQ(minimal->crBorder, 0xFFFFFFFFu) << "a same-value fill";
    EXPECT_FALSE(minimal->limits.has_value());
    EXPECT_FALSE(minimal->mask.has_value());
    EXPECT_TRUE(minimal->patternPath.empty());
    EXPECT_EQ(minimal->crTransparent, 0xFFFFFFFFu);
    EXPECT_EQ(minimal->nTolerance, 0) << "exact values";
    EXPECT_EQ(minimal->nConnectivity, 4);
    EXPECT_FALSE(minimal->bShowRevisits || minimal->bJson || minimal->bHelp || minimal->bQuiet ||
                 minimal->bStats || minimal->bVersion);
    EXPECT_TRUE(minimal->warnings.empty());

    FillOptions parsedFull;
    // Mixes the "--name=value" and "--name value" spellings in one command line, so both must work
    // side by side.
    ASSERT_TRUE(ParseFillOptions(
        Args({"--seed=10,-2", "--border=102030", "--limits", "1,2,30,40", "--mask",
              "0123456789abcdef", "--pattern=p.bmp", "--transparent", "FFFFFF", "--show-revisits",
              "--json", "--tolerance", "255", "--connectivity=8", "--", "-in.bmp", "--out.bmp"}),
        parsedFull, error))
        << error;
    const FillOptions* full = &parsedFull;
    EXPECT_EQ(full->inputPath, "-in.bmp") << "'--' ends the options";
    EXPECT_EQ(full->outputPath, "--out.bmp");
    EXPECT_EQ(full->nSeedX, 10);
    EXPECT_EQ(full->nSeedY, -2) << "parsed; the run refuses it as off the picture";
    // Hex digits are read in pairs as red, green, blue: 102030 gives 0x10, 0x20, 0x30, which RGB
    // packs as 0x00302010.
    EXPECT_EQ(full->crBorder, RGB(0x10, 0x20, 0x30));
    // Must be an ASSERT: reading through an empty optional below would be undefined behavior.
    ASSERT_TRUE(full->limits.has_value());
    EXPECT_EQ(full->limits->left, 1);
    EXPECT_EQ(full->limits->top, 2);
    EXPECT_EQ(full->limits->right, 30);
    EXPECT_EQ(full->limits->bottom, 40);
    ASSERT_TRUE(full->mask.has_value());
    // Sixteen digits fill eight bytes from left to right, two digits each. The parentheses around
    // the array keep the macro from splitting its arguments at the commas inside the braces.
    EXPECT_EQ(*full->mask, (std::array<BYTE, 8>{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}));
    EXPECT_EQ(full->patternPath, "p.bmp");
    EXPECT_EQ(full->crTransparent, RGB(0xFF, 0xFF, 0xFF));
    EXPECT_TRUE(full->bShowRevisits);
    EXPECT_TRUE(full->bJson);
    EXPECT_EQ(full->nTolerance, 255);
    EXPECT_EQ(full->nConnectivity, 8);
    EXPECT_TRUE(full->warnings.empty()) << "revisits are possible with a mask";

    FillOptions colored;
    // The leading '#' is optional and lowercase digits are accepted. A lone '-' counts as a
    // positional argument here, once for input and once for output.
    ASSERT_TRUE(ParseFillOptions(Args({"-", "-", "--color", "#00ff80", "--seed", "0,0", "-q"}),
                                 colored, error))
        << error;
    EXPECT_EQ(colored.crFill, RGB(0x00, 0xFF, 0x80));
    EXPECT_TRUE(colored.ReadsStandardInput() && colored.WritesStandardOutput()) << "'-' is a path";
    EXPECT_TRUE(colored.bQuiet);

    // Mask numbers on the command line start at 1 while the table starts at 0, so "1" selects
    // entry 0 and "16" selects entry 15.
    for (int n = 1; n <= 16; ++n) {
        const std::string number = std::to_string(n);
        FillOptions numbered;
        ASSERT_TRUE(
            ParseFillOptions({"a", "b", "--seed", "0,0", "--mask", number}, numbered, error))
            << number;
        EXPECT_EQ(*numbered.mask, kBuiltInMasks[static_cast<std::size_t>(n - 1)]) << number;
    }

    FillOptions help, version;
    // Neither paths nor a seed are given, although a fill is refused without them, so the help
    // request has to take precedence over those checks.
    ASSERT_TRUE(ParseFillOptions(Args({"--help"}), help, error));
    EXPECT_TRUE(help.bHelp) << "--help needs nothing else";
    ASSERT_TRUE(ParseFillOptions(Args({"--version"}), version, error));
    EXPECT_TRUE(version.bVersion);
}

TEST(FillOptions, OptionsThatDoNothingTogetherAreWarnedAbout)
{
    struct Case {
        // Passed to the parser as they stand, without a program name in front.
        std::vector<std::string> args;
        // A fragment to look for, not the full text, so the wording around it may change freely.
        const char* warning;
    };
    // A fill still counts as plain with a tolerance of 0, the default spelled out, or with
    // 8-connectivity. Mask 1 has all bits set and so leaves no pixel out, which is why it draws
    // the warning too.
    const Case cases[] = {
        {{"a", "b", "--seed", "1,1", "--show-revisits"},
         "--show-revisits does nothing on a plain fill"},
        {{"a", "b", "--seed", "1,1", "--show-revisits", "--mask", "1"},
         "--show-revisits does nothing"},
        {{"a", "b", "--seed", "1,1", "--json", "--stats"}, "--stats does nothing with --json"},
        {{"a", "b", "--seed", "1,1", "--show-revisits", "--tolerance", "0"},
         "--show-revisits does nothing on a plain fill"},
        {{"a", "b", "--seed", "1,1", "--show-revisits", "--connectivity", "8"},
         "--show-revisits does nothing on a plain fill"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        FillOptions options;
        std::string error;
        // A useless option is not an error: the parse has to succeed and report through warnings.
        ASSERT_TRUE(ParseFillOptions(c.args, options, error)) << error;
        // Exactly one warning is expected, and the ASSERT also protects the index below from an
        // empty vector.
        ASSERT_EQ(options.warnings.size(), 1u);
        EXPECT_NE(options.warnings[0].find(c.warning), std::string::npos) << options.warnings[0];
    }
}

TEST(FillOptions, MalformedCommandLinesAreRefusedWithAReason)
{
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    // Where several things are wrong, the row fixes which is reported: the empty command line
    // lacks a seed too, but the paths are named. Limits are checked on both axes: 5,0,1,9 has left
    // 5 beyond right 1, and 0,9,5,1 has top 9 beyond bottom 1. A mask of sixteen zeros is well
    // formed, so it gets its own reason instead of "malformed". Repeats are caught across
    // spellings, as with "--color FF0000" and "--color=00FF00".
    const Case cases[] = {
        {{}, "expected IN.bmp and OUT.bmp"},
        {{"in.bmp", "--seed", "1,1"}, "expected IN.bmp and OUT.bmp"},
        {{"a", "b", "c", "--seed", "1,1"}, "too many arguments: 'c'"},
        {{"a", "b"}, "--seed X,Y is required"},
        {{"a", "b", "--seed"}, "--seed needs a value"},
        {{"a", "b", "--seed", "1"}, "malformed --seed '1'"},
        {{"a", "b", "--seed", "1,2,3"}, "malformed --seed"},
        {{"a", "b", "--seed", "x,2"}, "malformed --seed"},
        {{"a", "b", "--seed", "1,"}, "malformed --seed"},
        {{"a", "b", "--seed", " 1,2"}, "malformed --seed"},
        {{"a", "b", "--seed", "99999999999,2"}, "malformed --seed"},
        {{"a", "b", "--seed", "1,1", "--color", "12345"}, "malformed --color '12345'"},
        {{"a", "b", "--seed", "1,1", "--color", "GG0000"}, "malformed --color"},
        {{"a", "b", "--seed", "1,1", "--color", "#1234567"}, "malformed --color"},
        {{"a", "b", "--seed", "1,1", "--border", ""}, "malformed --border"},
        {{"a", "b", "--seed", "1,1", "--mask", "0"}, "malformed --mask '0'"},
        {{"a", "b", "--seed", "1,1", "--mask", "17"}, "malformed --mask"},
        {{"a", "b", "--seed", "1,1", "--mask", "+5"}, "malformed --mask"},
        {{"a", "b", "--seed", "1,1", "--mask", "0123456789abcdeZ"}, "malformed --mask"},
        {{"a", "b", "--seed", "1,1", "--mask", "0123456789abcde"}, "malformed --mask"},
        {{"a", "b", "--seed", "1,1", "--limits", "5,0,1,9"}, "L <= R"},
        {{"a", "b", "--seed", "1,1", "--limits", "0,9,5,1"}, "malformed --limits"},
        {{"a", "b", "--seed", "1,1", "--limits", "1,2,3"}, "malformed --limits"},
        {{"a", "b", "--seed", "1,1", "--pattern="}, "malformed --pattern"},
        {{"a", "b", "--seed", "1,1", "--transparent", "FFFFFF"},
         "--transparent applies only to a --pattern"},
        {{"a", "b", "--seed", "1,1", "--frobnicate"}, "unknown option --frobnicate"},
        {{"a", "b", "--seed", "1,1", "--json=yes"}, "unknown option --json"},
        {{"a", "b", "--seed", "1,1", "--seed", "2,2"}, "--seed given twice ('1,1' and '2,2')"},
        {{"a", "b", "--seed", "1,1", "--color", "FF0000", "--color=00FF00"}, "--color given twice"},
        {{"a", "b", "--seed", "1,1", "--color", "FF0000", "--pattern", "p.bmp"},
         "--color and --pattern exclude each other"},
        {{"a", "b", "--seed", "1,1", "--mask", "0000000000000000"}, "lets no pixel be painted"},
        {{"a", "b", "--seed", "1,1", "-q", "--json"}, "-q and --json exclude each other"},
        {{"a", "b", "--seed", "1,1", "--quiet", "--stats"}, "-q and --stats exclude each other"},
        {{"a", "b", "--seed", "1,1", "--pattern", "-"},
         "--pattern cannot be read from standard input"},
        {{"a", "b", "--seed", "1,1", "--tolerance", "300"},
         "malformed --tolerance '300': expected an integer from 0 to 255"},
        {{"a", "b", "--seed", "1,1", "--tolerance", "-1"}, "malformed --tolerance"},
        {{"a", "b", "--seed", "1,1", "--tolerance", "8.5"}, "malformed --tolerance"},
        {{"a", "b", "--seed", "1,1", "--tolerance"}, "--tolerance needs a value"},
        {{"a", "b", "--seed", "1,1", "--connectivity", "6"},
         "malformed --connectivity '6': expected 4 or 8"},
        {{"a", "b", "--seed", "1,1", "--connectivity", "+8"}, "malformed --connectivity"},
        {{"a", "b", "--seed", "1,1", "--tolerance", "1", "--tolerance=2"},
         "--tolerance given twice"},
    };
    for (const Case& c : cases) {
        std::string all;
        // Brackets make empty and padded arguments visible in the trace: an empty border shows as
        // [--border][].
        for (const std::string& a : c.args)
            all += "[" + a + "]";
        SCOPED_TRACE(all);
        // Fresh for each row, so a message left by an earlier row cannot satisfy this one.
        std::string error;
        FillOptions options;
        // EXPECT rather than ASSERT, so one wrongly accepted command line does not hide the
        // results of the rows after it.
        EXPECT_FALSE(ParseFillOptions(c.args, options, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
    }
}

TEST(FillOptions, SixteenDistinctMasksAllDocumented)
{
    // A set drops equal elements, so its size reaches 16 only if no two masks share all eight
    // bytes.
    std::set<std::array<BYTE, 8>> distinct(kBuiltInMasks.begin(), kBuiltInMasks.end());
    EXPECT_EQ(distinct.size(), 16u);
    // Mask 1 must stay solid: the warning for "--show-revisits" with "--mask 1" relies on it.
    EXPECT_EQ(kBuiltInMasks[0],
              (std::array<BYTE, 8>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    const std::string help = FillHelpText();
    for (std::size_t i = 0; i < kBuiltInMasks.size(); ++i) {
        // Sixteen digits and the terminating null.
        char hex[17];
        // Each pass writes two digits and a null, and the next pass overwrites that null: byte 0
        // fills positions 0 and 1, byte 7 fills 14 and 15 and leaves the null at 16. The search is
        // case-sensitive, so the help has to print the masks in uppercase, without separators and
        // with leading zeros.
        for (std::size_t b = 0; b < 8; ++b)
            std::snprintf(hex + 2 * b, 3, "%02X", kBuiltInMasks[i][b]);
        EXPECT_NE(help.find(hex), std::string::npos) << "mask " << i + 1;
        // Names and masks are matched by index, so reordering one table means reordering the
        // other.
        EXPECT_NE(help.find(kBuiltInMaskNames[i]), std::string::npos) << "mask " << i + 1;
    }
    // Beside the option names, the list holds words the help has to use in its explanations. These
    // are plain substring searches, so a match anywhere in the text is enough.
    for (const char* option :
         {"--seed",      "--color",       "--border",        "--limits",    "--mask",
          "--pattern",   "--transparent", "--show-revisits", "--json",      "--help",
          "--stats",     "--quiet",       "--version",       "--tolerance", "--connectivity",
          "8-connected", "cyan",          "yellow",          "blue",        "current line",
          "direction",   "seconds"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}
