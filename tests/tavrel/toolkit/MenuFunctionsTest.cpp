// Menu functions and right-button menus.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/HostSettings.h"
#include "platform/MessageQueue.h"
#include "platform/Resources.h"
#include "tavrel/ChainedException.h"
#include "tavrel/MenuFunctions.h"

// Exercises the menu helpers and the right-button menu class on menus built in memory or loaded
// from a test resource module that is registered once for the suite. Each test prepares menus,
// calls a helper, and reads the result back as a list of ids, so order, separators and sub-menus
// are compared together. The later tests add an owner window that records which update handlers
// run, and an input source that answers the tracking loop in place of a person.
extern const RESOURCE_MODULE_DATA g_test_bars_resourcesResources;

namespace {

// A separator reads back as id 0 and an entry with a sub-menu as 0xFFFFFFFF, so one list shows
// both the order and the kind of the entries.
std::vector<UINT> Ids(CMenu& menu) {
    std::vector<UINT> ids;
    for (UINT i = 0; i < menu.GetMenuItemCount(); ++i)
        ids.push_back(menu.GetMenuItemID(static_cast<int>(i)));
    return ids;
}

// Creates the menu itself, so pass one that has no handle yet. Id 0 makes a separator; any other
// id also goes into the text, which lets a test tell whether the text travelled with the id.
void Fill(CMenu& menu, const std::vector<UINT>& ids) {
    menu.CreatePopupMenu();
    for (UINT id : ids)
        if (id == 0)
            menu.AppendMenu(MF_SEPARATOR);
        else
            menu.AppendMenu(MF_STRING, id, ("Item " + std::to_string(id)).c_str());
}

// A window whose handlers answer the update walk: 101 enabled, 102 checked, 103 removes
// itself, 104 removes 105 after it.
class COwner : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    // Ids in the order their handlers ran; an entry asked twice or skipped shows up here.
    std::vector<UINT> asked;

protected:
    afx_msg void OnUpdate101(CCmdUI* ui) {
        asked.push_back(101);
        ui->Enable(TRUE);
    }
    afx_msg void OnUpdate102(CCmdUI* ui) {
        asked.push_back(102);
        ui->SetCheck(1);
    }
    afx_msg void OnUpdate103(CCmdUI* ui) {
        asked.push_back(103);
        // Removing the entry during the walk moves the ones behind it down by one, so a walk that
        // simply went on to the next index would miss 106.
        ui->m_pMenu->RemoveMenu(ui->m_nIndex, MF_BYPOSITION);
    }
    afx_msg void OnUpdate106(CCmdUI*) { asked.push_back(106); }
    // Does nothing, but gives 101 to 106 a command handler. 107 and 108 lie outside the range, and
    // the walk test expects those to be greyed.
    afx_msg void OnCommand(UINT) {}
};

BEGIN_MESSAGE_MAP(COwner, CWnd)
ON_UPDATE_COMMAND_UI(101, &COwner::OnUpdate101)
ON_UPDATE_COMMAND_UI(102, &COwner::OnUpdate102)
ON_UPDATE_COMMAND_UI(103, &COwner::OnUpdate103)
ON_UPDATE_COMMAND_UI(106, &COwner::OnUpdate106)
ON_COMMAND_RANGE(101, 106, &COwner::OnCommand)
END_MESSAGE_MAP()

class MenuFunctions : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        AfxAddResourceModule(RegisterResourceModule(&g_test_bars_resourcesResources));
    }
    static void TearDownTestSuite() {
        AfxRemoveResourceModule(RegisterResourceModule(&g_test_bars_resourcesResources));
    }
};

TEST_F(MenuFunctions, CopyingKeepsPlannedPositionsAndSkipsIdsPresent) {
    CMenu source, dest;
    Fill(source, {1, 2, 0, 4, 5});
    Fill(dest, {9});
    // From position 2 of five, all the rest: three items.
    menuCopyMultipleItems(&dest, 1, &source, 2, -1);
    EXPECT_EQ(Ids(dest), (std::vector<UINT>{9, 0, 4, 5}));
    // 4 is there already: nothing for it, and 5 still goes to its planned place.
    CMenu again;
    Fill(again, {4, 7, 8});
    // The plan is 4 at position 1 and 5 at position 2. Skipping 4 does not pull 5 forward, so 5
    // lands between 7 and 8.
    menuCopyMultipleItems(&again, 1, &source, 3, 2);
    EXPECT_EQ(Ids(again), (std::vector<UINT>{4, 7, 5, 8}));
    CString text;
    again.GetMenuString(2, text, MF_BYPOSITION);
    EXPECT_EQ(text, "Item 5");
    EXPECT_TRUE(menuIsCommandPresent(&again, 7));
    EXPECT_FALSE(menuIsCommandPresent(&again, 1));
    // Past the source's end: nothing.
    menuCopyItem(&again, 0, &source, 9);
    EXPECT_EQ(again.GetMenuItemCount(), 4u);
    // A sub-menu is not copied, whatever its length (eight entries read as a separator's
    // flag to a careless look at the entry's state).
    for (UINT length : {1u, 8u}) {
        CMenu withSub, sub;
        Fill(sub, std::vector<UINT>(length, 30));
        withSub.CreatePopupMenu();
        // Detach hands the handle to the parent menu, which then destroys it; otherwise sub's
        // destructor would destroy it as well.
        withSub.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), "Sub");
        menuCopyItem(&again, 0, &withSub, 0);
        EXPECT_EQ(Ids(again), (std::vector<UINT>{4, 7, 5, 8})) << length;
    }
}

TEST_F(MenuFunctions, SubmenusAreFoundByTheirFirstItemOrByAnyItem) {
    CMenu bar;
    bar.LoadMenu(950u);
    ASSERT_EQ(bar.GetMenuItemCount(), 2u);
    // The first pop-up holds 100, a separator and 101. Only its first item counts here, so 101
    // gives -1, while the search through all items finds it at 0.
    EXPECT_EQ(menuFindSubMenuByCommand(&bar, 100), 0);
    EXPECT_EQ(menuFindSubMenuByCommand(&bar, 101), -1);
    EXPECT_EQ(menuFindSubMenuContainingCommand(&bar, 101), 0);
    EXPECT_EQ(menuFindSubMenuContainingCommand(&bar, 201), 1);
    EXPECT_EQ(menuFindSubMenuContainingCommand(&bar, 999), -1);

    // Moving the pop-ups into another bar keeps their submenus and texts.
    CMenu target;
    Fill(target, {1});
    // Both pop-ups go in at the front in their old order, pushing item 1 to position 2, and the
    // source ends up empty.
    menuInsertMenu(&target, 0, &bar);
    EXPECT_EQ(bar.GetMenuItemCount(), 0u);
    EXPECT_EQ(Ids(target), (std::vector<UINT>{0xFFFFFFFF, 0xFFFFFFFF, 1}));
    CString text;
    target.GetMenuString(1, text, MF_BYPOSITION);
    EXPECT_EQ(text, "&Edit");
    EXPECT_EQ(menuFindSubMenuByCommand(&target, 200), 1);
    // A source item without a submenu moves too, so the loop always ends.
    CMenu plain;
    Fill(plain, {5, 6});
    menuInsertMenu(&target, 3, &plain);
    EXPECT_EQ(Ids(target), (std::vector<UINT>{0xFFFFFFFF, 0xFFFFFFFF, 1, 5, 6}));
}

TEST_F(MenuFunctions, LoadingPopupsThrowsTheContextMenuErrors) {
    CMenu popup;
    menuLoadPopupMenu(&popup, 950);
    EXPECT_EQ(Ids(popup), (std::vector<UINT>{100, 0, 101}));
    CRightButtonMenu menu(nullptr);
    // Position 1 picks the second pop-up of the same resource; the free function above took the
    // first.
    menu.LoadMenuA(950, 1);
    EXPECT_EQ(Ids(*menu.GetMenu()), (std::vector<UINT>{200, 201}));

    struct Case {
        UINT resource;
        int position;
        const char* text;
    };
    for (const Case& c : {Case{4242, 0, "[Context Menu] Load Menu failed"},
                          Case{951, 0, "[Context Menu] Loaded menu is invalid."},
                          Case{950, 5, "[Context Menu] Loaded menu is invalid."}}) {
        // Starts empty for each case, so a call that throws nothing fails the comparison below.
        std::string message;
        try {
            // Cases at position 0 go through the free function, the others through the class, so
            // both ways of loading are checked.
            if (c.position == 0)
                menuLoadPopupMenu(&popup, c.resource);
            else
                menu.LoadMenuA(c.resource, c.position);
        } catch (CChainedException* e) {
            // The text is copied first because Delete ends the exception object's life.
            message = e->GetMessage();
            EXPECT_NE(e->GetInnerException(), nullptr);
            e->Delete();
        }
        EXPECT_EQ(message, c.text) << c.resource;
    }
    // The failed loads must leave the earlier contents of the pop-up as they were.
    EXPECT_EQ(Ids(popup), (std::vector<UINT>{100, 0, 101}));
}

TEST_F(MenuFunctions, TheUpdateWalkEntersSubmenusDisablesAndSurvivesRemovals) {
    COwner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_OVERLAPPED, RECT{0, 0, 10, 10}, nullptr, 0));
    CRightButtonMenu menu(&owner);
    CMenu* m = menu.CreateMenu();
    ASSERT_NE(m, nullptr);
    menu.AppendString(101, "One");
    menu.AppendSeparator();
    menu.AppendString(103, "Goes");
    menu.AppendString(106, "Moves up");
    menu.AppendString(107, "No handler");
    CMenu sub;
    Fill(sub, {102, 108});
    m->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), "Sub");
    menu.UpdateUIState(m);
    // The separator is not asked, 106 is still reached after 103 has gone, and 102 comes last
    // because its sub-menu is the last entry.
    EXPECT_EQ(owner.asked, (std::vector<UINT>{101, 103, 106, 102}));
    EXPECT_EQ(Ids(*m), (std::vector<UINT>{101, 0, 106, 107, 0xFFFFFFFF}));
    EXPECT_EQ(m->GetMenuState(107, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(m->GetMenuState(101, MF_BYCOMMAND) & MF_GRAYED, 0u);
    // MF_BYCOMMAND also searches sub-menus, so 102 and 108 are found from the top menu.
    EXPECT_EQ(m->GetMenuState(102, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(m->GetMenuState(108, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    owner.DestroyWindow();
}

TEST_F(MenuFunctions, TrackShowsAtThePointWithTheExclusionSquare) {
    COwner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_OVERLAPPED, RECT{0, 0, 10, 10}, nullptr, 0));
    CRightButtonMenu menu(&owner);
    menu.CreateMenu();
    menu.AppendString(101, "One");
    std::vector<LOCAL_LOOP_REQUEST> seen;
    INT_PTR answer = 101;
    // Stands in for the person at the menu: 101 is a choice and makes Track return true, 0 is a
    // dismissal and makes it false. The lambda refers to locals, so the previous source is put
    // back before they go.
    LocalLoopSource before = SetLocalLoopSource(
        [&](const LOCAL_LOOP_REQUEST& request) -> std::optional<LOCAL_LOOP_INPUT> {
            seen.push_back(request);
            return LoopAnswer(answer);
        });
    EXPECT_TRUE(menu.Track(POINT{100, 50}, TPM_RIGHTBUTTON, RECT{0, 0, 0, 0}));
    answer = 0;
    EXPECT_FALSE(menu.Track(POINT{10, 20}, TPM_RIGHTBUTTON, RECT{1, 2, 3, 4}));
    SetLocalLoopSource(before);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].flags, TPM_RIGHTBUTTON);
    EXPECT_EQ(seen[0].point.x, 100);
    EXPECT_EQ(seen[0].point.y, 50);
    // An empty rectangle is replaced by a 16-pixel square at the point: 100 + 16 = 116 and 50 + 16
    // = 66. The second call's rectangle is not empty and passes unchanged.
    EXPECT_EQ(CRect(seen[0].exclude), CRect(100, 50, 116, 66));
    EXPECT_EQ(CRect(seen[1].exclude), CRect(1, 2, 3, 4));

    // Menus handed over leave their old holder empty.
    CMenu other;
    Fill(other, {5});
    menu.SetMenu(&other);
    EXPECT_EQ(other.m_hMenu, nullptr);
    EXPECT_EQ(Ids(*menu.GetMenu()), std::vector<UINT>{5});
    menu.SetMenu(::CreatePopupMenu());
    EXPECT_EQ(menu.GetMenu()->GetMenuItemCount(), 0u);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    owner.DestroyWindow();
}

} // namespace
