// What brimlo-fill says after a run: the short text line (with the counters on request), the
// JSON object, and errors in either form.
#pragma once

#include "platform/win32/Types.h"

#include <optional>
#include <string>
#include <vector>

class CBrimlo;

struct FillOutcome {
    std::string input;  // as the user named it ("standard input" for -)
    std::string output; // as the user named it ("standard output" for -)
    bool bReplaced = false;
    LONG nWidth = 0;
    LONG nHeight = 0;
    WORD wFileBitCount = 0; // the file's depth, not the loaded picture's
    LONG nSeedX = 0;
    LONG nSeedY = 0;
    int nResult = 0;
    std::string nothingReason;        // why nothing was filled, when the result says so
    COLORREF crAsked = 0;             // the colour asked for
    COLORREF crPainted = CLR_INVALID; // the colour the picture holds for it; none with a pattern
    std::string paintedReason;        // why crPainted is not crAsked, when it is not
    bool bPattern = false;
    int nTolerance = 0;
    int nConnectivity = 4;
    unsigned long long nChanged = 0; // pixels whose value the fill changed
    std::optional<RECT> changedBox;  // their bounding box, inclusive
    double dSeconds = 0;
    DWORD nStackSize = 0, nMaxStackSize = 0, nVisitListSize = 0, nRevisits = 0;
    int nCurrentLine = 0, nDirection = 0;
    std::vector<std::string> warnings;

    void TakeCounters(const CBrimlo& engine);
};

// One line (two when the colour painted is not the one asked for; a tolerance or 8-connectivity
// named in it), then the counters, tolerance and connectivity when bStats.
std::string FillTextReport(const FillOutcome& outcome, bool bStats);
// One JSON object on one line.
std::string FillJsonReport(const FillOutcome& outcome);
// {"error":...,"exitStatus":n} on one line.
std::string FillJsonError(const std::string& message, int nExitStatus);
// RRGGBB, red first.
std::string ColorText(COLORREF cr);
