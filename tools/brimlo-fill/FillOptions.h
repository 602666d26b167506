// The command line of brimlo-fill: what it accepts, the sixteen built-in masks and the help text.
// Parsing is kept apart from running so that every malformed command line is refused, with one
// message, before any file is opened.
#pragma once

#include "platform/win32/Types.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

struct FillOptions {
    std::string inputPath;
    std::string outputPath;
    LONG nSeedX = 0;
    LONG nSeedY = 0;
    COLORREF crFill = 0x000000FF;        // red, the program's starting fill colour
    COLORREF crBorder = 0xFFFFFFFF;      // none: a same-value fill
    std::optional<RECT> limits;          // inclusive on all four sides
    std::optional<std::array<BYTE, 8>> mask;
    std::string patternPath;             // empty: no pattern
    COLORREF crTransparent = 0xFFFFFFFF; // none
    bool bShowRevisits = false;
    bool bJson = false;
    bool bHelp = false;
};

// The sixteen masks, in the order of the program's mask chooser: mask n is kMasks[n - 1].
// Byte i is row i of the 8x8 tile; bit 0x80 is the leftmost column; a set bit is painted.
extern const std::array<std::array<BYTE, 8>, 16> kBuiltInMasks;
// One line describing each of them, for the help text.
extern const std::array<const char*, 16> kBuiltInMaskNames;

// Parses the arguments after the program's name. On success returns the options (bHelp set
// when --help was given, in which case nothing else is required); on failure returns nothing and
// puts one line, without the program's name or a newline, into error.
std::optional<FillOptions> ParseFillOptions(const std::vector<std::string>& args, std::string& error);

// The text that --help prints.
std::string FillHelpText();

// "RRGGBB" or "#RRGGBB" (hexadecimal, either case) as a COLORREF 0x00BBGGRR.
std::optional<COLORREF> ParseColor(const std::string& text);
