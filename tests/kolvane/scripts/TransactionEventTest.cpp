/*
 * Checks how a transaction event is stored as bytes and shown as text. Records are built by hand,
 * read into an event and compared with what the event writes, so both directions are tied to the
 * same layout. The event from Export is the filled counterpart to a default one: cases read over
 * it or compare against it to find values that were left behind or changed too early.
 */
#include "kolvane/TransactionEvent.h"

#include <gtest/gtest.h>

#include "kolvane/scripts/support/ScriptRecordTests.h"
#include "support/PinnedTime.h"

namespace {

Bytes Written(const CTransactionEvent& event) {
    // The qualifier is needed because the Written of this namespace hides the global helper of the
    // same name.
    return ::Written([&](CStream& s) { event.WriteStream(s); });
}

std::string ReadInto(CTransactionEvent& event, const Bytes& bytes) {
    return ReadError(bytes, [&](CStream& s) { event.ReadStream(s); });
}

CTransactionEvent Export() {
    CTransactionEvent event(eTransactionEventExportStart);
    event.SetTransactionBasics(1'000'000'000, u"STUDIO-2", u"editor");
    event.SetPromptID(u"P17");
    event.SetQueueName(u"Evening");
    return event;
}

} // namespace

TEST(TransactionEvent, RecordWithoutAType) {
    CTransactionEvent event;
    // Version 256, type -1, time 0 and four empty texts of two length bytes each: 4 + 4 + 4 + 8 =
    // 20 bytes.
    const Bytes record = {0x00, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00,
                          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(Written(event), record);
    EXPECT_EQ(event.GetTransactionTypeString().str(), "UNKNOWN");

    // The target starts filled, so the empty values checked below must have come from the record.
    CTransactionEvent read = Export();
    ASSERT_EQ(ReadInto(read, record), "");
    EXPECT_EQ(read.GetType(), eTransactionEventNone);
    EXPECT_EQ(read.GetTransactionTime(), 0);
    EXPECT_TRUE(read.GetQueueName().IsEmpty());
    EXPECT_EQ(ShortestPrefixThatReads(record, [&](CStream& s) { read.ReadStream(s); }), -1);
}

TEST(TransactionEvent, RoundTripAndCopies) {
    const CTransactionEvent event = Export();
    Bytes record = {0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
    PutU32(record, 1'000'000'000);
    PutText(record, u"STUDIO-2");
    PutText(record, u"editor");
    PutText(record, u"P17");
    PutText(record, u"Evening");
    EXPECT_EQ(Written(event), record);

    CTransactionEvent read;
    ASSERT_EQ(ReadInto(read, record), "");
    EXPECT_EQ(read.GetType(), eTransactionEventExportStart);
    EXPECT_EQ(Str(read.GetComputerNameA()), u"STUDIO-2");
    EXPECT_EQ(Str(read.GetUserNameA()), u"editor");
    EXPECT_EQ(Str(read.GetPromptID()), u"P17");
    EXPECT_EQ(Str(read.GetQueueName()), u"Evening");

    CTransactionEvent copy(read);
    CTransactionEvent assigned;
    assigned = read;
    // Changed after both copies were made, so text shared between the events would show in the two
    // records below.
    read.SetQueueName(u"Changed");
    EXPECT_EQ(Written(copy), record);
    EXPECT_EQ(Written(assigned), record);

    // Every truncated prefix fails and leaves the event as it was.
    for (size_t n = 0; n < record.size(); ++n) {
        CTransactionEvent target;
        // The record is 68 bytes long, so n runs from 0 to 67 and the cuts fall inside each number
        // and text.
        EXPECT_NE(ReadInto(target, Bytes(record.begin(), record.begin() + static_cast<long>(n))),
                  "")
            << n;
        EXPECT_EQ(Written(target), Written(CTransactionEvent())) << n;
    }
}

TEST(TransactionEvent, OtherVersionsAreRefusedBeforeAnythingChanges) {
    // Apart from its version this record is whole and has another type than Export, so a late
    // refusal would leave a changed event.
    Bytes record = Written(CTransactionEvent(eTransactionEventDailyArchive));
    record[0] = 0x01; // 257
    CTransactionEvent event = Export();
    const std::string error = ReadInto(event, record);
    EXPECT_NE(error.find("CTransactionEvent"), std::string::npos) << error;
    // The high byte stands before the dot and the low byte after it in two digits: 257 = 1 * 256 +
    // 1 gives 1.01. The message names the version found and the one supported.
    EXPECT_NE(error.find("1.01"), std::string::npos) << error;
    EXPECT_NE(error.find("1.00"), std::string::npos) << error;
    EXPECT_EQ(Written(event), Written(Export()));
}

TEST(TransactionEvent, DisplayStrings) {
    const struct {
        eTransactionEventType type;
        const char* text;
    } types[] = {{eTransactionEventDailyArchive, "DAILY ARCHIVE"},
                 {eTransactionEventExportStart, "EXPORT START"},
                 {eTransactionEventNone, "UNKNOWN"},
                 {static_cast<eTransactionEventType>(2), "UNKNOWN"}};
    for (const auto& t : types)
        EXPECT_EQ(CTransactionEvent(t.type).GetTransactionTypeString().str(), t.text);

    PinnedTime time;
    // The bias is in minutes and local time is UTC minus bias. So -60 turns midnight into 01:00,
    // and 300 takes 01:46:40 on 9 September back to 20:46:40 on the 8th, with the day written
    // first.
    const struct {
        LONG bias;
        int when;
        const char* text;
    } times[] = {{-60, 0, "01/01/1970 01:00:00"},
                 {0, 0, "01/01/1970 00:00:00"},
                 {0, 1'000'000'000, "09/09/2001 01:46:40"},
                 {300, 1'000'000'000, "08/09/2001 20:46:40"}};
    for (const auto& t : times) {
        time.SetZone(t.bias);
        CTransactionEvent event;
        event.SetTransactionBasics(t.when, u"", u"");
        EXPECT_EQ(event.GetTransactionDateTimeString().str(), t.text) << t.bias << " " << t.when;
    }
}
