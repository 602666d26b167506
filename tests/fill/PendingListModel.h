// CPendingListModel: a pending list linked as the engine links it, with the walks from its head
// that the engine's indexes of the list stand for. The tests of the indexes compare every search
// with these walks.
#pragma once

#include "fill/LineSegment.h"

#include <deque>
#include <vector>

class CPendingListModel {
public:
    // The first record with x1 >= nX1.
    LineSegment* WalkFirstAtLeast(int nX1) const
    {
        LineSegment* p = m_pHead;
        while (p != nullptr && p->x1 < nX1)
            p = p->pNext;
        return p;
    }
    // The first record after the head whose y is nY.
    LineSegment* WalkOnLine(int nY) const
    {
        for (LineSegment* p = m_pHead != nullptr ? m_pHead->pNext : nullptr; p != nullptr;
             p = p->pNext) {
            if (p->y == nY)
                return p;
        }
        return nullptr;
    }
    // The first record after pAfter (null: from the head) that will search line from a start
    // column in a < x1 <= b.
    LineSegment* WalkPending(const LineSegment* pAfter, int a, int b, int line) const
    {
        for (LineSegment* p = pAfter != nullptr ? pAfter->pNext : m_pHead; p != nullptr;
             p = p->pNext) {
            if (p->y + p->dy == line && a < p->x1 && p->x1 <= b)
                return p;
        }
        return nullptr;
    }
    LineSegment* Last() const
    {
        LineSegment* p = m_pHead;
        while (p != nullptr && p->pNext != nullptr)
            p = p->pNext;
        return p;
    }
    // The records in list order.
    std::vector<LineSegment*> Pending() const
    {
        std::vector<LineSegment*> all;
        for (LineSegment* p = m_pHead; p != nullptr; p = p->pNext)
            all.push_back(p);
        return all;
    }

    // A new record of the segment, linked between pBefore and pAt (either null at an end).
    LineSegment* LinkNew(int x1, int x2, int y, int dy, LineSegment* pBefore, LineSegment* pAt)
    {
        LineSegment& record = m_records.emplace_back();
        record = LineSegment{};
        record.x1 = x1;
        record.x2 = x2;
        record.y = y;
        record.dy = dy;
        record.pPrev = pBefore;
        record.pNext = pAt;
        if (pAt != nullptr)
            pAt->pPrev = &record;
        if (pBefore != nullptr)
            pBefore->pNext = &record;
        else
            m_pHead = &record;
        return &record;
    }
    void Unlink(LineSegment* p)
    {
        if (p->pPrev != nullptr)
            p->pPrev->pNext = p->pNext;
        else
            m_pHead = p->pNext;
        if (p->pNext != nullptr)
            p->pNext->pPrev = p->pPrev;
    }

    LineSegment* m_pHead = nullptr;

private:
    std::deque<LineSegment> m_records; // stable addresses
};
