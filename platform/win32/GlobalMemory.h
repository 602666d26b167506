// Movable global memory blocks and the process heap.
//
// A block is named by an HGLOBAL issued from the platform's handle table. Every call validates
// its handle against that table first: a null, freed or made-up handle fails with
// ERROR_INVALID_HANDLE and no memory is touched. GlobalLock counts locks; the pointer it returns
// stays valid until the last GlobalUnlock. A block is only moved by GlobalReAlloc, and only
// while it is unlocked. The memory of the last large block (1 MiB or more) freed is kept for
// the next large allocation of about its size, as a heap keeps freed pages.
#pragma once

#include "platform/win32/Types.h"

// Allocates a block of at least dwBytes (GMEM_ZEROINIT fills it with zeros). Returns null with
// ERROR_NOT_ENOUGH_MEMORY when the memory cannot be had, ERROR_INVALID_PARAMETER for unknown flags.
HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);

// Returns the block's address and adds one lock; null on a bad handle.
LPVOID GlobalLock(HGLOBAL hMem);

// Removes one lock. Returns nonzero while locks remain, zero once none is left (with
// ERROR_SUCCESS), or zero with ERROR_NOT_LOCKED when the block was not locked.
BOOL GlobalUnlock(HGLOBAL hMem);

// Frees the block whatever its lock count. Returns null on success, the handle on failure.
HGLOBAL GlobalFree(HGLOBAL hMem);

// Returns the block's size in bytes (the size last asked for), 0 on a bad handle.
SIZE_T GlobalSize(HGLOBAL hMem);

// Returns the block's lock count, 0 on a bad handle.
UINT GlobalLockCount(HGLOBAL hMem);

// Resizes an unlocked block, keeping its contents up to the smaller size; with GMEM_ZEROINIT
// the grown part is zeroed. Returns the handle (unchanged), or null with the block untouched:
// ERROR_INVALID_HANDLE, ERROR_NOT_ENOUGH_MEMORY, or ERROR_INVALID_PARAMETER for a locked block.
HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags);

// The one process heap: HeapAlloc and HeapFree accept only the handle GetProcessHeap returns.
HANDLE GetProcessHeap();

// Allocates dwBytes from the heap (zeroed with HEAP_ZERO_MEMORY); null when memory is short or
// the heap handle is not the process heap.
LPVOID HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes);

// Frees memory from HeapAlloc; a null pointer is accepted and does nothing.
BOOL HeapFree(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem);

// Diagnostics of this platform (not of the real one): the number of blocks now allocated, so
// that tests can prove that every path frees what it made.
SIZE_T GlobalBlockCount();

// Diagnostics of this platform, for fault injection: the nNth memory allocation of the
// platform's own from now on (movable blocks, the heap, bitmap pixels) fails as when memory is
// short; 0 makes none fail. Returns how many such allocations were made since the last call.
SIZE_T FailPlatformAllocation(SIZE_T nNth);

// The platform's own allocation of nBytes (zero-filled when bZero), released with std::free;
// null when memory is short or FailPlatformAllocation chose this one.
BYTE* AllocatePlatformBytes(SIZE_T nBytes, bool bZero);
