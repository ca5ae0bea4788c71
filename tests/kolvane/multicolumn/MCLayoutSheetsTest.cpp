// The document's layout sheets: the layout page over the first section's layout for every
// text section, and both layout pages over one section's layout for its group between
// section breaks; sections are re-formatted only when the pages report a change.

#include <vector>

#include "kolvane/MCBreakSections.h"
#include "kolvane/MCLayoutPages.h"
#include "TextSectionFixture.h"
#include "tavrel/support/DialogHost.h"

namespace {

using dialoghost::PageOf;
using dialoghost::Press;
using dialoghost::ScriptedLoops;

constexpr int kFirstColumnEnabled = 1049;

class MCLayoutSheets : public TextSectionFixture {
protected:
    void TearDown() override {
        TextSectionFixture::TearDown();
        ClearLoopScript();
    }

    // The document's sections by kind: 'T' text, 'P' page break, 'S' section break.
    void Build(const char* kinds) {
        CMCLayout layout = TestLayout();
        CMultiColumnText* doc = document.get();
        while (doc->GetSectionCount() > 1)
            delete doc->DetachSection(doc->GetSectionCount() - 1);
        // The fixture's text section stands for a first 'T'; before a break it goes.
        const bool keepFirst = kinds[0] == 'T';
        for (const char* k = keepFirst ? kinds + 1 : kinds; *k; ++k) {
            CMCSection* added = nullptr;
            if (*k == 'T')
                added = section->CreateSimilarSection(layout);
            else if (*k == 'P')
                added = new CMCPageBreakSection(doc);
            else
                added = new CMCSectionBreakSection(doc);
            doc->AppendSection(added);
        }
        if (!keepFirst) {
            delete doc->DetachSection(0);
            section = nullptr;
        }
        doc->UpdateIndex();
    }

    // Which sections are text sections with the first column enabled.
    std::vector<bool> FirstColumnOn() {
        std::vector<bool> on;
        for (int i = 0; i < document->GetSectionCount(); ++i) {
            CMCSection* s = document->GetSection(i);
            on.push_back(s->GetSectionType() == MC_SECTION_TEXT && s->GetLayout()->Enabled(0));
        }
        return on;
    }

    static ScriptedLoops::Step SwitchOnFirstColumn(std::vector<int>* pages) {
        return [pages](HWND sheet) {
            EXPECT_EQ(dialoghost::Text(sheet), "Section Layout");
            pages->push_back(dialoghost::SheetOf(sheet)->GetPageCount());
            Press(PageOf(sheet), kFirstColumnEnabled);
            Press(sheet, IDOK);
        };
    }

    CMCCursor caret;
};

TEST_F(MCLayoutSheets, TheWholeDocumentTakesTheFirstSectionsChangedLayout) {
    Build("TSTPT");
    std::vector<int> pages;
    {
        ScriptedLoops steps(SwitchOnFirstColumn(&pages));
        EXPECT_EQ(document->FormatAllTextSections(nullptr, nullptr, draw, caret, 0, 0), 1);
    }
    EXPECT_EQ(pages, std::vector<int>{1});
    EXPECT_EQ(FirstColumnOn(), (std::vector<bool>{true, false, true, false, true}));

    // Accepted unchanged: nothing to do.
    ScriptedLoops unchanged([](HWND sheet) { Press(sheet, IDOK); });
    EXPECT_EQ(document->FormatAllTextSections(nullptr, nullptr, draw, caret, 0, 0), 0);
}

TEST_F(MCLayoutSheets, NoDialogWhenTheFirstSectionIsABreak) {
    Build("ST");
    EXPECT_EQ(document->FormatAllTextSections(nullptr, nullptr, draw, caret, 0, 0), 0);
    EXPECT_FALSE(AfxModalEndedUnanswered());
    document->FormatSectionGroup(nullptr, 0, nullptr, draw, caret, 0, 0);
    document->FormatSectionGroup(nullptr, 7, nullptr, draw, caret, 0, 0);
    EXPECT_FALSE(AfxModalEndedUnanswered());
    EXPECT_EQ(FirstColumnOn(), (std::vector<bool>{false, false}));
}

TEST_F(MCLayoutSheets, AGroupEndsAtSectionBreaksNotAtPageBreaks) {
    Build("TTSTPTST");
    std::vector<int> pages;
    {
        ScriptedLoops steps(SwitchOnFirstColumn(&pages));
        document->FormatSectionGroup(nullptr, 5, nullptr, draw, caret, 0, 0);
    }
    EXPECT_EQ(pages, std::vector<int>{2});
    EXPECT_EQ(FirstColumnOn(),
              (std::vector<bool>{false, false, false, true, false, true, false, false}));
    // The group at the start of the document.
    {
        ScriptedLoops steps(SwitchOnFirstColumn(&pages));
        document->FormatSectionGroup(nullptr, 1, nullptr, draw, caret, 0, 0);
    }
    EXPECT_EQ(FirstColumnOn(),
              (std::vector<bool>{true, true, false, true, false, true, false, false}));
}

} // namespace
