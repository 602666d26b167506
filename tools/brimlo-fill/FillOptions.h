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
    std::string inputPath;  // "-": standard input
    std::string outputPath; // "-": standard output
    LONG nSeedX = 0;
    LONG nSeedY = 0;
    COLORREF crFill = 0x000000FF;   // red, the program's starting fill colour
    COLORREF crBorder = 0xFFFFFFFF; // none: a same-value fill
    std::optional<RECT> limits;     // inclusive on all four sides
    std::optional<std::array<BYTE, 8>> mask;
    std::string patternPath;             // empty: no pattern
    COLORREF crTransparent = 0xFFFFFFFF; // none
    int nTolerance = 0;                  // 0 to 255; 0 compares pixel values exactly
    int nConnectivity = 4;               // 4 or 8
    bool bShowRevisits = false;
    bool bJson = false;
    bool bQuiet = false; // nothing on standard output or error unless something fails
    bool bStats = false; // the text report adds the engine's counters
    bool bHelp = false;
    bool bVersion = false;
    // Options that are accepted but do nothing here, said once on standard error.
    std::vector<std::string> warnings;

    bool ReadsStandardInput() const { return inputPath == "-"; }
    bool WritesStandardOutput() const { return outputPath == "-"; }
};

// The sixteen masks, in the order of the program's mask chooser: mask n is kMasks[n - 1].
// Byte i is row i of the 8x8 tile; bit 0x80 is the leftmost column; a set bit is painted.
extern const std::array<std::array<BYTE, 8>, 16> kBuiltInMasks;
// One line describing each of them, for the help text.
extern const std::array<const char*, 16> kBuiltInMaskNames;

// Parses the arguments after the program's name into options. On success returns true (bHelp or
// bVersion set when asked for, in which case nothing else is required); on failure returns false
// and puts one line, without the program's name or a newline, into error. After a failure,
// options still holds what was read before it (bJson, outputPath), so that the error can be
// reported the way the caller asked for.
bool ParseFillOptions(const std::vector<std::string>& args, FillOptions& options,
                      std::string& error);

// The text that --help prints.
std::string FillHelpText();

// "RRGGBB" or "#RRGGBB" (hexadecimal, either case) as a COLORREF 0x00BBGGRR.
std::optional<COLORREF> ParseColor(const std::string& text);
