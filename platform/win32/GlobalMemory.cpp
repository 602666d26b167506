#include "platform/win32/GlobalMemory.h"

#include "platform/win32/HandleTable.h"
#include "platform/win32/LastError.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

struct FreeDeleter {
    void operator()(BYTE* p) const { std::free(p); }
};

using BytePtr = std::unique_ptr<BYTE, FreeDeleter>;

struct GlobalBlock {
    BytePtr pData;
    SIZE_T nSize = 0;     // the size last asked for
    SIZE_T nCapacity = 0; // bytes that pData holds, at least nSize
    UINT nLocks = 0;
};

// The memory of the last large block freed, kept for the next large allocation as a process
// heap keeps freed pages: a picture-sized block made and freed on every fill then reuses warm
// pages instead of faulting in fresh ones each time. One block at most is kept.
class CSpareMemory {
public:
    static constexpr SIZE_T s_nLargeBlock = SIZE_T{1} << 20;

    // Keeps the memory of a large block, releasing the one kept before; frees a small one.
    void Keep(BytePtr pData, SIZE_T nCapacity)
    {
        if (nCapacity < s_nLargeBlock)
            return;
        std::lock_guard<std::mutex> guard(m_mutex);
        m_pData = std::move(pData);
        m_nCapacity = nCapacity;
    }

    // The kept memory when it holds nBytes without being more than twice as large (so that a
    // small block never pins a huge one), else null. Its contents are whatever was left in it.
    BytePtr Take(SIZE_T nBytes, SIZE_T& nCapacity)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (!m_pData || m_nCapacity < nBytes || m_nCapacity / 2 > nBytes)
            return nullptr;
        nCapacity = m_nCapacity;
        return std::move(m_pData);
    }

private:
    std::mutex m_mutex;
    BytePtr m_pData;
    SIZE_T m_nCapacity = 0;
};

CSpareMemory& Spare()
{
    static CSpareMemory spare;
    return spare;
}

CHandleTable<GlobalBlock>& Blocks()
{
    static CHandleTable<GlobalBlock> table(0x1000);
    return table;
}

// Allocates at least one byte so that a zero-sized block or heap allocation still has an address
// of its own; null when memory is short.
// The allocations counted for FailPlatformAllocation, and the one that is to fail (0: none).
std::atomic<SIZE_T> s_nAllocations{0};
std::atomic<SIZE_T> s_nFailingAllocation{0};

const int s_nHeapTag = 0;

} // namespace

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes)
{
    if ((uFlags & ~(GMEM_MOVEABLE | GMEM_ZEROINIT)) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const bool bZero = (uFlags & GMEM_ZEROINIT) != 0;
    GlobalBlock block;
    if (dwBytes >= CSpareMemory::s_nLargeBlock)
        block.pData = Spare().Take(dwBytes, block.nCapacity);
    if (block.pData) {
        if (bZero)
            std::memset(block.pData.get(), 0, dwBytes);
    } else {
        block.pData.reset(AllocatePlatformBytes(dwBytes, bZero));
        block.nCapacity = dwBytes;
    }
    if (!block.pData) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    block.nSize = dwBytes;
    return Blocks().Add(std::move(block));
}

LPVOID GlobalLock(HGLOBAL hMem)
{
    return Blocks().With(hMem, static_cast<LPVOID>(nullptr), [](GlobalBlock& block) {
        ++block.nLocks;
        return static_cast<LPVOID>(block.pData.get());
    });
}

BOOL GlobalUnlock(HGLOBAL hMem)
{
    return Blocks().With(hMem, FALSE, [](GlobalBlock& block) {
        if (block.nLocks == 0) {
            SetLastError(ERROR_NOT_LOCKED);
            return FALSE;
        }
        if (--block.nLocks == 0) {
            SetLastError(ERROR_SUCCESS);
            return FALSE;
        }
        return TRUE;
    });
}

HGLOBAL GlobalFree(HGLOBAL hMem)
{
    GlobalBlock removed;
    if (!Blocks().Remove(hMem, removed))
        return hMem;
    Spare().Keep(std::move(removed.pData), removed.nCapacity);
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL hMem)
{
    return Blocks().With(hMem, SIZE_T{0}, [](GlobalBlock& block) { return block.nSize; });
}

UINT GlobalLockCount(HGLOBAL hMem)
{
    return Blocks().With(hMem, UINT{0}, [](GlobalBlock& block) { return block.nLocks; });
}

HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags)
{
    return Blocks().With(hMem, static_cast<HGLOBAL>(nullptr), [&](GlobalBlock& block) {
        if (block.nLocks != 0 || (uFlags & ~(GMEM_MOVEABLE | GMEM_ZEROINIT)) != 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return static_cast<HGLOBAL>(nullptr);
        }
        BytePtr pNew(AllocatePlatformBytes(dwBytes, false));
        if (!pNew) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return static_cast<HGLOBAL>(nullptr);
        }
        const SIZE_T nKeep = dwBytes < block.nSize ? dwBytes : block.nSize;
        std::memcpy(pNew.get(), block.pData.get(), nKeep);
        if (dwBytes > nKeep && (uFlags & GMEM_ZEROINIT) != 0)
            std::memset(pNew.get() + nKeep, 0, dwBytes - nKeep);
        block.pData = std::move(pNew);
        block.nSize = dwBytes;
        block.nCapacity = dwBytes;
        return hMem;
    });
}

HANDLE GetProcessHeap() { return const_cast<int*>(&s_nHeapTag); }

LPVOID HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes)
{
    if (hHeap != GetProcessHeap()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    void* p = AllocatePlatformBytes(dwBytes, (dwFlags & HEAP_ZERO_MEMORY) != 0);
    if (p == nullptr)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return p;
}

BOOL HeapFree(HANDLE hHeap, DWORD /*dwFlags*/, LPVOID lpMem)
{
    if (hHeap != GetProcessHeap()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::free(lpMem);
    return TRUE;
}

SIZE_T GlobalBlockCount() { return Blocks().Count(); }

SIZE_T FailPlatformAllocation(SIZE_T nNth)
{
    s_nFailingAllocation = nNth;
    return s_nAllocations.exchange(0);
}

BYTE* AllocatePlatformBytes(SIZE_T nBytes, bool bZero)
{
    const SIZE_T nCall = ++s_nAllocations;
    if (nCall == s_nFailingAllocation)
        return nullptr;
    const SIZE_T nAlloc = nBytes == 0 ? 1 : nBytes;
    return static_cast<BYTE*>(bZero ? std::calloc(nAlloc, 1) : std::malloc(nAlloc));
}
