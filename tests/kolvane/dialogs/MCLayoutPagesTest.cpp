// The multi-column layout pages on their sheets: the script column's moves, the column
// page's loading, ranges and commit, the controls' font, the profiles through a store,
// and titles the 8-bit controls cannot hold.

#include <string>
#include <vector>

#include "kolvane/MCLayout.h"
#include "kolvane/MCLayoutPages.h"
#include "kolvane/MCScriptProfile.h"
#include "kolvane/support/ConfigTestDoubles.h"
#include "kolvane/support/DialogControls.h"
#include "tavrel/WJPropertySheet.h"

namespace {

using dialoghost::Checked;
using dialoghost::Enabled;
using dialoghost::ItemText;
using dialoghost::PageOf;
using dialoghost::Press;
using dialoghost::PressLater;
using dialoghost::ScriptedLoops;
using Steps = std::vector<ScriptedLoops::Step>;

// The layout page's rows.
constexpr int kEnabled[8] = {1049, 1057, 1058, 1059, 1060, 1061, 1062, 1064};
// Indexed by column from 0. The first row's ids stand apart from the rest (1050, then 1066
// onwards), so an id cannot be computed from the column and has to be looked up. Column 3 is index
// 2: script button 1067, title 1074, Modify button 1081.
constexpr int kScript[8] = {1050, 1066, 1067, 1068, 1069, 1070, 1071, 1072};
constexpr int kTitle[8] = {1051, 1073, 1074, 1075, 1076, 1077, 1078, 1079};
constexpr int kModify[8] = {1052, 1080, 1081, 1082, 1083, 1084, 1085, 1086};
// The column page.
constexpr int kFont = 1000;
// The three line spacing buttons do not have consecutive ids, as kSingle is 1058. They stand for
// the spacings 1, 2 and 3.
constexpr int kDouble = 1005;
constexpr int kTriple = 1006;
constexpr int kColumnTitle = 1007;
constexpr int kLockFont = 1033;
constexpr int kWrap = 1055;
constexpr int kWrapCount = 1056;
// The same number as the second column's enabled check on the layout page. Ids are unique only
// within one page, so each lookup must be given the right page's window.
constexpr int kWidth = 1057;
constexpr int kSingle = 1058;
constexpr int kLockStyles = 1060;
constexpr int kChannel = 1061;
constexpr int kSpellCheck = 1062;
// The second page.
constexpr int kChooseFont = 1011;
constexpr int kLoadProfile = 1067;
constexpr int kSaveProfile = 1068;
// The font dialog's face list and size box.
constexpr int kFaceList = 1006;
// The size box contains its own edit field, so kSizeEdit is looked up inside this control and not
// in the dialog.
constexpr int kSizeBox = 1003;
constexpr int kSizeEdit = 1001;
// The store dialogs' Unicode controls.
constexpr int kObjectList = 1007;
// Equal to kObjectList, but the two are in different dialogs that are never looked up together.
constexpr int kNameEdit = 1007;

// Columns 1, 3 and 5 (indexes 0, 2, 4) enabled; the script column is index 2.
CMCLayout OddColumns() {
    CMCLayout layout;
    // Comes first, so that the settings below are made on top of a complete default layout.
    layout.CreateDefault();
    for (int i = 0; i < 8; ++i)
        layout.EnableColumn(i, i == 0 || i == 2 || i == 4);
    // Set after the columns are switched on, so that the script column is one of the enabled ones.
    layout.SetScriptColumn(2);
    for (int i = 0; i < 8; ++i)
        layout.SetTitle(i, StringW(("Col" + std::to_string(i + 1)).c_str()));
    return layout;
}

// Builds the string from the stored length and keeps the UTF-16 units, so titles outside the code
// page can be compared with u"" literals without a conversion that would lose characters.
std::u16string Units(const StringW& text) {
    return std::u16string(static_cast<const WCHAR*>(text), text.GetLength());
}

// Runs the pages modally. DoModal returns only once a step has closed the sheet, so everything a
// test does to the pages happens inside the steps.
class MCLayoutPages : public dialogtest::DialogFixture {
protected:
    // The layout's pages (both, or the layout page only) on a sheet run with the steps.
    INT_PTR Run(CMCLayout& layout, CConfigStore* store, int choice, int* modified, Steps steps,
                bool both = true) {
        CWJPropertySheet sheet(12058, &m_parent, 0);
        sheet.SetAutoDeleteMode(TRUE);
        if (both)
            layout.AddPropertyPages(sheet, store, choice, modified, 0);
        else
            layout.AddColumnPropertyPage(sheet, store, choice, modified, 0);
        // Has to exist before DoModal starts. The steps are taken in order as modal loops come up
        // or regain control, so a nested dialog takes a step of its own and the sheet beneath
        // continues with the next one.
        ScriptedLoops loops(std::move(steps));
        return sheet.DoModal();
    }
};

TEST_F(MCLayoutPages, SwitchingOffTheScriptColumnMovesIt) {
    CMCLayout layout = OddColumns();
    int modified = 0;
    std::vector<std::string> titles;
    ASSERT_EQ(Run(layout, nullptr, 1, &modified, {[&](HWND sheet) {
                      EXPECT_EQ(dialoghost::Text(sheet), "Section Layout");
                      HWND p = PageOf(sheet);
                      for (int i = 0; i < 8; ++i) {
                          titles.push_back(ItemText(p, kTitle[i]));
                          // A column that is off has both its Modify and its script button
                          // disabled, so it can be neither edited nor chosen.
                          const bool on = i == 0 || i == 2 || i == 4;
                          EXPECT_EQ(Checked(p, kEnabled[i]), on) << i;
                          EXPECT_EQ(Enabled(p, kModify[i]), on) << i;
                          EXPECT_EQ(Enabled(p, kScript[i]), on) << i;
                      }
                      EXPECT_TRUE(Checked(p, kScript[2]));
                      // Column 3 off: the highest enabled column, 5, takes over.
                      Press(p, kEnabled[2]);
                      EXPECT_TRUE(Checked(p, kScript[4]));
                      EXPECT_FALSE(Checked(p, kScript[2]));
                      EXPECT_FALSE(Enabled(p, kModify[2]));
                      // Switching a column on or off sets the flag at once, without waiting for
                      // OK.
                      EXPECT_EQ(modified, 1);
                      // The last enabled column off: column 7 comes back as the script one.
                      Press(p, kEnabled[0]);
                      // Column 1 was not the script column, so switching it off moves nothing.
                      EXPECT_TRUE(Checked(p, kScript[4]));
                      Press(p, kEnabled[4]);
                      EXPECT_TRUE(Checked(p, kEnabled[6]));
                      EXPECT_TRUE(Checked(p, kScript[6]));
                      EXPECT_TRUE(Enabled(p, kModify[6]));
                      Press(sheet, IDOK);
                  }}),
              IDOK);
    EXPECT_EQ(titles[0], "Col1");
    EXPECT_EQ(titles[7], "Col8");
    EXPECT_EQ(layout.GetScriptColumn(), 6);
    // Only index 6 is left on: the page does not allow a layout with no column enabled.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(layout.Enabled(i) != 0, i == 6) << i;
}

// With a choice of 0 the script column is fixed. Its enabled check is locked, since switching it
// off would force a move, while the other columns can still be switched, including index 3, which
// is off. Its Modify button stays available.
TEST_F(MCLayoutPages, WithoutTheChoiceTheScriptColumnStaysOnAndInPlace) {
    CMCLayout layout = OddColumns();
    Run(layout, nullptr, 0, nullptr, {[&](HWND sheet) {
            HWND p = PageOf(sheet);
            EXPECT_FALSE(Enabled(p, kEnabled[2]));
            EXPECT_TRUE(Enabled(p, kEnabled[0]));
            EXPECT_TRUE(Enabled(p, kEnabled[3]));
            for (int i = 0; i < 8; ++i)
                EXPECT_FALSE(Enabled(p, kScript[i])) << i;
            EXPECT_TRUE(Enabled(p, kModify[2]));
            Press(sheet, IDCANCEL);
        }});
}

TEST_F(MCLayoutPages, ChangingOnlyTheScriptColumnIsFoundAtCommit) {
    for (bool accept : {true, false}) {
        CMCLayout layout = OddColumns();
        const CMCLayout before = layout;
        int modified = 0;
        // Starts at a value the flag never has, so a step that did not run cannot pass for a flag
        // of 0.
        int atClick = -1;
        Run(layout, nullptr, 1, &modified, {[&](HWND sheet) {
                Press(PageOf(sheet), kScript[0]);
                // Choosing another script column leaves the flag alone at the click. The
                // difference is found when OK commits the page, and Cancel drops it.
                atClick = modified;
                Press(sheet, accept ? IDOK : IDCANCEL);
            }});
        EXPECT_EQ(atClick, 0);
        EXPECT_EQ(modified, accept ? 1 : 0);
        EXPECT_EQ(layout.GetScriptColumn(), accept ? 0 : 2);
        if (!accept) {
            EXPECT_TRUE(layout == before);
        }
    }
}

TEST_F(MCLayoutPages, AnUnchangedCommitKeepsTheLayoutAndSetsNoFlag) {
    CMCLayout layout = OddColumns();
    layout.SetTitle(4, StringW(u"\u0627\u0644\u0646\u0635")); // Arabic, not in the code page
    const CMCLayout before = layout;
    int modified = 0;
    // Three steps: the layout sheet, the column sheet opened from it, and the layout sheet again.
    // PressLater is used because Modify starts a modal loop of its own, which the next step has to
    // drive.
    Run(layout, nullptr, 1, &modified,
        {[&](HWND sheet) { PressLater(PageOf(sheet), kModify[4]); },
         [&](HWND columnSheet) { Press(columnSheet, IDOK); },
         [&](HWND sheet) { Press(sheet, IDOK); }});
    // An 8-bit control cannot show these letters, so reading the title back would damage it. An
    // untouched title must therefore keep its stored text through both sheets.
    EXPECT_TRUE(layout == before);
    EXPECT_EQ(Units(layout.GetTitle(4)), u"\u0627\u0644\u0646\u0635");
    // The Modify sheet's acceptance is a change of its own.
    EXPECT_EQ(modified, 1);
}

TEST_F(MCLayoutPages, ColumnPageLoadsEditsAndCommitsItsColumn) {
    CMCLayout layout = OddColumns();
    layout.SetColumnWidth(4, 120);
    // A count of 0 means that the column does not wrap. The page then leaves the check clear and
    // offers 32 in the disabled count field.
    layout.SetWrapCharCount(4, 0);
    layout.SetLineSpacing(4, 2);
    layout.SetCaptionChannel(4, 3);
    layout.SetSpellChecked(4, 1);
    layout.SetLockFont(4, 1);
    int modified = 0;
    std::string caption;
    Run(layout, nullptr, 1, &modified,
        {[&](HWND sheet) {
             // The enabled checks as they stand reach the column page's working copy.
             PressLater(PageOf(sheet), kModify[4]);
         },
         [&](HWND columnSheet) {
             caption = dialoghost::Text(columnSheet);
             HWND p = PageOf(columnSheet);
             EXPECT_EQ(ItemText(p, kColumnTitle), "Col5");
             EXPECT_EQ(ItemText(p, kWidth), "120");
             EXPECT_EQ(ItemText(p, kWrapCount), "32");
             EXPECT_FALSE(Checked(p, kWrap));
             EXPECT_FALSE(Enabled(p, kWrapCount));
             EXPECT_TRUE(Checked(p, kDouble));
             EXPECT_FALSE(Checked(p, kSingle));
             EXPECT_EQ(ItemText(p, kChannel), "3");
             EXPECT_TRUE(Checked(p, kSpellCheck));
             EXPECT_TRUE(Checked(p, kLockFont));
             EXPECT_TRUE(Enabled(p, kLockFont));
             // Ticking the wrap check enables the count field, and only then does the count typed
             // there take effect.
             Press(p, kWrap);
             EXPECT_TRUE(Enabled(p, kWrapCount));
             ::SetDlgItemTextA(p, kWrapCount, "40");
             ::SetDlgItemTextA(p, kColumnTitle, "Camera");
             Press(p, kTriple);
             Press(p, kLockStyles);
             Press(columnSheet, IDOK);
         },
         [&](HWND sheet) {
             // The new title is already on the layout page after the column sheet's OK, before the
             // layout sheet itself is accepted.
             EXPECT_EQ(ItemText(PageOf(sheet), kTitle[4]), "Camera");
             Press(sheet, IDOK);
         }});
    EXPECT_EQ(caption, "Edit Multicolumn Layout - Column");
    EXPECT_EQ(modified, 1);
    EXPECT_EQ(Units(layout.GetTitle(4)), u"Camera");
    EXPECT_EQ(layout.GetWrapCharCount(4), 40);
    EXPECT_EQ(layout.GetLineSpacing(4), 3);
    // The width was not edited and has to survive the commit, as do the channel, the font lock and
    // the spell check below.
    EXPECT_EQ(layout.GetWidth(4), 120);
    EXPECT_EQ(layout.GetCaptionChannel(4), 3);
    EXPECT_EQ(layout.LockStyles(4), 1);
    EXPECT_EQ(layout.LockFont(4), 1);
    EXPECT_EQ(layout.GetSpellChecked(4), 1);
}

TEST_F(MCLayoutPages, ColumnPageRefusesValuesOutOfRangeEvenInTheDisabledCount) {
    struct Case {
        int id;
        const char* text;
    };
    // Each value lies one step outside its range: the wrap count runs from 10 to 120, the width is
    // refused at 9 and at 1001, the channel at 9. The accepted values further down include both
    // ends of the count and width checks that apply.
    const Case refused[] = {
        {kWrapCount, "9"}, {kWidth, "9"}, {kWidth, "1001"}, {kWrapCount, "121"}, {kChannel, "9"}};
    CMCLayout layout = OddColumns();
    layout.SetColumnWidth(0, 100);
    // Catches the page's messages, which would otherwise wait for a user, and must outlive the run
    // so that they can be counted afterwards.
    MessageBoxRecorder boxes;
    Run(layout, nullptr, 1, nullptr,
        {[&](HWND sheet) { PressLater(PageOf(sheet), kModify[0]); },
         [&](HWND columnSheet) {
             HWND p = PageOf(columnSheet);
             // The count field is disabled here, yet its content is still checked on OK. That is
             // the case the test is about.
             ASSERT_FALSE(Enabled(p, kWrapCount));
             size_t shown = 0;
             for (const Case& c : refused) {
                 // The good value is put back after each attempt; otherwise the first bad one
                 // would go on causing the refusals and hide the later cases.
                 const std::string good = ItemText(p, c.id);
                 ::SetDlgItemTextA(p, c.id, c.text);
                 Press(columnSheet, IDOK);
                 // Each refused OK must show exactly one more message, so the expected total goes
                 // from 1 to 5, and the sheet has to stay open.
                 EXPECT_EQ(boxes.Shown().size(), ++shown) << c.id << " " << c.text;
                 EXPECT_TRUE(::IsWindowVisible(columnSheet)) << c.text;
                 ::SetDlgItemTextA(p, c.id, good.c_str());
             }
             for (const Case& c :
                  {Case{kWidth, "10"}, Case{kWrapCount, "120"}, Case{kChannel, "8"}})
                 ::SetDlgItemTextA(p, c.id, c.text);
             Press(columnSheet, IDOK);
         },
         [&](HWND sheet) { Press(sheet, IDOK); }});
    EXPECT_EQ(boxes.Shown().size(), std::size(refused));
    EXPECT_EQ(layout.GetWidth(0), 10);
    EXPECT_EQ(layout.GetCaptionChannel(0), 8);
    // Not wrapping: the count typed is not kept.
    EXPECT_EQ(layout.GetWrapCharCount(0), 0);
}

TEST_F(MCLayoutPages, TheScriptColumnNeitherWrapsNorLocks) {
    CMCLayout layout = OddColumns();
    // Gives the script column settings it may not have, to see that the page does not show them as
    // active and that the commit removes them.
    layout.SetWrapCharCount(2, 50);
    layout.SetLockFont(2, 1);
    layout.SetLockStyles(2, 1);
    layout.SetLineSpacing(2, 1);
    Run(layout, nullptr, 1, nullptr,
        {[&](HWND sheet) { PressLater(PageOf(sheet), kModify[2]); },
         [&](HWND columnSheet) {
             HWND p = PageOf(columnSheet);
             for (int id : {kWrap, kLockFont, kLockStyles}) {
                 EXPECT_FALSE(Checked(p, id)) << id;
                 EXPECT_FALSE(Enabled(p, id)) << id;
             }
             EXPECT_FALSE(Enabled(p, kWrapCount));
             // The stored count still appears in its disabled field, although the wrap check is
             // clear. It is the check that decides what is committed, so the 50 becomes 0.
             EXPECT_EQ(ItemText(p, kWrapCount), "50");
             EXPECT_TRUE(Checked(p, kSingle));
             Press(columnSheet, IDOK);
         },
         [&](HWND sheet) { Press(sheet, IDOK); }});
    EXPECT_EQ(layout.GetWrapCharCount(2), 0);
    EXPECT_EQ(layout.LockFont(2), 0);
    EXPECT_EQ(layout.LockStyles(2), 0);
    EXPECT_EQ(layout.GetLineSpacing(2), 1);
}

TEST_F(MCLayoutPages, ChooseFontWritesTheControlsFontAtOnceOnlyWhenConfirmed) {
    // The confirmed and the cancelled font dialog take the same steps, so the only difference is
    // the button that closes it.
    for (bool confirm : {true, false}) {
        CMCLayout layout = OddColumns();
        CFontDescriptor font;
        font.SetSize(12);
        font.AddFont("Arial");
        layout.SetRawUnicodeFont(font);
        int modified = 0;
        bool writtenAtOnce = false;
        Run(layout, nullptr, 1, &modified,
            {[&](HWND sheet) {
                 // The font button is on the second page. PageOf gives the active page, so the
                 // switch has to come first.
                 dialoghost::SheetOf(sheet)->SetActivePage(1);
                 PressLater(PageOf(sheet), kChooseFont);
             },
             [&](HWND fontDialog) {
                 dialoghost::ChooseText(fontDialog, kFaceList, "Liberation Mono");
                 ::SetWindowTextA(::GetDlgItem(::GetDlgItem(fontDialog, kSizeBox), kSizeEdit),
                                  "20");
                 PressLater(fontDialog, confirm ? IDOK : IDCANCEL);
             },
             [&](HWND sheet) {
                 // Read while the sheet is still open, which separates a write made by the font
                 // dialog's OK from one made by the sheet's commit.
                 writtenAtOnce = layout.GetRawUnicodeFont().GetSize() == 20;
                 // The layout page's commit leaves the font alone.
                 Press(sheet, IDOK);
             }});
        EXPECT_EQ(writtenAtOnce, confirm);
        EXPECT_EQ(layout.GetRawUnicodeFont().GetSize(), confirm ? 20 : 12);
        // Wrapped in a string so that the names are compared by content and not by address.
        EXPECT_EQ(std::string(layout.GetRawUnicodeFont().GetFont(0)),
                  confirm ? "Liberation Mono" : "Arial");
        EXPECT_EQ(modified, confirm ? 1 : 0);
    }
}

TEST_F(MCLayoutPages, WithoutAStoreTheProfileButtonsAreOff) {
    CMCScriptProfile profile;
    profile.InitNewProfile(u"Late");
    CWJPropertySheet sheet("Profile", &m_parent, 0);
    sheet.SetAutoDeleteMode(TRUE);
    profile.AddPropertyPages(sheet);
    ScriptedLoops loops([&](HWND s) {
        CPropertySheet* object = dialoghost::SheetOf(s);
        // Stops the step if a page is missing, because the lines below fetch both pages by index.
        ASSERT_EQ(object->GetPageCount(), 2);
        EXPECT_TRUE(object->GetPage(0)->IsKindOf(RUNTIME_CLASS(PPage_MCLayout)));
        EXPECT_TRUE(object->GetPage(1)->IsKindOf(RUNTIME_CLASS(PPage_MCLayout_2)));
        // The script column can be chosen.
        HWND p = PageOf(s);
        EXPECT_TRUE(Enabled(p, kScript[profile.GetMCLayout()->GetScriptColumn()]));
        object->SetActivePage(1);
        // Loading and saving need a store and are off without one; choosing a font does not and
        // stays on.
        EXPECT_FALSE(Enabled(PageOf(s), kLoadProfile));
        EXPECT_FALSE(Enabled(PageOf(s), kSaveProfile));
        EXPECT_TRUE(Enabled(PageOf(s), kChooseFont));
        Press(s, IDCANCEL);
    });
    sheet.DoModal();

    CMCLayout layout = OddColumns();
    CWJPropertySheet single("Columns", &m_parent, 0);
    single.SetAutoDeleteMode(TRUE);
    layout.AddColumnPropertyPage(single, nullptr, 1, nullptr, 0);
    // This sheet is never run: the page count is known as soon as the pages are added.
    EXPECT_EQ(single.GetPageCount(), 1);
}

TEST_F(MCLayoutPages, LoadFromProfileReplacesTheLayoutAndReloadsTheColumnsPage) {
    CountingConfigStore store;
    CMCScriptProfile stored;
    stored.InitNewProfile(u"Two");
    stored.GetMCLayout()->CreateTwoColumnDefault();
    stored.GetMCLayout()->SetScriptColumn(3);
    ASSERT_TRUE(stored.Save(&store).Success());
    // What the store gives back, into a fresh profile as the page loads it.
    CMCScriptProfile loaded;
    // The page's result is compared with a profile that has been through the store, not with the
    // one saved, so anything that saving or loading changes affects both sides alike.
    ASSERT_TRUE(loaded.Load(&store, u"Two", nullptr).Success());
    CMCLayout layout = OddColumns();
    int modified = 0;
    std::vector<bool> shownEnabled;
    Run(layout, &store, 1, &modified,
        {[&](HWND sheet) {
             dialoghost::SheetOf(sheet)->SetActivePage(1);
             PressLater(PageOf(sheet), kLoadProfile);
         },
         [&](HWND select) {
             EXPECT_EQ(dialoghost::Text(select), "Select Multicolumn Script Profile");
             dialogtest::ClickEntry(select, kObjectList, 0);
             Press(select, IDOK);
         },
         [&](HWND sheet) {
             // The layout has been replaced by the time the select dialog closes, before anything
             // is accepted on the sheet.
             EXPECT_TRUE(layout == *loaded.GetMCLayout());
             dialoghost::SheetOf(sheet)->SetActivePage(0);
             HWND p = PageOf(sheet);
             // The first page had already been shown with columns 1, 3 and 5, so these checks tell
             // whether it reloads its controls after the load.
             for (int i = 0; i < 8; ++i)
                 shownEnabled.push_back(Checked(p, kEnabled[i]));
             EXPECT_TRUE(Checked(p, kScript[3]));
             // Loading wrote at once: cancelling keeps it.
             Press(sheet, IDCANCEL);
         }});
    // Columns 4 and 7, indexes 3 and 6, are the two that the two-column default switches on.
    EXPECT_EQ(shownEnabled,
              (std::vector<bool>{false, false, false, true, false, false, true, false}));
    EXPECT_TRUE(layout == *loaded.GetMCLayout());
    EXPECT_EQ(modified, 1);
    EXPECT_EQ(store.calls["load"], 1);
}

TEST_F(MCLayoutPages, AFailingLoadLeavesTheLayout) {
    CountingConfigStore store;
    // The entry is listed and can be picked, but its content is not a profile, so the failure
    // comes only when it is loaded.
    store.Put(kMCScriptProfileObjectType, "Broken", "xx");
    CMCLayout layout = OddColumns();
    const CMCLayout before = layout;
    int modified = 0;
    MessageBoxRecorder boxes;
    Run(layout, &store, 1, &modified,
        {[&](HWND sheet) {
             dialoghost::SheetOf(sheet)->SetActivePage(1);
             PressLater(PageOf(sheet), kLoadProfile);
         },
         [&](HWND select) {
             dialogtest::ClickEntry(select, kObjectList, 0);
             Press(select, IDOK);
         },
         [&](HWND sheet) { Press(sheet, IDOK); }});
    // The user is told once. The sheet is then accepted, so its commit must not pick up anything
    // from the failed load either.
    EXPECT_EQ(boxes.Shown().size(), 1u);
    EXPECT_TRUE(layout == before);
    EXPECT_EQ(modified, 0);
}

TEST_F(MCLayoutPages, SaveAsProfileCommitsTheColumnsFirst) {
    CountingConfigStore store;
    CMCLayout layout = OddColumns();
    Run(layout, &store, 1, nullptr,
        {[&](HWND sheet) {
             // The change is made only in the first page's controls and is not accepted with OK,
             // so the saved profile can contain it only if saving commits that page first.
             Press(PageOf(sheet), kEnabled[0]);
             dialoghost::SheetOf(sheet)->SetActivePage(1);
             PressLater(PageOf(sheet), kSaveProfile);
         },
         [&](HWND name) {
             EXPECT_EQ(dialoghost::Text(name), "Enter New Profile Name");
             dialogtest::Type(name, kNameEdit, u"Evening");
             Press(name, IDOK);
         },
         [&](HWND sheet) { Press(sheet, IDCANCEL); }});
    CMCScriptProfile saved;
    ASSERT_TRUE(saved.Load(&store, u"Evening", nullptr).Success());
    // Column 1 is off in the stored profile although the sheet was cancelled afterwards: what has
    // been saved is not taken back.
    EXPECT_EQ(saved.GetMCLayout()->Enabled(0), 0);
    EXPECT_EQ(saved.GetMCLayout()->Enabled(2), 1);
    EXPECT_EQ(saved.GetMCLayout()->GetScriptColumn(), 2);
    EXPECT_EQ(store.objects[kMCScriptProfileObjectType].size(), 1u);
}

} // namespace
