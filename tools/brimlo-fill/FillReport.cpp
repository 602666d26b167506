/*
 * Turns the facts of one run, gathered in a FillOutcome, into finished strings; printing them is
 * left to the caller. TakeCounters copies the engine's counters, while the remaining fields have
 * to be set by other code before a report is asked for. Both report functions only read the
 * outcome. The JSON side passes its text through JsonString, whereas the text side inserts names
 * and reasons as they are.
 */
#include "tools/brimlo-fill/FillReport.h"

#include "fill/Brimlo.h"

#include <cstdio>

namespace {

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    // The bytes are taken as unsigned because a signed char of 0x80 or more would be negative and
    // fall into the control-character branch.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof(buffer), "\\u%04x", c);
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

const char* ResultText(int nResult)
{
    switch (nResult) {
    case CBrimlo::Filled: return "filled";
    case CBrimlo::NothingToFill: return "nothing to fill";
    case CBrimlo::OutOfMemory: return "out of memory";
    default: return "picture unreadable";
    }
}

// The format must hold exactly one conversion, for a double; output past 63 characters is cut off.
std::string Format(const char* pszFormat, double d)
{
    char text[64];
    std::snprintf(text, sizeof(text), pszFormat, d);
    return text;
}

} // namespace

void FillOutcome::TakeCounters(const CBrimlo& engine)
{
    nStackSize = engine.m_nStackSize;
    nMaxStackSize = engine.m_nMaxStackSize;
    nVisitListSize = engine.m_nVisitListSize;
    nRevisits = engine.m_nRevisits;
    nCurrentLine = engine.m_nCurrentLine;
    nDirection = engine.m_nDirection;
}

// A COLORREF keeps red in its lowest byte, so 0x000000FF gives FF0000. CLR_INVALID would come out
// as FFFFFF, just like white, which is why both reports test for it before passing crPainted.
std::string ColorText(COLORREF cr)
{
    char text[8];
    std::snprintf(text, sizeof(text), "%02X%02X%02X", GetRValue(cr), GetGValue(cr), GetBValue(cr));
    return text;
}

std::string FillTextReport(const FillOutcome& o, bool bStats)
{
    const std::string seed = std::to_string(o.nSeedX) + "," + std::to_string(o.nSeedY);
    const std::string into = o.output + (o.bReplaced ? " (replaced)" : "");
    // The region rule, named when it is not the exact 4-connected one.
    std::string rule;
    // Either departure names both settings: tolerance 0 with 8-connectivity reads (tolerance 0,
    // 8-connected).
    if (o.nTolerance != 0 || o.nConnectivity != 4)
        rule = " (tolerance " + std::to_string(o.nTolerance) + ", " +
               std::to_string(o.nConnectivity) + "-connected)";
    std::string text;
    if (o.nResult == CBrimlo::Filled) {
        text = "filled " + std::to_string(o.nChanged) + " pixel" + (o.nChanged == 1 ? "" : "s") +
               " of " + o.input + " from " + seed + rule + " in " + Format("%.6f", o.dSeconds) +
               " s, written to " + into + "\n";
    } else {
        text = "nothing to fill in " + o.input + " from " + seed + rule + ": " + o.nothingReason +
               "; the picture is written unchanged to " + into + "\n";
    }
    // A pattern has no single painted colour, and CLR_INVALID means none is recorded, so neither
    // gets this line.
    if (o.nResult == CBrimlo::Filled && !o.bPattern && o.crPainted != o.crAsked &&
        o.crPainted != CLR_INVALID)
        text += "painted " + ColorText(o.crPainted) + " for " + ColorText(o.crAsked) + ": " +
                o.paintedReason + "\n";
    if (bStats) {
        // Nine integer lines of at most 29 characters each, label and newline included, take up to
        // 261 bytes and leave the rest for the seconds.
        char lines[512];
        std::snprintf(lines, sizeof(lines),
                      "result           %d\n"
                      "seconds          %.6f\n"
                      "stack size       %u\n"
                      "max stack size   %u\n"
                      "visit list size  %u\n"
                      "current line     %d\n"
                      "direction        %d\n"
                      "revisits         %u\n"
                      "tolerance        %d\n"
                      "connectivity     %d\n",
                      o.nResult, o.dSeconds, o.nStackSize, o.nMaxStackSize, o.nVisitListSize,
                      o.nCurrentLine, o.nDirection, o.nRevisits, o.nTolerance, o.nConnectivity);
        text += lines;
    }
    return text;
}

std::string FillJsonReport(const FillOutcome& o)
{
    std::string box = "null";
    if (o.changedBox)
        box = "[" + std::to_string(o.changedBox->left) + "," + std::to_string(o.changedBox->top) +
              "," + std::to_string(o.changedBox->right) + "," +
              std::to_string(o.changedBox->bottom) + "]";
    std::string warnings = "[";
    // The opening bracket makes the length 1, so the first warning gets no comma and later ones
    // do: two give ["a","b"], none gives [].
    for (const std::string& w : o.warnings)
        warnings += (warnings.size() > 1 ? "," : "") + JsonString(w);
    warnings += "]";
    const bool bColor = !o.bPattern && o.crPainted != CLR_INVALID;
    char counters[400];
    std::snprintf(counters, sizeof(counters),
                  "\"seconds\":%.9f,\"stackSize\":%u,\"maxStackSize\":%u,\"visitListSize\":%u,"
                  "\"currentLine\":%d,\"direction\":%d,\"revisits\":%u",
                  o.dSeconds, o.nStackSize, o.nMaxStackSize, o.nVisitListSize, o.nCurrentLine,
                  o.nDirection, o.nRevisits);
    // Every key is written in each report, with null where a value does not apply, so a reader
    // need not test for missing keys.
    return "{\"input\":" + JsonString(o.input) + ",\"output\":" + JsonString(o.output) +
           ",\"replaced\":" + (o.bReplaced ? "true" : "false") +
           ",\"width\":" + std::to_string(o.nWidth) + ",\"height\":" + std::to_string(o.nHeight) +
           ",\"bitCount\":" + std::to_string(o.wFileBitCount) + ",\"seed\":[" +
           std::to_string(o.nSeedX) + "," + std::to_string(o.nSeedY) + "]" +
           ",\"result\":" + std::to_string(o.nResult) +
           ",\"status\":" + JsonString(ResultText(o.nResult)) +
           ",\"reason\":" + (o.nResult == CBrimlo::Filled ? "null" : JsonString(o.nothingReason)) +
           ",\"pattern\":" + (o.bPattern ? "true" : "false") +
           ",\"tolerance\":" + std::to_string(o.nTolerance) +
           ",\"connectivity\":" + std::to_string(o.nConnectivity) +
           ",\"color\":" + (o.bPattern ? "null" : JsonString(ColorText(o.crAsked))) +
           ",\"painted\":" + (bColor ? JsonString(ColorText(o.crPainted)) : "null") +
           ",\"paintedReason\":" +
           (bColor && o.crPainted != o.crAsked ? JsonString(o.paintedReason) : "null") +
           ",\"changedPixels\":" + std::to_string(o.nChanged) + ",\"changedBox\":" + box + "," +
           counters + ",\"warnings\":" + warnings + "}\n";
}

std::string FillJsonError(const std::string& message, int nExitStatus)
{
    return "{\"error\":" + JsonString(message) + ",\"exitStatus\":" + std::to_string(nExitStatus) +
           "}\n";
}
