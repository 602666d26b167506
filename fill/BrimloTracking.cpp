// CBrimlo in tracking mode: the visit list, the handled-pixel record, revisits and the pushes
// under overhanging runs. None of this runs outside tracking mode.
#include "fill/Brimlo.h"

BOOL CBrimlo::IsRevisit(int x1, int x2, int line, int dy)
{
    // A span with a region pixel that was never handled lies inside no recorded run: the
    // pixels of a visit record are all handled, and a revisit record's unhandled pixels were
    // outside the region when it was made and, never painted, still are.
    const SpanState state = HandledState(x1, x2, line);
    if (state == SpanState::unhandledInside || (state == SpanState::noInside && !IsSpanRecorded(x1, x2, line)))
        return FALSE;
    // The segment's own record, which PopSegment has just put at the head of the free list,
    // becomes the revisit record: nothing is allocated, so nothing can fail here.
    LineSegment* p = NewRecord(x1, x2, line, static_cast<int>(dy < 0 ? m_dwMarkUp : m_dwMarkDown));
    p->pNext = nullptr;
    if (m_pVisitTail != nullptr)
        m_pVisitTail->pNext = p;
    else
        m_pVisitList = p;
    m_pVisitTail = p;
    IndexVisit(p);
    ++m_nRevisits;
    return TRUE;
}

BOOL CBrimlo::IsSpanRecorded(int x1, int x2, int line) const
{
    for (const LineSegment* p = m_ppLineIndex[line - m_nTop]; p != nullptr; p = p->pLineNext) {
        if (p->x1 <= x1 && p->x2 >= x2)
            return TRUE;
    }
    return FALSE;
}

void CBrimlo::IndexVisit(LineSegment* p)
{
    LineSegment*& pNewest = m_ppLineIndex[p->y - m_nTop];
    p->pLineNext = pNewest;
    pNewest = p;
}

CBrimlo::SpanState CBrimlo::HandledState(int x1, int x2, int line) const
{
    SpanState state = SpanState::noInside;
    for (int x = x1; x <= x2;) {
        const int xl = ScanRightOutside<true>(x, line, x2);
        if (xl > x2)
            break;
        const int xr = ScanRightInside<true>(xl + 1, line, x2) - 1;
        if (!IsHandled(xl, xr, line))
            return SpanState::unhandledInside;
        state = SpanState::handledInside;
        x = xr + 2;
    }
    return state;
}

void CBrimlo::PushOverhangs(int x1, int x2, int xl, int xr, int line, int dy)
{
    if (xl < x1 - 1)
        PushSegment<true>(xl, x1 - 2, line, -dy);
    LineSegment* p = FindPendingSegment(m_pLineStack, xl, xr, line);
    if (p == nullptr) {
        if (xr > x2 + 1)
            PushSegment<true>(x2 + 2, xr, line, -dy);
    } else {
        // e: the last column of the parent line that is known to be searched.
        int i = xr + 1;
        int e = x2;
        while (p != nullptr) {
            // The search goes on after p, which may be removed; what is pushed here searches
            // another line and is never found.
            LineSegment* pAfter = p->pNext;
            // Only a segment from the parent line says what of the parent line is searched.
            if (p->dy == dy) {
                if (e + 1 < p->x1 - 2)
                    PushSegment<true>(e + 2, p->x1 - 2, line, -dy);
                e = p->x2;
            }
            if (p->x2 > i) {
                ++i;
                p->x1 = i;
            } else {
                RemoveSegment(p);
            }
            p = FindPendingSegment(pAfter, xl, xr, line);
        }
        if (e + 1 < xr)
            PushSegment<true>(e + 1, xr, line, -dy);
    }
    AddVisit(xl, xr, line);
}

void CBrimlo::AddVisit(int x1, int x2, int y)
{
    LineSegment* p = NewRecord(x1, x2, y, static_cast<int>(m_dwMarkVisit));
    if (p == nullptr)
        return;
    p->pNext = m_pVisitList;
    m_pVisitList = p;
    if (m_pVisitTail == nullptr)
        m_pVisitTail = p;
    IndexVisit(p);
    ++m_nVisitListSize;
}

LineSegment* CBrimlo::FindPendingSegment(LineSegment* pFrom, int a, int b, int line) const
{
    for (LineSegment* p = pFrom; p != nullptr; p = p->pNext) {
        if (p->y + p->dy == line && a < p->x1 && p->x1 <= b)
            return p;
    }
    return nullptr;
}

namespace {

// The bits of columns c1..c2 (c1 <= c2) of one line of the handled-pixel record, word by word.
template <class Visit>
bool ForEachWord(std::size_t c1, std::size_t c2, Visit visit)
{
    const std::size_t w1 = c1 / 64;
    const std::size_t w2 = c2 / 64;
    const std::uint64_t first = ~std::uint64_t{0} << (c1 % 64);
    const std::uint64_t last = ~std::uint64_t{0} >> (63 - c2 % 64);
    if (w1 == w2)
        return visit(w1, first & last);
    if (!visit(w1, first))
        return false;
    for (std::size_t w = w1 + 1; w < w2; ++w) {
        if (!visit(w, ~std::uint64_t{0}))
            return false;
    }
    return visit(w2, last);
}

} // namespace

void CBrimlo::MarkHandled(int xl, int xr, int y)
{
    std::uint64_t* pLine = m_pHandled + static_cast<std::size_t>(y - m_nTop) * m_nHandledWords;
    ForEachWord(static_cast<std::size_t>(xl - m_nLeft), static_cast<std::size_t>(xr - m_nLeft),
                [pLine](std::size_t w, std::uint64_t bits) {
                    pLine[w] |= bits;
                    return true;
                });
}

bool CBrimlo::IsHandled(int xl, int xr, int y) const
{
    const std::uint64_t* pLine = m_pHandled + static_cast<std::size_t>(y - m_nTop) * m_nHandledWords;
    return ForEachWord(static_cast<std::size_t>(xl - m_nLeft), static_cast<std::size_t>(xr - m_nLeft),
                       [pLine](std::size_t w, std::uint64_t bits) { return (pLine[w] & bits) == bits; });
}

// Each record is painted over the pixels of its span that the fill handled. For visit records
// and for revisits of a recorded run that is the whole span; a revisit found by the handled-pixel
// test may span border pixels, which keep their values.
void CBrimlo::ShowRevisits()
{
    for (const LineSegment* p = m_pVisitList; p != nullptr; p = p->pNext) {
        for (int x = p->x1; x <= p->x2; ++x) {
            if (!IsHandled(x, x, p->y))
                continue;
            int xr = x;
            while (xr < p->x2 && IsHandled(xr + 1, xr + 1, p->y))
                ++xr;
            m_pDib->FillSpan(x, xr, p->y, static_cast<DWORD>(p->dy));
            x = xr;
        }
    }
}
