/*
 * Checks the allocation helpers, which return a block that the caller frees with safe_free, or
 * raise a CMemoryException when the size is impossible. The tests compare the bytes of each copy
 * or resized block and then free it. A size of 0 still gives a real block, so callers need no
 * special case for it.
 */
#include "tavrel/SafeAlloc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/Exception.h"

namespace {

// Catches just CMemoryException; another kind of exception passes through and fails the test.
template <class Body> bool RaisesMemoryException(Body body) {
    try {
        body();
    } catch (CMemoryException* e) {
        e->Delete();
        return true;
    }
    return false;
}

} // namespace

TEST(SafeAlloc, DuplicatesCopyTheDataAndTheTerminator) {
    WCHAR* emptyWide = __safe_dupstring(u"", __FILE__, __LINE__);
    ASSERT_NE(emptyWide, nullptr);
    EXPECT_EQ(emptyWide[0], 0);
    safe_free(emptyWide);

    WCHAR* wide = __safe_dupstring(u"\u00e9t\u00e9", __FILE__, __LINE__);
    EXPECT_EQ(std::u16string(wide), u"\u00e9t\u00e9");
    safe_free(wide);

    char* narrow = __safe_dupstring("abc", __FILE__, __LINE__);
    EXPECT_STREQ(narrow, "abc");
    safe_free(narrow);

    // A null text is taken as the empty text.
    char* none = __safe_dupstring(static_cast<const char*>(nullptr), __FILE__, __LINE__);
    EXPECT_EQ(none[0], 0);
    safe_free(none);

    const unsigned char bytes[] = {1, 0, 2, 0xFF};
    // The length decides here, not a terminator, so the zero in the middle and the bytes after it
    // are copied too.
    void* copy = __safe_duplicate(bytes, 4, __FILE__, __LINE__);
    EXPECT_EQ(std::memcmp(copy, bytes, 4), 0);
    safe_free(copy);

    safe_free(nullptr);
}

TEST(SafeAlloc, ReallocKeepsTheContentAndNeverGivesNull) {
    char* block = static_cast<char*>(__safe_realloc(nullptr, 4, __FILE__, __LINE__));
    std::memcpy(block, "abcd", 4);
    block = static_cast<char*>(__safe_realloc(block, 10000, __FILE__, __LINE__));
    EXPECT_EQ(std::memcmp(block, "abcd", 4), 0);
    // Shrinking keeps the first 2 bytes, as growing kept all 4. The block may move on each call,
    // so the returned pointer has to replace the old one.
    block = static_cast<char*>(__safe_realloc(block, 2, __FILE__, __LINE__));
    EXPECT_EQ(std::memcmp(block, "ab", 2), 0);

    // Size 0 keeps a live block that the caller frees once, as any other.
    void* minimal = __safe_realloc(block, 0, __FILE__, __LINE__);
    ASSERT_NE(minimal, nullptr);
    safe_free(minimal);

    void* zero = __safe_malloc(0, __FILE__, __LINE__);
    ASSERT_NE(zero, nullptr);
    safe_free(zero);
}

TEST(SafeAlloc, ImpossibleSizesRaiseAndLeaveTheBlockAlone) {
    EXPECT_TRUE(RaisesMemoryException([] { __safe_malloc(-1, __FILE__, __LINE__); }));
    EXPECT_TRUE(RaisesMemoryException([] { __safe_duplicate("x", -2, __FILE__, __LINE__); }));

    char* block = static_cast<char*>(__safe_malloc(3, __FILE__, __LINE__));
    std::memcpy(block, "xyz", 3);
    // A failed resize leaves the old block with the caller: its bytes are unchanged and it still
    // has to be freed.
    EXPECT_TRUE(RaisesMemoryException([&] { __safe_realloc(block, -5, __FILE__, __LINE__); }));
    EXPECT_EQ(std::memcmp(block, "xyz", 3), 0);
    safe_free(block);
}
