// CPendingIndex: the sorted records walked from the last change, the strays looked at one by
// one, and doubly linked chains of lines, so that a record is taken out where it stands.
#include "fill/PendingIndex.h"

#include <algorithm>

namespace {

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

LineSegment*& CPendingIndex::LineRoot(int y) const { return m_ppLineRoots[y - m_nFirstLine]; }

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

LineSegment* CPendingIndex::FirstSortedAtLeast(int nX1, LineSegment*& pLast)
{
    // The sorted records stand in x1 order: the first of them with x1 >= nX1 lies where the walk
    // from the last change stops.
    LineSegment* b = m_pHintBefore;
    LineSegment* a = m_pHintAt;
    while (a != nullptr && (IsStray(a) || a->x1 < nX1)) {
        b = a;
        a = a->pNext;
    }
    pLast = a == nullptr ? b : nullptr;
    LineSegment* pFirst = a;
    while (b != nullptr && (IsStray(b) || b->x1 >= nX1)) {
        if (!IsStray(b))
            pFirst = b;
        a = b;
        b = b->pPrev;
    }
    m_pHintBefore = b;
    m_pHintAt = a;
    return pFirst;
}

void CPendingIndex::FindPlace(int nX1, LineSegment*& pBefore, LineSegment*& pAt)
{
    LineSegment* pLast;
    LineSegment* pFirst = FirstSortedAtLeast(nX1, pLast);
    // A stray in front of it may be the first.
    std::uint64_t nFirst = OrderOf(pFirst);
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
    }
    // Built from the end, each record goes in front of its line's chain. Only a raise takes a
    // record out of order, past those after it: from the end, a record above the least x1 after
    // it is a stray.
    m_pStrays = nullptr;
    int nLeast = pLast != nullptr ? pLast->x1 : 0;
    for (LineSegment* p = pLast; p != nullptr; p = p->pPrev) {
        LinkOnLine(p, nullptr);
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
        LineRoot(p->y) = nullptr;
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
    LinkOnLine(p, PrevOnLine(p));
    // Every record before p has a lower x1; put in front of a stray, p may stand above a sorted
    // record after it.
    Slot(p).bStray = false;
    const LineSegment* pAfter = NextSorted(p);
    if (pAfter != nullptr && pAfter->x1 < p->x1)
        MakeStray(p);
    m_pHintBefore = p;
    m_pHintAt = p->pNext;
}

LineSegment* CPendingIndex::PrevOnLine(const LineSegment* p) const
{
    // Three walks in step, the first to arrive ends them: back through the list to the record
    // of p's line before p, on through the list to the one after p (whose chain holds the one
    // before), and along the chain to the first record behind p. Mostly one close to p in the
    // list arrives first.
    const std::uint64_t nOrder = Slot(p).nOrder;
    const LineSegment* pBack = p->pPrev;
    const LineSegment* pAhead = p->pNext;
    LineSegment* pChain = LineRoot(p->y);
    LineSegment* pChainPrev = nullptr;
    for (;;) {
        if (pBack == nullptr)
            return nullptr;
        if (pBack->y == p->y)
            return const_cast<LineSegment*>(pBack);
        pBack = pBack->pPrev;
        if (pAhead != nullptr) {
            if (pAhead->y == p->y)
                return Slot(pAhead).pLinePrev;
            pAhead = pAhead->pNext;
        }
        if (pChain == nullptr || Slot(pChain).nOrder > nOrder)
            return pChainPrev;
        pChainPrev = pChain;
        pChain = Slot(pChain).pLineNext;
    }
}

void CPendingIndex::LinkOnLine(LineSegment* p, LineSegment* pPrev)
{
    SSlot& slot = Slot(p);
    LineSegment*& pFirst = LineRoot(p->y);
    LineSegment*& pNextLink = pPrev != nullptr ? Slot(pPrev).pLineNext : pFirst;
    slot.pLinePrev = pPrev;
    slot.pLineNext = pNextLink;
    if (pNextLink != nullptr)
        Slot(pNextLink).pLinePrev = p;
    pNextLink = p;
}

void CPendingIndex::Erase(LineSegment* p)
{
    SSlot& slot = Slot(p);
    if (slot.pLinePrev != nullptr)
        Slot(slot.pLinePrev).pLineNext = slot.pLineNext;
    else
        LineRoot(p->y) = slot.pLineNext;
    if (slot.pLineNext != nullptr)
        Slot(slot.pLineNext).pLinePrev = slot.pLinePrev;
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
    if (IsStray(p))
        return;
    const LineSegment* pAfter = NextSorted(p);
    if (pAfter != nullptr && pAfter->x1 < p->x1)
        MakeStray(p);
}

LineSegment* CPendingIndex::FindOnLine(int nY, const LineSegment* pHead) const
{
    if (!HasLine(nY))
        return nullptr;
    LineSegment* p = LineRoot(nY);
    if (p != nullptr && p == pHead)
        p = Slot(p).pLineNext;
    return p;
}

LineSegment* CPendingIndex::FindPending(const LineSegment* pAfter, int a, int b, int line)
{
    // The sorted records with a < x1 <= b stand together, from the first with x1 > a on; the
    // strays are looked at one by one.
    LineSegment* pFound = nullptr;
    LineSegment* p;
    if (pAfter != nullptr && !IsStray(pAfter) && pAfter->x1 > a) {
        p = pAfter->pNext;
    } else {
        LineSegment* pLast;
        p = FirstSortedAtLeast(a + 1, pLast);
        if (pAfter != nullptr && p != nullptr && Slot(p).nOrder < Slot(pAfter).nOrder)
            p = pAfter->pNext;
    }
    for (; p != nullptr; p = p->pNext) {
        if (IsStray(p))
            continue;
        if (p->x1 > b)
            break;
        if (p->y + p->dy == line) {
            pFound = p;
            break;
        }
    }
    std::uint64_t nFound = OrderOf(pFound);
    const std::uint64_t nAfter = pAfter != nullptr ? Slot(pAfter).nOrder : 0;
    for (LineSegment* q = m_pStrays; q != nullptr; q = Slot(q).pStrayNext) {
        const std::uint64_t nOrder = Slot(q).nOrder;
        if (nOrder < nFound && (pAfter == nullptr || nOrder > nAfter) && a < q->x1 && q->x1 <= b &&
            q->y + q->dy == line) {
            pFound = q;
            nFound = nOrder;
        }
    }
    return pFound;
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
