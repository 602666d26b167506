/*
 * Turns the argument list into a FillOptions and builds the help text. ParseFillOptions walks the
 * arguments once, looks each option up in one of two tables and passes its value to a small text
 * parser that either yields a checked value or nothing. Once the walk is done, it checks what no
 * single argument can show: the number of paths, the required seed, and options that conflict or
 * have no effect. The mask table is shared state: the --mask parser indexes it, the revisit check
 * compares against its first entry, and the help text prints it. Nothing here opens a file, so
 * paths are only stored.
 */
#include "tools/brimlo-fill/FillOptions.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>

// The order is part of the command line: --mask N picks entry N - 1, and IsNoMask treats entry 0
// as painting without a mask. Moving entries changes what existing commands paint, and
// kBuiltInMaskNames has to move with them.
const std::array<std::array<BYTE, 8>, 16> kBuiltInMasks = {{
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    {0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11},
    {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88},
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},
    {0x81, 0x42, 0x3C, 0x24, 0x24, 0x3C, 0x42, 0x81},
    {0x18, 0x66, 0x42, 0x81, 0x81, 0x42, 0x66, 0x18},
    {0x18, 0x66, 0x42, 0x99, 0x99, 0x42, 0x66, 0x18},
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},
    {0xAA, 0x00, 0x55, 0x00, 0xAA, 0x00, 0x55, 0x00},
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},
    {0x00, 0x10, 0x38, 0x7C, 0xFE, 0x7C, 0x38, 0x10},
    {0x00, 0x6C, 0xFE, 0xFE, 0xFE, 0x7C, 0x38, 0x10},
    {0x18, 0x18, 0x18, 0xFF, 0xFF, 0x18, 0x18, 0x18},
    {0x24, 0x24, 0xFF, 0x24, 0x24, 0xFF, 0x24, 0x24},
    {0x66, 0xFF, 0xFF, 0x66, 0x66, 0xFF, 0xFF, 0x66},
    {0xCC, 0xCC, 0x33, 0x33, 0xCC, 0xCC, 0x33, 0x33},
}};

// Paired with kBuiltInMasks by index only, so entry i must describe mask i. The help loop runs
// over the masks' size and reads this array at the same index.
const std::array<const char*, 16> kBuiltInMaskNames = {
    "every pixel (the same as no mask)",
    "diagonal lines down to the right, one pixel in four",
    "diagonal lines up to the right, one pixel in four",
    "diagonal cross",
    "diagonal cross with a hollow square in its centre",
    "ring",
    "ring with a 2x2 centre dot",
    "checkerboard of single pixels",
    "dots on every other row, offset by one from one dotted row to the next",
    "pairs of pixels, alternating from row to row",
    "diamond",
    "heart",
    "plus sign two pixels thick",
    "grid of one-pixel lines",
    "grid of two-pixel lines",
    "checkerboard of 2x2 blocks",
};

namespace {

// Gives 0 to 15, or -1 for any other character, so callers test the sign before they use the
// result. Either case works: 'b' and 'B' both give 1 + 10 = 11.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A decimal integer that fits a LONG, with an optional sign and nothing else around it.
std::optional<LONG> ParseInt(const std::string& text)
{
    // The length cap keeps the number far inside long long, so strtoll below cannot overflow. The
    // longest value without padding, -2147483648, takes 11 characters; text padded with zeros
    // beyond 12 is refused.
    if (text.empty() || text.size() > 12)
        return std::nullopt;
    // Index of the first digit, past an optional sign. A sign with nothing after it is refused
    // next.
    std::size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (i == text.size())
        return std::nullopt;
    // Checked by hand because strtoll is more lenient: it skips leading spaces and stops quietly
    // at the first character it cannot use, so "12x" would pass as 12.
    for (std::size_t j = i; j < text.size(); ++j) {
        if (text[j] < '0' || text[j] > '9')
            return std::nullopt;
    }
    const long long n = std::strtoll(text.c_str(), nullptr, 10);
    // Twelve characters can still hold a number such as 999999999999, which fits long long but not
    // LONG. The test has to come before the narrowing cast.
    if (n < INT32_MIN || n > INT32_MAX)
        return std::nullopt;
    return static_cast<LONG>(n);
}

// Exactly nCount integers separated by commas.
std::optional<std::vector<LONG>> ParseIntList(const std::string& text, std::size_t nCount)
{
    // For "10,20" the first comma is at 2, giving "10"; the search then restarts at 3, finds no
    // comma, and the rest, "20", is the last piece. An empty piece, as in "3,,4" or "3,4,", is
    // refused by ParseInt, and so is a space after a comma.
    std::vector<LONG> values;
    std::size_t nStart = 0;
    for (;;) {
        const std::size_t nComma = text.find(',', nStart);
        const auto value = ParseInt(
            text.substr(nStart, nComma == std::string::npos ? std::string::npos : nComma - nStart));
        if (!value)
            return std::nullopt;
        values.push_back(*value);
        if (nComma == std::string::npos)
            break;
        // May equal the text's length after a trailing comma. substr allows that start and returns
        // an empty string, which ParseInt refuses on the next pass.
        nStart = nComma + 1;
    }
    // The count is checked last, so both too few and too many well-formed integers end up here.
    if (values.size() != nCount)
        return std::nullopt;
    return values;
}

// The length alone decides the form: sixteen characters are read as hexadecimal digits, anything
// else as a mask number. The two cannot be confused, since ParseInt takes at most 12 characters.
std::optional<std::array<BYTE, 8>> ParseMask(const std::string& text)
{
    if (text.size() == 16) {
        std::array<BYTE, 8> mask{};
        for (std::size_t i = 0; i < 8; ++i) {
            const int hi = HexDigit(text[2 * i]), lo = HexDigit(text[2 * i + 1]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            // Two digits make one row, high digit first: "A5" gives 10 * 16 + 5 = 165, or 0xA5.
            // Digit pairs fill the rows in order, pair 0 going to row 0.
            mask[i] = static_cast<BYTE>(hi * 16 + lo);
        }
        return mask;
    }
    const auto n = ParseInt(text);
    // ParseInt allows a sign, but a mask number does not, so "+5" is refused here while "05" still
    // means 5. The range test protects the table index below.
    if (!n || text[0] == '+' || text[0] == '-' || *n < 1 || *n > 16)
        return std::nullopt;
    return kBuiltInMasks[static_cast<std::size_t>(*n - 1)];
}

} // namespace

std::optional<COLORREF> ParseColor(const std::string& text)
{
    // One leading # is dropped before the length test, so exactly six digits must remain; shorter
    // forms and a second # are refused.
    const std::string digits = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    if (digits.size() != 6)
        return std::nullopt;
    DWORD rgb = 0;
    for (char c : digits) {
        const int d = HexDigit(c);
        if (d < 0)
            return std::nullopt;
        rgb = rgb * 16 + static_cast<DWORD>(d);
    }
    // The text has red first while a COLORREF keeps red in its lowest byte, so the bytes are taken
    // apart and reordered: "FF8000" accumulates to 0xFF8000 and comes back as 0x000080FF. The top
    // byte is always zero, so no colour typed by the user can equal 0xFFFFFFFF, the value
    // FillOptions uses for "none".
    return RGB(static_cast<BYTE>(rgb >> 16), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb));
}

namespace {

// Compares the rows rather than the way the mask was given, so hexadecimal digits spelling out the
// first entry count the same as --mask 1.
bool IsNoMask(const std::array<BYTE, 8>& mask) { return mask == kBuiltInMasks[0]; }

// --json anywhere before "--": errors found before it is reached are JSON too.
bool AsksForJson(const std::vector<std::string>& args)
{
    for (const std::string& arg : args) {
        if (arg == "--")
            return false;
        if (arg == "--json")
            return true;
    }
    return false;
}

// Options that exclude each other, and options that do nothing with the others given.
bool CheckCombination(FillOptions& options, bool bColor, bool bTransparent, std::string& error)
{
    // Runs after the whole command line is read, since the options may come in any order. The
    // first conflict found is the one reported. bColor is passed in because crFill already holds a
    // default: its value cannot tell an explicit --color FF0000 from no --color.
    if (bTransparent && options.patternPath.empty()) {
        error = "--transparent applies only to a --pattern";
        return false;
    }
    if (bColor && !options.patternPath.empty()) {
        error =
            "--color and --pattern exclude each other: a pattern fill paints the pattern's colours";
        return false;
    }
    if (options.mask && *options.mask == std::array<BYTE, 8>{}) {
        error = "--mask 0000000000000000 lets no pixel be painted";
        return false;
    }
    if (options.bQuiet && (options.bJson || options.bStats)) {
        error =
            std::string("-q and ") + (options.bJson ? "--json" : "--stats") + " exclude each other";
        return false;
    }
    // Options that merely have no effect add a warning and parsing still succeeds, unlike the
    // conflicts above, which fail it.
    if (options.bJson && options.bStats)
        options.warnings.push_back(
            "--stats does nothing with --json, which always has the counters");
    // True when at least one of the settings that make a fill record its runs is in force.
    // Settings equal to the plain behaviour do not count: with --mask 1 or --tolerance 0 alone,
    // --show-revisits still gets the warning. Connectivity plays no part.
    const bool bTracking = (options.mask && !IsNoMask(*options.mask)) ||
                           !options.patternPath.empty() || options.crBorder != 0xFFFFFFFF ||
                           options.nTolerance != 0;
    if (options.bShowRevisits && !bTracking)
        options.warnings.push_back(
            "--show-revisits does nothing on a plain fill, which never revisits; "
            "it needs a --mask, a --pattern, a --border or a --tolerance");
    return true;
}

} // namespace

// Driven by two tables: valued maps an option to its parser and the wording of what it expects,
// flags maps an option to the bool it sets. A new option needs an entry in one of them and a line
// in FillHelpText. The first error ends the parse.
bool ParseFillOptions(const std::vector<std::string>& args, FillOptions& options,
                      std::string& error)
{
    // Clears whatever the caller's object held, then settles bJson before anything can fail, so
    // even an error in the first argument can be reported as JSON.
    options = FillOptions{};
    options.bJson = AsksForJson(args);
    std::vector<std::string> positional;
    // Needed because 0,0 is a valid seed and also the default, so the coordinates cannot show
    // whether --seed was given.
    bool bSeed = false;
    bool bColor = false;
    bool bTransparent = false;

    // Options that take a value: each parser returns false when the value is malformed, and
    // then the message says what was expected.
    using ValueParser = std::function<bool(const std::string&)>;
    // Stores a well-formed colour into target and then sets *pbSet when pbSet is given.
    const auto colorInto = [](COLORREF& target, bool* pbSet) -> ValueParser {
        // The returned parser outlives this call of colorInto, so the pointer is captured by
        // value; target refers to a member of options, which outlives the table. A malformed
        // colour leaves both untouched.
        return [&target, pbSet](const std::string& v) {
            const auto cr = ParseColor(v);
            if (cr) {
                target = *cr;
                if (pbSet != nullptr)
                    *pbSet = true;
            }
            return cr.has_value();
        };
    };
    const char* const kColorText = "RRGGBB (six hexadecimal digits)";
    // The lambdas hold references to options and to locals of this function, so the table must not
    // outlive the call. The text in each entry finishes two messages: the one for a missing value
    // and the one for a malformed value.
    const std::map<std::string, std::pair<ValueParser, const char*>> valued = {
        {"--seed",
         {[&](const std::string& v) {
              // Any pair that fits a LONG passes, negative ones included; the picture's size is
              // not known here.
              const auto xy = ParseIntList(v, 2);
              if (xy) {
                  options.nSeedX = (*xy)[0];
                  options.nSeedY = (*xy)[1];
                  bSeed = true;
              }
              return xy.has_value();
          },
          "X,Y (two integers)"}},
        {"--color", {colorInto(options.crFill, &bColor), kColorText}},
        {"--border", {colorInto(options.crBorder, nullptr), kColorText}},
        {"--limits",
         {[&](const std::string& v) {
              const auto ltrb = ParseIntList(v, 4);
              // Equal sides are accepted, since the limits are inclusive: 5,5,5,5 is a single
              // pixel. The empty result is tested first because the comparisons dereference it.
              if (!ltrb || (*ltrb)[0] > (*ltrb)[2] || (*ltrb)[1] > (*ltrb)[3])
                  return false;
              options.limits = RECT{(*ltrb)[0], (*ltrb)[1], (*ltrb)[2], (*ltrb)[3]};
              return true;
          },
          "L,T,R,B (four integers, L <= R and T <= B)"}},
        {"--mask",
         {[&](const std::string& v) {
              options.mask = ParseMask(v);
              return options.mask.has_value();
          },
          "a number from 1 to 16 or sixteen hexadecimal digits"}},
        {"--pattern",
         {[&](const std::string& v) {
              // Only an empty path is refused here. "-" gets through and is rejected after the
              // loop with a message of its own.
              options.patternPath = v;
              return !v.empty();
          },
          "the path of a .bmp file"}},
        {"--transparent", {colorInto(options.crTransparent, &bTransparent), kColorText}},
        {"--tolerance",
         {[&](const std::string& v) {
              const auto n = ParseInt(v);
              if (!n || *n < 0 || *n > 255)
                  return false;
              options.nTolerance = static_cast<int>(*n);
              return true;
          },
          "an integer from 0 to 255"}},
        {"--connectivity",
         {[&](const std::string& v) {
              // Compared as text, so "04" or "+8" is refused although it is a valid integer.
              if (v != "4" && v != "8")
                  return false;
              options.nConnectivity = v == "4" ? 4 : 8;
              return true;
          },
          "4 or 8"}},
    };
    // Both spellings of quiet point to the same member. Flags are not entered in given, so
    // repeating one is harmless.
    const std::map<std::string, bool FillOptions::*> flags = {
        {"--json", &FillOptions::bJson},   {"--show-revisits", &FillOptions::bShowRevisits},
        {"-q", &FillOptions::bQuiet},      {"--quiet", &FillOptions::bQuiet},
        {"--stats", &FillOptions::bStats},
    };
    std::map<std::string, std::string> given; // the value each valued option was given

    bool bOptionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" has length 1 and therefore counts as a path, which is how standard input and
        // output get through. Paths may stand between options; after "--" even arguments that
        // start with a dash are paths.
        if (bOptionsEnded || arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            bOptionsEnded = true;
            continue;
        }
        // Returns at once, skipping the checks for paths and seed. Arguments are handled in order,
        // so an error before --help still wins, and anything after it is not looked at.
        if (arg == "--help" || arg == "-h") {
            options.bHelp = true;
            return true;
        }
        if (arg == "--version") {
            options.bVersion = true;
            return true;
        }
        // The whole argument is looked up, so a flag cannot carry a value: "--json=1" does not
        // match here and is then refused as an unknown option.
        if (const auto flag = flags.find(arg); flag != flags.end()) {
            options.*(flag->second) = true;
            continue;
        }
        // Split at the first '=' only, so "--pattern=a=b.bmp" gives the value "a=b.bmp". Without
        // an '=' the position is npos and the name is the whole argument.
        const std::size_t nEquals = arg.find('=');
        const std::string name = arg.substr(0, nEquals);
        const auto it = valued.find(name);
        if (it == valued.end()) {
            error = "unknown option " + name + " (see --help)";
            return false;
        }
        std::string value;
        if (nEquals != std::string::npos) {
            value = arg.substr(nEquals + 1);
        } else if (i + 1 < args.size()) {
            // The next argument is taken whatever it looks like, which lets "--seed -1,5" reach
            // its parser instead of being read as an option. Advancing i keeps the value from
            // being handled again as a path.
            value = args[++i];
        } else {
            error = name + " needs a value: " + it->second.second;
            return false;
        }
        // Tested before the value is parsed, so a repeat is reported as such even when the second
        // value is malformed or the same as the first.
        if (const auto before = given.find(name); before != given.end()) {
            error = name + " given twice ('" + before->second + "' and '" + value + "')";
            return false;
        }
        given[name] = value;
        if (!it->second.first(value)) {
            error = "malformed " + name + " '" + value + "': expected " + it->second.second;
            return false;
        }
    }

    // Stored before the count is judged, so the failures below leave the paths in options for the
    // caller's error report.
    if (!positional.empty())
        options.inputPath = positional[0];
    if (positional.size() > 1)
        options.outputPath = positional[1];
    // With more than two paths, the message quotes the first one too many; that branch is reached
    // only when positional[2] exists.
    if (positional.size() != 2) {
        error = positional.size() < 2 ? "expected IN.bmp and OUT.bmp (see --help)"
                                      : "too many arguments: '" + positional[2] + "' (see --help)";
        return false;
    }
    if (!bSeed) {
        error = "--seed X,Y is required";
        return false;
    }
    if (options.patternPath == "-") {
        error = "--pattern cannot be read from standard input; give the path of a .bmp file";
        return false;
    }
    return CheckCombination(options, bColor, bTransparent, error);
}

// A fixed text with the mask list generated in the middle. The ranges, defaults and option names
// are written out by hand, so a change to a parser or to a default in FillOptions has to be
// repeated here.
std::string FillHelpText()
{
    std::string text =
        "usage: brimlo-fill IN.bmp OUT.bmp --seed X,Y [options]\n"
        "\n"
        "Fills the 4-connected (or 8-connected) region of pixel X,Y of IN.bmp with the fill\n"
        "engine, exactly as the BrimloDemo program does on a click, and writes the result to\n"
        "OUT.bmp in IN's own format:\n"
        "its depth, header version (OS/2 1.x and 2.x, 40-byte, V2 to V5), colour table, channel\n"
        "masks with the alpha mask, row order and encoding (RLE8 and RLE4 files are written\n"
        "run-length encoded again). In a picture with an alpha channel the pixels the fill "
        "changes\n"
        "are made opaque. What cannot be kept (a colour profile) is said on standard error.\n"
        "Prints one line: what was filled, how many pixels changed and how long the fill took.\n"
        "\n"
        "IN or OUT '-' is standard input or standard output (then the report goes to standard\n"
        "error). An OUT that exists is replaced, and the report says so; it keeps its "
        "permissions.\n"
        "It must be a regular file that you may write, or a symbolic link to one (then the file\n"
        "the link points to is replaced). A folder, a device, a dangling link, a read-only file\n"
        "(for root too, when no one may write it), IN itself or the pattern is refused. OUT is\n"
        "written through a temporary file renamed into place, so a failed run leaves no OUT\n"
        "behind and an OUT already there untouched.\n"
        "\n"
        "At 8 bits or less a fill colour is painted as the picture's nearest table colour; at 16\n"
        "bits as the channels hold it. The report names the colour painted when it is not the one\n"
        "asked for, and the reason when there was nothing to fill.\n"
        "\n"
        "A file the loader refuses is refused with the loader's reason (truncated, too large for\n"
        "the file, an unsupported depth or compression, ...).\n"
        "\n"
        "2-bit files, which the platform's loader refuses, are read with the bitmap class's own\n"
        "loader (which widens them to 4 bits), filled at 4 bits and written back at 2 bits with\n"
        "the file's colour table.\n"
        "\n"
        "Coordinates count columns from the left and rows from the top, from 0.\n"
        "Colours are RRGGBB in hexadecimal (red first), with or without a leading #.\n"
        "\n"
        "options:\n"
        "  --seed X,Y            the seed pixel (required)\n"
        "  --color RRGGBB        fill colour (default FF0000, red)\n"
        "  --border RRGGBB       boundary fill: fill every pixel up to pixels of this colour,\n"
        "                        instead of the pixels of the seed's value\n"
        "  --limits L,T,R,B      never paint outside columns L..R and rows T..B (inclusive); a\n"
        "                        side on or beyond the picture's edge leaves the edge in force\n"
        "  --mask N|HEX16        paint through an 8x8 mask tiled from the top-left pixel: one of\n"
        "                        the sixteen masks below, or sixteen hexadecimal digits giving\n"
        "                        the eight rows top first, bit 0x80 the leftmost column\n"
        "  --pattern FILE.bmp    paint with a pattern tiled from the top-left pixel (instead of\n"
        "                        --color)\n"
        "  --transparent RRGGBB  pattern pixels of this colour leave the picture unchanged\n"
        "  --tolerance T         0 to 255 (default 0): the region takes every connected pixel\n"
        "                        whose red, green and blue each differ from the seed pixel's by\n"
        "                        at most T (with --border: stops at every pixel as near the\n"
        "                        border colour); colours as the picture holds them (its table\n"
        "                        colours at 8 bits or less). 0 compares pixel values exactly\n"
        "  --connectivity 4|8    4 (default): pixels connect through their edges; 8: also\n"
        "                        through their corners\n"
        "  --show-revisits       after a fill with revisits, paint the runs the engine recorded\n"
        "                        in marker colours: cyan a run it visited, yellow a segment it\n"
        "                        skipped as a revisit while moving up, blue one moving down.\n"
        "                        Only fills through a mask, with a pattern, against a border or\n"
        "                        with a tolerance record runs and can revisit\n"
        "  --stats               add the engine's counters to the report\n"
        "  --json                print the report as one JSON object (errors too)\n"
        "  -q, --quiet           print nothing unless something fails\n"
        "  --version             print the version\n"
        "  -h, --help            print this text\n"
        "Options take their value as the next argument or after '='; '--' ends the options. An\n"
        "option given twice, --color with --pattern and a mask of all zeros are refused.\n"
        "\n"
        "the report (--stats, --json):\n"
        "  result           0 filled, -1 nothing to fill, -2 out of memory, -3 picture unreadable\n"
        "  seconds          the engine's Fill call alone (the copy of the picture in and out\n"
        "                   included), not the loading or the writing of the files\n"
        "  stack size       segments still pending at the end: 0 after a complete fill\n"
        "  max stack size   the most segments pending at one time\n"
        "  visit list size  runs recorded to detect revisits; 0 in a plain fill\n"
        "  current line     the row the last segment taken was to search; one row outside the\n"
        "                   picture or the limits when that segment pointed past their edge\n"
        "  direction        that segment's direction: 1 down, -1 up, 0 when none was taken\n"
        "  revisits         segments skipped because their pixels were handled already\n"
        "  tolerance        the --tolerance of the fill\n"
        "  connectivity     4 or 8\n"
        "The JSON object also gives the picture's size and depth, the colour asked for and the\n"
        "colour painted, the number of pixels changed and their bounding box.\n"
        "\n"
        "masks:\n";
    // Prints i + 1, the number ParseMask accepts, and the eight rows as sixteen digits in the
    // order it reads them, so a printed pattern can be passed back to --mask as it stands.
    for (std::size_t i = 0; i < kBuiltInMasks.size(); ++i) {
        // Everything but the name takes 26 characters with the newline and the terminator, leaving
        // room for names of up to 134. snprintf would cut a longer one and lose its newline,
        // running two masks together on one line.
        char line[160];
        std::snprintf(line, sizeof(line), "  %2zu  %02X%02X%02X%02X%02X%02X%02X%02X  %s\n", i + 1,
                      kBuiltInMasks[i][0], kBuiltInMasks[i][1], kBuiltInMasks[i][2],
                      kBuiltInMasks[i][3], kBuiltInMasks[i][4], kBuiltInMasks[i][5],
                      kBuiltInMasks[i][6], kBuiltInMasks[i][7], kBuiltInMaskNames[i]);
        text += line;
    }
    text +=
        "\n"
        "exit status: 0 when OUT.bmp was written (also when there was nothing to fill: then it\n"
        "holds the picture unchanged), 1 when a file cannot be read, loaded or written, the seed\n"
        "lies off the picture or outside the limits, or the fill ran out of memory; 2 for a\n"
        "malformed command line. Every failure prints one line on standard error (with --json, a\n"
        "JSON object where the report would have gone) and writes nothing.\n";
    return text;
}
