/*
 * Checks what a text section does with its columns when it gets a new layout, and how it numbers
 * shots in its first column. Each test fills columns by short notation, applies the layout through
 * Format and compares the columns that come out. ScriptedBoxes stands in for the user during that
 * call, giving the answers and keeping the questions, so a test can check both the result and what
 * was asked.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "TextSectionFixture.h"
#include "kolvane/support/RecordStreams.h"
#include "platform/MessageBox.h"

namespace {

// Answers the message boxes from a list (No once it runs out) and keeps their texts.
class ScriptedBoxes {
public:
    explicit ScriptedBoxes(std::deque<int> answers) : m_answers(std::move(answers)) {
        // The handler holds this object's address, so the object must stay where it is until its
        // destructor puts the previous handler back.
        m_previous = SetMessageBoxHandler([this](const MESSAGEBOX_REQUEST& request) {
            texts.push_back(request.text);
            // An unexpected question gets a No and still lands in texts, where the comparison of
            // the questions finds it.
            if (m_answers.empty())
                return IDNO;
            const int answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        });
    }
    ~ScriptedBoxes() { SetMessageBoxHandler(m_previous); }

    std::vector<std::string> texts;

private:
    std::deque<int> m_answers;
    MessageBoxHandler m_previous;
};

const std::string kTransfer =
    "Do you want to transfer the current script column text to the new script column?";
// The warning is added when the old script column is being disabled, since a No then leaves its
// text no column to stay in.
const std::string kTransferWarning =
    kTransfer + "\n\nWARNING: Selecting 'NO' will cause deletion of current script column data!";

class MCTextSectionLayoutTest : public TextSectionFixture {
protected:
    // Columns 0, 1, 2 and 6 (the script column), single-spaced.
    static CMCLayout FourColumns() {
        CMCLayout layout = TestLayout();
        layout.EnableColumn(3, 0);
        for (int c : {0, 1, 2})
            layout.EnableColumn(c, 1);
        return layout;
    }
    // The layout is taken by reference because FormatSection writes back into it: a spacing the
    // user refuses returns to its old value there.
    int Format(CMCLayout& layout, int ask, int deleteWithoutAsking = 0) {
        CMCCursor caret(0, 6, 0, 0);
        return section->FormatSection(nullptr, draw, caret, layout, ask, deleteWithoutAsking);
    }
    bool ColumnHolds(int column, WCHAR code) {
        const CMCColumn* target = section->GetColumn(column);
        // A disabled column has no object and an empty slot may have no entry; both count as not
        // holding the control.
        for (int i = 0; target != nullptr && i < target->GetLineCount(); ++i)
            if (const CMCEntry* entry = target->GetEntry(i); entry && entry->ContainsControl(code))
                return true;
        return false;
    }
};

} // namespace

// Text in a column blocks a change of its line spacing unless it may be deleted, by a Yes or by
// deleteWithoutAsking. Neither asking nor deleting means the old spacing stays. The new script
// width is applied in all four cases, and a deleted column is left with one empty line.
TEST_F(MCTextSectionLayoutTest, LineSpacingOfAColumnWithText) {
    struct Case {
        const char* what;
        int ask, deleteWithoutAsking, answer;
        int spacing;
        Column after;
        size_t boxes;
    } cases[] = {
        {"not asked: kept", 0, 0, IDYES, 1, {u"x", u"-"}, 0},
        {"asked, No: kept", 1, 0, IDNO, 1, {u"x", u"-"}, 1},
        {"asked, Yes: deleted", 1, 0, IDYES, 2, {u"-"}, 1},
        {"deleted without asking", 0, 1, IDNO, 2, {u"-"}, 0},
    };
    for (const Case& c : cases) {
        MakeDocument(TestLayout());
        Fill(3, {u"x", u"-"});
        CMCLayout layout = TestLayout();
        layout.SetLineSpacing(3, 2);
        layout.SetColumnWidth(6, 120);
        // Asked before Format, which may delete the very text that makes the answer 1.
        EXPECT_EQ(section->LineSpacingDifferenceRequiresDelete(layout), 1) << c.what;
        ScriptedBoxes boxes({c.answer});
        EXPECT_EQ(Format(layout, c.ask, c.deleteWithoutAsking), 1) << c.what;
        EXPECT_EQ(section->GetLineSpacing(3), c.spacing) << c.what;
        EXPECT_EQ(layout.GetLineSpacing(3), c.spacing) << c.what;
        EXPECT_EQ(section->GetColumn(3)->GetLineSpacing(), c.spacing) << c.what;
        EXPECT_EQ(section->GetLayout()->GetWidth(6), 120) << c.what; // every other change
        EXPECT_EQ(Contents(3), c.after) << c.what << ShowColumn(Contents(3));
        ASSERT_EQ(boxes.texts.size(), c.boxes) << c.what;
        if (c.boxes == 1) {
            // The message counts columns from one, so column 3 appears as Column 4.
            EXPECT_EQ(boxes.texts[0], "You have changed the line spacing in column [Column 4], to "
                                      "change the line spacing all column data has to be "
                                      "deleted!\nDo you wish to do this?");
        }
    }

    // A column of empty lines changes its spacing without a question.
    MakeDocument(TestLayout());
    Fill(3, {u"-", u"-"});
    CMCLayout layout = TestLayout();
    layout.SetLineSpacing(3, 2);
    EXPECT_EQ(section->LineSpacingDifferenceRequiresDelete(layout), 0);
    ScriptedBoxes boxes({});
    Format(layout, 1);
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(section->GetLineSpacing(3), 2);
}

TEST_F(MCTextSectionLayoutTest, ScriptColumnMovedWithoutAskingCleansShotLocks) {
    MakeDocument(FourColumns());
    // Hard returns keep the lines apart when the section is wrapped again.
    Fill(6, {u"*a[F100]", u"b[F100]", u"*c"});
    Fill(2, {u"-", u"*d", u"-"});
    Fill(1, {u"#1[F100]", u"#2[F100]", u"#3"});
    CMCLayout layout = FourColumns();
    layout.SetScriptColumn(2);
    ScriptedBoxes boxes({});
    Format(layout, 0);
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(section->GetScriptColumn(), 2);
    EXPECT_FALSE(ColumnHolds(6, MC_SHOT_LOCK));
    EXPECT_EQ(Contents(6), (Column{u"a[F100]", u"b[F100]", u"c"}));
    // Only line 1 of the new script column starts a shot.
    EXPECT_EQ(Contents(1), (Column{u"1[F100]", u"#2[F100]", u"3"}));
    EXPECT_EQ(Contents(2), (Column{u"-", u"*d", u"-"}));
}

// The answer decides where the old script text goes. Yes moves it to column 2, and the x that
// stood there goes to column 6 if that is still enabled and is lost otherwise. No leaves x in
// place; the old text is then deleted with its column, or stays there without its shot lock.
TEST_F(MCTextSectionLayoutTest, ScriptColumnTextTransferQuestions) {
    struct Case {
        const char* what;
        bool disableOld;
        std::deque<int> answers;
        std::vector<std::string> asked;
        Column oldColumn, newColumn;
    } cases[] = {
        {"old disabled, Yes: moved", true, {IDYES}, {kTransferWarning}, {}, {u"*a[F100]", u"b"}},
        {"old disabled, No: deleted", true, {IDNO}, {kTransferWarning}, {}, {u"x"}},
        {"old kept, Yes: swapped", false, {IDYES}, {kTransfer}, {u"x"}, {u"*a[F100]", u"b"}},
        {"old kept, No: cleaned", false, {IDNO}, {kTransfer}, {u"a[F100]", u"b"}, {u"x"}},
    };
    for (const Case& c : cases) {
        MakeDocument(FourColumns());
        Fill(6, {u"*a[F100]", u"b"});
        Fill(2, {u"x"});
        Fill(1, {u"#1", u"-"});
        CMCLayout layout = FourColumns();
        layout.SetScriptColumn(2);
        if (c.disableOld)
            layout.EnableColumn(6, 0);
        ScriptedBoxes boxes(c.answers);
        Format(layout, 1);
        EXPECT_EQ(boxes.texts, c.asked) << c.what;
        EXPECT_EQ(Contents(6), c.oldColumn) << c.what << ShowColumn(Contents(6));
        EXPECT_EQ(Contents(2), c.newColumn) << c.what << ShowColumn(Contents(2));
        // A column object must exist exactly for the enabled columns, so a disabled script column
        // may not leave one behind.
        for (int col = 0; col < MC_MAX_COLUMNS; ++col)
            EXPECT_EQ(section->GetColumn(col) != nullptr, section->ColumnEnabled(col) != 0)
                << c.what << " column " << col;
        if (c.disableOld) {
            // What the section holds reads back as written.
            const Bytes bytes = Written([&](CStream& out) { document->WriteStream(out); });
            CMultiColumnText copy(&owner);
            EXPECT_EQ(ReadError(bytes, [&](CStream& in) { copy.ReadStream(in); }), "") << c.what;
            // Stops the test before the cast below would use a section that was not read.
            ASSERT_EQ(copy.GetSectionCount(), 1) << c.what;
            auto* read = static_cast<CMCTextSection*>(copy.GetSection(0));
            EXPECT_EQ(ColumnContents(*read, 2), c.newColumn) << c.what;
            EXPECT_EQ(read->GetScriptColumn(), 2) << c.what;
        }
    }
}

TEST_F(MCTextSectionLayoutTest, AutomaticShotNumbersInTheFirstColumn) {
    MakeDocument(FourColumns());
    Fill(0, {u"#", u"x", u"-", u"-", u"#old"});
    int shotNumber = 1;
    section->DASN_FirstColumnSequential(draw, shotNumber);
    // The argument goes in as the next free number and comes out the same way: two marked lines
    // take 1 and 2, leaving 3.
    EXPECT_EQ(shotNumber, 3);
    // The control replaces the text behind the mark, so "old" is gone, while unmarked lines stay
    // as they were and use up no number.
    EXPECT_EQ(Contents(0), (Column{u"#[F302]", u"x", u"-", u"-", u"#[F302]"}));
    const CMCEntry* first = section->GetEntry(0, 0);
    // The item is the control code, U+0001 and the number. The literal is cut before the digit,
    // which would otherwise be read as part of the hex escape.
    EXPECT_EQ(std::u16string(first->Item(0).GetString()), u"\xF302\x0001"
                                                          u"1");
    EXPECT_EQ(std::u16string(section->GetEntry(0, 4)->Item(0).GetString()), u"\xF302\x0001"
                                                                            u"2");
    EXPECT_TRUE(first->Item(0).IsControl());
    EXPECT_EQ(first->Item(0).GetFlags().GetFontIndex(),
              section->MapFont(section->GetLayout()->GetFont(0)));
    // A width above zero shows that the entry was measured again with its new item.
    EXPECT_GT(first->GetSize().cx, 0);
}
