/*
 * Checks the sorting routines and the Adler-32 checksum against answers reached another way:
 * std::sort, zlib, or expected lists written out by hand. The raw sort sees only an address, an
 * element count, a width and a comparison function, so the tests hand it ints and three-byte
 * structs through the two comparers below and use the context pointer to carry the direction.
 * Random input comes from generators with fixed seeds, so a failure repeats on the next run. The
 * array sort is given no comparer, and its tests show the order it picks for numbers and for
 * strings.
 */
#include "tavrel/Sort.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/Crt.h"

namespace {

// The context says which way to sort: +1 ascending, -1 descending.
int CompareInts(void* context, const void* a, const void* b) {
    int direction = *static_cast<int*>(context);
    int x = *static_cast<const int*>(a);
    int y = *static_cast<const int*>(b);
    // Two comparisons give -1, 0 or 1 without overflow. Subtracting would not do: the context test
    // draws values up to 2^30 either way, and 2^30 - (-2^30) is 2^31, one more than an int holds.
    return direction * ((x > y) - (x < y));
}

// A three-byte element keyed by its first two bytes, so the swaps must move whole
// elements of an odd width.
struct Triple {
    unsigned char key[2];
    unsigned char tag;
};
// Padding would make the width even and defeat the purpose of the struct.
static_assert(sizeof(Triple) == 3);

int CompareTriples(void*, const void* a, const void* b) {
    // memcmp compares bytes as unsigned values, so key[0] decides first and key[1] breaks ties.
    // The tag takes no part in the order.
    return std::memcmp(static_cast<const Triple*>(a)->key, static_cast<const Triple*>(b)->key, 2);
}

std::vector<int> RandomInts(std::mt19937& random, size_t count, int range) {
    std::uniform_int_distribution<int> pick(-range, range);
    std::vector<int> values(count);
    for (int& v : values)
        v = pick(random);
    return values;
}

} // namespace

TEST(QuickSort, AgreesWithStdSortOnRandomInput) {
    std::mt19937 random(1951);
    // Empty, tiny, just around 8, and large counts, each run with both value ranges.
    for (size_t count : {0u, 1u, 2u, 3u, 7u, 8u, 9u, 10u, 17u, 100u, 1000u, 4099u}) {
        for (int range : {3, 1000000}) { // many equal keys, then nearly all distinct
            std::vector<int> values = RandomInts(random, count, range);
            std::vector<int> expected = values;
            std::sort(expected.begin(), expected.end());
            int ascending = 1;
            QuickSort(values.data(), static_cast<unsigned>(count), sizeof(int), &ascending,
                      CompareInts);
            // Equal ints cannot be told apart, so a sort that reorders equal elements still
            // matches std::sort here.
            EXPECT_EQ(values, expected) << count << " of range " << range;
        }
    }
}

TEST(QuickSort, ContextSelectsTheOrder) {
    std::mt19937 random(7);
    std::vector<int> values = RandomInts(random, 1000, 1 << 30);
    std::vector<int> expected = values;
    std::sort(expected.begin(), expected.end(), std::greater<int>());
    int descending = -1;
    QuickSort(values.data(), 1000, sizeof(int), &descending, CompareInts);
    EXPECT_EQ(values, expected);

    // Already sorted and reversed input, the classic worst cases of a naive pivot.
    std::vector<int> sorted(5000);
    for (int i = 0; i < 5000; ++i)
        sorted[static_cast<size_t>(i)] = i;
    std::vector<int> reversed(sorted.rbegin(), sorted.rend());
    int ascending = 1;
    QuickSort(reversed.data(), 5000, sizeof(int), &ascending, CompareInts);
    EXPECT_EQ(reversed, sorted);
    // By now reversed has been sorted upwards, so the expected descending list is built by reading
    // it backwards.
    QuickSort(sorted.data(), 5000, sizeof(int), &descending, CompareInts);
    EXPECT_EQ(sorted, std::vector<int>(reversed.rbegin(), reversed.rend()));
}

TEST(QuickSort, MovesWholeElementsOfAnyWidth) {
    std::mt19937 random(3);
    std::vector<Triple> items(500);
    for (size_t i = 0; i < items.size(); ++i) {
        // Only four values for the first byte force many comparisons on to the second. The tag is
        // the XOR of both, for example 2 and 5 give 7, so an element whose bytes were mixed with a
        // neighbour's would very likely stop matching its tag.
        items[i].key[0] = static_cast<unsigned char>(random() % 4);
        items[i].key[1] = static_cast<unsigned char>(random());
        items[i].tag = static_cast<unsigned char>(items[i].key[0] ^ items[i].key[1]);
    }
    QuickSort(items.data(), static_cast<unsigned>(items.size()), sizeof(Triple), nullptr,
              CompareTriples);
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].tag, items[i].key[0] ^ items[i].key[1]);
        if (i > 0) {
            // Neighbours in order prove the whole array is in order. Equal keys are allowed, hence
            // "less or equal".
            EXPECT_LE(CompareTriples(nullptr, &items[i - 1], &items[i]), 0);
        }
    }
}

TEST(QuickSort, NothingHappensForOneElementOrWidthZero) {
    int values[] = {3, 1, 2};
    int ascending = 1;
    // Without captures the lambda converts to a plain function pointer. A single call is enough to
    // fail the test.
    auto neverCalled = [](void*, const void*, const void*) -> int {
        ADD_FAILURE() << "compared";
        return 0;
    };
    QuickSort(values, 1, sizeof(int), &ascending, neverCalled);
    QuickSort(values, 3, 0, &ascending, neverCalled);
    // With a count of zero, the null address must not be touched.
    QuickSort(nullptr, 0, sizeof(int), &ascending, neverCalled);
    EXPECT_EQ(values[0], 3);
    EXPECT_EQ(values[1], 1);
    EXPECT_EQ(values[2], 2);
}

TEST(SortArray, NumbersAscend) {
    CArray<int, int> ints;
    // The largest int next to -1 would overflow a comparison made by subtraction.
    for (int v : {2147483647, -1, 0})
        ints.Add(v);
    SortArray(ints);
    EXPECT_EQ(std::vector<int>(ints.begin(), ints.end()), (std::vector<int>{-1, 0, 2147483647}));

    CByteArray bytes;
    // 200 and 128 would sort below 3 if the bytes were taken as signed.
    for (BYTE b : {200, 3, 128, 3})
        bytes.Add(b);
    SortArray(bytes);
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.end()), (std::vector<BYTE>{3, 3, 128, 200}));
}

TEST(SortArray, StringsAscendWithoutRegardToCase) {
    CStringArray framework;
    for (const char* s : {"b", "A", "a"})
        framework.Add(s);
    SortArray(framework);
    // "A" and "a" tie, so either may come first. The first two places are therefore compared
    // without regard to case, and only "b" has a fixed place.
    EXPECT_EQ(_stricmp(framework[0], "a"), 0);
    EXPECT_EQ(_stricmp(framework[1], "a"), 0);
    EXPECT_EQ(std::string(framework[2]), "b");

    CArray<StringA, const char*> narrow;
    for (const char* s : {"delta", "Charlie", "alpha", "Bravo"})
        narrow.Add(s);
    SortArray(narrow);
    const char* narrowOrder[] = {"alpha", "Bravo", "Charlie", "delta"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(narrow[i], narrowOrder[i]);

    CArray<StringW, const WCHAR*> wide;
    for (const WCHAR* s : {u"\u00e9cole", u"Zebra", u"\u00c9COLE", u"apple"})
        wide.Add(s);
    SortArray(wide);
    EXPECT_EQ(wide[0], u"apple");
    EXPECT_EQ(wide[1], u"Zebra");
    // The accented letter lies above "Z" and "z" in Unicode, so both spellings follow "Zebra".
    // They tie with each other, and their mutual order is left open.
    EXPECT_EQ(wide[2].CompareNoCase(u"\u00e9cole"), 0);
    EXPECT_EQ(wide[3].CompareNoCase(u"\u00e9cole"), 0);

    CArray<StringW, const WCHAR*> single;
    single.Add(u"only");
    SortArray(single);
    EXPECT_EQ(single[0], u"only");
}

TEST(Adler32Checksum, MatchesZlib) {
    EXPECT_EQ(Adler32Checksum(nullptr, 0), 1u);
    // A null address gives the checksum's start value 1 even when the length is not zero.
    EXPECT_EQ(Adler32Checksum(nullptr, 10), 1u);
    const BYTE one = 0;
    EXPECT_EQ(Adler32Checksum(&one, 0), 1u);

    std::mt19937 random(42);
    std::vector<BYTE> data(100000);
    for (BYTE& b : data)
        b = static_cast<BYTE>(random());
    std::vector<BYTE> ones(20000, 0xFF); // the largest sums, for the modular reduction
    // 5552 is the number of bytes zlib sums before it must reduce modulo 65521. The sizes fall
    // just below, on and just above that block, on two full blocks, and well past them.
    for (size_t size : {1u, 2u, 5551u, 5552u, 5553u, 11104u, 100000u}) {
        EXPECT_EQ(Adler32Checksum(data.data(), static_cast<unsigned>(size)),
                  adler32(1, data.data(), static_cast<uInt>(size)))
            << size;
    }
    EXPECT_EQ(Adler32Checksum(ones.data(), 20000), adler32(1, ones.data(), 20000));
    const char* wiki = "Wikipedia";
    // A fixed value, so this check does not lean on zlib.
    EXPECT_EQ(Adler32Checksum(reinterpret_cast<const BYTE*>(wiki), 9), 0x11E60398u);
}
