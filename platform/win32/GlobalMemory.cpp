#include "platform/win32/GlobalMemory.h"

#include "platform/win32/HandleTable.h"
#include "platform/win32/LastError.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct FreeDeleter {
    void operator()(BYTE* p) const { std::free(p); }
};

struct GlobalBlock {
    std::unique_ptr<BYTE, FreeDeleter> pData;
    SIZE_T nSize = 0;
    UINT nLocks = 0;
};

CHandleTable<GlobalBlock>& Blocks()
{
    static CHandleTable<GlobalBlock> table(0x1000);
    return table;
}

// Allocates at least one byte so that a zero-sized block or heap allocation still has an address
// of its own; null when memory is short.
BYTE* AllocateBytes(SIZE_T nBytes, bool bZero)
{
    const SIZE_T nAlloc = nBytes == 0 ? 1 : nBytes;
    return static_cast<BYTE*>(bZero ? std::calloc(nAlloc, 1) : std::malloc(nAlloc));
}

const int s_nHeapTag = 0;

} // namespace

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes)
{
    if ((uFlags & ~(GMEM_MOVEABLE | GMEM_ZEROINIT)) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    GlobalBlock block;
    block.pData.reset(AllocateBytes(dwBytes, (uFlags & GMEM_ZEROINIT) != 0));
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
    return Blocks().Remove(hMem) ? nullptr : hMem;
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
        std::unique_ptr<BYTE, FreeDeleter> pNew(AllocateBytes(dwBytes, false));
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
        return hMem;
    });
}

HANDLE GetProcessHeap()
{
    return const_cast<int*>(&s_nHeapTag);
}

LPVOID HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes)
{
    if (hHeap != GetProcessHeap()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    void* p = AllocateBytes(dwBytes, (dwFlags & HEAP_ZERO_MEMORY) != 0);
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

SIZE_T GlobalBlockCount()
{
    return Blocks().Count();
}
