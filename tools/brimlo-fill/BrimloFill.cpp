// brimlo-fill: the fill engine from the command line. Loads IN.bmp with the platform's loader,
// fills it with CBrimlo::Fill as the program does on a click, and writes OUT.bmp in IN's own
// format. See FillHelpText for the whole contract.
#include "dib/BitmapFileWriter.h"
#include "dib/DibData.h"
#include "fill/Brimlo.h"
#include "platform/afx/Bitmap.h"
#include "platform/win32/Gdi.h"
#include "tools/brimlo-fill/FillOptions.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// What the output keeps of the input file's own format, read from its headers.
struct FileFormat {
    WORD wBitCount = 0;
    DWORD dwCompression = BI_RGB;
    bool bTopDown = false;
    std::vector<RGBQUAD> colors; // the file's colour table at 8 bits or less
};

WORD ReadWord(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
DWORD ReadDword(const BYTE* p)
{
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) |
           (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24);
}

// Reads the file header, the bitmap header and the colour table. Only what the output needs is
// checked here; whether the picture loads is the loader's to say.
bool ReadFileFormat(const std::string& path, FileFormat& format, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    // The largest header (124 bytes), three masks and a table of 256 entries.
    std::vector<BYTE> bytes(14 + 124 + 12 + 256 * 4, 0);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const std::size_t nRead = static_cast<std::size_t>(file.gcount());
    if (nRead < 14 + 16 || ReadWord(bytes.data()) != BITMAP_FILE_TYPE) {
        error = path + " is not a bitmap file";
        return false;
    }
    const DWORD dwHeaderSize = ReadDword(&bytes[14]);
    if (dwHeaderSize < 40 || dwHeaderSize > 124 || nRead < 14 + 40) {
        error = path + " is not a bitmap file this program reads (header of " +
                std::to_string(dwHeaderSize) + " bytes)";
        return false;
    }
    const LONG nHeight = static_cast<LONG>(ReadDword(&bytes[14 + 8]));
    format.wBitCount = ReadWord(&bytes[14 + 14]);
    format.dwCompression = ReadDword(&bytes[14 + 16]);
    format.bTopDown = nHeight < 0;
    if (format.wBitCount >= 1 && format.wBitCount <= 8) {
        const DWORD dwUsed = ReadDword(&bytes[14 + 32]);
        const DWORD dwFull = 1u << format.wBitCount;
        const DWORD nColors = dwUsed == 0 || dwUsed > dwFull ? dwFull : dwUsed;
        // Masks follow a 40-byte header only with BI_BITFIELDS, which no palette picture has.
        const std::size_t nTable = 14 + dwHeaderSize;
        for (DWORD i = 0; i < nColors && nTable + 4 * (i + 1) <= nRead; ++i) {
            const BYTE* p = &bytes[nTable + 4 * i];
            format.colors.push_back(RGBQUAD{p[0], p[1], p[2], p[3]});
        }
    }
    return true;
}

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

// The entry of the table nearest to the colour (the platform's rule); 0 for an empty table.
BYTE NearestEntry(const std::vector<RGBQUAD>& table, const RGBQUAD& color)
{
    const int nIndex =
        NearestColorIndex(table.data(), table.size(), color.rgbRed, color.rgbGreen, color.rgbBlue);
    return static_cast<BYTE>(nIndex < 0 ? 0 : nIndex);
}

bool SameColor(const RGBQUAD& a, const RGBQUAD& b)
{
    return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
}

// Rewrites a palette picture at the file's depth with the file's colour table. A pixel keeps its
// index where the loaded table agrees with the file's there (so duplicate entries survive);
// otherwise it takes the file entry nearest to its colour. The loaded picture differs from the
// file's format for a 2-bit file (loaded at 4 bits) and where the loader padded the table.
void RestorePaletteFormat(DibPicture& picture, const FileFormat& format, std::vector<BYTE>& storage)
{
    const std::vector<RGBQUAD>& loaded = picture.colors;
    std::vector<BYTE> lookup(std::size_t{1} << picture.wBitCount, 0);
    for (std::size_t v = 0; v < lookup.size(); ++v) {
        const RGBQUAD color = v < loaded.size() ? loaded[v] : RGBQUAD{0, 0, 0, 0};
        lookup[v] = v < format.colors.size() && SameColor(color, format.colors[v])
                        ? static_cast<BYTE>(v)
                        : NearestEntry(format.colors, color);
    }
    const std::size_t nRowBytes =
        static_cast<std::size_t>(RowBytes64(picture.nWidth, format.wBitCount));
    storage.assign(nRowBytes * static_cast<std::size_t>(picture.nHeight), 0);
    for (LONG y = 0; y < picture.nHeight; ++y) {
        const BYTE* pIn = picture.rows[static_cast<std::size_t>(y)];
        BYTE* pOut = storage.data() + static_cast<std::size_t>(y) * nRowBytes;
        for (LONG x = 0; x < picture.nWidth; ++x) {
            const auto nX = static_cast<std::size_t>(x);
            WritePixelValue(pOut, nX, format.wBitCount,
                            lookup[ReadPixelValue(pIn, nX, picture.wBitCount)]);
        }
        picture.rows[static_cast<std::size_t>(y)] = pOut;
    }
    picture.wBitCount = format.wBitCount;
    picture.colors = format.colors;
}

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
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

void PrintReport(const FillOptions& options, int nResult, double dSeconds, const CBrimlo& engine)
{
    if (options.bJson) {
        std::printf("{\"input\":%s,\"output\":%s,\"seed\":[%d,%d],\"result\":%d,\"status\":%s,"
                    "\"seconds\":%.9f,\"stackSize\":%u,\"maxStackSize\":%u,\"visitListSize\":%u,"
                    "\"currentLine\":%d,\"direction\":%d,\"revisits\":%u}\n",
                    JsonString(options.inputPath).c_str(), JsonString(options.outputPath).c_str(),
                    options.nSeedX, options.nSeedY, nResult,
                    JsonString(ResultText(nResult)).c_str(), dSeconds, engine.m_nStackSize,
                    engine.m_nMaxStackSize, engine.m_nVisitListSize, engine.m_nCurrentLine,
                    engine.m_nDirection, engine.m_nRevisits);
        return;
    }
    std::printf("%s %s from %d,%d into %s\n", ResultText(nResult), options.inputPath.c_str(),
                options.nSeedX, options.nSeedY, options.outputPath.c_str());
    std::printf("seconds          %.6f\n", dSeconds);
    std::printf("stack size       %u\n", engine.m_nStackSize);
    std::printf("max stack size   %u\n", engine.m_nMaxStackSize);
    std::printf("visit list size  %u\n", engine.m_nVisitListSize);
    std::printf("current line     %d\n", engine.m_nCurrentLine);
    std::printf("direction        %d\n", engine.m_nDirection);
    std::printf("revisits         %u\n", engine.m_nRevisits);
}

int Fail(const std::string& message, int nExit = kExitFailure)
{
    std::fprintf(stderr, "brimlo-fill: %s\n", message.c_str());
    return nExit;
}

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

int Run(const FillOptions& options)
{
    FileFormat format;
    std::string error;
    if (!ReadFileFormat(options.inputPath, format, error))
        return Fail(error);
    if (IsSameFile(options.inputPath, options.outputPath))
        return Fail("OUT " + options.outputPath + " is the same file as IN; choose another name");
    if (!options.patternPath.empty() && !IsReadableFile(options.patternPath))
        return Fail("cannot read pattern " + options.patternPath + ": " + std::strerror(errno));
    if (!options.patternPath.empty() && IsSameFile(options.patternPath, options.outputPath))
        return Fail("OUT " + options.outputPath +
                    " is the same file as the pattern; choose another name");

    // The platform's loader, as the program opens a picture. It refuses 2-bit files; the bitmap
    // class's own loader reads those, widened to 4 bits.
    SetLastError(ERROR_SUCCESS);
    auto hBitmap = static_cast<HBITMAP>(LoadImage(nullptr, options.inputPath.c_str(), IMAGE_BITMAP,
                                                  0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    DWORD dwLoadError = GetLastError();
    if (hBitmap == nullptr && format.wBitCount == 2) {
        CDibData loader;
        hBitmap = loader.LoadBitmapFile(options.inputPath.c_str());
        dwLoadError = GetLastError();
    }
    if (hBitmap == nullptr)
        return Fail("cannot load " + options.inputPath + ": " + LoaderReason(dwLoadError));
    CBitmap bitmap;
    bitmap.Attach(hBitmap);

    BITMAP bm{};
    if (::GetObject(hBitmap, sizeof(bm), &bm) == 0)
        return Fail("cannot describe the picture of " + options.inputPath);
    const LONG nWidth = bm.bmWidth;
    const LONG nHeight = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
    if (options.nSeedX < 0 || options.nSeedY < 0 || options.nSeedX >= nWidth ||
        options.nSeedY >= nHeight)
        return Fail("seed " + std::to_string(options.nSeedX) + "," +
                    std::to_string(options.nSeedY) + " is off the picture, which is " +
                    std::to_string(nWidth) + " x " + std::to_string(nHeight) + " pixels");
    if (options.limits &&
        (options.nSeedX < options.limits->left || options.nSeedX > options.limits->right ||
         options.nSeedY < options.limits->top || options.nSeedY > options.limits->bottom))
        return Fail("seed " + std::to_string(options.nSeedX) + "," +
                    std::to_string(options.nSeedY) + " lies outside the limits");

    CBrimlo engine;
    if (options.mask)
        engine.SetMask(options.mask->data());
    if (!options.patternPath.empty() &&
        !engine.LoadPattern(options.patternPath.c_str(), options.crTransparent))
        return Fail("cannot load pattern " + options.patternPath +
                    ": not a bitmap the loader reads");
    engine.m_bShowRevisits = options.bShowRevisits ? TRUE : FALSE;

    const RECT* pLimits = options.limits ? &*options.limits : nullptr;
    const auto start = std::chrono::steady_clock::now();
    const int nResult = engine.Fill(&bitmap, pLimits, options.nSeedX, options.nSeedY,
                                    options.crFill, options.crBorder);
    const double dSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (nResult == CBrimlo::OutOfMemory)
        return Fail("the fill ran out of memory; nothing written");
    if (nResult == CBrimlo::Unreadable)
        return Fail("the engine cannot read the picture of " + options.inputPath +
                    "; nothing written");

    CDibData result;
    DibPicture picture;
    if (!result.CreateFromBitmap(&bitmap) || !DibPicture::FromDibData(result, picture))
        return Fail("cannot read back the filled picture; nothing written");
    std::vector<BYTE> storage;
    if (format.wBitCount <= 8 && !format.colors.empty() && picture.wBitCount <= 8)
        RestorePaletteFormat(picture, format, storage);

    const bool bRunLength = (format.dwCompression == BI_RLE8 && picture.wBitCount == 8) ||
                            (format.dwCompression == BI_RLE4 && picture.wBitCount == 4);
    const CBitmapFileWriter writer(format.bTopDown && !bRunLength ? CBitmapFileWriter::rowsTopDown
                                                                  : CBitmapFileWriter::rowsBottomUp,
                                   bRunLength ? CBitmapFileWriter::encodeRunLength
                                              : CBitmapFileWriter::encodeNone);
    if (!writer.Write(options.outputPath.c_str(), picture))
        return Fail("cannot write " + options.outputPath + ": " + std::strerror(errno));

    PrintReport(options, nResult, dSeconds, engine);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const auto options = ParseFillOptions(args, error);
    if (!options)
        return Fail(error, kExitUsage);
    if (options->bHelp) {
        std::fputs(FillHelpText().c_str(), stdout);
        return 0;
    }
    return Run(*options);
}
