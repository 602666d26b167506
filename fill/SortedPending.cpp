// CSortedPending: places found from the last change, chains of lines in list order.
#include "fill/SortedPending.h"

void CSortedPending::Reset(int nFirstLine, std::size_t nLines)
{
    m_chains.Release();
    m_ppHeads = m_ppTails = nullptr;
    m_nFirstLine = nFirstLine;
    m_nLines = nLines;
    m_pHintBefore = m_pHintAt = nullptr;
    m_bBuilt = false;
}

bool CSortedPending::IsSorted(const LineSegment* pHead)
{
    for (const LineSegment* p = pHead; p != nullptr && p->pNext != nullptr; p = p->pNext) {
        if (p->x1 > p->pNext->x1)
            return false;
    }
    return true;
}

bool CSortedPending::Build(LineSegment* pHead)
{
    if (m_ppHeads == nullptr) {
        auto* ppChains =
            static_cast<LineSegment**>(m_chains.Allocate(2 * m_nLines * sizeof(LineSegment*)));
        if (ppChains == nullptr)
            return false;
        m_ppHeads = ppChains;
        m_ppTails = ppChains + m_nLines;
    }
    for (LineSegment* p = pHead; p != nullptr; p = p->pNext) {
        p->pLineNext = nullptr;
        LineSegment*& pTail = Tail(p->y);
        if (pTail != nullptr)
            pTail->pLineNext = p;
        else
            Head(p->y) = p;
        pTail = p;
    }
    m_pHintBefore = nullptr;
    m_pHintAt = pHead;
    m_bBuilt = true;
    return true;
}

void CSortedPending::Drop(const LineSegment* pHead)
{
    for (const LineSegment* p = pHead; p != nullptr; p = p->pNext)
        Head(p->y) = Tail(p->y) = nullptr;
    m_pHintBefore = m_pHintAt = nullptr;
    m_bBuilt = false;
}

void CSortedPending::FindPlace(int nX1, LineSegment*& pBefore, LineSegment*& pAt)
{
    LineSegment* b = m_pHintBefore;
    LineSegment* a = m_pHintAt;
    while (a != nullptr && a->x1 < nX1) {
        b = a;
        a = a->pNext;
    }
    while (b != nullptr && b->x1 >= nX1) {
        a = b;
        b = b->pPrev;
    }
    m_pHintBefore = pBefore = b;
    m_pHintAt = pAt = a;
}

void CSortedPending::Insert(LineSegment* p)
{
    m_pHintBefore = p;
    m_pHintAt = p->pNext;
    LineSegment*& pHead = Head(p->y);
    LineSegment*& pTail = Tail(p->y);
    // p stands in front of every record whose x1 is not below its own, so the records of its
    // line before it are those of a lower x1. Mostly a line's records come in the order of their
    // columns: p goes last.
    if (pTail == nullptr || pTail->x1 < p->x1) {
        p->pLineNext = nullptr;
        if (pTail != nullptr)
            pTail->pLineNext = p;
        else
            pHead = p;
        pTail = p;
        return;
    }
    LineSegment* pPrev = nullptr;
    LineSegment* q = pHead;
    while (q->x1 < p->x1) {
        pPrev = q;
        q = q->pLineNext;
    }
    p->pLineNext = q;
    if (pPrev != nullptr)
        pPrev->pLineNext = p;
    else
        pHead = p;
}

void CSortedPending::Erase(LineSegment* p)
{
    m_pHintBefore = p->pPrev;
    m_pHintAt = p->pNext;
    LineSegment*& pHead = Head(p->y);
    LineSegment* pPrev = nullptr;
    for (LineSegment* q = pHead; q != p; q = q->pLineNext)
        pPrev = q;
    if (pPrev != nullptr)
        pPrev->pLineNext = p->pLineNext;
    else
        pHead = p->pLineNext;
    if (Tail(p->y) == p)
        Tail(p->y) = pPrev;
}

LineSegment* CSortedPending::FindOnLine(int nY, const LineSegment* pHead) const
{
    if (!HasLine(nY))
        return nullptr;
    LineSegment* p = Head(nY);
    if (p != nullptr && p == pHead)
        p = p->pLineNext;
    return p;
}

LineSegment* CSortedPending::FindPending(const LineSegment* pAfter, int a, int b, int line)
{
    LineSegment* p;
    if (pAfter != nullptr) {
        p = pAfter->pNext;
    } else {
        LineSegment* pBefore;
        FindPlace(a + 1, pBefore, p);
    }
    for (; p != nullptr && p->x1 <= b; p = p->pNext) {
        if (p->y + p->dy == line)
            return p;
    }
    return nullptr;
}
