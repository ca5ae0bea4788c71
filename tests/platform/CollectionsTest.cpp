#include "platform/Collections.h"

#include <gtest/gtest.h>

#include <map>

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

} // namespace
