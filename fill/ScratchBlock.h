// CScratchBlock: one block of a fill's scratch memory, taken from a FillAllocator and given back
// to it when its owner goes.
#pragma once

#include "fill/FillAllocator.h"

#include <cstddef>

class CScratchBlock {
public:
    explicit CScratchBlock(const FillAllocator& allocator) : m_allocator(allocator) {}
    ~CScratchBlock() { Release(); }
    CScratchBlock(const CScratchBlock&) = delete;
    CScratchBlock& operator=(const CScratchBlock&) = delete;

    // A zero-filled block of nBytes in place of the one held, or null (and none held).
    void* Allocate(std::size_t nBytes)
    {
        Release();
        m_pBlock = m_allocator.pfnAllocate(m_allocator.pContext, nBytes);
        return m_pBlock;
    }

    // A block of nBytes whose bytes may hold anything, in place of the one held, or null (and
    // none held).
    void* AllocateUnset(std::size_t nBytes)
    {
        Release();
        m_pBlock = m_allocator.AllocateUnset(nBytes);
        return m_pBlock;
    }

    // Gives the block back; nothing is held afterwards.
    void Release()
    {
        m_allocator.pfnFree(m_allocator.pContext, m_pBlock);
        m_pBlock = nullptr;
    }

private:
    FillAllocator m_allocator;
    void* m_pBlock = nullptr;
};
