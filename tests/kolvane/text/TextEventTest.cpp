/*
 * Checks how a text event splits its data string and refuses data with too few fields, how the
 * table of event kinds is looked up, and how the event list owns what is added to it. The split
 * results are copied into standard strings so that whole rows compare at once. For ownership, each
 * counting event bumps an outside counter when it is destroyed, so the list tests can tell a leak
 * from a proper delete.
 */
#include "kolvane/TextEvent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Rpc.h"
#include "kolvane/TextEventList.h"
#include "kolvane/support/RecordStreams.h"
#include "kolvane/support/TextEventDoubles.h"

namespace {

std::vector<std::u16string> Split(const WCHAR* data) {
    CArray<StringW, const WCHAR*> fields;
    // The leftover entry shows that splitting replaces the array's contents; if it only appended,
    // each row below would begin with "stale".
    fields.Add(StringW(u"stale"));
    CTextEvent::SplitDataString(data, fields);
    std::vector<std::u16string> out;
    for (INT_PTR i = 0; i < fields.GetSize(); ++i)
        out.push_back(Str(fields[i]));
    return out;
}

std::u16string UuidText(const GUID& id) {
    RPC_WSTR text = nullptr;
    // The RPC runtime allocates the text, so it is copied out first and then given back with
    // RpcStringFreeW.
    UuidToStringW(&id, &text);
    std::u16string out(text);
    RpcStringFreeW(&text);
    return out;
}

} // namespace

TEST(TextEvent, DataStringsSplitAtLineFeeds) {
    struct Case {
        const WCHAR* data;
        std::vector<std::u16string> fields;
    };
    // A line feed ends a field rather than standing between two. So "a\nb\n" has two fields, "\n"
    // has one empty field, and text after the last feed counts only if there is some.
    const Case cases[] = {
        {u"a\n\nb", {u"a", u"", u"b"}},
        {u"a\nb\n", {u"a", u"b"}},
        {u"", {}},
        {nullptr, {}},
        {u"\n", {u""}},
        {u"\n\n", {u"", u""}},
        {u"one", {u"one"}},
    };
    for (size_t row = 0; row < std::size(cases); ++row)
        EXPECT_EQ(Split(cases[row].data), cases[row].fields) << "case " << row;
}

TEST(TextEvent, KindStoresItsClassAndTypeAndIgnoresTooFewFields) {
    CCountingTextEvent event;
    EXPECT_TRUE(event.GetClassID() == CCountingTextEvent::kClassId);
    EXPECT_EQ(event.GetType(), eTextEventTypeUser);
    EXPECT_TRUE(event.IsKindOf(RUNTIME_CLASS(CTextEvent)));

    event.SetData(u"Clip\n12");
    EXPECT_EQ(Str(event.GetData()), u"Clip\n12");
    // "Other\n" splits into a single field, which is too few for this kind, so the earlier
    // two-field data must stay whole.
    event.SetData(u"Other\n");
    EXPECT_EQ(Str(event.GetData()), u"Clip\n12");
}

TEST(TextEvent, KindTableGivesGuidsAndControls) {
    // The stored image of a GUID must spell the registry form of the table.
    EXPECT_EQ(UuidText(CTextEvent::GetKind(eTextEventTypeCG)->classId),
              u"d0b0bbbc-203f-11d2-9646-00aa00acc8db");
    EXPECT_EQ(UuidText(CTextEvent::GetKind(eTextEventTypeExtMarker)->classId),
              u"dbd18ca4-55b8-475b-87f3-7f153d358103");
    // Each type must be the index of its own row, and each multi-column control number must lead
    // back to that same row, so no two rows may share one.
    for (int t = 0; t < kTextEventTypeCount; ++t) {
        const sTextEventKind* kind = CTextEvent::GetKind(static_cast<eTextEventType>(t));
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(kind->type, t);
        EXPECT_EQ(CTextEvent::FindMultiColumnKind(kind->multiColumnControl), kind);
    }
    EXPECT_EQ(CTextEvent::GetKind(static_cast<eTextEventType>(10)), nullptr);
    EXPECT_EQ(CTextEvent::GetKind(static_cast<eTextEventType>(-1)), nullptr);

    // Single-column text knows only the stand, PowerPoint and the external marker.
    EXPECT_EQ(CTextEvent::FindSingleColumnKind(0xF302)->type, eTextEventTypePowerPoint);
    // The two column modes number their controls differently: 0xF303 is TR55 here but PowerPoint
    // in the multi-column look-up below, so the look-ups can't stand in for each other.
    EXPECT_EQ(CTextEvent::FindSingleColumnKind(0xF303)->type, eTextEventTypeTR55);
    EXPECT_EQ(CTextEvent::FindSingleColumnKind(0xF312)->type, eTextEventTypeExtMarker);
    EXPECT_EQ(CTextEvent::FindSingleColumnKind(0xF305), nullptr);
    EXPECT_EQ(CTextEvent::FindSingleColumnKind(0), nullptr);
    EXPECT_EQ(CTextEvent::FindMultiColumnKind(0xF303)->type, eTextEventTypePowerPoint);
    EXPECT_EQ(CTextEvent::FindMultiColumnKind(0xF302), nullptr);
    EXPECT_EQ(CTextEvent::FindMultiColumnKind(0), nullptr);
}

TEST(TextEventList, KeepsAppendOrderAndNullEntries) {
    int destroyed = 0;
    auto* first = new CCountingTextEvent(&destroyed);
    auto* second = new CCountingTextEvent(&destroyed);
    {
        CTextEventList list;
        EXPECT_EQ(list.GetCount(), 0);
        // All four 16-bit parts of this position are non-zero, so a cut to 32 bits would show. The
        // later positions 7 and 3 run downwards, which shows that the list doesn't sort.
        list.AddEvent(0x0001000200030004ull, first);
        list.AddEvent(7, nullptr);
        list.AddEvent(3, second);
        ASSERT_EQ(list.GetCount(), 3);
        EXPECT_EQ(list.GetPosition(0), 0x0001000200030004ull);
        EXPECT_EQ(list.GetEvent(0), first);
        EXPECT_EQ(list.GetPosition(1), 7u);
        EXPECT_EQ(list.GetEvent(1), nullptr);
        EXPECT_EQ(list.GetPosition(2), 3u);
        EXPECT_EQ(list.GetEvent(2), second);
        EXPECT_EQ(destroyed, 0);
    }
    // The destructor deleted each event once (ASan reports a second delete).
    EXPECT_EQ(destroyed, 2);
}

TEST(TextEventList, EmptyDeletesEventsAndSkipsNulls) {
    int destroyed = 0;
    CTextEventList list;
    list.AddEvent(1, nullptr);
    list.AddEvent(2, new CCountingTextEvent(&destroyed));
    list.AddEvent(3, nullptr);
    list.Empty();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(list.GetCount(), 0);

    // The list is usable again after Empty, and its destructor does not delete twice.
    list.AddEvent(4, new CCountingTextEvent(&destroyed));
    EXPECT_EQ(list.GetCount(), 1);
    list.Empty();
    // The second call finds nothing left, so the counter must stay at 2.
    list.Empty();
    EXPECT_EQ(destroyed, 2);
}

TEST(TextEventList, IndexOutsideTheListGivesZeroAndNull) {
    CTextEventList list;
    EXPECT_EQ(list.GetPosition(0), 0u);
    EXPECT_EQ(list.GetEvent(0), nullptr);
    list.AddEvent(9, new CCountingTextEvent);
    // Index 1 is the first one past the single entry. The last value is the smallest int, written
    // as a subtraction because 0x80000000 alone would be unsigned.
    for (int index : {-1, 1, 2, 0x7FFFFFFF, -0x7FFFFFFF - 1}) {
        EXPECT_EQ(list.GetPosition(index), 0u) << index;
        EXPECT_EQ(list.GetEvent(index), nullptr) << index;
    }
    EXPECT_EQ(list.GetPosition(0), 9u);
}
