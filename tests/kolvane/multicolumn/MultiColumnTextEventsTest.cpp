/*
 * Checks how a multi-column document hands out the events stored in its control items, finds audio
 * clips by id, asks its owner for clip status and rewrites MOS items in place. The helpers put an
 * event's data behind its control code and PutControl plants the result in a cell; the document's
 * getters then turn it back into new event objects. Those objects belong to the caller, so the
 * tests delete them through DeleteAll or a unique_ptr. StatusOwner supplies the answers the
 * document passes on and keeps the calls it receives.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/Rpc.h"
#include "kolvane/AudioClipTextEvent.h"
#include "kolvane/CGTextEvent.h"
#include "kolvane/DorvGraphicTextEvent.h"
#include "kolvane/MCBreakSections.h"
#include "kolvane/MOSTextEvent.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/UserTextEvent.h"
#include "kolvane/VTRTextEvent.h"
#include "kolvane/VideoClipTextEvent.h"
#include "kolvane/support/MCScriptBuilder.h"
#include "support/RegistryFolder.h"

namespace {

// Characters from 0x80 up become '?', so two different non-ASCII texts of the same length can
// compare equal; the names compared here are plain ASCII.
std::string Narrow(const StringW& s) {
    std::string out;
    for (int i = 0; i < s.GetLength(); ++i)
        out += s[i] < 0x80 ? static_cast<char>(s[i]) : '?';
    return out;
}

// An owner that reports a status for every clip and records the status-list calls.
class StatusOwner : public TestOwner {
public:
    // With writes off the status is left untouched, so the test sees the value the document itself
    // had put there before asking.
    void GetClipStatus(GUID, eAudioClipEventStatus* status) override {
        if (writes)
            *status = static_cast<eAudioClipEventStatus>(3);
    }
    void UpdateAudioEventStatusList(int a, int b) override { calls.push_back({a, b}); }
    bool writes = true;
    std::vector<std::pair<int, int>> calls;
};

// The control code must be the first character, because it tells the document which kind of event
// to build from the rest.
template <class Event> StringW Item(WCHAR code, Event& event) {
    return StringW(code, 1) + event.GetData();
}

// The cell is emptied first, so the control becomes item 0 and the sole content. The entry is
// edited directly and not through its section, hence the UpdateIndex call afterwards.
void PutControl(MCScriptBuilder& b, int section, int column, int line, const StringW& s) {
    CMCEntry* entry = b.Section(section).GetEntryCreate(column, line);
    entry->Empty();
    entry->InsertItem(0, __mc_item_flags(), static_cast<const WCHAR*>(s));
    b.Section(section).UpdateIndex();
}

// The id is handed out so that a test can look up the very clip it placed; pass null when it does
// not matter.
StringW Audio(const WCHAR* name, GUID* id = nullptr) {
    CAudioClipTextEvent clip;
    clip.InitNewEvent();
    clip.SetConfigData(name, u"", u"", u"", u"");
    if (id != nullptr)
        *id = clip.GetAudioClipEventID();
    return Item(0xF309, clip);
}

// The type has to be set before Item takes the event's data, or the stored item would not carry
// it.
StringW Mos(const WCHAR* name, int type, StringW* id = nullptr) {
    CMOSTextEvent mos;
    mos.InitNewEvent();
    mos.SetConfigData(name, u"summary", u"<item></item>");
    mos.SetEventType(type);
    if (id != nullptr)
        mos.GetMOSTextEventUniqueIDAsString(*id);
    return Item(0xF311, mos);
}

// RemoveAll drops just the pointers, so the events are deleted before it. Afterwards the array is
// empty and can be filled again.
template <class Event> void DeleteAll(CTypedPtrArray<CPtrArray, Event*>& events) {
    for (INT_PTR i = 0; i < events.GetSize(); ++i)
        delete events[i];
    events.RemoveAll();
}

// The owner is declared before the builder that keeps its address. Members are destroyed in
// reverse order, so the builder goes first and its owner outlives it.
class MultiColumnTextEventsTest : public ::testing::Test {
protected:
    RegistryFolder registry;
    StatusOwner owner;
    MCScriptBuilder b{&owner};
};

TEST_F(MultiColumnTextEventsTest, EachListHoldsItsKindLeftOfTheScriptColumn) {
    b.AddSection();
    CCGTextEvent cg;
    cg.InitNewEvent(u"Deko", u"Name");
    CUserTextEvent user;
    user.InitNewEvent(u"Box", u"Style");
    CDorvGraphicTextEvent graphic;
    graphic.SetData(u"0000002A\nmore");
    CVTRTextEvent vtr;
    CVideoClipTextEvent video;
    const std::vector<StringW> items = {
        Item(0xF305, cg),      Item(0xF306, user), Item(0xF307, video), Item(0xF308, vtr),
        Item(0xF310, graphic), Mos(u"m", 0),       Audio(u"a"),
    };
    for (size_t i = 0; i < items.size(); ++i)
        PutControl(b, 0, 2, static_cast<int>(i), items[i]);
    PutControl(b, 0, 7, 9, Item(0xF305, cg)); // right of the script column
    // The page break takes section index 1, which is why the next text section is addressed as 2.
    b.doc.AppendSection(new CMCPageBreakSection(&b.doc));
    b.AddSection();
    PutControl(b, 2, 1, 0, Item(0xF305, cg));

    CTypedPtrArray<CPtrArray, CCGTextEvent*> cgs;
    b.doc.GetCaptionControlEvents(cgs);
    // Two of the three CG items count: column 2 of section 0 and column 1 of section 2. The one in
    // column 7 is left out, and the page break adds nothing.
    EXPECT_EQ(cgs.GetSize(), 2);
    CTypedPtrArray<CPtrArray, CUserTextEvent*> users;
    b.doc.GetUserControlEvents(users);
    CTypedPtrArray<CPtrArray, CVideoClipTextEvent*> videos;
    b.doc.GetVideoClipControlEvents(videos);
    CTypedPtrArray<CPtrArray, CVTRTextEvent*> vtrs;
    b.doc.GetVTRControlEvents(vtrs);
    CTypedPtrArray<CPtrArray, CDorvGraphicTextEvent*> graphics;
    b.doc.GetDorvGraphicControlEvents(graphics);
    CTypedPtrArray<CPtrArray, CMOSTextEvent*> moses;
    b.doc.GetMOSTextControlEvents(moses);
    CTypedPtrArray<CPtrArray, CAudioClipTextEvent*> clips;
    b.doc.GetAudioControlEvents(clips); // only the script column's
    EXPECT_EQ(users.GetSize(), 1);
    EXPECT_EQ(videos.GetSize(), 1);
    EXPECT_EQ(vtrs.GetSize(), 1);
    ASSERT_EQ(graphics.GetSize(), 1);
    // The id is the first line of the graphic's data read as hexadecimal: 0000002A gives 0x2A, and
    // the text after the line break plays no part.
    EXPECT_EQ(graphics[0]->GetControlID(), 0x2Au);
    ASSERT_EQ(moses.GetSize(), 1);
    EXPECT_EQ(Narrow(moses[0]->GetName()), "m");
    EXPECT_EQ(clips.GetSize(), 0);
    EXPECT_EQ(Narrow(cgs[0]->GetProfile()), "Deko");

    // A second call replaces the array's content; the first events stay the caller's.
    CCGTextEvent* first = cgs[0];
    // Both pointers are saved because the next call drops them from the array without deleting the
    // events.
    CCGTextEvent* second = cgs[1];
    b.doc.GetCaptionControlEvents(cgs);
    ASSERT_EQ(cgs.GetSize(), 2);
    // The old events are still allocated here, so a new one cannot have the same address. Deleting
    // them before the call could make this comparison fail by chance.
    EXPECT_NE(cgs[0], first);
    delete first;
    delete second;
    DeleteAll(cgs);
    DeleteAll(users);
    DeleteAll(videos);
    DeleteAll(vtrs);
    DeleteAll(graphics);
    DeleteAll(moses);
}

TEST_F(MultiColumnTextEventsTest, AudioClipsById) {
    // Without sections nothing is found.
    CTypedPtrArray<CPtrArray, CAudioClipTextEvent*> clips;
    b.doc.GetAudioControlEvents(clips);
    EXPECT_EQ(clips.GetSize(), 0);
    GUID id{};
    EXPECT_EQ(b.doc.GetFirstAudioEventID(id), 0);
    EXPECT_EQ(b.doc.GetAudioControlEvent(id), nullptr);

    b.AddSection();
    b.doc.AppendSection(new CMCPageBreakSection(&b.doc));
    b.AddSection();
    GUID first{}, second{}, left{};
    PutControl(b, 0, 6, 0, Audio(u"first", &first));
    PutControl(b, 2, 6, 3, Audio(u"second", &second));
    // This clip lies outside script column 6: the lists and the lookup by id must pass it over,
    // yet a search that starts in column 2 must find it.
    PutControl(b, 0, 2, 1, Audio(u"left", &left));

    b.doc.GetAudioControlEvents(clips);
    ASSERT_EQ(clips.GetSize(), 2);
    EXPECT_EQ(Narrow(clips[1]->GetClipName()), "second");
    DeleteAll(clips);

    CArray<StringW, const WCHAR*> ids;
    // Exactly two ids are expected below, so this entry has to be cleared away before the array is
    // filled.
    ids.Add(u"stale");
    b.doc.GetAudioControlEventIDs(ids);
    ASSERT_EQ(ids.GetSize(), 2);
    RPC_WSTR text = nullptr;
    ASSERT_EQ(UuidToStringW(&second, &text), RPC_S_OK);
    EXPECT_EQ(Narrow(ids[1]), Narrow(StringW(text)));
    // 32 hexadecimal digits and 4 hyphens make 36 characters, so the id is written without braces.
    EXPECT_EQ(ids[1].GetLength(), 36);
    RpcStringFreeW(&text);

    ASSERT_EQ(b.doc.GetFirstAudioEventID(id), 1);
    EXPECT_EQ(std::memcmp(&id, &first, sizeof id), 0);
    // From a line: every section from the first, from the line after it.
    ASSERT_EQ(b.doc.GetNextNearestAudioEventID(CMCCursor(2, 6, 0, 0), id), 1);
    EXPECT_EQ(std::memcmp(&id, &second, sizeof id), 0);
    id = GUID{};
    EXPECT_EQ(b.doc.GetNextNearestAudioEventID(CMCCursor(0, 6, 3, 0), id), 0);
    EXPECT_EQ(id.Data1, 0u);
    ASSERT_EQ(b.doc.GetNextNearestAudioEventID(CMCCursor(0, 2, -1, 0), id), 1);
    EXPECT_EQ(std::memcmp(&id, &left, sizeof id), 0);

    // By all sixteen bytes of the id.
    std::unique_ptr<CAudioClipTextEvent> found(b.doc.GetAudioControlEvent(second));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(Narrow(found->GetClipName()), "second");
    GUID near = second;
    // One bit of the last byte differs, so a comparison that stopped before the sixteenth byte
    // would wrongly find the second clip.
    near.Data4[7] ^= 1;
    EXPECT_EQ(b.doc.GetAudioControlEvent(near), nullptr);
    EXPECT_EQ(b.doc.GetAudioControlEvent(left), nullptr); // not in the script column
}

TEST_F(MultiColumnTextEventsTest, ClipStatusComesFromTheOwner) {
    EXPECT_EQ(static_cast<LONG>(b.doc.GetClipStatus(GUID{})), 3);
    owner.writes = false;
    // The owner wrote nothing this time, so 0 is the document's own starting value and not a
    // leftover of the 3 before.
    EXPECT_EQ(static_cast<LONG>(b.doc.GetClipStatus(GUID{})), 0);
    b.doc.UpdateAudioEventStatusList(4, -2);
    ASSERT_EQ(owner.calls.size(), 1u);
    EXPECT_EQ(owner.calls[0], std::make_pair(4, -2));
}

TEST_F(MultiColumnTextEventsTest, MOSItemsValidatedAndUpdated) {
    b.AddSection();
    StringW id;
    PutControl(b, 0, 1, 0, Mos(u"zero", 0, &id));
    PutControl(b, 0, 2, 1, Mos(u"three", 3));
    // A MOS item behind a line code: the line code stays when the item is rewritten.
    PutControl(b, 0, 1, 2, Mos(u"coded", 3));
    // The literal is split because c is a hexadecimal digit and would otherwise be read as part of
    // the escape.
    b.Section(0).GetEntry(1, 2)->InsertItem(0, __mc_item_flags(),
                                            u"\xF301"
                                            u"code");
    // Fetches the events anew on each call, so the result shows what the cells hold now and not
    // what earlier event objects held.
    auto types = [&]() {
        std::vector<int> out;
        CTypedPtrArray<CPtrArray, CMOSTextEvent*> moses;
        b.doc.GetMOSTextControlEvents(moses);
        for (INT_PTR i = 0; i < moses.GetSize(); ++i)
            out.push_back(moses[i]->GetEventType());
        DeleteAll(moses);
        return out;
    };
    // Just the item of type 0 has to change to 3 here. The same call again finds nothing to do and
    // returns 0.
    EXPECT_EQ(b.doc.ValidateMOSTextControlEvents(0, 1, 0, 1, 0), 1);
    EXPECT_EQ(types(), (std::vector<int>{3, 3, 3}));
    EXPECT_EQ(b.doc.ValidateMOSTextControlEvents(0, 1, 0, 1, 0), 0);
    // All three items change and the result is still 1, so it is a flag and not a count.
    EXPECT_EQ(b.doc.ValidateMOSTextControlEvents(1, 0, 0, 0, 0), 1);
    EXPECT_EQ(types(), (std::vector<int>{0, 0, 0}));
    const CMCEntry* coded = b.Section(0).GetEntry(1, 2);
    ASSERT_EQ(coded->GetCharCount(), 2);
    EXPECT_EQ(coded->Item(0).GetCode(), 0xF301);

    StringW upper = id;
    upper.MakeUpper();
    // An id without any letters would look the same in both cases, and the test would then say
    // nothing about case being ignored.
    ASSERT_NE(Narrow(upper), Narrow(id));
    EXPECT_EQ(b.doc.UpdateMosEvent(u"00000000-0000-0000-0000-000000000001", u"x", u"y", u"z"), 0);
    EXPECT_EQ(b.doc.UpdateMosEvent(upper, u"renamed", u"new summary", u"<item>1</item>"), 1);
    CTypedPtrArray<CPtrArray, CMOSTextEvent*> moses;
    b.doc.GetMOSTextControlEvents(moses);
    ASSERT_EQ(moses.GetSize(), 3);
    EXPECT_EQ(Narrow(moses[0]->GetName()), "renamed");
    EXPECT_EQ(Narrow(moses[1]->GetName()), "three");
    StringW after;
    moses[0]->GetMOSTextEventUniqueIDAsString(after);
    // The item was found by the upper-case id but keeps its own spelling, so the lookup text is
    // not written back.
    EXPECT_EQ(Narrow(after), Narrow(id));
    DeleteAll(moses);
}

} // namespace
