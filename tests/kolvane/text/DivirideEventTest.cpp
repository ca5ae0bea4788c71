/*
 * Checks how an event answers from a numbered field store: with the stored value when a field is
 * there, with a fixed default when it is not, and with a computed time for the relative trigger.
 * The tests fill a CFieldStore, build the event from an id and that store, and then ask the
 * getters. The last test runs a table of flag, trigger and reference time through the same path.
 */
#include "kolvane/DivirideEvent.h"

#include <gtest/gtest.h>

#include <string>

#include "kolvane/support/RecordStreams.h"

namespace {

// Comparing timecodes as text keeps an unset one, which prints as dashes, apart from a real zero.
std::string Tc(const CTimecode& t) {
    return std::string(t.MakeString());
}

} // namespace

TEST(DivirideEvent, DefaultsOfMissingFields) {
    const CDivirideEvent event;
    EXPECT_EQ(event.GetEventID(), 0xFFFFFFFFu);
    EXPECT_FALSE(event.IsKeyEvent());
    // Without a title field the title is made from the id, shown as its high and low 16 bits in
    // hex.
    EXPECT_EQ(Str(event.GetTitle()), u"(id == FFFF.FFFF)");
    EXPECT_FALSE(event.IsOnHold());

    // The operation type defaults to -1 because 0 is a real operation, one that counts as a key
    // event below.
    struct Case {
        const char* getter;
        int value;
        int missing;
    } integers[] = {
        {"GetTriggerType", event.GetTriggerType(), 0},
        {"GetOperationType", event.GetOperationType(), -1},
        {"GetTapeFormat", event.GetTapeFormat(), -1},
        {"GetBugCommand", event.GetBugCommand(), -1},
        {"GetSwitcherChannel", event.GetSwitcherChannel(), -1},
        {"GetVfxCommand", event.GetVfxCommand(), -1},
        {"GetRelativeTimeFlag", event.GetRelativeTimeFlag(), 0},
        {"GetSleepType", event.GetSleepType(), 0},
    };
    for (const Case& c : integers)
        EXPECT_EQ(c.value, c.missing) << c.getter;

    // A missing relative time reads as zero, while the other missing times read as unset.
    EXPECT_EQ(Tc(event.GetRelativeTime()), "00:00:00:00");
    EXPECT_EQ(Tc(event.GetHardTriggerTime()), "--:--:--:--");
    EXPECT_EQ(Tc(event.GetVideoSoftIn()), "--:--:--:--");
    EXPECT_EQ(Tc(event.GetVideoSoftOut()), "--:--:--:--");
    EXPECT_EQ(std::string(event.GetTapeID()), "");
    EXPECT_EQ(std::string(event.GetRunDevice()), "");
}

TEST(DivirideEvent, FieldsPresent) {
    CFieldStore fields;
    fields.SetValue(1, u"");
    fields.SetValue(3, 2);
    fields.SetValue(403, 7);
    fields.SetValue(405, CTimecode(1, 2, 3, 4));
    fields.SetValue(407, u"TAPE-1");
    fields.SetValue(408, 4);
    fields.SetValue(413, u"VTR A");
    fields.SetValue(415, 12);
    CDivirideEvent event(0x00030000, fields);
    EXPECT_TRUE(event.IsKeyEvent());
    EXPECT_EQ(Str(event.GetTitle()), u""); // present, though empty
    EXPECT_TRUE(event.IsOnHold());
    EXPECT_EQ(event.GetOperationType(), 7);
    EXPECT_TRUE(CDivirideEvent::IsKeyEventOperation(event.GetOperationType()));
    EXPECT_EQ(Tc(event.GetHardTriggerTime()), "01:02:03:04");
    EXPECT_EQ(std::string(event.GetTapeID()), "TAPE-1");
    EXPECT_EQ(event.GetTapeFormat(), eDCITapeFormatDV);
    EXPECT_EQ(std::string(event.GetRunDevice()), "VTR A");
    EXPECT_EQ(event.GetSwitcherChannel(), 12);

    // The store is the event's own; copies are deep.
    CDivirideEvent copy(event);
    // The title is looked up on each call, so deleting field 1 brings back the title made from the
    // id.
    event.GetFieldStore()->DeleteValue(1);
    EXPECT_EQ(Str(event.GetTitle()), u"(id == 0003.0000)");
    EXPECT_EQ(Str(copy.GetTitle()), u"");

    // The loop starts at -1, the value a missing operation field gives, and runs one past 7, the
    // highest key operation.
    for (int op = -1; op <= 8; ++op) {
        bool key = op == 0 || op == 1 || op == 2 || op == 7;
        EXPECT_EQ(CDivirideEvent::IsKeyEventOperation(static_cast<eACEOperationType>(op)), key)
            << op;
    }
}

TEST(DivirideEvent, RelativeTime) {
    struct Case {
        int flag; // -1: field 432 missing
        CTimecode trigger;
        CTimecode reference;
        const char* expected;
    } cases[] = {
        {1, CTimecode(0, 0, 10, 0), CTimecode(0, 0, 25, 0), "00:00:15:00"},
        {1, CTimecode(0, 0, 10, 0), CTimecode(0, 0, 5, 0), "00:00:00:00"},
        {1, CTimecode(0, 0, 10, 0), CTimecode(0, 0, 10, 0), "00:00:00:00"},
        {0, CTimecode(0, 0, 10, 0), CTimecode(0, 0, 25, 0), "00:00:10:00"},
        {0, CTimecode(0, 0, 10, 0), CTimecode(0, 0, 5, 0), "00:00:05:00"},
        {-1, CTimecode(0, 0, 10, 0), CTimecode(0, 0, 5, 0), "00:00:05:00"},
    };
    // With flag 1 the result is reference minus trigger, held at zero: 25 s - 10 s gives 15 s,
    // while 5 s - 10 s gives 0. With flag 0 a trigger of 10 s gives 10 s against 25 s and 5 s
    // against 5 s.
    for (const Case& c : cases) {
        CFieldStore fields;
        fields.SetValue(404, c.trigger);
        // Leaving field 432 out must act like flag 0, so the last row repeats the row before it.
        if (c.flag >= 0)
            fields.SetValue(432, c.flag);
        CDivirideEvent event(1, fields);
        EXPECT_EQ(Tc(event.GetRelativeTime(c.reference)), c.expected)
            << c.flag << " " << Tc(c.reference);
    }
    // Without field 404 the trigger time is 00:00:00:00.
    EXPECT_EQ(Tc(CDivirideEvent().GetRelativeTime(CTimecode(0, 0, 9, 0))), "00:00:00:00");
}
