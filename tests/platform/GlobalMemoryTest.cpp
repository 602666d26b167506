/*
 * Exercises movable global memory blocks and the process heap through return values, last-error
 * codes and the bytes themselves. A block is reached by locking its handle for a pointer, and each
 * lock needs its own unlock before the block can be resized. The tests set the last error
 * beforehand where a leftover value could pass for a fresh one. They build their own blocks and
 * hand none on to another test.
 */
#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(GlobalMemory, ZeroInitLockCountingAndFree)
{
    HGLOBAL hMem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 100);
    ASSERT_NE(hMem, nullptr);
    EXPECT_EQ(GlobalSize(hMem), 100u);
    auto* p = static_cast<BYTE*>(GlobalLock(hMem));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(p[i], 0) << "byte " << i;
    EXPECT_EQ(GlobalLock(hMem), p) << "a locked block does not move";
    EXPECT_NE(GlobalUnlock(hMem), FALSE) << "one lock is left";
    // The two locks above are down to one, so the next unlock reaches zero and returns FALSE, just
    // as a failure does. Only the last error separates the cases, so a nonzero value is planted to
    // prove the call clears it.
    SetLastError(ERROR_INVALID_DATA);
    EXPECT_EQ(GlobalUnlock(hMem), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "zero with no error once no lock is left";
    EXPECT_EQ(GlobalUnlock(hMem), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
    EXPECT_EQ(GlobalFree(hMem), nullptr);
}

TEST(GlobalMemory, NullFreedAndMadeUpHandlesFailWithInvalidHandle)
{
    HGLOBAL hFreed = GlobalAlloc(GMEM_MOVEABLE, 8);
    ASSERT_EQ(GlobalFree(hFreed), nullptr);
    int local = 0;
    // Null, a handle already freed, the address of a live variable and an arbitrary number must
    // all be refused alike.
    const HGLOBAL bad[] = {nullptr, hFreed, &local, reinterpret_cast<HGLOBAL>(0x12345)};
    for (HGLOBAL h : bad) {
        SCOPED_TRACE(h);
        SetLastError(0);
        EXPECT_EQ(GlobalLock(h), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        SetLastError(0);
        EXPECT_EQ(GlobalUnlock(h), FALSE);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_EQ(GlobalSize(h), 0u);
        EXPECT_EQ(GlobalReAlloc(h, 16, GMEM_MOVEABLE), nullptr);
        // Failure hands the handle back; success would return null.
        EXPECT_EQ(GlobalFree(h), h);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    EXPECT_EQ(local, 0) << "a made-up handle never touches the memory it points at";
}

TEST(GlobalMemory, ReAllocKeepsContentsZeroesGrowthAndRefusesLockedBlocks)
{
    HGLOBAL hMem = GlobalAlloc(GMEM_MOVEABLE, 4);
    ASSERT_NE(hMem, nullptr);
    std::memcpy(GlobalLock(hMem), "abcd", 4);
    // The lock taken inside the memcpy call is still held, so the resize is refused and the block
    // stays at 4 bytes.
    EXPECT_EQ(GlobalReAlloc(hMem, 8, GMEM_MOVEABLE | GMEM_ZEROINIT), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    GlobalUnlock(hMem);
    ASSERT_EQ(GlobalReAlloc(hMem, 8, GMEM_MOVEABLE | GMEM_ZEROINIT), hMem);
    EXPECT_EQ(GlobalSize(hMem), 8u);
    // Lock again after the resize, since a movable block may have a new address even though its
    // handle is unchanged.
    const auto* p = static_cast<const BYTE*>(GlobalLock(hMem));
    EXPECT_EQ(std::memcmp(p, "abcd\0\0\0\0", 8), 0);
    GlobalUnlock(hMem);
    GlobalFree(hMem);
}

TEST(GlobalMemory, ImpossibleSizesFailWithoutABlock)
{
    const SIZE_T nBefore = GlobalBlockCount();
    // 2^60 bytes is far beyond what can be allocated; the unchanged block count shows the failed
    // call left nothing behind.
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, SIZE_T{1} << 60), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(GlobalBlockCount(), nBefore);
}

TEST(ProcessHeap, ZeroedAllocationsAndForeignHeaps)
{
    auto* p = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, 64));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(p[i], 0);
    EXPECT_TRUE(HeapFree(GetProcessHeap(), 0, p));
    int other = 0;
    EXPECT_EQ(HeapAlloc(&other, 0, 8), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(GlobalMemory, ALargeBlockMadeAgainAfterAFreeIsZeroedAndSizedAsAsked)
{
    constexpr SIZE_T nBig = SIZE_T{3} << 20;
    // With 3 MiB freed (3145728 bytes), ask for the same size, 4096 bytes less and one byte more.
    for (const SIZE_T nAgain : {nBig, nBig - 4096, nBig + 1}) {
        SCOPED_TRACE(nAgain);
        HGLOBAL hFirst = GlobalAlloc(GMEM_MOVEABLE, nBig);
        ASSERT_NE(hFirst, nullptr);
        // Dirty the whole block so that storage reused without clearing would show up as nonzero
        // bytes below.
        std::memset(GlobalLock(hFirst), 0xA5, nBig);
        GlobalUnlock(hFirst);
        ASSERT_EQ(GlobalFree(hFirst), nullptr);

        HGLOBAL hAgain = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, nAgain);
        ASSERT_NE(hAgain, nullptr);
        EXPECT_NE(hAgain, hFirst) << "a handle is never issued twice";
        EXPECT_EQ(GlobalSize(hAgain), nAgain);
        const auto* p = static_cast<const BYTE*>(GlobalLock(hAgain));
        SIZE_T nNonZero = 0;
        for (SIZE_T i = 0; i < nAgain; ++i)
            nNonZero += p[i] != 0;
        EXPECT_EQ(nNonZero, 0u);
        // This is a second lock on the block, hence the two unlocks that follow.
        std::memset(GlobalLock(hAgain), 0x5A, nAgain); // the whole size asked for is writable
        GlobalUnlock(hAgain);
        GlobalUnlock(hAgain);
        GlobalFree(hAgain);
    }
}
