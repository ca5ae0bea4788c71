/*
 * Follows a memory block through CDataBuffer as it is copied, merged, compared, detached and
 * handed to other owners. After each transfer the checks ask who holds the block, since a buffer
 * that gave it away must report null and size 0. The last test empties a CDataCache twice in a
 * row.
 */
#include "tavrel/DataBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "tavrel/MemoryStream.h"
#include "tavrel/SafeAlloc.h"

TEST(DataBuffer, CopiesMergesAndComparesBlocks) {
    CDataBuffer buffer;
    // Size 0 gives no block at all, which compares equal to a default-constructed buffer.
    buffer.AttachCopy("abc", 0);
    EXPECT_EQ(buffer.GetBuffer(), nullptr);
    EXPECT_EQ(buffer.GetSize(), 0u);
    EXPECT_TRUE(buffer.IsEqual(CDataBuffer()));

    buffer.AttachMerged("abc", 3, "xyz", 0);
    EXPECT_TRUE(buffer.IsEqual("abc", 3));
    buffer.AttachMerged("ab", 2, "cd", 2);
    EXPECT_TRUE(buffer.IsEqual("abcd", 4));
    EXPECT_FALSE(buffer.IsEqual("abc", 3)); // same bytes, other size
    // Valid offsets run from 0 to size - 1, so 4 yields null and not an end pointer.
    EXPECT_EQ(buffer.GetBufferOffset(3), static_cast<BYTE*>(buffer.GetBuffer()) + 3);
    EXPECT_EQ(buffer.GetBufferOffset(4), nullptr);

    std::unique_ptr<CDataBuffer> copy(buffer.AllocateDuplicate());
    EXPECT_TRUE(copy->IsEqual(buffer));
    EXPECT_NE(copy->GetBuffer(), buffer.GetBuffer());
    std::unique_ptr<CDataBuffer> merged(CDataBuffer::AllocateMerged("a", 1, "b", 1));
    EXPECT_TRUE(merged->IsEqual("ab", 2));

    CDataBuffer taker;
    taker.TakeoverBuffer(buffer);
    EXPECT_TRUE(taker.IsEqual("abcd", 4));
    EXPECT_EQ(buffer.GetBuffer(), nullptr);
    EXPECT_EQ(buffer.GetSize(), 0u);

    // After Detach the block belongs to the caller, who releases it with safe_free.
    void* block = taker.Detach();
    EXPECT_EQ(taker.GetBuffer(), nullptr);
    safe_free(block);
}

TEST(DataBuffer, ABlockNotOwnedIsNeverFreed) {
    char bytes[4] = {1, 2, 3, 4};
    {
        CDataBuffer buffer(bytes, sizeof bytes, false);
        // Free, the Attach below and the destructor each let go of a borrowed block.
        buffer.Free();
        buffer.Attach(bytes, sizeof bytes, false);
    } // ASan reports a free of a stack block here if it were freed
    EXPECT_EQ(bytes[3], 4);
}

TEST(DataBuffer, HandsOverToGlobalMemoryAndTakesOverAStream) {
    CDataBuffer buffer;
    EXPECT_EQ(buffer.AllocateGlobalMemoryCopy(), nullptr);
    buffer.AttachCopy("hello", 5);
    HGLOBAL block = buffer.AllocateGlobalMemoryCopy();
    ASSERT_NE(block, nullptr);
    // The literal's terminating zero is not copied.
    EXPECT_EQ(GlobalSize(block), 5u);
    EXPECT_EQ(std::memcmp(GlobalLock(block), "hello", 5), 0);
    GlobalUnlock(block);
    GlobalFree(block);

    CMemoryStream stream(4, 16);
    stream.Write("stream", 6);
    buffer.TakeoverFromStream(stream);
    EXPECT_TRUE(buffer.IsEqual("stream", 6));
}

TEST(DataCache, EmptiesAndDestroys) {
    CDataCache cache(100);
    cache.DeleteAllObjects();
    cache.DeleteAllObjects();
}
