#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kolvane/CGTextEvent.h"
#include "kolvane/MCTextSection.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/support/MCScriptBuilder.h"
#include "support/RegistryFolder.h"

namespace {

std::string Show(const CMCCursor& c) {
    return std::to_string(c.section) + "," + std::to_string(c.column) + "," +
           std::to_string(c.line) + "," + std::to_string(c.offset);
}

std::string Narrow(const StringW& s) {
    std::string out;
    for (int i = 0; i < s.GetLength(); ++i)
        out += s[i] < 0x80 ? static_cast<char>(s[i]) : '?';
    return out;
}

class MCTextSectionSearchTest : public ::testing::Test {
protected:
    void SetUp() override { b.AddSection(); }

    RegistryFolder registry;
    TestOwner owner;
    MCScriptBuilder b{&owner};
};

// The script column (6) holds text over several lines, a presenter change and a marker;
// the camera column (2) holds a marker too.
TEST_F(MCTextSectionSearchTest, PatternsForwardAndBackward) {
    b.Put(0, 6, 0, u"Hello world[F100]");
    b.Put(0, 6, 1, u"good night[F100]");
    b.Put(0, 6, 2, u"{F300Anna}");
    b.Put(0, 6, 3, u"Hello again");
    b.Put(0, 2, 0, u"[F101]mark");
    b.Put(0, 6, 4, u"[F101]mark");
    CMCTextSection& s = b.Section(0);

    struct Row {
        std::u16string pattern;
        int matchCase;
        bool backward;
        CMCCursor from;
        std::string found; // "" for none, else position then "|" matchEnd
    };
    const CMCCursor start(0, 0, 0, 0);
    const std::vector<Row> rows = {
        // A match at the start position counts.
        {u"Hello", 1, false, CMCCursor(0, 6, 0, 0), "0,6,0,0|0,6,0,5"},
        {u"Hello", 1, false, CMCCursor(0, 6, 0, 1), "0,6,3,0|0,6,3,5"},
        // Backwards the start position itself is skipped.
        {u"Hello", 1, true, CMCCursor(0, 6, 3, 0), "0,6,0,0|0,6,0,5"},
        {u"Hello", 1, true, CMCCursor(0, 6, 0, 0), ""},
        {u"Hello", 1, true, CMCCursor(9, 0, 0, 0), "0,6,3,0|0,6,3,5"},
        // A hard return runs over into the next line; the end lies there.
        {u"world\xF100good", 1, false, start, "0,6,0,6|0,6,1,4"},
        {u"night\xF100", 1, false, start, "0,6,1,5|0,6,1,11"},
        // A marker starts a match in the script column only.
        {u"\xF101mark", 1, false, start, "0,6,4,0|0,6,4,5"},
        // Case-blind: an upper-case pattern finds lower-case text, a lower-case one
        // finds nothing.
        {u"HELLO WORLD", 0, false, start, "0,6,0,0|0,6,0,11"},
        {u"hello", 0, false, start, ""},
        {u"hello", 1, false, start, ""},
        // Presenter names compare without regard to case, whatever matchCase says.
        {u"\xF300"
         u"anna\xF300",
         1, false, start, "0,6,2,0|0,6,2,1"},
        {u"\xF300"
         u"ANNA\xF300HELLO",
         0, false, start, "0,6,2,0|0,6,3,5"},
        {u"\xF300"
         u"anna",
         1, false, start, ""},
        {u"\xF300", 1, true, start, ""},
        {u"", 1, false, start, ""},
    };
    for (const Row& row : rows) {
        CMCCursor position = row.from;
        CMCCursor end(-1, -1, -1, -1);
        const int found = row.backward ? s.FindPreviousString(row.pattern.c_str(), 0, row.matchCase,
                                                              position, end)
                                       : s.FindString(row.pattern.c_str(), 0, row.matchCase,
                                                      position, end, 0, CMCCursor());
        const std::string got = found ? Show(position) + "|" + Show(end) : "";
        EXPECT_EQ(got, row.found) << "row " << (&row - rows.data());
    }

    // Restricted to the script column, the camera column's marker is not even tried.
    CMCCursor position(0, 0, 0, 0), end;
    EXPECT_EQ(s.FindString(u"mark", 1, 1, position, end, 0, CMCCursor()), 1);
    EXPECT_EQ(Show(position), "0,6,4,1");
    // A limit before the match gives up.
    position = CMCCursor(0, 0, 0, 0);
    EXPECT_EQ(s.FindString(u"again", 1, 1, position, end, 1, CMCCursor(0, 6, 2, 0)), 0);
    position = CMCCursor(0, 0, 0, 0);
    EXPECT_EQ(s.FindString(u"again", 1, 1, position, end, 1, CMCCursor(0, 6, 3, 5)), 0);
    EXPECT_EQ(s.FindString(u"again", 1, 1, position, end, 1, CMCCursor(0, 6, 3, 6)), 1);
}

TEST_F(MCTextSectionSearchTest, SpellCheckWords) {
    CCGTextEvent cg;
    cg.InitNewEvent(u"Deko", u"Lower third");
    cg.GetFieldDataArray().Add(u"Joe Bloggs");
    cg.GetFieldDataArray().Add(u"Reporter");
    const StringW cgData = StringW(u"\xF305") + cg.GetData();
    b.Put(0, 6, 0, u"It's well-known");
    b.Section(0).GetEntryCreate(6, 1)->InsertItem(0, __mc_item_flags(), cgData);
    b.Put(0, 6, 2, u"end");
    CMCTextSection& s = b.Section(0);

    auto words = [&](int includeEventText) {
        std::vector<std::string> out;
        CMCCursor from(0, 0, 0, 0), wordStart, wordEnd;
        StringW word;
        int fromEvent = -1;
        while (
            s.GetNextSpellCheckWord(from, word, wordStart, wordEnd, includeEventText, fromEvent)) {
            out.push_back(Narrow(word) + "@" + std::to_string(wordStart.line) + ":" +
                          std::to_string(wordStart.offset) + "-" + std::to_string(wordEnd.offset) +
                          (fromEvent ? "e" : ""));
            from = wordEnd;
        }
        return out;
    };
    EXPECT_EQ(words(1),
              (std::vector<std::string>{"It's@0:0-4", "well@0:5-9", "known@0:10-15", "Joe@1:0-3e",
                                        "Bloggs@1:4-10e", "Reporter@1:11-19e", "end@2:0-3"}));
    // Without event text the event line is one control: no word.
    EXPECT_EQ(words(0),
              (std::vector<std::string>{"It's@0:0-4", "well@0:5-9", "known@0:10-15", "end@2:0-3"}));
    // A start inside a word skips the rest of it.
    CMCCursor wordStart, wordEnd;
    StringW word;
    int fromEvent = 0;
    ASSERT_EQ(
        s.GetNextSpellCheckWord(CMCCursor(0, 6, 0, 6), word, wordStart, wordEnd, 0, fromEvent), 1);
    EXPECT_EQ(Narrow(word), "known");
    // Columns that are not spell-checked are passed over.
    b.Section(0).GetLayout()->SetSpellChecked(6, 0);
    EXPECT_TRUE(words(1).empty());
}

TEST_F(MCTextSectionSearchTest, HitWordsBothWays) {
    b.Put(0, 6, 0, u"ab cd ef");
    b.Put(0, 7, 0, u"xy");
    b.Put(0, 6, 1, u"gh");
    CMCTextSection& s = b.Section(0);
    auto mark = [&](int column, int line, std::initializer_list<int> offsets) {
        for (int o : offsets)
            s.GetEntry(column, line)->Item(o).SetFlags(__mc_item_flags(MC_ITEM_SEARCH_HIT));
    };
    mark(6, 0, {3, 4, 6, 7});
    mark(7, 0, {0, 1});
    mark(6, 1, {0, 1});
    struct Row {
        bool backward;
        CMCCursor from;
        std::string found;
    };
    const std::vector<Row> rows = {
        {false, CMCCursor(0, 6, 0, 0), "0,6,0,3"},
        {false, CMCCursor(0, 6, 0, 3), "0,6,0,6"}, // the word under the cursor is skipped
        {false, CMCCursor(0, 6, 0, 6), "0,7,0,0"},
        {false, CMCCursor(0, 7, 0, 0), "0,6,1,0"},
        {false, CMCCursor(0, 6, 1, 0), ""},
        {false, CMCCursor(5, 0, 0, 0), "0,6,0,3"}, // another section: from the start
        {true, CMCCursor(0, 6, 1, 1), "0,7,0,0"},
        {true, CMCCursor(0, 7, 0, 1), "0,6,0,6"},
        {true, CMCCursor(0, 6, 0, 7), "0,6,0,3"}, // inside a word: the one before
        {true, CMCCursor(0, 6, 0, 5), "0,6,0,3"},
        {true, CMCCursor(0, 6, 0, 3), ""},
        {true, CMCCursor(5, 0, 0, 0), "0,6,1,0"}, // another section: from the end
    };
    for (const Row& row : rows) {
        CMCCursor position = row.from;
        const int found =
            row.backward ? s.FindPreviousHitWord(position) : s.FindNextHitWord(position);
        EXPECT_EQ(found ? Show(position) : "", row.found) << "row " << (&row - rows.data());
    }
}

TEST_F(MCTextSectionSearchTest, CameraCardsShotLinesAndControls) {
    b.Put(0, 1, 0,
          u"{F302\x0001"
          u"12}",
          true);
    b.Put(0, 6, 0, u"[F102]Shot");
    b.Put(0, 2, 1, u"{F320Cam 3\\nleft}");
    b.Put(0, 1, 2, u"{F320Cam 9\\n}");
    b.Put(0, 2, 3, u"4 wide", true);
    b.Put(0, 1, 4,
          u"{F302\x0001"
          u"13}",
          true);
    CMCTextSection& s = b.Section(0);

    auto cards = [&](int anyColumn, CMCCursor from) {
        std::vector<std::string> out;
        for (StringW card = s.FindNextCameraCard(from, anyColumn); !card.IsEmpty();
             card = s.FindNextCameraCard(from, anyColumn))
            out.push_back(Narrow(card) + "@" + Show(from));
        return out;
    };
    EXPECT_EQ(cards(0, CMCCursor(0, 0, -1, 0)),
              (std::vector<std::string>{"Cam 3@0,2,1,0", "4@0,2,3,0"}));
    EXPECT_EQ(cards(1, CMCCursor(0, 0, 1, 0)), (std::vector<std::string>{"Cam 9@0,1,2,0"}));

    // Shot lines in the shot column (the first one left of the script column).
    int line = -1;
    EXPECT_EQ(Narrow(s.FindNextShotLine(line)), "12");
    EXPECT_EQ(line, 0);
    EXPECT_EQ(Narrow(s.FindNextShotLine(line)), "13");
    EXPECT_EQ(line, 4);
    EXPECT_TRUE(s.FindNextShotLine(line).IsEmpty());

    // With only one column left of the script column there is no camera column.
    CMCLayout narrow = SingleSpacedLayout();
    narrow.EnableColumn(1, 0);
    CMCTextSection& other = b.AddSection(narrow);
    b.Put(1, 2, 1, u"{F320Cam 3\\nleft}");
    CMCCursor from(1, 0, -1, 0);
    EXPECT_TRUE(other.FindNextCameraCard(from, 0).IsEmpty());
    EXPECT_FALSE(other.FindNextCameraCard(from, 1).IsEmpty());

    // A layout without columns left of the script column has no shot column here.
    CMCLayout right = SingleSpacedLayout();
    right.EnableColumn(1, 0);
    right.EnableColumn(2, 0);
    CMCTextSection& noShots = b.AddSection(right);
    b.Put(2, 6, 0,
          u"{F302\x0001"
          u"7}",
          true);
    line = -1;
    EXPECT_TRUE(noShots.FindNextShotLine(line).IsEmpty());
}

TEST_F(MCTextSectionSearchTest, ControlSearchesStayLeftOfTheScriptColumn) {
    b.Put(0, 1, 1, u"{F305cg one}");
    b.Put(0, 7, 2, u"{F305cg right}");
    b.Put(0, 2, 3, u"[F305]simple");
    b.Put(0, 2, 4, u"x{F305cg two}");
    b.Put(0, 6, 5, u"{F309clip}");
    // Left of the last one found on the next line, and right of it on its own line.
    b.Put(0, 1, 5, u"{F305cg three}");
    b.Put(0, 2, 5, u"{F305cg four}");
    CMCTextSection& s = b.Section(0);
    std::vector<std::string> found;
    CMCCursor position(0, 0, -1, 0);
    StringW text;
    while (s.FindNextCaptionControl(position, text))
        found.push_back(Narrow(text) + "@" + Show(position));
    EXPECT_EQ(found, (std::vector<std::string>{"cg one@0,1,1,0", "cg two@0,2,4,1",
                                               "cg three@0,1,5,0", "cg four@0,2,5,0"}));
    position = CMCCursor(0, 6, -1, 0);
    ASSERT_EQ(s.FindNextAudioClipControl(position, text, 0xF309), 1);
    EXPECT_EQ(Narrow(text) + "@" + Show(position), "clip@0,6,5,0");
    EXPECT_EQ(s.FindNextAudioClipControl(position, text, 0xF309), 0);
    position = CMCCursor(0, 3, -1, 0); // a column the layout does not enable
    EXPECT_EQ(s.FindNextAudioClipControl(position, text, 0xF309), 0);
}

} // namespace
