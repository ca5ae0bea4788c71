/*
 * Checks the handle-based global memory calls: a movable block is reached through its lock, locks
 * are counted, and a resize respects them. Each test takes one block through its life, so every
 * step depends on those before it.
 */
#include "platform/GlobalMemory.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/LastError.h"

TEST(GlobalMemory, LocksAreCountedAndTheHandleIsNotTheAddress) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 32);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 32u);
    auto* first = static_cast<BYTE*>(GlobalLock(block));
    ASSERT_NE(first, nullptr);
    EXPECT_NE(static_cast<void*>(first), block);
    EXPECT_EQ(first[31], 0);
    EXPECT_EQ(GlobalLock(block), first);
    // Two locks are held: the first unlock leaves one and answers TRUE, the second leaves none and
    // answers FALSE. The third is FALSE too, and just the last error tells them apart.
    EXPECT_TRUE(GlobalUnlock(block));
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
    EXPECT_EQ(GlobalFree(block), nullptr);
    // GlobalFree answers null on success and the handle itself on failure.
    EXPECT_EQ(GlobalFree(block), block);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GlobalLock(block), nullptr);
}

TEST(GlobalMemory, ReAllocKeepsContentsZeroesNewBytesAndNeverMovesALockedBlock) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    std::memcpy(GlobalLock(block), "abcd", 4);
    // Locked: it may shrink in place but not grow.
    EXPECT_EQ(GlobalReAlloc(block, 64, GMEM_ZEROINIT), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(GlobalSize(block), 4u);
    GlobalUnlock(block);

    EXPECT_EQ(GlobalReAlloc(block, 4096, GMEM_ZEROINIT), block);
    EXPECT_EQ(GlobalSize(block), 4096u);
    auto* data = static_cast<const BYTE*>(GlobalLock(block));
    EXPECT_EQ(std::memcmp(data, "abcd", 4), 0);
    EXPECT_EQ(data[4095], 0);
    GlobalUnlock(block);

    // Asks for 2 GiB; the failed resize leaves the old block valid, still to be freed.
    EXPECT_EQ(GlobalReAlloc(block, SIZE_T(1) << 31, GMEM_ZEROINIT), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(GlobalSize(block), 4096u);
    GlobalFree(block);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, SIZE_T(1) << 31), nullptr);
}
