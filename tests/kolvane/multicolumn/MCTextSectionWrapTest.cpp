#include <gtest/gtest.h>

#include <string>

#include "kolvane/MCScriptDraw.h"

#include "TextSectionFixture.h"

namespace {

class MCTextSectionWrapTest : public TextSectionFixture {
protected:
    // The script column 6 at a width and wrap character count.
    void Shape(int width, int wrapCount = 0) {
        CMCLayout layout = TestLayout();
        layout.SetColumnWidth(6, width);
        layout.SetWrapCharCount(6, wrapCount);
        MakeDocument(layout);
    }
    int Wrap(int first, int last) { return section->WrapData(draw, 6, first, last, t1, t2); }

    CMCCursor t1{-1, -1, -1, 0};
    CMCCursor t2{-1, -1, -1, 0};
};

} // namespace

TEST_F(MCTextSectionWrapTest, FittingRules) {
    Shape(100, 0);
    CMCItemArray six = MakeEntry(u"abcdef").GetArray();
    CMCItemArray one = MakeEntry(u"a").GetArray();
    struct Case {
        int column, wrapCount;
        const CMCItemArray& items;
        int width, fits;
    } cases[] = {
        {5, 0, six, 0, 0},     // no column object
        {6, 6, six, 1000, 1},  // by count, whatever the width
        {6, 5, six, 0, 0},     //
        {6, 0, six, 100, 1},   // by width
        {6, 0, six, 101, 0},   //
        {6, -2, six, 100, 1},  // a negative count wraps by width
        {6, -2, six, 101, 0},  //
        {6, -2, one, 5000, 1}, // a single item always fits
        {6, 0, one, 5000, 1},  //
    };
    for (const Case& c : cases) {
        section->GetLayout()->SetWrapCharCount(6, c.wrapCount);
        EXPECT_EQ(section->Wrap_DataFitsInColumn(c.column, c.items, CSize(c.width, 20)), c.fits)
            << "case " << (&c - cases);
    }
    section->GetLayout()->SetWrapCharCount(6, 0);
    CMCScriptDraw::Items drawItems;
    for (const CMCItem& item : six) {
        CMCItem copy(item);
        drawItems.Add(copy);
    }
    EXPECT_EQ(section->Wrap_DataFitsInColumn(6, drawItems, CSize(101, 20)), 0);

    Fill(6, {u"abcdefghijk", u"x"});
    EXPECT_EQ(section->Wrap_EntryFitsInColumn(6, 0), 0); // 110 wide
    EXPECT_EQ(section->Wrap_EntryFitsInColumn(6, 1), 1);
    EXPECT_EQ(section->Wrap_EntryFitsInColumn(6, 7), 1); // no line there
    section->GetEntry(6, 1)->SetSize(CSize(5000, 20));
    EXPECT_EQ(section->Wrap_EntryFitsInColumn(6, 1), 1);
}

TEST_F(MCTextSectionWrapTest, CountsAndWidthsCutLinesWithoutBreaks) {
    struct Case {
        const char* what;
        int width, wrapCount;
        Column before, after;
    } cases[] = {
        {"by count", 250, 5, {u"abcdefghijkl"}, {u"abcde", u"fghij", u"kl"}},
        {"one item per line", 15, 0, {u"abc"}, {u"a", u"b", u"c"}},
        {"negative count by width", 15, -3, {u"abc"}, {u"a", u"b", u"c"}},
        {"a single wide item stays", 5, 0, {u"a", u"bc"}, {u"a", u"b", u"c"}},
        // A letter and its marks are one cluster, which no cut parts; one longer than the
        // count or wider than the column stays whole on its line.
        {"a cluster past the count", 250, 2, {u"a\u0301\u0301b"}, {u"a\u0301\u0301", u"b"}},
        {"a cluster wider than the column", 5, 0, {u"a\u0301\u0301b"}, {u"a\u0301\u0301", u"b"}},
    };
    for (const Case& c : cases) {
        Shape(c.width, c.wrapCount);
        Fill(6, c.before);
        EXPECT_EQ(Wrap(0, 5), 1) << c.what;
        EXPECT_EQ(Contents(6), c.after) << c.what << ShowColumn(Contents(6));
    }
}

// A word too long for the column is cut by a search over its clusters, read once, and the
// line its rest moves to is measured only as far as it fits: the items measured to wrap
// it grow with its length (a line's length times a log of it a line), at a wide column
// and a narrow one alike.
TEST_F(MCTextSectionWrapTest, MeasuresALongWordInProportionToItsLength) {
    auto perLetter = [&](int letters, int width) {
        Shape(width);
        Fill(6, {std::u16string(static_cast<size_t>(letters), u'm')});
        const long long before = CMCScriptDraw::GetItemsMeasured();
        EXPECT_EQ(Wrap(0, 0), 1);
        const long long measured = CMCScriptDraw::GetItemsMeasured() - before;
        const Column lines = Contents(6);
        EXPECT_EQ(lines.size(), static_cast<size_t>((letters + width / 10 - 1) / (width / 10)));
        EXPECT_EQ(lines.front().size(), static_cast<size_t>(width / 10));
        return static_cast<double>(measured) / letters;
    };
    for (int width : {600, 45}) {
        SCOPED_TRACE(width);
        const double small = perLetter(2000, width);
        const double large = perLetter(20000, width);
        EXPECT_LE(large, 2 * small);
        // Measures of about a line each, twice the halvings of a line's letters a letter.
        EXPECT_LE(large, 24);
    }
}

TEST_F(MCTextSectionWrapTest, OversizeLineGivesItsLastWordAway) {
    // "aaa " is 40 wide, "aaa bbb" 70: the column is 60 wide.
    struct Case {
        const char* what;
        Column before, after;
    } cases[] = {
        {"to an empty column end", {u"aaa bbb"}, {u"aaa ", u"bbb"}},
        {"to the start of the next line", {u"aaa bbb", u"cc"}, {u"aaa ", u"bbbcc"}},
        {"before a locked line", {u"aaa bbb", u"#x"}, {u"aaa ", u"bbb", u"#x"}},
        {"before a marker", {u"aaa bbb", u"[F101]m"}, {u"aaa ", u"bbb", u"[F101]m"}},
        {"a hard return ends the carried line",
         {u"aaa bb[F100]", u"cc"},
         {u"aaa ", u"bb[F100]", u"cc"}},
    };
    for (const Case& c : cases) {
        Shape(60);
        Fill(6, c.before);
        EXPECT_EQ(Wrap(0, 0), 1) << c.what;
        EXPECT_EQ(Contents(6), c.after) << c.what << ShowColumn(Contents(6));
    }
}

TEST_F(MCTextSectionWrapTest, LinesWithRoomPullUpTheNextLine) {
    struct Case {
        const char* what;
        Column before, after;
        int changed;
    } cases[] = {
        {"whole next line", {u"aaa ", u"bbb"}, {u"aaa bbb"}, 1},
        {"first chunk only", {u"aaa ", u"bbb ccc"}, {u"aaa bbb ", u"ccc"}, 1},
        {"after a hard return", {u"aaa[F100]", u"bbb"}, {u"aaa[F100]", u"bbb"}, 0},
        {"a marker line", {u"aaa ", u"[F101]bbb"}, {u"aaa ", u"[F101]bbb"}, 0},
        {"two shot lines", {u"*aaa ", u"*bbb"}, {u"*aaa ", u"*bbb"}, 0},
        {"a locked line", {u"aaa ", u"#bbb"}, {u"aaa ", u"#bbb"}, 0},
    };
    for (const Case& c : cases) {
        Shape(100); // "aaa bbb " is 80 wide, "aaa bbb ccc" 110
        Fill(6, c.before);
        EXPECT_EQ(Wrap(0, 0), c.changed) << c.what;
        EXPECT_EQ(Contents(6), c.after) << c.what << ShowColumn(Contents(6));
    }
}

TEST_F(MCTextSectionWrapTest, RangesTrackersAndFlowPastTheLastLine) {
    Shape(45);
    Fill(6, {u"aa bb cc"});
    EXPECT_EQ(Wrap(1, 0), 0);
    EXPECT_EQ(Contents(6), (Column{u"aa bb cc"}));

    // Text pushed past the range keeps wrapping until a line fits without moving text.
    Fill(6, {u"aa bb ", u"cc dd ", u"ee"});
    t1 = CMCCursor(0, 6, 0, 5); // the space after "bb"
    t2 = CMCCursor(0, 6, 2, 1); // the second "e"
    EXPECT_EQ(Wrap(0, 0), 1);
    EXPECT_EQ(Contents(6), (Column{u"aa ", u"bb ", u"cc ", u"dd ", u"ee"}))
        << ShowColumn(Contents(6));
    EXPECT_EQ(t1, CMCCursor(0, 6, 1, 2));
    EXPECT_EQ(t2, CMCCursor(0, 6, 4, 1));

    // A word cut into many lines: the trackers in it land where their letters do, into an
    // empty line after it as into new ones, and before a hard return's line as after it.
    Shape(35);
    struct Cut {
        Column before;
        CMCCursor t1, t2;
        Column after;
        CMCCursor t1After, t2After;
    } cuts[] = {
        // The "h" and the "y".
        {{u"abcdefghij", u"-", u"xy"},
         CMCCursor(0, 6, 0, 7),
         CMCCursor(0, 6, 2, 1),
         {u"abc", u"def", u"ghi", u"jxy"},
         CMCCursor(0, 6, 2, 1),
         CMCCursor(0, 6, 3, 2)},
        // The "f" and the "x".
        {{u"abcdefg[F100]", u"xy"},
         CMCCursor(0, 6, 0, 5),
         CMCCursor(0, 6, 1, 0),
         {u"abc", u"def", u"g[F100]", u"xy"},
         CMCCursor(0, 6, 1, 2),
         CMCCursor(0, 6, 3, 0)},
    };
    for (const Cut& c : cuts) {
        Fill(6, c.before);
        t1 = c.t1;
        t2 = c.t2;
        EXPECT_EQ(Wrap(0, 0), 1);
        EXPECT_EQ(Contents(6), c.after) << ShowColumn(Contents(6));
        EXPECT_EQ(t1, c.t1After);
        EXPECT_EQ(t2, c.t2After);
    }

    // Pulling a whole line up deletes it; a tracker on it moves with its text.
    Shape(250);
    Fill(6, {u"aa ", u"bb", u"cc"});
    t1 = CMCCursor(0, 6, 1, 1);
    t2 = CMCCursor(0, 6, 2, 0);
    EXPECT_EQ(Wrap(0, 0), 1);
    EXPECT_EQ(Contents(6), (Column{u"aa bbcc"})) << ShowColumn(Contents(6));
    EXPECT_EQ(t1, CMCCursor(0, 6, 0, 4));
    EXPECT_EQ(t2, CMCCursor(0, 6, 0, 5));
}

TEST_F(MCTextSectionWrapTest, WholeSectionIsMeasuredAndWrapped) {
    Shape(60);
    FillColumn(*section, 6, {u"aaa bbb"});
    FillColumn(*section, 3, {u"x"});
    CMCCursor caret(0, 6, 0, 6);
    section->CalculateAllEntrySizesAndReWrap(draw, nullptr, caret);
    EXPECT_EQ(Contents(6), (Column{u"aaa ", u"bbb"}));
    EXPECT_EQ(section->GetEntry(3, 0)->GetSize().cx, 10);
    EXPECT_EQ(caret, CMCCursor(0, 6, 1, 2));
    EXPECT_EQ(section->GetLineCount(), 2);

    section->ChangeColumnWidth(6, 250, nullptr, draw, caret);
    EXPECT_EQ(Contents(6), (Column{u"aaa bbb"}));
    EXPECT_EQ(section->GetColumnWidth(6), 250 + 15 + 45 + 2);
    EXPECT_EQ(caret, CMCCursor(0, 6, 0, 6));
}

TEST_F(MCTextSectionWrapTest, MergingSectionsWrapsTheJoinedLineOnRequest) {
    for (int rewrap : {0, 1}) {
        Shape(250);
        Fill(6, {u"aaa "});
        auto* next = section->CreateSimilarSection(*section->GetLayout());
        document->AppendSection(next);
        FillColumn(*next, 6, {u"bbb"});
        CMCCursor caret(0, 6, 0, 0);
        section->MergeAndDelete(draw, CMCCursor(0, 6, 0, 4), next, rewrap, caret);
        EXPECT_EQ(document->GetSectionCount(), 1);
        const Column expected = rewrap ? Column{u"aaa bbb"} : Column{u"aaa ", u"bbb"};
        EXPECT_EQ(Contents(6), expected);
    }
}

TEST_F(MCTextSectionWrapTest, ShotLockMovingDownTakesItsLockedEntries) {
    // Three items a line: the shot lock after "ab " goes to the next line, which holds the
    // next shot; both shots keep their locked entries beside them.
    Shape(250, 3);
    Fill(6, {u"ab [F102]", u"*b"});
    Fill(3, {u"#1", u"#2"});
    EXPECT_EQ(Wrap(0, 0), 1);
    const Column script = Contents(6);
    const Column other = Contents(3);
    EXPECT_EQ(script, (Column{u"ab ", u"*", u"", u"*b"})) << ShowColumn(script);
    EXPECT_EQ(other, (Column{u"", u"#1", u"", u"#2"})) << ShowColumn(other);
}
