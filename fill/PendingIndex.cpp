// CPendingIndex: the sorted records walked from the last change, the strays looked at one by
// one, and treaps per line with parent links, so that a record is taken out or updated where it
// stands.
#include "fill/PendingIndex.h"

#include <algorithm>

namespace {

using SSlot = CPendingIndex::SSlot;

unsigned DirectionBit(const LineSegment* p) { return p->dy > 0 ? 1u : 2u; }

// The links and the summary of a tree over the records of one line to search.
struct LineTree {
    SSlot* pSlots;
    SSlot& S(const LineSegment* p) const { return pSlots[p->nSlot]; }
    LineSegment*& Left(const LineSegment* p) const { return S(p).pLineLeft; }
    LineSegment*& Right(const LineSegment* p) const { return S(p).pLineRight; }
    LineSegment*& Parent(const LineSegment* p) const { return S(p).pLineParent; }
    bool Pull(const LineSegment* p) const
    {
        SSlot& slot = S(p);
        int nMin = p->x1, nMax = p->x1;
        unsigned nDirections = DirectionBit(p);
        for (const LineSegment* c : {slot.pLineLeft, slot.pLineRight}) {
            if (c != nullptr) {
                const SSlot& child = S(c);
                nMin = std::min(nMin, child.nLineMinX1);
                nMax = std::max(nMax, child.nLineMaxX1);
                nDirections |= child.nLineDirections;
            }
        }
        const bool bChanged = slot.nLineMinX1 != nMin || slot.nLineMaxX1 != nMax ||
                              slot.nLineDirections != nDirections;
        slot.nLineMinX1 = nMin;
        slot.nLineMaxX1 = nMax;
        slot.nLineDirections = nDirections;
        return bChanged;
    }
};

// The summaries from p up. The only change below each of them is on the way up, so an ancestor
// whose summary stays as it was leaves those above it as they are.
template <class T>
void PullUp(const T& t, LineSegment* p)
{
    for (; p != nullptr && t.Pull(p); p = t.Parent(p)) {
    }
}

// Makes p take its parent's place; the parent becomes p's child. Both summaries are redone.
template <class T>
void RotateUp(const T& t, LineSegment*& pRoot, LineSegment* p)
{
    LineSegment* pUp = t.Parent(p);
    LineSegment* pGrand = t.Parent(pUp);
    if (t.Left(pUp) == p) {
        t.Left(pUp) = t.Right(p);
        if (t.Right(p) != nullptr)
            t.Parent(t.Right(p)) = pUp;
        t.Right(p) = pUp;
    } else {
        t.Right(pUp) = t.Left(p);
        if (t.Left(p) != nullptr)
            t.Parent(t.Left(p)) = pUp;
        t.Left(p) = pUp;
    }
    t.Parent(pUp) = p;
    t.Parent(p) = pGrand;
    if (pGrand == nullptr)
        pRoot = p;
    else if (t.Left(pGrand) == pUp)
        t.Left(pGrand) = p;
    else
        t.Right(pGrand) = p;
    t.Pull(pUp);
    t.Pull(p);
}

// p was just hung in as a leaf: it rises to its priority's place, the summaries above it follow.
template <class T>
void Settle(const T& t, LineSegment*& pRoot, LineSegment* p)
{
    t.Pull(p);
    while (t.Parent(p) != nullptr && t.S(t.Parent(p)).nPriority < t.S(p).nPriority)
        RotateUp(t, pRoot, p);
    PullUp(t, t.Parent(p));
}

template <class T>
void EraseFrom(const T& t, LineSegment*& pRoot, LineSegment* p)
{
    while (t.Left(p) != nullptr || t.Right(p) != nullptr) {
        LineSegment* pLeft = t.Left(p);
        LineSegment* pRight = t.Right(p);
        RotateUp(t, pRoot,
                 pRight == nullptr ||
                         (pLeft != nullptr && t.S(pLeft).nPriority > t.S(pRight).nPriority)
                     ? pLeft
                     : pRight);
    }
    LineSegment* pUp = t.Parent(p);
    if (pUp == nullptr)
        pRoot = nullptr;
    else if (t.Left(pUp) == p)
        t.Left(pUp) = nullptr;
    else
        t.Right(pUp) = nullptr;
    t.Parent(p) = nullptr;
    PullUp(t, pUp);
}

// The first record in list order of p's line subtree that passes test, whose subtree summary
// passes hopeful (false: no record of the subtree passes test), or null.
template <class Test, class Hopeful>
LineSegment* FirstInLineSubtree(const LineTree& t, LineSegment* p, const Test& test,
                                const Hopeful& hopeful)
{
    while (p != nullptr && hopeful(t.S(p))) {
        if (LineSegment* pFound = FirstInLineSubtree(t, t.Left(p), test, hopeful))
            return pFound;
        if (test(p))
            return p;
        p = t.Right(p);
    }
    return nullptr;
}

// The first record after pAfter in list order within pAfter's line tree that passes test.
template <class Test, class Hopeful>
LineSegment* FirstInLineAfter(const LineTree& t, const LineSegment* pAfter, const Test& test,
                              const Hopeful& hopeful)
{
    if (LineSegment* pFound = FirstInLineSubtree(t, t.Right(pAfter), test, hopeful))
        return pFound;
    const LineSegment* pFrom = pAfter;
    for (LineSegment* pUp = t.Parent(pAfter); pUp != nullptr; pFrom = pUp, pUp = t.Parent(pUp)) {
        if (t.Left(pUp) != pFrom)
            continue;
        if (test(pUp))
            return pUp;
        if (LineSegment* pFound = FirstInLineSubtree(t, t.Right(pUp), test, hopeful))
            return pFound;
    }
    return nullptr;
}

constexpr std::uint32_t kNoSlot = 0xFFFFFFFF;

} // namespace

CPendingIndex::~CPendingIndex() { FreeBlocks(); }

void CPendingIndex::FreeBlocks()
{
    if (m_pSlots != nullptr)
        m_allocator.pfnFree(m_allocator.pContext, m_pSlots);
    if (m_bOwnRoots && m_ppLineRoots != nullptr)
        m_allocator.pfnFree(m_allocator.pContext, m_ppLineRoots);
    m_pSlots = nullptr;
    m_nCapacity = 0;
    m_ppLineRoots = nullptr;
    m_bOwnRoots = false;
}

void CPendingIndex::Reset(const FillAllocator& allocator, LineSegment** ppLineRoots, int nFirstLine,
                          std::size_t nLines)
{
    FreeBlocks();
    m_allocator = allocator;
    m_pStrays = m_pHintBefore = m_pHintAt = nullptr;
    m_bBuilt = false;
    m_ppLineRoots = ppLineRoots;
    m_nFirstLine = nFirstLine;
    m_nLines = nLines;
    m_nUsed = 0;
    m_nFirstFree = kNoSlot;
}

void CPendingIndex::Reset(const FillAllocator& allocator, int nFirstLine, std::size_t nLines)
{
    Reset(allocator, nullptr, nFirstLine, nLines);
    m_bOwnRoots = true;
}

bool CPendingIndex::HasLine(int line) const
{
    return line >= m_nFirstLine && static_cast<std::size_t>(line - m_nFirstLine) < m_nLines;
}

LineSegment*& CPendingIndex::LineRoot(int line) const { return m_ppLineRoots[line - m_nFirstLine]; }

bool CPendingIndex::Reserve(std::size_t nSlots)
{
    if (nSlots <= m_nCapacity)
        return true;
    if (nSlots > kNoSlot)
        return false;
    auto* pSlots =
        static_cast<SSlot*>(m_allocator.pfnAllocate(m_allocator.pContext, nSlots * sizeof(SSlot)));
    if (pSlots == nullptr)
        return false;
    if (m_pSlots != nullptr) {
        std::copy(m_pSlots, m_pSlots + m_nUsed, pSlots);
        m_allocator.pfnFree(m_allocator.pContext, m_pSlots);
    }
    m_pSlots = pSlots;
    m_nCapacity = nSlots;
    return true;
}

bool CPendingIndex::TakeSlot(LineSegment* p)
{
    if (m_nFirstFree != kNoSlot) {
        p->nSlot = m_nFirstFree;
        m_nFirstFree = m_pSlots[m_nFirstFree].nNextFree;
        return true;
    }
    if (m_nUsed == m_nCapacity && !Reserve(2 * m_nCapacity))
        return false;
    p->nSlot = static_cast<std::uint32_t>(m_nUsed++);
    return true;
}

void CPendingIndex::FindPlace(int nX1, LineSegment*& pBefore, LineSegment*& pAt)
{
    // The sorted records stand in x1 order: the first of them with x1 >= nX1 lies where the walk
    // from the last change stops.
    LineSegment* b = m_pHintBefore;
    LineSegment* a = m_pHintAt;
    while (a != nullptr && (IsStray(a) || a->x1 < nX1)) {
        b = a;
        a = a->pNext;
    }
    LineSegment* const pLast = a == nullptr ? b : nullptr;
    LineSegment* pFirst = a;
    while (b != nullptr && (IsStray(b) || b->x1 >= nX1)) {
        if (!IsStray(b))
            pFirst = b;
        a = b;
        b = b->pPrev;
    }
    m_pHintBefore = b;
    m_pHintAt = a;
    // A stray in front of it may be the first.
    std::uint64_t nFirst = pFirst != nullptr ? Slot(pFirst).nOrder : ~std::uint64_t{0};
    for (LineSegment* q = m_pStrays; q != nullptr; q = Slot(q).pStrayNext) {
        if (q->x1 >= nX1 && Slot(q).nOrder < nFirst) {
            pFirst = q;
            nFirst = Slot(q).nOrder;
        }
    }
    pAt = pFirst;
    pBefore = pFirst != nullptr ? pFirst->pPrev : pLast;
}

LineSegment* CPendingIndex::NextSorted(const LineSegment* p) const
{
    LineSegment* q = p->pNext;
    while (q != nullptr && IsStray(q))
        q = q->pNext;
    return q;
}

void CPendingIndex::MakeStray(LineSegment* p)
{
    SSlot& slot = Slot(p);
    slot.bStray = true;
    slot.pStrayPrev = nullptr;
    slot.pStrayNext = m_pStrays;
    if (m_pStrays != nullptr)
        Slot(m_pStrays).pStrayPrev = p;
    m_pStrays = p;
}

void CPendingIndex::Build(LineSegment* pHead)
{
    if (m_ppLineRoots == nullptr) {
        m_ppLineRoots = static_cast<LineSegment**>(
            m_allocator.pfnAllocate(m_allocator.pContext, m_nLines * sizeof(LineSegment*)));
        if (m_ppLineRoots == nullptr)
            return;
    }
    std::uint64_t nCount = 0;
    LineSegment* pLast = nullptr;
    for (LineSegment* p = pHead; p != nullptr; p = p->pNext) {
        ++nCount;
        pLast = p;
    }
    if (!Reserve(static_cast<std::size_t>(2 * nCount + 16)))
        return;
    m_nUsed = 0;
    m_nFirstFree = kNoSlot;
    const std::uint64_t nGap = ~std::uint64_t{0} / (nCount + 1);
    std::uint64_t nOrder = 0;
    for (LineSegment* p = pHead; p != nullptr; p = p->pNext) {
        p->nSlot = static_cast<std::uint32_t>(m_nUsed++);
        nOrder += nGap;
        Slot(p).nOrder = nOrder;
        Hang(p);
    }
    // Only a raise takes a record out of order, past those after it: from the end, a record
    // above the least x1 after it is a stray.
    m_pStrays = nullptr;
    int nLeast = pLast != nullptr ? pLast->x1 : 0;
    for (LineSegment* p = pLast; p != nullptr; p = p->pPrev) {
        if (p->x1 > nLeast) {
            MakeStray(p);
        } else {
            Slot(p).bStray = false;
            nLeast = p->x1;
        }
    }
    m_pHintBefore = nullptr;
    m_pHintAt = pHead;
    m_bBuilt = true;
}

void CPendingIndex::Drop(LineSegment* pHead)
{
    for (const LineSegment* p = pHead; p != nullptr; p = p->pNext)
        LineRoot(p->y + p->dy) = nullptr;
    m_pStrays = m_pHintBefore = m_pHintAt = nullptr;
    m_nUsed = 0;
    m_nFirstFree = kNoSlot;
    m_bBuilt = false;
}

void CPendingIndex::Insert(LineSegment* p, LineSegment* pHead)
{
    if (!TakeSlot(p)) {
        Drop(pHead);
        return;
    }
    Label(p);
    Hang(p);
    // Every record before p has a lower x1; put in front of a stray, p may stand above a sorted
    // record after it.
    Slot(p).bStray = false;
    const LineSegment* pAfter = NextSorted(p);
    if (pAfter != nullptr && pAfter->x1 < p->x1)
        MakeStray(p);
    m_pHintBefore = p;
    m_pHintAt = p->pNext;
}

void CPendingIndex::Hang(LineSegment* p)
{
    const LineTree lines{m_pSlots};
    SSlot& slot = Slot(p);
    m_nSeed ^= m_nSeed << 13;
    m_nSeed ^= m_nSeed >> 17;
    m_nSeed ^= m_nSeed << 5;
    slot.nPriority = m_nSeed;

    // Its line's tree, in list order as the labels give it.
    slot.pLineLeft = slot.pLineRight = slot.pLineParent = nullptr;
    LineSegment*& pLineRoot = LineRoot(p->y + p->dy);
    if (pLineRoot == nullptr) {
        pLineRoot = p;
    } else {
        LineSegment* pUp = pLineRoot;
        for (;;) {
            LineSegment*& pChild =
                slot.nOrder < Slot(pUp).nOrder ? lines.Left(pUp) : lines.Right(pUp);
            if (pChild == nullptr) {
                pChild = p;
                break;
            }
            pUp = pChild;
        }
        slot.pLineParent = pUp;
    }
    Settle(lines, pLineRoot, p);
}

void CPendingIndex::Erase(LineSegment* p)
{
    EraseFrom(LineTree{m_pSlots}, LineRoot(p->y + p->dy), p);
    SSlot& slot = Slot(p);
    if (slot.bStray) {
        if (slot.pStrayPrev != nullptr)
            Slot(slot.pStrayPrev).pStrayNext = slot.pStrayNext;
        else
            m_pStrays = slot.pStrayNext;
        if (slot.pStrayNext != nullptr)
            Slot(slot.pStrayNext).pStrayPrev = slot.pStrayPrev;
    }
    slot.nNextFree = m_nFirstFree;
    m_nFirstFree = p->nSlot;
    m_pHintBefore = p->pPrev;
    m_pHintAt = p->pNext;
}

void CPendingIndex::UpdateX1(LineSegment* p)
{
    PullUp(LineTree{m_pSlots}, p);
    if (IsStray(p))
        return;
    const LineSegment* pAfter = NextSorted(p);
    if (pAfter != nullptr && pAfter->x1 < p->x1)
        MakeStray(p);
}

LineSegment* CPendingIndex::FindOnLine(int nY, const LineSegment* pHead) const
{
    const LineTree lines{m_pSlots};
    // A record of line nY searches nY + 1 (moving down) or nY - 1 (moving up).
    LineSegment* pBest = nullptr;
    for (const int dy : {+1, -1}) {
        if (!HasLine(nY + dy))
            continue;
        const unsigned nBit = dy > 0 ? 1u : 2u;
        const auto test = [dy](const LineSegment* p) { return p->dy == dy; };
        const auto hopeful = [nBit](const SSlot& slot) {
            return (slot.nLineDirections & nBit) != 0;
        };
        LineSegment* pFound = FirstInLineSubtree(lines, LineRoot(nY + dy), test, hopeful);
        if (pFound != nullptr && pFound == pHead)
            pFound = FirstInLineAfter(lines, pFound, test, hopeful);
        if (pFound != nullptr && (pBest == nullptr || Slot(pFound).nOrder < Slot(pBest).nOrder))
            pBest = pFound;
    }
    return pBest;
}

LineSegment* CPendingIndex::FindPending(const LineSegment* pAfter, int a, int b, int line) const
{
    if (!HasLine(line))
        return nullptr;
    const LineTree lines{m_pSlots};
    const auto test = [a, b](const LineSegment* p) { return a < p->x1 && p->x1 <= b; };
    const auto hopeful = [a, b](const SSlot& slot) {
        return slot.nLineMaxX1 > a && slot.nLineMinX1 <= b;
    };
    if (pAfter == nullptr)
        return FirstInLineSubtree(lines, LineRoot(line), test, hopeful);
    return FirstInLineAfter(lines, pAfter, test, hopeful);
}

void CPendingIndex::Label(LineSegment* p)
{
    const std::uint64_t nLow = p->pPrev != nullptr ? Slot(p->pPrev).nOrder : 0;
    const std::uint64_t nHigh = p->pNext != nullptr ? Slot(p->pNext).nOrder : ~std::uint64_t{0};
    if (nHigh - nLow >= 2) {
        Slot(p).nOrder = nLow + (nHigh - nLow) / 2;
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
        const std::uint64_t nFrom = pFirst->pPrev != nullptr ? Slot(pFirst->pPrev).nOrder : 0;
        const std::uint64_t nTo =
            pLast->pNext != nullptr ? Slot(pLast->pNext).nOrder : ~std::uint64_t{0};
        const std::uint64_t nGap = (nTo - nFrom) / (nCount + 1);
        if (nGap >= nWant || (pFirst->pPrev == nullptr && pLast->pNext == nullptr)) {
            std::uint64_t nOrder = nFrom;
            for (LineSegment* q = pFirst;; q = q->pNext) {
                nOrder += nGap;
                Slot(q).nOrder = nOrder;
                if (q == pLast)
                    return;
            }
        }
    }
}
