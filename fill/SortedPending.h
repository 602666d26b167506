// CSortedPending: the searches of the tracking-mode pending list while it is sorted by x1, in
// about constant time where the fill works along a line, each giving exactly the record that a
// walk of the list from its head would give.
//
// Sorted, the records whose x1 lies in a range stand together, and the place of a new record is
// found by walking from the last place the list changed. The records of each line y are chained
// through pLineNext in list order, so the first record of a line after the head is the first or
// second of its chain. A raise of x1 that leaves the list unsorted ends this index's use: the
// engine then builds CPendingIndex in its place.
#pragma once

#include "fill/FillAllocator.h"
#include "fill/LineSegment.h"
#include "fill/ScratchBlock.h"

#include <cstddef>

class CSortedPending {
public:
    explicit CSortedPending(const FillAllocator& allocator) : m_chains(allocator) {}

    // For records of lines nFirstLine .. nFirstLine + nLines - 1; not built.
    void Reset(int nFirstLine, std::size_t nLines);

    bool IsBuilt() const { return m_bBuilt; }
    // The list from pHead is sorted by x1.
    static bool IsSorted(const LineSegment* pHead);
    // Builds it over the sorted list from pHead; false when its chains cannot be had.
    bool Build(LineSegment* pHead);
    // Drops it; the list stays as it is.
    void Drop(const LineSegment* pHead);

    // The first record with x1 >= nX1 (pAt, null: none) and the one before it (pBefore, null:
    // pAt is the head).
    [[gnu::always_inline]] void FindPlace(int nX1, LineSegment*& pBefore, LineSegment*& pAt);
    // p was just linked into the list.
    [[gnu::always_inline]] void Insert(LineSegment* p);
    // Links p into the list from pHead in front of the first record with x1 >= p->x1, or last,
    // and inserts it.
    [[gnu::always_inline]] void Link(LineSegment* p, LineSegment*& pHead);
    // p is about to be unlinked; its list links still hold. Mostly p is the first of its line's
    // chain.
    void Erase(LineSegment* p)
    {
        m_pHintBefore = p->pPrev;
        m_pHintAt = p->pNext;
        LineSegment*& pHead = Head(p->y);
        if (pHead == p)
            pHead = p->pLineNext;
        else
            EraseFromChain(p, pHead);
    }
    // p's x1 was raised: false when the list is no longer sorted (the index is then to be
    // dropped).
    static bool StaysSorted(const LineSegment* p)
    {
        return p->pNext == nullptr || p->x1 <= p->pNext->x1;
    }

    // The first record after pHead (not null) in list order with y equal to nY, or null.
    LineSegment* FindOnLine(int nY, const LineSegment* pHead) const
    {
        if (!HasLine(nY))
            return nullptr;
        LineSegment* p = Head(nY);
        if (p == pHead)
            p = p->pLineNext;
        return p;
    }
    // The first record in list order after pAfter (null: from the head) that will search line
    // from a start column in a < x1 <= b, or null. pAfter, if given, is such a record.
    LineSegment* FindPending(const LineSegment* pAfter, int a, int b, int line);

private:
    bool HasLine(int y) const
    {
        // Lines lie within the picture's rows, so the difference of two never overflows.
        return static_cast<unsigned>(y - m_nFirstLine) < m_nLines;
    }
    LineSegment*& Head(int y) const { return m_ppHeads[y - m_nFirstLine]; }
    // Unlinks p, not the first, from its line's chain from pFirst.
    static void EraseFromChain(const LineSegment* p, LineSegment* pFirst);

    CScratchBlock m_chains;
    // How far back from a new record its line's record before it is looked for in the list
    // before its line's chain is walked.
    static constexpr int kNearSteps = 8;

    LineSegment** m_ppHeads = nullptr; // per line, the first record of its chain
    int m_nFirstLine = 0;
    std::size_t m_nLines = 0;
    // The last place the list changed: two neighbours (pBefore null: pAt is the head; pAt null:
    // pBefore is the last record).
    LineSegment* m_pHintBefore = nullptr;
    LineSegment* m_pHintAt = nullptr;
    bool m_bBuilt = false;
};

// Inline: every push of a sorted list goes through them.
inline void CSortedPending::FindPlace(int nX1, LineSegment*& pBefore, LineSegment*& pAt)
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

inline void CSortedPending::Link(LineSegment* p, LineSegment*& pHead)
{
    LineSegment* pBefore;
    LineSegment* pAt;
    FindPlace(p->x1, pBefore, pAt);
    LinkBetween(p, pBefore, pAt, pHead);
    Insert(p);
}

inline void CSortedPending::Insert(LineSegment* p)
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
