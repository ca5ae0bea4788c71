/*
 * Checks the stream form and list operations of CItemLinkInfoObject, and the comparison and stream
 * form of CLocDescriptor. Objects are written to bytes, compared with fixed records, then read
 * back whole, cut short or altered. A read that fails must leave the target as it was, so the
 * targets start with recognisable content. ReadError returns an empty string for a read that
 * succeeds, and the checks rely on that.
 */
#include "kolvane/ItemLinks.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstring>

#include "kolvane/support/RecordStreams.h"

namespace {

CItemLinkInfoObject List(std::initializer_list<std::pair<const char16_t*, int>> pairs) {
    CItemLinkInfoObject list;
    for (const auto& p : pairs)
        list.AddItem(p.first, p.second);
    return list;
}

// Flattens a list into standard types so that order, duplicates and ids are compared in one step.
std::vector<std::pair<std::u16string, int>> Pairs(const CItemLinkInfoObject& list) {
    std::vector<std::pair<std::u16string, int>> out;
    for (int i = 0; i < list.GetListCount(); ++i)
        out.emplace_back(Str(list.GetQueue(i)), list.GetItemID(i));
    return out;
}

using P = std::vector<std::pair<std::u16string, int>>;

const GUID kGuid{0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};

long PeakMemory() {
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in kilobytes, so the product is in bytes. It is the peak of the whole
    // process so far, not of one call.
    return usage.ru_maxrss * 1024L;
}

} // namespace

TEST(ItemLinkInfoObject, StreamsAndGoldenBytes) {
    CItemLinkInfoObject empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(Written([&](CStream& s) { empty.WriteStream(s); }),
              (Bytes{0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
    CItemLinkInfoObject one = List({{u"A", 1}});
    EXPECT_EQ(Written([&](CStream& s) { one.WriteStream(s); }),
              (Bytes{0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x41, 0x00, 0x01,
                     0x00, 0x00, 0x00}));

    // A repeated pair and a negative id have to survive the round trip; the list neither merges
    // nor sorts.
    CItemLinkInfoObject list = List({{u"News", 4}, {u"Wire", -2}, {u"News", 4}});
    CItemLinkInfoObject read = List({{u"old", 0}});
    EXPECT_EQ(ReadError(Written([&](CStream& s) { list.WriteStream(s); }),
                        [&](CStream& s) { read.ReadStream(s); }),
              "");
    EXPECT_EQ(Pairs(read), Pairs(list));

    Bytes later = Written([&](CStream& s) { list.WriteStream(s); });
    // The low byte is the minor version, so the record now claims 1.01 while the reader stops at
    // 1.00.
    later[0] = 0x01;
    EXPECT_EQ(ReadError(later, [&](CStream& s) { read.ReadStream(s); }),
              "Invalid object version found.  Object=[CItemLinkInfoObject], version found=1.01, "
              "max supported version=1.00");
    EXPECT_EQ(Pairs(read), Pairs(list)) << "a failed read keeps the list";
}

TEST(ItemLinkInfoObject, TruncatedAndOverlongStreamsFail) {
    CItemLinkInfoObject list = List({{u"News", 4}, {u"Wire", 5}});
    const Bytes whole = Written([&](CStream& s) { list.WriteStream(s); });
    // Stops one byte short of the full record; n = 0 covers an empty stream.
    for (size_t n = 0; n < whole.size(); ++n) {
        CItemLinkInfoObject partial = List({{u"kept", 1}});
        EXPECT_NE(ReadError(Bytes(whole.begin(), whole.begin() + n),
                            [&](CStream& s) { partial.ReadStream(s); }),
                  "")
            << n;
        EXPECT_EQ(Pairs(partial), (P{{u"kept", 1}})) << n;
    }
    Bytes overlong = whole;
    // Sets the four bytes after the version, which hold the number of entries, to ones, so the
    // record promises far more than it contains.
    std::memset(overlong.data() + 4, 0xFF, 4);
    CItemLinkInfoObject read;
    EXPECT_NE(ReadError(overlong, [&](CStream& s) { read.ReadStream(s); }), "");
    // The read must fail without first reserving room for the claimed count: the peak has to stay
    // below 1 GiB.
    EXPECT_LT(PeakMemory(), 1L << 30);
}

TEST(ItemLinkInfoObject, LookupsAndDeletions) {
    CItemLinkInfoObject list = List({{u"A", 1}, {u"B", 2}, {u"A", 3}});
    EXPECT_TRUE(list.GetQueue(-1).IsEmpty());
    EXPECT_TRUE(list.GetQueue(3).IsEmpty());
    // -1 is the answer for an index outside the list, so a stored id of -1 could not be told from
    // it.
    EXPECT_EQ(list.GetItemID(5), -1);
    EXPECT_EQ(list.GetItemID(-1), -1);

    CItemLinkInfoObject copy(list);
    EXPECT_TRUE(copy.DeleteAllListItemFromQueue(u"A"));
    EXPECT_EQ(Pairs(copy), (P{{u"B", 2}}));
    EXPECT_FALSE(copy.DeleteAllListItemFromQueue(u"A"));

    EXPECT_FALSE(list.DeleteListItem(u"a", 1)) << "queues compare with case";
    EXPECT_FALSE(list.DeleteListItem(u"A", 2));
    // The list is now A1, B2, A3, A1. Deleting (A, 1) takes index 0 and leaves the copy at the
    // end.
    list.AddItem(u"A", 1);
    EXPECT_TRUE(list.DeleteListItem(u"A", 1));
    EXPECT_EQ(Pairs(list), (P{{u"B", 2}, {u"A", 3}, {u"A", 1}})) << "the first match goes";

    CDataPairArray<StringW, int> pairs;
    // An entry put in beforehand shows that GetLinkedItemsList replaces the contents: the size is
    // 3 afterwards, not 4.
    pairs.Add(u"old", 9);
    list.GetLinkedItemsList(pairs);
    ASSERT_EQ(pairs.GetSize(), 3);
    EXPECT_EQ(Str(pairs.GetFirst(2)), u"A");
    EXPECT_EQ(pairs.GetSecond(2), 1);

    CItemLinkInfoObject& alias = list;
    // Assigning a list to itself must not empty it.
    list = alias;
    EXPECT_EQ(list.GetListCount(), 3);
    copy = list;
    // The copy holds its own entries, so clearing the source leaves its three in place.
    list.DeleteList();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(copy.GetListCount(), 3);
}

TEST(LocDescriptor, EqualityAndStream) {
    struct Case {
        GUID guid;
        const char16_t* path;
        bool equal;
    };
    // Paths compare without case but over their full length, so the prefix New differs from News.
    // The last row changes only the final byte of the GUID.
    const Case cases[] = {
        {kGuid, u"NEWS", true},
        {kGuid, u"news", true},
        {kGuid, u"News2", false},
        {kGuid, u"New", false},
        {GUID{0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 9}}, u"News", false},
    };
    const CLocDescriptor base(kGuid, u"News");
    for (const Case& c : cases) {
        CLocDescriptor other(c.guid, c.path);
        EXPECT_EQ(base == other, c.equal);
        EXPECT_EQ(base != other, !c.equal);
    }
    EXPECT_TRUE(CLocDescriptor() == CLocDescriptor(GUID{}, u""));

    const Bytes bytes = Written([&](CStream& s) { base.WriteStream(s); });
    // The first three GUID fields are written low byte first, so 0x11223344 becomes 44 33 22 11;
    // the last eight bytes keep their order. The length 4 counts characters, not bytes.
    Bytes expected{0x44, 0x33, 0x22, 0x11, 0x66, 0x55, 0x88, 0x77, 1,
                   2,    3,    4,    5,    6,    7,    8,    0x04, 0x00};
    PutU16(expected, u'N');
    PutU16(expected, u'e');
    PutU16(expected, u'w');
    PutU16(expected, u's');
    EXPECT_EQ(bytes, expected);
    CLocDescriptor read;
    EXPECT_EQ(ReadError(bytes, [&](CStream& s) { read.ReadStream(s); }), "");
    EXPECT_TRUE(read == base);
    EXPECT_EQ(Str(read.GetPath()), u"News");
    for (size_t n = 0; n < bytes.size(); ++n) {
        CLocDescriptor partial(kGuid, u"kept");
        EXPECT_NE(ReadError(Bytes(bytes.begin(), bytes.begin() + n),
                            [&](CStream& s) { partial.ReadStream(s); }),
                  "")
            << n;
        EXPECT_EQ(Str(partial.GetPath()), u"kept");
    }
}
