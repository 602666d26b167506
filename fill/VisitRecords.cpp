// CVisitRecords: blocks of records and the buckets of their lines.
#include "fill/VisitRecords.h"

#include <algorithm>

namespace {

// Blocks grow from 16 records to the most a record number's low bits hold.
constexpr std::uint32_t kFirstBlockSize = 16;
// The buckets double once there are more than four records to each.
constexpr std::size_t kRecordsPerBucket = 4;
constexpr std::size_t kFirstBuckets = 16;

} // namespace

void CVisitRecords::Reset(int nFirstLine, std::size_t nLines)
{
    Release();
    m_nFirstLine = nFirstLine;
    m_nMaxBuckets = 1;
    while (m_nMaxBuckets < nLines)
        m_nMaxBuckets *= 2;
}

bool CVisitRecords::Add(int x1, int x2, int y, Kind kind)
{
    if (m_nInBlock == m_nBlockSize && !AddBlock())
        return false;
    if (m_nBuckets == 0) {
        const std::size_t nBuckets = std::min(kFirstBuckets, m_nMaxBuckets);
        m_pBuckets = static_cast<std::uint32_t*>(AllocateUnset(nBuckets * sizeof(std::uint32_t)));
        if (m_pBuckets == nullptr)
            return false;
        m_nBuckets = nBuckets;
        std::fill(m_pBuckets, m_pBuckets + m_nBuckets, kNone);
    } else if (m_nCount >= kRecordsPerBucket * m_nBuckets && m_nBuckets < m_nMaxBuckets) {
        Grow();
    }
    const auto n = static_cast<std::uint32_t>(((m_nBlocks - 1) << kBlockShift) | m_nInBlock++);
    std::uint32_t& nHead = Bucket(y);
    At(n) = SRecord{x1, x2, y, kind, nHead};
    nHead = n;
    ++m_nCount;
    return true;
}

bool CVisitRecords::Covers(int x1, int x2, int y) const
{
    if (m_nBuckets == 0)
        return false;
    for (std::uint32_t n = Bucket(y); n != kNone;) {
        const SRecord& record = At(n);
        if (record.y == y && record.x1 <= x1 && record.x2 >= x2)
            return true;
        n = record.nNext;
    }
    return false;
}

bool CVisitRecords::AddBlock()
{
    // Record numbers hold the block in their high bits; one is kept for none.
    if (m_nBlocks >= (std::size_t{1} << (32 - kBlockShift)) - 1)
        return false;
    if (m_nBlocks == m_nBlockSlots) {
        const std::size_t nSlots = std::max<std::size_t>(8, 2 * m_nBlockSlots);
        auto* ppBlocks = static_cast<SRecord**>(AllocateUnset(nSlots * sizeof(SRecord*)));
        if (ppBlocks == nullptr)
            return false;
        std::copy(m_ppBlocks, m_ppBlocks + m_nBlocks, ppBlocks);
        Free(m_ppBlocks);
        m_ppBlocks = ppBlocks;
        m_nBlockSlots = nSlots;
    }
    const std::uint32_t nSize =
        m_nBlockSize == 0 ? kFirstBlockSize : std::min(2 * m_nBlockSize, kOffsetMask + 1);
    auto* pBlock = static_cast<SRecord*>(AllocateUnset(nSize * sizeof(SRecord)));
    if (pBlock == nullptr)
        return false;
    m_ppBlocks[m_nBlocks++] = pBlock;
    m_nBlockSize = nSize;
    m_nInBlock = 0;
    return true;
}

void CVisitRecords::Grow()
{
    const std::size_t nBuckets = 2 * m_nBuckets;
    auto* pBuckets = static_cast<std::uint32_t*>(AllocateUnset(nBuckets * sizeof(std::uint32_t)));
    if (pBuckets == nullptr)
        return;
    // Each old chain splits in two, keeping its order: newest first.
    for (std::size_t nOld = 0; nOld < m_nBuckets; ++nOld) {
        std::uint32_t* pTails[2] = {&pBuckets[nOld], &pBuckets[nOld + m_nBuckets]};
        for (std::uint32_t n = m_pBuckets[nOld]; n != kNone; n = At(n).nNext) {
            const std::size_t nNew =
                static_cast<std::uint32_t>(At(n).y - m_nFirstLine) & (nBuckets - 1);
            std::uint32_t*& pTail = pTails[nNew == nOld ? 0 : 1];
            *pTail = n;
            pTail = &At(n).nNext;
        }
        *pTails[0] = kNone;
        *pTails[1] = kNone;
    }
    Free(m_pBuckets);
    m_pBuckets = pBuckets;
    m_nBuckets = nBuckets;
}

void CVisitRecords::Release()
{
    for (std::size_t i = 0; i < m_nBlocks; ++i)
        Free(m_ppBlocks[i]);
    Free(m_ppBlocks);
    Free(m_pBuckets);
    m_ppBlocks = nullptr;
    m_pBuckets = nullptr;
    m_nBlocks = m_nBlockSlots = m_nBuckets = m_nCount = 0;
    m_nInBlock = m_nBlockSize = 0;
}
