// The client network settings: the basic page, the clusters page and the sheet that
// holds them, over the registry.

#include <string>
#include <vector>

#include "platform/ListBox.h"
#include "platform/Registry.h"
#include "kolvane/ClusterInfo.h"
#include "kolvane/NetworkPages.h"
#include "kolvane/support/DialogControls.h"
#include "support/RegistryFolder.h"
#include "tavrel/RegistryKey.h"
#include "tavrel/WJPropertySheet.h"

namespace {

using dialoghost::Enabled;
using dialoghost::PageOf;
using dialoghost::Press;
using dialoghost::PressLater;
using dialoghost::ScriptedLoops;
using Steps = std::vector<ScriptedLoops::Step>;

constexpr const char* kNetwork = "Software\\Brevant\\Ravlin\\Network";
constexpr const char* kTestKey = "Software\\Test\\Clusters";
// Basic page
constexpr int kEnabled = 1065;
constexpr int kFallback = 1001;
constexpr int kReadOnly = 1002;
constexpr int kFull = 1003;
constexpr int kAsk = 1005;
// Clusters page
constexpr int kList = 1007;
// Control ids are unique within one page or dialog only: 1003 is kFull on the basic page and kAdd
// here, and 1007 is the list here but the name edit in the Add dialog. Use a constant only with
// its own window.
constexpr int kAdd = 1003;
constexpr int kModify = 1053;
constexpr int kDelete = 1054;
constexpr int kSetPrimary = 1006;
constexpr int kClusterName = 1039;

std::vector<std::string> Texts(const MessageBoxRecorder& boxes) {
    std::vector<std::string> out;
    for (const MESSAGEBOX_REQUEST& r : boxes.Shown())
        out.push_back(r.text);
    return out;
}

// The caller's absent value comes back when the read fills in nothing else. The default of -1
// equals none of the values the tests expect, so a missing value fails them instead of passing as
// 0.
int Value(const char* path, const char* name, int absent = -1) {
    CRegistryKey key;
    key.Create(HKEY_LOCAL_MACHINE, path);
    int value = absent;
    key.GetValue(name, value);
    return value;
}

// Stores a count, the index of the primary, and subkeys numbered from 0. The names News and Sport
// with primary 1 give count 2, Cluster0 for News and Cluster1 for Sport, the primary. Subkeys
// above the count are left as they are.
void SaveClusters(const char* path, std::vector<std::string> names, int primary) {
    CRegistryKey key;
    key.Create(HKEY_LOCAL_MACHINE, path);
    key.SetValue("Cluster Count", static_cast<unsigned int>(names.size()));
    key.SetValue("Primary Cluster", static_cast<unsigned int>(primary));
    for (size_t i = 0; i < names.size(); ++i) {
        CClusterInfo cluster;
        cluster.InitDefault(names[i].c_str());
        cluster.SaveToRegistry((std::string(path) + "\\Cluster" + std::to_string(i)).c_str());
    }
}

// Walks the subkeys by the stored count, so the result is in storage order, not the sorted order
// of the page's list, and subkeys beyond the count are left out. A missing count reads as no
// clusters.
std::vector<std::string> Saved(const char* path) {
    std::vector<std::string> names;
    const int count = Value(path, "Cluster Count", 0);
    for (int i = 0; i < count; ++i) {
        CClusterInfo cluster;
        cluster.LoadFromRegistry((std::string(path) + "\\Cluster" + std::to_string(i)).c_str());
        names.emplace_back(static_cast<LPCSTR>(cluster.GetClusterName()));
    }
    return names;
}

// The steps run in turn, one for each time a modal dialog takes over, including the return to the
// outer sheet after an inner one closes. PressLater is used where a button opens another dialog,
// so that the step can end and the next one can drive that dialog; Press serves buttons handled in
// place.
class NetworkSettings : public dialogtest::DialogFixture {
protected:
    // The clusters page over the test key alone on a sheet.
    INT_PTR RunClusters(Steps steps) {
        CWJPropertySheet sheet("Clusters", &m_parent, 0);
        sheet.SetAutoDeleteMode(TRUE);
        CClusterInfo::AddMultiClusterPropPage(sheet, kTestKey);
        ScriptedLoops loops(std::move(steps));
        return sheet.DoModal();
    }
    RegistryFolder m_registry;
};

TEST_F(NetworkSettings, BasicPageDefaultsAndWrites) {
    ScriptedLoops steps([&](HWND sheet) {
        EXPECT_EQ(dialoghost::Text(sheet), "Client Network Settings");
        HWND p = PageOf(sheet);
        EXPECT_FALSE(dialoghost::Checked(p, kEnabled));
        EXPECT_FALSE(dialoghost::Checked(p, kFallback));
        EXPECT_TRUE(dialoghost::Checked(p, kFull));
        Press(p, kEnabled);
        Press(p, kAsk);
        Press(sheet, IDOK);
    });
    EXPECT_TRUE(CClusterInfo::ConfigureClientNetworkSettings(&m_parent, 1));
    EXPECT_EQ(Value(kNetwork, "Enabled"), 1);
    EXPECT_EQ(Value(kNetwork, "Allow Local Fallback"), 0);
    EXPECT_EQ(Value(kNetwork, "Client Type"), 1);
    CRegistryKey key;
    key.Create(HKEY_LOCAL_MACHINE, kNetwork);
    DWORD type = 0;
    for (const char* name : {"Enabled", "Allow Local Fallback", "Client Type"}) {
        // Passing no data buffer asks for the type alone. The checks through Value cover the
        // numbers; this one covers how they are stored.
        ASSERT_EQ(::RegQueryValueExA(key, name, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
        EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD)) << name;
    }
    // Read back on the next run.
    ScriptedLoops again([&](HWND sheet) {
        HWND p = PageOf(sheet);
        EXPECT_TRUE(dialoghost::Checked(p, kEnabled));
        EXPECT_TRUE(dialoghost::Checked(p, kAsk));
        Press(p, kReadOnly);
        Press(sheet, IDOK);
    });
    EXPECT_TRUE(CClusterInfo::ConfigureClientNetworkSettings(&m_parent, 1));
    EXPECT_EQ(Value(kNetwork, "Client Type"), 0);
}

TEST_F(NetworkSettings, SeveralClustersShowTheClustersPageOverTheNetworkKey) {
    SaveClusters(kNetwork, {"News", "Sport"}, 1);
    ScriptedLoops steps([&](HWND sheet) {
        CPropertySheet* s = dialoghost::SheetOf(sheet);
        // With 1 as the last argument the clusters page follows the basic one; with 0 the sheet
        // shows the pages of a single cluster instead. Cancelling makes the call return false.
        ASSERT_EQ(s->GetPageCount(), 2);
        s->SetActivePage(1);
        EXPECT_EQ(dialoghost::Entries(PageOf(sheet), kList),
                  (std::vector<std::string>{"News", "Sport [Primary]"}));
        Press(sheet, IDCANCEL);
    });
    EXPECT_FALSE(CClusterInfo::ConfigureClientNetworkSettings(&m_parent, 1));
}

// The stored values start at two clusters and primary 1, so finding 1 and 0 after a cancel shows
// that they are written without an OK.
TEST_F(NetworkSettings, OneClusterWritesCountAndPrimaryEvenWhenCancelled) {
    SaveClusters(kNetwork, {"News", "Sport"}, 1);
    ScriptedLoops steps([&](HWND sheet) { Press(sheet, IDCANCEL); });
    EXPECT_FALSE(CClusterInfo::ConfigureClientNetworkSettings(&m_parent, 0));
    EXPECT_EQ(Value(kNetwork, "Primary Cluster"), 0);
    EXPECT_EQ(Value(kNetwork, "Cluster Count"), 1);
}

TEST_F(NetworkSettings, OneExistingClusterHasItsNameFixedAndIsSavedBack) {
    SaveClusters(kNetwork, {"News"}, 0);
    ScriptedLoops steps([&](HWND sheet) {
        CPropertySheet* s = dialoghost::SheetOf(sheet);
        ASSERT_EQ(s->GetPageCount(), 3);
        s->SetActivePage(1);
        HWND p = PageOf(sheet);
        EXPECT_EQ(dialoghost::ItemText(p, kClusterName), "News");
        EXPECT_FALSE(Enabled(p, kClusterName));
        s->SetActivePage(2);
        Press(PageOf(sheet), 1109); // Use Dialup Mode
        Press(sheet, IDOK);
    });
    EXPECT_TRUE(CClusterInfo::ConfigureClientNetworkSettings(&m_parent, 0));
    CClusterInfo saved;
    saved.LoadFromRegistry("Software\\Brevant\\Ravlin\\Network\\Cluster0");
    EXPECT_EQ(std::string(saved.GetClusterName()), "News");
    EXPECT_TRUE(saved.UseDialup());
}

TEST_F(NetworkSettings, EmptyKeyCommitsNoClusters) {
    EXPECT_EQ(RunClusters({[&](HWND sheet) {
                  HWND p = PageOf(sheet);
                  EXPECT_TRUE(dialoghost::Entries(p, kList).empty());
                  for (int id : {kModify, kDelete, kSetPrimary})
                      EXPECT_FALSE(Enabled(p, id));
                  Press(sheet, IDOK);
              }}),
              IDOK);
    // Without a write these would read as -1, so 0 shows that OK stores an empty set explicitly.
    EXPECT_EQ(Value(kTestKey, "Cluster Count"), 0);
    EXPECT_EQ(Value(kTestKey, "Primary Cluster"), 0);
}

// Cluster1, the stored primary Sport, is emptied and then dropped on loading. The first survivor
// in storage order, News, becomes the primary, although the sorted list shows Late above it.
// Saving closes the gap: Late moves from index 2 to 1, and the primary index goes from 1 to 0.
TEST_F(NetworkSettings, PrimaryThatFailedToLoadFallsToTheFirstAndBrokenOnesAreDropped) {
    SaveClusters(kTestKey, {"News", "Sport", "Late"}, 1);
    CRegistryKey broken;
    broken.Create(HKEY_LOCAL_MACHINE, "Software\\Test\\Clusters\\Cluster1");
    broken.DeleteContents();
    RunClusters({[&](HWND sheet) {
        EXPECT_EQ(dialoghost::Entries(PageOf(sheet), kList),
                  (std::vector<std::string>{"Late", "News [Primary]"}));
        Press(sheet, IDOK);
    }});
    EXPECT_EQ(Saved(kTestKey), (std::vector<std::string>{"News", "Late"}));
    EXPECT_EQ(Value(kTestKey, "Primary Cluster"), 0);
}

// A count of 0x7FFFFFFF still lists just the two clusters that exist. 0xFFFFFFFF, which has the
// bits of -1 in a signed int, lists none, and 1 hides Sport. The sheet is cancelled each time, so
// the same two subkeys serve all three counts.
TEST_F(NetworkSettings, AHugeCountOnlyBoundsTheSubkeysThatAreThere) {
    SaveClusters(kTestKey, {"News", "Sport"}, 0);
    for (unsigned int count : {0x7FFFFFFFu, 0xFFFFFFFFu, 1u}) {
        CRegistryKey key;
        key.Create(HKEY_LOCAL_MACHINE, kTestKey);
        key.SetValue("Cluster Count", count);
        std::vector<std::string> shown;
        RunClusters({[&](HWND sheet) {
            shown = dialoghost::Entries(PageOf(sheet), kList);
            Press(sheet, IDCANCEL);
        }});
        const std::vector<std::string> expected =
            count == 0x7FFFFFFFu ? std::vector<std::string>{"News [Primary]", "Sport"}
            : count == 1u        ? std::vector<std::string>{"News [Primary]"}
                                 : std::vector<std::string>{};
        EXPECT_EQ(shown, expected) << count;
    }
}

// The page adds [Primary] to the shown text, so a name that itself ends in brackets must not be
// cut short or taken for the primary.
TEST_F(NetworkSettings, NamesWithBracketsAreTheirOwnClusters) {
    SaveClusters(kTestKey, {"News", "News [A]", "Sport"}, 2);
    RunClusters({[&](HWND sheet) {
        HWND p = PageOf(sheet);
        EXPECT_EQ(dialoghost::Entries(p, kList),
                  (std::vector<std::string>{"News", "News [A]", "Sport [Primary]"}));
        dialoghost::ChooseText(p, kList, "Sport [Primary]");
        EXPECT_TRUE(Enabled(p, kModify));
        EXPECT_FALSE(Enabled(p, kDelete));
        EXPECT_FALSE(Enabled(p, kSetPrimary));
        dialoghost::ChooseText(p, kList, "News [A]");
        EXPECT_TRUE(Enabled(p, kDelete));
        Press(p, kSetPrimary);
        EXPECT_EQ(dialoghost::Entries(p, kList),
                  (std::vector<std::string>{"News", "News [A] [Primary]", "Sport"}));
        dialoghost::ChooseText(p, kList, "News");
        // News is stored before the new primary, so removing it shifts News [A] from index 1 to 0,
        // and the saved primary index must follow.
        Press(p, kDelete);
        Press(sheet, IDOK);
    }});
    EXPECT_EQ(Saved(kTestKey), (std::vector<std::string>{"News [A]", "Sport"}));
    EXPECT_EQ(Value(kTestKey, "Primary Cluster"), 0);
    // The old third subkey stays, bounded by the count.
    CRegistryKey old;
    EXPECT_TRUE(old.Open(HKEY_LOCAL_MACHINE, "Software\\Test\\Clusters\\Cluster2"));
}

// News comes before Newsroom and is also its beginning, so a search by prefix would open the wrong
// cluster. The last step closes the outer sheet, which takes over again once the inner one is
// cancelled.
TEST_F(NetworkSettings, ModifyOpensTheWholeNameNeverItsBeginning) {
    SaveClusters(kTestKey, {"News", "Newsroom"}, 0);
    RunClusters({[&](HWND sheet) {
                     HWND p = PageOf(sheet);
                     dialoghost::ChooseText(p, kList, "Newsroom");
                     PressLater(p, kModify);
                 },
                 [&](HWND s) {
                     EXPECT_EQ(dialoghost::Text(s), "Configure Cluster");
                     EXPECT_EQ(dialoghost::ItemText(PageOf(s), kClusterName), "Newsroom");
                     Press(s, IDCANCEL);
                 },
                 [&](HWND sheet) { Press(sheet, IDCANCEL); }});
}

// The sorted clusters list keeps the place of the cluster a button acted on: the one added,
// modified or made the primary, found by its name, or the one after a deleted one (else the
// new last), is selected and in view, and the buttons follow it. The list is longer than its
// window and the cluster is near its end.
TEST_F(NetworkSettings, TheClustersListKeepsThePlaceOfTheClusterActedOn) {
    struct Case {
        const char* what;
        int selected; // of c00 to c29, c00 the primary
        int button;
        int row; // selected after
        const char* text;
        bool notPrimary; // Delete and Set Primary then enabled
    };
    // Rows follow from the sort by name. c27a falls between c27 and c28, so the added row is 28.
    // Deleting row 27 moves c28 up into it; deleting row 29 leaves 28 as the last. Set Primary
    // changes the shown text but not the place, and turns off two buttons.
    const Case cases[] = {
        {"add", 27, kAdd, 28, "c27a", true},
        {"modify", 27, kModify, 27, "c27", true},
        {"set primary", 27, kSetPrimary, 27, "c27 [Primary]", false},
        {"delete in the middle", 27, kDelete, 27, "c28", true},
        {"delete the last", 29, kDelete, 28, "c28", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> names;
        // Two digits each, so the text order is also the number order and row 27 is c27. Without
        // the leading zero, c10 would sort before c2.
        for (int i = 0; i < 30; ++i)
            names.push_back(std::string("c") + static_cast<char>('0' + i / 10) +
                            static_cast<char>('0' + i % 10));
        SaveClusters(kTestKey, names, 0);
        // Must be the last thing done in a case, because it closes the page. Cancel keeps the
        // change out of the registry, and SaveClusters writes the thirty names again for the next
        // case.
        const auto check = [&](HWND sheet) {
            HWND p = PageOf(sheet);
            EXPECT_EQ(dialoghost::Selection(p, kList), c.row);
            const std::vector<std::string> shown = dialoghost::Entries(p, kList);
            ASSERT_GT(shown.size(), static_cast<size_t>(c.row));
            EXPECT_EQ(shown[static_cast<size_t>(c.row)], c.text);
            EXPECT_TRUE(dialogtest::ListBoxRowShown(p, kList, c.row));
            EXPECT_TRUE(Enabled(p, kModify));
            EXPECT_EQ(Enabled(p, kDelete), c.notPrimary);
            EXPECT_EQ(Enabled(p, kSetPrimary), c.notPrimary);
            Press(sheet, IDCANCEL);
        };
        // Add and Modify open further dialogs, so their result can be checked only when the page
        // comes back, in a later step. Set Primary and Delete act at once and are checked in the
        // same step.
        const bool sheetRun = c.button == kAdd || c.button == kModify;
        Steps steps{[&](HWND sheet) {
            HWND p = PageOf(sheet);
            dialoghost::Choose(p, kList, c.selected);
            if (sheetRun) {
                PressLater(p, c.button);
            } else {
                Press(p, c.button);
                check(sheet);
            }
        }};
        // Add asks for the name in a dialog of its own before the cluster's sheet; Modify goes
        // straight to the sheet. That makes four steps for Add, three for Modify and one for the
        // others.
        if (c.button == kAdd)
            steps.push_back([](HWND d) {
                ::SetDlgItemTextA(d, 1007, "c27a");
                Press(d, IDOK);
            });
        if (sheetRun) {
            steps.push_back([](HWND s) { Press(s, IDOK); });
            steps.push_back(check);
        }
        RunClusters(std::move(steps));
    }
}

// Names clash without regard to case: NEWS with News, and sport with Sport. Each refusal shows one
// message and asks again in the same kind of dialog, which uses up a further step, so one added
// cluster takes six steps here.
TEST_F(NetworkSettings, AddRefusesNamesInUseAlsoWhenRenamedInTheSheet) {
    MessageBoxRecorder boxes;
    SaveClusters(kTestKey, {"News", "Sport"}, 0);
    RunClusters({[&](HWND sheet) { PressLater(PageOf(sheet), kAdd); },
                 [&](HWND d) {
                     ::SetDlgItemTextA(d, 1007, "NEWS");
                     Press(d, IDOK);
                 },
                 [&](HWND d) {
                     EXPECT_EQ(Texts(boxes),
                               (std::vector<std::string>{"Cluster name is already in use."}));
                     ::SetDlgItemTextA(d, 1007, "Late");
                     Press(d, IDOK);
                 },
                 [&](HWND s) {
                     // Renamed in the sheet to a name in use: asked again.
                     ::SetDlgItemTextA(PageOf(s), kClusterName, "sport");
                     Press(s, IDOK);
                 },
                 [&](HWND s) {
                     EXPECT_EQ(boxes.Shown().size(), 2u);
                     EXPECT_EQ(dialoghost::ItemText(PageOf(s), kClusterName), "sport");
                     ::SetDlgItemTextA(PageOf(s), kClusterName, "Late2");
                     Press(s, IDOK);
                 },
                 [&](HWND sheet) {
                     EXPECT_EQ(dialoghost::Entries(PageOf(sheet), kList),
                               (std::vector<std::string>{"Late2", "News [Primary]", "Sport"}));
                     Press(sheet, IDOK);
                 }});
    // The new cluster is saved after the existing ones, though the list sorts Late2 first.
    EXPECT_EQ(Saved(kTestKey), (std::vector<std::string>{"News", "Sport", "Late2"}));
}

} // namespace
