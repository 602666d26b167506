// CBrimlo: what each region pixel is painted with (the fill value, the 8x8 mask, the tiled
// pattern and its transparent colour), and the settings behind it.
#include "fill/Brimlo.h"

#include "dib/DibQuantizer.h"
#include "fill/FillRun.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/PixelFormat.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr COLORREF kNoColor = 0xFFFFFFFF;
constexpr DWORD kNoValue = 0xFFFFFFFF;

// One run of a row painted through the row's mask byte, with one value or a pattern row (whose
// pixels of 0xFFFFFFFF leave the picture as it is), for a depth fixed at compile time.
struct SRowPaint {
    BYTE* pRow;
    int x1, x2;
    unsigned nMaskRow;
    DWORD dwValue;
    const DWORD* pPatternRow; // null: dwValue everywhere
    int nPatternWidth;

    template <unsigned nBits>
    void Run() const
    {
        if (pPatternRow == nullptr) {
            for (int x = x1; x <= x2; ++x) {
                if (nMaskRow & (0x80u >> (x & 7)))
                    WritePixelValue(pRow, static_cast<std::size_t>(x), nBits, dwValue);
            }
            return;
        }
        int px = x1 % nPatternWidth;
        for (int x = x1; x <= x2; ++x) {
            const DWORD dwPixel = pPatternRow[px];
            if ((nMaskRow & (0x80u >> (x & 7))) != 0 && dwPixel != kNoValue)
                WritePixelValue(pRow, static_cast<std::size_t>(x), nBits, dwPixel);
            if (++px == nPatternWidth)
                px = 0;
        }
    }
};

} // namespace

BOOL CBrimlo::PreparePattern()
{
    CFillRun& run = *m_pRun;
    DWORD* pValues = run.AllocatePatternValues(m_nPatternWidth, m_nPatternHeight);
    if (pValues == nullptr)
        return FALSE;
    for (int py = 0; py < m_nPatternHeight; ++py) {
        for (int px = 0; px < m_nPatternWidth; ++px) {
            const COLORREF cr = PatternColor(px, py);
            *pValues++ =
                cr == kNoColor || cr == m_crPatternClear ? kNoValue : run.m_pDib->ColorToValue(cr);
        }
    }
    return TRUE;
}

BOOL CBrimlo::PaintPixel(int x, int y, DWORD dwValue)
{
    if ((m_mask[y & 7] & (0x80 >> (x & 7))) == 0)
        return FALSE;
    const CFillRun& run = *m_pRun;
    if (run.m_pPatternValues != nullptr) {
        dwValue = run.m_pPatternValues[static_cast<std::size_t>(y % run.m_nPatternHeight) *
                                           static_cast<std::size_t>(run.m_nPatternWidth) +
                                       static_cast<std::size_t>(x % run.m_nPatternWidth)];
        if (dwValue == kNoValue)
            return FALSE;
    }
    run.m_pDib->SetPixelValueUnchecked(x, y, dwValue);
    return TRUE;
}

void CBrimlo::PaintSpan(int x1, int x2, int y, DWORD dwValue)
{
    const CFillRun& run = *m_pRun;
    CDibData& dib = *run.m_pDib;
    const unsigned nMaskRow = m_mask[y & 7];
    if (!run.m_bPaintPerPixel || (nMaskRow == 0xFF && run.m_pPatternValues == nullptr)) {
        dib.FillSpan(x1, x2, y, dwValue);
        return;
    }
    if (nMaskRow == 0)
        return;
    const DWORD* pPatternRow = nullptr;
    if (run.m_pPatternValues != nullptr)
        pPatternRow = run.m_pPatternValues + static_cast<std::size_t>(y % run.m_nPatternHeight) *
                                                 static_cast<std::size_t>(run.m_nPatternWidth);
    const SRowPaint paint{dib.GetRow(y),      x1, x2, nMaskRow, dwValue, pPatternRow,
                          run.m_nPatternWidth};
    switch (dib.GetBitCount()) {
    case 1: paint.Run<1>(); break;
    case 2: paint.Run<2>(); break;
    case 4: paint.Run<4>(); break;
    case 8: paint.Run<8>(); break;
    case 16: paint.Run<16>(); break;
    case 24: paint.Run<24>(); break;
    default: paint.Run<32>(); break;
    }
}

COLORREF CBrimlo::PatternColor(int px, int py) const
{
    return ReadPixelColor(m_dibPattern, px, py);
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
