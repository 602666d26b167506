// CBrimlo in tracking mode: the visit list, revisits and the pushes under overhanging runs. None
// of this runs outside tracking mode.
#include "fill/Brimlo.h"

#include "fill/FillRun.h"

#include <algorithm>

BOOL CBrimlo::IsRevisit(SpanState state, int x1, int x2, int line, int dy)
{
    // A span with a region pixel that was never handled lies inside no recorded run: the
    // pixels of a visit record are all handled, and a revisit record's unhandled pixels were
    // outside the region when it was made and, never painted, still are.
    if (state == SpanState::unhandledInside ||
        (state == SpanState::noInside && !IsSpanRecorded(x1, x2, line)))
        return FALSE;
    if (!m_pRun->m_visits.Add(x1, x2, line,
                              dy < 0 ? CVisitRecords::revisitUp : CVisitRecords::revisitDown))
        m_bOutOfMemory = TRUE;
    ++m_nRevisits;
    return TRUE;
}

BOOL CBrimlo::IsSpanRecorded(int x1, int x2, int line) const
{
    return m_pRun->m_visits.Covers(x1, x2, line) ? TRUE : FALSE;
}

// A run's neighbours on the parent line are its own columns, and 8-connected one more on each
// side. Known there are the parent's columns with one beyond each end (its run or no region
// pixel) and the same for each pending segment from the parent line; a back segment covers an
// unknown stretch: 4-connected the same columns, 8-connected at least one column less at each
// end that still lies in the run.
template <bool bEight>
void CBrimlo::PushOverhangs(int x1, int x2, int xl, int xr, int line, int dy)
{
    constexpr int e = bEight ? 1 : 0;
    if (xl < x1 - 1 + e)
        PushPending(xl, bEight ? std::max(x1 - 2, xl) : x1 - 2, line, -dy);
    LineSegment* pPending = FindPendingSegment(nullptr, xl, xr, line);
    if (pPending == nullptr) {
        if (xr > x2 + 1 - e)
            PushPending(bEight ? std::min(x2 + 2, xr) : x2 + 2, xr, line, -dy);
    } else {
        // Pending segments that were to search the run keep only what lies beyond it: the first
        // from xr + 2 on (8-connected from xr + 1, whose corner reaches xr + 2), each further one
        // a column further right than the one before.
        int nTrimmedStart = xr + 1 - e;
        // The last column of the parent line that is known to be searched.
        int nSearchedEnd = x2;
        while (pPending != nullptr) {
            // The next one is found before pPending is trimmed or removed; what is pushed here
            // searches another line and is never found.
            LineSegment* pNextPending = FindPendingSegment(pPending, xl, xr, line);
            // Only a segment from the parent line says what of the parent line is searched.
            if (pPending->dy == dy) {
                if (nSearchedEnd + 1 < pPending->x1 - 2)
                    PushPending(nSearchedEnd + 2, pPending->x1 - 2, line, -dy);
                nSearchedEnd = pPending->x2;
            }
            if (pPending->x2 > nTrimmedStart) {
                RaiseX1(pPending, ++nTrimmedStart);
            } else {
                RemoveSegment(pPending);
            }
            pPending = pNextPending;
        }
        if (nSearchedEnd + 1 < xr + e)
            PushPending(bEight ? std::min(nSearchedEnd + 1, xr) : nSearchedEnd + 1, xr, line, -dy);
    }
    AddVisit(xl, xr, line);
}

template void CBrimlo::PushOverhangs<false>(int, int, int, int, int, int);
template void CBrimlo::PushOverhangs<true>(int, int, int, int, int, int);

void CBrimlo::AddVisit(int x1, int x2, int y)
{
    if (!m_pRun->m_visits.Add(x1, x2, y, CVisitRecords::visit)) {
        m_bOutOfMemory = TRUE;
        return;
    }
    ++m_nVisitListSize;
}

LineSegment* CBrimlo::FindPendingSegment(const LineSegment* pAfter, int a, int b, int line) const
{
    if (m_pRun->m_pending.IsBuilt())
        return m_pRun->m_pending.FindPending(pAfter, a, b, line);
    if (m_pRun->m_sorted.IsBuilt())
        return m_pRun->m_sorted.FindPending(pAfter, a, b, line);
    for (LineSegment* p = pAfter != nullptr ? pAfter->pNext : m_pLineStack; p != nullptr;
         p = p->pNext) {
        if (p->y + p->dy == line && a < p->x1 && p->x1 <= b)
            return p;
    }
    return nullptr;
}

// Each record is painted over the pixels of its span that the fill handled. For visit records
// and for revisits of a recorded run that is the whole span; a revisit found by the handled-pixel
// test may span border pixels, which keep their values. Records of different lines never meet, so
// painting line by line, visit records first and revisit records oldest first, leaves the pixels
// that a walk of the whole visit list (visit records newest first, then revisit records oldest
// first) leaves.
void CBrimlo::ShowRevisits()
{
    const CFillRun& run = *m_pRun;
    const DWORD marks[] = {run.m_dwMarkVisit, run.m_dwMarkUp, run.m_dwMarkDown};
    m_pRun->m_visits.PaintInOrder([&run, &marks](const CVisitRecords::SRecord& record) {
        for (int x = record.x1; x <= record.x2; ++x) {
            if (!run.IsHandledAt(x, record.y))
                continue;
            int xEnd = x;
            while (xEnd < record.x2 && run.IsHandledAt(xEnd + 1, record.y))
                ++xEnd;
            run.m_pDib->FillSpan(x, xEnd, record.y, marks[record.kind]);
            x = xEnd;
        }
    });
}
