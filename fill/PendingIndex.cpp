// CPendingIndex: two kinds of treaps over the pending records, with parent links, so that a
// record is taken out or updated where it stands.
#include "fill/PendingIndex.h"

#include <algorithm>

namespace {

// The links and the summary of the tree over the whole list.
struct ListTree {
    static LineSegment*& Left(LineSegment* p) { return p->pLeft; }
    static LineSegment*& Right(LineSegment* p) { return p->pRight; }
    static LineSegment*& Parent(LineSegment* p) { return p->pParent; }
    static void Pull(LineSegment* p)
    {
        int nMax = p->x1;
        if (p->pLeft != nullptr)
            nMax = std::max(nMax, p->pLeft->nMaxX1);
        if (p->pRight != nullptr)
            nMax = std::max(nMax, p->pRight->nMaxX1);
        p->nMaxX1 = nMax;
    }
};

unsigned DirectionBit(const LineSegment* p) { return p->dy > 0 ? 1u : 2u; }

// The links and the summary of a tree over the records of one line to search.
struct LineTree {
    static LineSegment*& Left(LineSegment* p) { return p->pLineLeft; }
    static LineSegment*& Right(LineSegment* p) { return p->pLineRight; }
    static LineSegment*& Parent(LineSegment* p) { return p->pLineParent; }
    static void Pull(LineSegment* p)
    {
        int nMin = p->x1, nMax = p->x1;
        unsigned nDirections = DirectionBit(p);
        for (const LineSegment* c : {p->pLineLeft, p->pLineRight}) {
            if (c != nullptr) {
                nMin = std::min(nMin, c->nLineMinX1);
                nMax = std::max(nMax, c->nLineMaxX1);
                nDirections |= c->nLineDirections;
            }
        }
        p->nLineMinX1 = nMin;
        p->nLineMaxX1 = nMax;
        p->nLineDirections = nDirections;
    }
};

template <class T>
void PullUp(LineSegment* p)
{
    for (; p != nullptr; p = T::Parent(p))
        T::Pull(p);
}

// Makes p take its parent's place; the parent becomes p's child. Both summaries are redone.
template <class T>
void RotateUp(LineSegment*& pRoot, LineSegment* p)
{
    LineSegment* pUp = T::Parent(p);
    LineSegment* pGrand = T::Parent(pUp);
    if (T::Left(pUp) == p) {
        T::Left(pUp) = T::Right(p);
        if (T::Right(p) != nullptr)
            T::Parent(T::Right(p)) = pUp;
        T::Right(p) = pUp;
    } else {
        T::Right(pUp) = T::Left(p);
        if (T::Left(p) != nullptr)
            T::Parent(T::Left(p)) = pUp;
        T::Left(p) = pUp;
    }
    T::Parent(pUp) = p;
    T::Parent(p) = pGrand;
    if (pGrand == nullptr)
        pRoot = p;
    else if (T::Left(pGrand) == pUp)
        T::Left(pGrand) = p;
    else
        T::Right(pGrand) = p;
    T::Pull(pUp);
    T::Pull(p);
}

// p was just hung in as a leaf: it rises to its priority's place, the summaries above it follow.
template <class T>
void Settle(LineSegment*& pRoot, LineSegment* p)
{
    T::Pull(p);
    while (T::Parent(p) != nullptr && T::Parent(p)->nPriority < p->nPriority)
        RotateUp<T>(pRoot, p);
    PullUp<T>(T::Parent(p));
}

template <class T>
void EraseFrom(LineSegment*& pRoot, LineSegment* p)
{
    while (T::Left(p) != nullptr || T::Right(p) != nullptr) {
        LineSegment* pLeft = T::Left(p);
        LineSegment* pRight = T::Right(p);
        RotateUp<T>(pRoot,
                    pRight == nullptr || (pLeft != nullptr && pLeft->nPriority > pRight->nPriority)
                        ? pLeft
                        : pRight);
    }
    LineSegment* pUp = T::Parent(p);
    if (pUp == nullptr)
        pRoot = nullptr;
    else if (T::Left(pUp) == p)
        T::Left(pUp) = nullptr;
    else
        T::Right(pUp) = nullptr;
    T::Parent(p) = nullptr;
    PullUp<T>(pUp);
}

// The first record in list order of p's line subtree that passes test, whose subtree summary
// passes hopeful (false: no record of the subtree passes test), or null.
template <class Test, class Hopeful>
LineSegment* FirstInLineSubtree(LineSegment* p, const Test& test, const Hopeful& hopeful)
{
    while (p != nullptr && hopeful(p)) {
        if (LineSegment* pFound = FirstInLineSubtree(p->pLineLeft, test, hopeful))
            return pFound;
        if (test(p))
            return p;
        p = p->pLineRight;
    }
    return nullptr;
}

// The first record after pAfter in list order within pAfter's line tree that passes test.
template <class Test, class Hopeful>
LineSegment* FirstInLineAfter(const LineSegment* pAfter, const Test& test, const Hopeful& hopeful)
{
    if (LineSegment* pFound = FirstInLineSubtree(pAfter->pLineRight, test, hopeful))
        return pFound;
    const LineSegment* pFrom = pAfter;
    for (LineSegment* pUp = pAfter->pLineParent; pUp != nullptr;
         pFrom = pUp, pUp = pUp->pLineParent) {
        if (pUp->pLineLeft != pFrom)
            continue;
        if (test(pUp))
            return pUp;
        if (LineSegment* pFound = FirstInLineSubtree(pUp->pLineRight, test, hopeful))
            return pFound;
    }
    return nullptr;
}

} // namespace

void CPendingIndex::Reset(LineSegment** ppLineRoots, int nFirstLine, std::size_t nLines)
{
    m_pRoot = nullptr;
    m_bBuilt = false;
    m_ppLineRoots = ppLineRoots;
    m_nFirstLine = nFirstLine;
    m_nLines = nLines;
}

bool CPendingIndex::HasLine(int line) const
{
    return line >= m_nFirstLine && static_cast<std::size_t>(line - m_nFirstLine) < m_nLines;
}

LineSegment*& CPendingIndex::LineRoot(int line) const { return m_ppLineRoots[line - m_nFirstLine]; }

LineSegment* CPendingIndex::FindFirstAtLeast(int nX1) const
{
    LineSegment* p = m_pRoot;
    while (p != nullptr) {
        if (p->pLeft != nullptr && p->pLeft->nMaxX1 >= nX1)
            p = p->pLeft;
        else if (p->x1 >= nX1)
            return p;
        else if (p->pRight != nullptr && p->pRight->nMaxX1 >= nX1)
            p = p->pRight;
        else
            return nullptr;
    }
    return nullptr;
}

LineSegment* CPendingIndex::Last() const
{
    LineSegment* p = m_pRoot;
    while (p != nullptr && p->pRight != nullptr)
        p = p->pRight;
    return p;
}

void CPendingIndex::Build(LineSegment* pHead)
{
    std::uint64_t nCount = 0;
    for (const LineSegment* p = pHead; p != nullptr; p = p->pNext)
        ++nCount;
    const std::uint64_t nGap = ~std::uint64_t{0} / (nCount + 1);
    std::uint64_t nOrder = 0;
    for (LineSegment* p = pHead; p != nullptr; p = p->pNext) {
        nOrder += nGap;
        p->nOrder = nOrder;
    }
    for (LineSegment* p = pHead; p != nullptr; p = p->pNext)
        Hang(p, nullptr);
    m_bBuilt = true;
}

void CPendingIndex::Drop(LineSegment* pHead)
{
    for (const LineSegment* p = pHead; p != nullptr; p = p->pNext)
        LineRoot(p->y + p->dy) = nullptr;
    m_pRoot = nullptr;
    m_bBuilt = false;
}

void CPendingIndex::Insert(LineSegment* p, LineSegment* pAt)
{
    Label(p);
    Hang(p, pAt);
}

void CPendingIndex::Hang(LineSegment* p, LineSegment* pAt)
{
    m_nSeed ^= m_nSeed << 13;
    m_nSeed ^= m_nSeed >> 17;
    m_nSeed ^= m_nSeed << 5;
    p->nPriority = m_nSeed;

    // The whole list's tree: p becomes the in-order predecessor of pAt, or the last record.
    p->pLeft = p->pRight = p->pParent = nullptr;
    if (m_pRoot == nullptr) {
        m_pRoot = p;
    } else {
        LineSegment* pUp;
        if (pAt == nullptr) {
            pUp = m_pRoot;
            while (pUp->pRight != nullptr)
                pUp = pUp->pRight;
            pUp->pRight = p;
        } else if (pAt->pLeft == nullptr) {
            pUp = pAt;
            pUp->pLeft = p;
        } else {
            pUp = pAt->pLeft;
            while (pUp->pRight != nullptr)
                pUp = pUp->pRight;
            pUp->pRight = p;
        }
        p->pParent = pUp;
    }
    Settle<ListTree>(m_pRoot, p);

    // Its line's tree, in list order as the whole list's tree gives it.
    p->pLineLeft = p->pLineRight = p->pLineParent = nullptr;
    LineSegment*& pLineRoot = LineRoot(p->y + p->dy);
    if (pLineRoot == nullptr) {
        pLineRoot = p;
    } else {
        LineSegment* pUp = pLineRoot;
        for (;;) {
            LineSegment*& pChild = p->nOrder < pUp->nOrder ? pUp->pLineLeft : pUp->pLineRight;
            if (pChild == nullptr) {
                pChild = p;
                break;
            }
            pUp = pChild;
        }
        p->pLineParent = pUp;
    }
    Settle<LineTree>(pLineRoot, p);
}

void CPendingIndex::Erase(LineSegment* p)
{
    EraseFrom<ListTree>(m_pRoot, p);
    EraseFrom<LineTree>(LineRoot(p->y + p->dy), p);
}

void CPendingIndex::UpdateX1(LineSegment* p)
{
    PullUp<ListTree>(p);
    PullUp<LineTree>(p);
}

LineSegment* CPendingIndex::FindOnLine(int nY, const LineSegment* pHead) const
{
    // A record of line nY searches nY + 1 (moving down) or nY - 1 (moving up).
    LineSegment* pBest = nullptr;
    for (const int dy : {+1, -1}) {
        if (!HasLine(nY + dy))
            continue;
        const unsigned nBit = dy > 0 ? 1u : 2u;
        const auto test = [dy](const LineSegment* p) { return p->dy == dy; };
        const auto hopeful = [nBit](const LineSegment* p) {
            return (p->nLineDirections & nBit) != 0;
        };
        LineSegment* pFound = FirstInLineSubtree(LineRoot(nY + dy), test, hopeful);
        if (pFound != nullptr && pFound == pHead)
            pFound = FirstInLineAfter(pFound, test, hopeful);
        if (pFound != nullptr && (pBest == nullptr || pFound->nOrder < pBest->nOrder))
            pBest = pFound;
    }
    return pBest;
}

LineSegment* CPendingIndex::FindPending(const LineSegment* pAfter, int a, int b, int line) const
{
    if (!HasLine(line))
        return nullptr;
    const auto test = [a, b](const LineSegment* p) { return a < p->x1 && p->x1 <= b; };
    const auto hopeful = [a, b](const LineSegment* p) {
        return p->nLineMaxX1 > a && p->nLineMinX1 <= b;
    };
    if (pAfter == nullptr)
        return FirstInLineSubtree(LineRoot(line), test, hopeful);
    return FirstInLineAfter(pAfter, test, hopeful);
}

void CPendingIndex::Label(LineSegment* p)
{
    const std::uint64_t nLow = p->pPrev != nullptr ? p->pPrev->nOrder : 0;
    const std::uint64_t nHigh = p->pNext != nullptr ? p->pNext->nOrder : ~std::uint64_t{0};
    if (nHigh - nLow >= 2) {
        p->nOrder = nLow + (nHigh - nLow) / 2;
        return;
    }
    // No room: a window of records around p, doubled until the labels around it leave each of
    // its records a gap at least as wide as the window, gets labels evenly spread over that room.
    // The whole list always has room: labels are 64 bits wide.
    LineSegment* pFirst = p;
    LineSegment* pLast = p;
    std::uint64_t nCount = 1;
    for (std::uint64_t nWant = 2;; nWant *= 2) {
        while (nCount < nWant) {
            const std::uint64_t nBefore = nCount;
            if (pFirst->pPrev != nullptr) {
                pFirst = pFirst->pPrev;
                ++nCount;
            }
            if (nCount < nWant && pLast->pNext != nullptr) {
                pLast = pLast->pNext;
                ++nCount;
            }
            if (nCount == nBefore)
                break;
        }
        const std::uint64_t nFrom = pFirst->pPrev != nullptr ? pFirst->pPrev->nOrder : 0;
        const std::uint64_t nTo =
            pLast->pNext != nullptr ? pLast->pNext->nOrder : ~std::uint64_t{0};
        const std::uint64_t nGap = (nTo - nFrom) / (nCount + 1);
        if (nGap >= nWant || (pFirst->pPrev == nullptr && pLast->pNext == nullptr)) {
            std::uint64_t nOrder = nFrom;
            for (LineSegment* q = pFirst;; q = q->pNext) {
                nOrder += nGap;
                q->nOrder = nOrder;
                if (q == pLast)
                    return;
            }
        }
    }
}
