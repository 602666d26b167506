/*
 * Carries a bitmap file's own format around the load and the fill, so that the output can be
 * written the way the input was. ReadFileFormat takes the headers, colour table and header tail
 * from the start of the file into a FileFormat. If the loader refuses the file, RefusalReason
 * words the diagnosis from those values. After the fill, RestoreFileFormat puts them back on the
 * picture, calling RestorePalette first where pixels must return to the file's table and depth,
 * and lists in notKept what is lost.
 */
#include "tools/brimlo-fill/FileFormat.h"

#include "dib/DibData.h"
#include "platform/win32/PixelFormat.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include <sys/stat.h>

namespace {

constexpr DWORD kProfileEmbedded = 0x4D424544; // 'MBED'
constexpr DWORD kProfileLinked = 0x4C494E4B;   // 'LINK'
constexpr DWORD kColorSpaceSrgb = 0x73524742;  // 'sRGB'
// Where a V5 header's colour space and profile fields lie in its tail (from header byte 56).
constexpr std::size_t kTailCSType = 0;
// Header offsets less the 56 bytes before the tail, so the field at header byte 112 is at tail
// byte 56.
constexpr std::size_t kTailProfileData = 112 - 56;
constexpr std::size_t kTailProfileSize = 116 - 56;

// The entry of the table nearest to the colour (the platform's rule); 0 for an empty table.
BYTE NearestEntry(const std::vector<RGBQUAD>& table, const RGBQUAD& color)
{
    const int nIndex =
        NearestColorIndex(table.data(), table.size(), color.rgbRed, color.rgbGreen, color.rgbBlue);
    // A negative index means no entry was found and becomes entry 0, so the result can always be
    // stored as a pixel value.
    return static_cast<BYTE>(nIndex < 0 ? 0 : nIndex);
}

// The reserved byte is left out, so entries that differ only there count as the same colour.
bool SameColor(const RGBQUAD& a, const RGBQUAD& b)
{
    return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
}

// Rewrites each row of the palette picture in place at the file's depth, which is never above
// the picture's, so the row still fits and pixel x is read before the pixels at or after it are
// written. The row's tail after its last pixel is cleared, as a new row's would be.
void RestorePalette(DibPicture& picture, CDibData& pixels, const FileFormat& format)
{
    const std::vector<RGBQUAD>& loaded = picture.colors;
    // One slot for each value the picture's depth can hold, 16 at 4 bits, so no pixel can index
    // past the end. Values beyond the loaded table are treated as black.
    std::vector<BYTE> lookup(std::size_t{1} << picture.wBitCount, 0);
    for (std::size_t v = 0; v < lookup.size(); ++v) {
        const RGBQUAD color = v < loaded.size() ? loaded[v] : RGBQUAD{0, 0, 0, 0};
        // The same index is tried first, so duplicate colours keep their own entries: if entries 2
        // and 5 are both red, a pixel of 5 stays 5, where a search by colour alone could give 2.
        lookup[v] = v < format.colors.size() && SameColor(color, format.colors[v])
                        ? static_cast<BYTE>(v)
                        : NearestEntry(format.colors, color);
    }
    const WORD wBits = format.BitCount();
    const auto nWidth = static_cast<std::size_t>(picture.nWidth);
    // Counts the pixels in a padded row at the new depth: 5 pixels at 2 bits take 10 bits, padded
    // to 4 bytes or 16 pixels, so pixels 5 to 15 are cleared.
    const auto nRowPixels = static_cast<std::size_t>(RowBytes64(picture.nWidth, wBits)) * 8 / wBits;
    for (int y = 0; y < pixels.GetHeight(); ++y) {
        BYTE* pRow = pixels.GetRow(y);
        for (std::size_t x = 0; x < nWidth; ++x)
            WritePixelValue(pRow, x, wBits, lookup[ReadPixelValue(pRow, x, picture.wBitCount)]);
        for (std::size_t x = nWidth; x < nRowPixels; ++x)
            WritePixelValue(pRow, x, wBits, 0);
    }
    // Changed only after the loop, which still reads the pixels at the old depth.
    picture.wBitCount = wBits;
    picture.colors = format.colors;
}

void PutDword(std::vector<BYTE>& bytes, std::size_t at, DWORD dw)
{
    // Stores the low byte first, as bitmap headers do, and stops at the end of the vector, so a
    // field beyond a short or empty tail is skipped.
    for (std::size_t i = 0; i < 4 && at + i < bytes.size(); ++i)
        bytes[at + i] = static_cast<BYTE>(dw >> (8 * i));
}

std::string CompressionName(const FileFormat& format)
{
    const DWORD dw = format.headers.info.biCompression;
    // Info headers of 16 and 64 bytes are OS/2 ones, where compression codes 3 and 4 mean other
    // encodings than in Windows headers.
    const bool bOs2 = format.headers.info.biSize == 16 || format.headers.info.biSize == 64;
    switch (dw) {
    case BI_RGB: return "BI_RGB";
    case BI_RLE8: return "BI_RLE8";
    case BI_RLE4: return "BI_RLE4";
    case BI_BITFIELDS: return bOs2 ? "OS/2 Huffman 1D" : "BI_BITFIELDS";
    case BI_JPEG: return bOs2 ? "OS/2 RLE24" : "BI_JPEG";
    case BI_PNG: return "BI_PNG";
    case BI_ALPHABITFIELDS: return "BI_ALPHABITFIELDS";
    default: return "compression " + std::to_string(dw);
    }
}

std::string Size(const FileFormat& format)
{
    const BITMAPINFOHEADER& info = format.headers.info;
    return std::to_string(info.biWidth) + " x " + std::to_string(info.biHeight) + " pixels at " +
           std::to_string(info.biBitCount) + " bits";
}

} // namespace

// Returns false only when the path is a directory or cannot be opened. A file whose headers cannot
// be read still gives true with bHeaders false, so callers must check that flag before relying on
// the header fields.
bool ReadFileFormat(const std::string& path, FileFormat& format, std::string& error)
{
    format = FileFormat{};
    struct stat st {};
    // Opening a directory as a stream can succeed on POSIX systems and fail only at the first
    // read, so it is ruled out beforehand.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        error = "cannot read " + path + ": it is a directory";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    format.nFileSize = static_cast<std::uint64_t>(st.st_size);
    // The largest header (124 bytes), four masks and a table of 256 entries.
    std::vector<BYTE> bytes(14 + 124 + 16 + 256 * 4, 0);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the buffer is normal. The count limits what is parsed, and the remaining
    // bytes stay zero.
    const auto nRead = static_cast<std::size_t>(file.gcount());
    format.bHeaders = ReadBitmapFileHeaders(bytes.data(), nRead, format.headers);
    if (!format.bHeaders)
        return true;
    const CBitmapFileHeaders& h = format.headers;
    if (h.info.biBitCount <= 8) {
        // The entries the loader takes, as far as they were read.
        for (std::uint64_t i = 0; i < h.nColors; ++i) {
            // Entries follow the headers directly: with a header end of 54 and 4-byte entries,
            // entry 2 starts at byte 62. The loop stops at the first entry not read whole, so a
            // cut-off table gives fewer colours instead of invented ones.
            const std::uint64_t nAt = h.nHeaderEnd + i * h.nEntrySize;
            if (nAt + h.nEntrySize > nRead)
                break;
            const BYTE* p = &bytes[static_cast<std::size_t>(nAt)];
            format.colors.push_back(RGBQUAD{p[0], p[1], p[2], h.nEntrySize == 4 ? p[3] : BYTE{0}});
        }
    }
    // The offset counts from the info header, hence the 14 bytes of file header added below. An
    // offset of 56 in a 124-byte header takes file bytes 70 to 137. Zero means there is no tail to
    // keep.
    const std::size_t nTailAt = DibPicture::HeaderTailOffset(h.info.biSize);
    if (nTailAt != 0)
        format.headerTail.assign(bytes.begin() + static_cast<std::ptrdiff_t>(14 + nTailAt),
                                 bytes.begin() + static_cast<std::ptrdiff_t>(14 + h.info.biSize));
    return true;
}

std::string RefusalReason(BitmapFileFault fault, const FileFormat& format)
{
    const BITMAPINFOHEADER& info = format.headers.info;
    const std::string fileSize = std::to_string(format.nFileSize) + " bytes";
    switch (fault) {
    case BitmapFileFault::none: return "not a bitmap the loader reads";
    case BitmapFileFault::notBitmap:
        // 18 bytes are the 14-byte file header and the 4-byte size field that opens the info
        // header.
        return format.nFileSize < 18 ? "too short to be a bitmap file (" + fileSize + ")"
                                     : "not a bitmap file (it does not start with \"BM\")";
    case BitmapFileFault::unknownHeader: return "an info header of a size no version has";
    case BitmapFileFault::truncatedHeader: return "truncated inside its header";
    case BitmapFileFault::unsupportedDepth:
        return std::to_string(info.biBitCount) +
               " bits per pixel, a depth the loader does not read";
    case BitmapFileFault::unsupportedCompression:
        return CompressionName(format) + " at " + std::to_string(info.biBitCount) +
               " bits per pixel, which the loader does not decode";
    case BitmapFileFault::topDownRunLength:
        return "top-down rows with run-length compression, which the format does not allow";
    case BitmapFileFault::badDimensions:
        return "a size of " + std::to_string(info.biWidth) + " x " + std::to_string(info.biHeight) +
               " pixels";
    case BitmapFileFault::unusableMasks:
        return "channel masks that are empty, not contiguous, overlapping or wider than the pixel";
    case BitmapFileFault::noColorTable: return "a palette picture without a colour table";
    case BitmapFileFault::truncatedColorTable: return "truncated inside its colour table";
    case BitmapFileFault::offsetPastEnd:
        return "a pixel offset of " + std::to_string(format.headers.file.bfOffBits) +
               " bytes, past the end of the file (" + fileSize + ")";
    case BitmapFileFault::tooLarge: return "too large: " + Size(format) + " need more than 2 GB";
    case BitmapFileFault::tooLargeForFile:
        return "too large for the file: " + Size(format) + " from " + fileSize;
    case BitmapFileFault::truncatedPixels:
        return "truncated: " + Size(format) + " need more than the " + fileSize + " of the file";
    case BitmapFileFault::fileTooLarge:
        return "larger than any picture the loader reads (" + fileSize + ")";
    }
    // Reached only by a value that has no case above.
    return "not a bitmap the loader reads";
}

void RestoreFileFormat(DibPicture& picture, CDibData& pixels, const FileFormat& format,
                       std::vector<std::string>& notKept)
{
    if (!format.bHeaders)
        return;
    const CBitmapFileHeaders& h = format.headers;
    // The in-place rewrite can only keep or lower the depth, and needs a file table to map to. A
    // 2-bit file loaded at 4 bits returns to 2 bits here; at equal depth the file's own table
    // still comes back.
    if (h.info.biBitCount <= picture.wBitCount && !format.colors.empty() && picture.wBitCount <= 8)
        RestorePalette(picture, pixels, format);
    picture.dwHeaderSize = h.info.biSize;
    // Headers of 52 bytes and more hold the channel masks, except the 64-byte OS/2 one, which has
    // other fields there. Otherwise the picture keeps the masks it came with.
    const bool bMasksInHeader = h.info.biSize >= 52 && h.info.biSize != 64;
    if (bMasksInHeader)
        std::memcpy(picture.dwMask, h.dwMasks, sizeof(picture.dwMask));
    picture.dwAlphaMask = h.dwAlphaMask;
    picture.headerTail = format.headerTail;
    // The tail just copied still describes the profile. Its colour space becomes sRGB and its
    // profile offset and size become zero, or the output would point to profile data it does not
    // contain. Only the picture's copy is changed, not the FileFormat.
    if (h.dwCSType == kProfileEmbedded || h.dwCSType == kProfileLinked) {
        notKept.push_back(std::string("the ") +
                          (h.dwCSType == kProfileEmbedded ? "embedded" : "linked") +
                          " colour profile of " + std::to_string(h.dwProfileSize) +
                          " bytes is not kept; OUT says sRGB instead");
        PutDword(picture.headerTail, kTailCSType, kColorSpaceSrgb);
        PutDword(picture.headerTail, kTailProfileData, 0);
        PutDword(picture.headerTail, kTailProfileSize, 0);
    }
}
