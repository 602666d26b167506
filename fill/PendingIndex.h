// CPendingIndex: the searches of the tracking-mode pending list in about constant time where the
// fill works along a line, each giving exactly the record that a walk of the list from its head
// would give.
//
// The list is kept in ascending x1 as records go in, but trimming raises a pending record's x1 in
// place, so the list is not always sorted and no search may assume it is. Most records still
// stand in x1 order: the index keeps those as the sorted records and the few others (raised past
// a sorted record after them, or put in front of such a record) in a side set of strays. The
// records whose x1 lies in a range are then the sorted ones that stand together from a place
// found by walking from the last place the list changed, skipping strays, and the strays in the
// range, each of which is looked at. The records of each line y are chained in list order, so
// the first record of a line after the head is the first or second of its chain. Every pending
// record carries an order label that grows along the list, so that records are put in list order
// by one comparison; labels are spread out again around a record that finds no room between its
// neighbours.
//
// A short list is walked faster than this is kept: the engine builds the index when its list
// grows to kBuildAt records and drops it when the list shrinks below kDropBelow.
#pragma once

#include "fill/FillAllocator.h"
#include "fill/LineSegment.h"

#include <cstddef>
#include <cstdint>

class CPendingIndex {
public:
    static constexpr unsigned kBuildAt = 96;
    static constexpr unsigned kDropBelow = 32;

    CPendingIndex() = default;
    ~CPendingIndex();
    CPendingIndex(const CPendingIndex&) = delete;
    CPendingIndex& operator=(const CPendingIndex&) = delete;

    // An index for records whose lines lie in nFirstLine .. nFirstLine + nLines - 1, with
    // ppLineRoots (nLines entries, null) as the first records of the lines' chains; the places
    // of records in the chains and the set of strays are kept in a table from allocator.
    void Reset(const FillAllocator& allocator, LineSegment** ppLineRoots, int nFirstLine,
               std::size_t nLines);
    // The same, with the roots taken from allocator when the index is first built, so that a
    // fill whose list stays short pays nothing for its lines.
    void Reset(const FillAllocator& allocator, int nFirstLine, std::size_t nLines);

    // The index is built: every pending record is in it, and every change of the list goes
    // through it.
    bool IsBuilt() const { return m_bBuilt; }
    // Builds it over the list from pHead (not when its table or its roots cannot be had), or
    // drops it (the list stays as it is).
    void Build(LineSegment* pHead);
    void Drop(LineSegment* pHead);

    // The first record in list order whose x1 is at least nX1 (pAt, null: none) and the one
    // before it (pBefore, null: pAt is the head; with pAt null, the last record).
    void FindPlace(int nX1, LineSegment*& pBefore, LineSegment*& pAt);
    // Adds p, just linked into the list from pHead. When the table cannot grow the index is
    // dropped instead, and the list is walked from then on.
    void Insert(LineSegment* p, LineSegment* pHead);
    // Takes p out; its list links still hold and are not touched.
    void Erase(LineSegment* p);
    // p's x1 changed in place.
    void UpdateX1(LineSegment* p);

    // The first record after pHead in list order with y equal to nY, or null.
    LineSegment* FindOnLine(int nY, const LineSegment* pHead) const;
    // The first record in list order after pAfter (null: from the start) that will search line
    // from a start column in a < x1 <= b, or null. pAfter, if given, will search line.
    LineSegment* FindPending(const LineSegment* pAfter, int a, int b, int line);

    // A record's place in the index.
    struct SSlot {
        LineSegment* pLineNext; // the records of its line y, in list order
        LineSegment* pLinePrev;
        LineSegment* pStrayNext; // a stray: the strays, in no order
        LineSegment* pStrayPrev;
        std::uint64_t nOrder;    // grows along the list
        std::uint32_t nNextFree; // free slots: the next free one
        bool bStray;             // not one of the sorted records
    };

private:
    LineSegment*& LineRoot(int y) const;
    bool HasLine(int line) const;
    SSlot& Slot(const LineSegment* p) const { return m_pSlots[p->nSlot]; }
    // Gives p, just linked into the list, an order label between its neighbours'.
    void Label(LineSegment* p);
    // p's line's record before it in list order, p labelled, or null.
    LineSegment* PrevOnLine(const LineSegment* p) const;
    // Links p into its line's chain after pPrev (null: first).
    void LinkOnLine(LineSegment* p, LineSegment* pPrev);
    // The first sorted record with x1 >= nX1, or null (pLast: then the last record, when the
    // walk reached it); the walk's end becomes the last place.
    LineSegment* FirstSortedAtLeast(int nX1, LineSegment*& pLast);
    std::uint64_t OrderOf(const LineSegment* p) const
    {
        return p != nullptr ? Slot(p).nOrder : ~std::uint64_t{0};
    }
    bool IsStray(const LineSegment* p) const { return Slot(p).bStray; }
    void MakeStray(LineSegment* p);
    // The first sorted record after p in list order, or null.
    LineSegment* NextSorted(const LineSegment* p) const;
    // A free slot for p; false when the table cannot grow.
    bool TakeSlot(LineSegment* p);
    // Room for nSlots slots, those in use kept; false when it cannot be had.
    bool Reserve(std::size_t nSlots);
    // Gives back the slots and the roots this index took.
    void FreeBlocks();

    FillAllocator m_allocator{};
    LineSegment* m_pStrays = nullptr;
    // The last place the list changed: two neighbours (pBefore null: pAt is the head; pAt null:
    // pBefore is the last record).
    LineSegment* m_pHintBefore = nullptr;
    LineSegment* m_pHintAt = nullptr;
    LineSegment** m_ppLineRoots = nullptr;
    bool m_bOwnRoots = false; // m_ppLineRoots came from m_allocator (null until the first build)
    int m_nFirstLine = 0;
    std::size_t m_nLines = 0;
    SSlot* m_pSlots = nullptr;
    std::size_t m_nCapacity = 0;
    std::size_t m_nUsed = 0;                 // slots handed out at least once
    std::uint32_t m_nFirstFree = 0xFFFFFFFF; // the first free slot given back, or none
    bool m_bBuilt = false;
};
