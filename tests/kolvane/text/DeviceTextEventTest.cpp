/*
 * Covers the events that drive devices: stand, slide, marker and graphic, plus the type and class
 * identity of these and other kinds. Most checks feed SetData a string and compare what GetData,
 * the getters or the export string then give. The positional kinds take a string only with the
 * exact field count and otherwise keep their state, so the tests load known values first and look
 * for them after a rejected string. The graphic event instead keeps its text whole and derives an
 * id from its start.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/Rpc.h"
#include "kolvane/CGTextEvent.h"
#include "kolvane/DorvGraphicTextEvent.h"
#include "kolvane/ExtMarkerTextEvent.h"
#include "kolvane/MOSTextEvent.h"
#include "kolvane/PowerPointTextEvent.h"
#include "kolvane/TR55TextEvent.h"
#include "kolvane/UserTextEvent.h"
#include "kolvane/support/RecordStreams.h"

namespace {

// UuidToStringW allocates the text, so it is copied before RpcStringFreeW releases it.
std::u16string UuidText(const GUID& id) {
    RPC_WSTR text = nullptr;
    UuidToStringW(&id, &text);
    std::u16string out(text);
    RpcStringFreeW(&text);
    return out;
}

struct Marker {
    UINT key;
    bool first, second, third;
    std::u16string comment;
    bool operator==(const Marker&) const = default;
};

// Gathers the key, the three flags and the comment into one value, so a single comparison shows
// that a rejected string changed none of them.
Marker Read(const CExtMarkerTextEvent& event) {
    Marker m{event.GetVirtualKey(), false, false, false, Str(event.GetComment())};
    event.GetKeyModifiers(m.first, m.second, m.third);
    return m;
}

} // namespace

TEST(TextEventKinds, EachKindHasItsClassTypeAndRuntimeClass) {
    struct Case {
        std::function<CTextEvent*()> make;
        eTextEventType type;
        const char16_t* classId;
        const char* runtimeClass;
    };
    const Case cases[] = {
        {[] { return new CCGTextEvent; }, eTextEventTypeCG, u"d0b0bbbc-203f-11d2-9646-00aa00acc8db",
         "CCGTextEvent"},
        {[] { return new CTR55TextEvent; }, eTextEventTypeTR55,
         u"2942e943-1db9-11d1-9e74-00aa00acc8db", "CTR55TextEvent"},
        {[] { return new CPowerPointTextEvent; }, eTextEventTypePowerPoint,
         u"2942e944-1db9-11d1-9e74-00aa00acc8db", "CPowerPointTextEvent"},
        {[] { return new CUserTextEvent; }, eTextEventTypeUser,
         u"1829b7e0-aca9-11d2-b13b-00c04f675d54", "CUserTextEvent"},
        {[] { return new CDorvGraphicTextEvent; }, eTextEventTypeDorvGraphic,
         u"faa259d7-c58f-45ef-b34a-b94938f0412c", "CDorvGraphicTextEvent"},
        {[] { return new CMOSTextEvent; }, eTextEventTypeMOS,
         u"7026d98b-1002-42a3-bf25-5c9968e8f377", "CMOSTextEvent"},
        {[] { return new CExtMarkerTextEvent; }, eTextEventTypeExtMarker,
         u"dbd18ca4-55b8-475b-87f3-7f153d358103", "CExtMarkerTextEvent"},
    };
    for (const auto& c : cases) {
        // Deleted through the base, as lists do.
        std::unique_ptr<CTextEvent> event(c.make());
        EXPECT_EQ(event->GetType(), c.type) << c.runtimeClass;
        EXPECT_EQ(UuidText(event->GetClassID()), c.classId) << c.runtimeClass;
        EXPECT_STREQ(event->GetRuntimeClass()->m_lpszClassName, c.runtimeClass);
        EXPECT_TRUE(event->IsKindOf(RUNTIME_CLASS(CTextEvent))) << c.runtimeClass;
    }
}

TEST(StandTextEvent, ReadsThreeFieldsWithANumberAndALetter) {
    CTR55TextEvent stand;
    // Three empty-handed fields: the number is written as 0, and an unset letter adds no
    // character.
    EXPECT_EQ(Str(stand.GetData()), u"\n\n0");
    // The third field packs two values, the digit 7 and the letter B, which the export and the
    // tooltip show apart.
    stand.SetData(u"P\nX\n7B");
    EXPECT_EQ(Str(stand.GetData()), u"P\nX\n7B");
    EXPECT_EQ(Str(stand.GetComment()), u"X");
    EXPECT_EQ(Str(stand.GetStringStand()), u"7");
    // The literal is split because a \x escape takes every hexadecimal digit that follows, and B
    // would become part of the separator. The export moves the letter ahead of the number and the
    // comment to the end.
    EXPECT_EQ(Str(stand.MakeExportServerString()), u"\xF304P\x0001"
                                                   u"B\x0001"
                                                   u"7\x0001X\xF304");
    EXPECT_EQ(Str(stand.GetTooltipString()),
              u"TR55 Stand.\n  Profile:: P\n  Comment:: X\n  Stand::   7. \n  Command:: B");

    // A third field of one character, or another field count, changes nothing.
    for (const WCHAR* data : {u"Q\nY\n8", u"Q\nY", u"Q\nY\n8C\nmore", u"", u"Q\nY\n8C\n\n"}) {
        // The last string has four fields, since its second closing line feed ends an empty one.
        stand.SetData(data);
        EXPECT_EQ(Str(stand.GetData()), u"P\nX\n7B") << Str(StringW(data)).size();
    }

    // Only one digit reads back: '<' stands 12 above '0', written as 12, read as 1 and '2'.
    stand.SetData(u"P\nX\n<A");
    EXPECT_EQ(Str(stand.GetStringStand()), u"12");
    EXPECT_EQ(Str(stand.GetData()), u"P\nX\n12A");
    CTR55TextEvent back;
    back.SetData(stand.GetData());
    EXPECT_EQ(Str(back.GetStringStand()), u"1");
    EXPECT_EQ(Str(back.GetData()), u"P\nX\n12");
    EXPECT_EQ(Str(back.MakeExportServerString()), u"\xF304P\x0001"
                                                  u"2\x0001"
                                                  u"1\x0001X\xF304");
}

TEST(PowerPointTextEvent, ReadsExactlyThreeFieldsAndExportsTheCommandFirst) {
    CPowerPointTextEvent slide;
    slide.SetData(u"P\nC\nNext");
    EXPECT_EQ(Str(slide.GetData()), u"P\nC\nNext");
    EXPECT_EQ(Str(slide.GetComment()), u"C");
    StringW command;
    slide.GetConfigData(command);
    EXPECT_EQ(Str(command), u"Next");
    // The command, last in the data string, comes before the comment here.
    EXPECT_EQ(Str(slide.MakeExportServerString()), u"\xF303P\x0001Next\x0001"
                                                   u"C\xF303");
    EXPECT_EQ(Str(slide.GetTooltipString()),
              u"Powerpoint Slide.\n  Profile:: P\n  Comment:: C\n  Command:: Next");

    // Two, four and no fields are refused alike, with the earlier slide kept.
    for (const WCHAR* data : {u"a\nb", u"a\nb\nc\nd", u""}) {
        slide.SetData(data);
        EXPECT_EQ(Str(slide.GetData()), u"P\nC\nNext");
    }
}

TEST(ExtMarkerTextEvent, KeyAndModifiersInHexadecimal) {
    CExtMarkerTextEvent marker;
    marker.InitNewEvent(27, true, false, true, u"Go");
    // Both numbers are eight hexadecimal digits: 27 is 1B, and the first and third flags add up to
    // 1 + 4 = 5.
    EXPECT_EQ(Str(marker.GetData()), u"0000001B\n00000005\nGo");

    struct Case {
        const WCHAR* data;
        Marker expected; // from key 27 with the first and third flags and comment Go
    };
    // A number field is checked for its length of eight, not for its digits. Neither a blank, a
    // sign nor a 0x prefix is skipped: 0x000010 stops at the x and gives 0, and 12G45678 gives
    // 0x12.
    const Case cases[] = {
        {u"0000ABCD\n00000002\nNext", {0xABCD, false, true, false, u"Next"}},
        {u"ffffffff\n00000007\n\n", {0xFFFFFFFF, true, true, true, u""}},
        // Reading stops at the first character that is not a hexadecimal digit.
        {u"12G45678\n 0000001\nx", {0x12, false, false, false, u"x"}},
        {u"0x000010\n-0000001\nx", {0, false, false, false, u"x"}},
        // A key field of 7 characters, or another field count: ignored.
        {u"000001B\n00000005\nNo", {27, true, false, true, u"Go"}},
        {u"0000001C\n00000005", {27, true, false, true, u"Go"}},
        {u"0000001C\n00000005\na\nb", {27, true, false, true, u"Go"}},
    };
    int row = 0;
    for (const auto& c : cases) {
        CExtMarkerTextEvent event;
        // Key, flags and comment all start out different from zero or empty, so a row that is
        // ignored can be told from one that resets the event.
        event.InitNewEvent(27, true, false, true, u"Go");
        event.SetData(c.data);
        EXPECT_EQ(Read(event), c.expected) << "case " << row;
        ++row;
    }
}

TEST(ExtMarkerTextEvent, DataStringKeepsTheMarkerWhateverTheCommentHolds) {
    struct Case {
        const WCHAR* comment;
        std::u16string data;
        std::u16string readBack;
    };
    const Case cases[] = {
        {u"two\nlines", u"0000001B\n00000005\ntwolines", u"twolines"},
        {u"end\xF312here", u"0000001B\n00000005\nendhere", u"endhere"},
        // An empty comment closes with a line feed, so the marker still has three fields.
        {u"", u"0000001B\n00000005\n\n", u""},
        {u"\n", u"0000001B\n00000005\n\n", u""},
    };
    for (const auto& c : cases) {
        CExtMarkerTextEvent marker;
        marker.InitNewEvent(27, true, false, true, c.comment);
        EXPECT_EQ(Str(marker.GetData()), c.data);
        // Line feeds and control units are taken out only of the written copy; the event still
        // returns its comment unchanged.
        EXPECT_EQ(Str(marker.GetComment()), Str(StringW(c.comment)));
        CExtMarkerTextEvent back;
        back.SetData(marker.GetData());
        EXPECT_EQ(Read(back), (Marker{27, true, false, true, c.readBack}));
    }

    // The same for the stand and PowerPoint events, whose fields are all positional.
    CPowerPointTextEvent slide;
    slide.SetData(u"P\nC\nNext");
    // Replaces Next by an empty command, which counts as a third field because a line feed closes
    // it.
    slide.SetData(u"P\nC\n\n");
    EXPECT_EQ(Str(slide.GetData()), u"P\nC\n\n");
    CPowerPointTextEvent slideBack;
    slideBack.SetData(slide.GetData());
    // The two adjacent separators enclose the empty command, so the comment keeps its place.
    EXPECT_EQ(Str(slideBack.MakeExportServerString()), u"\xF303P\x0001\x0001"
                                                       u"C\xF303");
}

TEST(DorvGraphicTextEvent, KeepsItsDataWholeAndReadsTheControlId) {
    struct Case {
        const WCHAR* data;
        DWORD controlId;
        std::u16string written;
    };
    // The id comes from at most eight leading hexadecimal digits and ends at the first other
    // character: 123456789 gives 0x12345678, and 12 before a line feed gives 0x12. Text without
    // such a start gives 0 and is still kept. In the last row the control unit ends the id at
    // 0xAB, although the written text joins both halves.
    const Case cases[] = {
        {u"0000ABCDxyz", 0xABCD, u"0000ABCDxyz"},
        {u"zz", 0, u"zz"},
        {u"", 0, u""},
        {u"1f", 0x1F, u"1f"},
        {u"123456789", 0x12345678, u"123456789"},
        {u"12\n34\n", 0x12, u"12\n34\n"},
        {u"AB\xF310"
         u"CD",
         0xAB, u"ABCD"},
    };
    for (const auto& c : cases) {
        CDorvGraphicTextEvent graphic;
        graphic.SetData(c.data);
        EXPECT_EQ(graphic.GetControlID(), c.controlId);
        EXPECT_EQ(Str(graphic.GetData()), c.written);
    }
}
