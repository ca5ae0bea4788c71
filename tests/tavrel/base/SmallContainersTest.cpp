/*
 * Checks two kinds of small container: arrays of pairs, searched by either half, and a list of
 * integers that keeps the order of adding. The pair searches return 1 or 0 and deliver the other
 * half through a reference argument. The list tests follow its capacity, its first item and its
 * independence from copies.
 */
#include <gtest/gtest.h>

#include <string>

#include "tavrel/PairArrays.h"
#include "tavrel/UniqueIntList.h"

namespace {
const GUID kFirst = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
const GUID kSecond = {0xAAAAAAAA, 0xBBBB, 0xCCCC, {8, 7, 6, 5, 4, 3, 2, 1}};
} // namespace

TEST(PairArrays, NewestEntryWinsAndSearchIsCaseSensitive) {
    CStringCLSIDArray names;
    names.Add("abc", kFirst);
    names.Add("abc", kSecond);
    GUID found{};
    // Both entries share one name and the later one is found. The earlier one is still there, as
    // the search by its GUID shows.
    ASSERT_EQ(names.FindString("abc", found), 1);
    EXPECT_TRUE(found == kSecond);
    CString text;
    ASSERT_EQ(names.FindClassID(kFirst, text), 1);
    EXPECT_EQ(std::string(text), "abc");
    EXPECT_EQ(names.FindString("ABC", found), 0);

    StringWIntArray locales;
    locales.Add(u"Welsh", 515);
    locales.Add(u"Tamil", 517);
    int id = 0;
    EXPECT_EQ(locales.FindString(u"Tamil", id), 1);
    EXPECT_EQ(id, 517);
    EXPECT_EQ(locales.FindString(u"tamil", id), 0);
    StringW name;
    EXPECT_EQ(locales.FindInteger(515, name), 1);
    EXPECT_EQ(name, StringW(u"Welsh"));
    EXPECT_EQ(locales.FindInteger(1, name), 0);
}

TEST(PairArrays, EmptyAndRemoveAt) {
    CStringCLSIDArray names;
    names.Add("zero", kFirst);
    names.Add("one", kSecond);
    names.Add("two", kFirst);
    names.RemoveAt(0);
    ASSERT_EQ(names.GetSize(), 2);
    // The later entries move down by one and keep their order.
    EXPECT_EQ(std::string(names.GetString(0)), "one");
    EXPECT_EQ(std::string(names.GetString(1)), "two");

    CIntCLSIDArray ids;
    ids.Add(7, kSecond);
    int value = 0;
    GUID id{};
    ids.GetData(0, value, id);
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(id == kSecond);
    ids.Empty();
    EXPECT_EQ(ids.GetSize(), 0);
    ids.Add(8, kFirst);
    EXPECT_EQ(ids.GetInteger(0), 8);

    CStringIntArray empty;
    // A value that no search would set, to show that a miss leaves the argument untouched.
    int out = -5;
    EXPECT_EQ(empty.FindString("x", out), 0);
    EXPECT_EQ(out, -5);
}

TEST(UniqueIntList, GrowsBySixtyFourAndKeepsOrder) {
    CUniqueIntList list;
    EXPECT_EQ(list.GetCapacity(), 64u);
    // One item more than the first 64 slots hold, so the capacity must grow once. The last value
    // added is 64 * 3 = 192.
    for (int i = 0; i < 65; ++i)
        list.Add(i * 3);
    EXPECT_EQ(list.GetCapacity(), 128u);
    EXPECT_TRUE(list.IsPresent(64 * 3));
    EXPECT_EQ(list.GetTopItem(), 0);

    CUniqueIntList copy(list);
    list.Remove(0);
    EXPECT_EQ(list.GetTopItem(), 3);
    EXPECT_EQ(copy.GetTopItem(), 0); // the copy has slots of its own
    // Assigning the list to itself must not lose its items.
    copy = copy;
    EXPECT_TRUE(copy.IsPresent(192));
}

TEST(UniqueIntList, RemoveTakesTheFirstOfTwinsAndEmptyRestarts) {
    CUniqueIntList list;
    list.Remove(1); // nothing held: nothing happens
    EXPECT_TRUE(list.IsEmpty());
    list.Add(5);
    list.Add(9);
    list.Add(5);
    // Removing from 5, 9, 5 leaves 9, 5: the top item changes, yet 5 is still present.
    list.Remove(5);
    EXPECT_EQ(list.GetTopItem(), 9);
    EXPECT_TRUE(list.IsPresent(5));
    list.Empty();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_FALSE(list.IsPresent(9));
    list.Add(4);
    EXPECT_EQ(list.GetTopItem(), 4);
    // After Empty the list is used again from its first slot, with the capacity of a new list.
    EXPECT_EQ(list.GetCapacity(), 64u);
}
