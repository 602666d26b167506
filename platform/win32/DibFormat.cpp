#include "platform/win32/DibFormat.h"

#include "platform/win32/LastError.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The depths the GDI stores, with the channel masks a DIB without masks has at each.
struct DepthFacts {
    WORD wBits;
    DWORD dwDefaultMask[3];
};

constexpr DepthFacts kDepths[] = {
    {1, {0, 0, 0}},
    {4, {0, 0, 0}},
    {8, {0, 0, 0}},
    {16, {0x7C00, 0x03E0, 0x001F}},
    {24, {0x00FF0000, 0x0000FF00, 0x000000FF}},
    {32, {0x00FF0000, 0x0000FF00, 0x000000FF}},
};

const DepthFacts* FindDepth(WORD wBits)
{
    for (const DepthFacts& facts : kDepths) {
        if (facts.wBits == wBits)
            return &facts;
    }
    return nullptr;
}

int LowestBit(DWORD dwMask)
{
    int n = 0;
    while (n < 32 && (dwMask & (DWORD{1} << n)) == 0)
        ++n;
    return n;
}

// Width of the first run of set bits from the lowest one.
int RunWidth(DWORD dwMask, int nShift)
{
    int n = 0;
    while (nShift + n < 32 && (dwMask & (DWORD{1} << (nShift + n))) != 0)
        ++n;
    return n;
}

RGBQUAD Quad(BYTE r, BYTE g, BYTE b) { return RGBQUAD{b, g, r, 0}; }

bool SameRgb(const RGBQUAD& a, const RGBQUAD& b)
{
    return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
}

} // namespace

LONG DibRowBytes(LONG nWidth, WORD wBitCount)
{
    if (nWidth <= 0 || wBitCount == 0)
        return 0;
    const std::int64_t nBytes = ((static_cast<std::int64_t>(nWidth) * wBitCount + 31) / 32) * 4;
    return nBytes > kMaxImageBytes ? 0 : static_cast<LONG>(nBytes);
}

SIZE_T DibColorTableOffset(const BITMAPINFOHEADER& bmih)
{
    SIZE_T nOffset = bmih.biSize;
    if (bmih.biSize == sizeof(BITMAPINFOHEADER) && bmih.biCompression == BI_BITFIELDS)
        nOffset += 3 * sizeof(DWORD);
    return nOffset;
}

UINT DibColorCount(const BITMAPINFOHEADER& bmih)
{
    if (bmih.biBitCount > 8)
        return 0;
    const UINT nFull = 1u << bmih.biBitCount;
    return bmih.biClrUsed == 0 || bmih.biClrUsed > nFull ? nFull : bmih.biClrUsed;
}

void SetDefaultMasks(DibFormat& fmt)
{
    const DepthFacts* pFacts = FindDepth(fmt.wBitCount);
    for (int i = 0; i < 3; ++i)
        fmt.dwMask[i] = pFacts != nullptr ? pFacts->dwDefaultMask[i] : 0;
}

bool ParseDibInfo(const BITMAPINFO* pbmi, bool bReadColors, DibFormat& fmt)
{
    if (pbmi == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const BITMAPINFOHEADER& bmih = pbmi->bmiHeader;
    const bool bHeaderSize = bmih.biSize == 40 || bmih.biSize == 108 || bmih.biSize == 124;
    const WORD wBits = bmih.biBitCount;
    const bool bDepth = FindDepth(wBits) != nullptr;
    const bool bCompression =
        bmih.biCompression == BI_RGB ||
        (bmih.biCompression == BI_BITFIELDS && (wBits == 16 || wBits == 32));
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
        if ((dwMasks[0] | dwMasks[1] | dwMasks[2]) != 0)
            std::memcpy(parsed.dwMask, dwMasks, sizeof dwMasks);
    }
    if (bReadColors && wBits <= 8) {
        parsed.colors.resize(DibColorCount(bmih));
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
        for (int r = 0; r < 6; ++r) {
            for (int g = 0; g < 6; ++g) {
                for (int b = 0; b < 6; ++b)
                    colors.push_back(Quad(static_cast<BYTE>(r * 51), static_cast<BYTE>(g * 51),
                                          static_cast<BYTE>(b * 51)));
            }
        }
        for (int i = 0; i < 24; ++i) {
            const BYTE level = static_cast<BYTE>(8 + i * 10);
            colors.push_back(Quad(level, level, level));
        }
    }
    return colors;
}

DWORD ReadPixelValue(const BYTE* pRow, LONG x, WORD wBitCount)
{
    const SIZE_T nBit = static_cast<SIZE_T>(x) * wBitCount;
    const BYTE* p = pRow + nBit / 8;
    switch (wBitCount) {
    case 1:
    case 4: {
        const int nShift = 8 - wBitCount - static_cast<int>(nBit % 8);
        return (static_cast<DWORD>(*p) >> nShift) & ((1u << wBitCount) - 1);
    }
    case 8:
        return p[0];
    case 16:
        return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8);
    case 24:
        return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) |
               (static_cast<DWORD>(p[2]) << 16);
    case 32:
        return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) |
               (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24);
    default:
        return 0;
    }
}

void WritePixelValue(BYTE* pRow, LONG x, WORD wBitCount, DWORD dwValue)
{
    const SIZE_T nBit = static_cast<SIZE_T>(x) * wBitCount;
    BYTE* p = pRow + nBit / 8;
    switch (wBitCount) {
    case 1:
    case 4: {
        const int nShift = 8 - wBitCount - static_cast<int>(nBit % 8);
        const unsigned nMask = ((1u << wBitCount) - 1) << nShift;
        *p = static_cast<BYTE>((*p & ~nMask) | ((dwValue << nShift) & nMask));
        return;
    }
    case 32:
        p[3] = static_cast<BYTE>(dwValue >> 24);
        [[fallthrough]];
    case 24:
        p[2] = static_cast<BYTE>(dwValue >> 16);
        [[fallthrough]];
    case 16:
        p[1] = static_cast<BYTE>(dwValue >> 8);
        [[fallthrough]];
    case 8:
        p[0] = static_cast<BYTE>(dwValue);
        return;
    default:
        return;
    }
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
        m_nShift[i] = m_dwMask[i] != 0 ? LowestBit(m_dwMask[i]) : 0;
        m_nWidth[i] = m_dwMask[i] != 0 ? RunWidth(m_dwMask[i], m_nShift[i]) : 0;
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
    BYTE channel[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (m_nWidth[i] == 0)
            continue;
        const DWORD c = (dwValue & m_dwMask[i]) >> m_nShift[i];
        channel[i] = static_cast<BYTE>(m_nWidth[i] <= 8 ? c << (8 - m_nWidth[i])
                                                        : c >> (m_nWidth[i] - 8));
    }
    return RGB(channel[0], channel[1], channel[2]);
}

DWORD CColorCodec::ToValue(COLORREF cr) const
{
    const int r = GetRValue(cr);
    const int g = GetGValue(cr);
    const int b = GetBValue(cr);
    if (m_pColors != nullptr) {
        DWORD dwBest = 0;
        int nBestDistance = -1;
        for (SIZE_T i = 0; i < m_pColors->size() && nBestDistance != 0; ++i) {
            const RGBQUAD& q = (*m_pColors)[i];
            const int nDistance =
                std::abs(q.rgbRed - r) + std::abs(q.rgbGreen - g) + std::abs(q.rgbBlue - b);
            if (nBestDistance < 0 || nDistance < nBestDistance) {
                nBestDistance = nDistance;
                dwBest = static_cast<DWORD>(i);
            }
        }
        return dwBest;
    }
    const DWORD channel[3] = {static_cast<DWORD>(r), static_cast<DWORD>(g),
                              static_cast<DWORD>(b)};
    DWORD dwValue = 0;
    for (int i = 0; i < 3; ++i) {
        if (m_nWidth[i] == 0)
            continue;
        const DWORD c = m_nWidth[i] <= 8 ? channel[i] >> (8 - m_nWidth[i])
                                         : channel[i] << (m_nWidth[i] - 8);
        dwValue |= (c << m_nShift[i]) & m_dwMask[i];
    }
    return dwValue;
}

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
        m_fromIndex.resize(SIZE_T{1} << src.wBitCount);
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
    if (!m_fromIndex.empty())
        return dwValue < m_fromIndex.size() ? m_fromIndex[dwValue] : m_fromIndex[0];
    const COLORREF cr = m_src.ToColor(dwValue);
    if (!m_dst.HasPalette())
        return m_dst.ToValue(cr);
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
    const SIZE_T nDstBit = static_cast<SIZE_T>(xDst) * wBits;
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
            const unsigned nKeep = 0xFFu >> nRest;
            pTo[nWhole] = static_cast<BYTE>((pTo[nWhole] & nKeep) | (last & ~nKeep));
        }
        return;
    }
    for (LONG i = 0; i < nCount; ++i) {
        const DWORD dwValue = ReadPixelValue(pSrcRow, xSrc + i, src.wBitCount);
        WritePixelValue(pDstRow, xDst + i, dst.wBitCount, convert(dwValue));
    }
}
