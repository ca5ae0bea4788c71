/*
 * Tests a store of typed fields, each with a numeric id, from its setters and getters to its
 * stream form, copying, erasing, export and search. Small helpers build byte streams by hand and
 * turn a store into bytes and back, so that a test can compare exact layouts or feed in damaged
 * data. Several tests start from the store made by EveryType and rely on its six fields and their
 * order. A search takes a second store as the query, whose fields either are compared directly or
 * act as bounds on other fields. An array of stores is checked in the same way.
 */
#include "kolvane/FieldStore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "kolvane/FieldStoreArray.h"
#include "kolvane/FieldWriteSink.h"
#include "support/PinnedTime.h"
#include "kolvane/support/RecordingExportFilter.h"
#include "tavrel/MemoryStream.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Written(const std::function<void(CStream&)>& write) {
    CMemoryStream stream(64, 256);
    write(stream);
    // The bytes are copied out because the buffer belongs to the local stream, which is gone on
    // return.
    const auto* data = static_cast<const uint8_t*>(stream.GetMemoryBufferPointer());
    return Bytes(data, data + stream.GetSize());
}

// Reads into the store and tells whether the stream's exception came out.
bool ReadFails(CFieldStore& store, const Bytes& bytes) {
    CMemoryStream stream(bytes.data(), static_cast<int>(bytes.size()));
    try {
        store.ReadStream(stream);
        return false;
    } catch (CException* e) {
        // MFC exceptions are thrown as pointers, and the catcher must release them with Delete.
        // What the store took in before the failure stays in it for the caller to look at.
        e->Delete();
        return true;
    }
}

CFieldStore Read(const Bytes& bytes) {
    CFieldStore store;
    EXPECT_FALSE(ReadFails(store, bytes));
    return store;
}

void U32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Text(Bytes& b, const std::u16string& s) {
    // The length is 16 bits and counts characters, not bytes, and no terminating zero follows the
    // text: "ab" gives 02 00 61 00 62 00.
    b.push_back(static_cast<uint8_t>(s.size()));
    b.push_back(static_cast<uint8_t>(s.size() >> 8));
    for (char16_t c : s) {
        b.push_back(static_cast<uint8_t>(c));
        b.push_back(static_cast<uint8_t>(c >> 8));
    }
}

std::u16string Str(const StringW& s) {
    return std::u16string(static_cast<const WCHAR*>(s), static_cast<size_t>(s.GetLength()));
}

// A store with one field of each type, and a field without a row.
CFieldStore EveryType() {
    // Tests count on the order 1, 9, 154, 56, 125, 6 and on field 6 being the one that is not
    // persistent, so a field added or moved here changes their expected lists and counts.
    CFieldStore store;
    store.SetValue(1, u"Evening News");
    store.SetValue(9, 120);
    store.SetValue(154, CTimecode(1, 2, 3, 4));
    const BYTE blob[] = {1, 2, 3};
    store.SetValue(56, blob, 3);
    store.SetValue(125, GUID{0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}});
    store.SetValue(6, 7);
    return store;
}

} // namespace

TEST(FieldStore, GoldenStreams) {
    CFieldStore empty;
    EXPECT_EQ(Written([&](CStream& s) { empty.WriteStreamAll(s); }),
              (Bytes{0x00, 0x01, 0xAD, 0xDE, 0xFF, 0xFF, 0xFF, 0xFF}));
    CFieldStore store;
    store.SetValue(1, u"ab");
    store.SetValue(9, 120);
    // After the opening mark, each field starts with a 32-bit word that holds the type in the
    // upper half and the id in the lower. 01 00 02 00 is id 1 of type 2, a string, followed by
    // length 2 and two characters; 09 00 01 00 is id 9 of type 1, an integer, followed by 0x78,
    // which is 120.
    const Bytes golden = {0x00, 0x01, 0xAD, 0xDE, 0x01, 0x00, 0x02, 0x00, 0x02,
                          0x00, 0x61, 0x00, 0x62, 0x00, 0x09, 0x00, 0x01, 0x00,
                          0x78, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(Written([&](CStream& s) { store.WriteStreamAll(s); }), golden);
    CFieldStore back = Read(golden);
    EXPECT_EQ(back.GetFieldCount(), 2);
    EXPECT_EQ(Str(back.GetStringValue(1, u"")), u"ab");
    EXPECT_EQ(back.GetBoolValue(9, 0), 120);
}

TEST(FieldStore, EveryTypeRoundTrips) {
    CFieldStore store = EveryType();
    CFieldStore back = Read(Written([&](CStream& s) { store.WriteStreamAll(s); }));
    ASSERT_EQ(back.GetFieldCount(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(back.GetFieldID(i), store.GetFieldID(i));
        EXPECT_EQ(back.GetFieldType(i), store.GetFieldType(i));
    }
    CTimecode t;
    EXPECT_TRUE(back.GetValue(154, t));
    EXPECT_EQ(t, CTimecode(1, 2, 3, 4));
    CByteArray blob;
    EXPECT_TRUE(back.GetValue(56, blob));
    EXPECT_EQ(blob.GetSize(), 3);
    GUID g{};
    EXPECT_TRUE(back.GetValue(125, g));
    EXPECT_EQ(g.Data1, 0x11223344u);
    EXPECT_EQ(g.Data4[7], 8);
}

TEST(FieldStore, PersistentFormAndUnknownIds) {
    CFieldStore store;
    store.SetValue(6, 1); // not persistent
    store.SetValue(1, u"t");
    store.SetValue(700, 5); // no row
    CFieldStore persistent = Read(Written([&](CStream& s) { store.WriteStreamPersistent(s); }));
    EXPECT_EQ(persistent.GetFieldCount(), 1);
    EXPECT_TRUE(persistent.FieldPresent(1));
    // Id 700 is written by the full form only, and a reader drops it and reads on.
    Bytes all = Written([&](CStream& s) { store.WriteStreamAll(s); });
    // The opening mark, three entries of 8 bytes and the end mark. An integer takes 4 bytes for
    // the header and 4 for the value; the text "t" takes 4 for the header, 2 for the length and 2
    // for its character.
    EXPECT_EQ(all.size(), 4u + 8 + 8 + 8 + 4);
    CFieldStore back = Read(all);
    EXPECT_EQ(back.GetFieldCount(), 2);
    EXPECT_FALSE(back.FieldPresent(700));
    Bytes stream;
    U32(stream, 0xDEAD0100);
    // The type in the header tells the reader how many bytes belong to the unknown id. It must
    // still take in the 42, or it would read that value as the next header and lose field 9.
    U32(stream, 1u << 16 | 700);
    U32(stream, 42);
    U32(stream, 1u << 16 | 9);
    U32(stream, 120);
    U32(stream, 0xFFFFFFFF);
    CFieldStore skipped = Read(stream);
    EXPECT_EQ(skipped.GetFieldCount(), 1);
    EXPECT_EQ(skipped.GetBoolValue(9, 0), 120);
}

TEST(FieldStore, OlderLayout) {
    Bytes stream;
    // There is no opening mark here, so the first word is already an id. This layout stores no
    // types, and the reader has to know the type of each id, even of a retired one, to find where
    // the next entry begins.
    U32(stream, 200); // becomes 128, an integer
    U32(stream, 77);
    U32(stream, 150); // retired, a string: read and dropped
    Text(stream, u"old");
    U32(stream, 133); // retired blob
    U32(stream, 2);
    stream.push_back(0xAA);
    stream.push_back(0xBB);
    U32(stream, 134); // retired, no value
    U32(stream, 1);
    Text(stream, u"title");
    U32(stream, 0xFFFFFFFF);
    CFieldStore store = Read(stream);
    ASSERT_EQ(store.GetFieldCount(), 2);
    EXPECT_EQ(store.GetFieldID(0), 128);
    EXPECT_EQ(store.GetFieldType(0), CDataFieldTable::GetFieldDataType(128));
    EXPECT_EQ(store.GetBoolValue(128, 0), 77);
    EXPECT_EQ(Str(store.GetStringValue(1, u"")), u"title");
    // The stream stops right after the end mark.
    Bytes nested = stream;
    U32(nested, 0x12345678);
    CMemoryStream s(nested.data(), static_cast<int>(nested.size()));
    CFieldStore again;
    again.ReadStream(s);
    // Reading on past the end mark would take the four bytes added above, which in a nested record
    // belong to whatever follows.
    EXPECT_EQ(s.GetCurrentPos(), stream.size());
}

TEST(FieldStore, LaterEntryOfAnIdWins) {
    Bytes stream;
    U32(stream, 0xDEAD0100);
    U32(stream, 1u << 16 | 9);
    U32(stream, 1);
    U32(stream, 1u << 16 | 9);
    U32(stream, 2);
    U32(stream, 0xFFFFFFFF);
    CFieldStore store = Read(stream);
    // The reader appends entries without merging them, so both copies of field 9 are there. A
    // lookup finds the later one, 2, and deleting it brings the earlier 1 back into view.
    EXPECT_EQ(store.GetFieldCount(), 2);
    EXPECT_EQ(store.GetBoolValue(9, 0), 2);
    EXPECT_TRUE(store.DeleteValue(9));
    EXPECT_EQ(store.GetBoolValue(9, 0), 1);
}

TEST(FieldStore, EveryTruncatedPrefixFailsCleanly) {
    CFieldStore store = EveryType();
    Bytes whole = Written([&](CStream& s) { store.WriteStreamAll(s); });
    // n stops one short of the full length, so each stream lacks at least one byte of its end
    // mark. A cut exactly between two fields must fail too, since the end mark is what closes a
    // store.
    for (size_t n = 0; n < whole.size(); ++n) {
        CFieldStore partial;
        EXPECT_TRUE(ReadFails(partial, Bytes(whole.begin(), whole.begin() + n))) << n;
        EXPECT_LE(partial.GetFieldCount(), 6);
    }
    Bytes older;
    U32(older, 1);
    Text(older, u"abc");
    U32(older, 0xFFFFFFFF);
    for (size_t n = 0; n < older.size(); ++n) {
        CFieldStore partial;
        EXPECT_TRUE(ReadFails(partial, Bytes(older.begin(), older.begin() + n))) << n;
    }
}

TEST(FieldStore, HugeBlobCountAllocatesNothing) {
    Bytes stream;
    U32(stream, 0xDEAD0100);
    U32(stream, 1u << 16 | 9);
    U32(stream, 120);
    U32(stream, 4u << 16 | 56);
    // Just 16 bytes follow a count of 4294967295, so the read must end in the stream's exception
    // and not in a blob.
    U32(stream, 0xFFFFFFFF); // the count
    stream.insert(stream.end(), 16, 0);
    CFieldStore store;
    store.SetValue(1, u"gone");
    EXPECT_TRUE(ReadFails(store, stream));
    // The fields read before stay; what was there before the read does not.
    EXPECT_EQ(store.GetFieldCount(), 1);
    EXPECT_EQ(store.GetBoolValue(9, 0), 120);
}

TEST(FieldStore, Setters) {
    CFieldStore store;
    EXPECT_EQ(store.SetValue(9, 7), 1);
    EXPECT_EQ(store.SetValue(1, u"a"), 1);
    // A setter returns 1 when it wrote something and 0 when the field already held the same value.
    // Text is compared with case, so "A" over "a" below counts as a change.
    EXPECT_EQ(store.SetValue(9, 7), 0);
    EXPECT_EQ(store.SetValue(9, 8), 1);
    EXPECT_EQ(store.GetFieldID(0), 9); // kept its place
    EXPECT_EQ(store.SetValue(1, u"a"), 0);
    EXPECT_EQ(store.SetValue(1, u"A"), 1);
    EXPECT_EQ(store.SetValue_bool(4, true), 1);
    EXPECT_EQ(store.SetValue(4, 1), 0);
    EXPECT_EQ(store.SetValue(154, CTimecode(0, 0, 3, 0)), 1);
    EXPECT_EQ(store.SetValue(154, CTimecode(0, 0, 3, 0)), 0);
    GUID g{1, 2, 3, {4}};
    EXPECT_EQ(store.SetValue(125, g), 1);
    EXPECT_EQ(store.SetValue(125, g), 0);
    g.Data4[7] = 1;
    EXPECT_EQ(store.SetValue(125, g), 1);
    const BYTE bytes[] = {1, 2};
    EXPECT_EQ(store.SetValue(56, bytes, 2), 1);
    EXPECT_EQ(store.SetValue(56, bytes, 2), 1); // a blob is always written
    CByteArray array;
    array.Add(9);
    EXPECT_EQ(store.SetValue(56, array), 1);
    unsigned char* data = nullptr;
    DWORD count = 0;
    ASSERT_TRUE(store.GetValue(56, data, count));
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(data[0], 9);
    // A setter of another type writes its own slot and leaves the type.
    EXPECT_EQ(store.SetValue(1, 5), 1);
    EXPECT_EQ(store.GetFieldType(1), eFieldDataTypeString);
    EXPECT_EQ(Str(store.GetStringValue(1, u"")), u"A");
    EXPECT_EQ(store.GetBoolValue(1, 0), 5);
}

TEST(FieldStore, GettersLeaveTheTargetWhenAbsent) {
    CFieldStore store;
    int i = 3;
    StringW s(u"keep");
    bool b = true;
    EXPECT_FALSE(store.GetValue(9, i));
    EXPECT_FALSE(store.GetValue(1, s));
    EXPECT_FALSE(store.GetValue_bool(4, b));
    EXPECT_EQ(i, 3);
    EXPECT_EQ(Str(s), u"keep");
    EXPECT_TRUE(b);
    EXPECT_EQ(store.GetBoolValue(4, 9), 9);
    EXPECT_EQ(Str(store.GetStringValue(1, u"dflt")), u"dflt");
    store.SetValue(4, 0);
    EXPECT_TRUE(store.GetValue_bool(4, b));
    EXPECT_FALSE(b);
}

TEST(FieldStore, BlobAsAStreamReadsInPlace) {
    CMemoryStream record(16, 16);
    record.write_uint32(257);
    record.Write(u"nested");
    CFieldStore store;
    // The blob takes the record from its first byte, not from where the last write left off.
    store.SetValue(56, record);
    CMemoryStream view;
    ASSERT_TRUE(store.GetValue(56, view));
    unsigned char* data = nullptr;
    DWORD count = 0;
    store.GetValue(56, data, count);
    // The view uses the store's own bytes and makes no copy, so it is good only while that blob
    // stays as it is in the store.
    EXPECT_EQ(view.GetMemoryBufferPointer(), data);
    DWORD version = 0;
    view.read_uint32(version);
    StringW text;
    view.Read(text);
    EXPECT_EQ(version, 257u);
    EXPECT_EQ(Str(text), u"nested");
}

TEST(FieldStore, CopiesAreDeep) {
    CFieldStore store = EveryType();
    CFieldStore copy(store);
    store.SetValue(1, u"changed");
    const BYTE b[] = {9};
    store.SetValue(56, b, 1);
    EXPECT_EQ(Str(copy.GetStringValue(1, u"")), u"Evening News");
    CByteArray blob;
    copy.GetValue(56, blob);
    EXPECT_EQ(blob.GetSize(), 3);
    copy = copy;
    EXPECT_EQ(copy.GetFieldCount(), 6);
    CArray<int, int> ids;
    ids.Add(99);
    copy.GetFieldIDList(ids);
    ASSERT_EQ(ids.GetSize(), 6);
    EXPECT_EQ(ids[0], 1);
    copy.Destroy();
    EXPECT_EQ(copy.GetFieldCount(), 0);
}

TEST(FieldStore, CopyAndEraseByMask) {
    CFieldStore source = EveryType(); // 1, 9, 154, 56, 125, 6
    CFieldStore target;
    target.SetValue(1, u"old");
    target.SetValue(2, u"kept");
    // A mask of 0 copies all fields. Field 1 exists in both stores, so its old entry is removed
    // and the new one appended, which leaves field 2 first and 2 + 6 - 1 = 7 fields.
    target.CopyMatchingFieldsFrom(source, 0);
    EXPECT_EQ(target.GetFieldCount(), 7);
    EXPECT_EQ(target.GetFieldID(0), 2); // copied fields move to the end
    EXPECT_EQ(Str(target.GetStringValue(1, u"")), u"Evening News");

    CFieldStore persistentOnly;
    persistentOnly.CopyMatchingFieldsFrom(source, kFieldPersistent);
    EXPECT_FALSE(persistentOnly.FieldPresent(6));
    EXPECT_EQ(persistentOnly.GetFieldCount(), 5);
    source.CopyMatchingFieldsFrom(source, 0);
    EXPECT_EQ(source.GetFieldCount(), 6);

    // For erasing, a mask of 0 matches nothing, the opposite of what it means for copying.
    target.EraseMatchingFieldsDirect(0);
    EXPECT_EQ(target.GetFieldCount(), 7);
    target.EraseMatchingFieldsDirect(kFieldBannerable); // fields 1 and 2
    EXPECT_EQ(target.GetFieldCount(), 5);
    EXPECT_FALSE(target.FieldPresent(1));
    target.EraseMatchingFieldsDirect(kFieldPersistent);
    EXPECT_EQ(target.GetFieldCount(), 1);
    EXPECT_TRUE(target.FieldPresent(6));

    CFieldStore one;
    one.CopyFieldData(9, source);
    EXPECT_EQ(one.GetBoolValue(9, 0), 120);
    one.SetValue(9, 1);
    one.CopyFieldData(9, source);
    EXPECT_EQ(one.GetBoolValue(9, 0), 120);
    // Copying a field that the source lacks removes it from the target, so the two agree
    // afterwards.
    one.CopyFieldData(9, CFieldStore());
    EXPECT_FALSE(one.FieldPresent(9));
}

TEST(FieldStore, EraseGoesThroughTheSinkLastFirst) {
    class RecordingSink : public CFieldWriteSink {
    public:
        std::vector<int> deleted;
        int SetValue(int, const GUID&) override { return 0; }
        int SetValue(int, const void*, DWORD) override { return 0; }
        int SetValue(int, const CTimecode&) override { return 0; }
        int SetValue(int, const WCHAR*) override { return 0; }
        int SetValue(int, int) override { return 0; }
        int DeleteValue(int id) override {
            deleted.push_back(id);
            return 0;
        }
    } sink;
    CFieldStore store = EveryType();
    store.EraseMatchingFields(kFieldPersistent, &sink);
    // The ids come from the back, so a sink that does delete from this store would not shift the
    // fields still to be visited. Field 6 is not persistent and is left out. This sink deletes
    // nothing, which is why the store still has six fields.
    EXPECT_EQ(sink.deleted, (std::vector<int>{125, 56, 154, 9, 1}));
    EXPECT_EQ(store.GetFieldCount(), 6);
}

TEST(FieldStore, ExportSendsEveryFieldInOrder) {
    RecordingExportFilter filter;
    CFieldStore store = EveryType();
    EXPECT_TRUE(store.ExportToFilter(&filter).Success());
    EXPECT_EQ(filter.calls, (std::vector<std::string>{
                                "string 1=Evening News", "int 9=120", "timecode 154=01:02:03:04",
                                "blob 56=\x01\x02\x03", "guid 125=287454020", "int 6=7"}));
    RecordingExportFilter failing;
    // One answer covers the calls for the different value types, so the failure hits the first
    // field and the other five are not sent.
    failing.answers["WriteField"] = rcAccessDenied;
    EXPECT_EQ(store.ExportToFilter(&failing).GetCode(), rcAccessDenied);
    EXPECT_EQ(failing.calls.size(), 1u);
    RecordingExportFilter queued;
    queued.answers["WriteField"] = rcMirrorCreationQueued;
    EXPECT_EQ(store.ExportToFilter(&queued).GetCode(), rcSuccess);
    EXPECT_EQ(queued.calls.size(), 6u);

    // A type the filter has no call for is a bug check.
    Bytes stream;
    U32(stream, 0xDEAD0100);
    // Type 9 on id 4, with no value after the header. The reader keeps such a field, and the
    // writer puts out the header alone, so the bytes match in the last check.
    U32(stream, 9u << 16 | 4);
    U32(stream, 0xFFFFFFFF);
    CFieldStore odd = Read(stream);
    resultCode r = odd.ExportToFilter(&filter);
    EXPECT_EQ(r.GetCode(), rcBugCheck);
    StringW extra = r.GetExtraData();
    EXPECT_EQ(Str(extra), u"CFieldStore::ExportToFilter()\nKolvane\\FieldStore\n824\n"
                          u"Version 1.50 (Build 1891)\n(none)");
    // And it writes back as it came.
    EXPECT_EQ(Written([&](CStream& s) { odd.WriteStreamAll(s); }), stream);
}

TEST(FieldStore, SearchByExample) {
    CFieldStore story;
    story.SetValue(1, u"  Evening NEWS ");
    story.SetValue(9, 120);
    CFieldStore query;
    EXPECT_TRUE(story.MatchesSearchFields(query, true));
    // Text matches as a part of the stored value and without regard to case: "news" is found in "
    // Evening NEWS ".
    query.SetValue(1, u"news");
    EXPECT_TRUE(story.MatchesSearchFields(query, true));
    // An empty text in the query asks for nothing, so even a store without field 1 matches.
    query.SetValue(1, u"");
    EXPECT_TRUE(story.MatchesSearchFields(query, false));
    EXPECT_TRUE(CFieldStore().MatchesSearchFields(query, false));
    query.SetValue(1, u"weather");
    EXPECT_FALSE(story.MatchesSearchFields(query, true));
    CFieldStore byNumber;
    byNumber.SetValue(9, 120);
    EXPECT_TRUE(story.MatchesSearchFields(byNumber, false));
    byNumber.SetValue(9, 121);
    EXPECT_FALSE(story.MatchesSearchFields(byNumber, false));
    EXPECT_FALSE(CFieldStore().MatchesSearchFields(byNumber, false));
}

TEST(FieldStore, SearchBoundsWidenToLocalDays) {
    PinnedTime time;
    time.SetZone(-120);                       // two hours east of UTC
    const LONG dayStartLocal = 20000 * 86400; // a local midnight, as local seconds
    const LONG bias = 2 * 3600;
    // A bias of -120 minutes means UTC is local time less 7200 seconds, so the local midnight
    // 1728000000 is stored as 1727992800.
    auto utc = [&](LONG local) { return local - bias; };
    CFieldStore query;
    // Field 513 is a lower bound on field 40. Given 15:00 local, it reaches back to 00:00 of the
    // same local day, so midnight matches and the second before it does not.
    query.SetValue(513, utc(dayStartLocal + 15 * 3600));
    CFieldStore midnight;
    midnight.SetValue(40, utc(dayStartLocal));
    CFieldStore dayBefore;
    dayBefore.SetValue(40, utc(dayStartLocal - 1));
    EXPECT_TRUE(midnight.MatchesSearchFields(query, false));
    EXPECT_FALSE(dayBefore.MatchesSearchFields(query, false));
    EXPECT_FALSE(CFieldStore().MatchesSearchFields(query, false));

    CFieldStore upper;
    // Field 514 is the upper bound on field 40. Here 01:00 local is stretched to 23:59:59 of that
    // day, second 86399.
    upper.SetValue(514, utc(dayStartLocal + 3600));
    CFieldStore lastSecond;
    lastSecond.SetValue(40, utc(dayStartLocal + 86399));
    CFieldStore nextDay;
    nextDay.SetValue(40, utc(dayStartLocal + 86400));
    EXPECT_TRUE(lastSecond.MatchesSearchFields(upper, false));
    EXPECT_FALSE(nextDay.MatchesSearchFields(upper, false));

    // Without whole days (121/122 bound field 26) the value is taken as it is.
    CFieldStore exact;
    exact.SetValue(121, 500);
    CFieldStore at;
    at.SetValue(26, 499);
    EXPECT_FALSE(at.MatchesSearchFields(exact, false));
    at.SetValue(26, 500);
    EXPECT_TRUE(at.MatchesSearchFields(exact, false));
}

TEST(FieldStore, WholeDayUpperBoundsInTheLastDayOfTheRangeEndAtItsEnd) {
    constexpr LONG kLast = std::numeric_limits<LONG>::max();
    constexpr LONG kLastDay = 2147472000; // a UTC midnight less than a day before the end
    const struct {
        LONG zoneBias; // minutes, UTC = local + bias
        LONG bound;
    } cases[] = {
        {0, kLastDay},    {0, kLast},    {300, kLastDay}, {300, kLast}, // west of UTC
        {-120, kLastDay}, {-120, kLast},                                // east: local time wraps
    };
    for (const auto& c : cases) {
        PinnedTime time;
        time.SetZone(c.zoneBias);
        for (auto [boundField, storedField] : {std::pair{514, 40}, std::pair{641, 638}}) {
            CFieldStore query;
            query.SetValue(boundField, c.bound);
            // The bound's day would end past the largest 32-bit time: 2147472000 + 86399 is
            // 2147558399, but the limit is 2147483647. The end has to stop at that limit, or it
            // would wrap to a negative time and these stored times would no longer match.
            for (LONG stored : {c.bound, kLast}) {
                CFieldStore store;
                store.SetValue(storedField, stored);
                EXPECT_TRUE(store.MatchesSearchFields(query, false))
                    << "zone " << c.zoneBias << ", field " << boundField << " up to " << c.bound
                    << ", stored " << stored;
            }
        }
    }
}

// Each bound's local day, written out: stored times match the lower bound from the day's
// first second and the upper bound up to its last, clipped to the 32-bit range. Before
// 1970 and at both ends of the range the day must not move by a day nor wrap to the
// other end.
TEST(FieldStore, WholeDayBoundsAtTheEndsOfTheTimeRange) {
    constexpr LONGLONG kFirst = std::numeric_limits<LONG>::min(); // 1901-12-13 20:45:52 UTC
    constexpr LONGLONG kLast = std::numeric_limits<LONG>::max();  // 2038-01-19 03:14:07 UTC
    constexpr LONG kUtc = 0, kNewYork = 300, kTokyo = -540;       // minutes, UTC = local + bias
    constexpr LONGLONG k19690601 = -18'489'600;                   // 00:00 UTC
    constexpr LONGLONG k19011213 = -2'147'558'400;
    constexpr LONGLONG k20380119 = 2'147'472'000;
    constexpr LONGLONG kHour = 3600, kDay = 86'400;
    // Take the New York case with bound 3 * kHour: 10800 less 18000 is -7200 local, 22:00 on
    // 1969-12-31. That day starts at -86400 local, which is -68400 or -19 hours in UTC. Dividing
    // -7200 by 86400 with C++ rounding towards zero would give day 0, which starts after the
    // bound.
    const struct {
        LONG zone;
        LONGLONG bound;    // UTC
        LONGLONG dayStart; // UTC of the bound's local midnight (may lie before the range)
    } cases[] = {
        {kUtc, k19690601 + 12 * kHour, k19690601},
        {kNewYork, k19690601 + 17 * kHour, k19690601 + 5 * kHour},
        {kTokyo, k19690601 + 3 * kHour, k19690601 - 9 * kHour},
        {kUtc, -1, -kDay},
        {kNewYork, 3 * kHour, -19 * kHour}, // 1969-12-31 22:00 local
        {kTokyo, -4 * kHour, -9 * kHour},   // 1970-01-01 05:00 local
        {kUtc, k20380119 + kHour, k20380119},
        {kNewYork, k20380119 + kHour, k20380119 - kDay + 5 * kHour},
        {kTokyo, k20380119 + kHour, k20380119 - 9 * kHour},
        {kTokyo, kLast, k20380119 - 9 * kHour},
        {kUtc, kFirst, k19011213},
        {kNewYork, kFirst, k19011213 + 5 * kHour},
        {kTokyo, kFirst, k19011213 + 15 * kHour},
    };
    for (const auto& c : cases) {
        PinnedTime time;
        time.SetZone(c.zone);
        // Worked out in 64 bits, since either end of the day can lie outside the 32-bit range: the
        // UTC day of kFirst starts at -2147558400, which is 74752 seconds before the first time a
        // field can hold.
        const LONGLONG dayEnd = c.dayStart + kDay - 1;
        const LONGLONG times[] = {c.dayStart - 1, c.dayStart, c.bound,     c.dayStart + 13 * kHour,
                                  dayEnd,         dayEnd + 1, 946'684'800, kFirst,
                                  kLast};
        const struct {
            int field, stored;
            bool lower;
        } bounds[] = {{513, 40, true}, {514, 40, false}, {640, 639, true}, {641, 638, false}};
        for (const auto& b : bounds) {
            CFieldStore query;
            query.SetValue(b.field, static_cast<LONG>(c.bound));
            for (LONGLONG t : times) {
                // A time that a 32-bit field cannot hold is left out, because the cast below would
                // change its value.
                if (t < kFirst || t > kLast)
                    continue;
                CFieldStore store;
                store.SetValue(b.stored, static_cast<LONG>(t));
                const bool expected = b.lower ? t >= c.dayStart : t <= dayEnd;
                EXPECT_EQ(expected, store.MatchesSearchFields(query, false))
                    << "zone " << c.zone << ", field " << b.field << " at " << c.bound
                    << ", stored " << t;
            }
        }
    }
}

TEST(FieldStore, TapeAndAssignmentSearches) {
    CFieldStore tapes;
    tapes.SetValue(240, u" T-100 ");
    tapes.SetValue(407, u"T-200");
    CFieldStore query;
    // Field 484 is looked up in both 240 and 407, and one match is enough. The blanks around "
    // T-100 " do not get in the way.
    query.SetValue(484, u"T-100");
    EXPECT_TRUE(tapes.MatchesSearchFields(query, false));
    query.SetValue(484, u"T-200");
    EXPECT_TRUE(tapes.MatchesSearchFields(query, false));
    query.SetValue(484, u"T-300");
    EXPECT_FALSE(tapes.MatchesSearchFields(query, false));
    query.SetValue(484, u"");
    EXPECT_TRUE(CFieldStore().MatchesSearchFields(query, false));

    PinnedTime time;
    CFieldStore assignment;
    assignment.SetValue(203, 5 * 86400);
    CFieldStore from640;
    from640.SetValue(640, 5 * 86400 + 100);
    EXPECT_FALSE(assignment.MatchesSearchFields(from640, false)); // needs field 639
    CFieldStore from642;
    // Both lower bounds are 432100, widened down to 432000, the value in field 203. The 642 search
    // looks there; the 640 search needs field 639, which is added further down.
    from642.SetValue(642, 5 * 86400 + 100);
    EXPECT_TRUE(assignment.MatchesSearchFields(from642, false)); // falls back on 203
    assignment.SetValue(639, 5 * 86400);
    EXPECT_TRUE(assignment.MatchesSearchFields(from640, false));
    CFieldStore to641;
    to641.SetValue(641, 4 * 86400);
    EXPECT_FALSE(assignment.MatchesSearchFields(to641, false));
    // This is 431999, the last second of the day that starts at the bound, 345600, so the upper
    // bound still takes it in.
    assignment.SetValue(638, 4 * 86400 + 86399);
    EXPECT_TRUE(assignment.MatchesSearchFields(to641, false));
}

TEST(FieldStoreArray, StreamsAndShortData) {
    CFieldStoreArray stores;
    stores.Add(EveryType());
    CFieldStore second;
    second.SetValue(6, 1);
    stores.Add(second);
    Bytes all = Written([&](CStream& s) { stores.WriteStreamAll(s); });
    Bytes persistent = Written([&](CStream& s) { stores.WriteStreamPersistent(s); });
    EXPECT_LT(persistent.size(), all.size());

    CFieldStoreArray back;
    back.Add(CFieldStore());
    CMemoryStream in(all.data(), static_cast<int>(all.size()));
    back.ReadStream(in);
    ASSERT_EQ(back.GetSize(), 2);
    EXPECT_EQ(back[0].GetFieldCount(), 6);
    EXPECT_EQ(back[1].GetBoolValue(6, 0), 1);

    // A count one larger than the data: the read exception, the stores read stay.
    Bytes lying = all;
    // The stream starts with the count, low byte first, so this turns 2 into 3.
    lying[0] = 3;
    CMemoryStream short_(lying.data(), static_cast<int>(lying.size()));
    CFieldStoreArray partial;
    try {
        partial.ReadStream(short_);
        FAIL() << "no exception";
    } catch (CException* e) {
        e->Delete();
    }
    EXPECT_EQ(partial.GetSize(), 2);
    // A huge count reserves nothing.
    Bytes huge = {0xFF, 0xFF, 0xFF, 0xFF};
    CMemoryStream hugeStream(huge.data(), 4);
    try {
        partial.ReadStream(hugeStream);
        FAIL() << "no exception";
    } catch (CException* e) {
        e->Delete();
    }
    // The two stores left from the read above are gone, since a read clears the array before it
    // takes in the first store.
    EXPECT_EQ(partial.GetSize(), 0);
}

TEST(FieldStore, ReadingAgainLeavesNothingOfTheOldContents) {
    CFieldStore store = EveryType(); // 1 string, 9 integer, 154, 56 blob, 125, 6
    StringW title;
    store.GetValue(1, title);

    // The same positions, other types and values.
    CFieldStore other;
    // Field 2, an integer, now lies where the text "Evening News" was, and field 3, a text, where
    // the 120 was. Anything left in the unused slots would show in the checks below.
    other.SetValue(2, 5);
    other.SetValue(3, u"x");
    other.SetValue(4, 1);
    other.SetValue(1, u"new");
    CMemoryStream s(64, 64);
    other.WriteStreamAll(s);
    s.SeekToPos(0);
    store.ReadStream(s);
    ASSERT_EQ(store.GetFieldCount(), 4);
    StringW text(u"untouched");
    // The getter finds the field and reads its text slot although the type is integer, so it
    // returns true and the target becomes empty.
    EXPECT_TRUE(store.GetValue(2, text));
    EXPECT_EQ(Str(text), u"");
    EXPECT_EQ(store.GetBoolValue(3, -1), 0);
    CByteArray blob;
    EXPECT_TRUE(store.GetValue(4, blob));
    EXPECT_EQ(blob.GetSize(), 0);
    EXPECT_EQ(Str(store.GetStringValue(1, u"")), u"new");
    // A copy taken before keeps its text.
    EXPECT_EQ(Str(title), u"Evening News");
    EXPECT_EQ(Written([&](CStream& out) { store.WriteStreamAll(out); }),
              Written([&](CStream& out) { other.WriteStreamAll(out); }));
}

TEST(FieldStore, EmptyBlobsAndEarlierFuzzFindings) {
    CFieldStore store;
    store.SetValue(56, nullptr, 0);
    Bytes bytes = Written([&](CStream& s) { store.WriteStreamAll(s); });
    EXPECT_EQ(bytes, (Bytes{0x00, 0x01, 0xAD, 0xDE, 0x38, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,
                            0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Read(bytes).GetFieldCount(), 1);
    // Read in the older layout, it holds an empty blob, which once made the writer copy
    // from no bytes at all.
    const Bytes found = {0xc8, 0x4a, 0x45, 0x46, 0x00, 0x00, 0x00, 0x6c, 0xff, 0x00, 0x6c, 0x00,
                         0x3b, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff};
    CFieldStore fuzzed;
    // Whether this read fails is left open. What matters is that it leaves fields behind and that
    // these can be written and read back.
    ReadFails(fuzzed, found);
    EXPECT_GT(fuzzed.GetFieldCount(), 0);
    CFieldStore again;
    EXPECT_FALSE(ReadFails(again, Written([&](CStream& s) { fuzzed.WriteStreamAll(s); })));
}
