// CVisitRecords: the visit and revisit records of a tracking-mode fill, the runs it recorded.
// Each record takes 20 bytes: its run, the kind of mark it is shown with, and the 32-bit number
// of the next record of its chain. Records come from blocks of a FillAllocator (at most 256
// records each, so that at most one block is partly unused) and are never given back one by
// one. A record is chained, newest first, under its line's bucket: a table of chain heads of at
// most one bucket for every four records and for every line, so lines with no records cost
// nothing and a line's records are found without a walk of all of them.
#pragma once

#include "fill/FillAllocator.h"

#include <cstddef>
#include <cstdint>

class CVisitRecords {
public:
    enum Kind : std::uint32_t { visit, revisitUp, revisitDown };

    struct SRecord {
        int x1;
        int x2;
        int y;
        Kind kind;
        std::uint32_t nNext; // the next older record of the bucket's chain, or none
    };

    explicit CVisitRecords(const FillAllocator& allocator) : m_allocator(allocator) {}
    ~CVisitRecords() { Release(); }
    CVisitRecords(const CVisitRecords&) = delete;
    CVisitRecords& operator=(const CVisitRecords&) = delete;

    // Records of lines nFirstLine .. nFirstLine + nLines - 1 are to come; none is held.
    void Reset(int nFirstLine, std::size_t nLines);

    // Adds the record of run x1..x2 on line y; false when no record can be had (nothing added).
    bool Add(int x1, int x2, int y, Kind kind);

    // A record of line y spans x1..x2.
    bool Covers(int x1, int x2, int y) const;

    // Calls paint(record) for every record, line by line: first the visit records, then the
    // revisit records from the oldest to the newest, so that on every pixel the newest revisit
    // covering it comes last. Reorders the chains: call it once, when no record follows.
    template <class Paint>
    void PaintInOrder(const Paint& paint);

    // Gives every block back; no record is held.
    void Release();

private:
    static constexpr unsigned kBlockShift = 8;
    static constexpr std::uint32_t kOffsetMask = (1u << kBlockShift) - 1;
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;

    // A record's number: its block in the high bits, its place in the block in the low ones.
    SRecord& At(std::uint32_t n) const { return m_ppBlocks[n >> kBlockShift][n & kOffsetMask]; }
    std::uint32_t& Bucket(int y) const
    {
        return m_pBuckets[static_cast<std::uint32_t>(y - m_nFirstLine) & (m_nBuckets - 1)];
    }
    // A block for the records that follow; false when it cannot be had.
    bool AddBlock();
    // Doubles the buckets and chains every record again; keeps them as they are when the
    // larger table cannot be had.
    void Grow();
    void Free(void* p) const { m_allocator.pfnFree(m_allocator.pContext, p); }
    // Every table and record here is written before it is read, so none needs zeroing.
    void* AllocateUnset(std::size_t nBytes) const { return m_allocator.AllocateUnset(nBytes); }

    FillAllocator m_allocator;
    SRecord** m_ppBlocks = nullptr;
    std::size_t m_nBlocks = 0;
    std::size_t m_nBlockSlots = 0;  // entries of m_ppBlocks
    std::uint32_t m_nInBlock = 0;   // records used in the newest block
    std::uint32_t m_nBlockSize = 0; // records in the newest block
    std::uint32_t* m_pBuckets = nullptr;
    std::size_t m_nBuckets = 0; // a power of two
    std::size_t m_nMaxBuckets = 1;
    std::size_t m_nCount = 0;
    int m_nFirstLine = 0;
};

template <class Paint>
void CVisitRecords::PaintInOrder(const Paint& paint)
{
    for (std::size_t nBucket = 0; nBucket < m_nBuckets; ++nBucket) {
        // Newest first: the visit records, whose marks are all alike, in that order; the chain
        // is turned round on the way, so the revisit records then come oldest first.
        std::uint32_t nReversed = kNone;
        for (std::uint32_t n = m_pBuckets[nBucket]; n != kNone;) {
            SRecord& record = At(n);
            if (record.kind == visit)
                paint(record);
            const std::uint32_t nNext = record.nNext;
            record.nNext = nReversed;
            nReversed = n;
            n = nNext;
        }
        m_pBuckets[nBucket] = nReversed;
        for (std::uint32_t n = nReversed; n != kNone; n = At(n).nNext) {
            if (At(n).kind != visit)
                paint(At(n));
        }
    }
}
