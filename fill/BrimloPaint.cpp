// CBrimlo: what each region pixel is painted with (the fill value, the 8x8 mask, the tiled
// pattern and its transparent colour), and the settings behind it.
#include "fill/Brimlo.h"

#include "dib/DibQuantizer.h"
#include "fill/FillRun.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/PixelFormat.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

constexpr COLORREF kNoColor = 0xFFFFFFFF;
constexpr DWORD kNoValue = 0xFFFFFFFF;
// The most the wide pattern rows may take.
constexpr std::size_t kMaxWideBytes = std::size_t{16} << 20;

// One run of a row painted through the row's mask byte, with one value or a pattern row (whose
// pixels of 0xFFFFFFFF leave the picture as it is), for a depth fixed at compile time.
struct SRowPaint {
    BYTE* pRow;
    int x1, x2;
    unsigned nMaskRow;
    DWORD dwValue;
    const DWORD* pPatternRow; // null: dwValue everywhere
    int nPatternWidth;
    const BYTE* pWideRow;    // the pattern row as bytes, repeated to nWideWidth pixels, or null
    const BYTE* pWideOpaque; // bits set under the pixels it paints
    int nWideWidth;

    // The mask byte spread over a group of eight pixels' bits.
    template <unsigned nBits>
    void GroupMask(BYTE (&mask)[nBits]) const
    {
        for (int i = 0; i < 8; ++i) {
            if (nMaskRow & (0x80u >> i))
                WritePixelValue(mask, static_cast<std::size_t>(i), nBits, PixelMask(nBits));
        }
    }

    template <unsigned nBits>
    void PatternPixel(int x) const
    {
        const DWORD dwPixel = pPatternRow[x % nPatternWidth];
        if ((nMaskRow & (0x80u >> (x & 7))) != 0 && dwPixel != kNoValue)
            WritePixelValue(pRow, static_cast<std::size_t>(x), nBits, dwPixel);
    }

    // The pattern through the mask, whole groups of eight pixels merged from the wide row.
    template <unsigned nBits>
    void PatternGroups() const
    {
        const int nGroupsFrom = (x1 + 7) / 8;
        const int nGroupsTo = (x2 + 1) / 8;
        if (nGroupsFrom >= nGroupsTo) {
            for (int x = x1; x <= x2; ++x)
                PatternPixel<nBits>(x);
            return;
        }
        for (int x = x1; x < 8 * nGroupsFrom; ++x)
            PatternPixel<nBits>(x);
        BYTE mask[nBits] = {};
        GroupMask<nBits>(mask);
        int nOffset = (8 * nGroupsFrom) % nWideWidth;
        for (int g = nGroupsFrom; g < nGroupsTo; ++g) {
            BYTE* p = pRow + static_cast<std::size_t>(g) * nBits;
            const std::size_t nFrom = static_cast<std::size_t>(nOffset) / 8 * nBits;
            for (unsigned k = 0; k < nBits; ++k) {
                const unsigned nPaint = mask[k] & pWideOpaque[nFrom + k];
                p[k] = static_cast<BYTE>((p[k] & ~nPaint) | (pWideRow[nFrom + k] & nPaint));
            }
            nOffset += 8;
            if (nOffset == nWideWidth)
                nOffset = 0;
        }
        for (int x = 8 * nGroupsTo; x <= x2; ++x)
            PatternPixel<nBits>(x);
    }

    // One value through the mask: the pixels before and after whole groups of eight one by one,
    // each group of eight (nBits bytes, byte-aligned at every depth) merged under the mask byte
    // spread over its pixels' bits.
    template <unsigned nBits>
    void MaskedRun() const
    {
        const auto onePixel = [this](int x) {
            if (nMaskRow & (0x80u >> (x & 7)))
                WritePixelValue(pRow, static_cast<std::size_t>(x), nBits, dwValue);
        };
        const int nGroupsFrom = (x1 + 7) / 8;
        const int nGroupsTo = (x2 + 1) / 8; // one past the last whole group
        if (nGroupsFrom >= nGroupsTo) {
            for (int x = x1; x <= x2; ++x)
                onePixel(x);
            return;
        }
        for (int x = x1; x < 8 * nGroupsFrom; ++x)
            onePixel(x);
        BYTE group[nBits] = {};
        BYTE mask[nBits] = {};
        for (int i = 0; i < 8; ++i)
            WritePixelValue(group, static_cast<std::size_t>(i), nBits, dwValue);
        GroupMask<nBits>(mask);
        for (int g = nGroupsFrom; g < nGroupsTo; ++g) {
            BYTE* p = pRow + static_cast<std::size_t>(g) * nBits;
            for (unsigned k = 0; k < nBits; ++k)
                p[k] = static_cast<BYTE>((p[k] & ~mask[k]) | (group[k] & mask[k]));
        }
        for (int x = 8 * nGroupsTo; x <= x2; ++x)
            onePixel(x);
    }

    template <unsigned nBits>
    void Run() const
    {
        if (pPatternRow == nullptr) {
            MaskedRun<nBits>();
            return;
        }
        if (pWideRow != nullptr) {
            PatternGroups<nBits>();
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
            pValues[static_cast<std::size_t>(py) * static_cast<std::size_t>(m_nPatternWidth) +
                    static_cast<std::size_t>(px)] =
                cr == kNoColor || cr == m_crPatternClear ? kNoValue : run.m_pDib->ColorToValue(cr);
        }
    }
    // The wide rows, for groups of eight pixels at a time; a tile too large for them (or no
    // memory for them) is painted from its values.
    const unsigned nBits = run.m_pDib->GetBitCount();
    const int nWideWidth = m_nPatternWidth / std::gcd(m_nPatternWidth, 8) * 8;
    const std::size_t nRowBytes = static_cast<std::size_t>(nWideWidth) * nBits / 8;
    if (nRowBytes * static_cast<std::size_t>(m_nPatternHeight) > kMaxWideBytes)
        return TRUE;
    BYTE* pWide = run.AllocateWideRows(nWideWidth, m_nPatternHeight, nRowBytes);
    if (pWide == nullptr)
        return TRUE;
    BYTE* pOpaque = pWide + nRowBytes * static_cast<std::size_t>(m_nPatternHeight);
    for (int py = 0; py < m_nPatternHeight; ++py) {
        const DWORD* pRowValues =
            pValues + static_cast<std::size_t>(py) * static_cast<std::size_t>(m_nPatternWidth);
        BYTE* pBytes = pWide + static_cast<std::size_t>(py) * nRowBytes;
        BYTE* pBits = pOpaque + static_cast<std::size_t>(py) * nRowBytes;
        for (int x = 0; x < nWideWidth; ++x) {
            const DWORD dwPixel = pRowValues[x % m_nPatternWidth];
            if (dwPixel == kNoValue)
                continue;
            WritePixelValue(pBytes, static_cast<std::size_t>(x), nBits, dwPixel);
            WritePixelValue(pBits, static_cast<std::size_t>(x), nBits, PixelMask(nBits));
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
    const BYTE* pWideRow = nullptr;
    const BYTE* pWideOpaque = nullptr;
    if (run.m_pPatternValues != nullptr) {
        const std::size_t nPatternY = static_cast<std::size_t>(y % run.m_nPatternHeight);
        pPatternRow =
            run.m_pPatternValues + nPatternY * static_cast<std::size_t>(run.m_nPatternWidth);
        if (run.m_pWideRows != nullptr) {
            pWideRow = run.m_pWideRows + nPatternY * run.m_nWideRowBytes;
            pWideOpaque = run.m_pWideOpaque + nPatternY * run.m_nWideRowBytes;
        }
    }
    const SRowPaint paint{
        dib.GetRow(y),       x1,       x2,          nMaskRow,        dwValue, pPatternRow,
        run.m_nPatternWidth, pWideRow, pWideOpaque, run.m_nWideWidth};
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
