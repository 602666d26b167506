#include "platform/win32/BitmapFileDecoder.h"

#include "platform/win32/PixelFormat.h"

#include "platform/win32/RleDecoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

constexpr std::size_t kFileHeaderSize = 14;      // sizeof(BITMAPFILEHEADER)
constexpr std::uint64_t kRlePixelsPerByte = 128; // a 2-byte code paints at most 255 pixels

// Little-endian fields of the file; callers have checked that the bytes are there.
WORD ReadWord(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
DWORD ReadDword(const BYTE* p)
{
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) |
           (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24);
}
LONG ReadLong(const BYTE* p) { return static_cast<LONG>(ReadDword(p)); }

// The header fields that every header version gives (the missing ones read as 0).
struct CFileHeaderFields {
    DWORD biSize = 0;
    std::int64_t nWidth = 0;
    std::int64_t nHeight = 0;
    WORD wBitCount = 0;
    DWORD dwCompression = BI_RGB;
    LONG nXPelsPerMeter = 0;
    LONG nYPelsPerMeter = 0;
    DWORD dwClrUsed = 0;
    bool bMasksInHeader = false;
    DWORD dwMasks[3] = {0, 0, 0};
};

bool IsKnownHeaderSize(DWORD biSize)
{
    switch (biSize) {
    case 12:  // BITMAPCOREHEADER
    case 16:  // OS/2 2.x, shortest form
    case 40:  // BITMAPINFOHEADER
    case 52:  // BITMAPV2INFOHEADER (RGB masks)
    case 56:  // BITMAPV3INFOHEADER (RGBA masks)
    case 64:  // OS/2 2.x, full form
    case 108: // BITMAPV4HEADER
    case 124: // BITMAPV5HEADER
        return true;
    default: return false;
    }
}

bool IsOs2InfoHeader(DWORD biSize) { return biSize == 16 || biSize == 64; }

// Reads the header at pHeader, biSize bytes of which are in the data.
CFileHeaderFields ReadHeaderFields(const BYTE* pHeader, DWORD biSize)
{
    CFileHeaderFields f;
    f.biSize = biSize;
    if (biSize == 12) {
        f.nWidth = ReadWord(pHeader + 4);
        f.nHeight = ReadWord(pHeader + 6);
        f.wBitCount = ReadWord(pHeader + 10);
        return f;
    }
    f.nWidth = ReadLong(pHeader + 4);
    f.nHeight = ReadLong(pHeader + 8);
    f.wBitCount = ReadWord(pHeader + 14);
    if (biSize >= 40) {
        f.dwCompression = ReadDword(pHeader + 16);
        f.nXPelsPerMeter = ReadLong(pHeader + 24);
        f.nYPelsPerMeter = ReadLong(pHeader + 28);
        f.dwClrUsed = ReadDword(pHeader + 32);
    }
    if (biSize >= 52 && !IsOs2InfoHeader(biSize)) {
        f.bMasksInHeader = true;
        for (int c = 0; c < 3; ++c)
            f.dwMasks[c] = ReadDword(pHeader + 40 + 4 * c);
    }
    return f;
}

bool IsSupportedBitCount(WORD wBitCount)
{
    return wBitCount == 1 || wBitCount == 4 || wBitCount == 8 || wBitCount == 16 ||
           wBitCount == 24 || wBitCount == 32;
}

// Whether the compression is one this loader decodes, for this header and depth. The OS/2 2.x
// headers give the values 3 and 4 other meanings (Huffman 1D, RLE24), both refused.
bool IsSupportedCompression(const CFileHeaderFields& f)
{
    const bool bOs2 = IsOs2InfoHeader(f.biSize);
    switch (f.dwCompression) {
    case BI_RGB: return true;
    case BI_RLE8: return f.wBitCount == 8 && f.nHeight > 0;
    case BI_RLE4: return f.wBitCount == 4 && f.nHeight > 0;
    case BI_BITFIELDS:
    case BI_ALPHABITFIELDS: return !bOs2 && (f.wBitCount == 16 || f.wBitCount == 32);
    default: return false;
    }
}

bool IsContiguous(DWORD dwMask)
{
    if (dwMask == 0)
        return false;
    while ((dwMask & 1) == 0)
        dwMask >>= 1;
    return (dwMask & (dwMask + 1)) == 0;
}

// Each mask a non-empty run of bits inside the pixel, and no two masks sharing a bit.
bool AreUsableMasks(const DWORD (&dwMasks)[3], WORD wBitCount)
{
    const std::uint64_t pixelBits = (std::uint64_t{1} << wBitCount) - 1;
    for (int c = 0; c < 3; ++c) {
        if (!IsContiguous(dwMasks[c]) || (dwMasks[c] & ~pixelBits) != 0)
            return false;
    }
    return (dwMasks[0] & dwMasks[1]) == 0 && (dwMasks[0] & dwMasks[2]) == 0 &&
           (dwMasks[1] & dwMasks[2]) == 0;
}

} // namespace

bool ParseBitmapFile(const BYTE* pData, std::size_t cbData, CBitmapFileLayout& layout)
{
    if (pData == nullptr || cbData < kFileHeaderSize + 4 || ReadWord(pData) != BITMAP_FILE_TYPE)
        return false;
    const std::uint64_t bfOffBits = ReadDword(pData + 10);
    const DWORD biSize = ReadDword(pData + kFileHeaderSize);
    if (!IsKnownHeaderSize(biSize) || cbData - kFileHeaderSize < biSize)
        return false;
    CFileHeaderFields f = ReadHeaderFields(pData + kFileHeaderSize, biSize);

    if (!IsSupportedBitCount(f.wBitCount) || !IsSupportedCompression(f) || f.nWidth <= 0 ||
        f.nHeight == 0 || f.nHeight == INT32_MIN)
        return false;
    const bool bBitFields = f.dwCompression == BI_BITFIELDS || f.dwCompression == BI_ALPHABITFIELDS;

    // The masks of a 40-byte header follow it (three, or four with alpha); larger headers
    // carry them inside.
    std::uint64_t headerEnd = kFileHeaderSize + std::uint64_t{biSize};
    if (bBitFields && !f.bMasksInHeader) {
        const std::uint64_t cbMasks = f.dwCompression == BI_ALPHABITFIELDS ? 16 : 12;
        if (headerEnd + cbMasks > cbData)
            return false;
        for (int c = 0; c < 3; ++c)
            f.dwMasks[c] = ReadDword(pData + headerEnd + 4 * c);
        headerEnd += cbMasks;
    }
    if (bBitFields && !AreUsableMasks(f.dwMasks, f.wBitCount))
        return false;

    // Colour table: as many entries as biClrUsed says (2^bits when it says 0 or more; a core
    // header has no count), but it ends where the pixels start, so a table cut short by
    // bfOffBits holds the entries before it. A palette picture left without entries is refused.
    // Above 8 bits a table is only an optional palette that the section does not keep.
    const std::uint64_t entrySize = biSize == 12 ? 3 : 4;
    std::uint64_t nEntries = f.dwClrUsed;
    if (f.wBitCount <= 8) {
        const std::uint64_t nMax = std::uint64_t{1} << f.wBitCount;
        if (nEntries == 0 || nEntries > nMax)
            nEntries = nMax;
        if (bfOffBits >= headerEnd)
            nEntries = std::min(nEntries, (bfOffBits - headerEnd) / entrySize);
        if (nEntries == 0)
            return false;
    }
    const std::uint64_t tableEnd = headerEnd + nEntries * entrySize;
    if (f.wBitCount <= 8 && tableEnd > cbData)
        return false;

    // Pixels start at bfOffBits; an offset inside the headers (such as 0) cannot be meant and
    // is read as "directly after the colour table".
    const std::uint64_t pixelOffset = bfOffBits >= headerEnd ? bfOffBits : tableEnd;
    if (pixelOffset > cbData)
        return false;

    const std::uint64_t width = static_cast<std::uint64_t>(f.nWidth);
    const std::uint64_t height = static_cast<std::uint64_t>(f.nHeight < 0 ? -f.nHeight : f.nHeight);
    const auto stride = static_cast<std::uint64_t>(RowBytes64(f.nWidth, f.wBitCount));
    if (stride > kMaxDecodedImageBytes / height)
        return false;
    const std::uint64_t cbImage = stride * height;
    const std::uint64_t cbAvailable = cbData - pixelOffset;

    const bool bRle = f.dwCompression == BI_RLE8 || f.dwCompression == BI_RLE4;
    if (bRle) {
        if (cbImage > kRleAlwaysAllowedBytes && width * height > kRlePixelsPerByte * cbAvailable)
            return false;
    } else {
        const std::uint64_t cbLastRow = (width * f.wBitCount + 7) / 8;
        if (stride * (height - 1) + cbLastRow > cbAvailable)
            return false;
    }

    layout = CBitmapFileLayout{};
    BITMAPINFOHEADER& bmih = layout.info.bmiHeader;
    bmih.biSize = sizeof(BITMAPINFOHEADER);
    bmih.biWidth = static_cast<LONG>(f.nWidth);
    bmih.biHeight = static_cast<LONG>(f.nHeight);
    bmih.biPlanes = 1;
    bmih.biBitCount = f.wBitCount;
    bmih.biCompression = bBitFields ? BI_BITFIELDS : BI_RGB;
    bmih.biSizeImage = static_cast<DWORD>(cbImage);
    bmih.biXPelsPerMeter = f.nXPelsPerMeter;
    bmih.biYPelsPerMeter = f.nYPelsPerMeter;
    if (f.wBitCount <= 8) {
        layout.nColors = static_cast<UINT>(nEntries);
        bmih.biClrUsed = nEntries < (std::uint64_t{1} << f.wBitCount) ? layout.nColors : 0;
        const BYTE* pEntry = pData + headerEnd;
        for (UINT i = 0; i < layout.nColors; ++i, pEntry += entrySize)
            layout.info.bmiColors[i] = RGBQUAD{pEntry[0], pEntry[1], pEntry[2], 0};
    } else if (bBitFields) {
        std::copy(std::begin(f.dwMasks), std::end(f.dwMasks), layout.dwMasks);
        std::memcpy(layout.info.bmiColors, layout.dwMasks, sizeof(layout.dwMasks));
    }
    layout.dwFileCompression = bRle ? f.dwCompression : BI_RGB;
    layout.nPixelOffset = static_cast<std::size_t>(pixelOffset);
    layout.cbStride = static_cast<std::size_t>(stride);
    layout.cbImage = static_cast<std::size_t>(cbImage);
    return true;
}

void DecodeBitmapPixels(const BYTE* pData, std::size_t cbData, const CBitmapFileLayout& layout,
                        BYTE* pBits)
{
    const BYTE* pPixels = pData + layout.nPixelOffset;
    const std::size_t cbAvailable = cbData - layout.nPixelOffset;
    const BITMAPINFOHEADER& bmih = layout.info.bmiHeader;
    if (layout.dwFileCompression == BI_RLE8 || layout.dwFileCompression == BI_RLE4) {
        DecodeRle(pPixels, cbAvailable, layout.dwFileCompression == BI_RLE4, bmih.biWidth,
                  bmih.biHeight, pBits, layout.cbStride);
        return;
    }
    // The section keeps the file's row order and format, so rows are copied as they are; the
    // last row may lack its padding, which then stays 0.
    std::memcpy(pBits, pPixels, std::min(layout.cbImage, cbAvailable));
}

bool DecodeBitmapFile(const BYTE* pData, std::size_t cbData, CDecodedBitmap& out)
{
    if (!ParseBitmapFile(pData, cbData, out.layout))
        return false;
    try {
        out.bits.assign(out.layout.cbImage, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    DecodeBitmapPixels(pData, cbData, out.layout, out.bits.data());
    return true;
}
