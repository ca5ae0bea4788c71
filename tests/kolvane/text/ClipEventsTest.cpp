/*
 * Tests the video clip and video tape events through their data strings, export strings and
 * display texts. Each event is filled by SetConfigData or SetData and then read back, with the
 * invalid timecode carried along to show that it survives as -1 and prints as dashes. The extended
 * export of a clip also depends on a lookup in a clip database, which a table-driven double stands
 * in for and records.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "kolvane/VTRTextEvent.h"
#include "kolvane/VideoClipTextEvent.h"
#include "kolvane/support/ClipDoubles.h"
#include "kolvane/support/RecordStreams.h"

namespace {

std::u16string Lines(const CArray<StringW, const WCHAR*>& lines) {
    std::u16string all;
    for (const StringW& line : lines)
        all += Str(line) + u"|";
    return all;
}

// Shared by both events' tests as the open end of a range.
const CTimecode kInvalid = CTimecode::MakeInvalid();

CVideoClipTextEvent ClipTwelve() {
    CVideoClipTextEvent event;
    event.SetConfigData(12, u"Clip", CTimecode(10, 0, 0, 0), kInvalid);
    return event;
}

} // namespace

TEST(VideoClipTextEvent, DataAndExportStrings) {
    CVideoClipTextEvent event = ClipTwelve();
    EXPECT_EQ(event.GetType(), eTextEventTypeVideoClip);
    // A timecode is written as one packed number with the hours in the top byte: 10 * 16777216 =
    // 167772160.
    EXPECT_EQ(Str(event.GetData()), u"12\nClip\n167772160\n-1");
    // The export puts the name before the id, the reverse of the data string, and opens and closes
    // with the same unit.
    EXPECT_EQ(Str(event.MakeExportServerString()), u"\uF307Clip\u0001"
                                                   u"12\u000110:00:00:00\u0001--:--:--:--\uF307");
    EXPECT_EQ(Str(event.MakeEditorDisplayString()), u"Clip");
    EXPECT_EQ(Str(event.GetTooltipString()),
              u"Video Clip\n  Clip\n  Start: 10:00:00:00\n  End:  --:--:--:--\n");

    // The invalid end survives the data string both ways.
    CVideoClipTextEvent back;
    back.SetData(u"12\nClip\n167772160\n-1");
    EXPECT_EQ(back.GetClipID(), 12);
    EXPECT_EQ(Str(back.GetStringClipName()), u"Clip");
    EXPECT_EQ(back.GetTimecodeStart(), CTimecode(10, 0, 0, 0));
    EXPECT_TRUE(back.GetTimecodeEnd() == kInvalid);

    // Too few fields change nothing; more are ignored.
    back.SetData(u"5\nOther\n0\n");
    EXPECT_EQ(back.GetClipID(), 12);
    back.SetData(u"5\nOther\n0\n0\nextra");
    EXPECT_EQ(back.GetClipID(), 5);

    CVideoClipTextEvent fresh;
    EXPECT_EQ(Str(fresh.GetData()), u"0\n\n0\n0");
    // A constructed event holds zeros, which are valid times; only InitNewEvent makes the id and
    // both timecodes -1.
    fresh.InitNewEvent();
    EXPECT_EQ(Str(fresh.GetData()), u"-1\n\n-1\n-1");
    EXPECT_EQ(fresh.GetAutomationLabel(), 0);
}

TEST(VideoClipTextEvent, ExtendedExportAsksTheClipDatabase) {
    const std::u16string plain = Str(ClipTwelve().MakeExportServerString());
    // The extension goes inside the closing unit, so that unit is cut off, U+0002 and the record
    // id 9 are added, and it is put back.
    const std::u16string extended = plain.substr(0, plain.size() - 1) + u"\u0002" + u"9\uF307";
    CVideoClipRecord dorv;
    dorv.SetFlags(0x1000);
    dorv.SetDorvRecordID(9);
    CVideoClipRecord notDorv = dorv;
    notDorv.SetFlags(0x40);

    // The id is appended only when the lookup gives a usable code and the record has flag 0x1000.
    // A queued mirror creation counts as usable; a not-found code does not, even with a flagged
    // record.
    struct Case {
        const CVideoClipRecord* record; // null: not in the table (code 4)
        resultCodeNumber code;
        std::u16string expected;
    } cases[] = {
        {&dorv, rcSuccess, extended},        {&dorv, rcMirrorCreationQueued, extended},
        {&dorv, rcVideoClipNotFound, plain}, {&notDorv, rcSuccess, plain},
        {nullptr, rcSuccess, plain},
    };
    for (const Case& c : cases) {
        CTableClipInterface clips;
        if (c.record)
            clips.Put(12, *c.record, c.code);
        EXPECT_EQ(Str(ClipTwelve().MakeExtendedExportServerString(&clips)), c.expected) << c.code;
        // The database is asked exactly once and for the clip's own id, also when the answer adds
        // nothing.
        EXPECT_EQ(clips.m_lookups, std::vector<DWORD>{12});
    }
    EXPECT_EQ(Str(ClipTwelve().MakeExtendedExportServerString(nullptr)), plain);
}

TEST(VTRTextEvent, DataExportAndDisplay) {
    CVTRTextEvent event;
    event.SetConfigData(u"T1", -1, eDCITapeFormatDV, CTimecode(0, 0, 10, 0), kInvalid);
    EXPECT_EQ(event.GetType(), eTextEventTypeVTR);
    // The format is a number here, 4, but a name in the export. The in point's seconds sit in the
    // second lowest byte: 10 * 256 = 2560.
    EXPECT_EQ(Str(event.GetData()), u"T1\n-1\n4\n2560\n-1");
    EXPECT_EQ(Str(event.MakeExportServerString()), u"\uF308T1\u0001-1\u0001"
                                                   u"DV\u000100:00:10:00\u0001--:--:--:--\uF308");
    CArray<StringW, const WCHAR*> lines;
    // This entry must be gone afterwards, because the call replaces the array's contents.
    lines.Add(u"stale");
    event.MakeVerboseEditorDisplayStringArray(lines);
    EXPECT_EQ(Lines(lines), u"T1|DV, Channel: -|@: 00:00:10:00 - --:--:--:--|");
    EXPECT_EQ(Str(event.GetTooltipString()), u"Video Tape\n  T1\n  Channel: \n  Format:    DV\n"
                                             u"  In:  00:00:10:00\n  Out: --:--:--:--\n");

    CVTRTextEvent back;
    back.SetData(u"T1\n-1\n4\n2560\n-1");
    EXPECT_EQ(Str(back.GetTapeID()), u"T1");
    EXPECT_EQ(back.GetTapeChannel(), -1);
    EXPECT_EQ(Str(back.GetStringTapeFormat()), u"DV");
    EXPECT_EQ(back.GetInPoint(), CTimecode(0, 0, 10, 0));
    EXPECT_TRUE(back.GetOutPoint() == kInvalid);
    back.SetData(u"T2\n3\n1\n0");
    EXPECT_EQ(Str(back.GetTapeID()), u"T1");

    back.SetData(u"T2\n3\n1\n0\n0");
    back.MakeVerboseEditorDisplayStringArray(lines);
    EXPECT_EQ(Lines(lines), u"T2|Beta SP, Channel: 3|@: 00:00:00:00 - 00:00:00:00|");
    EXPECT_NE(Str(back.GetTooltipString()).find(u"  Channel: 3\n"), std::u16string::npos);

    CVTRTextEvent fresh;
    fresh.InitNewEvent();
    EXPECT_EQ(Str(fresh.GetData()), u"\n-1\n0\n-1\n-1");
}

TEST(VTRTextEvent, FormatNames) {
    // 0, 7 and -1 check the values just outside the named range on both sides.
    struct Case {
        int format;
        std::u16string name;
    } cases[] = {{0, u"(unknown)"}, {1, u"Beta SP"},   {2, u"Beta SX"},
                 {3, u"VHS"},       {4, u"DV"},        {5, u"DVC"},
                 {6, u"XDCAM"},     {7, u"(unknown)"}, {-1, u"(unknown)"}};
    for (const Case& c : cases)
        EXPECT_EQ(Str(CVTRTextEvent::StringFromEnum(static_cast<eDCITapeFormat>(c.format))), c.name)
            << c.format;
}
