#include "platform/Collections.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>

namespace {

TEST(CMapTest, KeysSharingAChainStayApartAndAWalkVisitsEachOnce) {
    // 1, 18 and 35 fall into one of the 17 chains.
    CMap<UINT, UINT, int, int> map;
    const std::map<UINT, int> expected = {{1, 10}, {18, 180}, {35, 350}, {2, 20}, {0, 0}};
    for (const auto& [key, value] : expected)
        map.SetAt(key, -1);
    for (const auto& [key, value] : expected)
        map.SetAt(key, value);
    EXPECT_EQ(map.GetCount(), 5);

    for (const auto& [key, value] : expected) {
        int found = -2;
        EXPECT_TRUE(map.Lookup(key, found));
        EXPECT_EQ(found, value);
    }
    int missing = 7;
    EXPECT_FALSE(map.Lookup(52, missing));
    EXPECT_EQ(missing, 7);

    std::map<UINT, int> walked;
    for (POSITION position = map.GetStartPosition(); position != nullptr;) {
        UINT key;
        int value;
        map.GetNextAssoc(position, key, value);
        EXPECT_TRUE(walked.emplace(key, value).second);
    }
    EXPECT_EQ(walked, expected);

    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetStartPosition(), nullptr);
}

// Arrays passing elements by reference take elements that are not needed afterwards
// without copying them: an array of move-only elements can be filled, grown and appended.
TEST(CArrayTest, MovedElementsAreTakenOverAndKeptThroughGrowth) {
    CArray<std::unique_ptr<int>, const std::unique_ptr<int>&> array;
    for (int i = 0; i < 50; ++i) {
        auto value = std::make_unique<int>(i);
        EXPECT_EQ(array.Add(std::move(value)), i);
        EXPECT_EQ(value, nullptr);
    }
    CArray<std::unique_ptr<int>, const std::unique_ptr<int>&> tail;
    tail.Add(std::make_unique<int>(50));
    EXPECT_EQ(array.Append(std::move(tail)), 50);
    EXPECT_TRUE(tail.IsEmpty());
    EXPECT_EQ(array.Append(std::move(array)), 51); // onto itself: nothing changes
    ASSERT_EQ(array.GetSize(), 51);
    for (int i = 0; i < 51; ++i)
        EXPECT_EQ(*array[i], i);

    // Swapping exchanges the storage itself: no element is copied or moved.
    CArray<std::unique_ptr<int>, const std::unique_ptr<int>&> other;
    other.Reserve(100);
    other.Add(std::make_unique<int>(7));
    const std::unique_ptr<int>* storage = other.GetData();
    int* seven = other[0].get();
    array.Swap(other);
    EXPECT_EQ(array.GetData(), storage);
    ASSERT_EQ(array.GetSize(), 1);
    EXPECT_EQ(array[0].get(), seven);
    ASSERT_EQ(other.GetSize(), 51);
    EXPECT_EQ(*other[50], 50);
    // Reserved room takes elements without moving the ones held.
    for (int i = 1; i < 100; ++i)
        array.Add(std::make_unique<int>(i));
    EXPECT_EQ(array.GetData(), storage);
    EXPECT_EQ(array[0].get(), seven);
    array.Reserve(-1);
    EXPECT_EQ(array.GetSize(), 100);

    // Arrays passing elements by value keep their single Add.
    CByteArray bytes;
    EXPECT_EQ(bytes.Add(7), 0);
    BYTE b = 8;
    EXPECT_EQ(bytes.Add(b), 1);
}

} // namespace
