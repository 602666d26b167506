// CRecordPool: records from growing blocks.
#include "fill/RecordPool.h"

#include <algorithm>

// Hands out records by advancing through the newest block, allocating another only once that one
// is used up.
LineSegment* CRecordPool::Take()
{
    if (m_pNext == m_pEnd) {
        const std::size_t nCount = m_nNextCount;
        // Nothing here clears the block, so zero-filled records depend on pfnAllocate returning
        // zeroed memory.
        void* pBlock = m_allocator.pfnAllocate(m_allocator.pContext,
                                               kHeaderBytes + nCount * sizeof(LineSegment));
        // No member has changed yet, so a later call simply tries again.
        if (pBlock == nullptr)
            return nullptr;
        auto* pHeader = static_cast<SBlock*>(pBlock);
        pHeader->pNext = m_pBlocks;
        m_pBlocks = pHeader;
        m_pNext =
            reinterpret_cast<LineSegment*>(static_cast<unsigned char*>(pBlock) + kHeaderBytes);
        m_pEnd = m_pNext + nCount;
        m_nNextCount = std::min(nCount * 2, kMaxCount);
    }
    return m_pNext++;
}

void CRecordPool::Release()
{
    while (SBlock* pBlock = m_pBlocks) {
        // The link lies inside the block, so it is read before the block is freed.
        m_pBlocks = pBlock->pNext;
        m_allocator.pfnFree(m_allocator.pContext, pBlock);
    }
    // Equal pointers make the next Take allocate instead of handing out freed memory.
    m_pNext = m_pEnd = nullptr;
    m_nNextCount = kFirstCount;
}
