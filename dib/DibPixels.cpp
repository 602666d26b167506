/*
 * Reads and writes single pixels and colour-table entries, and translates between stored pixel
 * values and colours. Writing a colour goes through ColorToValue and then SetPixelValue; reading
 * goes through GetPixelValue and then ValueToColor. 0xFFFFFFFF travels along both paths as the
 * failure mark, so each stage hands on or refuses what the one before could not supply. The bounds
 * are tested once, before the unchecked accessors index the row table.
 */
#include "dib/DibData.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr DWORD kNoValue = 0xFFFFFFFF;

// The tests that GetColorTable and SetColorTable make, in their order: an empty object fails with
// ERROR_INVALID_HANDLE, a count of 0 or a null pointer with ERROR_INVALID_PARAMETER, a range
// that is not inside the table (tested without wrapping) without a code.
bool CanCopyColorTable(const CDibData& dib, UINT uFirst, UINT uCount, const RGBQUAD* pColors)
{
    if (dib.m_hDib == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (uCount == 0 || pColors == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // The order matters: uFirst <= m_nColors keeps the unsigned subtraction from wrapping. With
    // 256 entries, first 250 and count 6 pass, while count 7 fails against 256 - 250 = 6.
    return dib.m_pColorTable != nullptr && uFirst <= dib.m_nColors &&
           uCount <= dib.m_nColors - uFirst;
}

} // namespace

DWORD CDibData::ColorToValue(COLORREF cr) const
{
    if (cr == kNoValue)
        return kNoValue;
    const BYTE channels[3] = {GetRValue(cr), GetGValue(cr), GetBValue(cr)};
    // An empty object has bit count 0 and also lands here, so the null header is not read further
    // down; without a table the search gives -1.
    if (m_wBitCount <= 8) {
        const RGBQUAD q = {channels[2], channels[1], channels[0], 0};
        const int nIndex = FindNearestColor(&q);
        return nIndex < 0 ? kNoValue : static_cast<DWORD>(nIndex);
    }
    // COLORREF keeps red in its low byte, these pixels keep blue there: 0x00563412 becomes
    // 0x00123456.
    if (m_wBitCount == 24 || (m_wBitCount == 32 && m_pInfoHeader->biCompression == BI_RGB))
        return (DWORD{channels[0]} << 16) | (DWORD{channels[1]} << 8) | channels[2];
    DWORD dwValue = 0;
    for (int i = 0; i < 3; ++i)
        dwValue |= ByteToChannel(channels[i], m_dwMask[i], {m_wShift[i], m_wLoss[i]});
    return dwValue;
}

COLORREF CDibData::ValueToColor(DWORD dwValue) const
{
    if (dwValue == kNoValue)
        return kNoValue;
    if (m_wBitCount <= 8) {
        RGBQUAD q;
        // The value serves as the table index, so one beyond the table yields no colour.
        if (!GetColorTable(dwValue, 1, &q))
            return kNoValue;
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    if (m_wBitCount == 24 || (m_wBitCount == 32 && m_pInfoHeader->biCompression == BI_RGB))
        return RGB(static_cast<BYTE>(dwValue >> 16), static_cast<BYTE>(dwValue >> 8),
                   static_cast<BYTE>(dwValue));
    BYTE channels[3];
    // A 5-bit red channel under mask 0x7C00 turns 0x7C00 into 31, then 31 << 3 = 248, not 255.
    for (int i = 0; i < 3; ++i)
        channels[i] = ChannelToByte(dwValue, m_dwMask[i], {m_wShift[i], m_wLoss[i]});
    return RGB(channels[0], channels[1], channels[2]);
}

DWORD CDibData::GetPixelValue(int x, int y) const
{
    if (x < 0 || x >= m_nPixelWidth || y < 0 || y >= m_nPixelRows)
        return kNoValue;
    return GetPixelValueUnchecked(x, y);
}

BOOL CDibData::SetPixelValue(int x, int y, DWORD dwValue)
{
    if (x < 0 || x >= m_nPixelWidth || y < 0 || y >= m_nPixelRows)
        return FALSE;
    SetPixelValueUnchecked(x, y, dwValue);
    return TRUE;
}

COLORREF CDibData::GetPixel(int x, int y) const { return ValueToColor(GetPixelValue(x, y)); }

BOOL CDibData::SetPixel(int x, int y, COLORREF cr)
{
    if (cr == kNoValue)
        return FALSE;
    const DWORD dwValue = ColorToValue(cr);
    if (dwValue == kNoValue)
        return FALSE;
    return SetPixelValue(x, y, dwValue);
}

BOOL CDibData::GetColorTable(UINT uFirst, UINT uCount, RGBQUAD* pColors) const
{
    if (!CanCopyColorTable(*this, uFirst, uCount, pColors))
        return FALSE;
    std::memcpy(pColors, m_pColorTable + uFirst, std::size_t{uCount} * sizeof(RGBQUAD));
    return TRUE;
}

BOOL CDibData::SetColorTable(UINT uFirst, UINT uCount, const RGBQUAD* pColors)
{
    if (!CanCopyColorTable(*this, uFirst, uCount, pColors))
        return FALSE;
    // memmove, unlike memcpy, lets pColors point into this same table.
    std::memmove(m_pColorTable + uFirst, pColors, std::size_t{uCount} * sizeof(RGBQUAD));
    return TRUE;
}

int CDibData::FindNearestColor(const RGBQUAD* pColor) const
{
    if (m_pColorTable == nullptr || pColor == nullptr)
        return -1;
    // The header's count, but never past the table or past what the depth can index.
    DWORD nEntries = m_pInfoHeader->biClrUsed != 0 ? m_pInfoHeader->biClrUsed : m_nColors;
    // A 4-bit picture declaring 300 colours searches only the first 16, so the index returned fits
    // a pixel.
    nEntries = std::min({nEntries, m_nColors, DWORD{1} << m_wBitCount});
    return NearestColorIndex(m_pColorTable, nEntries, pColor->rgbRed, pColor->rgbGreen,
                             pColor->rgbBlue);
}

int CDibData::FindNearestColor(COLORREF cr) const
{
    // RGBQUAD starts with blue, hence the reversed order.
    const RGBQUAD q = {GetBValue(cr), GetGValue(cr), GetRValue(cr), 0};
    return FindNearestColor(&q);
}
