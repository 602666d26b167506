// LineSegment: the one record type of the fill engine.
#pragma once

#include "platform/win32/Types.h"

#include <cstdint>

// As a pending segment: the run x1..x2 (inclusive) of line y is painted, and line y + dy (dy is
// +1 or -1) is still to be searched for region pixels under those columns. As a visit or revisit
// record: x1..x2 of line y is a run that was recorded, and dwMark is the pixel value it is shown
// with; a pending record that becomes a revisit record takes its mark in place of its direction.
// pNext and pPrev link the list that holds the record (pPrev only the pending list). pLineNext
// links the records of one line, newest first: the pending records outside tracking mode, the
// visit records in tracking mode, so the engine finds a line's records without walking a list.
// A pending record of tracking mode, which is on no line chain, keeps there instead the number
// of its place in the search trees while CPendingIndex holds it.
struct LineSegment {
    int x1;
    int x2;
    int y;
    union {
        int dy;       // a pending segment
        DWORD dwMark; // a visit or revisit record
    };
    LineSegment* pNext;
    LineSegment* pPrev;
    union {
        LineSegment* pLineNext;
        std::uint32_t nSlot;
    };
};

// Links p into a list from pHead between pBefore and pAt (either null at an end), as pPrev and
// pNext link the pending list.
inline void LinkBetween(LineSegment* p, LineSegment* pBefore, LineSegment* pAt, LineSegment*& pHead)
{
    p->pPrev = pBefore;
    p->pNext = pAt;
    if (pAt != nullptr)
        pAt->pPrev = p;
    if (pBefore != nullptr)
        pBefore->pNext = p;
    else
        pHead = p;
}
