/*
 * Drives a text section through its layout geometry, line index, editing primitives, splitting,
 * merging and control updates, and checks the columns and cursors that result. The editing cases
 * write a column from short slot strings with Fill, run one operation, read the column back with
 * Contents and compare it through Show, so both directions must keep the same notation. Cursors
 * are section, column, line and offset, and the operations move them in place. Sections that need
 * a place in the document are appended to the fixture's document; the others stand alone.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "kolvane/FieldStore.h"
#include "kolvane/MCBreakSections.h"
#include "kolvane/MCTextSection.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/support/MultiColumnDoubles.h"
#include "kolvane/support/RecordStreams.h"
#include "tavrel/RegistryKey.h"

namespace {

using Column = std::vector<std::u16string>;

// The editing primitives with all three trackers.
class TrackedSection : public CMCTextSection {
public:
    using CMCTextSection::CMCTextSection;
    using CMCTextSection::DeleteEntry;
    using CMCTextSection::InsertEntry;
};

// Column 5 (other) and column 6 (script), both single-spaced.
CMCLayout TwoColumns(int spacing5 = 1, int spacing6 = 1) {
    CMCLayout layout;
    layout.CreateTwoColumnDefault();
    // Column 3 is switched off here, so a test that wants it must enable it again on the returned
    // layout.
    layout.EnableColumn(3, 0);
    layout.EnableColumn(5, 1);
    layout.SetLineSpacing(5, spacing5);
    layout.SetLineSpacing(6, spacing6);
    return layout;
}

// A slot: "" none; "-" an empty entry; "#" a locked entry (with its text after the
// "#"); "*" a shot line (shot lock, then its text); anything else plain text.
void Fill(CMCTextSection& section, int column, const Column& slots) {
    // A section can have lines before anything is put in it, so the column is emptied first;
    // otherwise the slots would land below those lines.
    CMCColumn* target = section.GetColumn(column);
    while (target->GetLineCount() > 0)
        target->RemoveEntry(0);
    for (const std::u16string& slot : slots) {
        if (slot.empty()) {
            // A null slot still takes up a line. It differs from "-", which makes an entry object
            // without text, and the tests tell the two apart.
            target->AppendEntry(nullptr);
            continue;
        }
        auto* entry = new CMCEntry;
        // Only text is rewritten from here on; slot keeps its first character for the lock test
        // below. "#L" becomes the text "L", "*S" becomes "[F102]S" and "-" becomes nothing.
        std::u16string text = slot == u"-" ? u"" : slot;
        if (!text.empty() && text[0] == u'#') {
            entry->SetLockState(1);
            text.erase(0, 1);
        } else if (!text.empty() && text[0] == u'*') {
            text.replace(0, 1, u"[F102]");
        }
        *entry = MakeEntry(text);
        // The lock is set after the assignment, which replaces the entry's content, and is read
        // from slot because the "#" is already gone from text.
        entry->SetLockState(slot[0] == u'#' ? 1 : 0);
        target->AppendEntry(entry);
    }
}

// Turns a column back into Fill's notation, one string a line, so that a column that was filled
// and left alone compares equal to its input.
Column Contents(CMCTextSection& section, int column) {
    Column out;
    const CMCColumn* target = section.GetColumn(column);
    for (int i = 0; i < target->GetLineCount(); ++i) {
        const CMCEntry* entry = target->GetEntry(i);
        if (entry == nullptr) {
            out.push_back(u"");
            continue;
        }
        std::u16string text = Codes(entry->GetArray());
        // Six characters, the length of "[F102]", shrink to the "*" that Fill expanded. This runs
        // before the lock mark goes in front, since the code is looked for at position 0.
        if (text.rfind(u"[F102]", 0) == 0)
            text.replace(0, 6, u"*");
        if (entry->IsLocked())
            text.insert(0, u"#");
        // The emptiness test comes after the lock mark: a locked entry without text reads "#", and
        // only an unlocked one reads "-".
        out.push_back(text.empty() ? u"-" : text);
    }
    return out;
}

// Each slot gets its own bar, so no lines give "" while one empty line gives "|". Characters are
// narrowed one by one, which suits the plain ASCII text used here.
std::string Show(const Column& column) {
    std::string out;
    for (const std::u16string& slot : column)
        out += "|" + std::string(slot.begin(), slot.end());
    return out;
}

// Members are destroyed in reverse order, so the document goes before the owner whose address it
// was given. Keep owner declared above document.
class MCTextSectionTest : public ::testing::Test {
protected:
    RegistryFolder registry;
    TestOwner owner;
    CMultiColumnText document{&owner};
};

} // namespace

TEST_F(MCTextSectionTest, DefaultLayoutGeometryAndIndex) {
    auto* section = new CMCTextSection(&document, owner.layout);
    document.AppendSection(section);
    const int widths[] = {0, 82, 212, 0, 0, 0, 212, 102};
    // Left edges are running sums of the widths: 82 + 212 = 294, and the zero-width columns 3 to 5
    // share that edge with column 6. Then 294 + 212 = 506, and 506 + 102 gives the editor width of
    // 608.
    const int lefts[] = {0, 0, 82, 294, 294, 294, 294, 506};
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(section->GetColumnWidth(c), widths[c]) << c;
        EXPECT_EQ(section->GetColumnLeftEdge(c), lefts[c]) << c;
        EXPECT_EQ(section->GetColumnRightEdge(c), lefts[c] + widths[c]) << c;
        EXPECT_EQ(section->GetColumn(c) != nullptr, widths[c] != 0) << c;
    }
    EXPECT_EQ(section->GetEditorWidth(), 608);
    EXPECT_EQ(section->GetPrintWidth(0), 610);
    EXPECT_EQ(section->GetPrintWidth(1), 214);
    EXPECT_EQ(section->GetEnabledColumnCount(), 4);
    EXPECT_EQ(section->GetMaxLineSpacing(), 2);
    EXPECT_EQ(section->GetLineCount(), 2);
    EXPECT_EQ(section->GetEditorHeight(), 24);
    EXPECT_EQ(document.GetTotalHeight(), 24);
    EXPECT_EQ(section->GetLinePos(1), 12);

    // The bar is at 294 and is hit one unit to either side, at 293 to 295. The hidden columns 3 to
    // 5 have their right edge there too, yet the answer must be the visible column 2.
    const int bar = section->GetColumnRightEdge(2);
    for (auto [x, column] : {std::pair{bar - 2, -1}, std::pair{bar - 1, 2}, std::pair{bar, 2},
                             std::pair{bar + 1, 2}, std::pair{bar + 2, -1}})
        EXPECT_EQ(section->ColumnBarFromXCoord(x), column) << x;
    EXPECT_EQ(section->ColumnFromXCoord(-1), -1);
    // Columns of no width are passed over: 0 belongs to column 1 rather than column 0, and 300 to
    // column 6.
    EXPECT_EQ(section->ColumnFromXCoord(0), 1);
    EXPECT_EQ(section->ColumnFromXCoord(300), 6);

    section->GetEntryCreate(6, 2)->SetSize(CSize(10, 30));
    section->UpdateIndex();
    EXPECT_EQ(section->GetLineCount(), 4);
    EXPECT_EQ(section->GetLineHeight(2), 30);
    EXPECT_EQ(section->GetLineHeight(3), 30);
    EXPECT_EQ(section->FindLineFromYPos(-5), -1);
    EXPECT_EQ(section->FindLineFromYPos(section->GetLinePos(3)), 3);
    EXPECT_EQ(section->FindLineFromYPos(10000), 3);
    EXPECT_EQ(section->FindLineFromYPos(30), 2);
}

// Lines in a font of absurd size (a stored layout's font may have any size) are placed
// one after another, their positions stopped at the end of the int range.
TEST_F(MCTextSectionTest, LinesOfAbsurdHeightStopAtTheEndOfTheRange) {
    auto* section = new CMCTextSection(&document, owner.layout);
    document.AppendSection(section);
    constexpr int kMax = std::numeric_limits<int>::max();
    section->GetEntryCreate(6, 0)->SetSize(CSize(10, kMax - 5));
    section->GetEntryCreate(6, 2)->SetSize(CSize(10, kMax));
    section->UpdateIndex();
    ASSERT_EQ(section->GetLineCount(), 4);
    const int positions[] = {0, kMax - 5, kMax, kMax};
    for (int line = 0; line < 4; ++line)
        EXPECT_EQ(section->GetLinePos(line), positions[line]) << line;
    EXPECT_EQ(section->GetEditorHeight(), kMax);
    EXPECT_EQ(document.GetTotalHeight(), kMax);
}

TEST_F(MCTextSectionTest, ReadRateSettingsComeFromTheRegistry) {
    {
        // No values have been written yet, so this section shows the defaults. The inner scope
        // ends it before the key is filled.
        CMCTextSection section(&document);
        EXPECT_EQ(std::make_tuple(section.GetUseSecondsPerLine(), section.GetReadRateLines(),
                                  section.GetReadRateSeconds(), section.GetCharactersPerLine()),
                  std::make_tuple(0, 3, 10, 15));
    }
    CRegistryKey key;
    key.Create(HKEY_LOCAL_MACHINE, "Software\\Brevant\\Unicode Support");
    key.SetValue("Use Seconds Per Line", 1);
    key.SetValue("Lines", 4);
    key.SetValue("Characters Per Line", "20"); // not a number: the default stays
    // Built after the values are written, so it can pick them up. The setting for seconds was not
    // written and keeps its default of 10.
    CMCTextSection section(&document, owner.layout);
    EXPECT_EQ(std::make_tuple(section.GetUseSecondsPerLine(), section.GetReadRateLines(),
                              section.GetReadRateSeconds(), section.GetCharactersPerLine()),
              std::make_tuple(1, 4, 10, 15));
}

TEST_F(MCTextSectionTest, GroupSizeFollowsLockedColumnsLeftOfTheScript) {
    // Spacings 3 and 2 share no factor, so a group that must fit both columns takes 6 lines, which
    // cannot be mistaken for either spacing alone.
    CMCLayout layout = TwoColumns(3, 2);
    layout.EnableColumn(4, 1);
    layout.EnableColumn(3, 1);
    TrackedSection section(&document, layout);
    struct Case {
        bool lock3, lock4, lock5;
        int size;
    } cases[] = {
        {false, false, false, 2}, {false, false, true, 6}, {false, true, true, 6},
        {true, true, true, 6},    {true, true, false, 2},
    };
    // One section serves all the cases, so each sets all three locks, false ones included. With
    // column 5 locked the size is 6; in the first and last case it is unlocked and the script's
    // own 2 remains, even when columns 3 and 4 are locked.
    for (const Case& c : cases) {
        section.GetEntryCreate(3, 0)->SetLockState(c.lock3);
        section.GetEntryCreate(4, 0)->SetLockState(c.lock4);
        section.GetEntryCreate(5, 0)->SetLockState(c.lock5);
        EXPECT_EQ(section.CalculateLCDForLockedColumns(0), c.size);
    }
}

TEST_F(MCTextSectionTest, InsertingAndDeletingKeepShotGroupsWhole) {
    struct Case {
        const char* what;
        bool insert;
        int column;
        int line;
        Column script, other;
        Column scriptAfter, otherAfter;
        // Trackers on lines that move keep their offset, and those in another section stay put. In
        // the last case t1 and t3 start at the same place but end apart: t1 at offset 2, before
        // the F100 that closes "BC[F100]", and t3 at offset 0 of that line.
        CMCCursor t1, t2, t3;
        CMCCursor t1After, t2After, t3After;
    } cases[] = {
        {"insert above a shot with a gap between",
         true,
         6,
         0,
         {u"A", u"B", u"", u"*S"},
         {u"", u"", u"", u"#L"},
         {u"", u"A", u"B", u"*S"},
         {u"", u"", u"", u"#L"},
         {0, 6, 1, 0},
         {0, 6, 3, 1},
         {5, 6, 2, 0},
         {0, 6, 2, 0},
         {0, 6, 3, 1},
         {5, 6, 2, 0}},
        {"insert right above a shot moves its group",
         true,
         6,
         0,
         {u"A", u"*S", u"C"},
         {u"", u"#L", u""},
         {u"", u"A", u"*S", u"C"},
         {u"", u"", u"#L", u""},
         {0, 6, 1, 2},
         {0, 5, 1, 1},
         {7, 5, 1, 0},
         {0, 6, 2, 2},
         {0, 5, 2, 1},
         {7, 5, 1, 0}},
        {"insert in another column stops at a locked line",
         true,
         5,
         0,
         {u"A", u"B", u"*S"},
         {u"x", u"", u"#L"},
         {u"A", u"B", u"*S"},
         {u"", u"x", u"#L"},
         {0, 5, 0, 1},
         {1, 5, 0, 1},
         {0, 6, 0, 0},
         {0, 5, 1, 1},
         {1, 5, 0, 1},
         {0, 6, 0, 0}},
        {"delete a locked line's text in another column",
         false,
         5,
         1,
         {u"A", u"*S", u"C"},
         {u"x", u"#L", u"y"},
         {u"A", u"*S", u"C"},
         {u"x", u"#", u"y"},
         {0, 5, 1, 1},
         {0, 5, 2, 0},
         {0, 5, 2, 0},
         {0, 5, 1, 1},
         {0, 5, 2, 0},
         {0, 5, 2, 0}},
        {"delete above a shot whose group cannot move up",
         false,
         6,
         0,
         {u"A", u"B", u"*S"},
         {u"q", u"rr", u"#L"},
         {u"B", u"", u"*S"},
         {u"q", u"rr", u"#L"},
         {0, 6, 1, 3},
         {0, 6, 0, 5},
         {9, 6, 2, 0},
         {0, 6, 0, 3},
         {0, 6, 0, 0},
         {9, 6, 2, 0}},
        {"delete above a shot whose group moves up",
         false,
         6,
         0,
         {u"A", u"B", u"*S"},
         {u"q", u"", u"#L"},
         {u"B", u"*S"},
         {u"q", u"#L"},
         {0, 5, 2, 0},
         {0, 6, 2, 1},
         {3, 5, 2, 0},
         {0, 5, 1, 0},
         {0, 6, 1, 1},
         {3, 5, 1, 0}},
        {"delete in another column above a locked line",
         false,
         5,
         0,
         {u"A", u"B", u"*S"},
         {u"x", u"y", u"#L"},
         {u"A", u"B", u"*S"},
         {u"y", u"", u"#L"},
         {0, 5, 2, 0},
         {0, 5, 1, 1},
         {0, 6, 0, 0},
         {0, 5, 2, 0},
         {0, 5, 0, 1},
         {0, 6, 0, 0}},
        {"a tracker on a deleted line goes to the end of the line above",
         false,
         6,
         2,
         {u"A", u"BC[F100]", u"D"},
         {u"", u"", u""},
         {u"A", u"BC[F100]"},
         {u"", u"", u""},
         {0, 6, 2, 0},
         {0, 6, 0, 0},
         {0, 6, 2, 0},
         {0, 6, 1, 2},
         {0, 6, 0, 0},
         {0, 6, 1, 0}},
    };
    for (const Case& c : cases) {
        TrackedSection section(&document, TwoColumns());
        // The section is not appended to the document, so it is numbered by hand. Trackers naming
        // section 0 then refer to it, and those naming 5, 7 or 9 do not.
        section.SetSectionNumber(0);
        Fill(section, 6, c.script);
        Fill(section, 5, c.other);
        // The primitives change the trackers through references, so each case works on copies.
        CMCCursor t1 = c.t1, t2 = c.t2, t3 = c.t3;
        if (c.insert)
            section.InsertEntry(c.column, c.line, t1, t2, t3);
        else
            section.DeleteEntry(c.column, c.line, t1, t2, t3);
        EXPECT_EQ(Show(Contents(section, 6)), Show(c.scriptAfter)) << c.what;
        EXPECT_EQ(Show(Contents(section, 5)), Show(c.otherAfter)) << c.what;
        EXPECT_EQ(t1, c.t1After) << c.what;
        EXPECT_EQ(t2, c.t2After) << c.what;
        EXPECT_EQ(t3, c.t3After) << c.what;
    }
}

TEST_F(MCTextSectionTest, SplittingCutsSpacingGroups) {
    auto* section = new CMCTextSection(&document, owner.layout);
    document.AppendSection(section);
    // Every second line gets a letter: line / 2 turns 0, 2, 4 and 6 into "a" to "d", the first
    // line of each script group.
    for (int line : {0, 2, 4, 6})
        section->GetEntryCreate(6, line)->InsertItem(0, __mc_item_flags(0),
                                                     static_cast<WCHAR>(u'a' + line / 2));
    section->GetEntryCreate(1, 5);
    section->UpdateIndex();
    section->GetLocaleEntry(0x0409);
    alignas(16) char drawer[16] = {};
    std::unique_ptr<CMCSection> split(
        section->SplitAndCreate(reinterpret_cast<CMCScriptDraw&>(drawer), CMCCursor(0, 6, 3, 0)));
    auto* tail = dynamic_cast<CMCTextSection*>(split.get());
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(Show(Contents(*tail, 6)), Show({u"c", u"", u"d", u""}));
    EXPECT_EQ(Show(Contents(*section, 6)), Show({u"a", u"", u"b"}));
    EXPECT_EQ(Show(Contents(*tail, 1)), Show({u"", u"", u"-", u"", u""}));
    // Both counts are rounded up to whole groups of two: three script slots give 4 lines, and the
    // tail's five slots in column 1 give 6.
    EXPECT_EQ(section->GetLineCount(), 4);
    EXPECT_EQ(tail->GetLineCount(), 6);
    // The locale was entered in the first section's table before the split, and the tail must know
    // it by the same index.
    EXPECT_EQ(tail->TranslateLocale(0), 0x0409);
}

TEST_F(MCTextSectionTest, MergingAppendsWithFontsMappedAndMovesTheCaret) {
    auto* first = new CMCTextSection(&document, owner.layout);
    auto* second = new CMCTextSection(&document, owner.layout);
    document.AppendSection(first);
    document.AppendSection(second);
    document.AppendSection(new CMCPageBreakSection(&document));
    CFontDescriptor arial, courier;
    arial.AddFont("Arial");
    courier.AddFont("Courier");
    // The two sections list the same fonts in opposite order, so an index copied without mapping
    // would name the wrong font.
    first->MapFont(arial);
    first->MapFont(courier);
    second->MapFont(courier);
    second->MapFont(arial);
    __mc_item_flags inCourier, inArial;
    inCourier.SetFontIndex(0);
    inArial.SetFontIndex(1);
    CMCEntry* entry = second->GetEntryCreate(6, 0);
    entry->InsertItem(0, inCourier, WCHAR('c'));
    entry->InsertItem(1, inArial, WCHAR('a'));
    second->GetEntryCreate(7, 0)->InsertItem(0, inArial, WCHAR('r'));
    first->GetEntryCreate(6, 2);
    first->UpdateIndex();
    ASSERT_EQ(first->GetLineCount(), 4);

    CMCCursor caret(1, 6, 0, 1);
    alignas(16) char drawer[16] = {};
    // The zero asks for no rewrapping. Neither second nor entry is used after this call, because
    // the section is gone from the document.
    first->MergeAndDelete(reinterpret_cast<CMCScriptDraw&>(drawer), CMCCursor(0, 6, 3, 0), second,
                          0, caret);
    ASSERT_EQ(document.GetSectionCount(), 2);
    EXPECT_EQ(caret, CMCCursor(0, 6, 4, 1));
    const CMCEntry* merged = first->GetEntry(6, 4);
    ASSERT_NE(merged, nullptr);
    // Courier was 0 in the second section and is 1 in the first; Arial goes from 1 to 0.
    EXPECT_EQ(merged->Item(0).GetFlags().GetFontIndex(), 1);
    EXPECT_EQ(merged->Item(1).GetFlags().GetFontIndex(), 0);
    // A column right of the script column is padded only to its own spacing.
    EXPECT_EQ(first->GetEntry(7, 1)->Item(0).GetFlags().GetFontIndex(), 0);
    EXPECT_NE(first->GetEntry(1, 4), nullptr);
    EXPECT_EQ(first->GetEntry(1, 5), nullptr);
    // The page break moves up from place 2 to place 1 and must be renumbered to match.
    EXPECT_EQ(document.GetSection(1)->GetSectionType(), 1);
    EXPECT_EQ(document.GetSection(1)->GetSectionNumber(), 1);
}

TEST_F(MCTextSectionTest, UpdateControlAndStates) {
    auto* section = new CMCTextSection(&document, owner.layout);
    document.AppendSection(section);
    *section->GetEntryCreate(2, 0) = MakeEntry(u"{F305old}x");
    // The control on the line is F305, so asking for F306 changes nothing and returns 0. In these
    // literals the hex escape ends at the "n"; a text starting with a to f would be read as part
    // of the number.
    EXPECT_EQ(section->UpdateControl(CMCCursor(0, 2, 0, 0), nullptr, u"\xF306new", 0xF306), 0);
    EXPECT_EQ(section->UpdateControl(CMCCursor(0, 2, 0, 0), nullptr, u"\xF305new", 0xF305), 1);
    EXPECT_EQ(std::u16string(section->GetEntry(2, 0)->Item(0).GetString()), u"\xF305new");
    EXPECT_EQ(section->UpdateControl(CMCCursor(0, 3, 0, 0), nullptr, u"\xF305new", 0xF305), 0);

    CFieldStore fields;
    // Starting with bits set shows that the call clears them: above an empty column the font is 0,
    // and nothing outside the locale and font bits may be left.
    __mc_item_flags state(0xFFFF);
    section->GetStateAtTop(1, state, fields);
    EXPECT_EQ(state.GetFontIndex(), 0);
    EXPECT_EQ(state.value & ~(MC_ITEM_LOCALE_MASK | MC_ITEM_FONT_MASK), 0u);
    *section->GetEntryCreate(1, 0) = MakeEntry(u"ab", MC_ITEM_BOLD);
    section->GetStateAtBottom(1, state, fields);
    EXPECT_EQ(state.value, MC_ITEM_BOLD);

    // Across a page break the state runs on from the text section before.
    auto* next = new CMCTextSection(&document, owner.layout);
    document.AppendSection(new CMCPageBreakSection(&document));
    document.AppendSection(next);
    next->GetStateAtTop(1, state, fields);
    EXPECT_EQ(state.value, MC_ITEM_BOLD);
    // Nonzero starting values, so the zeros below must have been written by the call.
    __mc_direction_state direction{3, 1};
    next->GetDirectionStatus(1, 0, direction);
    EXPECT_EQ(direction.level, 0);
    EXPECT_EQ(direction.override, 0);
}
