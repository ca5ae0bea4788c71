/*
 * Checks what a text section gives out about its contents: archive words, automation events,
 * descriptions by shot and camera, padded text, and the renewal of event ids in a copied document.
 * A builder places text or controls by section, column and line, and the section or document is
 * then asked to collect them. Shot information ends up in a helper that the test fills with shot
 * numbers beforehand, and the answers are turned into plain strings for comparison.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kolvane/AudioClipTextEvent.h"
#include "kolvane/CGTextEvent.h"
#include "kolvane/MCBreakSections.h"
#include "kolvane/MCShotInfoHelper.h"
#include "kolvane/MCTextSection.h"
#include "kolvane/MOSTextEvent.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/TextEventList.h"
#include "kolvane/support/MCScriptBuilder.h"
#include "support/RegistryFolder.h"

namespace {

// Shows the control code F300 as "^" and other characters from 0x80 up as "?", so expected values
// can be written as plain text.
std::string Narrow(const StringW& s) {
    std::string out;
    for (int i = 0; i < s.GetLength(); ++i)
        out += s[i] == 0xF300 ? '^' : s[i] < 0x80 ? static_cast<char>(s[i]) : '?';
    return out;
}

// Puts the control code in front of the event data. Only the given values become field data; the
// two names passed to InitNewEvent do not come back as archive words.
std::u16string CGData(std::initializer_list<const WCHAR*> values) {
    CCGTextEvent cg;
    cg.InitNewEvent(u"Deko", u"Lower third");
    for (const WCHAR* v : values)
        cg.GetFieldDataArray().Add(v);
    const StringW data = StringW(u"\xF305") + cg.GetData();
    return std::u16string(static_cast<const WCHAR*>(data));
}

// An item string of a new MOS item or audio clip (each with an id of its own).
std::u16string MOSData(const WCHAR* name) {
    CMOSTextEvent mos;
    mos.InitNewEvent();
    mos.SetConfigData(name, u"summary", u"<item></item>");
    const StringW data = StringW(u"\xF311") + mos.GetData();
    return std::u16string(static_cast<const WCHAR*>(data));
}

std::u16string AudioData(const WCHAR* name) {
    CAudioClipTextEvent clip;
    clip.InitNewEvent();
    clip.SetConfigData(name, u"", u"", u"", u"");
    const StringW data = StringW(u"\xF309") + clip.GetData();
    return std::u16string(static_cast<const WCHAR*>(data));
}

// Puts a complex control (code and data, as a string) alone in an entry.
void PutControl(MCScriptBuilder& b, int section, int column, int line, const std::u16string& s) {
    // Empties the entry first, so the control is item 0. The item goes into the entry directly, so
    // the section's index is updated afterwards.
    CMCEntry* entry = b.Section(section).GetEntryCreate(column, line);
    entry->Empty();
    entry->InsertItem(0, __mc_item_flags(), s.c_str());
    b.Section(section).UpdateIndex();
}

std::string FirstItem(CMCTextSection& s, int column, int line) {
    return Narrow(s.GetEntry(column, line)->Item(0).GetString());
}

class MCTextSectionEventsTest : public ::testing::Test {
protected:
    RegistryFolder registry;
    TestOwner owner;
    MCScriptBuilder b{&owner};
};

TEST_F(MCTextSectionEventsTest, ArchiveWords) {
    b.AddSection();
    b.Put(0, 6, 0, u"Good-evening, Kate");
    b.Put(0, 6, 1, u"{F300Anna Smith}");
    PutControl(b, 0, 1, 2, CGData({u"Joe Bloggs", u"Reporter"}));
    CArray<StringW, const WCHAR*> words;
    CArray<CMCCursor, CMCCursor&> positions;
    // Both arrays start with one entry, to show that the call appends. They run in parallel, word
    // i belonging to position i, so they must start at the same length.
    words.Add(u"kept");
    CMCCursor kept;
    positions.Add(kept);
    b.Section(0).GenerateArchiveWordList(words, positions);
    std::vector<std::string> got;
    for (INT_PTR i = 0; i < words.GetSize(); ++i)
        got.push_back(Narrow(words[i]) + "@" + std::to_string(positions[i].column) + ":" +
                      std::to_string(positions[i].line) + ":" +
                      std::to_string(positions[i].offset));
    // Punctuation splits words, and the offset is where a word starts in the plain text: "Good" at
    // 0, the hyphen at 4, "evening" at 5, "Kate" at 14. Words out of a control take the control's
    // own offset, here 0, and those of the F300 control each carry its code in front.
    EXPECT_EQ(got, (std::vector<std::string>{"kept@0:0:0", "Good@6:0:0", "evening@6:0:5",
                                             "Kate@6:0:14", "^Anna@6:1:0", "^Smith@6:1:0",
                                             "Joe@1:2:0", "Bloggs@1:2:0", "Reporter@1:2:0"}));
}

TEST_F(MCTextSectionEventsTest, AutomationEventsWithTheirPositions) {
    b.AddSection();
    b.doc.AppendSection(new CMCPageBreakSection(&b.doc));
    b.AddSection();
    PutControl(b, 2, 1, 6, CGData({u"x"}));
    b.Put(2, 6, 7, u"ab{F309}"); // an automation item with data, not first in its line
    CTextEventList events;
    b.doc.GetAutomationEvents(events);
    b.doc.GetAutomationEvents(events); // appends
    ASSERT_EQ(events.GetCount(), 4);
    EXPECT_EQ(events.GetPosition(0), 0x0002000600010000ULL);
    EXPECT_NE(dynamic_cast<CCGTextEvent*>(events.GetEvent(0)), nullptr);
    EXPECT_EQ(events.GetPosition(1), 0x0002000700060002ULL);
    EXPECT_NE(dynamic_cast<CAudioClipTextEvent*>(events.GetEvent(1)), nullptr);
    EXPECT_EQ(events.GetPosition(2), events.GetPosition(0));
}

TEST_F(MCTextSectionEventsTest, ShotDescriptionsByCameraPrefix) {
    b.AddSection();
    // Sets up a shot line: the number in column 1 and the camera list in column 2, both locked by
    // the last argument, and [F102] in column 6, not locked.
    auto shot = [&](int line, const char16_t* number, const std::u16string& cameras) {
        b.Put(0, 1, line, u"{F302\x0001" + std::u16string(number) + u"}", true);
        b.Put(0, 6, line, u"[F102]");
        b.Put(0, 2, line, cameras, true);
    };
    shot(0, u"1", u" 1,2 ");
    b.Put(0, 2, 1, u"1:  wide shot");
    b.Put(0, 2, 2, u"close up");
    b.Put(0, 2, 3, u" ");
    b.Put(0, 2, 4, u"2: reverse");
    b.Put(0, 2, 5, u"");
    b.Put(0, 2, 6, u" ");
    b.Put(0, 2, 7, u"3: never");
    shot(10, u"2", u"1");
    b.Put(0, 2, 11, u"1: a");
    b.Put(0, 2, 13, u"no prefix");
    b.Put(0, 2, 14, u"2: b");
    shot(20, u"3", u"A, B");
    b.Put(0, 2, 21, u"1: c");

    CMCShotInfoHelper info;
    for (const WCHAR* s : {u"1", u"2", u"3"})
        info.AddShot(s, 0);
    CMCTextSection& s = b.Section(0);
    for (int line : {0, 10, 20})
        EXPECT_TRUE(s.CollectShotInformation(&info, line,
                                             line == 0    ? u"1"
                                             : line == 10 ? u"2"
                                                          : u"3",
                                             0)
                        .Success());

    auto lines = [&](const WCHAR* shotNo, const WCHAR* camera) {
        std::vector<std::string> out;
        for (int i = 0; i < info.GetNumberOfDescriptionLines(shotNo, camera); ++i) {
            __mc_direction_state dir;
            const CMCEntry* e = info.GetDescriptionEntry(shotNo, camera, i, dir);
            // A counted line without an entry shows as "-", so the one empty line of a listed
            // camera would not go unnoticed.
            out.push_back(e != nullptr ? Narrow(StringW(Codes(e->GetArray()).c_str())) : "-");
        }
        return out;
    };
    EXPECT_EQ(lines(u"1", u"1"), (std::vector<std::string>{"wide shot", "close up"}));
    EXPECT_EQ(lines(u"1", u"2"), (std::vector<std::string>{"reverse"}));
    EXPECT_EQ(lines(u"1", u"3"), (std::vector<std::string>{}));
    EXPECT_EQ(Narrow(info.GetPositionForCamera(u"1", u"2")), "");
    // The answer is shot 1 itself: the search begins at the given shot, not after it.
    StringW next;
    info.GetNextShotNoForCamera(u"1", u"2", next);
    EXPECT_EQ(Narrow(next), "1");
    // A line without a prefix right after a gap ends the collection.
    EXPECT_EQ(lines(u"2", u"1"), (std::vector<std::string>{"a"}));
    EXPECT_EQ(lines(u"2", u"2"), (std::vector<std::string>{}));
    // Cameras that do not start with a digit: nothing collected, success all the same.
    EXPECT_EQ(lines(u"3", u"1"), (std::vector<std::string>{}));
    CArray<StringW, const WCHAR*> cameras;
    cameras.Add(u"A");
    info.Empty();
    info.AddShot(u"3", 0);
    EXPECT_TRUE(s.CollectShotInformation(&info, 20, u"3", 0).Success());
    EXPECT_EQ(info.InformationExistsForCameras(cameras), 0);
    EXPECT_EQ(info.GetNumberOfDescriptionLines(u"3", u"1"), 0);

    // The shot column's entry must be a locked one.
    EXPECT_EQ(s.CollectShotInformation(&info, 1, u"3", 0).GetCode(), rcBugCheck);
    b.Put(0, 1, 22,
          u"{F302\x0001"
          u"4}");
    EXPECT_EQ(s.CollectShotInformation(&info, 22, u"3", 0).GetCode(), rcBugCheck);
    // With camera controls, a camera column needs a camera card on the shot line.
    EXPECT_TRUE(s.CollectShotInformation(&info, 0, u"3", 1).Success());
}

TEST_F(MCTextSectionEventsTest, CameraCardsAndListedCameras) {
    b.AddSection();
    // The number stands in a literal of its own, because a hex escape takes in every hex digit
    // after it and "\x00015" would be a single character.
    b.Put(0, 1, 0,
          u"{F302\x0001"
          u"5}",
          true);
    b.Put(0, 2, 0,
          u"{F320"
          u"2\\nleft}");
    // Two gaps end the lines by prefix at once; the card's lines follow.
    b.Put(0, 2, 1, u"");
    b.Put(0, 2, 2, u" ");
    b.Put(0, 2, 3,
          u"{F320"
          u"3\\nright}");
    b.Put(0, 2, 4, u"pan up");
    b.Put(0, 2, 5, u"");
    b.Put(0, 2, 6, u"not on a card");
    b.Put(0, 7, 4, u"{F322,1\\nfor all}");
    b.Put(0, 1, 8,
          u"{F302\x0001"
          u"6}",
          true);
    CMCShotInfoHelper info;
    info.AddShot(u"5", 0);
    ASSERT_TRUE(b.Section(0).CollectShotInformation(&info, 0, u"5", 1).Success());
    EXPECT_EQ(Narrow(info.GetPositionForCamera(u"5", u"2")), "left");
    EXPECT_EQ(info.GetNumberOfDescriptionLines(u"5", u"3"), 1);
    EXPECT_EQ(info.GetNumberOfDescriptionLines(u"5", u"1"), 1);
    // Camera 2 is listed: the lines for every camera come first.
    EXPECT_EQ(info.GetNumberOfDescriptionLines(u"5", u"2"), 1);
    __mc_direction_state dir;
    const CMCEntry* first = info.GetDescriptionEntry(u"5", u"2", 0, dir);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->ContainsControl(0xF322));
}

// The shot column of the collection is the first enabled column, also when it is the
// script column itself (the searches find no shot column in such a layout).
TEST_F(MCTextSectionEventsTest, ShotColumnIsTheFirstEnabledColumn) {
    CMCLayout layout = SingleSpacedLayout();
    layout.EnableColumn(1, 0);
    layout.EnableColumn(2, 0);
    b.AddSection(layout);
    // With columns 1 and 2 off, column 6 takes the shot's place and column 7 holds both the camera
    // list "4" and the line with its prefix.
    b.Put(0, 6, 0, u"[F102]shot", true);
    b.Put(0, 7, 0, u"4");
    b.Put(0, 7, 1, u"4: close");
    CMCShotInfoHelper info;
    info.AddShot(u"9", 0);
    ASSERT_TRUE(b.Section(0).CollectShotInformation(&info, 0, u"9", 0).Success());
    EXPECT_EQ(info.GetNumberOfDescriptionLines(u"9", u"4"), 1);
    int line = -1;
    EXPECT_TRUE(b.Section(0).FindNextShotLine(line).IsEmpty());
}

TEST_F(MCTextSectionEventsTest, EventIdsRenewedByColumn) {
    b.AddSection();
    PutControl(b, 0, 2, 0, MOSData(u"left"));
    PutControl(b, 0, 6, 1, MOSData(u"script"));
    PutControl(b, 0, 6, 2, AudioData(u"script clip"));
    PutControl(b, 0, 2, 3, AudioData(u"left clip"));
    // A MOS item behind plain text in its line.
    b.Put(0, 1, 4, u"x");
    b.Section(0).GetEntry(1, 4)->InsertItem(1, __mc_item_flags(), MOSData(u"late").c_str());
    // The source stays untouched, so a difference between the two shows a renewed id. The caller
    // owns the copy.
    std::unique_ptr<CMultiColumnText> copy(static_cast<CMultiColumnText*>(b.doc.CreateCopy()));
    auto& source = b.Section(0);
    auto& target = *static_cast<CMCTextSection*>(copy->GetSection(0));

    copy->MakeMOSTextEventIDsUnique();
    // MOS items are renewed in columns 1 and 2, also behind plain text, but not in column 6. Audio
    // clips go the other way round, renewed in column 6 but not in column 2, and the MOS call
    // leaves the clip in column 6 as it was.
    EXPECT_NE(FirstItem(target, 2, 0), FirstItem(source, 2, 0));
    EXPECT_EQ(FirstItem(target, 6, 1), FirstItem(source, 6, 1));
    EXPECT_NE(Narrow(target.GetEntry(1, 4)->Item(1).GetString()),
              Narrow(source.GetEntry(1, 4)->Item(1).GetString()));
    EXPECT_EQ(FirstItem(target, 6, 2), FirstItem(source, 6, 2));

    copy->MakeAudioClipEventIDsUnique();
    EXPECT_NE(FirstItem(target, 6, 2), FirstItem(source, 6, 2));
    EXPECT_EQ(FirstItem(target, 2, 3), FirstItem(source, 2, 3));
    // Only the id changed: the clip's name is kept.
    CAudioClipTextEvent clip;
    // The item string starts with its control code; + 1 skips it, since SetData takes the data
    // alone.
    clip.SetData(target.GetEntry(6, 2)->Item(0).GetString() + 1);
    EXPECT_EQ(Narrow(clip.GetClipName()), "script clip");
}

TEST_F(MCTextSectionEventsTest, PaddedTextOfEveryColumn) {
    b.AddSection();
    b.Put(0, 6, 0, u"ab");
    StringW text;
    bool found = false;
    // The return value is 1 although "zz" is not in the text; the match is reported through found.
    EXPECT_EQ(b.Section(0).GetAsPaddedStringAndMatchAC(text, u"zz", found, 0), 1);
    int separators = 0;
    for (int i = 0; i < text.GetLength(); ++i)
        separators += text[i] == 1 ? 1 : 0;
    // Only column 6 has text, yet four separators appear, so empty columns keep their place.
    EXPECT_EQ(separators, 4);
    EXPECT_NE(text.Find(u"ab"), -1);
    EXPECT_FALSE(found);
    // A break section answers a line end.
    CMCPageBreakSection page(&b.doc);
    StringW breakText;
    EXPECT_EQ(page.GetAsPaddedStringAndMatchAC(breakText, u"zz", found, 0), 1);
    EXPECT_EQ(Narrow(breakText), "\r\n");
}

} // namespace
