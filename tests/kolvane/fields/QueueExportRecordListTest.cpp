/*
 * Pins down the stream format, copying and comparison of CQueueExportRecordList. Sample supplies a
 * filled list, WriteStream turns it into bytes, and Read passes bytes to ReadStream and returns
 * the error text, which is empty on success. Version 256 bytes put together by hand are the base
 * for the version 257 stream and the rejected versions. Damaged streams must fail, without memory
 * being sized from their record count.
 */
#include "kolvane/QueueExportRecordList.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstring>
#include <string>

#include "kolvane/support/RecordStreams.h"

namespace {

sQueueExportRecord Record(const char16_t* text1, DWORD number, const char16_t* text7) {
    sQueueExportRecord r;
    r.m_text1 = text1;
    r.m_text2 = u"Queue";
    r.m_text6 = u"six";
    r.m_number1 = number;
    r.m_number2 = static_cast<WORD>(number + 1);
    r.m_number3 = number + 2;
    r.m_text7 = text7;
    return r;
}

// The list members get values other than their defaults, so one lost in a copy or a stream shows
// up. The second record has an empty text 7.
CQueueExportRecordList Sample() {
    CQueueExportRecordList list;
    CSessionID id;
    id.SetMasterSessionType(37);
    id.SetText(1, u"exporter");
    list.SetSessionID(id);
    list.SetServerType(2);
    list.SetServerName(u"MOS One");
    list.SetExportDataListTime(-5);
    list.AddQueueExportRecord(Record(u"Story A", 10, u"Seven"));
    list.AddQueueExportRecord(Record(u"Story B", 20, u""));
    return list;
}

void ExpectSameMembers(const CQueueExportRecordList& a, const CQueueExportRecordList& b) {
    // CompareRecords looks at the records alone and ignores case in texts 1 and 6, so the other
    // members need their own checks.
    EXPECT_TRUE(a.CompareRecords(b));
    EXPECT_EQ(a.GetServerType(), b.GetServerType());
    EXPECT_EQ(Str(a.GetServerName()), Str(b.GetServerName()));
    EXPECT_EQ(a.GetExportDataListTime(), b.GetExportDataListTime());
    EXPECT_EQ(
        std::memcmp(a.GetSessionID().GetData(), b.GetSessionID().GetData(), CSessionID::kSize), 0);
}

std::string Read(CQueueExportRecordList& list, const Bytes& bytes) {
    return ReadError(bytes, [&](CStream& s) { list.ReadStream(s); });
}

long PeakMemory() {
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in units of 1024 bytes. It is the peak of the whole process so far,
    // so memory used by earlier tests counts too.
    return usage.ru_maxrss * 1024L;
}

} // namespace

TEST(QueueExportRecordList, EmptyListStream) {
    CQueueExportRecordList list;
    Bytes expected{0x02, 0x01, 0x00, 0x00};
    expected.insert(expected.end(), 2260, 0);
    // After the version and the 2260 bytes of the session id come the 2-byte server type, the
    // 4-byte record count and 6 bytes for the empty name and the time: 4 + 2260 + 12 = 2276.
    expected.insert(expected.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Bytes written = Written([&](CStream& s) { list.WriteStream(s); });
    EXPECT_EQ(written.size(), 2276u);
    EXPECT_EQ(written, expected);
}

TEST(QueueExportRecordList, RoundTripAndCopies) {
    CQueueExportRecordList list = Sample();
    CQueueExportRecordList read;
    read.SetServerName(u"old");
    read.AddQueueExportRecord(Record(u"old", 1, u"old"));
    EXPECT_EQ(Read(read, Written([&](CStream& s) { list.WriteStream(s); })), "");
    ExpectSameMembers(list, read);
    EXPECT_EQ(Str(read.GetQueueExportRecord(0).m_text7), u"Seven");

    CQueueExportRecordList copy(list);
    ExpectSameMembers(list, copy);
    CQueueExportRecordList assigned;
    assigned.AddQueueExportRecord(Record(u"gone", 1, u""));
    assigned = list;
    ExpectSameMembers(list, assigned);
    CQueueExportRecordList& alias = assigned;
    assigned = alias;
    ExpectSameMembers(list, assigned);
    EXPECT_EQ(assigned.GetCount(), 2);
}

TEST(QueueExportRecordList, OlderVersions) {
    // Version 256: no text 7, no name, no time.
    Bytes v256;
    PutU32(v256, 256);
    v256.insert(v256.end(), 2260, 0);
    PutU16(v256, 1);
    PutU32(v256, 1);
    for (int i = 0; i < 6; ++i)
        PutText(v256, u"t");
    PutU32(v256, 1);
    PutU16(v256, 2);
    PutU32(v256, 3);
    // Reading into a filled list shows that members absent from the stream are reset: the name
    // becomes empty and the time goes from -5 to 0.
    CQueueExportRecordList list = Sample();
    EXPECT_EQ(Read(list, v256), "");
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_TRUE(list.GetQueueExportRecord(0).m_text7.IsEmpty());
    EXPECT_EQ(list.GetQueueExportRecord(0).m_number3, 3u);
    EXPECT_EQ(list.GetServerType(), 1);
    EXPECT_TRUE(list.GetServerName().IsEmpty());
    EXPECT_EQ(list.GetExportDataListTime(), 0);

    Bytes v257 = v256;
    // Raises the low byte of the version, turning 256 into 257. Text 7 is the last field of a
    // record, so with a single record it can simply be appended.
    v257[0] = 0x01;
    PutText(v257, u"seventh");
    list = Sample();
    EXPECT_EQ(Read(list, v257), "");
    EXPECT_EQ(Str(list.GetQueueExportRecord(0).m_text7), u"seventh");
    EXPECT_TRUE(list.GetServerName().IsEmpty());

    struct Rejected {
        DWORD version;
        const char* shown;
    };
    // The high byte is shown before the dot and the low byte after it, in decimal with at least
    // two digits: 259 is 0x0103, shown as 1.03, and 255 is 0x00FF, shown as 0.255.
    for (Rejected r : {Rejected{259, "1.03"}, Rejected{255, "0.255"}}) {
        Bytes bad = v256;
        bad[0] = static_cast<uint8_t>(r.version);
        bad[1] = static_cast<uint8_t>(r.version >> 8);
        EXPECT_EQ(Read(list, bad),
                  std::string("Invalid object version found.  Object=[CQueueExportRecordList], "
                              "version found=") +
                      r.shown + ", max supported version=1.02");
    }
}

TEST(QueueExportRecordList, CompareRecords) {
    // Each case changes one field of the first record. Texts 1 and 6 match regardless of case,
    // text 7 does not.
    struct Case {
        const char* name;
        void (*change)(sQueueExportRecord&);
        bool equal;
    };
    const Case cases[] = {
        {"case of text 1", [](sQueueExportRecord& r) { r.m_text1 = u"STORY A"; }, true},
        {"case of text 6", [](sQueueExportRecord& r) { r.m_text6 = u"SIX"; }, true},
        {"case of text 7", [](sQueueExportRecord& r) { r.m_text7 = u"seven"; }, false},
        {"text 2", [](sQueueExportRecord& r) { r.m_text2 = u"Queue2"; }, false},
        {"number 1", [](sQueueExportRecord& r) { r.m_number1 = 0; }, false},
        {"number 2", [](sQueueExportRecord& r) { r.m_number2 = 0; }, false},
        {"number 3", [](sQueueExportRecord& r) { r.m_number3 = 0; }, false},
    };
    const CQueueExportRecordList base = Sample();
    for (const Case& c : cases) {
        CQueueExportRecordList other;
        other.SetServerType(1);
        other.SetServerName(u"other members are not compared");
        sQueueExportRecord first = base.GetQueueExportRecord(0);
        c.change(first);
        other.AddQueueExportRecord(first);
        other.AddQueueExportRecord(base.GetQueueExportRecord(1));
        EXPECT_EQ(base.CompareRecords(other), c.equal) << c.name;
    }
    CQueueExportRecordList shorter = base;
    shorter.EmptyQueueList();
    shorter.AddQueueExportRecord(base.GetQueueExportRecord(0));
    EXPECT_FALSE(base.CompareRecords(shorter));
}

TEST(QueueExportRecordList, EmptyingAndAppending) {
    CQueueExportRecordList list = Sample();
    list.EmptyQueueList();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetServerType(), 2);
    EXPECT_EQ(Str(list.GetServerName()), u"MOS One");
    EXPECT_EQ(list.GetExportDataListTime(), -5);

    list = Sample();
    // Empty goes further than EmptyQueueList and also resets type, name and time, but keeps the
    // session id.
    list.Empty();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetServerType(), 0);
    EXPECT_TRUE(list.GetServerName().IsEmpty());
    EXPECT_EQ(list.GetExportDataListTime(), 0);
    EXPECT_EQ(list.GetSessionID().GetMasterSessionType(), 37) << "the session id stays";

    CQueueExportRecordList target;
    target.SetServerType(1);
    const CQueueExportRecordList source = Sample();
    target.AppendRecords(source);
    // Appends the list to itself, which has to double 2 records to 4; a loop that checked the
    // growing count each time would never end.
    target.AppendRecords(target);
    ASSERT_EQ(target.GetCount(), 4);
    EXPECT_EQ(Str(target.GetQueueExportRecord(3).m_text1), u"Story B");
    EXPECT_EQ(target.GetServerType(), 1);

    EXPECT_EQ(std::string(CQueueExportRecordList::GetOriginString(1)), "Export Server");
    EXPECT_EQ(std::string(CQueueExportRecordList::GetOriginString(2)), "MOS Export Server");
    EXPECT_EQ(std::string(CQueueExportRecordList::GetOriginString(0)), "Unknown");
}

TEST(QueueExportRecordList, TruncatedAndOverlongStreamsFail) {
    const CQueueExportRecordList list = Sample();
    const Bytes whole = Written([&](CStream& s) { list.WriteStream(s); });
    for (size_t n = 0; n < whole.size(); ++n) {
        CQueueExportRecordList partial;
        // A stream cut at any point must fail; records read before the cut may remain, up to the
        // two that were written.
        EXPECT_NE(Read(partial, Bytes(whole.begin(), whole.begin() + n)), "") << n;
        EXPECT_LE(partial.GetCount(), 2);
    }
    // The count claims 0xFFFFFFFF records over two.
    Bytes overlong = whole;
    // The count sits after the 4-byte version, the session id and the 2-byte server type, at
    // offset 2266.
    const size_t countAt = 4 + 2260 + 2;
    std::memset(overlong.data() + countAt, 0xFF, 4);
    CQueueExportRecordList read;
    EXPECT_NE(Read(read, overlong), "");
    // At even one byte a record, room for 0xFFFFFFFF of them would take about 4 GiB, well past
    // this limit of 1 GiB.
    EXPECT_LT(PeakMemory(), 1L << 30) << "the records were sized from the count";
}
