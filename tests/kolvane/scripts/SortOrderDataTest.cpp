/*
 * Checks the binary record of a list of sort keys by reading bytes into an order and writing it
 * back. The two helpers wrap the order's stream calls, so a test can compare whole byte strings,
 * and an empty error string stands for a successful read. The cases load kTwoKeys first and then
 * replace, copy or damage it.
 */
#include "kolvane/SortOrderData.h"

#include <gtest/gtest.h>

#include "kolvane/scripts/support/ScriptRecordTests.h"

namespace {

// Little-endian: a four-byte count of 2, then eight bytes a key for field and direction, here 7
// with 1 and 12 with 0.
const Bytes kTwoKeys = {0x02, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x01, 0x00,
                        0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

Bytes Written(const CSortOrderData& order) {
    return ::Written([&](CStream& s) { order.WriteStream(s); });
}

std::string ReadInto(CSortOrderData& order, const Bytes& bytes) {
    return ReadError(bytes, [&](CStream& s) { order.ReadStream(s); });
}

} // namespace

TEST(SortOrderData, Records) {
    CSortOrderData order;
    EXPECT_EQ(Written(order), (Bytes{0, 0, 0, 0}));

    ASSERT_EQ(ReadInto(order, kTwoKeys), "");
    ASSERT_EQ(order.GetCount(), 2);
    EXPECT_EQ(order.GetField(0), 7);
    EXPECT_EQ(order.IsAscending(0), 1);
    EXPECT_EQ(order.GetField(1), 12);
    EXPECT_EQ(order.IsAscending(1), 0);
    EXPECT_EQ(Written(order), kTwoKeys);
    // Outside the keys both answer 0.
    for (int index : {-1, 2, 1000}) {
        // The second key also gives 0 as its direction, so that answer alone does not tell a bad
        // index from a descending key.
        EXPECT_EQ(order.GetField(index), 0) << index;
        EXPECT_EQ(order.IsAscending(index), 0) << index;
    }

    // Reading replaces the keys.
    ASSERT_EQ(ReadInto(order, Bytes{0, 0, 0, 0}), "");
    EXPECT_EQ(order.GetCount(), 0);
}

TEST(SortOrderData, CopiesAreIndependent) {
    CSortOrderData original;
    ASSERT_EQ(ReadInto(original, kTwoKeys), "");
    CSortOrderData copy(original);
    CSortOrderData assigned;
    assigned = original;
    ASSERT_EQ(ReadInto(copy, Bytes{1, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0}), "");
    ASSERT_EQ(ReadInto(assigned, Bytes{0, 0, 0, 0}), "");
    EXPECT_EQ(Written(original), kTwoKeys);
    EXPECT_EQ(copy.GetCount(), 1);
    EXPECT_EQ(copy.GetField(0), 3);
}

TEST(SortOrderData, BadCountsKeepTheKeys) {
    Bytes tooMany = kTwoKeys;
    // Three keys need 4 + 3 * 8 = 28 bytes, and the record has 20.
    tooMany[0] = 3;
    const Bytes nineteen(kTwoKeys.begin(), kTwoKeys.end() - 1);
    const Bytes negative = {0xFF, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0, 1, 0, 0, 0};
    const Bytes huge = {0xFF, 0xFF, 0xFF, 0x7F};
    for (const Bytes& record : {tooMany, nineteen, negative, huge}) {
        CSortOrderData order;
        ASSERT_EQ(ReadInto(order, kTwoKeys), "");
        EXPECT_NE(ReadInto(order, record), "");
        EXPECT_EQ(Written(order), kTwoKeys);
    }
    CSortOrderData order;
    EXPECT_EQ(ShortestPrefixThatReads(kTwoKeys, [&](CStream& s) { order.ReadStream(s); }), -1);
}
