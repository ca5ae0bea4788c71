// Options categories and their sheets, driven by the modal loops' script: the tree beside
// the pages, changing category with its save or cancel, OK and Cancel, the solo sheet, the
// trace lines, and a raster picture of the sheet.

#include "tavrel/OptionsCategory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Dc.h"
#include "platform/HostSettings.h"
#include "platform/Resources.h"
#include "support/TempFolder.h"
#include "tavrel/LogTarget.h"
#include "tavrel/support/DialogHost.h"

extern const RESOURCE_MODULE_DATA g_test_tavrel_sheetsResources;

using dialoghost::Press;
using dialoghost::ScriptedLoops;

namespace {

// Dialog template id that CategoryPage passes to its base class.
constexpr UINT kGeneral = 9101;
// Control id of the category tree in the options sheet. A sheet for a root without children has no
// such control, which is how the solo test tells the two apart.
constexpr int kTree = 1400;
// The value of MB_ICONQUESTION. The save question is expected to carry it together with MB_YESNO.
constexpr UINT kIconQuestion = 0x20;
// "Save changes to this category?", which also serves the tests as a caption.
constexpr UINT kSaveChanges = 4126;

// A category's page: commits what the test says.
class CategoryPage : public CWJPropertyPage {
public:
    // Keeps a reference to the log, so the log must outlive the page. In these tests it is the
    // fixture's.
    CategoryPage(std::vector<std::string>& log, std::string tag)
        : CWJPropertyPage(kGeneral, 0), m_log(log), m_tag(std::move(tag)) {}
    void LoadInitialData() override {}
    // The entry is logged before the throw, so a commit that fails by exception appears in the log
    // just like one that returns FALSE.
    BOOL CommitData() override {
        m_log.push_back("commit " + m_tag);
        // Thrown as a pointer, the MFC way; whoever catches it has to dispose of it.
        if (throwOnCommit)
            throw new CNotSupportedException;
        return commitOk;
    }
    void SetControlStates() override {}
    BOOL commitOk = TRUE;
    bool throwOnCommit = false;

private:
    std::vector<std::string>& m_log;
    std::string m_tag;
};

// A category that writes every call it gets to a log shared by the whole tree, as a verb and its
// title. The log therefore shows the order of calls across categories. What the calls answer is
// set through the public fields, some of which the tests change while the dialog is open.
class TestCategory : public COptionsCategory {
public:
    TestCategory(std::string title, std::vector<std::string>& log)
        : m_title(std::move(title)), m_log(log) {}

    CString GetTitle() override { return m_title.c_str(); }
    // Logged even when the answer is FALSE, so a refused category still leaves "check" in the log
    // but no "prepare".
    BOOL CheckSelectOK(CWnd* parent) override {
        m_log.push_back("check " + m_title);
        parents.push_back(parent ? parent->GetRuntimeClass()->m_lpszClassName : "none");
        return selectOk;
    }
    // Makes a new page each time it is called. The commit settings are copied into the page here,
    // so a test must set pageCommitOk and pageThrows before the category is selected; saveOk is
    // read at each save and can be changed later.
    void PreparePages(CWnd* parent, CWJPropertySheet& sheet) override {
        m_log.push_back("prepare " + m_title);
        parents.push_back(parent ? parent->GetRuntimeClass()->m_lpszClassName : "none");
        auto* page = new CategoryPage(m_log, m_title);
        // With keepPages the category holds on to the page and frees it in its own destructor.
        // Otherwise nothing here keeps the pointer, and the sheet has to free the page.
        if (keepPages)
            owned.emplace_back(page);
        page->commitOk = pageCommitOk;
        page->throwOnCommit = pageThrows;
        sheet.AddPage(page);
    }
    BOOL SavePageData(CWnd*) override {
        m_log.push_back("save " + m_title);
        return saveOk;
    }
    void Cancel(CWnd*) override { m_log.push_back("cancel " + m_title); }
    BOOL HideIfRootCategory() override { return hide; }

    BOOL selectOk = TRUE, saveOk = TRUE, hide = FALSE, pageCommitOk = TRUE;
    bool pageThrows = false;
    // A solo sheet's pages are the category's to free.
    bool keepPages = false;
    // Grows by one page with each dialog run and is emptied only when the category goes. The solo
    // test runs three dialogs on one category this way.
    std::vector<std::unique_ptr<CPropertyPage>> owned;
    // The class of the window each call was given.
    std::vector<std::string> parents;

private:
    std::string m_title;
    std::vector<std::string>& m_log;
};

// Reads an item's text through the tree's messages. The buffer is zeroed, so a query that fails
// gives an empty string. At 2048 bytes it is larger than the 1023 that a title is cut to, so that
// cut is not made here.
std::string ItemText(HWND tree, HTREEITEM item) {
    char text[2048] = {};
    TVITEMA query{};
    query.mask = TVIF_TEXT | TVIF_HANDLE;
    query.hItem = item;
    query.pszText = text;
    query.cchTextMax = sizeof text;
    ::SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&query));
    return text;
}

// Takes any of the TVGN_ relations. For TVGN_ROOT and TVGN_CARET the item plays no part, and
// callers pass nullptr.
HTREEITEM Next(HWND tree, HTREEITEM item, UINT relation) {
    return reinterpret_cast<HTREEITEM>(
        ::SendMessageA(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

// The tree's items, depth first, as "title" with "+" for the children flag, indented.
void Describe(HWND tree, HTREEITEM first, int depth, std::vector<std::string>& out) {
    for (HTREEITEM item = first; item; item = Next(tree, item, TVGN_NEXT)) {
        TVITEMA query{};
        query.mask = TVIF_CHILDREN | TVIF_HANDLE;
        query.hItem = item;
        ::SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&query));
        out.push_back(std::string(static_cast<size_t>(depth), ' ') + ItemText(tree, item) +
                      (query.cChildren ? "+" : ""));
        // An item without children gives nullptr here, and the loop in the nested call ends at
        // once. An item is put out before its children, so C comes before D.
        Describe(tree, Next(tree, item, TVGN_CHILD), depth + 1, out);
    }
}

// Looks through the tree depth first and returns the first item with this title, or nullptr. If
// two items had the same title, only the earlier could be found, so the tests give each its own.
HTREEITEM Find(HWND tree, HTREEITEM first, const std::string& title) {
    for (HTREEITEM item = first; item; item = Next(tree, item, TVGN_NEXT)) {
        if (ItemText(tree, item) == title)
            return item;
        if (HTREEITEM found = Find(tree, Next(tree, item, TVGN_CHILD), title))
            return found;
    }
    return nullptr;
}

HWND TreeOf(HWND sheet) {
    return ::GetDlgItem(sheet, kTree);
}

// Selects by message, which makes the tree notify the sheet as a user's choice would; the change
// of category, with any question it asks, happens before this returns. The title must exist: with
// nullptr from Find the message would clear the selection instead.
void Select(HWND sheet, const std::string& title) {
    HWND tree = TreeOf(sheet);
    ::SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET,
                   reinterpret_cast<LPARAM>(Find(tree, Next(tree, nullptr, TVGN_ROOT), title)));
}

// Gives nullptr for a window that is not a COptionsPropertySheet. The solo tests therefore cast to
// CWJPropertySheet themselves.
COptionsPropertySheet* SheetOf(HWND window) {
    return DYNAMIC_DOWNCAST(COptionsPropertySheet, CWnd::FromHandlePermanent(window));
}

std::string Selected(HWND sheet) {
    HWND tree = TreeOf(sheet);
    return ItemText(tree, Next(tree, nullptr, TVGN_CARET));
}

// The window's rectangle in the client coordinates of parent. Both corners are mapped in one call,
// which is what the 2 stands for.
RECT PlaceIn(HWND window, HWND parent) {
    RECT r{};
    ::GetWindowRect(window, &r);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Fixture with a recording message box handler, like a user who gives the same answer to every
// question until a step changes it. The log and the recorded boxes are the two things most tests
// compare.
class OptionsCategoryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        AfxAddResourceModule(RegisterResourceModule(&g_test_tavrel_sheetsResources));
    }
    void SetUp() override {
        // Drops any steps still waiting from an earlier test, so they cannot run in the first
        // dialog of this one.
        ClearLoopScript();
        m_before = SetMessageBoxHandler([this](const MESSAGEBOX_REQUEST& request) {
            m_boxes.push_back(request);
            // The low four bits of the type name the set of buttons, and MB_OK is 0. A plain
            // notice thus gets IDOK, while MB_YESNO with the question icon, 0x24, leaves 4 and
            // gets m_answer.
            return request.type & 0xF ? m_answer : IDOK;
        });
    }
    void TearDown() override { SetMessageBoxHandler(m_before); }

    // A root "Root" with children A, B and C, C having a child D.
    TestCategory* MakeTree(std::unique_ptr<TestCategory>& root) {
        // Children are passed to AddChild as raw pointers and are not deleted by the tests, which
        // hold only the root. C must be in place before D is added, since D goes to the child with
        // index 2.
        root = std::make_unique<TestCategory>("Root", m_log);
        for (const char* title : {"A", "B", "C"})
            root->AddChild(new TestCategory(title, m_log));
        Child(*root, 2)->AddChild(new TestCategory("D", m_log));
        return root.get();
    }
    static TestCategory* Child(COptionsCategory& parent, int index) {
        // The cast holds because every child added in these tests is a TestCategory. The index
        // follows the order of the AddChild calls: 0 is A, 1 is B, 2 is C.
        return static_cast<TestCategory*>(parent.GetChildArray()[index]);
    }
    // Marks the active page as modified without touching a control. That alone decides whether
    // leaving the category or pressing OK saves or cancels.
    static void ChangeData(HWND window) { SheetOf(window)->GetActivePageEx()->SetModified(TRUE); }

    std::vector<std::string> m_log;
    std::vector<MESSAGEBOX_REQUEST> m_boxes;
    int m_answer = IDYES;
    MessageBoxHandler m_before;
};

// Runs three changes of selection with a log attached: to A, from a modified A to B, which refuses
// to be selected, and to an item that has no category. The numbers in the log show which branches
// each of them went through.
TEST_F(OptionsCategoryTest, TheTraceLinesComeInTheirOrderAtTheInformationLevel) {
    std::unique_ptr<TestCategory> root;
    MakeTree(root);
    Child(*root, 1)->selectOk = FALSE;
    TempFolder folder;
    CLogTarget log;
    ASSERT_EQ(log.CreateLogFile("options", folder.Path().c_str(), 0), 1);
    ScriptedLoops loops(
        {[&](HWND window) { Select(window, "A"); },
         [&](HWND window) {
             ChangeData(window);
             Select(window, "B"); // answered Yes: A is saved
         },
         [&](HWND window) {
             // An item without a category.
             TVINSERTSTRUCTA insert{TVI_ROOT, TVI_LAST, {}};
             // Only the text is marked as given, so the item carries no data that could lead to a
             // category.
             insert.item.mask = TVIF_TEXT;
             insert.item.pszText = const_cast<LPSTR>("orphan");
             ::SendMessageA(TreeOf(window), TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert));
             Select(window, "orphan");
             // The sheet's current item is still B after the failure: the orphan has not taken its
             // place.
             EXPECT_EQ(SheetOf(window)->GetCurrentItem(),
                       Find(TreeOf(window), Next(TreeOf(window), nullptr, TVGN_ROOT), "B"));
         },
         [&](HWND window) { Press(window, IDCANCEL); }});
    EXPECT_FALSE(root->ShowOptionsDialog(kSaveChanges, nullptr, &log));
    // Closed before the file is read back, so that everything written is in it.
    log.CloseLogFile();

    std::vector<std::string> lines;
    std::istringstream in(TempFolder::ReadText(folder.Path("options.log")));
    for (std::string line; std::getline(in, line);) {
        // The level name padded to its full width; the message starts right behind it. The lines
        // that mention the log file itself are left out.
        const std::string level = "Information       ";
        const size_t at = line.find(level);
        // Takes what stands between the level and the first full stop of the line: "13.
        // COptionsPropertySheet::..." gives "13" and "9a. ..." gives "9a". This needs the part
        // before the level to contain no full stop.
        if (at != std::string::npos && line.find("Log file") == std::string::npos)
            lines.push_back(line.substr(at + level.size(), line.find('.') - at - level.size()));
    }
    // After the single 1, each change of selection starts again at 2, which makes three runs. The
    // one to B has a 5 that A's lacks, A being the first category chosen, and the run for the
    // orphan breaks off at 9a.
    EXPECT_EQ(lines,
              (std::vector<std::string>{"1",  "2",  "3",  "4", "8", "9", "14", "15", "16", "17",
                                        "18", "2",  "3",  "4", "5", "8", "9",  "10", "11", "12",
                                        "13", "17", "18", "2", "3", "4", "6",  "8",  "9a"}));
    const std::string text = TempFolder::ReadText(folder.Path("options.log"));
    EXPECT_NE(text.find("Information       13. COptionsPropertySheet::Sheet properties set, line "
                        "299.\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("18. COptionsPropertySheet::DONE - LINE 158."), std::string::npos);

    // No "prepare B" follows "check B", because the check refused. B still counts as the current
    // category, so it is the one that is cancelled, both times.
    EXPECT_EQ(m_log, (std::vector<std::string>{"check A", "prepare A", "commit A", "save A",
                                               "check B", "cancel B", "cancel B"}));
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[0].text, "Save changes to this category?");
    EXPECT_EQ(m_boxes[0].type, MB_YESNO | kIconQuestion);
    EXPECT_EQ(m_boxes[1].text, "Failed to get the category entry, aborting!");
    EXPECT_EQ(m_boxes[1].type, MB_OK);
    EXPECT_EQ(Child(*root, 0)->parents,
              (std::vector<std::string>{"COptionsPropertySheet", "COptionsPropertySheet"}))
        << "every call gets the options sheet";
}

TEST_F(OptionsCategoryTest, TheTreeStandsLeftOfTheTabsAndPagesMovedRight) {
    std::unique_ptr<TestCategory> root;
    MakeTree(root);
    // The same sheet without the tree, as the framework lays it out.
    RECT plain{}, plainTab{}, plainPage{};
    {
        // Same caption and one blank page, so its measurements are what the options sheet would
        // have without a tree. They are taken at run time and not written down as numbers, as they
        // depend on the framework's layout.
        CWJPropertySheet sheet(kSaveChanges, nullptr, 0);
        sheet.SetAutoDeleteMode(TRUE);
        sheet.AddPage(new PPage_OptionsMgrBlank);
        ScriptedLoops loops([&](HWND window) {
            ::GetWindowRect(window, &plain);
            // 0x3020 is the id MFC gives the tab control of a property sheet.
            plainTab = PlaceIn(::GetDlgItem(window, 0x3020), window);
            plainPage = PlaceIn(sheet.GetPage(0)->m_hWnd, window);
            Press(window, IDCANCEL);
        });
        sheet.DoModal();
    }
    RECT options{}, tab{}, page{}, treePlace{};
    DWORD treeStyle = 0;
    std::vector<std::string> items;
    std::string blankText;
    ScriptedLoops loops([&](HWND window) {
        ::GetWindowRect(window, &options);
        HWND tree = TreeOf(window);
        ASSERT_NE(tree, nullptr);
        treeStyle = static_cast<DWORD>(::GetWindowLongPtrA(tree, GWL_STYLE));
        treePlace = PlaceIn(tree, window);
        tab = PlaceIn(::GetDlgItem(window, 0x3020), window);
        // Page 0 is the blank page shown until a category is selected. Its first child window
        // holds the instructions checked below.
        CPropertyPage* blank = SheetOf(window)->GetPage(0);
        page = PlaceIn(blank->m_hWnd, window);
        blankText = dialoghost::Text(::GetWindow(blank->m_hWnd, GW_CHILD));
        Describe(tree, Next(tree, nullptr, TVGN_ROOT), 0, items);
        Press(window, IDOK);
    });
    EXPECT_TRUE(root->ShowOptionsDialog(kSaveChanges, nullptr, nullptr))
        << "OK before any selection ends with IDOK";
    EXPECT_TRUE(m_log.empty()) << "and asks no category";

    // The sheet grows by 200 in width, half of it on each side, so its centre stays where it was.
    // Top and bottom do not move.
    EXPECT_EQ(options.left, plain.left - 100);
    EXPECT_EQ(options.right, plain.right + 100);
    EXPECT_EQ(options.top, plain.top);
    EXPECT_EQ(options.bottom, plain.bottom);
    // These places are relative to the sheet, so the tabs and the page move by the full 200 that
    // was added, although the sheet's own left edge went 100 the other way.
    EXPECT_EQ(tab.left, plainTab.left + 200);
    EXPECT_EQ(tab.top, plainTab.top);
    EXPECT_EQ(tab.right, plainTab.right + 200);
    EXPECT_EQ(page.left, plainPage.left + 200);
    EXPECT_EQ(page.top, plainPage.top);
    EXPECT_EQ(treeStyle, 0x50810037u);
    // The tree takes up the added strip with a margin of 15 on either side: from 15 to 200 - 15 =
    // 185. Its height is that of the tab control.
    EXPECT_EQ(treePlace.left, 15);
    EXPECT_EQ(treePlace.right, 185);
    EXPECT_EQ(treePlace.top, tab.top);
    EXPECT_EQ(treePlace.bottom, tab.bottom);
    EXPECT_EQ(items, (std::vector<std::string>{"Root+", " A", " B", " C+", "  D"}));
    EXPECT_EQ(blankText.rfind("Select the category that you want to configure from the list.\n\n"
                              "NOTE: The category that you require may be a sub-category.",
                              0),
              0u);
}

// The titles are deliberately out of alphabetical order, so a tree that sorted them would fail.
// Hiding the root affects only what is displayed: it is still the parent of the three.
TEST_F(OptionsCategoryTest, AHiddenRootLeavesItsChildrenAtTheTopInTheOrderAdded) {
    auto root = std::make_unique<TestCategory>("Root", m_log);
    root->hide = TRUE;
    for (const char* title : {"Zulu", "Alpha", "Mike"})
        root->AddChild(new TestCategory(title, m_log));
    std::vector<std::string> items;
    ScriptedLoops loops([&](HWND window) {
        HWND tree = TreeOf(window);
        Describe(tree, Next(tree, nullptr, TVGN_ROOT), 0, items);
        Press(window, IDCANCEL);
    });
    EXPECT_FALSE(root->ShowOptionsDialog(kSaveChanges, nullptr, nullptr));
    EXPECT_EQ(items, (std::vector<std::string>{"Zulu", "Alpha", "Mike"}));
    EXPECT_EQ(Child(*root, 1)->GetParent(), root.get());
}

// Goes through the ways of leaving a modified category: the answer No, Yes with a save that fails,
// and Yes taken for granted after CancelToClose. The log at the end holds the calls of all steps
// in one sequence.
TEST_F(OptionsCategoryTest, ChangingCategorySavesCancelsOrGoesBack) {
    std::unique_ptr<TestCategory> root;
    MakeTree(root);
    Child(*root, 1)->saveOk = FALSE;
    std::string afterFailedSave;
    bool askedAfterCancelToClose = true;
    ScriptedLoops loops({[&](HWND window) { Select(window, "A"); },
                         [&](HWND window) {
                             // No: A is cancelled and B opens.
                             ChangeData(window);
                             // Set before the selection, because the question comes up and is
                             // answered inside Select.
                             m_answer = IDNO;
                             Select(window, "B");
                         },
                         [&](HWND window) {
                             // Yes, but B's save fails: the tree goes back to B.
                             ChangeData(window);
                             m_answer = IDYES;
                             Select(window, "C");
                             // Can be read at once: the sheet has already put the selection back
                             // by the time Select returns.
                             afterFailedSave = Selected(window);
                         },
                         [&](HWND window) {
                             // After CancelToClose the change is saved without asking.
                             Child(*root, 1)->saveOk = TRUE;
                             SheetOf(window)->GetActivePageEx()->CancelToClose();
                             ChangeData(window);
                             const size_t boxes = m_boxes.size();
                             Select(window, "C");
                             // Compares the number of boxes before and after. The flag starts as
                             // true, so a step that did not run would be noticed.
                             askedAfterCancelToClose = m_boxes.size() != boxes;
                         },
                         [&](HWND window) { Press(window, IDOK); }});
    EXPECT_TRUE(root->ShowOptionsDialog(kSaveChanges, nullptr, nullptr));
    EXPECT_EQ(afterFailedSave, "B");
    EXPECT_FALSE(askedAfterCancelToClose);
    // "commit B" and "save B" come twice: the first pair ends in the failed save and is followed
    // by no check of C, the second leads on to C. The final OK returns TRUE although C was only
    // cancelled, for the result tells which button closed the sheet.
    EXPECT_EQ(m_log, (std::vector<std::string>{"check A", "prepare A", "cancel A", "check B",
                                               "prepare B", "commit B", "save B", "commit B",
                                               "save B", "check C", "prepare C",
                                               // OK on C without a change: cancelled, not saved.
                                               "cancel C"}));
}

// The tree keeps the keys while the pages change: Down walks category after category.
TEST_F(OptionsCategoryTest, TheArrowKeysWalkTheTreeWhileThePagesChange) {
    std::unique_ptr<TestCategory> root;
    MakeTree(root);
    // Each category reached, and whether the focus stayed in the tree.
    std::vector<std::string> walked;
    // The injected key is handled only after the step has returned, so what it did is recorded by
    // a separate step, note, that follows each press.
    const auto down = [](HWND) {
        InjectKey(VK_DOWN, true);
        InjectKey(VK_DOWN, false);
    };
    const auto note = [&](HWND window) {
        // The suffix makes a lost focus visible in the same comparison as the walk itself: "B
        // unfocused" would not match "B".
        walked.push_back(Selected(window) + (::GetFocus() == TreeOf(window) ? "" : " unfocused"));
    };
    ScriptedLoops loops({[&](HWND window) {
                             // The walk starts at the root, so the first Down reaches A, and the
                             // focus is put in the tree to receive the keys.
                             Select(window, "Root");
                             ::SetFocus(TreeOf(window));
                         },
                         down, note, down, note, down, note,
                         [&](HWND window) { Press(window, IDOK); }});
    EXPECT_TRUE(root->ShowOptionsDialog(kSaveChanges, nullptr, nullptr));
    EXPECT_EQ(walked, (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(OptionsCategoryTest, OkSavesAChangedCategoryAndStaysOpenWhenTheSaveFails) {
    std::unique_ptr<TestCategory> root;
    MakeTree(root);
    Child(*root, 0)->saveOk = FALSE;
    bool open = false;
    ScriptedLoops loops({[&](HWND window) { Select(window, "A"); },
                         [&](HWND window) {
                             ChangeData(window);
                             Press(window, IDOK);
                             // Checked straight after the press: the failed save has kept the
                             // sheet alive. The save is then allowed, and the next step's OK
                             // closes it.
                             open = ::IsWindow(window) != FALSE;
                             Child(*root, 0)->saveOk = TRUE;
                         },
                         [&](HWND window) { Press(window, IDOK); }});
    EXPECT_TRUE(root->ShowOptionsDialog(kSaveChanges, nullptr, nullptr));
    EXPECT_TRUE(open);
    // Two full rounds of commit and save, one for each OK. There is no "cancel A", since the
    // second save succeeded.
    EXPECT_EQ(m_log, (std::vector<std::string>{"check A", "prepare A", "commit A", "save A",
                                               "commit A", "save A"}));
}

TEST_F(OptionsCategoryTest, APageWhoseCommitThrowsLeavesTheSheetOpenAndIsShownOnce) {
    std::unique_ptr<TestCategory> root;
    MakeTree(root);
    // Has to be set before A is selected, as the page takes over the setting when it is made.
    Child(*root, 0)->pageThrows = true;
    bool open = false;
    std::string selected;
    ScriptedLoops loops({[&](HWND window) { Select(window, "A"); },
                         [&](HWND window) {
                             ChangeData(window);
                             Press(window, IDOK);
                             open = ::IsWindow(window) != FALSE;
                             // The page is still modified after the failed OK, so this asks the
                             // question, gets the default Yes and runs into the same exception.
                             // The selection goes back to A.
                             Select(window, "B"); // the save fails the same way
                             selected = Selected(window);
                         },
                         [&](HWND window) { Press(window, IDCANCEL); }});
    EXPECT_FALSE(root->ShowOptionsDialog(kSaveChanges, nullptr, nullptr));
    EXPECT_TRUE(open);
    EXPECT_EQ(selected, "A");
    size_t errors = 0;
    // Counts only boxes with a single OK button, so the Yes/No question asked on the change of
    // category is not taken for an error.
    for (const MESSAGEBOX_REQUEST& box : m_boxes)
        errors += (box.type & 0xF) == MB_OK ? 1 : 0;
    EXPECT_EQ(errors, 2u) << "once for OK, once for the change of category";
    // The page cannot be committed, so Cancel is the way out, and it reaches A, which is still the
    // current category.
    EXPECT_EQ(m_log.back(), "cancel A");
}

TEST_F(OptionsCategoryTest, ALongTitleIsCutTo1023Bytes) {
    auto root = std::make_unique<TestCategory>(std::string(2000, 'x'), m_log);
    // The child is needed to get a sheet with a tree, since a root without children is shown
    // without one.
    root->AddChild(new TestCategory("child", m_log));
    std::string title;
    ScriptedLoops loops([&](HWND window) {
        HWND tree = TreeOf(window);
        title = ItemText(tree, Next(tree, nullptr, TVGN_ROOT));
        Press(window, IDCANCEL);
    });
    root->ShowOptionsDialog(kSaveChanges, nullptr, nullptr);
    EXPECT_EQ(title, std::string(1023, 'x'));
}

// A root without children is shown in a sheet of its own with no tree. Four runs cover a refused
// check, OK without a change, OK after a change with a first save that fails, and Cancel.
TEST_F(OptionsCategoryTest, ARootWithoutChildrenGetsASoloSheetOrNoneAtAll) {
    // CheckSelectOK FALSE: no dialog.
    TestCategory refusing("Solo", m_log);
    refusing.selectOk = FALSE;
    bool ran = false;
    {
        // Kept in a block of its own, so the script whose step is not expected to run is gone
        // before the next one is set up.
        ScriptedLoops loops([&](HWND window) {
            ran = true;
            Press(window, IDOK);
        });
        EXPECT_FALSE(refusing.ShowOptionsDialog(kSaveChanges, nullptr, nullptr));
    }
    EXPECT_FALSE(ran);
    // A refused check ends the matter: no page is prepared and no cancel is sent.
    EXPECT_EQ(m_log, (std::vector<std::string>{"check Solo"}));

    // The root's pages come after the sheet's initialisation; OK without a change cancels.
    m_log.clear();
    TestCategory solo("Solo", m_log);
    // The solo sheet leaves the pages to the category, so they must be kept and freed there.
    solo.keepPages = true;
    bool hasTree = true;
    ScriptedLoops first([&](HWND window) {
        hasTree = TreeOf(window) != nullptr;
        Press(window, IDOK);
    });
    EXPECT_TRUE(solo.ShowOptionsDialog(kSaveChanges, nullptr, nullptr));
    EXPECT_FALSE(hasTree);
    EXPECT_EQ(m_log, (std::vector<std::string>{"check Solo", "prepare Solo", "cancel Solo"}));

    // With a change: exchange, commit and save; a failed save keeps it open.
    m_log.clear();
    solo.saveOk = FALSE;
    ScriptedLoops second({[&](HWND window) {
                              auto* sheet = DYNAMIC_DOWNCAST(CWJPropertySheet,
                                                             CWnd::FromHandlePermanent(window));
                              sheet->GetActivePageEx()->SetModified(TRUE);
                              Press(window, IDOK);
                              // Changed only after the first OK has met the failing save, so that
                              // the OK of the next step goes through.
                              solo.saveOk = TRUE;
                          },
                          [&](HWND window) { Press(window, IDOK); }});
    EXPECT_TRUE(solo.ShowOptionsDialog(kSaveChanges, nullptr, nullptr));
    EXPECT_EQ(m_log, (std::vector<std::string>{"check Solo", "prepare Solo", "commit Solo",
                                               "save Solo", "commit Solo", "save Solo"}));

    m_log.clear();
    ScriptedLoops third([&](HWND window) { Press(window, IDCANCEL); });
    EXPECT_FALSE(solo.ShowOptionsDialog(kSaveChanges, nullptr, nullptr));
    EXPECT_EQ(m_log.back(), "cancel Solo");
}

TEST_F(OptionsCategoryTest, ASimpleSoloCategoryShowsTheBlankPageWhichTheSheetFrees) {
    // The title is given as a string resource id; the second argument is what HideIfRootCategory
    // returns.
    CSimpleOptionsCategory simple(kSaveChanges, TRUE);
    EXPECT_STREQ(simple.GetTitle(), "Save changes to this category?");
    EXPECT_TRUE(simple.HideIfRootCategory());
    std::string pageClass;
    ScriptedLoops loops([&](HWND window) {
        auto* sheet = DYNAMIC_DOWNCAST(CWJPropertySheet, CWnd::FromHandlePermanent(window));
        // If the cast fails or no page is active, pageClass stays empty and the comparison at the
        // end reports it, without a null pointer being used.
        if (sheet && sheet->GetActivePage())
            pageClass = sheet->GetActivePage()->GetRuntimeClass()->m_lpszClassName;
        Press(window, IDOK);
    });
    // The blank page is freed with the sheet: the leak checker sees to that.
    EXPECT_TRUE(simple.ShowOptionsDialog(kSaveChanges, nullptr, nullptr));
    EXPECT_EQ(pageClass, "PPage_OptionsMgrBlank");
}

// The options sheet on the raster screen: the tree of three categories beside the pages.
TEST_F(OptionsCategoryTest, ARasterPictureShowsTheTreeBesideThePages) {
    SCREEN_SETTINGS before = GetScreen();
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 1024, 768});
    auto root = std::make_unique<TestCategory>("Options", m_log);
    for (const char* title : {"General", "Display", "Network"})
        root->AddChild(new TestCategory(title, m_log));
    TempFolder folder;
    const std::string path = folder.Path("options-sheet.png");
    std::vector<uint32_t> pixels;
    // Kept outside the step, as the counting after the dialog needs it to find the start of each
    // row.
    int width = 0;
    RECT tree{}, page{};
    ScriptedLoops loops({[&](HWND window) { Select(window, "Display"); },
                         [&](HWND window) {
                             RECT frame{};
                             ::GetWindowRect(window, &frame);
                             width = frame.right - frame.left;
                             const int height = frame.bottom - frame.top;
                             // Turns screen coordinates into positions in the picture, whose
                             // origin is the corner of the sheet's frame.
                             auto inWindow = [&](HWND child) {
                                 RECT r{};
                                 ::GetWindowRect(child, &r);
                                 return RECT{r.left - frame.left, r.top - frame.top,
                                             r.right - frame.left, r.bottom - frame.top};
                             };
                             tree = inWindow(TreeOf(window));
                             page = inWindow(SheetOf(window)->GetActivePage()->m_hWnd);
                             CDC dc;
                             CBitmap bitmap;
                             // A plain condition and not an ASSERT, which would leave the step
                             // before Cancel is pressed. If it fails, no file is written and
                             // pixels stays empty, and both are asserted after the dialog.
                             if (dc.CreateCompatibleDC(nullptr) &&
                                 bitmap.CreateCompatibleBitmap(&dc, width, height)) {
                                 CBitmap* old = dc.SelectObject(&bitmap);
                                 RenderWindow(window, dc);
                                 // Taken out of the device context first, since GetDIBits must not
                                 // be given a bitmap that is still selected into one.
                                 dc.SelectObject(old);
                                 SaveBitmapAsPng(bitmap, path.c_str());
                                 BITMAPINFO info{};
                                 info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
                                 info.bmiHeader.biWidth = width;
                                 // Negative for rows from the top down, which is what the index y
                                 // * width + x in count relies on.
                                 info.bmiHeader.biHeight = -height;
                                 info.bmiHeader.biPlanes = 1;
                                 info.bmiHeader.biBitCount = 32;
                                 pixels.resize(static_cast<size_t>(width) *
                                               static_cast<size_t>(height));
                                 GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(),
                                           &info, DIB_RGB_COLORS);
                             }
                             Press(window, IDCANCEL);
                         }});
    root->ShowOptionsDialog(kSaveChanges, nullptr, nullptr);
    // Put back before the first ASSERT, so a failure cannot leave the raster screen on for other
    // tests.
    SetScreen(before);
    ASSERT_TRUE(std::filesystem::exists(path));
    ASSERT_FALSE(pixels.empty());
    EXPECT_LT(tree.right, page.left) << "the tree stands left of the pages";

    // Counts the pixels of a rectangle that pass a test. It reads pixels without a bounds check,
    // so the rectangle has to lie within the picture and pixels must have been filled.
    auto count = [&](const RECT& r, auto test) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += test(pixels[static_cast<size_t>(y) * static_cast<size_t>(width) +
                                 static_cast<size_t>(x)])
                         ? 1
                         : 0;
        return n;
    };
    auto dark = [](uint32_t p) {
        return ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60;
    };
    // The top byte is masked off, as it is no part of the colour.
    auto white = [](uint32_t p) { return (p & 0xFFFFFF) == 0xFFFFFF; };
    // More than half of the tree's area must be white: a tree of 170 by 200 would need over 17000
    // such pixels. The few dark ones asked for next come from the titles.
    EXPECT_GT(count(tree, white), (tree.right - tree.left) * (tree.bottom - tree.top) / 2)
        << "the tree's window background";
    EXPECT_GT(count(tree, dark), 40) << "the category titles";
    EXPECT_GT(count(page, dark), 20) << "the page's text";
}

} // namespace
