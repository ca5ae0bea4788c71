/*
 * Checks a cache of field stores by integer key that drops the least recently used entry once its
 * limit is passed, and a sink that passes writes on to one store. Each cached store carries a
 * marker number in field 9, which tells a test which store came back. Get counts as a use and
 * changes the order, so the order of the Get calls in these tests matters.
 */
#include "kolvane/FieldStoreCache.h"

#include <gtest/gtest.h>

#include "kolvane/FieldWriteSink.h"

namespace {

CFieldStore Story(int marker) {
    CFieldStore store;
    store.SetValue(9, marker);
    return store;
}

int Marker(CFieldStore* store) {
    // -1 stands for both a missing store and a store without field 9, so the markers in the tests
    // must not be -1.
    return store ? store->GetBoolValue(9, -1) : -1;
}

} // namespace

TEST(FieldStoreCache, NewCacheKeepsNothing) {
    CFieldStoreCache cache;
    cache.Add(1, Story(1));
    EXPECT_EQ(cache.Get(1), nullptr);
}

TEST(FieldStoreCache, LeastRecentlyUsedLeavesFirst) {
    CFieldStoreCache cache;
    cache.SetCacheLimit(2);
    cache.Add(1, Story(1));
    cache.Add(2, Story(2));
    cache.Add(3, Story(3));
    EXPECT_EQ(cache.Get(1), nullptr);
    // This Get moves 2 ahead of 3, so adding 4 pushes out 3 although 2 was added earlier.
    EXPECT_EQ(Marker(cache.Get(2)), 2);
    cache.Add(4, Story(4));
    EXPECT_EQ(cache.Get(3), nullptr);
    EXPECT_EQ(Marker(cache.Get(4)), 4);
    EXPECT_EQ(Marker(cache.Get(2)), 2);
}

TEST(FieldStoreCache, AddOfACachedKeyReplacesInPlace) {
    CFieldStoreCache cache;
    cache.SetCacheLimit(2);
    cache.Add(1, Story(1));
    cache.Add(2, Story(2));  // order: 2, 1
    cache.Add(1, Story(10)); // replaced, order unchanged
    cache.Add(3, Story(3));  // pushes out 1, the least recently used
    EXPECT_EQ(cache.Get(1), nullptr);
    EXPECT_EQ(Marker(cache.Get(2)), 2);
    EXPECT_EQ(Marker(cache.Get(3)), 3);
    // The cache holds a copy.
    CFieldStore original = Story(5);
    cache.Add(5, original);
    original.SetValue(9, 6);
    EXPECT_EQ(Marker(cache.Get(5)), 5);
}

TEST(FieldStoreCache, LimitsAndDelete) {
    CFieldStoreCache cache;
    cache.SetCacheLimit(5);
    cache.Add(1, Story(1));
    cache.Add(2, Story(2));
    cache.Add(3, Story(3));
    cache.Get(1); // order: 1, 3, 2
    cache.InflateCache(0);
    cache.Add(4, Story(4));
    EXPECT_NE(cache.Get(2), nullptr); // the limit stayed 5
    cache.Delete(4);
    cache.Delete(99);
    EXPECT_EQ(cache.Get(4), nullptr);
    cache.Get(1); // order: 1, 2, 3
    // With the order 1, 2, 3, a limit of 1 leaves just the entry used last.
    cache.SetCacheLimit(1);
    EXPECT_EQ(Marker(cache.Get(1)), 1);
    EXPECT_EQ(cache.Get(2), nullptr);
    EXPECT_EQ(cache.Get(3), nullptr);
    cache.InflateCache(3);
    cache.Add(7, Story(7));
    cache.Add(8, Story(8));
    EXPECT_NE(cache.Get(1), nullptr);
    // Key 1 was used last and would be the last to go, so its absence shows that a negative limit
    // keeps nothing.
    cache.SetCacheLimit(-1);
    EXPECT_EQ(cache.Get(1), nullptr);
}

TEST(DirectFieldStoreWriteSink, ForwardsToItsStore) {
    CFieldStore store;
    store.SetValue(9, 7);
    CDirectFieldStoreWriteSink sink(&store);
    CFieldWriteSink& base = sink;
    // The store already holds 7, so writing it again returns 0 for no change, while 8 returns 1.
    EXPECT_EQ(base.SetValue(9, 7), 0);
    EXPECT_EQ(base.SetValue(9, 8), 1);
    EXPECT_EQ(base.SetValue(1, u"t"), 1);
    EXPECT_EQ(base.SetValue(154, CTimecode(0, 0, 1, 0)), 1);
    EXPECT_EQ(base.SetValue(125, GUID{1, 0, 0, {}}), 1);
    const BYTE b[] = {1};
    EXPECT_EQ(base.SetValue(56, b, 1), 1);
    EXPECT_EQ(store.GetFieldCount(), 5);
    EXPECT_EQ(base.DeleteValue(9), 1);
    EXPECT_EQ(base.DeleteValue(9), 0);
    EXPECT_TRUE(sink.IsKindOf(RUNTIME_CLASS(CFieldWriteSink)));
}
