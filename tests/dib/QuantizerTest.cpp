/*
 * Checks an octree colour quantiser against palettes worked out independently, then checks the
 * picture-level calls that give the same palettes. Test colours go pixel by pixel through Feed
 * into the tree, and Palette reads them back as a list in tree order for comparison. Some tests
 * also walk the nodes from m_pRoot and recount the pixels by brute force. A counting node source
 * stands behind many of the trees, so leaks and failed allocations show up as numbers. It must
 * outlive the quantiser, whose destructor still releases nodes through it. The GetOptimalPalette
 * tests write the colours into a DIB first and use a directly fed tree as the model.
 */
#include "tests/dib/DibTestSupport.h"

#include "dib/DibData.h"
#include "dib/DibQuantizer.h"
#include "dib/OctreeQuantizer.h"

#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <vector>

namespace {

// The ordering by red, then green, then blue serves std::set only. It is not tree order, so
// expected palettes have to be sorted again by TreeKey.
struct Rgb {
    BYTE r, g, b;
    bool operator<(const Rgb& o) const { return std::tie(r, g, b) < std::tie(o.r, o.g, o.b); }
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream& operator<<(std::ostream& os, const Rgb& c)
{
    // The casts to int make the channels print as numbers; a BYTE would go out as a character.
    return os << '(' << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ')';
}

Rgb ToRgb(const RGBQUAD& q) { return {q.rgbRed, q.rgbGreen, q.rgbBlue}; }

// Node source that counts live nodes and fails the allocation numbered nFailAt (from 0).
class CCountingNodeSource : public COctreeNodeSource {
public:
    // The default of -1 never matches, because the allocation counter starts at 0 and only rises.
    explicit CCountingNodeSource(long nFailAt = -1) : m_nFailAt(nFailAt) {}
    OctreeNode* Allocate() override
    {
        // The counter advances on the failing call too, so m_nAllocations counts attempts, and an
        // unchanged value proves that nothing was even tried.
        if (m_nAllocations++ == m_nFailAt)
            return nullptr;
        ++m_nLive;
        // Zeroed memory gives a node with no children, zero sums and the leaf flag clear.
        return static_cast<OctreeNode*>(std::calloc(1, sizeof(OctreeNode)));
    }
    void Release(OctreeNode* pNode) override
    {
        --m_nLive;
        std::free(pNode);
    }
    long m_nFailAt;
    long m_nAllocations = 0;
    long m_nLive = 0;
};

// The tree-order key of a colour's first nLevels levels: one red, green and blue bit per level,
// from the most significant bit down.
unsigned TreeKey(const Rgb& c, unsigned nLevels)
{
    // With 8 levels, (0, 1, 0) gives 2, (1, 0, 0) gives 4 and (0, 0, 2) gives 8, since its bit
    // sits one level higher. Zero levels give key 0, the root's. More than 8 levels would make the
    // shift below wrap.
    unsigned key = 0;
    for (unsigned level = 0; level < nLevels; ++level) {
        const unsigned s = 7 - level;
        key = (key << 3) | (((c.r >> s) & 1u) << 2) | (((c.g >> s) & 1u) << 1) | ((c.b >> s) & 1u);
    }
    return key;
}

// Feeds the colours as pixels and checks after every one that the limit holds.
void Feed(COctreeQuantizer& q, const std::vector<Rgb>& pixels)
{
    for (const Rgb& c : pixels) {
        // A failed ASSERT leaves only this helper, not the test that called it; the test goes on
        // with a partly fed tree.
        ASSERT_TRUE(q.AddColor(c.r, c.g, c.b));
        ASSERT_LE(q.GetLeafCount(), q.m_nColorLimit);
    }
}

std::vector<Rgb> Palette(const COctreeQuantizer& q, UINT nMax)
{
    // The spare entry keeps its marker 4 in rgbReserved, so table[n] can be checked even when the
    // palette fills all nMax entries.
    std::vector<RGBQUAD> table(nMax + 1, RGBQUAD{1, 2, 3, 4});
    const UINT n = q.ReadPalette(table.data(), nMax);
    EXPECT_EQ(n, q.GetLeafCount());
    EXPECT_EQ(table[n].rgbReserved, 4) << "nothing written past the last entry";
    std::vector<Rgb> out;
    for (UINT i = 0; i < n; ++i) {
        EXPECT_EQ(table[i].rgbReserved, 0);
        out.push_back(ToRgb(table[i]));
    }
    return out;
}

// A leaf with its place in the tree: nKey has the form of TreeKey(colour, nLevel), so the two
// compare directly.
struct Leaf {
    unsigned nLevel;
    unsigned nKey;
    const OctreeNode* pNode;
};

// Visits children in index order and appends three bits per level, so the leaves come out in tree
// order and line up one to one with the palette entries.
void CollectLeaves(const OctreeNode* pNode, unsigned nLevel, unsigned nKey, std::vector<Leaf>& out)
{
    if (pNode == nullptr)
        return;
    if (pNode->bLeaf) {
        out.push_back({nLevel, nKey, pNode});
        return;
    }
    for (unsigned i = 0; i < 8; ++i)
        CollectLeaves(pNode->apChild[i], nLevel + 1, (nKey << 3) | i, out);
}

// nDistinct is an upper limit: drawn colours may coincide and some may never be picked. It must be
// at least 1, or the upper bound of pick would wrap. The generator is passed by reference, so each
// call continues the sequence and reordering calls changes the data.
std::vector<Rgb> RandomPixels(std::mt19937& rng, size_t nPixels, int nDistinct)
{
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<Rgb> colours(static_cast<size_t>(nDistinct));
    for (Rgb& c : colours)
        c = {BYTE(byte(rng)), BYTE(byte(rng)), BYTE(byte(rng))};
    std::uniform_int_distribution<size_t> pick(0, colours.size() - 1);
    std::vector<Rgb> pixels(nPixels);
    for (Rgb& p : pixels)
        p = colours[pick(rng)];
    return pixels;
}

TEST(OctreeQuantizer, NoMoreColoursThanTheLimitComeBackExactlyInTreeOrder)
{
    std::mt19937 rng(7);
    struct Case {
        UINT nLimit;
        int nDistinct;
    };
    const Case cases[] = {{256, 1}, {256, 2}, {256, 40}, {256, 256}, {16, 16}, {16, 5}, {3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "limit " << c.nLimit << ", " << c.nDistinct << " colours");
        const std::vector<Rgb> pixels = RandomPixels(rng, 600, c.nDistinct);
        // Counted from the pixels themselves, as the list may hold fewer colours than nDistinct.
        std::set<Rgb> distinct(pixels.begin(), pixels.end());
        ASSERT_LE(distinct.size(), c.nLimit);
        std::vector<Rgb> expected(distinct.begin(), distinct.end());
        // The set puts (0, 255, 0) before (1, 0, 0), but the tree puts it after, because its top
        // green bit already counts at the first level. Keys of 8 levels hold all 24 bits, so no
        // two distinct colours tie.
        std::sort(expected.begin(), expected.end(),
                  [](const Rgb& a, const Rgb& b) { return TreeKey(a, 8) < TreeKey(b, 8); });

        // Declared outside the inner block so that the live count can be read after the quantiser
        // has been destroyed.
        CCountingNodeSource source;
        {
            COctreeQuantizer q(c.nLimit, 8, &source);
            Feed(q, pixels);
            EXPECT_EQ(q.GetLeafCount(), distinct.size()) << "no merge happened";
            EXPECT_EQ(Palette(q, c.nLimit), expected);
        }
        EXPECT_EQ(source.m_nLive, 0) << "the destructor frees the whole tree";
    }
}

// Whatever the limit and depth, the leaves must partition the pixels by colour prefix: each leaf
// at level L holds exactly the pixels whose top L bits per channel lead to it, and its entry is
// their rounded-down average, in tree order.
TEST(OctreeQuantizer, LeavesPartitionThePixelsAsABruteForceCountSays)
{
    std::mt19937 rng(11);
    struct Case {
        UINT nLimit;
        UINT nDepth;
        int nDistinct;
    };
    // The pairs force different merge depths. With limit 2 and depth 1, for example, the root is
    // the only interior node, so a third leaf folds everything into one.
    const Case cases[] = {{256, 8, 2000}, {16, 4, 500}, {16, 8, 300},   {1, 8, 50},
                          {2, 1, 100},    {8, 3, 1000}, {100, 6, 3000}, {7, 2, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "limit " << c.nLimit << ", depth " << c.nDepth);
        const std::vector<Rgb> pixels = RandomPixels(rng, 5000, c.nDistinct);
        CCountingNodeSource source;
        {
            COctreeQuantizer q(c.nLimit, c.nDepth, &source);
            Feed(q, pixels);

            std::vector<Leaf> leaves;
            CollectLeaves(q.m_pRoot, 0, 0, leaves);
            ASSERT_EQ(leaves.size(), q.GetLeafCount());
            ASSERT_LE(leaves.size(), c.nLimit);
            const std::vector<Rgb> palette = Palette(q, c.nLimit);
            ASSERT_EQ(palette.size(), leaves.size());

            size_t nCovered = 0;
            for (size_t i = 0; i < leaves.size(); ++i) {
                const Leaf& leaf = leaves[i];
                ASSERT_LE(leaf.nLevel, c.nDepth);
                unsigned long long n = 0, r = 0, g = 0, b = 0;
                for (const Rgb& p : pixels) {
                    // At level 0 both keys are 0, so a root that has become a leaf claims every
                    // pixel.
                    if (TreeKey(p, leaf.nLevel) == leaf.nKey) {
                        ++n;
                        r += p.r;
                        g += p.g;
                        b += p.b;
                    }
                }
                // Stopping here also keeps the averages below from dividing by zero.
                ASSERT_GT(n, 0u) << "leaf " << i << " holds pixels of its prefix";
                EXPECT_EQ(leaf.pNode->ullPixels, n) << "leaf " << i;
                EXPECT_EQ(leaf.pNode->ullRed, r) << "leaf " << i;
                EXPECT_EQ(leaf.pNode->ullGreen, g) << "leaf " << i;
                EXPECT_EQ(leaf.pNode->ullBlue, b) << "leaf " << i;
                EXPECT_EQ(palette[i], (Rgb{BYTE(r / n), BYTE(g / n), BYTE(b / n)}))
                    << "entry " << i;
                nCovered += n;
            }
            // Leaves of one tree have disjoint prefixes, so no pixel is counted twice, and an
            // equal total means that none was missed.
            EXPECT_EQ(nCovered, pixels.size()) << "every pixel is in exactly one leaf";
        }
        EXPECT_EQ(source.m_nLive, 0);
    }
}

// 256 reds (k, 0, 0) make 128 level-7 nodes of two leaves each, created in order of k. A 257th
// colour forces a merge of the most recently created level-7 node, the reds 254 and 255.
// (0, 1, 0) joins the node of the reds 0 and 1; (0, 0, 2) makes a level-7 node of its own with one
// leaf, which is merged first without effect, so the reds 254 and 255 merge next.
std::vector<Rgb> Pixels257(Rgb last)
{
    std::vector<Rgb> pixels;
    for (int k = 0; k < 256; ++k)
        pixels.push_back({BYTE(k), 0, 0});
    pixels.push_back(last);
    return pixels;
}
std::vector<Rgb> Expected257(Rgb last)
{
    // The result has 2 + 1 + 252 + 1 = 256 entries, exactly the limit: one merge that joins two
    // leaves is enough.
    std::vector<Rgb> expected = {{0, 0, 0}, {1, 0, 0}};
    // In tree order (0, 1, 0) sorts between the reds 0 and 1, (0, 0, 2) after both.
    expected.insert(last == Rgb{0, 1, 0} ? expected.begin() + 1 : expected.end(), last);
    for (int k = 2; k <= 253; ++k)
        expected.push_back({BYTE(k), 0, 0});
    expected.push_back({254, 0, 0}); // (254 + 255) / 2 rounded down
    return expected;
}

TEST(OctreeQuantizer, MergesTakeTheDeepestNewestNodeAndAverageByPixels)
{
    struct Case {
        const char* name;
        std::vector<Rgb> pixels;
        UINT nLimit;
        UINT nDepth;
        std::vector<Rgb> expected;
    };
    // In the weighted case the sums give 510 / 3 = 170 and 255 / 3 = 85; averaging the two leaves
    // without their pixel counts would give 127 for both. For limit 1 the channel sums 211, 121
    // and 286 over 4 pixels give 52, 30 and 71. At depth 4, 0x10 and 0x1F share their top four
    // bits, and (16 + 31) / 2 rounds down to 23, which is 0x17.
    const Case cases[] = {
        {"257 colours into 256", Pixels257({0, 1, 0}), 256, 8, Expected257({0, 1, 0})},
        {"257 colours, the newest node has one child", Pixels257({0, 0, 2}), 256, 8,
         Expected257({0, 0, 2})},
        {"pixel-weighted average", {{255, 0, 0}, {255, 0, 0}, {0, 0, 255}}, 1, 8, {{170, 0, 85}}},
        {"limit 1: the whole picture's average",
         {{10, 20, 30}, {200, 100, 0}, {0, 0, 255}, {1, 1, 1}},
         1,
         8,
         {{52, 30, 71}}},
        {"one colour", {{9, 8, 7}, {9, 8, 7}, {9, 8, 7}}, 4, 8, {{9, 8, 7}}},
        {"4 colour bits share a leaf from the start",
         {{0x10, 0, 0}, {0x1F, 0, 0}},
         16,
         4,
         {{0x17, 0, 0}}},
        {"two leaves merged at the root",
         {{0, 0, 0}, {255, 255, 255}, {0, 0, 0}},
         1,
         1,
         {{85, 85, 85}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCountingNodeSource source;
        {
            COctreeQuantizer q(c.nLimit, c.nDepth, &source);
            Feed(q, c.pixels);
            EXPECT_EQ(Palette(q, c.nLimit), c.expected);
        }
        EXPECT_EQ(source.m_nLive, 0) << "merged children and the rest of the tree are freed";
    }
}

TEST(OctreeQuantizer, ReduceOneStopsAtASingleLeafAndAnEmptyTreeWritesNothing)
{
    COctreeQuantizer q(256, 8);
    EXPECT_FALSE(q.ReduceOne()) << "an empty tree has nothing to merge";
    EXPECT_EQ(Palette(q, 256).size(), 0u);
    q.InsertColor(1, 2, 3);
    q.InsertColor(4, 5, 6);
    // The colours first differ in bit 2, so the nodes at levels 0 to 5 are shared, and each colour
    // has its own interior nodes at levels 6 and 7. Merging ends with the root as the only leaf,
    // holding 5 / 2, 7 / 2 and 9 / 2 rounded down.
    int nMerges = 0;
    while (q.ReduceOne())
        ++nMerges;
    EXPECT_EQ(nMerges, 10) << "one merge per interior node: 6 shared, 2 x 2 below the split";
    EXPECT_EQ(Palette(q, 256), (std::vector<Rgb>{{2, 3, 4}}));
}

TEST(OctreeQuantizer, FailedNodeAllocationFreesTheTreeAtOnceAndGivesNoPalette)
{
    const std::vector<Rgb> pixels = Pixels257({0, 0, 2});
    long nAllocations = 0;
    {
        // A run without failures counts the allocations, so the loop below can fail each of them
        // once. The same pixels in the same order allocate alike every time.
        CCountingNodeSource counter;
        COctreeQuantizer q(256, 8, &counter);
        Feed(q, pixels);
        nAllocations = counter.m_nAllocations;
    }
    // The 257 distinct colours each need a leaf of their own, so a smaller count would mean the
    // loop misses cases.
    ASSERT_GT(nAllocations, 256);
    for (long nFailAt = 0; nFailAt < nAllocations; ++nFailAt) {
        SCOPED_TRACE(testing::Message() << "allocation " << nFailAt << " fails");
        CCountingNodeSource source(nFailAt);
        COctreeQuantizer q(256, 8, &source);
        bool bFailed = false;
        for (const Rgb& c : pixels) {
            if (!q.AddColor(c.r, c.g, c.b)) {
                bFailed = true;
                break;
            }
        }
        ASSERT_TRUE(bFailed);
        EXPECT_TRUE(q.IsFailed());
        // Checked while the quantiser is still alive, so the nodes were released by the failure
        // itself and not by the destructor.
        EXPECT_EQ(source.m_nLive, 0) << "the tree is freed when the allocation fails";
        EXPECT_EQ(q.GetLeafCount(), 0u);
        EXPECT_EQ(q.m_pRoot, nullptr);
        const long nBefore = source.m_nAllocations;
        EXPECT_FALSE(q.AddColor(1, 2, 3)) << "a failed quantiser stays failed";
        EXPECT_EQ(source.m_nAllocations, nBefore) << "and allocates nothing more";
        RGBQUAD table[256];
        // A recognisable filling shows whether ReadPalette touches the buffer when it returns 0.
        std::fill(std::begin(table), std::end(table), RGBQUAD{7, 7, 7, 7});
        EXPECT_EQ(q.ReadPalette(table, 256), 0u);
        EXPECT_TRUE(std::all_of(std::begin(table), std::end(table), [](const RGBQUAD& e) {
            return e.rgbRed == 7 && e.rgbReserved == 7;
        })) << "the buffer is left unused";
    }
}

TEST(OctreeQuantizer, DepthOutsideOneToEightOrLimitZeroIsRefusedWithoutAllocating)
{
    struct Case {
        UINT nLimit;
        UINT nDepth;
    };
    const Case cases[] = {{256, 0}, {256, 9}, {256, 1000}, {0, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "limit " << c.nLimit << ", depth " << c.nDepth);
        CCountingNodeSource source;
        COctreeQuantizer q(c.nLimit, c.nDepth, &source);
        EXPECT_FALSE(q.AddColor(1, 2, 3));
        EXPECT_FALSE(q.ReduceOne());
        EXPECT_EQ(source.m_nAllocations, 0);
        // A single entry is enough although 256 is passed, because a refused quantiser must write
        // nothing.
        RGBQUAD entry{7, 7, 7, 7};
        EXPECT_EQ(q.ReadPalette(&entry, 256), 0u);
    }
}

TEST(OctreeQuantizer, SumsDoNotWrapBeyondThirtyTwoBits)
{
    // More full-intensity pixels in one leaf than a 32-bit sum can hold (16,843,009 x 255 > 2^32).
    COctreeQuantizer q(1, 1);
    // The sum is 16,843,010 x 255 = 4,294,967,550, which would wrap to 254 in 32 bits and turn the
    // average into 0.
    const unsigned nPixels = 16843010;
    for (unsigned i = 0; i < nPixels; ++i)
        q.InsertColor(255, 255, 255);
    // InsertColor does not merge by itself, so the tree now holds two leaves despite the limit of
    // 1. The merge below then has to carry the large sums up into the root.
    q.InsertColor(0, 0, 0);
    ASSERT_TRUE(q.ReduceOne());
    RGBQUAD entry{};
    ASSERT_EQ(q.ReadPalette(&entry, 1), 1u);
    EXPECT_EQ(ToRgb(entry), (Rgb{254, 254, 254})) << "255 x n / (n + 1) rounded down";
    EXPECT_EQ(q.m_pRoot->ullPixels, nPixels + 1ull);
}

// A 24-bit picture whose pixels are the colours, in rows of nWidth.
std::unique_ptr<CDibData> Picture(const std::vector<Rgb>& pixels, LONG nWidth)
{
    dibtest::SDibShape shape;
    shape.nWidth = nWidth;
    // The number of pixels must be a multiple of nWidth: the division drops a remainder, and the
    // loop below would then write past the last row.
    shape.nHeight = LONG(pixels.size()) / nWidth;
    shape.wBits = 24;
    auto pDib = dibtest::MakeDib(shape);
    if (!pDib)
        return nullptr;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const Rgb& c = pixels[i];
        // Pixel 21 of a picture 20 wide lands in column 1 of row 1. The raw value has blue in its
        // lowest byte, the byte order of 24-bit DIB pixels.
        dibtest::PutRaw(*pDib, int(i % size_t(nWidth)), int(i / size_t(nWidth)),
                        (DWORD(c.r) << 16) | (DWORD(c.g) << 8) | c.b);
    }
    return pDib;
}

TEST(GetOptimalPalette, ReportsBadArgumentsWithTheirCodes)
{
    CDibData empty;
    RGBQUAD table[256];
    // Clearing the code first keeps one left by an earlier call from passing the check.
    SetLastError(0);
    EXPECT_EQ(empty.GetOptimalPalette(table, 256, 8), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    auto pDib = Picture({{1, 2, 3}}, 1);
    ASSERT_TRUE(pDib);
    struct Case {
        RGBQUAD* pColors;
        UINT nMax;
        UINT nBits;
    };
    // Each case spoils one argument and keeps the others valid, so the error can only come from
    // that one.
    const Case cases[] = {{nullptr, 256, 8}, {table, 0, 8}, {table, 256, 0}, {table, 256, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nMax << " colours, " << c.nBits << " bits");
        SetLastError(0);
        EXPECT_EQ(pDib->GetOptimalPalette(c.pColors, c.nMax, c.nBits), 0u);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }

    CDibQuantizer q(16, 4);
    SetLastError(0);
    EXPECT_FALSE(q.AddImage(nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // The code needs no clearing here, as the expected one differs from the one just checked.
    EXPECT_FALSE(q.AddImage(&empty));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(GetOptimalPalette, QuantisesEveryPixelOfThePicture)
{
    std::mt19937 rng(23);
    struct Case {
        const char* name;
        std::vector<Rgb> pixels;
        UINT nMax;
        UINT nBits;
    };
    // There are only 256 greys, so this picture stays within its limit of 256 and no entries are
    // merged.
    std::vector<Rgb> greys;
    for (int i = 0; i < 600; ++i) {
        const BYTE v = BYTE(rng() % 256);
        greys.push_back({v, v, v});
    }
    const Case cases[] = {
        {"few colours", RandomPixels(rng, 60, 9), 256, 8},
        {"many colours", RandomPixels(rng, 600, 500), 256, 8},
        {"many colours, 4 bits", RandomPixels(rng, 600, 500), 16, 4},
        {"greys", greys, 256, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pDib = Picture(c.pixels, 20);
        ASSERT_TRUE(pDib);
        // The model gets the pixels in the order in which they lie in the rows. Order matters once
        // merging starts, because the choice of node depends on which was created last.
        COctreeQuantizer model(c.nMax, c.nBits);
        Feed(model, c.pixels);
        const std::vector<Rgb> expected = Palette(model, c.nMax);

        std::vector<RGBQUAD> table(c.nMax);
        const UINT n = pDib->GetOptimalPalette(table.data(), c.nMax, c.nBits);
        ASSERT_EQ(n, expected.size())
            << "the picture's pixels, row by row, are what the tree is fed";
        for (UINT i = 0; i < n; ++i) {
            EXPECT_EQ(ToRgb(table[i]), expected[i]) << "entry " << i;
            // Picks out the grey case by its pixels; the other cases have no reason to give equal
            // channels.
            if (c.pixels == greys) {
                EXPECT_TRUE(table[i].rgbRed == table[i].rgbGreen &&
                            table[i].rgbGreen == table[i].rgbBlue)
                    << "a grey picture gives grey entries: " << ToRgb(table[i]);
            }
        }
    }
}

TEST(GetOptimalPalette, CountsAThirtyTwoBitPixelWithEveryBitSetAsWhite)
{
    dibtest::SDibShape shape;
    shape.nWidth = 2;
    shape.wBits = 32;
    auto pDib = dibtest::MakeDib(shape);
    ASSERT_TRUE(pDib);
    // All bits set is also CLR_INVALID, the value by which GetPixel reports failure, so this pixel
    // must not be taken for an error and skipped.
    dibtest::PutRaw(*pDib, 0, 0, 0xFFFFFFFF);
    dibtest::PutRaw(*pDib, 1, 0, 0x00000000);
    RGBQUAD table[4] = {};
    ASSERT_EQ(pDib->GetOptimalPalette(table, 4, 8), 2u);
    // Black comes first because it takes child 0 at every level and white takes child 7, although
    // white is the first pixel.
    EXPECT_EQ(ToRgb(table[0]), (Rgb{0, 0, 0}));
    EXPECT_EQ(ToRgb(table[1]), (Rgb{255, 255, 255}));
}

TEST(GetOptimalPalette, AFailedAllocationWhileAddingThePictureGivesNoPalette)
{
    std::mt19937 rng(31);
    auto pDib = Picture(RandomPixels(rng, 200, 150), 20);
    ASSERT_TRUE(pDib);
    // A path of depth 8 takes nine nodes with the root, numbers 0 to 8, so 9 is the first node
    // needed for a later colour.
    for (long nFailAt : {0L, 1L, 8L, 9L, 100L}) {
        SCOPED_TRACE(nFailAt);
        CCountingNodeSource source(nFailAt);
        CDibQuantizer q(256, 8, &source);
        SetLastError(0);
        EXPECT_FALSE(q.AddImage(pDib.get()));
        EXPECT_EQ(GetLastError(), ERROR_OUTOFMEMORY);
        EXPECT_EQ(source.m_nLive, 0);
        RGBQUAD entry{7, 7, 7, 7};
        EXPECT_EQ(q.ReadPalette(&entry, 256), 0u);
        EXPECT_EQ(entry.rgbRed, 7);
    }
}

} // namespace
