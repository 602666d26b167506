// FillAllocator: where the fill engine's records and its per-fill scratch memory come from.
#pragma once

#include <cstddef>

// pfnAllocate returns a zero-filled block of nBytes, or null when memory cannot be had; pfnFree
// releases a block that pfnAllocate or pfnAllocateUnset returned and accepts null. The optional
// pfnAllocateUnset returns a block whose bytes may hold anything, for the large blocks whose
// users set what they read; without it pfnAllocate serves them. pContext is handed to all three
// unchanged.
struct FillAllocator {
    void* (*pfnAllocate)(void* pContext, std::size_t nBytes);
    void (*pfnFree)(void* pContext, void* pBlock);
    void* pContext;
    void* (*pfnAllocateUnset)(void* pContext, std::size_t nBytes) = nullptr;

    // A block of nBytes whose bytes may hold anything (zeroed without pfnAllocateUnset), or null.
    void* AllocateUnset(std::size_t nBytes) const
    {
        return pfnAllocateUnset != nullptr ? pfnAllocateUnset(pContext, nBytes)
                                           : pfnAllocate(pContext, nBytes);
    }
};

// The C heap: calloc, free and malloc.
FillAllocator HeapFillAllocator();
