/*
 * Checks bitmap headers and translates pixel values from one format to another. ParseDibInfo fills
 * a DibFormat, from which CColorCodec turns stored values into colours and back. CValueConverter
 * joins two codecs and settles at construction whether values pass unchanged, go through an index
 * table or are worked out by colour; ConvertPixels applies it along a run within one row. A codec
 * points at its format's colour table, so the format must outlive it.
 */
#include "platform/win32/DibFormat.h"

#include "platform/win32/LastError.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace {

// RGBQUAD stores blue first, hence the turned order.
RGBQUAD Quad(BYTE r, BYTE g, BYTE b) { return RGBQUAD{b, g, r, 0}; }

// The reserved byte is left out, as it does not affect the colour.
bool SameRgb(const RGBQUAD& a, const RGBQUAD& b)
{
    return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
}

} // namespace

LONG DibRowBytes(LONG nWidth, WORD wBitCount)
{
    if (nWidth <= 0 || wBitCount == 0)
        return 0;
    const std::int64_t nBytes = RowBytes64(nWidth, wBitCount);
    // The size is worked out in 64 bits, so it is compared before it could overflow a LONG. A
    // result of 0 stands for a row that cannot be used.
    return nBytes > kMaxImageBytes ? 0 : static_cast<LONG>(nBytes);
}

SIZE_T DibColorTableOffset(const BITMAPINFOHEADER& bmih)
{
    SIZE_T nOffset = bmih.biSize;
    // Only the 40-byte header has its masks behind it, giving 40 + 12 = 52; the longer headers
    // contain them, so their table starts at biSize.
    if (bmih.biSize == sizeof(BITMAPINFOHEADER) && bmih.biCompression == BI_BITFIELDS)
        nOffset += 3 * sizeof(DWORD);
    return nOffset;
}

UINT DibColorCount(const BITMAPINFOHEADER& bmih)
{
    if (bmih.biBitCount > 8)
        return 0;
    const UINT nFull = 1u << bmih.biBitCount;
    // At 4 bits, biClrUsed 0 gives 16 colours, 10 gives 10 and 300 gives 16.
    return bmih.biClrUsed == 0 || bmih.biClrUsed > nFull ? nFull : bmih.biClrUsed;
}

void SetDefaultMasks(DibFormat& fmt)
{
    const PixelFormat* pFormat = FindPixelFormat(fmt.wBitCount);
    for (int i = 0; i < 3; ++i)
        fmt.dwMask[i] = pFormat != nullptr ? pFormat->dwDefaultMask[i] : 0;
}

// Takes no length, so the caller answers for the memory behind pbmi: the header, the masks under
// BI_BITFIELDS and, with bReadColors, the colour table.
bool ParseDibInfo(const BITMAPINFO* pbmi, bool bReadColors, DibFormat& fmt)
{
    if (pbmi == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const BITMAPINFOHEADER& bmih = pbmi->bmiHeader;
    const bool bHeaderSize = bmih.biSize == 40 || bmih.biSize == 108 || bmih.biSize == 124;
    const WORD wBits = bmih.biBitCount;
    const PixelFormat* pFormat = FindPixelFormat(wBits);
    const bool bDepth = pFormat != nullptr && pFormat->bSectionDepth;
    const bool bCompression = bmih.biCompression == BI_RGB ||
                              (bmih.biCompression == BI_BITFIELDS && (wBits == 16 || wBits == 32));
    // INT32_MIN is refused because the height is negated below and its positive value does not
    // fit.
    const bool bGeometry = bmih.biWidth > 0 && bmih.biHeight != 0 && bmih.biHeight != INT32_MIN;
    if (!bHeaderSize || bmih.biPlanes != 1 || !bDepth || !bCompression || !bGeometry) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const LONG nStride = DibRowBytes(bmih.biWidth, wBits);
    const LONG nHeight = bmih.biHeight < 0 ? -bmih.biHeight : bmih.biHeight;
    if (nStride == 0 || static_cast<std::int64_t>(nStride) * nHeight > kMaxImageBytes) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }

    // Filled aside, so a failure further down leaves the caller's fmt untouched.
    DibFormat parsed;
    parsed.nWidth = bmih.biWidth;
    parsed.nHeight = nHeight;
    parsed.bTopDown = bmih.biHeight < 0;
    parsed.wBitCount = wBits;
    parsed.nStride = nStride;
    SetDefaultMasks(parsed);
    if (bmih.biCompression == BI_BITFIELDS) {
        // The masks follow a 40-byte header; a V4 or V5 header holds them at the same offset.
        DWORD dwMasks[3];
        std::memcpy(dwMasks, reinterpret_cast<const BYTE*>(pbmi) + 40, sizeof dwMasks);
        // Masks above the pixel's bits would give colours whose values no pixel stores.
        if (((dwMasks[0] | dwMasks[1] | dwMasks[2]) & ~PixelMask(wBits)) != 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        // Masks that are all zero keep the defaults set above.
        if ((dwMasks[0] | dwMasks[1] | dwMasks[2]) != 0)
            std::memcpy(parsed.dwMask, dwMasks, sizeof dwMasks);
    }
    if (bReadColors && wBits <= 8) {
        try {
            // A short table stays short: with biClrUsed 10 the indices from 10 up have no entry,
            // and ToColor gives black for them.
            parsed.colors.resize(DibColorCount(bmih));
        } catch (const std::bad_alloc&) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return false;
        }
        std::memcpy(parsed.colors.data(),
                    reinterpret_cast<const BYTE*>(pbmi) + DibColorTableOffset(bmih),
                    parsed.colors.size() * sizeof(RGBQUAD));
    }
    fmt = std::move(parsed);
    return true;
}

std::vector<RGBQUAD> DefaultPalette(WORD wBitCount)
{
    std::vector<RGBQUAD> colors;
    if (wBitCount == 1) {
        colors = {Quad(0, 0, 0), Quad(255, 255, 255)};
        return colors;
    }
    if (wBitCount != 4 && wBitCount != 8)
        return colors;
    colors = {Quad(0, 0, 0),       Quad(128, 0, 0),   Quad(0, 128, 0),   Quad(128, 128, 0),
              Quad(0, 0, 128),     Quad(128, 0, 128), Quad(0, 128, 128), Quad(192, 192, 192),
              Quad(128, 128, 128), Quad(255, 0, 0),   Quad(0, 255, 0),   Quad(255, 255, 0),
              Quad(0, 0, 255),     Quad(255, 0, 255), Quad(0, 255, 255), Quad(255, 255, 255)};
    if (wBitCount == 8) {
        // The 16 fixed colours are followed by a 6 * 6 * 6 cube in steps of 51. For r 1, g 2, b 3
        // the index is 16 + 36 + 12 + 3 = 67 and the colour (51, 102, 153).
        for (int r = 0; r < 6; ++r) {
            for (int g = 0; g < 6; ++g) {
                for (int b = 0; b < 6; ++b)
                    colors.push_back(Quad(static_cast<BYTE>(r * 51), static_cast<BYTE>(g * 51),
                                          static_cast<BYTE>(b * 51)));
            }
        }
        // Greys from 8 to 238 fill the rest: 16 + 216 + 24 = 256.
        for (int i = 0; i < 24; ++i) {
            const BYTE level = static_cast<BYTE>(8 + i * 10);
            colors.push_back(Quad(level, level, level));
        }
    }
    return colors;
}

CColorCodec::CColorCodec(const DibFormat& fmt)
{
    if (fmt.HasPalette()) {
        m_pColors = &fmt.colors;
        m_dwValueMask = (1u << fmt.wBitCount) - 1;
        return;
    }
    for (int i = 0; i < 3; ++i) {
        m_dwMask[i] = fmt.dwMask[i];
        m_channel[i] = ChannelOf(m_dwMask[i]);
        m_dwValueMask |= m_dwMask[i];
    }
}

COLORREF CColorCodec::ToColor(DWORD dwValue) const
{
    if (m_pColors != nullptr) {
        if (dwValue >= m_pColors->size())
            return 0;
        const RGBQUAD& q = (*m_pColors)[dwValue];
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    BYTE channel[3];
    for (int i = 0; i < 3; ++i)
        channel[i] = ChannelToByte(dwValue, m_dwMask[i], m_channel[i]);
    return RGB(channel[0], channel[1], channel[2]);
}

DWORD CColorCodec::ToValue(COLORREF cr) const
{
    if (m_pColors != nullptr) {
        const int nIndex = NearestColorIndex(m_pColors->data(), m_pColors->size(), GetRValue(cr),
                                             GetGValue(cr), GetBValue(cr));
        // A negative index means that no colour was found; 0 keeps the value storable.
        return nIndex < 0 ? 0 : static_cast<DWORD>(nIndex);
    }
    const BYTE channel[3] = {GetRValue(cr), GetGValue(cr), GetBValue(cr)};
    DWORD dwValue = 0;
    for (int i = 0; i < 3; ++i)
        dwValue |= ByteToChannel(channel[i], m_dwMask[i], m_channel[i]);
    return dwValue;
}

// True when a raw value shows the same colour in both formats, so that pixels can be copied
// without conversion. Tables of different lengths count as different even where their common
// entries agree.
bool SameValueMeaning(const DibFormat& a, const DibFormat& b)
{
    if (a.wBitCount != b.wBitCount)
        return false;
    if (a.HasPalette()) {
        if (a.colors.size() != b.colors.size())
            return false;
        for (SIZE_T i = 0; i < a.colors.size(); ++i) {
            if (!SameRgb(a.colors[i], b.colors[i]))
                return false;
        }
        return true;
    }
    return std::memcmp(a.dwMask, b.dwMask, sizeof a.dwMask) == 0;
}

CValueConverter::CValueConverter(const DibFormat& src, const DibFormat& dst)
    : m_src(src), m_dst(dst), m_bIdentity(SameValueMeaning(src, dst))
{
    if (!m_bIdentity && src.HasPalette()) {
        // Sized by depth, not by the number of colours, so an index past a short source table has
        // an entry too: the one for black.
        m_fromIndex.resize(SIZE_T{1} << src.wBitCount);
        // Equal depth is required because ConvertPixels copies bytes for an identity. Going from 4
        // to 8 bits, indices may match while the pixels differ in size.
        bool bKeepsIndices = dst.wBitCount == src.wBitCount;
        for (SIZE_T i = 0; i < m_fromIndex.size(); ++i) {
            m_fromIndex[i] = m_dst.ToValue(m_src.ToColor(static_cast<DWORD>(i)));
            bKeepsIndices = bKeepsIndices && m_fromIndex[i] == i;
        }
        // Tables that differ but send every index to itself copy values unchanged as well.
        if (bKeepsIndices) {
            m_bIdentity = true;
            m_fromIndex.clear();
        }
    }
}

DWORD CValueConverter::operator()(DWORD dwValue)
{
    if (m_bIdentity)
        return dwValue;
    // A palette source that is not an identity always has this table, so the code below serves
    // sources with masks.
    if (!m_fromIndex.empty())
        return dwValue < m_fromIndex.size() ? m_fromIndex[dwValue] : m_fromIndex[0];
    const COLORREF cr = m_src.ToColor(dwValue);
    if (!m_dst.HasPalette())
        return m_dst.ToValue(cr);
    // Finding the nearest palette entry is the costly step, so its result is remembered by colour;
    // values that decode to one colour share it.
    const auto it = m_nearest.find(cr);
    if (it != m_nearest.end())
        return it->second;
    const DWORD dwResult = m_dst.ToValue(cr);
    m_nearest.emplace(cr, dwResult);
    return dwResult;
}

void ConvertPixels(const DibFormat& src, const BYTE* pSrcBits, LONG ySrc, LONG xSrc,
                   const DibFormat& dst, BYTE* pDstBits, LONG yDst, LONG xDst, LONG nCount,
                   CValueConverter& convert)
{
    const BYTE* pSrcRow = pSrcBits + src.RowOffset(ySrc);
    BYTE* pDstRow = pDstBits + dst.RowOffset(yDst);
    const WORD wBits = src.wBitCount;
    const SIZE_T nSrcBit = static_cast<SIZE_T>(xSrc) * wBits;
    // The source depth serves for both offsets because they matter only for an identity, where the
    // depths are equal.
    const SIZE_T nDstBit = static_cast<SIZE_T>(xDst) * wBits;
    // Both runs must start on a byte boundary. At 4 bits, column 1 starts at bit 4, so such a run
    // goes pixel by pixel.
    if (convert.IsIdentity() && nSrcBit % 8 == 0 && nDstBit % 8 == 0) {
        // Whole bytes move as they are; a last byte that the run covers only in part (1 and 4
        // bits) takes the run's leading bits and keeps the bits of the pixels after it, as
        // WritePixelValue would.
        const BYTE* pFrom = pSrcRow + nSrcBit / 8;
        BYTE* pTo = pDstRow + nDstBit / 8;
        const SIZE_T nRunBits = static_cast<SIZE_T>(nCount) * wBits;
        const SIZE_T nWhole = nRunBits / 8;
        const unsigned nRest = static_cast<unsigned>(nRunBits % 8);
        const BYTE last = nRest != 0 ? pFrom[nWhole] : 0; // first: overlapping runs would lose it
        std::memmove(pTo, pFrom, nWhole);
        if (nRest != 0) {
            // For 11 pixels of 1 bit, nWhole is 1 and nRest 3, so nKeep is 0x1F: the top three
            // bits come from the run and the lower five stay.
            const unsigned nKeep = 0xFFu >> nRest;
            pTo[nWhole] = static_cast<BYTE>((pTo[nWhole] & nKeep) | (last & ~nKeep));
        }
        return;
    }
    // Runs left to right, so an overlapping destination could overwrite pixels not yet read.
    // StretchBlt passes a snapshot when both sides are one bitmap.
    for (LONG i = 0; i < nCount; ++i) {
        const DWORD dwValue = ReadPixelValue(pSrcRow, xSrc + i, src.wBitCount);
        WritePixelValue(pDstRow, xDst + i, dst.wBitCount, convert(dwValue));
    }
}
