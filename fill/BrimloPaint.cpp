// CBrimlo: what each region pixel is painted with (the fill value, the 8x8 mask, the tiled
// pattern and its transparent colour), and the settings behind it.
#include "fill/Brimlo.h"

#include "dib/DibQuantizer.h"
#include "fill/FillRun.h"
#include "fill/TablePaint.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/PixelFormat.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <type_traits>

namespace {

constexpr COLORREF kNoColor = 0xFFFFFFFF;
constexpr DWORD kNoValue = 0xFFFFFFFF;
// The most the paint tables of a pattern may take.
constexpr std::size_t kMaxPaintBytes = std::size_t{16} << 20;

// Merges a block of N bytes (1, 4, 8 or 16) at pRow with the values and paint bits at pValues
// and pPaint. A block merged twice gives what it gave once.
template <std::size_t N>
void MergeBlock(BYTE* pRow, const BYTE* pValues, const BYTE* pPaint)
{
    if constexpr (N == 16) {
        auto* p = reinterpret_cast<__m128i*>(pRow);
        const __m128i d = _mm_loadu_si128(p);
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pValues));
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pPaint));
        _mm_storeu_si128(p, _mm_xor_si128(d, _mm_and_si128(_mm_xor_si128(d, v), m)));
    } else {
        using Word = std::conditional_t<N == 8, std::uint64_t,
                                        std::conditional_t<N == 4, std::uint32_t, BYTE>>;
        Word d, v, m;
        std::memcpy(&d, pRow, N);
        std::memcpy(&v, pValues, N);
        std::memcpy(&m, pPaint, N);
        d = static_cast<Word>(MergeBits<Word>(d, v, m));
        std::memcpy(pRow, &d, N);
    }
}

// Merges the whole bytes b..nEnd - 1 of pRow with one phase row of the paint tables (row byte i
// goes with table byte i % nBytes; each table runs on for CFillRun::kPaintRepeat bytes past its
// nBytes, so any read of up to that many bytes from an offset within nBytes stays in it). Short
// stretches take two blocks that may overlap; long ones 16-byte blocks, their last one ending at
// nEnd; a table that repeats every eight pixels or every word is held in registers.
template <unsigned nBits>
void MergeWholeBytes(BYTE* pRow, std::size_t b, std::size_t nEnd, const BYTE* pValues,
                     const BYTE* pPaint, std::size_t nBytes)
{
    if (b >= nEnd)
        return;
    std::size_t nOffset = b % nBytes;
    const std::size_t n = nEnd - b;
    const auto merge = [&](auto size, std::size_t i, std::size_t o) {
        MergeBlock<decltype(size)::value>(pRow + i, pValues + o, pPaint + o);
    };
    using One = std::integral_constant<std::size_t, 1>;
    using Four = std::integral_constant<std::size_t, 4>;
    using Eight = std::integral_constant<std::size_t, 8>;
    using Sixteen = std::integral_constant<std::size_t, 16>;
    if (n < 16) {
        if (n >= 8) {
            merge(Eight{}, b, nOffset);
            merge(Eight{}, nEnd - 8, nOffset + n - 8);
        } else if (n >= 4) {
            merge(Four{}, b, nOffset);
            merge(Four{}, nEnd - 4, nOffset + n - 4);
        } else {
            for (std::size_t k = 0; k < n; ++k)
                merge(One{}, b + k, nOffset + k);
        }
        return;
    }
    // The usual tables (a mask, a tile eight pixels wide) repeat every eight pixels or every
    // word: stretches of 16-byte blocks, one period of the table's blocks held in registers.
    constexpr std::size_t kPeriod = nBits > 8 ? nBits : 8;
    constexpr std::size_t kBase = std::lcm(kPeriod, std::size_t{16});
    constexpr std::size_t kStretch = kBase * ((64 + kBase - 1) / kBase); // 64 or 96 bytes
    static_assert(kBase <= CFillRun::kPaintRepeat);
    if (nBytes == kPeriod && n >= kStretch) {
        constexpr std::size_t kBlocks = kBase / 16;
        __m128i values[kBlocks], paint[kBlocks];
        for (std::size_t k = 0; k < kBlocks; ++k) {
            values[k] =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(pValues + nOffset + 16 * k));
            paint[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pPaint + nOffset + 16 * k));
        }
        // Whole periods leave the offset where it was.
        for (; nEnd - b >= kStretch; b += kStretch) {
            for (std::size_t k = 0; k < kStretch / 16; ++k) {
                auto* p = reinterpret_cast<__m128i*>(pRow + b + 16 * k);
                const __m128i d = _mm_loadu_si128(p);
                _mm_storeu_si128(
                    p, _mm_xor_si128(d, _mm_and_si128(_mm_xor_si128(d, values[k % kBlocks]),
                                                      paint[k % kBlocks])));
            }
        }
        if (b == nEnd)
            return;
        if (nEnd - b < 16) { // the last block ends at nEnd, over bytes already painted
            const std::size_t nBack = 16 - (nEnd - b);
            merge(Sixteen{}, nEnd - 16, nOffset + nBytes * ((nBack + nBytes - 1) / nBytes) - nBack);
            return;
        }
    }
    for (;;) {
        merge(Sixteen{}, b, nOffset);
        const std::size_t nLeft = nEnd - b - 16;
        if (nLeft == 0)
            return;
        const std::size_t nAdvance = nLeft < 16 ? nLeft : 16;
        b += nAdvance;
        nOffset += nAdvance;
        while (nOffset >= nBytes)
            nOffset -= nBytes;
    }
}

// Paints pixels x1..x2 of pRow from one phase row of the paint tables (values at pPhase, paint
// bits nStride bytes on; row byte b goes with table byte b % nBytes, a multiple of 8): the
// sub-byte pixels at the ends through their own bits, the whole bytes between through
// MergeWholeBytes.
template <unsigned nBits>
void PaintFromTables(BYTE* pRow, int x1, int x2, const BYTE* pPhase, std::size_t nBytes,
                     std::size_t nStride)
{
    const BYTE* pPaint = pPhase + nStride;
    const std::size_t nFirstBit = static_cast<std::size_t>(x1) * nBits;
    const std::size_t nEndBit = (static_cast<std::size_t>(x2) + 1) * nBits;
    std::size_t b = nFirstBit / 8;
    const std::size_t nWholeEnd = nEndBit / 8; // one past the last byte painted whole
    if constexpr (nBits < 8) {
        const auto mergeByte = [&](std::size_t i, unsigned nBitsOf) {
            const std::size_t o = i % nBytes;
            pRow[i] =
                static_cast<BYTE>(MergeBits<unsigned>(pRow[i], pPhase[o], pPaint[o] & nBitsOf));
        };
        const unsigned nHeadBits = 0xFFu >> (nFirstBit % 8);
        const unsigned nTailBits = (0xFF00u >> (nEndBit % 8)) & 0xFFu;
        if (b == nWholeEnd) { // one byte, in part
            mergeByte(b, nHeadBits & nTailBits);
            return;
        }
        if (nHeadBits != 0xFFu)
            mergeByte(b++, nHeadBits);
        if (nTailBits != 0)
            mergeByte(nWholeEnd, nTailBits);
    }
    MergeWholeBytes<nBits>(pRow, b, nWholeEnd, pPhase, pPaint, nBytes);
}

// The rows of the mask repeat every this many rows (1, 2, 4 or 8).
int MaskPeriod(const BYTE (&mask)[8])
{
    int nPeriod = 8;
    while (nPeriod > 1 && std::equal(mask, mask + nPeriod / 2, mask + nPeriod / 2))
        nPeriod /= 2;
    return nPeriod;
}

} // namespace

BOOL CBrimlo::PreparePattern()
{
    CFillRun& run = *m_pRun;
    DWORD* pValues = run.AllocatePatternValues(m_nPatternWidth, m_nPatternHeight);
    if (pValues == nullptr)
        return FALSE;
    // Tiles repeat a few colours: the last kKept colours converted are looked up before a
    // colour is converted (a search of the picture's table at 8 bits or less).
    constexpr std::size_t kKept = 16;
    COLORREF crKept[kKept];
    DWORD dwKept[kKept];
    std::size_t nKept = 0;
    std::size_t nNext = 0; // the entry the next conversion replaces once all are taken
    for (int py = 0; py < m_nPatternHeight; ++py) {
        for (int px = 0; px < m_nPatternWidth; ++px) {
            const COLORREF cr = PatternColor(px, py);
            const COLORREF* const pFound = std::find(crKept, crKept + nKept, cr);
            if (pFound != crKept + nKept) {
                *pValues++ = dwKept[pFound - crKept];
                continue;
            }
            const DWORD dwValue =
                cr == kNoColor || cr == m_crPatternClear ? kNoValue : run.m_pDib->ColorToValue(cr);
            crKept[nNext] = cr;
            dwKept[nNext] = dwValue;
            nNext = (nNext + 1) % kKept;
            nKept = std::max(nKept, nNext == 0 ? kKept : nNext);
            *pValues++ = dwValue;
        }
    }
    return TRUE;
}

BOOL CBrimlo::PreparePaint()
{
    CFillRun& run = *m_pRun;
    const bool bPattern = HasPattern() != FALSE;
    if (bPattern && !PreparePattern())
        return FALSE;
    // A phase row spans whole words of a row, whole groups of eight mask columns and whole
    // tiles; there is one for every line until the mask's rows and the tile's repeat together.
    const unsigned nBits = run.m_pDib->GetBitCount();
    const std::size_t nTileWidth = bPattern ? static_cast<std::size_t>(run.m_nPatternWidth) : 1;
    const std::size_t nTileHeight = bPattern ? static_cast<std::size_t>(run.m_nPatternHeight) : 1;
    const std::size_t nWordPixels = 64 / std::gcd(64u, nBits);
    const std::size_t nWidth = std::lcm(std::lcm(std::size_t{8}, nTileWidth), nWordPixels);
    const std::size_t nRows = std::lcm(static_cast<std::size_t>(MaskPeriod(m_mask)), nTileHeight);
    const std::size_t nBytes = nWidth * nBits / 8;
    // Too large, or no memory for them: the pattern is painted from its values. A mask's tables
    // are always had: they take at most 8 rows of 2 x (32 + CFillRun::kPaintRepeat) bytes.
    const std::size_t nStride = nBytes + CFillRun::kPaintRepeat;
    if (2 * nRows * nStride > kMaxPaintBytes)
        return TRUE;
    BYTE* pTables = run.AllocatePaint(nRows, nBytes);
    if (pTables == nullptr)
        return TRUE;
    for (std::size_t r = 0; r < nRows; ++r) {
        BYTE* pPhase = pTables + r * 2 * nStride;
        const unsigned nMaskRow = m_mask[r % 8];
        const DWORD* pTileRow =
            bPattern ? run.m_pPatternValues + (r % nTileHeight) * nTileWidth : nullptr;
        for (std::size_t x = 0; x < nWidth; ++x) {
            const DWORD dwValue = bPattern ? pTileRow[x % nTileWidth] : run.m_dwFillValue;
            if ((nMaskRow & (0x80u >> (x & 7))) == 0 || dwValue == kNoValue)
                continue;
            WritePixelValue(pPhase, x, nBits, dwValue);
            WritePixelValue(pPhase + nStride, x, nBits, PixelMask(nBits));
        }
        // Each table runs on past its period, repeating it.
        for (BYTE* pTable : {pPhase, pPhase + nStride}) {
            for (std::size_t i = nBytes; i < nStride; ++i)
                pTable[i] = pTable[i - nBytes];
        }
    }
    return TRUE;
}

void CBrimlo::PaintPixel(int x, int y)
{
    const CFillRun& run = *m_pRun;
    if (!run.m_bPaintPerPixel) {
        run.m_pDib->SetPixelValueUnchecked(x, y, run.m_dwFillValue);
        return;
    }
    if (run.m_pPaint == nullptr) { // a pattern without tables
        PaintSpan(x, x, y);
        return;
    }
    CDibData& dib = *run.m_pDib;
    BYTE* pRow = dib.GetRow(y);
    const BYTE* pPhase = run.PaintRow(y);
    const std::size_t nBytes = run.m_nPaintBytes;
    const std::size_t nStride = run.m_nPaintStride;
    switch (dib.GetBitCount()) {
    case 1: PaintPixelFromTables<1>(pRow, x, pPhase, nBytes, nStride); break;
    case 2: PaintPixelFromTables<2>(pRow, x, pPhase, nBytes, nStride); break;
    case 4: PaintPixelFromTables<4>(pRow, x, pPhase, nBytes, nStride); break;
    case 8: PaintPixelFromTables<8>(pRow, x, pPhase, nBytes, nStride); break;
    case 16: PaintPixelFromTables<16>(pRow, x, pPhase, nBytes, nStride); break;
    case 24: PaintPixelFromTables<24>(pRow, x, pPhase, nBytes, nStride); break;
    default: PaintPixelFromTables<32>(pRow, x, pPhase, nBytes, nStride); break;
    }
}

void CBrimlo::PaintSpan(int x1, int x2, int y)
{
    const CFillRun& run = *m_pRun;
    CDibData& dib = *run.m_pDib;
    const unsigned nMaskRow = m_mask[y & 7];
    if (!run.m_bPaintPerPixel || (nMaskRow == 0xFF && run.m_pPatternValues == nullptr)) {
        dib.FillSpan(x1, x2, y, run.m_dwFillValue);
        return;
    }
    if (nMaskRow == 0)
        return;
    BYTE* pRow = dib.GetRow(y);
    if (run.m_pPaint != nullptr) {
        const BYTE* pPhase = run.PaintRow(y);
        const std::size_t nBytes = run.m_nPaintBytes;
        const std::size_t nStride = run.m_nPaintStride;
        switch (dib.GetBitCount()) {
        case 1: PaintFromTables<1>(pRow, x1, x2, pPhase, nBytes, nStride); break;
        case 2: PaintFromTables<2>(pRow, x1, x2, pPhase, nBytes, nStride); break;
        case 4: PaintFromTables<4>(pRow, x1, x2, pPhase, nBytes, nStride); break;
        case 8: PaintFromTables<8>(pRow, x1, x2, pPhase, nBytes, nStride); break;
        case 16: PaintFromTables<16>(pRow, x1, x2, pPhase, nBytes, nStride); break;
        case 24: PaintFromTables<24>(pRow, x1, x2, pPhase, nBytes, nStride); break;
        default: PaintFromTables<32>(pRow, x1, x2, pPhase, nBytes, nStride); break;
        }
        return;
    }
    // A pattern without tables: pixel by pixel from its values.
    const unsigned nBits = dib.GetBitCount();
    const int nWidth = run.m_nPatternWidth;
    const DWORD* pTileRow =
        run.m_pPatternValues +
        static_cast<std::size_t>(y % run.m_nPatternHeight) * static_cast<std::size_t>(nWidth);
    int px = x1 % nWidth;
    for (int x = x1; x <= x2; ++x) {
        const DWORD dwValue = pTileRow[px];
        if ((nMaskRow & (0x80u >> (x & 7))) != 0 && dwValue != kNoValue)
            WritePixelValue(pRow, static_cast<std::size_t>(x), nBits, dwValue);
        if (++px == nWidth)
            px = 0;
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
