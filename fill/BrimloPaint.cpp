// CBrimlo: what each region pixel is painted with (the fill value, the 8x8 mask, the tiled
// pattern and its transparent colour), and the settings behind it.
#include "fill/Brimlo.h"

#include "platform/win32/Gdi.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr COLORREF kNoColor = 0xFFFFFFFF;

// The colour of a 32-bit pixel with all bits set, which GetPixel cannot tell from no colour:
// every channel at its full width (white for 8-bit channels).
COLORREF AllOnesColor(const CDibData& dib)
{
    if (dib.m_pInfoHeader->biCompression == BI_RGB)
        return RGB(0xFF, 0xFF, 0xFF);
    BYTE channels[3];
    for (int i = 0; i < 3; ++i)
        channels[i] = static_cast<BYTE>((dib.m_dwMask[i] >> dib.m_wShift[i]) << dib.m_wLoss[i]);
    return RGB(channels[0], channels[1], channels[2]);
}

} // namespace

BOOL CBrimlo::PaintPixel(int x, int y, DWORD dwValue)
{
    if ((m_mask[y & 7] & (0x80 >> (x & 7))) == 0)
        return FALSE;
    if (!HasPattern())
        return m_pDib->SetPixelValue(x, y, dwValue);
    const COLORREF cr = PatternColor(x, y);
    if (cr == kNoColor || cr == m_crPatternClear)
        return FALSE;
    return m_pDib->SetPixel(x, y, cr);
}

void CBrimlo::PaintSpan(int x1, int x2, int y, DWORD dwValue)
{
    if (!m_bPaintPerPixel) {
        m_pDib->FillSpan(x1, x2, y, dwValue);
        return;
    }
    for (int x = x1; x <= x2; ++x)
        PaintPixel(x, y, dwValue);
}

COLORREF CBrimlo::PatternColor(int x, int y) const
{
    const int px = x % m_nPatternWidth;
    const int py = y % m_nPatternHeight;
    const COLORREF cr = m_dibPattern.GetPixel(px, py);
    if (cr == kNoColor && m_dibPattern.m_wBitCount == 32 && m_dibPattern.GetPixelValue(px, py) == 0xFFFFFFFF)
        return AllOnesColor(m_dibPattern);
    return cr;
}

void CBrimlo::SetMask(const BYTE* pMask)
{
    if (pMask != nullptr)
        std::memcpy(m_mask, pMask, sizeof m_mask);
    else
        std::fill(std::begin(m_mask), std::end(m_mask), BYTE{0xFF});
}

BOOL CBrimlo::SetPattern(CBitmap* pBitmap, COLORREF crClear)
{
    DropPattern();
    if (pBitmap == nullptr)
        return TRUE;
    if (!m_dibPattern.CreateFromBitmap(pBitmap))
        return FALSE;
    return TakePattern(crClear);
}

BOOL CBrimlo::LoadPattern(LPCTSTR pszPath, COLORREF crClear)
{
    DropPattern();
    if (pszPath == nullptr)
        return TRUE;
    // The pattern is read from the DIB alone; the section that comes with it is not kept.
    const HBITMAP hSection = m_dibPattern.LoadBitmapFile(pszPath);
    if (hSection == nullptr)
        return FALSE;
    DeleteObject(hSection);
    return TakePattern(crClear);
}

void CBrimlo::DropPattern()
{
    m_dibPattern.Destroy();
    m_nPatternWidth = 0;
    m_nPatternHeight = 0;
    m_crPatternClear = kNoColor;
}

BOOL CBrimlo::TakePattern(COLORREF crClear)
{
    const BITMAPINFOHEADER* pHeader = m_dibPattern.m_pInfoHeader;
    if (pHeader == nullptr || m_dibPattern.m_ppRows == nullptr) {
        m_dibPattern.Destroy();
        return FALSE;
    }
    m_nPatternWidth = pHeader->biWidth;
    m_nPatternHeight = pHeader->biHeight < 0 ? -pHeader->biHeight : pHeader->biHeight;
    m_crPatternClear = crClear;
    return TRUE;
}

COLORREF CBrimlo::SetPatternClearColor(COLORREF crClear)
{
    const COLORREF crPrevious = m_crPatternClear;
    m_crPatternClear = crClear;
    return crPrevious;
}

BOOL CBrimlo::HasPattern() const
{
    return m_nPatternWidth != 0 && m_nPatternHeight != 0;
}
