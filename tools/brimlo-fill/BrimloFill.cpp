// brimlo-fill: the fill engine from the command line. Loads IN.bmp with the platform's loader,
// fills it as CBrimlo::Fill does on the program's click (its copy in, fill and write-back, with
// the same pixels and counters), and writes OUT.bmp in IN's own format, row by row. It holds the
// loaded picture and the engine's copy, nothing more of the picture's size. See FillHelpText for
// the whole contract.
#include "dib/BitmapFileWriter.h"
#include "dib/DibData.h"
#include "fill/Brimlo.h"
#include "platform/afx/Bitmap.h"
#include "platform/win32/BitmapFileDecoder.h"
#include "platform/win32/BitmapFileReader.h"
#include "platform/win32/Gdi.h"
#include "tools/brimlo-fill/FileFormat.h"
#include "tools/brimlo-fill/FillOptions.h"
#include "tools/brimlo-fill/FillReport.h"
#include "tools/brimlo-fill/OutputTarget.h"
#include "tools/brimlo-fill/SpooledInput.h"
#include "tools/brimlo-fill/Version.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

bool IsSameFile(const std::string& a, const std::string& b)
{
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool IsReadableFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return static_cast<bool>(file);
}

// Where the report and the failures go: the report to standard output (standard error when the
// picture goes there), a failure as one line on standard error or, with --json, as a JSON object
// where the report would have gone.
class CReporter {
public:
    explicit CReporter(const FillOptions& options)
        : m_bJson(options.bJson), m_pReport(options.WritesStandardOutput() ? stderr : stdout)
    {}

    int Fail(const std::string& message, int nExit = kExitFailure) const
    {
        if (m_bJson)
            std::fputs(FillJsonError(message, nExit).c_str(), m_pReport);
        else
            std::fprintf(stderr, "brimlo-fill: %s\n", message.c_str());
        return nExit;
    }

    void Warn(const std::string& message) const
    {
        std::fprintf(stderr, "brimlo-fill: warning: %s\n", message.c_str());
    }

    void Report(const std::string& text) const { std::fputs(text.c_str(), m_pReport); }

private:
    bool m_bJson;
    FILE* m_pReport;
};

std::string LoaderReason(DWORD dwError)
{
    switch (dwError) {
    case ERROR_FILE_NOT_FOUND: return "no such file";
    case ERROR_ACCESS_DENIED: return "permission denied";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return "not enough memory";
    default: return "not a bitmap the loader reads";
    }
}

int CountBits(DWORD dw)
{
    int n = 0;
    for (; dw != 0; dw &= dw - 1)
        ++n;
    return n;
}

// Why the picture holds the fill colour as another colour.
std::string PaintedReason(const CDibData& dib)
{
    if (dib.m_wBitCount <= 8)
        return "the nearest colour of the picture's " + std::to_string(dib.m_nColors) +
               "-colour table";
    return "the colour as the picture's " + std::to_string(CountBits(dib.m_dwMask[0])) + "-" +
           std::to_string(CountBits(dib.m_dwMask[1])) + "-" +
           std::to_string(CountBits(dib.m_dwMask[2])) + " bit channels hold it";
}

// Why the engine found nothing to fill, by its own rules, from the seed pixel's value before the
// fill and the picture's colours.
std::string NothingReason(const CDibData& dib, DWORD dwSeed, const FillOptions& options)
{
    if (options.crBorder != CLR_INVALID) {
        const DWORD dwBorder = dib.ColorToValue(options.crBorder);
        if (dwSeed == dwBorder)
            return "the seed pixel is of the border colour " +
                   ColorText(dib.ValueToColor(dwBorder));
        const COLORREF crSeed = dib.ValueToColor(dwSeed), crBorder = dib.ValueToColor(dwBorder);
        const auto near = [&](BYTE a, BYTE b) { return std::abs(a - b) <= options.nTolerance; };
        if (options.nTolerance != 0 && near(GetRValue(crSeed), GetRValue(crBorder)) &&
            near(GetGValue(crSeed), GetGValue(crBorder)) &&
            near(GetBValue(crSeed), GetBValue(crBorder)))
            return "the seed pixel's colour " + ColorText(crSeed) + " lies within the tolerance " +
                   std::to_string(options.nTolerance) + " of the border colour " +
                   ColorText(crBorder);
    } else if (options.patternPath.empty()) {
        const DWORD dwFill = dib.ColorToValue(options.crFill);
        if (dwFill == CLR_INVALID)
            return "the picture has no colour for " + ColorText(options.crFill);
        const COLORREF crPainted = dib.ValueToColor(dwFill);
        // With a tolerance a seed of the fill value is filled all the same.
        if (options.nTolerance != 0)
            return "the engine found no pixel to paint";
        if (dwSeed == dwFill && crPainted == options.crFill)
            return "the seed pixel already has the fill colour " + ColorText(crPainted);
        if (dwSeed == dwFill)
            return "the seed pixel already has " + ColorText(crPainted) +
                   ", which the picture paints for " + ColorText(options.crFill) + " (" +
                   PaintedReason(dib) + ")";
    }
    return "the engine found no pixel to paint";
}

// The rows of a DIB section, read where the section keeps them: the picture as it was loaded,
// compared with the filled copy without a copy of its own.
class CSectionRows {
public:
    // False when the bitmap is not a DIB section.
    bool Read(HBITMAP hBitmap)
    {
        DIBSECTION ds{};
        if (GetObject(hBitmap, sizeof(ds), &ds) != static_cast<int>(sizeof(ds)) ||
            ds.dsBm.bmBits == nullptr)
            return false;
        m_pBits = static_cast<const BYTE*>(ds.dsBm.bmBits);
        m_nStride = static_cast<std::size_t>(ds.dsBm.bmWidthBytes);
        m_nWidth = ds.dsBmih.biWidth;
        m_nHeight = std::abs(ds.dsBmih.biHeight);
        m_bTopDown = ds.dsBmih.biHeight < 0;
        m_wBitCount = ds.dsBm.bmBitsPixel;
        m_nPixelBytes = (static_cast<std::size_t>(m_nWidth) * m_wBitCount + 7) / 8;
        return true;
    }

    LONG Width() const { return m_nWidth; }
    LONG Height() const { return m_nHeight; }
    WORD BitCount() const { return m_wBitCount; }
    // Row y counted from the top; 0 <= y < Height().
    const BYTE* Row(LONG y) const
    {
        const LONG nStored = m_bTopDown ? y : m_nHeight - 1 - y;
        return m_pBits + static_cast<std::size_t>(nStored) * m_nStride;
    }
    // The bytes of a row that hold its pixels: the row without its padding bytes.
    std::size_t PixelBytes() const { return m_nPixelBytes; }

private:
    const BYTE* m_pBits = nullptr;
    std::size_t m_nStride = 0;
    std::size_t m_nPixelBytes = 0;
    LONG m_nWidth = 0;
    LONG m_nHeight = 0;
    bool m_bTopDown = false;
    WORD m_wBitCount = 0;
};

// Counts the pixels whose value differs between the loaded picture and its filled copy (of one
// size and depth) and their bounding box. With an alpha mask (16 and 32 bits) the changed pixels
// of the copy are made opaque, as the colours the fill paints carry no alpha of their own.
void CountChanges(const CSectionRows& before, CDibData& after, DWORD dwAlphaMask,
                  FillOutcome& outcome)
{
    const LONG nWidth = before.Width();
    const WORD wBits = before.BitCount();
    RECT box{nWidth, before.Height(), -1, -1};
    for (LONG y = 0; y < before.Height(); ++y) {
        const BYTE* pBefore = before.Row(y);
        BYTE* pAfter = after.GetRow(y);
        if (std::memcmp(pBefore, pAfter, before.PixelBytes()) == 0)
            continue;
        for (LONG x = 0; x < nWidth; ++x) {
            const auto nX = static_cast<std::size_t>(x);
            const DWORD dw = ReadPixelValue(pAfter, nX, wBits);
            if (ReadPixelValue(pBefore, nX, wBits) == dw)
                continue;
            ++outcome.nChanged;
            box = RECT{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
                       std::max(box.bottom, y)};
            if (dwAlphaMask != 0)
                WritePixelValue(pAfter, nX, wBits, dw | dwAlphaMask);
        }
    }
    if (outcome.nChanged != 0)
        outcome.changedBox = box;
}

bool WriteToStandardOutput(const BYTE* pData, std::size_t cb)
{
    return std::fwrite(pData, 1, cb, stdout) == cb;
}

int Run(const FillOptions& options, const CReporter& reporter)
{
    if (options.WritesStandardOutput() && ::isatty(STDOUT_FILENO))
        return reporter.Fail(
            "will not write a picture to a terminal: give OUT or redirect standard output");
    CSpooledInput spooled;
    std::string error;
    if (options.ReadsStandardInput() && !spooled.Spool(error))
        return reporter.Fail(error);
    const std::string inputPath = options.ReadsStandardInput() ? spooled.Path() : options.inputPath;
    FillOutcome outcome;
    outcome.input = options.ReadsStandardInput() ? "standard input" : options.inputPath;
    outcome.output = options.WritesStandardOutput() ? "standard output" : options.outputPath;

    FileFormat format;
    if (!ReadFileFormat(inputPath, format, error))
        return reporter.Fail(options.ReadsStandardInput() ? "standard input: " + error : error);
    OutputTarget target;
    if (!options.WritesStandardOutput()) {
        if (!options.ReadsStandardInput() && IsSameFile(options.inputPath, options.outputPath))
            return reporter.Fail("OUT " + options.outputPath +
                                 " is the same file as IN; choose another name");
        if (!options.patternPath.empty() && IsSameFile(options.patternPath, options.outputPath))
            return reporter.Fail("OUT " + options.outputPath +
                                 " is the same file as the pattern; choose another name");
        if (!ResolveOutputTarget(options.outputPath, target, error))
            return reporter.Fail(error);
    }
    if (!options.patternPath.empty() && !IsReadableFile(options.patternPath))
        return reporter.Fail("cannot read pattern " + options.patternPath + ": " +
                             std::strerror(errno));

    // The platform's loader, as the program opens a picture. It refuses 2-bit files; the bitmap
    // class's own loader reads those, widened to 4 bits.
    SetLastError(ERROR_SUCCESS);
    auto hBitmap = static_cast<HBITMAP>(LoadImage(nullptr, inputPath.c_str(), IMAGE_BITMAP, 0, 0,
                                                  LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    const DWORD dwLoadError = GetLastError();
    const bool bTwoBits = format.bHeaders && format.BitCount() == 2;
    if (hBitmap == nullptr && bTwoBits) {
        CDibData loader;
        hBitmap = loader.LoadBitmapFile(inputPath.c_str());
        if (hBitmap == nullptr)
            return reporter.Fail("cannot load " + outcome.input +
                                 ": a 2-bit picture the bitmap class cannot read (truncated or "
                                 "malformed)");
    }
    if (hBitmap == nullptr) {
        const std::string reason =
            dwLoadError == ERROR_INVALID_DATA
                ? RefusalReason(DiagnoseBitmapFile(inputPath.c_str()), format)
                : LoaderReason(dwLoadError);
        return reporter.Fail("cannot load " + outcome.input + ": " + reason);
    }
    CBitmap bitmap;
    bitmap.Attach(hBitmap);

    // The loaded picture is read in place; the one copy of it is the engine's, which the fill
    // paints and the output is written from.
    CSectionRows before;
    if (!before.Read(hBitmap))
        return reporter.Fail("cannot read the picture of " + outcome.input);
    const LONG nWidth = before.Width();
    const LONG nHeight = before.Height();
    outcome.nWidth = nWidth;
    outcome.nHeight = nHeight;
    outcome.wFileBitCount = format.BitCount();
    outcome.nSeedX = options.nSeedX;
    outcome.nSeedY = options.nSeedY;
    const std::string seed = std::to_string(options.nSeedX) + "," + std::to_string(options.nSeedY);
    if (options.nSeedX < 0 || options.nSeedY < 0 || options.nSeedX >= nWidth ||
        options.nSeedY >= nHeight)
        return reporter.Fail("seed " + seed + " is off the picture, which is " +
                             std::to_string(nWidth) + " x " + std::to_string(nHeight) + " pixels");
    if (options.limits &&
        (options.nSeedX < options.limits->left || options.nSeedX > options.limits->right ||
         options.nSeedY < options.limits->top || options.nSeedY > options.limits->bottom))
        return reporter.Fail("seed " + seed + " lies outside the limits");
    const DWORD dwSeed = ReadPixelValue(
        before.Row(options.nSeedY), static_cast<std::size_t>(options.nSeedX), before.BitCount());

    CBrimlo engine;
    if (options.mask)
        engine.SetMask(options.mask->data());
    if (!options.patternPath.empty() &&
        !engine.LoadPattern(options.patternPath.c_str(), options.crTransparent))
        return reporter.Fail("cannot load pattern " + options.patternPath +
                             ": not a bitmap the loader reads");
    engine.m_bShowRevisits = options.bShowRevisits ? TRUE : FALSE;
    engine.SetTolerance(options.nTolerance);
    engine.SetConnectivity(options.nConnectivity);

    // CBrimlo::Fill in its three steps (the copy in, the fill of the copy, the copy written back
    // when the fill painted), timed together as Fill is, with the changes counted between the
    // fill and the write-back, while the bitmap still holds the picture as it was.
    using Clock = std::chrono::steady_clock;
    const RECT* pLimits = options.limits ? &*options.limits : nullptr;
    CDibData filled;
    auto start = Clock::now();
    int nResult = CBrimlo::Unreadable;
    if (filled.CreateFromBitmap(&bitmap))
        nResult = engine.FillDib(filled, pLimits, options.nSeedX, options.nSeedY, options.crFill,
                                 options.crBorder);
    Clock::duration spent = Clock::now() - start;
    if (nResult == CBrimlo::OutOfMemory)
        return reporter.Fail("the fill ran out of memory; nothing written");
    if (nResult == CBrimlo::Unreadable)
        return reporter.Fail("the engine cannot read the picture of " + outcome.input +
                             "; nothing written");
    const bool bAlpha = format.headers.dwAlphaMask != 0 && filled.m_wBitCount >= 16;
    CountChanges(before, filled, bAlpha ? format.headers.dwAlphaMask : 0, outcome);
    if (nResult == CBrimlo::Filled) {
        start = Clock::now();
        const BOOL bWrittenBack = filled.CopyToBitmap(&bitmap);
        spent += Clock::now() - start;
        if (!bWrittenBack)
            return reporter.Fail("the fill ran out of memory; nothing written");
    }
    outcome.dSeconds = std::chrono::duration<double>(spent).count();
    outcome.nResult = nResult;
    outcome.TakeCounters(engine);
    outcome.bPattern = !options.patternPath.empty();
    outcome.nTolerance = options.nTolerance;
    outcome.nConnectivity = options.nConnectivity;
    outcome.crAsked = options.crFill;
    outcome.crPainted = filled.ValueToColor(filled.ColorToValue(options.crFill));
    outcome.paintedReason = PaintedReason(filled);
    if (nResult != CBrimlo::Filled)
        outcome.nothingReason = NothingReason(filled, dwSeed, options);

    DibPicture picture;
    if (!DibPicture::FromDibData(filled, picture))
        return reporter.Fail("cannot read back the filled picture; nothing written");
    std::vector<std::string> notKept;
    RestoreFileFormat(picture, filled, format, notKept);

    const DWORD dwCompression = format.headers.info.biCompression;
    const bool bRunLength = (dwCompression == BI_RLE8 && picture.wBitCount == 8) ||
                            (dwCompression == BI_RLE4 && picture.wBitCount == 4);
    const bool bTopDown = format.headers.info.biHeight < 0;
    const CBitmapFileWriter writer(
        bTopDown && !bRunLength ? CBitmapFileWriter::rowsTopDown : CBitmapFileWriter::rowsBottomUp,
        bRunLength ? CBitmapFileWriter::encodeRunLength : CBitmapFileWriter::encodeNone);
    // The file goes out row by row; the writer refuses a picture it cannot encode before it
    // writes a byte.
    bool bRefused = false;
    const auto produce = [&](const ByteSink& sink) {
        const bool bWritten = writer.WriteTo(picture, sink) != FALSE;
        bRefused = !bWritten && GetLastError() == ERROR_INVALID_PARAMETER;
        return bWritten;
    };
    const bool bWritten =
        options.WritesStandardOutput()
            ? produce(WriteToStandardOutput) && std::fflush(stdout) == 0
            : CBitmapFileWriter::WriteFileReplacing(target.path.c_str(), produce) != FALSE;
    if (bRefused)
        return reporter.Fail("cannot encode the filled picture; nothing written");
    if (!bWritten && options.WritesStandardOutput())
        return reporter.Fail(std::string("cannot write standard output: ") + std::strerror(errno));
    if (!bWritten)
        return reporter.Fail("cannot write " + options.outputPath + ": " + std::strerror(errno));
    outcome.bReplaced = target.bExists;

    outcome.warnings = options.warnings;
    outcome.warnings.insert(outcome.warnings.end(), notKept.begin(), notKept.end());
    if (!options.bJson && !options.bQuiet) {
        for (const std::string& warning : notKept)
            reporter.Warn(warning);
    }
    if (options.bJson)
        reporter.Report(FillJsonReport(outcome));
    else if (!options.bQuiet)
        reporter.Report(FillTextReport(outcome, options.bStats));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    FillOptions options;
    std::string error;
    const bool bParsed = ParseFillOptions(args, options, error);
    const CReporter reporter(options);
    if (!bParsed)
        return reporter.Fail(error, kExitUsage);
    if (options.bHelp) {
        std::fputs(FillHelpText().c_str(), stdout);
        return 0;
    }
    if (options.bVersion) {
        std::printf("brimlo-fill %s\n", kBrimloVersion);
        return 0;
    }
    if (!options.bJson && !options.bQuiet) {
        for (const std::string& warning : options.warnings)
            reporter.Warn(warning);
    }
    return Run(options, reporter);
}
