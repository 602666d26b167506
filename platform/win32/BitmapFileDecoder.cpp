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

bool IsBitFields(DWORD dwCompression)
{
    return dwCompression == BI_BITFIELDS || dwCompression == BI_ALPHABITFIELDS;
}

bool IsSupportedBitCount(WORD wBitCount)
{
    return wBitCount == 1 || wBitCount == 4 || wBitCount == 8 || wBitCount == 16 ||
           wBitCount == 24 || wBitCount == 32;
}

// Whether the compression is one this loader decodes, for this header and depth. The OS/2 2.x
// headers give the values 3 and 4 other meanings (Huffman 1D, RLE24), both refused.
bool IsSupportedCompression(const BITMAPINFOHEADER& f)
{
    const bool bOs2 = IsOs2InfoHeader(f.biSize);
    switch (f.biCompression) {
    case BI_RGB: return true;
    case BI_RLE8: return f.biBitCount == 8 && f.biHeight > 0;
    case BI_RLE4: return f.biBitCount == 4 && f.biHeight > 0;
    case BI_BITFIELDS:
    case BI_ALPHABITFIELDS: return !bOs2 && (f.biBitCount == 16 || f.biBitCount == 32);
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

bool ReadBitmapFileHeaders(const BITMAPFILEHEADER& fileHeader, const BYTE* pDib, std::size_t cbDib,
                           CBitmapFileHeaders& headers)
{
    if (fileHeader.bfType != BITMAP_FILE_TYPE || pDib == nullptr || cbDib < 4)
        return false;
    const DWORD biSize = ReadDword(pDib);
    if (!IsKnownHeaderSize(biSize) || cbDib < biSize)
        return false;
    CBitmapFileHeaders h;
    h.file = fileHeader;
    BITMAPINFOHEADER& info = h.info;
    info.biSize = biSize;
    if (biSize == 12) {
        info.biWidth = ReadWord(pDib + 4);
        info.biHeight = ReadWord(pDib + 6);
        info.biPlanes = ReadWord(pDib + 8);
        info.biBitCount = ReadWord(pDib + 10);
        h.nEntrySize = 3;
    } else {
        info.biWidth = ReadLong(pDib + 4);
        info.biHeight = ReadLong(pDib + 8);
        info.biPlanes = ReadWord(pDib + 12);
        info.biBitCount = ReadWord(pDib + 14);
    }
    if (biSize >= 40) {
        info.biCompression = ReadDword(pDib + 16);
        info.biSizeImage = ReadDword(pDib + 20);
        info.biXPelsPerMeter = ReadLong(pDib + 24);
        info.biYPelsPerMeter = ReadLong(pDib + 28);
        info.biClrUsed = ReadDword(pDib + 32);
        info.biClrImportant = ReadDword(pDib + 36);
    }

    // The masks of a 40-byte header follow it (three, or four with alpha); larger headers
    // carry them inside. OS/2 headers have none.
    std::uint64_t nDibHeaderEnd = biSize;
    if (biSize >= 52 && !IsOs2InfoHeader(biSize)) {
        for (int c = 0; c < 3; ++c)
            h.dwMasks[c] = ReadDword(pDib + 40 + 4 * c);
        if (biSize >= 56)
            h.dwAlphaMask = ReadDword(pDib + 52);
        if (biSize >= 108)
            h.dwCSType = ReadDword(pDib + 56);
        if (biSize >= 124) {
            h.dwProfileData = ReadDword(pDib + 112);
            h.dwProfileSize = ReadDword(pDib + 116);
        }
    } else if (biSize == 40 && IsBitFields(info.biCompression)) {
        const bool bAlpha = info.biCompression == BI_ALPHABITFIELDS;
        const std::uint64_t cbMasks = bAlpha ? 16 : 12;
        h.bMasksInData = nDibHeaderEnd + cbMasks <= cbDib;
        for (int c = 0; h.bMasksInData && c < 3; ++c)
            h.dwMasks[c] = ReadDword(pDib + 40 + 4 * c);
        if (h.bMasksInData && bAlpha)
            h.dwAlphaMask = ReadDword(pDib + 52);
        nDibHeaderEnd += cbMasks;
    }
    h.nHeaderEnd = kFileHeaderSize + nDibHeaderEnd;

    // Colour table: as many entries as biClrUsed says (2^bits when it says 0 or more; a core
    // header has no count), but it ends where the pixels start, so a table cut short by
    // bfOffBits holds the entries before it.
    const std::uint64_t bfOffBits = fileHeader.bfOffBits;
    h.nColors = info.biClrUsed;
    if (info.biBitCount <= 8) {
        const std::uint64_t nMax = std::uint64_t{1} << info.biBitCount;
        if (h.nColors == 0 || h.nColors > nMax)
            h.nColors = nMax;
        if (bfOffBits >= h.nHeaderEnd)
            h.nColors =
                std::min<std::uint64_t>(h.nColors, (bfOffBits - h.nHeaderEnd) / h.nEntrySize);
    }
    h.nTableEnd = h.nHeaderEnd + h.nColors * h.nEntrySize;

    // Pixels start at bfOffBits; an offset inside the headers (such as 0) cannot be meant and
    // is read as "directly after the colour table".
    h.bOffsetFromFile = bfOffBits >= h.nHeaderEnd;
    h.nPixelOffset = h.bOffsetFromFile ? bfOffBits : h.nTableEnd;
    headers = h;
    return true;
}

bool ReadBitmapFileHeaders(const BYTE* pData, std::size_t cbData, CBitmapFileHeaders& headers)
{
    if (pData == nullptr || cbData < kFileHeaderSize)
        return false;
    BITMAPFILEHEADER fileHeader{};
    fileHeader.bfType = ReadWord(pData);
    fileHeader.bfSize = ReadDword(pData + 2);
    fileHeader.bfReserved1 = ReadWord(pData + 6);
    fileHeader.bfReserved2 = ReadWord(pData + 8);
    fileHeader.bfOffBits = ReadDword(pData + 10);
    return ReadBitmapFileHeaders(fileHeader, pData + kFileHeaderSize, cbData - kFileHeaderSize,
                                 headers);
}

namespace {

// Why ReadBitmapFileHeaders refused the file image.
BitmapFileFault HeaderFault(const BYTE* pData, std::size_t cbData)
{
    if (pData == nullptr || cbData < kFileHeaderSize + 4 || ReadWord(pData) != BITMAP_FILE_TYPE)
        return BitmapFileFault::notBitmap;
    const DWORD biSize = ReadDword(pData + kFileHeaderSize);
    return IsKnownHeaderSize(biSize) ? BitmapFileFault::truncatedHeader
                                     : BitmapFileFault::unknownHeader;
}

} // namespace

bool ParseBitmapFile(const BYTE* pData, std::size_t cbData, CBitmapFileLayout& layout,
                     BitmapFileFault* pFault)
{
    const auto refuse = [pFault](BitmapFileFault fault) {
        if (pFault != nullptr)
            *pFault = fault;
        return false;
    };
    CBitmapFileHeaders headers;
    if (!ReadBitmapFileHeaders(pData, cbData, headers))
        return refuse(HeaderFault(pData, cbData));
    const BITMAPINFOHEADER& f = headers.info;
    if (!IsSupportedBitCount(f.biBitCount))
        return refuse(BitmapFileFault::unsupportedDepth);
    const bool bRle = f.biCompression == BI_RLE8 || f.biCompression == BI_RLE4;
    if (!IsSupportedCompression(f))
        return refuse(bRle && f.biHeight < 0 && f.biBitCount == (f.biCompression == BI_RLE8 ? 8 : 4)
                          ? BitmapFileFault::topDownRunLength
                          : BitmapFileFault::unsupportedCompression);
    if (f.biWidth <= 0 || f.biHeight == 0 || f.biHeight == INT32_MIN)
        return refuse(BitmapFileFault::badDimensions);
    const bool bBitFields = IsBitFields(f.biCompression);
    if (bBitFields && !headers.bMasksInData)
        return refuse(BitmapFileFault::truncatedHeader);
    if (bBitFields && !AreUsableMasks(headers.dwMasks, f.biBitCount))
        return refuse(BitmapFileFault::unusableMasks);
    // A palette picture left without entries is refused. Above 8 bits a table is only an
    // optional palette that the section does not keep.
    if (f.biBitCount <= 8 && headers.nColors == 0)
        return refuse(BitmapFileFault::noColorTable);
    if (f.biBitCount <= 8 && headers.nTableEnd > cbData)
        return refuse(BitmapFileFault::truncatedColorTable);
    const std::uint64_t pixelOffset = headers.nPixelOffset;
    if (pixelOffset > cbData)
        return refuse(BitmapFileFault::offsetPastEnd);

    const auto width = static_cast<std::uint64_t>(f.biWidth);
    const auto height = static_cast<std::uint64_t>(f.biHeight < 0 ? -f.biHeight : f.biHeight);
    const auto stride = static_cast<std::uint64_t>(RowBytes64(f.biWidth, f.biBitCount));
    if (stride > kMaxDecodedImageBytes / height)
        return refuse(BitmapFileFault::tooLarge);
    const std::uint64_t cbImage = stride * height;
    const std::uint64_t cbAvailable = cbData - pixelOffset;

    if (bRle) {
        // Counted in bytes of padded rows: a 1-pixel-wide picture takes 4 bytes a row.
        if (cbImage > kRleAlwaysAllowedBytes && cbImage > kRlePixelsPerByte * cbAvailable)
            return refuse(BitmapFileFault::tooLargeForFile);
    } else {
        const std::uint64_t cbLastRow = (width * f.biBitCount + 7) / 8;
        if (stride * (height - 1) + cbLastRow > cbAvailable)
            return refuse(BitmapFileFault::truncatedPixels);
    }

    layout = CBitmapFileLayout{};
    BITMAPINFOHEADER& bmih = layout.info.bmiHeader;
    bmih.biSize = sizeof(BITMAPINFOHEADER);
    bmih.biWidth = f.biWidth;
    bmih.biHeight = f.biHeight;
    bmih.biPlanes = 1;
    bmih.biBitCount = f.biBitCount;
    bmih.biCompression = bBitFields ? BI_BITFIELDS : BI_RGB;
    bmih.biSizeImage = static_cast<DWORD>(cbImage);
    bmih.biXPelsPerMeter = f.biXPelsPerMeter;
    bmih.biYPelsPerMeter = f.biYPelsPerMeter;
    if (f.biBitCount <= 8) {
        layout.nColors = static_cast<UINT>(headers.nColors);
        bmih.biClrUsed = headers.nColors < (std::uint64_t{1} << f.biBitCount) ? layout.nColors : 0;
        const BYTE* pEntry = pData + headers.nHeaderEnd;
        for (UINT i = 0; i < layout.nColors; ++i, pEntry += headers.nEntrySize)
            layout.info.bmiColors[i] = RGBQUAD{pEntry[0], pEntry[1], pEntry[2], 0};
    } else if (bBitFields) {
        std::copy(std::begin(headers.dwMasks), std::end(headers.dwMasks), layout.dwMasks);
        std::memcpy(layout.info.bmiColors, layout.dwMasks, sizeof(layout.dwMasks));
    }
    layout.dwFileCompression = bRle ? f.biCompression : BI_RGB;
    layout.nPixelOffset = static_cast<std::size_t>(pixelOffset);
    layout.cbStride = static_cast<std::size_t>(stride);
    layout.cbImage = static_cast<std::size_t>(cbImage);
    if (pFault != nullptr)
        *pFault = BitmapFileFault::none;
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
