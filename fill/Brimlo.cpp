// CBrimlo: the fill itself, the segment records and the all-ones seed.
#include "fill/Brimlo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr DWORD kNoValue = 0xFFFFFFFF;
constexpr COLORREF kVisitColor = 0x00FFFF00; // cyan
constexpr COLORREF kUpColor = 0x0000FFFF;    // yellow: a skipped segment moving up
constexpr COLORREF kDownColor = 0x00FF0000;  // blue: a skipped segment moving down

void* CallocBlock(void*, std::size_t nBytes) { return std::calloc(1, nBytes); }
void FreeBlock(void*, void* pBlock) { std::free(pBlock); }

// One block of scratch memory from a FillAllocator, released when its owner goes.
class CScratchBlock {
public:
    explicit CScratchBlock(const FillAllocator& allocator) : m_allocator(allocator) {}
    ~CScratchBlock() { m_allocator.pfnFree(m_allocator.pContext, m_pBlock); }
    CScratchBlock(const CScratchBlock&) = delete;
    CScratchBlock& operator=(const CScratchBlock&) = delete;

    // A zero-filled block of nBytes, or null.
    void* Allocate(std::size_t nBytes)
    {
        m_pBlock = m_allocator.pfnAllocate(m_allocator.pContext, nBytes);
        return m_pBlock;
    }

private:
    FillAllocator m_allocator;
    void* m_pBlock = nullptr;
};

// The bits that ColorToValue can set in a 32-bit value of this picture: every channel's byte,
// shifted down by its loss and up by its shift. At most 24 bits.
DWORD ColorBits(const CDibData& dib)
{
    if (dib.m_pInfoHeader->biCompression == BI_RGB)
        return 0x00FFFFFF;
    DWORD dwBits = 0;
    for (int i = 0; i < 3; ++i) {
        if (dib.m_wLoss[i] < 8 && dib.m_wShift[i] < 32)
            dwBits |= (DWORD{0xFF} >> dib.m_wLoss[i]) << dib.m_wShift[i];
    }
    return dwBits;
}

int PictureHeight(const BITMAPINFOHEADER& header)
{
    return header.biHeight < 0 ? -header.biHeight : header.biHeight;
}

} // namespace

FillAllocator HeapFillAllocator()
{
    return {CallocBlock, FreeBlock, nullptr};
}

CBrimlo::CBrimlo() : m_allocator(HeapFillAllocator()) {}

CBrimlo::~CBrimlo()
{
    FreeAllRecords();
    m_dib.Destroy();
}

void CBrimlo::SetAllocator(const FillAllocator& allocator)
{
    m_allocator = allocator;
}

// ---- The fill ------------------------------------------------------------------------------

int CBrimlo::FillDib(CDibData& dib, const RECT* pLimits, int x, int y, COLORREF crFill, COLORREF crBorder)
{
    if (dib.m_ppRows == nullptr || dib.m_pInfoHeader == nullptr)
        return -3;
    m_pDib = &dib;
    m_bSlowFill = FALSE;
    bool bWriteBack = false;
    const int nResult = RunFill(pLimits, x, y, crFill, crBorder, bWriteBack);
    m_pDib = nullptr;
    return nResult;
}

int CBrimlo::RunFill(const RECT* pLimits, int x, int y, COLORREF crFill, COLORREF crBorder, bool& bWriteBack)
{
    bWriteBack = false;
    m_dwFillValue = m_pDib->ColorToValue(crFill);
    const DWORD dwBorder = m_pDib->ColorToValue(crBorder);

    m_nVisitListSize = 0;
    m_nMaxStackSize = 0;
    m_nStackSize = 0;
    m_nDirection = 0;
    m_nCurrentLine = 0;
    m_nRevisits = 0;
    m_bOutOfMemory = FALSE;
    m_bTrackVisits = FALSE;
    m_nLastY = -1;

    const DWORD dwSeed = m_pDib->GetPixelValue(x, y);
    if (!ChooseRegion(dwSeed, dwBorder))
        return -1;
    if (!PrimeFreeList())
        return -2;
    const int nResult = FillFromSeed(pLimits, x, y, dwSeed, bWriteBack);
    FreeAllRecords();
    return nResult;
}

BOOL CBrimlo::ChooseRegion(DWORD dwSeed, DWORD dwBorder)
{
    const BOOL bPattern = HasPattern();
    const bool bMask = std::any_of(std::begin(m_mask), std::end(m_mask), [](BYTE b) { return b != 0xFF; });
    m_bPaintPerPixel = bPattern || bMask;
    if (dwBorder != kNoValue) {
        if (dwSeed == dwBorder)
            return FALSE;
        m_dwRegionValue = dwBorder;
        m_bBoundary = TRUE;
        m_bTrackVisits = TRUE;
    } else {
        m_dwRegionValue = dwSeed;
        m_bBoundary = FALSE;
        if (dwSeed == m_dwFillValue && !bPattern)
            return FALSE;
        m_bTrackVisits = m_bPaintPerPixel;
    }
    // Without a pattern only the fill value is ever written; a colour the picture cannot hold
    // would paint nothing.
    return m_dwFillValue != kNoValue || bPattern;
}

int CBrimlo::FillFromSeed(const RECT* pLimits, int x, int y, DWORD dwSeed, bool& bWriteBack)
{
    if (!SetLimits(pLimits) || x < m_nLeft || x > m_nRight || y < m_nTop || y > m_nBottom)
        return -1;

    // The line index, one entry for every line that records can lie on (m_nTop to m_nBottom + 1)
    // and an empty one after them; in tracking mode also one bit per pixel of the limits, set for
    // every run handled.
    CScratchBlock lineIndex(m_allocator);
    CScratchBlock handled(m_allocator);
    const std::size_t nLines = static_cast<std::size_t>(m_nBottom - m_nTop) + 1;
    m_ppLineIndex = static_cast<LineSegment**>(lineIndex.Allocate((nLines + 2) * sizeof(LineSegment*)));
    if (m_ppLineIndex == nullptr)
        return -2;
    m_ppLastLine = &m_ppLineIndex[nLines + 1];
    if (m_bTrackVisits) {
        m_nHandledWords = (static_cast<std::size_t>(m_nRight - m_nLeft) + 64) / 64;
        m_pHandled = static_cast<std::uint64_t*>(handled.Allocate(m_nHandledWords * nLines * sizeof(std::uint64_t)));
        if (m_pHandled == nullptr) {
            m_ppLineIndex = nullptr;
            return -2;
        }
        m_dwMarkVisit = m_pDib->ColorToValue(kVisitColor);
        m_dwMarkUp = m_pDib->ColorToValue(kUpColor);
        m_dwMarkDown = m_pDib->ColorToValue(kDownColor);
    }

    int nResult = -2;
    // A seed of the reserved value: the scans refuse it, so another value stands in for it.
    if (m_bBoundary || dwSeed != kNoValue || BeginStandIn()) {
        bWriteBack = true;
        SweepFrom(x, y);
        if (m_bShowRevisits && m_nRevisits != 0)
            ShowRevisits();
        if (m_bStandIn) {
            ReplaceValue(m_dwStandIn, kNoValue);
            m_bStandIn = FALSE;
        }
        nResult = m_bOutOfMemory ? -2 : 0;
    }
    m_ppLineIndex = nullptr;
    m_ppLastLine = nullptr;
    m_pHandled = nullptr;
    return nResult;
}

// The seed run is found but not painted: the second seed segment, taken first, searches the
// seed line itself, so the loop paints it like any other line.
void CBrimlo::SweepFrom(int x, int y)
{
    const int xl = ScanLeftInside<true>(x, y, m_nLeft) + 1;
    const int xr = ScanRightInside<true>(x, y, m_nRight) - 1;
    if (m_bTrackVisits) {
        PushSegment<true>(xl, xr, y, +1);
        PushSegment<true>(xl, xr, y + 1, -1);
        SweepSegments<true>();
    } else {
        PushSegment<false>(xl, xr, y, +1);
        PushSegment<false>(xl, xr, y + 1, -1);
        SweepSegments<false>();
    }
}

BOOL CBrimlo::SetLimits(const RECT* pLimits)
{
    const BITMAPINFOHEADER& header = *m_pDib->m_pInfoHeader;
    m_nLeft = 0;
    m_nRight = header.biWidth - 1;
    m_nTop = 0;
    m_nBottom = PictureHeight(header) - 1;
    if (pLimits != nullptr) {
        m_nLeft = std::max<int>(m_nLeft, pLimits->left);
        m_nRight = std::min<int>(m_nRight, pLimits->right);
        m_nTop = std::max<int>(m_nTop, pLimits->top);
        m_nBottom = std::min<int>(m_nBottom, pLimits->bottom);
    }
    return m_nLeft <= m_nRight && m_nTop <= m_nBottom;
}

// Each segment taken searches its line under x1..x2. The first run may reach left of x1 and
// right of x2; further runs start inside x1..x2 and may reach right of it. Every run found is
// painted whole and pushed to be searched onwards; a run that overhangs its parent by two
// columns or more also sends a search back to the parent line under the overhang.
template <bool bTracking>
void CBrimlo::SweepSegments()
{
    // Fixed for the whole fill, and held here: the calls into the picture would reload members.
    const int nLeft = m_nLeft, nRight = m_nRight, nTop = m_nTop, nBottom = m_nBottom;
    const bool bSlowFill = m_bSlowFill != FALSE;
    int x1 = 0, x2 = 0, py = 0, dy = 0;
    while (PopSegment<bTracking>(x1, x2, py, dy)) {
        const int line = py + dy;
        m_nDirection = dy;
        m_nCurrentLine = line;
        if (line < nTop || line > nBottom || m_bOutOfMemory)
            continue;
        if constexpr (bTracking) {
            if (IsRevisit(x1, x2, line, dy))
                continue;
        }
        if (bSlowFill && IsEscapeDown())
            break;

        int n = x1;
        int xl = ScanLeftInside<bTracking>(x1, line, nLeft) + 1;
        if (xl <= x1) {
            const int xr = ScanRightInside<bTracking>(x1 + 1, line, nRight) - 1;
            PaintRun<bTracking>(xl, xr, line);
            if (xl < x1 - 1 || xr > x2 + 1) {
                if constexpr (bTracking)
                    PushOverhangs(x1, x2, xl, xr, line, dy);
                else if (xl == x1)
                    PushSegment<false>(x2 + 2, xr, line, -dy);
                else if (xr == x2)
                    PushSegment<false>(xl, x1 - 2, line, -dy);
                else
                    PushSegment<false>(xl, xr, line, -dy);
            }
            PushSegment<bTracking>(xl, xr, line, dy);
            n = xr + 1;
        }
        while (n < x2) {
            xl = ScanRightOutside<bTracking>(n + 1, line, x2);
            if (xl > x2)
                break;
            const int xr = ScanRightInside<bTracking>(xl + 1, line, nRight) - 1;
            PaintRun<bTracking>(xl, xr, line);
            if (xr > x2 + 1) {
                if constexpr (bTracking)
                    PushOverhangs(x1, x2, xl, xr, line, dy);
                else
                    PushSegment<false>(xl, xr, line, -dy);
            }
            PushSegment<bTracking>(xl, xr, line, dy);
            n = xr + 1;
        }
    }
}

// Outside tracking mode the fill is always a same-value fill; inside it either kind. Outside it
// the first two pixels are compared here, as the scan compares them, without its call: in narrow
// corridors most scans stop there. The start then lies in the limits, or one column right of
// them for the right scans, and y in the picture.
template <bool bTracking>
int CBrimlo::ScanLeftInside(int x, int y, int xMin) const
{
    if (bTracking && m_bBoundary)
        return m_pDib->ScanLeftNotEqual(x, y, xMin, m_dwRegionValue);
    if (!bTracking) {
        if (m_pDib->GetPixelValueUnchecked(x, y) != m_dwRegionValue)
            return x;
        if (x == xMin || m_pDib->GetPixelValueUnchecked(x - 1, y) != m_dwRegionValue)
            return x - 1;
    }
    return m_pDib->ScanLeftEqual(x, y, xMin, m_dwRegionValue);
}

template <bool bTracking>
int CBrimlo::ScanRightInside(int x, int y, int xMax) const
{
    if (bTracking && m_bBoundary)
        return m_pDib->ScanRightNotEqual(x, y, xMax, m_dwRegionValue);
    if (!bTracking) {
        if (x > xMax || m_pDib->GetPixelValueUnchecked(x, y) != m_dwRegionValue)
            return x;
        if (x == xMax || m_pDib->GetPixelValueUnchecked(x + 1, y) != m_dwRegionValue)
            return x + 1;
    }
    return m_pDib->ScanRightEqual(x, y, xMax, m_dwRegionValue);
}

template <bool bTracking>
int CBrimlo::ScanRightOutside(int x, int y, int xMax) const
{
    if (bTracking && m_bBoundary)
        return m_pDib->ScanRightEqual(x, y, xMax, m_dwRegionValue);
    if (!bTracking) {
        if (x > xMax || m_pDib->GetPixelValueUnchecked(x, y) == m_dwRegionValue)
            return x;
        if (x == xMax || m_pDib->GetPixelValueUnchecked(x + 1, y) == m_dwRegionValue)
            return x + 1;
    }
    return m_pDib->ScanRightNotEqual(x, y, xMax, m_dwRegionValue);
}

template <bool bTracking>
inline void CBrimlo::PaintRun(int xl, int xr, int y)
{
    if constexpr (bTracking) {
        MarkHandled(xl, xr, y);
        if (xl == xr)
            PaintPixel(xr, y, m_dwFillValue);
        else
            PaintSpan(xl, xr, y, m_dwFillValue);
    } else if (xl == xr) {
        m_pDib->SetPixelValueUnchecked(xr, y, m_dwFillValue);
    } else {
        m_pDib->FillSpan(xl, xr, y, m_dwFillValue);
    }
    if (m_bSlowFill)
        Refresh();
}

// ---- Records -------------------------------------------------------------------------------

// Kept small so that the pushes of the loop can take it inline: the allocation is out of line.
LineSegment* CBrimlo::NewRecord(int x1, int x2, int y, int dy)
{
    LineSegment* p = m_pFreeList;
    if (p != nullptr)
        m_pFreeList = p->pNext;
    else if ((p = AllocateRecord()) == nullptr)
        return nullptr;
    p->x1 = x1;
    p->x2 = x2;
    p->y = y;
    p->dy = dy;
    return p;
}

LineSegment* CBrimlo::AllocateRecord()
{
    auto* p = static_cast<LineSegment*>(m_allocator.pfnAllocate(m_allocator.pContext, sizeof(LineSegment)));
    if (p == nullptr)
        m_bOutOfMemory = TRUE;
    return p;
}

void CBrimlo::FreeRecord(LineSegment* p)
{
    p->pNext = m_pFreeList;
    m_pFreeList = p;
}

template <bool bTracking>
inline void CBrimlo::PushSegment(int x1, int x2, int y, int dy)
{
    LineSegment* p = NewRecord(x1, x2, y, dy);
    if (p == nullptr)
        return;
    if constexpr (bTracking) {
        LinkOrdered(p);
    } else {
        p->pPrev = nullptr;
        p->pNext = m_pLineStack;
        if (m_pLineStack != nullptr)
            m_pLineStack->pPrev = p;
        m_pLineStack = p;
        LineSegment*& pTop = m_ppLineIndex[y - m_nTop];
        p->pLineNext = pTop;
        pTop = p;
    }
    if (++m_nStackSize > m_nMaxStackSize)
        m_nMaxStackSize = m_nStackSize;
}

template <bool bTracking>
inline bool CBrimlo::PopSegment(int& x1, int& x2, int& y, int& dy)
{
    if (m_pLineStack == nullptr)
        return false;
    LineSegment* p;
    if constexpr (bTracking) {
        p = FindSameLineSegment();
        if (p == nullptr)
            p = m_pLineStack;
    } else {
        p = UnindexNextSegment();
    }
    x1 = p->x1;
    x2 = p->x2;
    y = p->y;
    dy = p->dy;
    RemoveSegment(p);
    m_nLastY = y;
    return true;
}

void CBrimlo::RemoveSegment(LineSegment* p)
{
    if (p->pPrev != nullptr)
        p->pPrev->pNext = p->pNext;
    else
        m_pLineStack = p->pNext;
    if (p->pNext != nullptr)
        p->pNext->pPrev = p->pPrev;
    FreeRecord(p);
    --m_nStackSize;
}

LineSegment* CBrimlo::FindSameLineSegment() const
{
    for (LineSegment* p = m_pLineStack->pNext; p != nullptr; p = p->pNext) {
        if (p->y == m_nLastY)
            return p;
    }
    return nullptr;
}

// Outside tracking mode the pending list is last in, first out, so the first record after the
// head on a line is the newest pending record of that line that is not the head; and the head is
// the newest record of its own line. A record found on the last line leaves m_ppLastLine as it is.
inline LineSegment* CBrimlo::UnindexNextSegment()
{
    LineSegment* pHead = m_pLineStack;
    LineSegment*& pNewest = *m_ppLastLine;
    if (pNewest != pHead && pNewest != nullptr) {
        LineSegment* p = pNewest;
        pNewest = p->pLineNext;
        return p;
    }
    if (pNewest == pHead && pHead->pLineNext != nullptr) {
        LineSegment* p = pHead->pLineNext;
        pHead->pLineNext = p->pLineNext;
        return p;
    }
    m_ppLastLine = &m_ppLineIndex[pHead->y - m_nTop];
    *m_ppLastLine = pHead->pLineNext;
    return pHead;
}

void CBrimlo::LinkOrdered(LineSegment* p)
{
    LineSegment* pBefore = nullptr;
    LineSegment* pAt = m_pLineStack;
    while (pAt != nullptr && pAt->x1 < p->x1) {
        pBefore = pAt;
        pAt = pAt->pNext;
    }
    p->pPrev = pBefore;
    p->pNext = pAt;
    if (pAt != nullptr)
        pAt->pPrev = p;
    if (pBefore != nullptr)
        pBefore->pNext = p;
    else
        m_pLineStack = p;
}

BOOL CBrimlo::PrimeFreeList()
{
    auto* p = static_cast<LineSegment*>(m_allocator.pfnAllocate(m_allocator.pContext, sizeof(LineSegment)));
    if (p == nullptr)
        return FALSE;
    FreeRecord(p);
    return TRUE;
}

void CBrimlo::FreeChain(LineSegment*& pHead)
{
    while (LineSegment* p = pHead) {
        pHead = p->pNext;
        m_allocator.pfnFree(m_allocator.pContext, p);
    }
}

void CBrimlo::FreeAllRecords()
{
    FreeChain(m_pFreeList);
    FreeChain(m_pLineStack);
    FreeChain(m_pVisitList);
    m_pVisitTail = nullptr;
}

template void CBrimlo::PushSegment<true>(int, int, int, int);
template int CBrimlo::ScanRightInside<true>(int, int, int) const;
template int CBrimlo::ScanRightOutside<true>(int, int, int) const;

// ---- The all-ones seed ---------------------------------------------------------------------

// Candidate k (k >= 1) is the all-ones value with k's bits cleared, skipping bit f, a bit that
// no colour sets: so no fill, pattern or marker value is ever a candidate. Of the n + 1 first
// candidates one is missing from the n pixels of the limits.
BOOL CBrimlo::BeginStandIn()
{
    CDibData& dib = *m_pDib;
    const DWORD dwColorBits = ColorBits(dib);
    unsigned f = 31;
    while (dwColorBits & (DWORD{1} << f))
        --f;
    const DWORD dwLow = (DWORD{1} << f) - 1;
    const auto candidate = [&](DWORD k) { return ~((k & dwLow) | ((k & ~dwLow) << 1)); };
    const auto index = [&](DWORD dwValue) {
        const DWORD q = ~dwValue;
        return (q & dwLow) | (f == 31 ? 0 : (q >> (f + 1)) << f);
    };

    const std::size_t nPixels = static_cast<std::size_t>(m_nRight - m_nLeft + 1) * static_cast<std::size_t>(m_nBottom - m_nTop + 1);
    CScratchBlock seen(m_allocator);
    auto* pSeen = static_cast<BYTE*>(seen.Allocate((nPixels + 1) / 8 + 1)); // bit k - 1: candidate k occurs
    if (pSeen == nullptr)
        return FALSE;
    for (int y = m_nTop; y <= m_nBottom; ++y) {
        const BYTE* pRow = dib.m_ppRows[y];
        for (int x = m_nLeft; x <= m_nRight; ++x) {
            DWORD dwValue;
            std::memcpy(&dwValue, pRow + 4 * static_cast<std::size_t>(x), sizeof dwValue);
            if ((dwValue & (DWORD{1} << f)) == 0)
                continue;
            const DWORD k = index(dwValue);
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

void CBrimlo::ReplaceValue(DWORD dwFrom, DWORD dwTo)
{
    for (int y = m_nTop; y <= m_nBottom; ++y) {
        BYTE* pRow = m_pDib->m_ppRows[y];
        for (int x = m_nLeft; x <= m_nRight; ++x) {
            BYTE* pPixel = pRow + 4 * static_cast<std::size_t>(x);
            DWORD dwValue;
            std::memcpy(&dwValue, pPixel, sizeof dwValue);
            if (dwValue == dwFrom)
                std::memcpy(pPixel, &dwTo, sizeof dwTo);
        }
    }
}
