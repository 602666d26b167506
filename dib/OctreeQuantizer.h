// COctreeQuantizer: octree colour quantisation. Every colour inserted descends a tree that splits
// on one bit of red, green and blue per level; whenever more leaves exist than the limit allows,
// the deepest reducible node is merged into one leaf. Each leaf gives one palette colour, the
// rounded-down average of the pixels it absorbed, in tree order.
#pragma once

#include "platform/win32/Types.h"

#include <cstdint>

// One tree node, allocated zero-filled. The sums are 64 bits wide: no picture whose pixel array
// fits a 32-bit size (at most 2^35 pixels at 1 bit) can overflow them.
struct OctreeNode {
    BOOL bLeaf;
    std::uint64_t ullPixels;
    std::uint64_t ullRed;
    std::uint64_t ullGreen;
    std::uint64_t ullBlue;
    OctreeNode* apChild[8];   // indexed by 4 x red bit + 2 x green bit + blue bit of the level
    OctreeNode* pNextInLevel; // next unmerged interior node of the same level
};

// Where the quantiser's nodes come from. The default (no source given) is the process heap;
// a test substitutes a source that fails on demand and counts what is still allocated.
class COctreeNodeSource {
public:
    virtual ~COctreeNodeSource() = default;
    // Returns a zero-filled node, or null when memory is short.
    virtual OctreeNode* Allocate() = 0;
    // Releases a node that Allocate returned.
    virtual void Release(OctreeNode* pNode) = 0;
};

class COctreeQuantizer {
public:
    static constexpr UINT s_nMaxDepth = 8;
    static const BYTE s_abLevelMask[8];

    // An empty tree that keeps at most nColorLimit leaves and puts them at level nDepth. A depth
    // outside 1 to 8 or a limit of 0 makes a quantiser that has failed from the start.
    COctreeQuantizer(UINT nColorLimit, UINT nDepth, COctreeNodeSource* pSource = nullptr);
    virtual ~COctreeQuantizer();
    COctreeQuantizer(const COctreeQuantizer&) = delete;
    COctreeQuantizer& operator=(const COctreeQuantizer&) = delete;

    // Adds one pixel of the colour to the tree. If a node cannot be allocated the whole tree is
    // freed at once and the quantiser stays failed: later inserts do nothing.
    void InsertColor(BYTE bRed, BYTE bGreen, BYTE bBlue);

    // InsertColor, then merges until the leaf count is within the limit again. FALSE once the
    // quantiser has failed.
    BOOL AddColor(BYTE bRed, BYTE bGreen, BYTE bBlue);

    // Merges the most recently created interior node of the deepest level that has one into a
    // single leaf. FALSE when no interior node is left (the tree is one leaf or empty).
    BOOL ReduceOne();

    DWORD GetLeafCount() const { return m_nLeaves; }
    BOOL IsFailed() const { return m_bFailed; }

    // Writes GetLeafCount() entries in tree order, from index 0.
    void FillPalette(RGBQUAD* pColors) const;

    // The palette when it can be used: 0 and nothing written when the quantiser has failed or
    // holds more than nMaxColors leaves; else FillPalette and the number of entries.
    UINT ReadPalette(RGBQUAD* pColors, UINT nMaxColors) const;

    // ---- The tree, readable by callers; changed only by the operations above ----
    OctreeNode* m_pRoot = nullptr;
    DWORD m_nLeaves = 0;
    OctreeNode* m_apLevelHead[s_nMaxDepth + 1] = {};
    DWORD m_nColorLimit = 0;
    DWORD m_nDepth = 0;

protected:
    // A zero-filled node for the level: a counted leaf at m_nDepth, else put at the front of
    // its level's list. Null when memory is short.
    OctreeNode* NewNode(UINT nLevel);

    // Frees the node and everything below it and clears the slot that pointed to it.
    void FreeTree(OctreeNode*& pNode);

    // Writes one entry per leaf below the node, in slot order, advancing nIndex.
    static void CollectColors(const OctreeNode* pNode, RGBQUAD* pColors, UINT& nIndex);

private:
    void Fail();

    COctreeNodeSource* m_pSource = nullptr;
    BOOL m_bFailed = FALSE;
};
