// CFillRun: the limits, the scratch memory, the handled-pixel record and the all-ones stand-in
// of one fill.
#include "fill/FillRun.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr DWORD kNoValue = 0xFFFFFFFF;
constexpr COLORREF kVisitColor = 0x00FFFF00; // cyan
constexpr COLORREF kUpColor = 0x0000FFFF;    // yellow: a skipped segment moving up
constexpr COLORREF kDownColor = 0x00FF0000;  // blue: a skipped segment moving down

// The bits that ColorToValue can set in a 32-bit value of this picture: every channel's byte,
// shifted down by its loss and up by its shift. At most 24 bits.
DWORD ColorBits(const CDibData& dib)
{
    DWORD dwBits = 0;
    for (int nChannel = 0; nChannel < 3; ++nChannel) {
        const WORD wLoss = dib.GetChannelLoss(nChannel);
        const WORD wShift = dib.GetChannelShift(nChannel);
        if (wLoss < 8 && wShift < 32)
            dwBits |= (DWORD{0xFF} >> wLoss) << wShift;
    }
    return dwBits;
}

} // namespace

CFillRun::CFillRun(CDibData& dib, const FillAllocator& allocator)
    : m_pDib(&dib), m_records(allocator), m_sorted(allocator), m_visits(allocator),
      m_allocator(allocator), m_lineIndex(allocator), m_handled(allocator),
      m_patternValues(allocator), m_paint(allocator)
{}

void CFillRun::SetRefresh(CBitmap* pBitmap, HWND hWnd)
{
    m_bSlowFill = TRUE;
    m_pRefreshBitmap = pBitmap;
    m_hRefreshWnd = hWnd;
}

BOOL CFillRun::SetLimits(const RECT* pLimits)
{
    m_nLeft = 0;
    m_nRight = m_pDib->GetWidth() - 1;
    m_nTop = 0;
    m_nBottom = m_pDib->GetHeight() - 1;
    if (pLimits != nullptr) {
        m_nLeft = std::max<int>(m_nLeft, pLimits->left);
        m_nRight = std::min<int>(m_nRight, pLimits->right);
        m_nTop = std::max<int>(m_nTop, pLimits->top);
        m_nBottom = std::min<int>(m_nBottom, pLimits->bottom);
    }
    return m_nLeft <= m_nRight && m_nTop <= m_nBottom;
}

BOOL CFillRun::Prepare(bool bTracking)
{
    const std::size_t nLines = static_cast<std::size_t>(m_nBottom - m_nTop) + 1;
    if (!bTracking) {
        m_ppLineIndex =
            static_cast<LineSegment**>(m_lineIndex.Allocate((nLines + 2) * sizeof(LineSegment*)));
        if (m_ppLineIndex == nullptr)
            return FALSE;
        m_ppLastLine = &m_ppLineIndex[nLines + 1];
        return TRUE;
    }
    m_nHandledWords = (static_cast<std::size_t>(m_nRight - m_nLeft) + 64) / 64;
    m_pHandled = static_cast<std::uint64_t*>(
        m_handled.AllocateUnset(m_nHandledWords * nLines * sizeof(std::uint64_t)));
    if (m_pHandled == nullptr)
        return FALSE;
    m_nHandledLines = nLines;
    m_nReadyFirst = 0;
    m_nReadyCount = 0;
    // Pending records search the lines from m_nTop - 1 to m_nBottom + 1.
    m_pending.Reset(m_allocator, m_nTop - 1, nLines + 2);
    m_sorted.Reset(m_nTop - 1, nLines + 2);
    m_visits.Reset(m_nTop, nLines);
    return TRUE;
}

void CFillRun::PrepareMarks()
{
    m_dwMarkVisit = m_pDib->ColorToValue(kVisitColor);
    m_dwMarkUp = m_pDib->ColorToValue(kUpColor);
    m_dwMarkDown = m_pDib->ColorToValue(kDownColor);
}

DWORD* CFillRun::AllocatePatternValues(int nWidth, int nHeight)
{
    const std::size_t nPixels =
        static_cast<std::size_t>(nWidth) * static_cast<std::size_t>(nHeight);
    auto* pValues = nPixels <= std::size(m_ownValues)
                        ? m_ownValues
                        : static_cast<DWORD*>(m_patternValues.Allocate(nPixels * sizeof(DWORD)));
    m_pPatternValues = pValues;
    m_nPatternWidth = pValues != nullptr ? nWidth : 0;
    m_nPatternHeight = pValues != nullptr ? nHeight : 0;
    return pValues;
}

BYTE* CFillRun::AllocatePaint(std::size_t nRows, std::size_t nBytes)
{
    const std::size_t nTotal = 2 * nRows * (nBytes + kPaintRepeat);
    BYTE* pPaint = m_ownPaint;
    if (nTotal <= sizeof m_ownPaint)
        std::fill(m_ownPaint, m_ownPaint + nTotal, BYTE{0});
    else
        pPaint = static_cast<BYTE*>(m_paint.Allocate(nTotal));
    m_pPaint = pPaint;
    m_nPaintRows = pPaint != nullptr ? nRows : 0;
    m_nPaintBytes = pPaint != nullptr ? nBytes : 0;
    m_nPaintStride = pPaint != nullptr ? nBytes + kPaintRepeat : 0;
    m_bPaintRowsPow2 = (nRows & (nRows - 1)) == 0;
    return pPaint;
}

void CFillRun::MakeReady(std::size_t nLine)
{
    // Lines are cleared a stretch of about kClearBytes at a time, ahead in the direction the
    // ready lines grow (both ways around the first), so that a fill that goes line by line
    // clears in long strides and one that reaches a few lines clears little more than them.
    constexpr std::size_t kClearBytes = std::size_t{16} << 10;
    const std::size_t nStretch =
        std::max<std::size_t>(1, kClearBytes / (m_nHandledWords * sizeof(std::uint64_t)));
    std::size_t nFirst; // the lines to clear: nFirst to nEnd - 1
    std::size_t nEnd;
    if (m_nReadyCount == 0) {
        nFirst = nLine - std::min(nLine, nStretch / 2);
        nEnd = std::min(m_nHandledLines, nLine + 1 + nStretch / 2);
        m_nReadyFirst = nFirst;
    } else if (nLine < m_nReadyFirst) {
        nEnd = m_nReadyFirst;
        nFirst = std::min(nLine, nEnd - std::min(nEnd, nStretch));
        m_nReadyFirst = nFirst;
    } else {
        nFirst = m_nReadyFirst + m_nReadyCount;
        nEnd = std::min(m_nHandledLines, std::max(nLine + 1, nFirst + nStretch));
    }
    std::fill(m_pHandled + nFirst * m_nHandledWords, m_pHandled + nEnd * m_nHandledWords,
              std::uint64_t{0});
    m_nReadyCount += nEnd - nFirst;
}

// Candidate k (k >= 1) is the all-ones value with k's bits cleared, skipping the free bit, a bit
// that no colour sets: so no fill, pattern or marker value is ever a candidate. Of the n + 1
// first candidates one is missing from the n pixels of the limits.
BOOL CFillRun::BeginStandIn()
{
    const DWORD dwColorBits = ColorBits(*m_pDib);
    unsigned nFreeBit = 31;
    while (dwColorBits & (DWORD{1} << nFreeBit))
        --nFreeBit;
    const DWORD dwLow = (DWORD{1} << nFreeBit) - 1;
    const auto candidate = [&](DWORD k) { return ~((k & dwLow) | ((k & ~dwLow) << 1)); };
    const auto candidateOf = [&](DWORD dwValue) {
        const DWORD dwCleared = ~dwValue;
        return (dwCleared & dwLow) |
               (nFreeBit == 31 ? 0 : (dwCleared >> (nFreeBit + 1)) << nFreeBit);
    };

    const std::size_t nPixels = static_cast<std::size_t>(m_nRight - m_nLeft + 1) *
                                static_cast<std::size_t>(m_nBottom - m_nTop + 1);
    CScratchBlock seen(m_allocator);
    auto* pSeen =
        static_cast<BYTE*>(seen.Allocate((nPixels + 1) / 8 + 1)); // bit k - 1: candidate k occurs
    if (pSeen == nullptr)
        return FALSE;
    for (int y = m_nTop; y <= m_nBottom; ++y) {
        for (int x = m_nLeft; x <= m_nRight; ++x) {
            const DWORD dwValue = m_pDib->GetPixelValueUnchecked(x, y);
            if ((dwValue & (DWORD{1} << nFreeBit)) == 0)
                continue;
            const DWORD k = candidateOf(dwValue);
            if (k >= 1 && k - 1 <= nPixels)
                pSeen[(k - 1) / 8] |= static_cast<BYTE>(1u << ((k - 1) % 8));
        }
    }
    DWORD k = 1;
    while (pSeen[(k - 1) / 8] & (1u << ((k - 1) % 8)))
        ++k;
    m_dwStandIn = candidate(k);
    m_bStandIn = TRUE;
    ReplaceValue(kNoValue, m_dwStandIn);
    m_dwRegionValue = m_dwStandIn;
    return TRUE;
}

void CFillRun::ReplaceValue(DWORD dwFrom, DWORD dwTo)
{
    for (int y = m_nTop; y <= m_nBottom; ++y) {
        for (int x = m_nLeft; x <= m_nRight; ++x) {
            if (m_pDib->GetPixelValueUnchecked(x, y) == dwFrom)
                m_pDib->SetPixelValueUnchecked(x, y, dwTo);
        }
    }
}
