// Checking and decoding of ".bmp" file images in memory, for the loader behind LoadImage.
// Pure functions: no file access, no GDI objects, nothing global.
//
// Reads the ".bmp" files of every common writer: BITMAPCOREHEADER (12 bytes, RGBTRIPLE colour
// table), the OS/2 2.x headers (16 and 64 bytes), BITMAPINFOHEADER and its 52/56-byte V2/V3,
// BITMAPV4HEADER and BITMAPV5HEADER forms (channel masks inside the header); 1, 4, 8, 16, 24 and
// 32 bits per pixel; BI_RGB, BI_BITFIELDS (also BI_ALPHABITFIELDS, alpha ignored), BI_RLE8 and
// BI_RLE4; bottom-up and top-down rows. bfOffBits says where the pixels start; one that points
// into the headers (such as 0) means "right after the colour table". The colour table has
// biClrUsed entries (2^bits when that is 0 or more; a core header has no count) but ends where
// the pixels start; pixel indices beyond it are kept as they are. biPlanes, bfSize, biSizeImage
// and the reserved fields are not looked at.
//
// The picture is described as a DIB section with a 40-byte header, in the file's row order:
// BI_RGB, or BI_BITFIELDS with the file's three masks for 16- and 32-bit bit-field files;
// run-length files are decompressed into bottom-up BI_RGB rows, and pixels the stream never
// sets are 0. Uncompressed rows are the file's rows, byte for byte.
//
// Refused: 2-bit files (as on the real platform), other depths and compressions (JPEG, PNG,
// Huffman, RLE24), top-down run-length files, widths below 1, height 0, unknown header sizes,
// bit-field masks that are empty, not contiguous, overlapping or wider than the pixel, colour
// tables or pixel rows that do not fit in the file, palette pictures whose table is empty
// (bfOffBits right after the header), and pictures above kMaxDecodedImageBytes.
//
// Allocation bound: nothing is allocated for pixels until the header has been checked against
// the file. Uncompressed rows must lie in the file (the last row's padding may be missing), so
// the section is never larger than the file's pixel data (plus row padding). A run-length code
// of 2 bytes paints at most 255 pixels, so N bytes of stream paint at most 128 * N pixels; a
// run-length picture whose section rows (padded to 4 bytes) take more than 128 * N bytes is
// refused unless its section takes at most kRleAlwaysAllowedBytes (small pictures whose stream
// ends early or skips with deltas).
#pragma once

#include "platform/win32/Types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The largest pixel array a decoded picture may have: that of the largest DIB section the GDI
// makes.
constexpr std::size_t kMaxDecodedImageBytes = 0x7FFFFFFF;

// Run-length pictures whose section takes at most this many bytes are never refused for the
// shortness of their stream.
constexpr std::size_t kRleAlwaysAllowedBytes = std::size_t{1} << 20;

// A 40-byte header followed by room for three masks or a full 256-entry colour table: the
// BITMAPINFO that describes the section.
struct CBitmapInfo256 {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];

    const BITMAPINFO* AsBitmapInfo() const { return reinterpret_cast<const BITMAPINFO*>(this); }
};

// What a checked bitmap file holds, and where.
struct CBitmapFileLayout {
    CBitmapInfo256 info{};        // the section's header, then its masks or colour table
    DWORD dwMasks[3] = {0, 0, 0}; // red, green, blue masks when the section is BI_BITFIELDS
    UINT nColors = 0;             // colour-table entries in info (0 above 8 bits per pixel)
    DWORD dwFileCompression = 0;  // BI_RGB (also for bit fields), BI_RLE8 or BI_RLE4
    std::size_t nPixelOffset = 0; // where the pixel data starts in the file
    std::size_t cbStride = 0;     // bytes of one section row, a multiple of 4
    std::size_t cbImage = 0;      // bytes of all section rows (= info.bmiHeader.biSizeImage)
};

// The headers of a bitmap file as the file gives them, before any check of what they describe.
// Offsets count from the start of the file.
struct CBitmapFileHeaders {
    BITMAPFILEHEADER file{};      // bfType is "BM"
    BITMAPINFOHEADER info{};      // the fields of any header version in the 40-byte form (biSize
                                  // the file's; fields a version lacks are 0, BI_RGB)
    DWORD dwMasks[3] = {0, 0, 0}; // inside the header, or the three after a 40-byte header of
                                  // BI_BITFIELDS or BI_ALPHABITFIELDS; else 0
    bool bMasksInData = true;     // false when masks after the header lie beyond the data (0 then)
    std::uint64_t nHeaderEnd = 0; // after the header and the masks that follow it
    UINT nEntrySize = 4;          // bytes per colour-table entry (3 after a core header)
    // Colour-table entries: at 8 bits or less biClrUsed (2^bits when 0 or more) cut where the
    // pixels start; above, biClrUsed (an optional palette).
    std::uint64_t nColors = 0;
    std::uint64_t nTableEnd = 0; // nHeaderEnd + nColors entries
    std::uint64_t nPixelOffset =
        0;                        // bfOffBits, or nTableEnd when bfOffBits points into the headers
    bool bOffsetFromFile = false; // nPixelOffset is bfOffBits
    // The alpha mask inside a header of 56 bytes or more (not OS/2), or the fourth mask after a
    // 40-byte header of BI_ALPHABITFIELDS; else 0.
    DWORD dwAlphaMask = 0;
    // A V4 or V5 header's colour space (bV5CSType), and a V5 header's profile (offset from the
    // header's start, and size); else 0.
    DWORD dwCSType = 0;
    DWORD dwProfileData = 0;
    DWORD dwProfileSize = 0;
};

// Why ParseBitmapFile refused a file, in the order it checks.
enum class BitmapFileFault {
    none,
    notBitmap,              // shorter than a file header, or no "BM"
    unknownHeader,          // an info-header size that no version has
    truncatedHeader,        // the info header, or the masks after it, run past the end
    unsupportedDepth,       // bits per pixel other than 1, 4, 8, 16, 24 and 32 (2 as well)
    unsupportedCompression, // JPEG, PNG, Huffman, RLE24, or RLE or bit fields at a wrong depth
    topDownRunLength,       // run-length rows with a negative height
    badDimensions,          // width below 1, or height 0
    unusableMasks,          // masks empty, not contiguous, overlapping or wider than the pixel
    noColorTable,           // a palette picture whose table has no entry before the pixels
    truncatedColorTable,    // the colour table runs past the end
    offsetPastEnd,          // the pixels start past the end
    tooLarge,               // more than kMaxDecodedImageBytes of section rows
    tooLargeForFile,        // a run-length picture with more pixels than its stream can paint
    truncatedPixels,        // uncompressed rows that run past the end
    fileTooLarge,           // a file larger than any picture the loader takes (the reader's)
};

// Reads the headers of a file whose first 14 bytes are fileHeader and whose bytes after them are
// pDib[0, cbDib). False when bfType is not "BM", the header size is not one of a known version
// (12, 16, 40, 52, 56, 64, 108, 124) or the header is not in the data.
// Reads nothing outside the data, allocates nothing, checks nothing of what the headers describe.
bool ReadBitmapFileHeaders(const BITMAPFILEHEADER& fileHeader, const BYTE* pDib, std::size_t cbDib,
                           CBitmapFileHeaders& headers);
// The same for a whole file image pData[0, cbData).
bool ReadBitmapFileHeaders(const BYTE* pData, std::size_t cbData, CBitmapFileHeaders& headers);

// Checks the file image pData[0, cbData) and describes the section it becomes. Returns false
// for every file it refuses (see above), and then puts the first reason it found into *pFault
// when pFault is given (none on success); reads nothing outside the data and allocates nothing.
// Its headers are read by ReadBitmapFileHeaders.
bool ParseBitmapFile(const BYTE* pData, std::size_t cbData, CBitmapFileLayout& layout,
                     BitmapFileFault* pFault = nullptr);

// Writes the pixels of a file that ParseBitmapFile accepted into pBits, the section's rows
// (layout.cbImage bytes, all zero on entry as a new section's are): copied rows, or decompressed
// rows whose unset pixels stay 0. Never reads outside pData[0, cbData).
void DecodeBitmapPixels(const BYTE* pData, std::size_t cbData, const CBitmapFileLayout& layout,
                        BYTE* pBits);

// A decoded picture in memory: the section's description and its rows.
struct CDecodedBitmap {
    CBitmapFileLayout layout;
    std::vector<BYTE> bits; // layout.cbImage bytes
};

// ParseBitmapFile, then DecodeBitmapPixels into out.bits. False (out unspecified) when the
// file is refused or the rows cannot be allocated.
bool DecodeBitmapFile(const BYTE* pData, std::size_t cbData, CDecodedBitmap& out);
