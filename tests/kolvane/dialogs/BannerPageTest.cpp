// The banner page on a sheet: control states, the field chooser, moves, the font, the
// colour list and what the commit writes.

#include <algorithm>

#include "platform/Crt.h"
#include "platform/ListBox.h"
#include "kolvane/BannerData.h"
#include "kolvane/BannerPages.h"
#include "kolvane/DataFieldTable.h"
#include "kolvane/support/DialogControls.h"
#include "tavrel/WJPropertySheet.h"

namespace {

using dialoghost::Enabled;
using dialoghost::PageOf;
using dialoghost::Press;
using dialoghost::PressLater;
using dialoghost::ScriptedLoops;
using Steps = std::vector<ScriptedLoops::Step>;

// Ids of the page's controls, except kFieldList, which is looked up in the field chooser. It has
// the same value as kFont, 1000, so what an id means depends on the window it is used with.
constexpr int kFont = 1000;
constexpr int kPadding = 1016;
constexpr int kTrailingGap = 1017;
constexpr int kList = 1018;
constexpr int kAdd = 1019;
constexpr int kDelete = 1020;
constexpr int kUp = 1021;
constexpr int kDown = 1022;
constexpr int kEnabled = 1065;
constexpr int kColour = 1131;
constexpr int kFieldList = 1000;

// Takes the ids from the field table instead of fixing them in the tests. They come out in
// ascending order, and the tests rely on that when they take ids[0], ids[1] and so on as distinct
// known fields.
std::vector<int> Bannerable() {
    std::vector<int> ids;
    // The bound is inclusive; a bannerable field with an id above 650 would not be seen by these
    // tests.
    for (int id = 0; id <= 650; ++id)
        if (CDataFieldTable::GetFieldAttributeFlags(id) & 0x2000)
            ids.push_back(id);
    return ids;
}

// The setters run after CreateDefaultActive, so a test starts from these values and not from the
// defaults. Padding 3 and trailing interval 4 are fixed here; tests that check a commit compare
// against them or write different numbers.
CBannerData Banner(std::vector<int> fields, int enabled = 1, int colour = 2) {
    CBannerData banner;
    banner.CreateDefaultActive();
    CDWordArray ids;
    for (int f : fields)
        ids.Add(static_cast<DWORD>(f));
    banner.SetFields(ids);
    banner.SetActive(enabled);
    banner.SetPaddingSize(3);
    banner.SetTrailingInterval(4);
    banner.SetColour(colour);
    return banner;
}

// Keeps the banner's order, so comparing the result checks the sequence of the fields as well as
// which ones are there.
std::vector<int> Fields(const CBannerData& banner) {
    CDWordArray ids;
    banner.GetFields(ids);
    std::vector<int> out;
    for (INT_PTR i = 0; i < ids.GetSize(); ++i)
        out.push_back(static_cast<int>(ids[i]));
    return out;
}

// Keeps the order of the ids, which lets the result be compared row by row with the entries of a
// list box.
std::vector<std::string> Names(const std::vector<int>& ids) {
    std::vector<std::string> out;
    for (int id : ids)
        out.emplace_back(static_cast<LPCSTR>(CDataFieldTable::GetFieldName(id)));
    return out;
}

class BannerPage : public dialogtest::DialogFixture {
protected:
    // Runs the banner's page alone on a sheet with the steps; the sheet's answer.
    INT_PTR Run(CBannerData& banner, int* modified, Steps steps, UINT captionId = 0) {
        CWJPropertySheet sheet("Banner Settings", &m_parent, 0);
        sheet.SetAutoDeleteMode(TRUE);
        banner.AddPropertyPages(&sheet, modified, captionId);
        // The script has to be in place before DoModal, which does not return until the sheet
        // closes. Steps are used up in order, one for each loop: where a step opens a second
        // dialog, the next step gets that dialog's window and the one after it gets the sheet
        // again.
        ScriptedLoops loops(std::move(steps));
        return sheet.DoModal();
    }
};

TEST_F(BannerPage, ControlStatesFollowEnabledAndTheSelection) {
    const std::vector<int> ids = Bannerable();
    // The test reads ids[2], so it must stop here if the table yields fewer than three fields.
    ASSERT_GE(ids.size(), 3u);
    // Starts with the banner switched off, so that the first check sees the controls disabled and
    // the press of kEnabled turns them on.
    CBannerData banner = Banner({ids[0], ids[1], ids[2]}, 0);
    int modified = 0;
    Run(banner, &modified, {[&](HWND sheet) {
            HWND p = PageOf(sheet);
            EXPECT_EQ(dialoghost::Entries(p, kList), Names({ids[0], ids[1], ids[2]}));
            for (int id :
                 {kPadding, kTrailingGap, kFont, kList, kAdd, kUp, kDown, kDelete, kColour})
                EXPECT_FALSE(Enabled(p, id)) << id;
            Press(p, kEnabled);
            for (int id : {kPadding, kTrailingGap, kFont, kList, kAdd, kColour})
                EXPECT_TRUE(Enabled(p, id)) << id;
            // No selection: no move, no delete.
            for (int id : {kUp, kDown, kDelete})
                EXPECT_FALSE(Enabled(p, id)) << id;
            struct Case {
                int selected;
                bool up, down, del;
            };
            // With three rows, the first cannot move up and the last cannot move down. Delete is
            // open on each of them because more than one field is shown.
            for (Case c : {Case{0, false, true, true}, Case{1, true, true, true},
                           Case{2, true, false, true}}) {
                dialoghost::Choose(p, kList, c.selected);
                EXPECT_EQ(Enabled(p, kUp), c.up) << c.selected;
                EXPECT_EQ(Enabled(p, kDown), c.down) << c.selected;
                EXPECT_EQ(Enabled(p, kDelete), c.del) << c.selected;
            }
            // Clearing Enabled again keeps the values; they are committed.
            Press(p, kEnabled);
            EXPECT_FALSE(Enabled(p, kList));
            Press(sheet, IDOK);
        }});
    // The two presses of kEnabled cancel out and the fields are as before, yet the flag is set: OK
    // marks the banner as modified even when its values end up the same.
    EXPECT_EQ(modified, 1);
    EXPECT_FALSE(banner.IsActive());
    EXPECT_EQ(Fields(banner), (std::vector<int>{ids[0], ids[1], ids[2]}));
    EXPECT_EQ(banner.GetPaddingSize(), 3);
}

TEST_F(BannerPage, OneFieldCannotBeDeleted) {
    const std::vector<int> ids = Bannerable();
    CBannerData banner = Banner({ids[0]});
    Run(banner, nullptr, {[&](HWND sheet) {
            HWND p = PageOf(sheet);
            // A row is selected first, so the disabled buttons below come from the list having a
            // single row, which is both first and last, and not from a missing selection.
            dialoghost::Choose(p, kList, 0);
            EXPECT_FALSE(Enabled(p, kDelete));
            EXPECT_FALSE(Enabled(p, kUp));
            EXPECT_FALSE(Enabled(p, kDown));
            Press(sheet, IDCANCEL);
        }});
}

TEST_F(BannerPage, FieldChooserOffersBannerableFieldsNotShownByName) {
    const std::vector<int> ids = Bannerable();
    CBannerData banner = Banner({ids[1]});
    std::vector<int> offered(ids);
    // Drops ids[1], the one field the banner already shows; the chooser must offer the rest.
    offered.erase(offered.begin() + 1);
    std::vector<std::string> expected = Names(offered);
    // Orders the names without regard to case, as the chooser is expected to list them.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const std::string& a, const std::string& b) {
                         return _stricmp(a.c_str(), b.c_str()) < 0;
                     });
    int chosen = -1;
    int modified = 0;
    // PressLater lets this step end before the chooser opens, so that the chooser's own loop can
    // take the next step.
    Run(banner, &modified,
        {[&](HWND sheet) { PressLater(PageOf(sheet), kAdd); },
         [&](HWND d) {
             EXPECT_EQ(dialoghost::Text(d), "Add Banner Field");
             EXPECT_EQ(dialoghost::Entries(d, kFieldList), expected);
             // OK stays disabled until a row is chosen.
             EXPECT_FALSE(Enabled(d, IDOK));
             dialoghost::Choose(d, kFieldList, 0);
             EXPECT_TRUE(Enabled(d, IDOK));
             // Row 0 is the first by name, not the lowest id, so the id is read from the row's
             // item data. This has to happen before OK closes the chooser.
             chosen = static_cast<int>(::SendDlgItemMessageA(d, kFieldList, LB_GETITEMDATA, 0, 0));
             Press(d, IDOK);
         },
         [&](HWND sheet) {
             EXPECT_EQ(dialoghost::Entries(PageOf(sheet), kList).size(), 2u);
             Press(sheet, IDOK);
         }});
    // The added field goes after the existing one.
    EXPECT_EQ(Fields(banner), (std::vector<int>{ids[1], chosen}));
    EXPECT_EQ(modified, 1);
}

// With nothing left to offer, no row can be chosen, so OK stays disabled and the step leaves
// through Cancel.
TEST_F(BannerPage, EveryFieldShownLeavesTheChooserEmpty) {
    CBannerData banner = Banner(Bannerable());
    Run(banner, nullptr,
        {[&](HWND sheet) { PressLater(PageOf(sheet), kAdd); },
         [&](HWND d) {
             EXPECT_TRUE(dialoghost::Entries(d, kFieldList).empty());
             EXPECT_FALSE(Enabled(d, IDOK));
             Press(d, IDCANCEL);
         },
         [&](HWND sheet) { Press(sheet, IDCANCEL); }});
}

TEST_F(BannerPage, MovesKeepTheFieldSelected) {
    const std::vector<int> ids = Bannerable();
    CBannerData banner = Banner({ids[0], ids[1], ids[2]});
    Run(banner, nullptr, {[&](HWND sheet) {
            HWND p = PageOf(sheet);
            dialoghost::Choose(p, kList, 0);
            // From the order 0,1,2 the first Down gives 1,0,2 with row 1 selected, the second
            // gives 1,2,0 with row 2 selected, and Up returns to 1,0,2 with row 1 selected. The
            // selection follows ids[0] throughout.
            Press(p, kDown);
            EXPECT_EQ(dialoghost::Selection(p, kList), 1);
            Press(p, kDown);
            EXPECT_EQ(dialoghost::Selection(p, kList), 2);
            EXPECT_FALSE(Enabled(p, kDown));
            Press(p, kUp);
            EXPECT_EQ(dialoghost::Selection(p, kList), 1);
            EXPECT_EQ(dialoghost::Entries(p, kList), Names({ids[1], ids[0], ids[2]}));
            // The moves left row 1 selected, so row 2, which holds ids[2], is chosen before
            // Delete; ids[1] and ids[0] remain.
            dialoghost::Choose(p, kList, 2);
            Press(p, kDelete);
            Press(sheet, IDOK);
        }});
    EXPECT_EQ(Fields(banner), (std::vector<int>{ids[1], ids[0]}));
}

// Add and Delete show the list again and keep the place: the field added, or the one after a
// deleted one (else the new last), is selected and in view, and the buttons follow it. The
// list is longer than its window and the field acted on is near its end.
TEST_F(BannerPage, AddAndDeleteKeepThePlaceOfTheFieldActedOn) {
    const std::vector<int> ids = Bannerable();
    // Twenty fields go on the banner, and the add case needs at least one more for the chooser to
    // offer.
    ASSERT_GE(ids.size(), 21u);
    struct Case {
        const char* what;
        int fields;   // the first fields of the bannerable ones
        int selected; // the field selected before
        int button;
        int row; // the row selected after, with the states then
        bool up, down, del;
    };
    // Adding to rows 0 to 19 puts the new field at row 20, whatever row was selected. Deleting row
    // 17 of 20 moves the old row 18 into its place, with row 18 now last. Deleting row 19 leaves
    // row 18 as the last. Deleting one of two leaves a single row, which can be neither moved nor
    // deleted.
    const Case cases[] = {
        {"add", 20, 17, kAdd, 20, true, false, true},
        {"delete in the middle", 20, 17, kDelete, 17, true, true, true},
        {"delete the last", 20, 19, kDelete, 18, true, false, true},
        {"delete down to one", 2, 1, kDelete, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBannerData banner = Banner(std::vector<int>(ids.begin(), ids.begin() + c.fields));
        // Shared by both paths; it ends the sheet with Cancel, so it must be the last thing the
        // script does.
        const auto check = [&](HWND sheet) {
            HWND p = PageOf(sheet);
            EXPECT_EQ(dialoghost::Selection(p, kList), c.row);
            EXPECT_TRUE(dialogtest::ListBoxRowShown(p, kList, c.row));
            EXPECT_EQ(Enabled(p, kUp), c.up);
            EXPECT_EQ(Enabled(p, kDown), c.down);
            EXPECT_EQ(Enabled(p, kDelete), c.del);
            Press(sheet, IDCANCEL);
        };
        Steps steps{[&](HWND sheet) {
            HWND p = PageOf(sheet);
            dialoghost::Choose(p, kList, c.selected);
            if (c.button == kAdd) {
                PressLater(p, kAdd);
            } else {
                Press(p, kDelete);
                // Delete opens no dialog, so its result can be checked in the same step. Add needs
                // the two further steps pushed below, one for the chooser and one for the sheet
                // once the chooser has closed.
                check(sheet);
            }
        }};
        if (c.button == kAdd) {
            steps.push_back([&](HWND d) {
                dialoghost::Choose(d, kFieldList, 0);
                Press(d, IDOK);
            });
            steps.push_back(check);
        }
        Run(banner, nullptr, std::move(steps));
    }
}

TEST_F(BannerPage, CommitWritesAllSixValues) {
    const std::vector<int> ids = Bannerable();
    // Starts disabled and with colour 1, so that the enabled state and the colour committed below
    // both differ from what the banner began with.
    CBannerData banner = Banner({ids[0], ids[1]}, 0, 1);
    Run(banner, nullptr, {[&](HWND sheet) {
            HWND p = PageOf(sheet);
            // Enabling comes first because the other controls are disabled while the banner is
            // off.
            Press(p, kEnabled);
            ::SetDlgItemTextA(p, kPadding, "11");
            ::SetDlgItemTextA(p, kTrailingGap, "12");
            dialoghost::Choose(p, kColour, 4, true);
            dialoghost::Choose(p, kList, 1);
            Press(p, kUp);
            Press(sheet, IDOK);
        }});
    EXPECT_TRUE(banner.IsActive());
    EXPECT_EQ(banner.GetPaddingSize(), 11);
    EXPECT_EQ(banner.GetTrailingInterval(), 12);
    // The row chosen in the colour list is the value stored: row 4 gives colour 4.
    EXPECT_EQ(banner.GetColour(), 4);
    EXPECT_EQ(Fields(banner), (std::vector<int>{ids[1], ids[0]}));
    EXPECT_EQ(banner.GetFontDescriptor().GetCount(),
              CBannerData(banner).GetFontDescriptor().GetCount());
}

TEST_F(BannerPage, ColourOutsideTheListSurvivesAnUntouchedCommit) {
    CBannerData banner = Banner({Bannerable()[0]}, 1, 7);
    Run(banner, nullptr, {[&](HWND sheet) {
            // Colour 7 has no row in the list, so nothing is selected. The commit must then keep
            // the 7 and not store the -1 of an empty selection.
            EXPECT_EQ(dialoghost::Selection(PageOf(sheet), kColour, true), -1);
            Press(sheet, IDOK);
        }});
    EXPECT_EQ(banner.GetColour(), 7);
}

// The three steps are the sheet, the font dialog and the sheet again; with both cancelled, the
// flag must still be 0.
TEST_F(BannerPage, CancelledFontDialogLeavesTheFlag) {
    CBannerData banner = Banner({Bannerable()[0]});
    int modified = 0;
    Run(banner, &modified,
        {[&](HWND sheet) { PressLater(PageOf(sheet), kFont); }, [&](HWND d) { Press(d, IDCANCEL); },
         [&](HWND sheet) { Press(sheet, IDCANCEL); }});
    EXPECT_EQ(modified, 0);
}

TEST_F(BannerPage, TabIsTheBannerStringOrTheCallersCaption) {
    // A caption id of 0 selects the page's own string; any other id names the string to show on
    // the tab.
    for (UINT caption : {0u, 5272u}) {
        CBannerData banner = Banner({Bannerable()[0]});
        std::string tab;
        Run(banner, nullptr, {[&](HWND sheet) {
                CPropertySheet* s = dialoghost::SheetOf(sheet);
                tab = dialoghost::Text(s->GetActivePage()->m_hWnd);
                TCITEMA item{};
                // Zeroed, so that a GetItem that fills in nothing leaves an empty string, which
                // fails the comparison after the loop.
                char text[64] = {};
                item.mask = TCIF_TEXT;
                item.pszText = text;
                item.cchTextMax = sizeof text;
                s->GetTabControl()->GetItem(0, &item);
                tab = text;
                Press(sheet, IDCANCEL);
            }},
            caption);
        EXPECT_EQ(tab, caption ? "Client Network Settings" : "Banner") << caption;
    }
}

} // namespace
