// CGlobalBlock: the one owner of a movable global memory block while it is being prepared.
//
// Freeing never changes the thread's last-error code, so a failure path can set its code first
// and let its owners clean up afterwards.
#pragma once

#include "platform/win32/GlobalLock.h"

#include "platform/win32/GlobalMemory.h"
#include "platform/win32/LastError.h"

#include <cstring>
#include <utility>

class CGlobalBlock {
public:
    CGlobalBlock() = default;
    // Takes over hMem (may be null).
    explicit CGlobalBlock(HGLOBAL hMem) : m_hMem(hMem) {}
    ~CGlobalBlock() { Free(); }
    CGlobalBlock(const CGlobalBlock&) = delete;
    CGlobalBlock& operator=(const CGlobalBlock&) = delete;
    CGlobalBlock(CGlobalBlock&& other) noexcept : m_hMem(other.Release()) {}
    CGlobalBlock& operator=(CGlobalBlock&& other) noexcept
    {
        if (this != &other) {
            Free();
            m_hMem = other.Release();
        }
        return *this;
    }

    // A new block of nBytes (GlobalAlloc's flags); null with the allocator's error code.
    static CGlobalBlock Alloc(UINT uFlags, SIZE_T nBytes)
    {
        return CGlobalBlock(GlobalAlloc(uFlags, nBytes));
    }

    // A new zero-filled movable block of nBytes whose first nData bytes (nData <= nBytes) are a
    // copy of pData; null, with nothing left allocated, and the allocator's or the lock's code.
    static CGlobalBlock AllocCopy(SIZE_T nBytes, const void* pData, SIZE_T nData)
    {
        CGlobalBlock block = Alloc(GMEM_MOVEABLE | GMEM_ZEROINIT, nBytes);
        if (!block)
            return block;
        const CGlobalLock lock(block.Get());
        if (lock.Get() == nullptr)
            return CGlobalBlock();
        std::memcpy(lock.Get(), pData, nData);
        return block;
    }

    HGLOBAL Get() const { return m_hMem; }
    explicit operator bool() const { return m_hMem != nullptr; }

    // Gives the block up without freeing it; the caller owns it now.
    HGLOBAL Release() { return std::exchange(m_hMem, nullptr); }

    // Frees the block, whatever its lock count, and forgets it.
    void Free()
    {
        if (m_hMem != nullptr) {
            const DWORD dwError = GetLastError();
            GlobalFree(std::exchange(m_hMem, nullptr));
            SetLastError(dwError);
        }
    }

private:
    HGLOBAL m_hMem = nullptr;
};
