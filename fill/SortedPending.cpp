// CSortedPending: places found from the last change, chains of lines in list order.
#include "fill/SortedPending.h"

void CSortedPending::Reset(int nFirstLine, std::size_t nLines)
{
    m_chains.Release();
    m_ppHeads = nullptr;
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
        m_ppHeads = static_cast<LineSegment**>(m_chains.Allocate(m_nLines * sizeof(LineSegment*)));
        if (m_ppHeads == nullptr)
            return false;
    }
    // Built from the end, each record goes in front of its chain.
    LineSegment* pLast = pHead;
    while (pLast != nullptr && pLast->pNext != nullptr)
        pLast = pLast->pNext;
    for (LineSegment* p = pLast; p != nullptr; p = p->pPrev) {
        p->pLineNext = Head(p->y);
        Head(p->y) = p;
    }
    m_pHintBefore = nullptr;
    m_pHintAt = pHead;
    m_bBuilt = true;
    return true;
}

void CSortedPending::Drop(const LineSegment* pHead)
{
    for (const LineSegment* p = pHead; p != nullptr; p = p->pNext)
        Head(p->y) = nullptr;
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

void CSortedPending::Link(LineSegment* p, LineSegment*& pHead)
{
    LineSegment* pBefore;
    LineSegment* pAt;
    FindPlace(p->x1, pBefore, pAt);
    LinkBetween(p, pBefore, pAt, pHead);
    Insert(p);
}

void CSortedPending::Insert(LineSegment* p)
{
    m_pHintBefore = p;
    m_pHintAt = p->pNext;
    // p stands in front of every record whose x1 is not below its own, so the records of its
    // line before it are those of a lower x1.
    LineSegment*& pHead = Head(p->y);
    if (pHead == nullptr || pHead->x1 >= p->x1) {
        p->pLineNext = pHead;
        pHead = p;
        return;
    }
    // Mostly the record of p's line before it stands close before it in the list.
    LineSegment* pPrev = nullptr;
    LineSegment* q = p->pPrev;
    for (int nSteps = 0; q != nullptr && nSteps < kNearSteps; ++nSteps, q = q->pPrev) {
        if (q->y == p->y) {
            pPrev = q;
            break;
        }
    }
    if (pPrev == nullptr) {
        pPrev = pHead;
        while (pPrev->pLineNext != nullptr && pPrev->pLineNext->x1 < p->x1)
            pPrev = pPrev->pLineNext;
    }
    p->pLineNext = pPrev->pLineNext;
    pPrev->pLineNext = p;
}

void CSortedPending::EraseFromChain(const LineSegment* p, LineSegment* pFirst)
{
    LineSegment* pPrev = pFirst;
    while (pPrev->pLineNext != p)
        pPrev = pPrev->pLineNext;
    pPrev->pLineNext = p->pLineNext;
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
