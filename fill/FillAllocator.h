// FillAllocator: where the fill engine's records and its per-fill scratch memory come from.
#pragma once

#include <cstddef>

// pfnAllocate returns a zero-filled block of nBytes, or null when memory cannot be had; pfnFree
// releases a block that pfnAllocate returned and accepts null. pContext is handed to both
// unchanged.
struct FillAllocator {
    void* (*pfnAllocate)(void* pContext, std::size_t nBytes);
    void (*pfnFree)(void* pContext, void* pBlock);
    void* pContext;
};

// The C heap: calloc and free.
FillAllocator HeapFillAllocator();
