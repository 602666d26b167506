/*
 * Builds a colour octree one pixel at a time and reads a palette from its leaves. AddColor inserts
 * a pixel through InsertColor, then calls ReduceOne until the leaf count fits the limit. Interior
 * nodes are reachable both from their parent and from a list for their level, so a merge takes its
 * node off that list before making it a leaf. A failed allocation empties the tree for good.
 */
#include "dib/OctreeQuantizer.h"

#include "platform/win32/GlobalMemory.h"

const BYTE COctreeQuantizer::s_abLevelMask[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};

COctreeQuantizer::COctreeQuantizer(UINT nColorLimit, UINT nDepth, COctreeNodeSource* pSource)
    : m_nColorLimit(nColorLimit), m_nDepth(nDepth), m_pSource(pSource)
{
    // A depth beyond the level heads would index past them; a limit of 0 can never be met.
    if (nDepth < 1 || nDepth > s_nMaxDepth || nColorLimit == 0)
        m_bFailed = TRUE;
}

// A node source passed to the constructor must outlive the quantiser, as the remaining nodes are
// released through it here.
COctreeQuantizer::~COctreeQuantizer() { FreeTree(m_pRoot); }

OctreeNode* COctreeQuantizer::NewNode(UINT nLevel)
{
    OctreeNode* pNode = m_pSource != nullptr
                            ? m_pSource->Allocate()
                            : static_cast<OctreeNode*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY,
                                                                 sizeof(OctreeNode)));
    if (pNode == nullptr)
        return nullptr;
    // Leaves stay off the level lists, so ReduceOne finds only interior nodes there.
    if (nLevel == m_nDepth) {
        pNode->bLeaf = TRUE;
        ++m_nLeaves;
    } else {
        pNode->pNextInLevel = m_apLevelHead[nLevel];
        m_apLevelHead[nLevel] = pNode;
    }
    return pNode;
}

void COctreeQuantizer::FreeTree(OctreeNode*& pNode)
{
    if (pNode == nullptr)
        return;
    // Children go first, because their pointers live in the node about to be freed. Level lists
    // are not updated here.
    for (OctreeNode*& pChild : pNode->apChild)
        FreeTree(pChild);
    if (m_pSource != nullptr)
        m_pSource->Release(pNode);
    else
        HeapFree(GetProcessHeap(), 0, pNode);
    pNode = nullptr;
}

void COctreeQuantizer::Fail()
{
    FreeTree(m_pRoot);
    m_nLeaves = 0;
    // The lists would otherwise still point at freed nodes.
    for (OctreeNode*& pHead : m_apLevelHead)
        pHead = nullptr;
    m_bFailed = TRUE;
}

void COctreeQuantizer::InsertColor(BYTE bRed, BYTE bGreen, BYTE bBlue)
{
    if (m_bFailed)
        return;
    OctreeNode** ppSlot = &m_pRoot;
    for (UINT nLevel = 0;; ++nLevel) {
        if (*ppSlot == nullptr) {
            *ppSlot = NewNode(nLevel);
            if (*ppSlot == nullptr) {
                Fail();
                return;
            }
        }
        OctreeNode* pNode = *ppSlot;
        // After merges a leaf can stand above m_nDepth, so the walk ends at the first leaf it
        // meets.
        if (pNode->bLeaf) {
            ++pNode->ullPixels;
            pNode->ullRed += bRed;
            pNode->ullGreen += bGreen;
            pNode->ullBlue += bBlue;
            return;
        }
        // Interior nodes exist only above m_nDepth (at most 8), so nLevel < 8 here.
        const BYTE bMask = s_abLevelMask[nLevel];
        const UINT nShift = 7 - nLevel;
        // For red 0xFF, green 0x00, blue 0x80, level 0 gives 4 + 0 + 1 = 5 and level 1 gives 4.
        const UINT nIndex = (((bRed & bMask) >> nShift) << 2) |
                            (((bGreen & bMask) >> nShift) << 1) | ((bBlue & bMask) >> nShift);
        ppSlot = &pNode->apChild[nIndex];
    }
}

BOOL COctreeQuantizer::AddColor(BYTE bRed, BYTE bGreen, BYTE bBlue)
{
    InsertColor(bRed, bGreen, bBlue);
    // Merging a node with a single child leaves the count unchanged, so one insert may need
    // several rounds.
    while (!m_bFailed && m_nLeaves > m_nColorLimit) {
        if (!ReduceOne())
            break;
    }
    return !m_bFailed;
}

BOOL COctreeQuantizer::ReduceOne()
{
    if (m_bFailed)
        return FALSE;
    // Cannot wrap below zero: a depth of 0 has already set m_bFailed.
    UINT nLevel = m_nDepth - 1;
    while (nLevel > 0 && m_apLevelHead[nLevel] == nullptr)
        --nLevel;
    OctreeNode* pNode = m_apLevelHead[nLevel];
    if (pNode == nullptr)
        return FALSE;
    m_apLevelHead[nLevel] = pNode->pNextInLevel;
    pNode->pNextInLevel = nullptr;

    // Every child is a leaf: no interior node is left on a deeper level.
    std::uint64_t ullRed = 0;
    std::uint64_t ullGreen = 0;
    std::uint64_t ullBlue = 0;
    DWORD nMerged = 0;
    for (OctreeNode*& pChild : pNode->apChild) {
        if (pChild == nullptr)
            continue;
        ullRed += pChild->ullRed;
        ullGreen += pChild->ullGreen;
        ullBlue += pChild->ullBlue;
        // Adds straight into the node, whose own count is still zero because pixels are only
        // counted in leaves.
        pNode->ullPixels += pChild->ullPixels;
        FreeTree(pChild);
        ++nMerged;
    }
    pNode->bLeaf = TRUE;
    pNode->ullRed = ullRed;
    pNode->ullGreen = ullGreen;
    pNode->ullBlue = ullBlue;
    // The node itself becomes the one leaf that replaces its merged children.
    m_nLeaves = m_nLeaves + 1 - nMerged;
    return TRUE;
}

void COctreeQuantizer::CollectColors(const OctreeNode* pNode, RGBQUAD* pColors, UINT& nIndex)
{
    if (pNode == nullptr)
        return;
    if (pNode->bLeaf) {
        RGBQUAD& entry = pColors[nIndex++];
        // A leaf always holds a pixel; the guard only keeps a division by zero out of reach.
        const std::uint64_t ullPixels = pNode->ullPixels != 0 ? pNode->ullPixels : 1;
        // Red values 10, 20 and 25 give 55 / 3 = 18.
        entry.rgbRed = static_cast<BYTE>(pNode->ullRed / ullPixels);
        entry.rgbGreen = static_cast<BYTE>(pNode->ullGreen / ullPixels);
        entry.rgbBlue = static_cast<BYTE>(pNode->ullBlue / ullPixels);
        entry.rgbReserved = 0;
        return;
    }
    for (const OctreeNode* pChild : pNode->apChild)
        CollectColors(pChild, pColors, nIndex);
}

void COctreeQuantizer::FillPalette(RGBQUAD* pColors) const
{
    UINT nIndex = 0;
    CollectColors(m_pRoot, pColors, nIndex);
}

UINT COctreeQuantizer::ReadPalette(RGBQUAD* pColors, UINT nMaxColors) const
{
    // FillPalette has no bound of its own, so the size is tested first. An empty tree also returns
    // 0.
    if (m_bFailed || m_nLeaves > nMaxColors)
        return 0;
    FillPalette(pColors);
    return m_nLeaves;
}
