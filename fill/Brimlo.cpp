// CBrimlo: the fill itself and the segment records.
#include "fill/Brimlo.h"

#include "dib/RowSpans.h"
#include "fill/FillRun.h"
#include "fill/RowProbe.h"
#include "fill/TablePaint.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <type_traits>

namespace {

constexpr DWORD kNoValue = 0xFFFFFFFF;
// Tracking mode: a pending list that grows to this length is searched through CSortedPending
// if it is sorted then, and walked again once it is shorter than kSortedDropBelow (a walk of a
// few records costs less than their chains); the trees wait for CPendingIndex::kBuildAt, as
// they cost more to keep.
constexpr DWORD kSortedAt = 8;
constexpr DWORD kSortedDropBelow = 4;

void* CallocBlock(void*, std::size_t nBytes) { return std::calloc(1, nBytes); }
void FreeBlock(void*, void* pBlock) { std::free(pBlock); }
void* MallocBlock(void*, std::size_t nBytes) { return std::malloc(nBytes); }

// An exact solid fill's scan of a row at the picture's depth: the first pixel that differs from
// (bEqual) or equals the region value, from x towards the bound, or the bound + 1 (right) or - 1
// (left) when none does; a start beyond the bound is returned as it is (bStartIn: the start lies
// within it). The first two pixels are compared inline, where most scans of narrow regions stop,
// then one window of the probe where it fits; a longer run calls the row's scan, which
// prefetches the bytes nRowStep after and before the ones it reads.
template <unsigned kBits, bool bRight, bool bEqual, bool bStartIn = false>
inline int ScanAtDepth(const BYTE* pRow, DWORD dwRegion, const CRowProbe<kBits>& probe, int x,
                       int nBound, std::ptrdiff_t nRowStep)
{
    using Spans = CRowSpans<kBits>;
    constexpr int nStep = bRight ? 1 : -1;
    const auto beyond = [nBound](int n) { return bRight ? n > nBound : n < nBound; };
    for (int nDirect = 0; nDirect < 2; ++nDirect, x += nStep) {
        if ((!(bStartIn && nDirect == 0) && beyond(x)) ||
            (ReadPixelValueAt<kBits>(pRow, static_cast<std::size_t>(x)) == dwRegion) != bEqual)
            return x;
    }
    if (beyond(x))
        return x;
    if constexpr (CRowProbe<kBits>::kWindows && !bEqual) {
        if (bRight ? probe.FitsRight(x) : probe.FitsLeft(x)) {
            bool bStop = false;
            const int n = bRight ? probe.template Right<bEqual>(pRow, x, bStop)
                                 : probe.template Left<bEqual>(pRow, x, bStop);
            if (beyond(n))
                return nBound + nStep;
            if (bStop)
                return n;
            x = n;
        }
    }
    constexpr auto scan = bRight ? (bEqual ? Spans::ScanRightEqual : Spans::ScanRightNotEqual)
                                 : (bEqual ? Spans::ScanLeftEqual : Spans::ScanLeftNotEqual);
    const int nFound = scan(pRow, dwRegion, x, nBound, nRowStep);
    return nFound < 0 ? nBound + nStep : nFound;
}

} // namespace

FillAllocator HeapFillAllocator() { return {CallocBlock, FreeBlock, nullptr, MallocBlock}; }

CBrimlo::CBrimlo() : m_allocator(HeapFillAllocator()) {}

CBrimlo::~CBrimlo()
{
    FreeAllRecords();
    m_dib.Destroy();
}

void CBrimlo::SetAllocator(const FillAllocator& allocator) { m_allocator = allocator; }

BOOL CBrimlo::SetTolerance(int nTolerance)
{
    if (nTolerance < 0 || nTolerance > 255)
        return FALSE;
    m_nTolerance = nTolerance;
    return TRUE;
}

int CBrimlo::GetTolerance() const { return m_nTolerance; }

BOOL CBrimlo::SetConnectivity(int nConnectivity)
{
    if (nConnectivity != 4 && nConnectivity != 8)
        return FALSE;
    m_nConnectivity = nConnectivity;
    return TRUE;
}

int CBrimlo::GetConnectivity() const { return m_nConnectivity; }

// ---- The fill ------------------------------------------------------------------------------

int CBrimlo::FillDib(CDibData& dib, const RECT* pLimits, int x, int y, COLORREF crFill,
                     COLORREF crBorder)
{
    if (!dib.HasRows())
        return Unreadable;
    CFillRun run(dib, m_allocator);
    return RunFill(run, pLimits, x, y, crFill, crBorder);
}

int CBrimlo::RunFill(CFillRun& run, const RECT* pLimits, int x, int y, COLORREF crFill,
                     COLORREF crBorder)
{
    m_pRun = &run;
    const int nResult = BeginFill(pLimits, x, y, crFill, crBorder);
    FreeAllRecords();
    m_pRun = nullptr;
    return nResult;
}

int CBrimlo::BeginFill(const RECT* pLimits, int x, int y, COLORREF crFill, COLORREF crBorder)
{
    CFillRun& run = *m_pRun;
    // The fill value as the pixel stores it, so that no fill paints without changing what it
    // compares.
    run.m_dwFillValue = run.m_pDib->StoredValue(run.m_pDib->ColorToValue(crFill));
    const DWORD dwBorder = run.m_pDib->ColorToValue(crBorder);

    m_nVisitListSize = 0;
    m_nMaxStackSize = 0;
    m_nStackSize = 0;
    m_nDirection = 0;
    m_nCurrentLine = 0;
    m_nRevisits = 0;
    m_bOutOfMemory = FALSE;
    m_bTrackVisits = FALSE;
    m_nLastY = -1;

    const DWORD dwSeed = run.m_pDib->GetPixelValue(x, y);
    if (!ChooseRegion(dwSeed, dwBorder))
        return NothingToFill;
    if (!PrimeFreeList())
        return OutOfMemory;
    return FillFromSeed(pLimits, x, y, dwSeed);
}

BOOL CBrimlo::ChooseRegion(DWORD dwSeed, DWORD dwBorder)
{
    CFillRun& run = *m_pRun;
    const BOOL bPattern = HasPattern();
    const bool bMask =
        std::any_of(std::begin(m_mask), std::end(m_mask), [](BYTE b) { return b != 0xFF; });
    run.m_bPaintPerPixel = bPattern || bMask;
    if (m_nTolerance > 0) {
        // The reference colour is the seed's or the border value's as GetPixel reads it. When
        // painted pixels can still be region pixels (the fill value is one, or a mask or a
        // pattern is in force) only the handled bits of tracking mode keep the fill finite;
        // otherwise every painted pixel leaves the region, as in an exact same-value fill.
        const bool bBoundary = dwBorder != kNoValue;
        const CDibData& dib = *run.m_pDib;
        run.m_region.Prepare(dib, dib.ValueToColor(bBoundary ? dwBorder : dwSeed), m_nTolerance,
                             bBoundary);
        run.m_bTolerance = TRUE;
        run.m_bBoundary = bBoundary;
        run.m_dwRegionValue = bBoundary ? dwBorder : dwSeed;
        m_bTrackVisits = run.m_bPaintPerPixel || run.m_region.IsInside(run.m_dwFillValue);
        if (!run.m_region.IsInside(dwSeed))
            return FALSE;
    } else if (dwBorder != kNoValue) {
        if (dwSeed == dwBorder)
            return FALSE;
        run.m_dwRegionValue = dwBorder;
        run.m_bBoundary = TRUE;
        m_bTrackVisits = TRUE;
    } else {
        run.m_dwRegionValue = dwSeed;
        run.m_bBoundary = FALSE;
        if (dwSeed == run.m_dwFillValue && !bPattern)
            return FALSE;
        m_bTrackVisits = run.m_bPaintPerPixel;
    }
    // Without a pattern only the fill value is ever written; a colour the picture cannot hold
    // would paint nothing.
    return run.m_dwFillValue != kNoValue || bPattern;
}

int CBrimlo::FillFromSeed(const RECT* pLimits, int x, int y, DWORD dwSeed)
{
    CFillRun& run = *m_pRun;
    if (!run.SetLimits(pLimits) || x < run.m_nLeft || x > run.m_nRight || y < run.m_nTop ||
        y > run.m_nBottom)
        return NothingToFill;
    if (!run.Prepare(m_bTrackVisits != FALSE) || (run.m_bPaintPerPixel && !PreparePaint()))
        return OutOfMemory;
    // A seed of the reserved value: the scans refuse it, so another value stands in for it.
    if (!run.m_bBoundary && !run.m_bTolerance && dwSeed == kNoValue && !run.BeginStandIn())
        return OutOfMemory;
    run.m_bPainted = true;
    SweepFrom(x, y);
    if (m_bShowRevisits && m_nRevisits != 0) {
        run.PrepareMarks();
        ShowRevisits();
    }
    if (run.m_bStandIn) {
        run.ReplaceValue(run.m_dwStandIn, kNoValue);
        run.m_bStandIn = FALSE;
    }
    return m_bOutOfMemory ? OutOfMemory : Filled;
}

// The seed run is found but not painted: the second seed segment, taken first, searches the
// seed line itself, so the loop paints it like any other line.
void CBrimlo::SweepFrom(int x, int y)
{
    const bool bTolerance = m_pRun->m_bTolerance != FALSE;
    const int nLeft = m_pRun->m_nLeft, nRight = m_pRun->m_nRight;
    const int xl =
        (bTolerance ? ScanLeftInside<true, true>(x, y, nLeft) : ScanLeftInside<true>(x, y, nLeft)) +
        1;
    const int xr = (bTolerance ? ScanRightInside<true, true>(x, y, nRight)
                               : ScanRightInside<true>(x, y, nRight)) -
                   1;
    const bool bEight = m_nConnectivity == 8;
    if (m_bTrackVisits) {
        PushSegment<true>(xl, xr, y, +1);
        PushSegment<true>(xl, xr, y + 1, -1);
        if (bTolerance && bEight)
            SweepSegments<true, true, true>();
        else if (bTolerance)
            SweepSegments<true, false, true>();
        else if (bEight)
            SweepAtDepth<true, true>();
        else
            SweepAtDepth<true, false>();
    } else {
        PushSegment<false>(xl, xr, y, +1);
        PushSegment<false>(xl, xr, y + 1, -1);
        if (bTolerance && bEight)
            SweepSegments<false, true, true>();
        else if (bTolerance)
            SweepSegments<false, false, true>();
        else if (bEight)
            SweepAtDepth<false, true>();
        else
            SweepAtDepth<false, false>();
    }
}

// An exact fill works at the picture's depth, its rows read inline (and, outside tracking mode,
// painted inline).
template <bool bTracking, bool bEight>
void CBrimlo::SweepAtDepth()
{
    // Slow draw is rare: the loops of the other fills do without its tests.
    if (m_pRun->m_bSlowFill) {
        SweepSegments<bTracking, bEight, false>();
        return;
    }
    switch (m_pRun->m_pDib->GetBitCount()) {
    case 1: SweepSegments<bTracking, bEight, false, 1>(); break;
    case 2: SweepSegments<bTracking, bEight, false, 2>(); break;
    case 4: SweepSegments<bTracking, bEight, false, 4>(); break;
    case 8: SweepSegments<bTracking, bEight, false, 8>(); break;
    case 16: SweepSegments<bTracking, bEight, false, 16>(); break;
    case 24: SweepSegments<bTracking, bEight, false, 24>(); break;
    case 32: SweepSegments<bTracking, bEight, false, 32>(); break;
    default: SweepSegments<bTracking, bEight, false>(); break;
    }
}

// Each segment taken searches its line under x1..x2, widened by a column on each side when
// 8-connected (within the limits). The first run may reach left of the searched columns and right
// of them; further runs start inside them and may reach right of them. Every run found is painted
// whole and pushed to be searched onwards; a run that reaches a parent line column that neither
// the parent nor its ends cover (4-connected: it overhangs by two columns or more; 8-connected,
// where its corners reach one column further: by one or more) also sends a search back to the
// parent line under the overhang. In tracking mode with 8-connectivity or a tolerance a search
// that meets a run painted already (8-connected, the widened columns reach the pixels beside a
// segment's own) leaves it alone: its own segments search around it, and a run of region pixels
// is handled whole or not at all, so nothing is painted twice.
template <bool bTracking, bool bEight, bool bTolerance, unsigned kBits>
void CBrimlo::SweepSegments()
{
    // Fixed for the whole fill, and held here: the calls into the picture would reload them.
    CFillRun& run = *m_pRun;
    const int nLeft = run.m_nLeft, nRight = run.m_nRight, nTop = run.m_nTop,
              nBottom = run.m_nBottom;
    // A slow fill of an exact solid fill runs with kBits 0.
    const bool bSlowFill = kBits == 0 && run.m_bSlowFill != FALSE;
    const DWORD dwRegion = run.m_dwRegionValue, dwFill = run.m_dwFillValue;
    // An exact fill of tracking mode takes the pixels that differ from the border value.
    const bool bBoundary = bTracking && !bTolerance && run.m_bBoundary != FALSE;
    LineSegment** const ppLineIndex = run.m_ppLineIndex;
    constexpr bool bSkipHandled = bTracking && (bEight || bTolerance);
    // Outside tracking mode the pending list, the spare records and the counters live here during
    // the loop, as every pixel written could alias them; store() puts them back before a refresh
    // can look at them, and at the end.
    LineSegment* pStack = m_pLineStack;
    // Tracking mode: the segment taken last while it still stands in a sorted list (see
    // PopSegment); every use of the list but the push that replaces it unlinks it first.
    std::conditional_t<bTracking, LineSegment*, std::nullptr_t> pKept = nullptr;
    LineSegment* pFree = m_pFreeList;
    LineSegment** ppLastLine = run.m_ppLastLine;
    DWORD nSize = m_nStackSize, nMaxSize = m_nMaxStackSize;
    // The segment taken last; nLine, the line it searches, is kept for the reads through CDibData.
    int x1 = 0, x2 = 0, py = m_nLastY, dy = m_nDirection, nLine = m_nCurrentLine;
    // The lines a segment taken is worked on, from nTop; none once a push has found no record
    // (m_bOutOfMemory), so that what is pending drains unworked.
    unsigned nWorkLines = m_bOutOfMemory ? 0u : static_cast<unsigned>(nBottom - nTop + 1);
    const auto store = [&]() __attribute__((always_inline))
    {
        if constexpr (!bTracking) {
            m_pLineStack = pStack;
            m_pFreeList = pFree;
            run.m_ppLastLine = ppLastLine;
            m_nStackSize = nSize;
            m_nMaxStackSize = nMaxSize;
            m_nLastY = py;
            m_nDirection = dy;
            if (dy != 0)
                m_nCurrentLine = py + dy;
        } else if constexpr (kBits != 0) {
            // Without slow draw nothing looks at the last segment's line and direction before
            // the loop ends.
            m_nDirection = dy;
            if (dy != 0)
                m_nCurrentLine = py + dy;
        }
    };
    // Last in, first out; the record is also the newest of its line in the line index.
    const auto push = [&](int a, int b, int y, int d) __attribute__((always_inline))
    {
        if constexpr (bTracking) {
            if (pKept != nullptr) {
                if (IsKeptPlace(pKept, a)) {
                    ReplaceKept(pKept, a, b, y, d);
                    pKept = nullptr;
                    return;
                }
                ReleaseKept(pKept);
            }
            PushSegment<true>(a, b, y, d);
        } else {
            LineSegment* p = pFree;
            if (p != nullptr)
                pFree = p->pNext;
            else if ((p = AllocateRecord()) == nullptr) {
                nWorkLines = 0;
                return;
            }
            p->x1 = a;
            p->x2 = b;
            p->y = y;
            p->dy = d;
            p->pNext = pStack;
            if (pStack != nullptr)
                pStack->pPrev = p;
            pStack = p;
            LineSegment*& pTop = ppLineIndex[y - nTop];
            p->pLineNext = pTop;
            pTop = p;
            if (++nSize > nMaxSize)
                nMaxSize = nSize;
        }
    };
    // As PopSegment takes them: the first record after the head on the last line taken, else the
    // head. The list is last in, first out, so that is the newest pending record of the last line
    // that is not the head; and the head is the newest record of its own line. A record found on
    // the last line leaves ppLastLine as it is. Only a record below the head needs its pPrev, so
    // the head's is not kept.
    const auto pop = [&](int& a, int& b, int& y, int& d) __attribute__((always_inline))
                         ->LineSegment*
    {
        if constexpr (bTracking) {
            return PopSegment(a, b, y, d, pKept);
        } else {
            if (pStack == nullptr)
                return nullptr;
            // The first record of the last line below the head: the line's newest, or the one
            // after it when that is the head; one test of the data decides between it and the
            // head.
            LineSegment** const ppLink = *ppLastLine == pStack ? &pStack->pLineNext : ppLastLine;
            LineSegment* p = *ppLink;
            if (p != nullptr) {
                *ppLink = p->pLineNext;
                p->pPrev->pNext = p->pNext;
                if (p->pNext != nullptr)
                    p->pNext->pPrev = p->pPrev;
            } else {
                p = pStack;
                ppLastLine = &ppLineIndex[p->y - nTop];
                *ppLastLine = p->pLineNext;
                pStack = p->pNext;
            }
            a = p->x1;
            b = p->x2;
            y = p->y;
            d = p->dy;
            --nSize;
            return p;
        }
    };
    // At a depth known here the segment's row is fetched once and read and painted inline.
    BYTE* const* const ppRows = kBits != 0 ? run.m_pDib->GetRows() : nullptr;
    BYTE* pRow = nullptr;
    // The runs found on a segment's line search the one beyond it next, most often straight
    // away: the long scans prefetch the bytes under theirs of the rows on both sides, a fixed
    // step away in memory (the row behind is most often in the cache already). The processor's
    // own prefetch follows a row into the one above it in memory, not down into the one below,
    // so that a sweep down the memory would wait at the start of every row. The step alone is
    // passed, not the direction: the loop's own registers stay as they are.
    const std::ptrdiff_t nRowStep =
        kBits != 0 && nBottom > nTop ? ppRows[nTop + 1] - ppRows[nTop] : 0;
    const CRowProbe<kBits != 0 ? kBits : 8> probe(dwRegion, run.m_pDib->GetWidth());
    const auto scanLeftInside = [&](int x, int xMin) __attribute__((always_inline))
    {
        if constexpr (kBits != 0)
            return bBoundary ? ScanAtDepth<kBits, false, false, true>(pRow, dwRegion, probe, x,
                                                                      xMin, nRowStep)
                             : ScanAtDepth<kBits, false, true, true>(pRow, dwRegion, probe, x, xMin,
                                                                     nRowStep);
        else
            return ScanLeftInside<bTracking, bTolerance>(x, nLine, xMin);
    };
    const auto scanRightInside = [&](int x, int xMax) __attribute__((always_inline))
    {
        if constexpr (kBits != 0)
            return bBoundary
                       ? ScanAtDepth<kBits, true, false>(pRow, dwRegion, probe, x, xMax, nRowStep)
                       : ScanAtDepth<kBits, true, true>(pRow, dwRegion, probe, x, xMax, nRowStep);
        else
            return ScanRightInside<bTracking, bTolerance>(x, nLine, xMax);
    };
    const auto scanRightOutside = [&](int x, int xMax) __attribute__((always_inline))
    {
        if constexpr (kBits != 0)
            return bBoundary ? ScanAtDepth<kBits, true, true, true>(pRow, dwRegion, probe, x, xMax,
                                                                    nRowStep)
                             : ScanAtDepth<kBits, true, false, true>(pRow, dwRegion, probe, x, xMax,
                                                                     nRowStep);
        else
            return ScanRightOutside<bTracking, bTolerance>(x, nLine, xMax);
    };
    // Tracking mode: whether pixel x of the line searched is a region pixel.
    const auto isInside = [&](int x) __attribute__((always_inline))
    {
        if constexpr (kBits != 0)
            return (ReadPixelValueAt<kBits>(pRow, static_cast<std::size_t>(x)) == dwRegion) !=
                   bBoundary;
        else if constexpr (bTolerance)
            return ScanRightOutside<true, true>(x, nLine, x) == x;
        else
            return (run.m_pDib->GetPixelValueUnchecked(x, nLine) == dwRegion) !=
                   (run.m_bBoundary != FALSE);
    };
    // Tracking mode, a segment to work: the words of its line in the handled-pixel record,
    // fetched once for the line, which is tested and marked at many columns. (Outside tracking
    // mode a null constant, as pKept is: the solid loop keeps its registers as they were.)
    std::conditional_t<bTracking, std::uint64_t*, std::nullptr_t> pHandled = nullptr;
    const auto isHandled = [&](int x) __attribute__((always_inline))
    {
        return CFillRun::IsBitSet(pHandled, static_cast<std::size_t>(x - nLeft));
    };
    // Tracking mode: the region pixels of columns a..b of the line searched: none, all handled
    // (one at least), or one not yet handled.
    const auto spanState = [&](int a, int b) __attribute__((always_inline))
    {
        if (a == b) {
            if (!isInside(a))
                return SpanState::noInside;
            return isHandled(a) ? SpanState::handledInside : SpanState::unhandledInside;
        }
        SpanState state = SpanState::noInside;
        for (int x = a; x <= b;) {
            const int xl = scanRightOutside(x, b);
            if (xl > b)
                break;
            const int xr = scanRightInside(xl + 1, b) - 1;
            if (!run.IsHandled(xl, xr, nLine))
                return SpanState::unhandledInside;
            state = SpanState::handledInside;
            x = xr + 2;
        }
        return state;
    };
    const auto paint = [&](int xl, int xr) __attribute__((always_inline))
    {
        if constexpr (kBits != 0 && !bTracking) {
            if (xl == xr)
                WritePixelValue(pRow, static_cast<std::size_t>(xr), kBits, dwFill);
            else
                CRowSpans<kBits>::FillSpan(pRow, static_cast<std::size_t>(xl),
                                           static_cast<std::size_t>(xr), dwFill);
        } else if constexpr (kBits != 0) {
            // Tracking mode: a one-pixel run through the paint tables in the row at hand (most
            // runs of the narrow regions, where the call of the run's paint costs more than the
            // pixel).
            if (xl == xr && run.m_pPaint != nullptr) {
                CFillRun::SetBit(pHandled, static_cast<std::size_t>(xr - nLeft));
                PaintPixelFromTables<kBits>(pRow, xr, run.PaintRow(nLine), run.m_nPaintBytes,
                                            run.m_nPaintStride);
            } else {
                PaintRun<bTracking>(xl, xr, nLine);
            }
        } else {
            PaintRun<bTracking>(xl, xr, nLine);
        }
        if (bSlowFill) {
            store();
            Refresh();
        }
    };

    // The last segment a segment pushes is most often the next one taken: outside tracking mode
    // the head, taken when no other record of the last line taken is pending; in tracking mode
    // the same when it would go in at the head (see IsTakenNext). Such a segment is then carried
    // into the next round in x1, x2, py and dy, with the counters and the line index as its push
    // and take leave them, when its record would have come from the spare ones.
    const auto carry = [&](int a, int b, int y) __attribute__((always_inline))
    {
        if constexpr (bTracking) {
            if (pKept != nullptr) {
                // Going in where the record taken stands, a segment not taken next rewrites it in
                // the push below.
                if (IsKeptPlace(pKept, a) && !IsTakenNextPast(pKept, a))
                    return false;
                ReleaseKept(pKept);
            }
            if (m_pFreeList == nullptr || !IsTakenNext(a))
                return false;
            if (m_nStackSize + 1 > m_nMaxStackSize)
                m_nMaxStackSize = m_nStackSize + 1;
            m_nLastY = y;
            x1 = a;
            x2 = b;
            py = y;
            return true;
        } else {
            if (*ppLastLine != nullptr || pFree == nullptr)
                return false;
            if (nSize + 1 > nMaxSize)
                nMaxSize = nSize + 1;
            ppLastLine = &ppLineIndex[y - nTop];
            x1 = a;
            x2 = b;
            py = y;
            return true;
        }
    };

    bool bCarried = false;
    for (;;) {
        LineSegment* pTaken;
        if (bCarried) {
            // The spare record the carried segment's push would have taken, given back below.
            LineSegment*& pSpare = bTracking ? m_pFreeList : pFree;
            pTaken = pSpare;
            pSpare = pTaken->pNext;
            bCarried = false;
        } else if ((pTaken = pop(x1, x2, py, dy)) == nullptr) {
            break;
        }
        const int line = py + dy;
        if constexpr (kBits == 0 || bTracking)
            nLine = line;
        if constexpr (bTracking && kBits == 0) {
            m_nDirection = dy;
            m_nCurrentLine = line;
        }
        // The columns searched.
        const int s1 = bEight ? std::max(x1 - 1, nLeft) : x1;
        const int s2 = bEight ? std::min(x2 + 1, nRight) : x2;
        const bool bToWork = bTracking ? line >= nTop && line <= nBottom && !m_bOutOfMemory
                                       : static_cast<unsigned>(line - nTop) < nWorkLines;
        if constexpr (bTracking) {
            // Freed before the pushes below, which take it again first; a kept record is freed
            // when it is unlinked.
            if (pKept == nullptr)
                FreeRecord(pTaken);
            if (bToWork) {
                if constexpr (kBits != 0)
                    pRow = ppRows[line];
                pHandled = run.HandledLine(line);
                // A first column of the region not yet handled makes no revisit: most segments
                // are told so from one pixel and one bit. A revisit record takes the place of a
                // segment skipped, which goes to the free list.
                if ((!isInside(s1) || isHandled(s1)) &&
                    IsRevisit(spanState(s1, s2), s1, s2, line, dy)) {
                    ReleaseKept(pKept);
                    continue;
                }
            }
        } else {
            pTaken->pNext = pFree;
            pFree = pTaken;
        }
        if (!bToWork)
            continue;
        if (bSlowFill && IsEscapeDown())
            break;
        if constexpr (kBits != 0 && !bTracking)
            pRow = ppRows[line];

        int n = s1;
        int xl = scanLeftInside(s1, nLeft) + 1;
        if (xl <= s1) {
            const int xr = scanRightInside(s1 + 1, nRight) - 1;
            if (!bSkipHandled || !isHandled(xl)) {
                paint(xl, xr);
                if (bEight ? xl < x1 || xr > x2 : xl < x1 - 1 || xr > x2 + 1) {
                    if constexpr (bTracking) {
                        ReleaseKept(pKept);
                        PushOverhangs<bEight>(x1, x2, xl, xr, line, dy);
                    } else if (bEight ? xl >= x1 : xl == x1)
                        push(bEight ? std::min(x2 + 2, xr) : x2 + 2, xr, line, -dy);
                    else if (bEight ? xr <= x2 : xr == x2)
                        push(xl, bEight ? std::max(x1 - 2, xl) : x1 - 2, line, -dy);
                    else
                        push(xl, xr, line, -dy);
                }
                if (xr + 1 >= s2 && carry(xl, xr, line)) {
                    bCarried = true;
                    continue;
                }
                push(xl, xr, line, dy);
            }
            n = xr + 1;
        }
        while (n < s2) {
            xl = scanRightOutside(n + 1, s2);
            if (xl > s2)
                break;
            const int xr = scanRightInside(xl + 1, nRight) - 1;
            n = xr + 1;
            if (bSkipHandled && isHandled(xl))
                continue;
            paint(xl, xr);
            if (xr > x2 + (bEight ? 0 : 1)) {
                if constexpr (bTracking) {
                    ReleaseKept(pKept);
                    PushOverhangs<bEight>(x1, x2, xl, xr, line, dy);
                } else
                    push(xl, xr, line, -dy);
            }
            if (n >= s2 && carry(xl, xr, line)) {
                bCarried = true;
                break;
            }
            push(xl, xr, line, dy);
        }
    }
    if constexpr (bTracking)
        ReleaseKept(pKept);
    store();
}

// Always inlined: each loop of the fill calls them in several places, and a call per scan would
// cost the narrow corridors more than the scan itself.
// Outside tracking mode the exact fill is always a same-value fill; inside it either kind.
// Outside it the first two pixels are compared here, as the scan compares them, without its
// call: in narrow corridors most scans stop there. The start then lies in the limits, or one
// column right of them for the right scans, and y in the picture.
template <bool bTracking, bool bTolerance>
[[gnu::always_inline]] inline int CBrimlo::ScanLeftInside(int x, int y, int xMin) const
{
    const CDibData& dib = *m_pRun->m_pDib;
    const DWORD dwRegion = m_pRun->m_dwRegionValue;
    if constexpr (bTolerance)
        return m_pRun->m_region.ScanLeft(x, y, xMin, true);
    if (bTracking && m_pRun->m_bBoundary)
        return dib.ScanLeftNotEqual(x, y, xMin, dwRegion);
    if (!bTracking) {
        if (dib.GetPixelValueUnchecked(x, y) != dwRegion)
            return x;
        if (x == xMin || dib.GetPixelValueUnchecked(x - 1, y) != dwRegion)
            return x - 1;
    }
    return dib.ScanLeftEqual(x, y, xMin, dwRegion);
}

template <bool bTracking, bool bTolerance>
[[gnu::always_inline]] inline int CBrimlo::ScanRightInside(int x, int y, int xMax) const
{
    const CDibData& dib = *m_pRun->m_pDib;
    const DWORD dwRegion = m_pRun->m_dwRegionValue;
    if constexpr (bTolerance)
        return m_pRun->m_region.ScanRight(x, y, xMax, true);
    if (bTracking && m_pRun->m_bBoundary)
        return dib.ScanRightNotEqual(x, y, xMax, dwRegion);
    if (!bTracking) {
        if (x > xMax || dib.GetPixelValueUnchecked(x, y) != dwRegion)
            return x;
        if (x == xMax || dib.GetPixelValueUnchecked(x + 1, y) != dwRegion)
            return x + 1;
    }
    return dib.ScanRightEqual(x, y, xMax, dwRegion);
}

template <bool bTracking, bool bTolerance>
[[gnu::always_inline]] inline int CBrimlo::ScanRightOutside(int x, int y, int xMax) const
{
    const CDibData& dib = *m_pRun->m_pDib;
    const DWORD dwRegion = m_pRun->m_dwRegionValue;
    if constexpr (bTolerance)
        return m_pRun->m_region.ScanRight(x, y, xMax, false);
    if (bTracking && m_pRun->m_bBoundary)
        return dib.ScanRightEqual(x, y, xMax, dwRegion);
    if (!bTracking) {
        if (x > xMax || dib.GetPixelValueUnchecked(x, y) == dwRegion)
            return x;
        if (x == xMax || dib.GetPixelValueUnchecked(x + 1, y) == dwRegion)
            return x + 1;
    }
    return dib.ScanRightNotEqual(x, y, xMax, dwRegion);
}

template <bool bTracking>
inline void CBrimlo::PaintRun(int xl, int xr, int y)
{
    CFillRun& run = *m_pRun;
    if constexpr (bTracking) {
        if (xl == xr) {
            run.MarkHandledAt(xr, y);
            PaintPixel(xr, y);
        } else {
            run.MarkHandled(xl, xr, y);
            PaintSpan(xl, xr, y);
        }
    } else if (xl == xr) {
        run.m_pDib->SetPixelValueUnchecked(xr, y, run.m_dwFillValue);
    } else {
        run.m_pDib->FillSpan(xl, xr, y, run.m_dwFillValue);
    }
}

// ---- Records -------------------------------------------------------------------------------

// Kept small so that the pushes of the loop can take it inline: the allocation is out of line.
LineSegment* CBrimlo::NewRecord()
{
    LineSegment* p = m_pFreeList;
    if (p != nullptr)
        m_pFreeList = p->pNext;
    else
        p = AllocateRecord();
    return p;
}

LineSegment* CBrimlo::AllocateRecord()
{
    LineSegment* p = m_pRun->m_records.Take();
    if (p == nullptr)
        m_bOutOfMemory = TRUE;
    return p;
}

template <bool bTracking>
[[gnu::always_inline]] inline void CBrimlo::PushSegment(int x1, int x2, int y, int dy)
{
    LineSegment* p = NewRecord();
    if (p == nullptr)
        return;
    p->x1 = x1;
    p->x2 = x2;
    p->y = y;
    p->dy = dy;
    if constexpr (bTracking) {
        // A sorted list, the most common long one, is linked without the other cases' tests.
        if (m_pRun->m_sorted.IsBuilt())
            m_pRun->m_sorted.Link(p, m_pLineStack);
        else
            LinkOrdered(p);
    } else {
        p->pPrev = nullptr;
        p->pNext = m_pLineStack;
        if (m_pLineStack != nullptr)
            m_pLineStack->pPrev = p;
        m_pLineStack = p;
        LineSegment*& pTop = m_pRun->m_ppLineIndex[y - m_pRun->m_nTop];
        p->pLineNext = pTop;
        pTop = p;
    }
    if (++m_nStackSize > m_nMaxStackSize)
        m_nMaxStackSize = m_nStackSize;
}

[[gnu::always_inline]] inline LineSegment* CBrimlo::PopSegment(int& x1, int& x2, int& y, int& dy,
                                                               LineSegment*& pKept)
{
    if (m_pLineStack == nullptr)
        return nullptr;
    // A sorted list, the most common long one, is searched without the other cases' tests.
    CSortedPending& sorted = m_pRun->m_sorted;
    LineSegment* p;
    if (sorted.IsBuilt()) {
        // A record is kept only from a sorted list, which stays sorted until it is unlinked.
        ReleaseKept(pKept);
        p = sorted.FindOnLine(m_nLastY, m_pLineStack);
        if (p == nullptr)
            p = m_pLineStack;
        sorted.Erase(p);
        if (m_nStackSize > kSortedDropBelow) {
            // Still sorted after the take: left at its place for a push that goes in there.
            x1 = p->x1;
            x2 = p->x2;
            y = p->y;
            dy = p->dy;
            --m_nStackSize;
            m_nLastY = y;
            pKept = p;
            return p;
        }
    } else {
        p = FindSameLineSegment();
        if (p == nullptr)
            p = m_pLineStack;
        if (m_pRun->m_pending.IsBuilt())
            m_pRun->m_pending.Erase(p);
    }
    x1 = p->x1;
    x2 = p->x2;
    y = p->y;
    dy = p->dy;
    UnlinkSegment(p);
    m_nLastY = y;
    if (m_nStackSize < CPendingIndex::kDropBelow && m_pRun->m_pending.IsBuilt())
        m_pRun->m_pending.Drop(m_pLineStack);
    else if (m_nStackSize < kSortedDropBelow && sorted.IsBuilt())
        sorted.Drop(m_pLineStack);
    return p;
}

[[gnu::always_inline]] inline void CBrimlo::ReplaceKept(LineSegment* p, int x1, int x2, int y,
                                                        int dy)
{
    p->x1 = x1;
    p->x2 = x2;
    p->y = y;
    p->dy = dy;
    // Off its old line's chain since the take, it goes on its new line's as a push would put it.
    m_pRun->m_sorted.Insert(p);
    // Back to the count before the take, which the most pending so far already covers.
    ++m_nStackSize;
}

inline void CBrimlo::UnlinkSegment(LineSegment* p)
{
    UnlinkFromList(p);
    --m_nStackSize;
}

void CBrimlo::RemoveSegment(LineSegment* p)
{
    if (m_pRun->m_pending.IsBuilt())
        m_pRun->m_pending.Erase(p);
    else if (m_pRun->m_sorted.IsBuilt())
        m_pRun->m_sorted.Erase(p);
    UnlinkSegment(p);
    FreeRecord(p);
}

[[gnu::always_inline]] inline bool CBrimlo::IsTakenNext(int x1) const
{
    // Pushed now it would stand in front of a head whose x1 is not below its own; and no record
    // of the last line taken would be found before it.
    const LineSegment* pHead = m_pLineStack;
    if (pHead == nullptr)
        return true;
    if (pHead->x1 < x1 || pHead->y == m_nLastY)
        return false;
    const CSortedPending& sorted = m_pRun->m_sorted;
    return (sorted.IsBuilt() ? sorted.FindOnLine(m_nLastY, pHead) : FindSameLineSegment()) ==
           nullptr;
}

[[gnu::always_inline]] inline bool CBrimlo::IsTakenNextPast(const LineSegment* p, int x1) const
{
    // Behind a record, p's place is not the head: the head's x1 is below x1.
    if (p->pPrev != nullptr)
        return false;
    const LineSegment* pHead = p->pNext;
    if (pHead == nullptr)
        return true;
    if (pHead->x1 < x1 || pHead->y == m_nLastY)
        return false;
    // A record is kept only while the list is sorted.
    return m_pRun->m_sorted.FindOnLine(m_nLastY, pHead) == nullptr;
}

LineSegment* CBrimlo::FindSameLineSegment() const
{
    if (m_pRun->m_pending.IsBuilt())
        return m_pRun->m_pending.FindOnLine(m_nLastY, m_pLineStack);
    for (LineSegment* p = m_pLineStack->pNext; p != nullptr; p = p->pNext) {
        if (p->y == m_nLastY)
            return p;
    }
    return nullptr;
}

void CBrimlo::LinkOrdered(LineSegment* p)
{
    CPendingIndex& index = m_pRun->m_pending;
    LineSegment* pBefore = nullptr;
    LineSegment* pAt;
    if (index.IsBuilt()) {
        index.FindPlace(p->x1, pBefore, pAt);
    } else {
        for (pAt = m_pLineStack; pAt != nullptr && pAt->x1 < p->x1; pAt = pAt->pNext)
            pBefore = pAt;
    }
    LinkBetween(p, pBefore, pAt, m_pLineStack);
    if (index.IsBuilt())
        index.Insert(p, m_pLineStack);
    else if (m_nStackSize + 1 >= CPendingIndex::kBuildAt || m_nStackSize + 1 == kSortedAt)
        BuildIndex();
}

void CBrimlo::BuildIndex()
{
    if (CSortedPending::IsSorted(m_pLineStack) && m_pRun->m_sorted.Build(m_pLineStack))
        return;
    if (m_nStackSize + 1 >= CPendingIndex::kBuildAt)
        m_pRun->m_pending.Build(m_pLineStack);
}

void CBrimlo::RaiseX1(LineSegment* p, int x1)
{
    p->x1 = x1;
    if (m_pRun->m_pending.IsBuilt()) {
        m_pRun->m_pending.UpdateX1(p);
    } else if (m_pRun->m_sorted.IsBuilt() && !CSortedPending::StaysSorted(p)) {
        // Unsorted, a list too short for the trees is walked.
        m_pRun->m_sorted.Drop(m_pLineStack);
        if (m_nStackSize >= CPendingIndex::kBuildAt)
            m_pRun->m_pending.Build(m_pLineStack);
    }
}

BOOL CBrimlo::PrimeFreeList()
{
    LineSegment* p = m_pRun->m_records.Take();
    if (p == nullptr)
        return FALSE;
    FreeRecord(p);
    return TRUE;
}

// The records live in the fill's pools, which give them back all at once.
void CBrimlo::FreeAllRecords()
{
    m_pFreeList = nullptr;
    m_pLineStack = nullptr;
    if (m_pRun != nullptr) {
        m_pRun->m_records.Release();
        m_pRun->m_visits.Release();
    }
}

void CBrimlo::PushPending(int x1, int x2, int y, int dy) { PushSegment<true>(x1, x2, y, dy); }
