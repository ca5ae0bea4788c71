/*
 * Checks which calls a document's export makes on its filter, and in what order. Each test puts
 * entries into the columns of a document, exports it to a filter double that logs the calls, and
 * compares the log with an expected string. Most go through the fixture's Export(), which shortens
 * the log with Compact() and keeps the result code for a separate check. The tests cover a
 * single-column form and a multi-column one, the latter sent either column by column or row by
 * row. Filter settings and logged calls last through a test, so one that exports repeatedly clears
 * the log in between.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kolvane/FieldStore.h"
#include "kolvane/MCBreakSections.h"
#include "kolvane/MCTextSection.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/support/MultiColumnDoubles.h"
#include "kolvane/support/LoggingExportFilter.h"
#include "kolvane/support/RecordingExportFilter.h"

namespace {

// The calls in short: runs of characters as 'text', a whole state (the nine calls of one
// ExportState) as "state", every other call as logged; joined by spaces.
std::string Compact(const std::vector<std::string>& calls) {
    // The order counts: Compact() folds a state only where these nine names follow each other
    // exactly like this.
    static const std::vector<std::string> kState = {
        "SetBold",         "SetUnderline", "SetItalic",         "SetInverse", "SetNotPrompted",
        "SetNotCaptioned", "SetColour",    "SetFontDescriptor", "SetLocale"};
    std::string out;
    std::string text;
    // Writes out the pending characters before the token, so text keeps its place among the calls.
    // An empty token only flushes.
    auto put = [&](const std::string& token) {
        if (!text.empty()) {
            out += (out.empty() ? "'" : " '") + text + "'";
            text.clear();
        }
        if (!token.empty())
            out += (out.empty() ? "" : " ") + token;
    };
    for (size_t i = 0; i < calls.size(); ++i) {
        const std::string& call = calls[i];
        // The prefix is 10 characters long and the closing bracket one more, so "WriteChar(a)", 12
        // long, gives substr(10, 1), "a".
        if (call.rfind("WriteChar(", 0) == 0) {
            text += call.substr(10, call.size() - 11);
            continue;
        }
        // The length check keeps std::equal from reading past the end. A state cut short, as by a
        // failing SetBold, is therefore shown call by call.
        if (i + kState.size() <= calls.size() &&
            std::equal(kState.begin(), kState.end(), calls.begin() + static_cast<long>(i))) {
            put("state");
            // Skips eight calls; the loop's own step takes the ninth.
            i += kState.size() - 1;
            continue;
        }
        put(call == "WriteHardReturn" ? "|" : call);
    }
    // Without this flush, characters at the very end of the log would be lost.
    put("");
    return out;
}

// A document on the default layout (columns 1, 2, 6 and 7, 20, 150, 150 and 40 wide; the
// script column 6 double-spaced).
class MultiColumnExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc = std::make_unique<CMultiColumnText>(&owner);
        doc->CreateEmptyText(&owner.layout, u"", 0x0809);
    }
    // The cast is unchecked, so the index must be that of a text section. Break sections count
    // too: after one break, the next text section is 2.
    CMCTextSection* Text(int index) { return static_cast<CMCTextSection*>(doc->GetSection(index)); }
    void Put(int section, int column, int line, const std::u16string& text, int locked = 0) {
        CMCEntry* entry = Text(section)->GetEntryCreate(column, line);
        // A failure here leaves only Put(), not the test that called it.
        ASSERT_NE(entry, nullptr);
        *entry = MakeEntry(text);
        // Set after the assignment, which replaces the entry's contents.
        entry->SetLockState(locked);
        Text(section)->UpdateIndex();
    }
    void AddText() {
        doc->AppendSection(new CMCTextSection(doc.get(), owner.layout));
        doc->UpdateIndex();
    }
    // Appends to filter.calls without clearing it, so a second export in one test needs a clear
    // first.
    std::string Export() {
        result = doc->ExportToFilter(&filter, fields, nullptr);
        return Compact(filter.calls);
    }

    RegistryFolder registry;
    // Declared before doc, which holds a pointer to it, so that it is destroyed after doc.
    TestOwner owner;
    CFieldStore fields;
    std::unique_ptr<CMultiColumnText> doc;
    RecordingExportFilter filter;
    resultCode result;
};

} // namespace

TEST_F(MultiColumnExportTest, SingleColumnFilterGetsEveryScriptLineAndAReturnPerBreak) {
    Put(0, 6, 0, u"ab ");
    Put(0, 6, 2, u"cd[F100]");
    Put(0, 2, 1, u"not sent");
    doc->AppendSection(new CMCPageBreakSection(doc.get()));
    AddText();
    Put(2, 6, 0, u"ef");
    EXPECT_EQ(Export(), "state 'ab cd' | | 'ef'");
    EXPECT_EQ(result.GetCode(), rcSuccess);
}

TEST_F(MultiColumnExportTest, SingleColumnFormReadsEachSectionAtItsOwnScriptColumn) {
    // The second layout has its script column single-spaced: every line of it is sent.
    owner.layout.SetLineSpacing(6, 1);
    // Section 0 was made in SetUp() before the spacing changed; AddText() hands the changed layout
    // to section 2.
    doc->AppendSection(new CMCPageBreakSection(doc.get()));
    AddText();
    Put(0, 6, 0, u"a");
    Put(2, 6, 0, u"b");
    Put(2, 6, 1, u"c");
    EXPECT_EQ(Export(), "state 'a' | 'bc'");
}

TEST_F(MultiColumnExportTest, SectionBreakExportsTheNextSectionWithItsOwnFontTable) {
    doc->AppendSection(new CMCSectionBreakSection(doc.get()));
    AddText();
    // Font index 0 of the second section names another font than index 0 of the first.
    ASSERT_EQ(Text(2)->MapFont(CFontDescriptor(u"30\n1\nOther Face\n")), 0);
    Put(0, 6, 0, u"a");
    Put(2, 6, 0, u"b");

    for (int multiColumn : {0, 1}) {
        LoggingExportFilter logged;
        logged.multicolumnExport = multiColumn;
        logged.wantsDataPerColumn = 1;
        ASSERT_EQ(doc->ExportToFilter(&logged, fields, nullptr).GetCode(), rcSuccess);
        // The font of the last change before each character.
        std::string fonts;
        std::string font;
        for (const std::string& call : logged.calls) {
            // The same cut as for characters: the prefix is 18 long, and 19 also drops the closing
            // bracket.
            if (call.rfind("SetFontDescriptor(", 0) == 0)
                font = call.substr(18, call.size() - 19);
            if (call == "WriteChar(a)" || call == "WriteChar(b)")
                fonts += call.substr(10, 1) + ":" + font + ";";
        }
        EXPECT_EQ(fonts, "a:12 1 Arial ;b:30 1 Other Face ;") << multiColumn;
    }
}

TEST_F(MultiColumnExportTest, PerColumnBlocksOpenWithAStateAndCloseWithAMove) {
    owner.layout.EnableColumn(7, 0);
    // SetUp() has already built a document with column 7 enabled, so it is built anew from the
    // changed layout. The expected widths then lack the 40.
    doc = std::make_unique<CMultiColumnText>(&owner);
    doc->CreateEmptyText(&owner.layout, u"", 0x0809);
    Put(0, 1, 0, u"x");
    Put(0, 1, 1, u"y");
    Put(0, 2, 1, u"z");
    Put(0, 6, 0, u"ab");
    Put(0, 6, 2, u"cd");
    filter.multiColumn = 1;
    filter.dataPerColumn = 1;
    // Beside the script, a line without text becomes a return: column 1 sends x, y and two
    // returns, column 2 one return, z and two more. The script column sends no return for its
    // skipped lines.
    EXPECT_EQ(Export(),
              "WriteMultiColumnTextSectionLayout MoveColumn(1) SetColumnWidths(20,150,150) "
              "state 'xy' | | MoveColumn(0) "
              "state | 'z' | | MoveColumn(0) "
              "state 'abcd' MoveColumn(0)");
}

TEST_F(MultiColumnExportTest, RowsSendEveryLineWithTheScriptColumnFirstOrInItsPlace) {
    Put(0, 1, 0, u"x");
    Put(0, 2, 1, u"z");
    Put(0, 6, 0, u"ab");
    filter.multiColumn = 1;
    const std::string head = "WriteMultiColumnTextSectionLayout MoveColumn(1) "
                             "SetColumnWidths(20,150,150,40) ";
    // MoveColumn(1) opens a row and MoveColumn(0) closes each of its four cells, empty ones
    // included. Row 0 holds x, nothing, ab, nothing; row 1 has only z, in its second cell.
    EXPECT_EQ(Export(), head + "MoveColumn(1) 'x' MoveColumn(0) MoveColumn(0) 'ab' MoveColumn(0) "
                               "MoveColumn(0) MoveColumn(1) MoveColumn(0) 'z' MoveColumn(0) "
                               "MoveColumn(0) MoveColumn(0)");

    filter.calls.clear();
    filter.scriptColumnFirst = 1;
    // The script cell now leads each row, and in row 1, where it has no text, it sends a return
    // instead of staying empty.
    EXPECT_EQ(Export(), head + "MoveColumn(1) 'ab' MoveColumn(0) 'x' MoveColumn(0) MoveColumn(0) "
                               "MoveColumn(0) MoveColumn(1) | MoveColumn(0) MoveColumn(0) 'z' "
                               "MoveColumn(0) MoveColumn(0)");
}

TEST_F(MultiColumnExportTest, ShotLockedRowNamesTheFirstLockedColumnLeftOfTheScript) {
    Put(0, 1, 0, u"x", 1);
    Put(0, 2, 0, u"y", 1);
    Put(0, 6, 0, u"[F102]ab");
    filter.multiColumn = 1;
    const std::string calls = Export();
    EXPECT_NE(calls.find("SetColumnWidths(20,150,150,40) MoveColumn(1) LineIsShotLocked(1) 'x'"),
              std::string::npos)
        << calls;
    EXPECT_EQ(calls.find("LineIsShotLocked(2)"), std::string::npos) << calls;

    // Without the shot lock in the script column, locked cells say nothing.
    filter.calls.clear();
    // Replaces the script entry by one without F102; the locks in columns 1 and 2 stay set.
    Put(0, 6, 0, u"ab");
    EXPECT_EQ(Export().find("LineIsShotLocked"), std::string::npos);
}

TEST_F(MultiColumnExportTest, NoFilterIsABugCheck) {
    EXPECT_EQ(doc->ExportToFilter(nullptr, fields, nullptr).GetCode(), rcBugCheck);
    EXPECT_EQ(doc->ExportToMultiColumnFilter(nullptr, fields, nullptr).GetCode(), rcBugCheck);
}

TEST_F(MultiColumnExportTest, BreakSectionsSendOnlyTheirBreak) {
    // The detached section belongs to the caller, hence the delete. Only the breaks appended below
    // are left to export.
    delete doc->DetachSection(0);
    doc->AppendSection(new CMCSectionBreakSection(doc.get()));
    doc->AppendSection(new CMCPageBreakSection(doc.get()));
    filter.multiColumn = 1;
    // The argument tells the breaks apart: 1 for the section break, 0 for the page break.
    EXPECT_EQ(Export(), "WriteBreakSection(1) WriteBreakSection(0)");
    EXPECT_EQ(result.GetCode(), rcSuccess);
}

TEST_F(MultiColumnExportTest, TheFirstFailingAnswerEndsTheExport) {
    Put(0, 6, 0, u"ab");
    Put(0, 6, 2, u"cd");
    doc->AppendSection(new CMCPageBreakSection(doc.get()));
    struct Case {
        const char* failing;
        int dataPerColumn;
        const char* calls;
    } cases[] = {
        {"WriteMultiColumnTextSectionLayout", 0, "WriteMultiColumnTextSectionLayout"},
        {"SetBold", 1,
         "WriteMultiColumnTextSectionLayout MoveColumn(1) SetColumnWidths(20,150,150,40) SetBold"},
        // A failing cell ends the export too.
        {"WriteChar", 0,
         "WriteMultiColumnTextSectionLayout MoveColumn(1) SetColumnWidths(20,150,150,40) "
         "MoveColumn(1) MoveColumn(0) MoveColumn(0) 'a'"},
        {"WriteBreakSection", 1, nullptr},
    };
    for (const Case& c : cases) {
        filter.calls.clear();
        // Makes the named call answer with the cancel code. The failing call itself is still
        // logged, so it ends the expected strings: 'a' appears, 'b' does not.
        filter.answers = {{c.failing, rcCancelledByUser}};
        filter.multiColumn = 1;
        filter.dataPerColumn = c.dataPerColumn;
        const std::string calls = Export();
        EXPECT_EQ(result.GetCode(), rcCancelledByUser) << c.failing;
        // A null expectation checks just the tail, the 20 characters of "WriteBreakSection(0)".
        if (c.calls != nullptr)
            EXPECT_EQ(calls, c.calls) << c.failing;
        else
            EXPECT_EQ(calls.substr(calls.size() - 20), "WriteBreakSection(0)") << c.failing;
    }

    // 159 lets it go on, and the export still answers success.
    filter.calls.clear();
    filter.answers = {{"WriteChar", rcMirrorCreationQueued}, {"SetBold", rcMirrorCreationQueued}};
    // dataPerColumn is still 1 from the last case; the single-column form gives its usual calls
    // all the same.
    filter.multiColumn = 0;
    EXPECT_EQ(Export(), "state 'abcd' |");
    EXPECT_EQ(result.GetCode(), rcSuccess);

    // The single-column form stops at a failing cell as well.
    filter.calls.clear();
    filter.answers = {{"WriteHardReturn", rcCancelledByUser}};
    // The failing return is also the last call, so the log matches the successful run above and
    // only the result code shows the difference.
    EXPECT_EQ(Export(), "state 'abcd' |");
    EXPECT_EQ(result.GetCode(), rcCancelledByUser);
}
