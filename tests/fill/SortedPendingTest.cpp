// CSortedPending against walks of the list from its head: random pushes in x1 order, raises of
// x1 that keep the list sorted, removals and takes, with every search compared with the walk
// that the engine's searches stand for.
#include "fill/SortedPending.h"

#include "PendingListModel.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

class CSortedList : public CPendingListModel {
public:
    static constexpr int kFirstLine = -1;
    static constexpr int kLines = 12;

    CSortedList() : m_index(HeapFillAllocator())
    {
        m_index.Reset(kFirstLine, kLines);
        EXPECT_TRUE(m_index.Build(nullptr));
    }

    // Pushed where the walk puts it; false when the index found another place.
    bool Push(int x1, int x2, int y, int dy)
    {
        LineSegment* pBefore = nullptr;
        LineSegment* pAt = nullptr;
        m_index.FindPlace(x1, pBefore, pAt);
        const bool bSame =
            pAt == WalkFirstAtLeast(x1) && pBefore == (pAt != nullptr ? pAt->pPrev : Last());
        m_index.Insert(LinkNew(x1, x2, y, dy, pBefore, pAt));
        return bSame;
    }
    void Remove(LineSegment* p)
    {
        m_index.Erase(p);
        Unlink(p);
    }

    CSortedPending m_index;
};

// Few columns make many records of one x1, whose order only the list knows; few lines make
// long chains.
TEST(SortedPending, EverySearchGivesWhatTheWalkGives)
{
    std::mt19937 rng(91);
    for (int nRound = 0; nRound < 40; ++nRound) {
        SCOPED_TRACE(nRound);
        CSortedList list;
        const int nColumns = 3 + int(rng() % 120);
        int nFailures = 0;
        for (int nStep = 0; nStep < 3000 && nFailures < 3; ++nStep) {
            const std::vector<LineSegment*> pending = list.Pending();
            const unsigned nAction = rng() % 10;
            if (nAction < 4 || pending.size() < 2) {
                const int x1 = int(rng() % unsigned(nColumns));
                const int y = int(rng() % unsigned(CSortedList::kLines - 2));
                const int dy = y == 0 ? 1 : rng() % 2 ? 1 : -1;
                const bool bSame = list.Push(x1, x1 + int(rng() % 6), y, dy);
                EXPECT_TRUE(bSame) << "pushed at " << x1;
                nFailures += !bSame;
            } else if (nAction < 5) {
                // A raise up to the next record's x1 keeps the list sorted.
                LineSegment* p = pending[rng() % pending.size()];
                const int nLimit = p->pNext != nullptr ? p->pNext->x1 : p->x1 + 5;
                p->x1 += int(rng() % unsigned(nLimit - p->x1 + 1));
                ASSERT_TRUE(CSortedPending::StaysSorted(p));
            } else if (nAction < 7) {
                const int nY = int(rng() % unsigned(CSortedList::kLines - 2));
                LineSegment* pWalk = list.WalkOnLine(nY);
                LineSegment* pIndex = list.m_index.FindOnLine(nY, list.m_pHead);
                EXPECT_EQ(pIndex, pWalk) << "line " << nY;
                nFailures += pIndex != pWalk;
                list.Remove(pWalk != nullptr ? pWalk : list.m_pHead);
            } else if (nAction < 8) {
                list.Remove(pending[rng() % pending.size()]);
            } else {
                const int a = int(rng() % unsigned(nColumns)) - 1;
                const int b = a + int(rng() % 40);
                const int line =
                    int(rng() % unsigned(CSortedList::kLines)) + CSortedList::kFirstLine;
                const LineSegment* pWalk = list.WalkPending(nullptr, a, b, line);
                const LineSegment* pIndex = list.m_index.FindPending(nullptr, a, b, line);
                while (pWalk != nullptr || pIndex != nullptr) {
                    EXPECT_EQ(pIndex, pWalk) << a << ".." << b << " on " << line;
                    if (pIndex != pWalk) {
                        ++nFailures;
                        break;
                    }
                    pWalk = list.WalkPending(pWalk, a, b, line);
                    pIndex = list.m_index.FindPending(pIndex, a, b, line);
                }
            }
            ASSERT_TRUE(CSortedPending::IsSorted(list.m_pHead));
        }
    }
}

// A raise past the next record's x1 is the one that leaves the list unsorted.
TEST(SortedPending, TellsWhenARaiseUnsortsTheList)
{
    CSortedList list;
    ASSERT_TRUE(list.Push(4, 9, 2, 1));
    ASSERT_TRUE(list.Push(6, 9, 3, 1));
    LineSegment* pFirst = list.m_pHead;
    pFirst->x1 = 6;
    EXPECT_TRUE(CSortedPending::StaysSorted(pFirst)) << "equal to the next";
    pFirst->x1 = 7;
    EXPECT_FALSE(CSortedPending::StaysSorted(pFirst));
    EXPECT_FALSE(CSortedPending::IsSorted(list.m_pHead));
    EXPECT_TRUE(CSortedPending::StaysSorted(pFirst->pNext)) << "the last record";
}

} // namespace
