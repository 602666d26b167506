// CPendingIndex against walks of the list from its head: random pushes in x1 order, trims that
// raise x1 in place (so the list is no longer sorted), removals and takes, with every search
// compared with the walk that the engine's searches stand for.
#include "fill/PendingIndex.h"

#include "PendingListModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <random>
#include <vector>

namespace {

class CListWithIndex : public CPendingListModel {
public:
    static constexpr int kFirstLine = -1;
    static constexpr int kLines = 12;

    CListWithIndex() : m_roots(kLines, nullptr)
    {
        m_index.Reset(HeapFillAllocator(), m_roots.data(), kFirstLine, kLines);
        m_index.Build(nullptr);
    }

    void Push(int x1, int x2, int y, int dy)
    {
        LineSegment* pAt = WalkFirstAtLeast(x1);
        LineSegment* pBefore = pAt != nullptr ? pAt->pPrev : Last();
        LineSegment* p = LinkNew(x1, x2, y, dy, pBefore, pAt);
        if (m_index.IsBuilt())
            m_index.Insert(p, m_pHead);
    }
    void Remove(LineSegment* p)
    {
        if (m_index.IsBuilt())
            m_index.Erase(p);
        Unlink(p);
    }

    LineSegment** Roots() { return m_roots.data(); }

    CPendingIndex m_index;

private:
    std::vector<LineSegment*> m_roots;
};

TEST(PendingIndex, EverySearchGivesWhatTheWalkGives)
{
    std::mt19937 rng(81);
    for (int nRound = 0; nRound < 40; ++nRound) {
        SCOPED_TRACE(nRound);
        CListWithIndex list;
        const int nColumns = 8 + int(rng() % 200);
        int nFailures = 0;
        for (int nStep = 0; nStep < 3000 && nFailures < 3; ++nStep) {
            const std::vector<LineSegment*> pending = list.Pending();
            const unsigned nAction = rng() % 10;
            if (nAction < 4 || pending.size() < 2) {
                const int x1 = int(rng() % unsigned(nColumns));
                const int y = int(rng() % unsigned(CListWithIndex::kLines - 2));
                const int dy = y == 0 ? 1 : rng() % 2 ? 1 : -1;
                const LineSegment* pWalk = list.WalkFirstAtLeast(x1);
                LineSegment* pBefore = nullptr;
                LineSegment* pIndex = nullptr;
                list.m_index.FindPlace(x1, pBefore, pIndex);
                EXPECT_EQ(pIndex, pWalk);
                EXPECT_EQ(pBefore, pWalk != nullptr ? pWalk->pPrev : list.Last());
                nFailures += pIndex != pWalk;
                list.Push(x1, x1 + int(rng() % 6), y, dy);
            } else if (nAction < 6) {
                // Trimming raises x1 in place, up to x2.
                LineSegment* p = pending[rng() % pending.size()];
                p->x1 += int(rng() % unsigned(p->x2 - p->x1 + 1));
                list.m_index.UpdateX1(p);
            } else if (nAction < 8) {
                const int nY = int(rng() % unsigned(CListWithIndex::kLines - 2));
                LineSegment* pWalk = list.WalkOnLine(nY);
                LineSegment* pIndex = list.m_index.FindOnLine(nY, list.m_pHead);
                EXPECT_EQ(pIndex, pWalk) << "line " << nY;
                nFailures += pIndex != pWalk;
                list.Remove(pWalk != nullptr ? pWalk : list.m_pHead);
            } else if (nAction < 9) {
                list.Remove(pending[rng() % pending.size()]);
            } else {
                // Every record that the walk finds, in turn, as PushOverhangs asks for them.
                const int a = int(rng() % unsigned(nColumns)) - 1;
                const int b = a + int(rng() % 40);
                const int line =
                    int(rng() % unsigned(CListWithIndex::kLines)) + CListWithIndex::kFirstLine;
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
        }
    }
}

// Built over a list and dropped again, the index answers as the walk does, and after a drop
// the line trees are empty for the next build.
TEST(PendingIndex, BuiltOverAListAndDropped)
{
    std::mt19937 rng(82);
    CListWithIndex list;
    for (int i = 0; i < 300; ++i)
        list.Push(int(rng() % 100), 100, int(rng() % 10), rng() % 2 ? 1 : -1);
    for (int nTurn = 0; nTurn < 3; ++nTurn) {
        list.m_index.Drop(list.m_pHead);
        EXPECT_FALSE(list.m_index.IsBuilt());
        // Trimmed while no index is kept, a few of them far past the records after them.
        for (LineSegment* p : list.Pending())
            p->x1 += rng() % 16 == 0 ? int(rng() % 60) : int(rng() % 3);
        list.m_index.Build(list.m_pHead);
        ASSERT_TRUE(list.m_index.IsBuilt());
        // Asked in no order, each place is found from the one before.
        std::vector<int> starts(104);
        std::iota(starts.begin(), starts.end(), -1);
        std::shuffle(starts.begin(), starts.end(), rng);
        for (const int nX1 : starts) {
            LineSegment* pBefore = nullptr;
            LineSegment* pAt = nullptr;
            list.m_index.FindPlace(nX1, pBefore, pAt);
            EXPECT_EQ(pAt, list.WalkFirstAtLeast(nX1)) << nX1;
            EXPECT_EQ(pBefore, pAt != nullptr ? pAt->pPrev : list.Last()) << nX1;
        }
        for (int nY = 0; nY < 10; ++nY)
            EXPECT_EQ(list.m_index.FindOnLine(nY, list.m_pHead), list.WalkOnLine(nY)) << nY;
    }
}

// An index whose table cannot grow is dropped, and the list it leaves is the list walked.
TEST(PendingIndex, DroppedWhenItsTableCannotGrow)
{
    struct SLimit {
        int nLeft = 1; // the first table only
    } limit;
    const FillAllocator failing = {[](void* pContext, std::size_t nBytes) -> void* {
                                       auto* pLimit = static_cast<SLimit*>(pContext);
                                       return pLimit->nLeft-- > 0 ? std::calloc(1, nBytes)
                                                                  : nullptr;
                                   },
                                   [](void*, void* pBlock) { std::free(pBlock); }, &limit};
    CListWithIndex list;
    list.m_index.Reset(failing, list.Roots(), CListWithIndex::kFirstLine, CListWithIndex::kLines);
    list.m_index.Build(nullptr);
    ASSERT_TRUE(list.m_index.IsBuilt());
    std::mt19937 rng(83);
    for (int i = 0; i < 40 && list.m_index.IsBuilt(); ++i)
        list.Push(int(rng() % 50), 60, int(rng() % 10), 1);
    EXPECT_FALSE(list.m_index.IsBuilt()) << "the first table holds 16 records";
    std::vector<LineSegment*> pending = list.Pending();
    EXPECT_EQ(pending.size(), 17u);
    EXPECT_TRUE(
        std::is_sorted(pending.begin(), pending.end(),
                       [](const LineSegment* a, const LineSegment* b) { return a->x1 < b->x1; }));
}

} // namespace
