// CVisitRecords against a plain list of the records added: coverage questions, the order of the
// paint, and additions that find no memory.
#include "fill/VisitRecords.h"

#include "tests/fill/FillTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

using fillcheck::SCountingHeap;

struct SAdded {
    int x1, x2, y;
    CVisitRecords::Kind kind;
};

bool ListCovers(const std::vector<SAdded>& added, int x1, int x2, int y)
{
    for (const SAdded& a : added) {
        if (a.y == y && a.x1 <= x1 && a.x2 >= x2)
            return true;
    }
    return false;
}

// Per line, what the paint must give: the visit records in any order (they all paint alike),
// then the revisit records oldest first.
struct SLinePaint {
    std::multiset<std::pair<int, int>> visits;
    std::vector<SAdded> revisits;
    bool bRevisitSeen = false; // a revisit record of the line was painted already
};

// Records on a few lines (so lines share buckets and chains split as the buckets double), many
// more than one block holds, and every coverage question and the paint's order checked against
// the list; also with blocks that come full of set bits, as none of them is read before it is
// written.
TEST(VisitRecords, AnswersAndPaintsAsTheListOfRecords)
{
    for (const int nLines : {1, 5, 37, 300})
        for (const bool bDirty : {false, true}) {
            SCOPED_TRACE(nLines);
            SCOPED_TRACE(bDirty ? "blocks full of set bits" : "zero-filled blocks");
            SCountingHeap heap;
            std::vector<SAdded> added;
            {
                CVisitRecords records(bDirty ? fillcheck::DirtyHeapAllocator() : heap.Allocator());
                const int nFirstLine = 3;
                records.Reset(nFirstLine, std::size_t(nLines));
                std::mt19937 rng{unsigned(nLines)};
                EXPECT_FALSE(records.Covers(0, 0, nFirstLine)) << "nothing recorded yet";
                for (int i = 0; i < 3000; ++i) {
                    const int x1 = int(rng() % 60);
                    const SAdded a{x1, x1 + int(rng() % 8),
                                   nFirstLine + int(rng() % unsigned(nLines)),
                                   CVisitRecords::Kind(rng() % 3)};
                    ASSERT_TRUE(records.Add(a.x1, a.x2, a.y, a.kind));
                    added.push_back(a);
                    if (i % 7 == 0) {
                        const int q1 = int(rng() % 70);
                        const int q2 = q1 + int(rng() % 4);
                        const int y = nFirstLine + int(rng() % unsigned(nLines));
                        ASSERT_EQ(records.Covers(q1, q2, y), ListCovers(added, q1, q2, y))
                            << q1 << ".." << q2 << " on " << y << " after " << i;
                    }
                }

                std::map<int, SLinePaint> expected;
                for (const SAdded& a : added) {
                    if (a.kind == CVisitRecords::visit)
                        expected[a.y].visits.insert({a.x1, a.x2});
                    else
                        expected[a.y].revisits.push_back(a);
                }
                std::map<int, SLinePaint> painted;
                std::size_t nPainted = 0;
                records.PaintInOrder([&](const CVisitRecords::SRecord& r) {
                    ++nPainted;
                    SLinePaint& line = painted[r.y];
                    if (r.kind == CVisitRecords::visit) {
                        EXPECT_FALSE(line.bRevisitSeen)
                            << "a visit record after a revisit on " << r.y;
                        line.visits.insert({r.x1, r.x2});
                    } else {
                        line.bRevisitSeen = true;
                        line.revisits.push_back({r.x1, r.x2, r.y, r.kind});
                    }
                });
                EXPECT_EQ(nPainted, added.size());
                ASSERT_EQ(painted.size(), expected.size());
                for (const auto& [y, line] : expected) {
                    SCOPED_TRACE(y);
                    EXPECT_EQ(painted[y].visits, line.visits);
                    ASSERT_EQ(painted[y].revisits.size(), line.revisits.size());
                    for (std::size_t i = 0; i < line.revisits.size(); ++i) {
                        EXPECT_EQ(painted[y].revisits[i].x1, line.revisits[i].x1) << i;
                        EXPECT_EQ(painted[y].revisits[i].x2, line.revisits[i].x2) << i;
                        EXPECT_EQ(painted[y].revisits[i].kind, line.revisits[i].kind) << i;
                    }
                }
            }
            if (!bDirty) {
                EXPECT_EQ(heap.nLive, 0u) << "every block given back";
            }
        }
}

// Failing at every allocation in turn: the addition that finds no record fails and adds nothing,
// the records added before it are still found, a failed doubling of the buckets costs no record,
// and every block is given back.
TEST(VisitRecords, AdditionsWithoutMemory)
{
    for (std::size_t nLimit = 0; nLimit < 12; ++nLimit) {
        SCOPED_TRACE(nLimit);
        SCountingHeap heap;
        heap.nLimit = nLimit;
        {
            CVisitRecords records(heap.Allocator());
            records.Reset(0, 64);
            std::vector<SAdded> added;
            for (int i = 0; i < 2000; ++i) {
                const SAdded a{i % 50, i % 50 + 2, (i * 7) % 64, CVisitRecords::visit};
                if (!records.Add(a.x1, a.x2, a.y, a.kind))
                    break;
                added.push_back(a);
            }
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 52; x += 3)
                    ASSERT_EQ(records.Covers(x, x, y), ListCovers(added, x, x, y)) << x << "," << y;
            EXPECT_LT(added.size(), 2000u) << "the heap runs out";
        }
        EXPECT_EQ(heap.nLive, 0u);
    }
}

} // namespace
