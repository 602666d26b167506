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
