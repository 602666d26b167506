// CRecordPool: where one fill's records come from: contiguous blocks from a FillAllocator, each
// twice as large as the one before (from 2 records up to 256, so that the records never taken
// are at most as many as those taken, and at most 255), all given back at once.
#pragma once

#include "fill/FillAllocator.h"
#include "fill/LineSegment.h"

#include <cstddef>

class CRecordPool {
public:
    explicit CRecordPool(const FillAllocator& allocator) : m_allocator(allocator) {}
    ~CRecordPool() { Release(); }
    CRecordPool(const CRecordPool&) = delete;
    CRecordPool& operator=(const CRecordPool&) = delete;

    // A zero-filled record never handed out before, or null when no block can be had.
    LineSegment* Take();
    // Gives every block back; every record taken is gone.
    void Release();

private:
    struct SBlock {
        SBlock* pNext;
    };
    // Records start after the block's header, aligned for them.
    static constexpr std::size_t kHeaderBytes =
        (sizeof(SBlock) + alignof(LineSegment) - 1) / alignof(LineSegment) * alignof(LineSegment);

    // The first block holds the two seed segments.
    static constexpr std::size_t kFirstCount = 2;
    static constexpr std::size_t kMaxCount = 256;

    FillAllocator m_allocator;
    SBlock* m_pBlocks = nullptr;
    LineSegment* m_pNext = nullptr;         // the next record of the newest block
    LineSegment* m_pEnd = nullptr;          // one past its last record
    std::size_t m_nNextCount = kFirstCount; // records in the next block
};
