// CBrimlo: what each region pixel is painted with (the fill value, the 8x8 mask, the tiled
// pattern and its transparent colour), and the settings behind it.
#include "fill/Brimlo.h"

#include "dib/DibQuantizer.h"
#include "fill/FillRun.h"
#include "platform/win32/Gdi.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr COLORREF kNoColor = 0xFFFFFFFF;

} // namespace

BOOL CBrimlo::PaintPixel(int x, int y, DWORD dwValue)
{
    if ((m_mask[y & 7] & (0x80 >> (x & 7))) == 0)
        return FALSE;
    if (!HasPattern())
        return m_pRun->m_pDib->SetPixelValue(x, y, dwValue);
    const COLORREF cr = PatternColor(x, y);
    if (cr == kNoColor || cr == m_crPatternClear)
        return FALSE;
    return m_pRun->m_pDib->SetPixel(x, y, cr);
}

void CBrimlo::PaintSpan(int x1, int x2, int y, DWORD dwValue)
{
    if (!m_pRun->m_bPaintPerPixel) {
        m_pRun->m_pDib->FillSpan(x1, x2, y, dwValue);
        return;
    }
    for (int x = x1; x <= x2; ++x)
        PaintPixel(x, y, dwValue);
}

COLORREF CBrimlo::PatternColor(int x, int y) const
{
    return ReadPixelColor(m_dibPattern, x % m_nPatternWidth, y % m_nPatternHeight);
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
    if (!m_dibPattern.HasRows()) {
        m_dibPattern.Destroy();
        return FALSE;
    }
    m_nPatternWidth = m_dibPattern.GetWidth();
    m_nPatternHeight = m_dibPattern.GetHeight();
    m_crPatternClear = crClear;
    return TRUE;
}

COLORREF CBrimlo::SetPatternClearColor(COLORREF crClear)
{
    const COLORREF crPrevious = m_crPatternClear;
    m_crPatternClear = crClear;
    return crPrevious;
}

BOOL CBrimlo::HasPattern() const { return m_nPatternWidth != 0 && m_nPatternHeight != 0; }
