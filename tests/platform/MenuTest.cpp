// Menus, accelerators, pop-up menus, user-interface threads and key names.

#include "platform/Menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/App.h"
#include "platform/CodePage.h"
#include "platform/HostSettings.h"
#include "platform/Keyboard.h"
#include "platform/LastError.h"
#include "platform/MessageQueue.h"
#include "platform/Resources.h"
#include "platform/Sync.h"
#include "platform/Thread.h"
#include "support/TempFolder.h"

// Exercises a Windows-style menu API and its framework wrappers through real calls, then compares
// the results with literal expectations. Most menu tests flatten a menu into one line of text and
// check that line, so a single comparison covers nesting, ids, order and state. Windows made by
// the tests log the commands that reach them, and a pump delivers whatever was posted rather than
// sent. Key states, the scripted input of pop-up loops and the counters of the thread tests are
// shared between tests, so they must be cleared or reset around each use. Later parts run the
// resource generator as a separate process and start real threads.
extern const RESOURCE_MODULE_DATA g_test_menusResources;

namespace {

// Reads an item's text through a fixed buffer, so a text longer than 63 characters comes back cut.
// The default flag treats the item as a position; pass MF_BYCOMMAND to look it up by id, which
// also searches the pop-ups inside.
std::string Text(HMENU menu, UINT item, UINT flags = MF_BYPOSITION) {
    char buffer[64];
    GetMenuStringA(menu, item, buffer, sizeof buffer, flags);
    return buffer;
}

// The menu as "text=id" (a pop-up's items in brackets, a separator as "-").
std::string Outline(HMENU menu) {
    std::string out;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (i)
            out += " ";
        // Asked for by position because separators share id 0 and pop-ups have no id of their own,
        // so a lookup by command could not tell them apart.
        UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        if (state & MF_SEPARATOR) {
            out += "-";
        } else if (HMENU sub = GetSubMenu(menu, i)) {
            // Recursion ends because a menu cannot be put inside itself, which
            // DestroyedMenusAreRefusedAndPopupsBelongToOneMenu checks. An empty pop-up yields
            // "Empty[]".
            out += Text(menu, static_cast<UINT>(i)) + "[" + Outline(sub) + "]";
        } else {
            out += Text(menu, static_cast<UINT>(i)) + "=" + std::to_string(GetMenuItemID(menu, i));
        }
        // State marks are appended for pop-ups and plain items alike, after the closing bracket or
        // the id, as in "Recent[One=110](grayed)". Grayed and disabled are separate bits and are
        // printed separately.
        if (state & MF_GRAYED)
            out += "(grayed)";
        if (state & MF_DISABLED)
            out += "(disabled)";
        if (state & MF_CHECKED)
            out += "(checked)";
    }
    return out;
}

// A window whose map handles some commands, for the command-update walk and the loops.
class Owner : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    // The window exists as soon as the object does, so an Owner can be passed wherever a window or
    // its handle is needed.
    Owner() { EXPECT_TRUE(CreateEx(0, nullptr, "owner", 0, RECT{0, 0, 200, 100}, nullptr, 0)); }
    // Entries are in the order the handlers ran. Tests compare the whole vector, so an unexpected
    // extra call fails as well as a missing one.
    std::vector<std::string> log;

protected:
    afx_msg void OnOpen() { log.push_back("open"); }
    afx_msg void OnSave() { log.push_back("save"); }
    // Changes the check mark and the text but never calls Enable, so the item's enabled state is
    // left to the walk that calls this handler.
    afx_msg void OnUpdateSave(CCmdUI* update) {
        update->SetCheck(1);
        update->SetText("Save now");
    }
    // Registered for id 110, which belongs to the first item of the "Recent" pop-up, yet it is
    // called for the pop-up's entry in the parent menu. The logged index and count are therefore
    // the parent's, and Enable(FALSE) grays the whole pop-up entry.
    afx_msg void OnUpdateRecent(CCmdUI* update) {
        log.push_back("recent entry " + std::to_string(update->m_nIndex) + " of " +
                      std::to_string(update->m_nIndexMax) +
                      (update->m_pSubMenu ? " with its pop-up" : ""));
        update->Enable(FALSE);
    }
    // Shows whether a pop-up loop notified its owner: the entry is missing when TPM_NONOTIFY is
    // given.
    afx_msg LRESULT OnInitMenu(WPARAM, LPARAM) {
        log.push_back("init menu");
        return 0;
    }
};

BEGIN_MESSAGE_MAP(Owner, CWnd)
ON_COMMAND(100, &Owner::OnOpen)
ON_COMMAND(101, &Owner::OnSave)
ON_UPDATE_COMMAND_UI(101, &Owner::OnUpdateSave)
ON_UPDATE_COMMAND_UI(110, &Owner::OnUpdateRecent)
ON_MESSAGE(WM_INITMENU, &Owner::OnInitMenu)
END_MESSAGE_MAP()

void Pump() {
    // Runs until the queue is empty and does not wait for more. There is no TranslateMessage here,
    // so pumped key presses do not produce character messages.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

// Restores the state that tests share. TearDown runs after the test body's local windows are gone,
// and drops leftover messages, held keys and unread loop input, any of which would otherwise leak
// into the next test.
class Menus : public ::testing::Test {
protected:
    void TearDown() override {
        Pump();
        ClearKeyStates();
        ClearLoopScript();
    }
};

// Follows one menu through building, querying, changing and taking apart. Each step works on the
// state left by the one before, so the expected outlines depend on the order of the calls.
TEST_F(Menus, ItemsAndPopupsByPositionAndByCommand) {
    HMENU menu = CreateMenu();
    HMENU file = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(file, MF_STRING, 100, "&Open"));
    ASSERT_TRUE(AppendMenuA(file, MF_SEPARATOR, 0, nullptr));
    ASSERT_TRUE(AppendMenuA(file, MF_STRING | MF_GRAYED, 102, "&Quit"));
    ASSERT_TRUE(AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File"));
    ASSERT_TRUE(AppendMenuA(menu, MF_STRING, 200, "&Help"));
    // Before an item named by its command, inside the pop-up that holds it.
    ASSERT_TRUE(InsertMenuA(menu, 102, MF_BYCOMMAND | MF_STRING, 101, "&Save"));
    // Before a position; a position past the end appends.
    ASSERT_TRUE(InsertMenuA(menu, 1, MF_BYPOSITION | MF_STRING, 150, "&Edit"));
    // Position 99 is far past the three items present, so the new item lands at index 3, which the
    // later check by position relies on.
    ASSERT_TRUE(InsertMenuA(menu, 99, MF_BYPOSITION | MF_STRING | MF_CHECKED, 300, "&Last"));
    EXPECT_EQ(
        Outline(menu),
        "&File[&Open=100 - &Save=101 &Quit=102(grayed)] &Edit=150 &Help=200 &Last=300(checked)");

    EXPECT_EQ(GetMenuItemCount(menu), 4);
    EXPECT_EQ(GetMenuItemID(menu, 0), 0xFFFFFFFFu); // a pop-up
    EXPECT_EQ(GetMenuItemID(file, 1), 0u);          // a separator
    EXPECT_EQ(GetMenuItemID(menu, 9), 0xFFFFFFFFu);
    EXPECT_EQ(GetSubMenu(menu, 0), file);
    EXPECT_EQ(GetSubMenu(menu, 1), nullptr);
    // For a pop-up the state carries its item count in the bits above the low byte: four items
    // give 4 << 8 = 1024, plus MF_POPUP.
    EXPECT_EQ(GetMenuState(menu, 0, MF_BYPOSITION), (4u << 8) | MF_POPUP);
    EXPECT_EQ(Text(menu, 101, MF_BYCOMMAND), "&Save");
    // With no buffer the call returns the length of the text, here 5 for "&Save", without the
    // terminator.
    EXPECT_EQ(GetMenuStringA(menu, 101, nullptr, 0, MF_BYCOMMAND), 5);
    // Three bytes hold two characters and the terminator, so the text is cut to "&S" and 2 is
    // returned.
    char small[3];
    EXPECT_EQ(GetMenuStringA(menu, 101, small, sizeof small, MF_BYCOMMAND), 2);
    EXPECT_STREQ(small, "&S");

    // Enabling and checking return the state before the change, not the new one. Item 102 was
    // added grayed, so MF_GRAYED comes back although the item is now enabled.
    EXPECT_EQ(EnableMenuItem(menu, 102, MF_BYCOMMAND | MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
    EXPECT_EQ(EnableMenuItem(menu, 150, MF_BYCOMMAND | MF_GRAYED), static_cast<BOOL>(MF_ENABLED));
    EXPECT_EQ(CheckMenuItem(menu, 300, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
    // Puts back the mark removed one line above, which is why "&Last" is still checked in the next
    // outline.
    EXPECT_EQ(CheckMenuItem(menu, 3, MF_BYPOSITION | MF_CHECKED), MF_UNCHECKED);
    // An unknown id is told apart from a previous state by -1, since 0 already means enabled or
    // unchecked.
    EXPECT_EQ(EnableMenuItem(menu, 999, MF_BYCOMMAND), -1);
    EXPECT_EQ(CheckMenuItem(menu, 999, MF_BYCOMMAND), 0xFFFFFFFFu);
    EXPECT_TRUE(ModifyMenuA(menu, 200, MF_BYCOMMAND | MF_STRING, 201, "&About"));
    EXPECT_EQ(
        Outline(menu),
        "&File[&Open=100 - &Save=101 &Quit=102] &Edit=150(grayed) &About=201 &Last=300(checked)");

    // Delete and remove, by command and by position.
    EXPECT_TRUE(DeleteMenu(menu, 101, MF_BYCOMMAND));
    // Position 1 is "&Edit" in the bar. The deletion before it took "&Save" out of the pop-up and
    // so did not shift the bar's positions.
    EXPECT_TRUE(DeleteMenu(menu, 1, MF_BYPOSITION));
    EXPECT_FALSE(DeleteMenu(menu, 101, MF_BYCOMMAND));
    EXPECT_EQ(GetLastError(), ERROR_MENU_ITEM_NOT_FOUND);
    EXPECT_EQ(Outline(menu), "&File[&Open=100 - &Quit=102] &About=201 &Last=300(checked)");
    // RemoveMenu only detaches the pop-up, so ownership returns to the caller. It has to be
    // inserted again before DeleteMenu can show the opposite: deleting the entry destroys the
    // pop-up too.
    EXPECT_TRUE(RemoveMenu(menu, 0, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(file)); // removed, not destroyed
    EXPECT_EQ(GetMenuItemCount(file), 3);
    EXPECT_TRUE(
        InsertMenuA(menu, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File"));
    EXPECT_TRUE(DeleteMenu(menu, 0, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(file)); // deleted with its entry
    EXPECT_TRUE(DestroyMenu(menu));
}

// Covers the ownership rules: a pop-up has at most one parent, menus form no cycles, and
// destroying a menu destroys the pop-ups below it.
TEST_F(Menus, DestroyedMenusAreRefusedAndPopupsBelongToOneMenu) {
    HMENU menu = CreateMenu();
    HMENU popup = CreatePopupMenu();
    HMENU inner = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(popup, MF_POPUP, reinterpret_cast<UINT_PTR>(inner), "Inner"));
    ASSERT_TRUE(AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "Popup"));
    // A pop-up already in a menu, a menu inside itself, and a dead pop-up are refused.
    SetLastError(0);
    EXPECT_FALSE(AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "Again"));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Here menu holds popup and popup holds inner, so this append would close the ring menu,
    // popup, inner, menu.
    EXPECT_FALSE(AppendMenuA(inner, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), "Loop"));
    EXPECT_FALSE(AppendMenuA(inner, MF_POPUP, reinterpret_cast<UINT_PTR>(inner), "Self"));
    EXPECT_EQ(GetMenuItemCount(menu), 1);

    // A pop-up destroyed on its own takes its entry along.
    HMENU lone = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(lone), "Lone"));
    // The entry count goes from 2 back to 1: destroying an attached pop-up must not leave its
    // parent with a dead handle.
    EXPECT_TRUE(DestroyMenu(lone));
    EXPECT_EQ(GetMenuItemCount(menu), 1);

    // One call ends all three menus, as inner hangs below popup and popup below menu. The loop
    // further down checks each of the handles.
    EXPECT_TRUE(DestroyMenu(menu));
    // New menus never take a dead menu's handle.
    std::vector<HMENU> fresh;
    // Created after the destruction, so that a freed handle value given out again would show up
    // among them.
    for (int i = 0; i < 8; ++i)
        fresh.push_back(CreatePopupMenu());
    // Every dead handle must fail in each call's own way: FALSE, -1, null or 0xFFFFFFFF. The error
    // is zeroed first so that a code left by an earlier call cannot satisfy the check.
    for (HMENU dead : {menu, popup, inner}) {
        EXPECT_EQ(std::find(fresh.begin(), fresh.end(), dead), fresh.end());
        SetLastError(0);
        EXPECT_FALSE(IsMenu(dead));
        EXPECT_EQ(GetMenuItemCount(dead), -1);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
        EXPECT_FALSE(AppendMenuA(dead, MF_STRING, 1, "x"));
        EXPECT_FALSE(DeleteMenu(dead, 0, MF_BYPOSITION));
        EXPECT_EQ(GetSubMenu(dead, 0), nullptr);
        EXPECT_EQ(GetMenuState(dead, 0, MF_BYPOSITION), 0xFFFFFFFFu);
        EXPECT_FALSE(DestroyMenu(dead));
    }
    HMENU other = CreateMenu();
    EXPECT_FALSE(AppendMenuA(other, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "Dead"));
    DestroyMenu(other);
    for (HMENU m : fresh)
        DestroyMenu(m);
}

// A window destroys the menu it holds at the moment of its own destruction. A menu swapped out
// earlier is the caller's again.
TEST_F(Menus, AWindowKeepsItsMenuAndDestroysItWithItself) {
    HMENU menu = CreateMenu();
    AppendMenuA(menu, MF_STRING, 1, "One");
    HWND window = CreateWindowExA(0, AfxRegisterWndClass(0), "w", 0, 0, 0, 50, 50, nullptr, menu,
                                  nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetMenu(window), menu);
    HMENU other = CreateMenu();
    EXPECT_TRUE(SetMenu(window, other));
    EXPECT_TRUE(IsMenu(menu)); // replaced, not destroyed
    EXPECT_TRUE(DrawMenuBar(window));
    // A child window cannot carry a menu, so SetMenu must refuse it even though the menu itself is
    // valid.
    HWND child = CreateWindowExA(0, AfxRegisterWndClass(0), "c", WS_CHILD, 0, 0, 5, 5, window,
                                 nullptr, nullptr, nullptr);
    EXPECT_FALSE(SetMenu(child, menu));
    EXPECT_TRUE(DestroyWindow(window));
    // Only the menu attached at the time dies with the window. The first one was replaced before,
    // so it survives and is destroyed by hand at the end.
    EXPECT_FALSE(IsMenu(other));
    EXPECT_TRUE(IsMenu(menu));
    EXPECT_FALSE(SetMenu(window, menu));
    EXPECT_EQ(GetMenu(window), nullptr);
    DestroyMenu(menu);
}

// Opening a pop-up makes the window bring its items up to date through the message map. The menu
// below has one item for each outcome the walk can have.
TEST_F(Menus, ThePopupsCommandUpdateWalk) {
    Owner owner;
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    CMenu recent;
    ASSERT_TRUE(recent.CreatePopupMenu());
    recent.AppendMenu(MF_STRING, 110, "One");
    menu.AppendMenu(MF_STRING | MF_GRAYED, 100, "&Open"); // has a handler
    menu.AppendMenu(MF_STRING, 101, "&Save");             // an update handler
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, 102, "&Quit"); // no handler at all
    // Detach hands the handle over to the parent menu. If the CMenu kept it, its destructor would
    // destroy a pop-up that the parent already owns.
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(recent.Detach()), "Recent");
    CMenu empty;
    ASSERT_TRUE(empty.CreatePopupMenu());
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(empty.Detach()), "Empty");

    // Sent directly, so the walk is finished when the call returns. "&Open" loses its gray state
    // because a command handler exists, "&Quit" gains it because none does, and "&Save" gets the
    // new text and check mark.
    owner.SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu.m_hMenu), 0);
    EXPECT_EQ(
        Outline(menu),
        "&Open=100 Save now=101(checked) - &Quit=102(grayed) Recent[One=110](grayed) Empty[]");
    // Six entries with "Recent" at index 4. A single log entry also shows that the items inside
    // the nested pop-up are not walked along with their parent.
    EXPECT_EQ(owner.log, std::vector<std::string>{"recent entry 4 of 6 with its pop-up"});
    // The window's menu is the framework's object of its handle.
    EXPECT_EQ(owner.GetMenu(), nullptr);
    EXPECT_TRUE(owner.SetMenu(&menu));
    EXPECT_EQ(owner.GetMenu(), &menu);
    // Takes the menu off the window again, because both the window and the CMenu would otherwise
    // regard the same handle as theirs to destroy.
    owner.SetMenu(nullptr);
    // A bar made and destroyed by its object; the object then holds nothing.
    CMenu bar;
    ASSERT_TRUE(bar.CreateMenu());
    // An object that already holds a menu refuses to make another, which would lose the first
    // handle.
    EXPECT_FALSE(bar.CreateMenu());
    // Copied beforehand because DestroyMenu empties the object, and the check needs the old value.
    HMENU handle = bar;
    EXPECT_TRUE(bar.DestroyMenu());
    EXPECT_FALSE(IsMenu(handle));
    EXPECT_FALSE(bar.DestroyMenu());
}

TEST_F(Menus, ScriptedPopupMenusReturnOrPostTheChosenCommand) {
    Owner owner;
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 100, "&Open");
    menu.AppendMenu(MF_STRING | MF_GRAYED, 101, "&Save");

    // The loop reads its input from this script instead of a user: a mouse move that chooses
    // nothing, then the answer 100.
    QueueLoopInput({LoopMouse(WM_MOUSEMOVE, POINT{5, 5}), LoopAnswer(100)});
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 5, 5, &owner), 100);
    EXPECT_EQ(owner.log, std::vector<std::string>{"init menu"});
    Pump();
    // The size is still 1 after pumping, so no command was posted in addition to the returned id.
    EXPECT_EQ(owner.log.size(), 1u); // returned, not posted

    // Without TPM_RETURNCMD the choice arrives as a command; no choice, a disabled item
    // or Escape posts nothing.
    owner.log.clear();
    QueueLoopInput({LoopAnswer(100)});
    // Without TPM_RETURNCMD the result only says whether something was chosen. The log stays empty
    // until Pump because the command is posted, not sent.
    EXPECT_TRUE(menu.TrackPopupMenu(TPM_NONOTIFY, 5, 5, &owner));
    EXPECT_TRUE(owner.log.empty());
    Pump();
    EXPECT_EQ(owner.log, std::vector<std::string>{"open"});
    owner.log.clear();
    EXPECT_FALSE(menu.TrackPopupMenu(TPM_NONOTIFY, 5, 5, &owner)); // empty script
    // Item 101 is grayed, so answering with it gives 0, the same result as choosing nothing.
    QueueLoopInput({LoopAnswer(101)});
    EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_NONOTIFY, 0, 0, owner, nullptr), 0);
    // Escape ends the loop before the answer behind it is read. That answer stays in the script,
    // hence the length of 1, and must be cleared or the next loop would take it.
    QueueLoopInput({LoopKey(VK_ESCAPE), LoopAnswer(100)});
    EXPECT_FALSE(menu.TrackPopupMenu(TPM_NONOTIFY, 5, 5, &owner));
    EXPECT_EQ(GetLoopScriptLength(), 1u);
    ClearLoopScript();
    Pump();
    EXPECT_TRUE(owner.log.empty());
    EXPECT_FALSE(TrackPopupMenu(menu, 0, 0, 0, 0, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

// ---- Accelerators

TEST_F(Menus, AcceleratorTablesAreCopiedAndDestroyedTablesRefused) {
    const ACCEL entries[] = {{FVIRTKEY | FCONTROL, 'O', 100}, {0, 'x', 101}};
    HACCEL table = CreateAcceleratorTableA(entries, 2);
    ASSERT_NE(table, nullptr);
    // A null destination asks for the number of entries, which lets a caller size its array first.
    EXPECT_EQ(CopyAcceleratorTableA(table, nullptr, 0), 2);
    ACCEL copy[3] = {};
    // The count limits what is written: one entry is copied and the second keeps its zeroes, while
    // a larger count returns only the two that exist.
    EXPECT_EQ(CopyAcceleratorTableA(table, copy, 1), 1);
    EXPECT_EQ(copy[0].cmd, 100);
    EXPECT_EQ(copy[1].cmd, 0);
    EXPECT_EQ(CopyAcceleratorTableA(table, copy, 3), 2);
    EXPECT_EQ(copy[1].key, 'x');
    EXPECT_EQ(CreateAcceleratorTableA(entries, 0), nullptr);

    Owner owner;
    // This message matches the 'x' entry, so a result of 0 can only come from the destroyed table
    // and not from a key that fails to match.
    MSG msg{owner, WM_CHAR, 'x', 0, 0, {}};
    EXPECT_TRUE(DestroyAcceleratorTable(table));
    SetLastError(0);
    EXPECT_EQ(TranslateAcceleratorA(owner, table, &msg), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_ACCEL_HANDLE);
    EXPECT_EQ(CopyAcceleratorTableA(table, nullptr, 0), 0);
    EXPECT_FALSE(DestroyAcceleratorTable(table));
}

TEST_F(Menus, TranslateAcceleratorMatchesKeysWithTheirModifiersAndCharacters) {
    class Target : public CWnd {
    public:
        Target() { EXPECT_TRUE(CreateEx(0, nullptr, "t", 0, RECT{0, 0, 10, 10}, nullptr, 0)); }
        // Records the whole wParam instead of the id, so the test also checks the high word that
        // marks a command as coming from an accelerator.
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message == WM_COMMAND)
                commands.push_back(static_cast<int>(wParam));
            return CWnd::WindowProc(message, wParam, lParam);
        }
        std::vector<int> commands;
    } target;
    // Entries with FVIRTKEY are compared with key presses, the others with characters. Several
    // share the key 'A' and differ only in modifiers, so a loose match would report the wrong
    // command.
    const ACCEL entries[] = {
        {FVIRTKEY, VK_F10, 1},
        {FVIRTKEY | FSHIFT, VK_F10, 2},
        {FVIRTKEY | FCONTROL, 'A', 3},
        {FVIRTKEY | FALT, 'A', 4},
        {FVIRTKEY | FSHIFT | FCONTROL | FALT, 'A', 5},
        {0, 'a', 6},
        {FALT, 'q', 7},
    };
    HACCEL table = CreateAcceleratorTableA(entries, static_cast<int>(std::size(entries)));
    struct Case {
        UINT message;
        WPARAM key;
        std::vector<int> held;
        int command; // 0: none
    };
    // Characters are case-sensitive, so 'A' misses the entry for 'a'. FALT separates WM_SYSCHAR
    // from WM_CHAR: 'q' matches only with it and 'a' only without it.
    const Case cases[] = {
        {WM_KEYDOWN, VK_F10, {}, 1},
        {WM_KEYDOWN, VK_F10, {VK_SHIFT}, 2},
        {WM_KEYDOWN, 'A', {VK_CONTROL}, 3},
        {WM_SYSKEYDOWN, 'A', {VK_MENU}, 4},
        {WM_SYSKEYDOWN, 'A', {VK_SHIFT, VK_CONTROL, VK_MENU}, 5},
        {WM_KEYDOWN, 'A', {}, 0},                     // no entry without a modifier
        {WM_KEYDOWN, 'A', {VK_CONTROL, VK_SHIFT}, 0}, // modifiers match exactly
        {WM_KEYUP, VK_F10, {}, 0},                    // only presses
        {WM_CHAR, 'a', {}, 6},
        {WM_CHAR, 'a', {VK_SHIFT}, 6}, // a character's modifiers are in the character
        {WM_CHAR, 'A', {}, 0},
        {WM_SYSCHAR, 'q', {VK_MENU}, 7},
        {WM_CHAR, 'q', {}, 0},
        {WM_SYSCHAR, 'a', {VK_MENU}, 0},
    };
    for (const Case& c : cases) {
        // Keys held for the previous case would otherwise count as modifiers of this one. The
        // value 0x8000 sets the high bit, which means the key is down.
        ClearKeyStates();
        for (int key : c.held)
            SetKeyState(key, static_cast<SHORT>(0x8000));
        target.commands.clear();
        MSG msg{target, c.message, c.key, 0, 0, {}};
        EXPECT_EQ(TranslateAcceleratorA(target, table, &msg), c.command ? 1 : 0)
            << c.message << " " << c.key;
        std::vector<int> expected;
        // The expected wParam has 1 in its high word: command 3 arrives as 0x00010003. It is
        // compared without pumping, because the command is sent before TranslateAcceleratorA
        // returns.
        if (c.command)
            expected.push_back(static_cast<int>(MAKEWPARAM(static_cast<WORD>(c.command), 1)));
        EXPECT_EQ(target.commands, expected) << c.message << " " << c.key;
    }
    DestroyAcceleratorTable(table);
}

// ---- Resources: menus and tables written as text

class MenuResources : public Menus {
protected:
    // Adding the module to the chain is what lets the tests load with a null instance. Registering
    // it only yields a handle to load from directly.
    void SetUp() override {
        module = RegisterResourceModule(&g_test_menusResources);
        AfxAddResourceModule(module);
    }
    // The override replaces the base version, so it has to call it to keep the shared cleanup. The
    // module leaves the chain first, so later tests do not find its resources.
    void TearDown() override {
        AfxRemoveResourceModule(module);
        Menus::TearDown();
    }
    HINSTANCE module = nullptr;
};

TEST_F(MenuResources, MenusLoadFromTheChainWithIdsByNameAndFlags) {
    // The code page is changed only around the load, because that is where the template's text
    // becomes bytes: \xF6 is the 1252 code for an o with two dots. It is restored before the
    // assertion, so a failed load cannot leave it changed.
    const UINT codePage = GetACP();
    SetAnsiCodePage(1252);
    HMENU menu = LoadMenuA(nullptr, MAKEINTRESOURCEA(200));
    SetAnsiCodePage(codePage);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Outline(menu),
              "&File[&Open...\tCtrl+O=100 - Recent[One=110(checked) Tw\xF6=111](grayed) "
              "&Quit=101(disabled)] &Help \"now\"=200");
    DestroyMenu(menu);
    CMenu named;
    ASSERT_TRUE(named.LoadMenu("context"));
    EXPECT_EQ(Outline(named), "Only=7");
    EXPECT_EQ(LoadMenuA(module, MAKEINTRESOURCEA(201)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    CMenu missing;
    EXPECT_FALSE(missing.LoadMenu(999));
}

TEST_F(MenuResources, AcceleratorTablesLoadWithKeysByNameAndFlags) {
    HACCEL table = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(300));
    ASSERT_NE(table, nullptr);
    ACCEL entries[8] = {};
    // Eight slots for six entries, so a table with too many rows is noticed as well. It has to be
    // an assertion because the loop below reads exactly six.
    ASSERT_EQ(CopyAcceleratorTableA(table, entries, 8), 6);
    // Rows read as flags/key/command. "9/116/500" is FVIRTKEY (1) plus FCONTROL (8) with VK_F5 for
    // command 500, and "0/97/502" is the plain character 'a'.
    auto row = [](const ACCEL& a) {
        return std::to_string(a.fVirt) + "/" + std::to_string(a.key) + "/" + std::to_string(a.cmd);
    };
    std::vector<std::string> rows;
    for (int i = 0; i < 6; ++i)
        rows.push_back(row(entries[i]));
    EXPECT_EQ(rows, (std::vector<std::string>{"9/116/500", "21/83/501", "0/97/502", "16/113/503",
                                              "3/65/504", "1/103/505"}));
    DestroyAcceleratorTable(table);
    HACCEL named = LoadAcceleratorsA(module, "EditKeys");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(CopyAcceleratorTableA(named, entries, 8), 1);
    EXPECT_EQ(row(entries[0]), "1/46/600");
    DestroyAcceleratorTable(named);
    EXPECT_EQ(LoadAcceleratorsA(nullptr, "NOKEYS"), nullptr);
}

// Each damaged template departs from a good one that is loaded first, which shows that the
// refusals are due to the damage and not to the basic layout.
TEST_F(Menus, DamagedMenuTemplatesAreRefused) {
    auto bytes = [](std::initializer_list<int> list) {
        std::vector<BYTE> out;
        for (int b : list)
            out.push_back(static_cast<BYTE>(b));
        return out;
    };
    // Header, then one item: flags MF_END, id 5, text "A".
    std::vector<BYTE> good = bytes({0, 0, 0, 0, 0x80, 0, 5, 0, 'A', 0, 0, 0});
    HMENU menu = LoadMenuIndirectA(good.data(), good.size());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Outline(menu), "A=5");
    DestroyMenu(menu);
    std::vector<std::vector<BYTE>> damaged = {
        bytes({0}),
        bytes({1, 0, 0, 0, 0x80, 0, 5, 0, 'A', 0, 0, 0}),  // another version
        bytes({0, 0, 40, 0, 0x80, 0, 5, 0, 'A', 0, 0, 0}), // a header past the end
        bytes({0, 0, 0, 0, 0x80, 0, 5, 0, 'A', 0}),        // the text runs off the end
        bytes({0, 0, 0, 0, 0x00, 0, 5, 0, 'A', 0, 0, 0}),  // no last item
        bytes({0, 0, 0, 0, 0x90, 0, 'P', 0, 0, 0}),        // a pop-up without items
    };
    // Pop-ups nested deeper than any menu goes.
    std::vector<BYTE> deep = bytes({0, 0, 0, 0});
    // A pop-up has no id word, so each level takes 6 bytes: 0x90 is MF_POPUP plus MF_END, then "P"
    // and its terminator. The bytes that follow are its children, so 40 rounds make 4 + 240 = 244
    // bytes of pure nesting.
    for (int i = 0; i < 40; ++i)
        deep.insert(deep.end(), {0x90, 0, 'P', 0, 0, 0});
    damaged.push_back(deep);
    for (const auto& d : damaged) {
        SetLastError(0);
        EXPECT_EQ(LoadMenuIndirectA(d.data(), d.size()), nullptr) << d.size();
        EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    }
}

// Runs the generator as its own process on one bad source after another, and expects a failing
// exit code together with a fitting message.
TEST(RcgenMenus, BadTextIsRefusedWithItsLine) {
    TempFolder folder;
    struct Case {
        const char* option;
        const char* text;
        const char* message;
    };
    // The messages are fragments. Those starting with a colon follow a file name in the output,
    // and the unclosed POPUP has no line number because it is noticed only when the input ends.
    const Case cases[] = {
        {"--menu", "POPUP \"File\"\n    MENUITEM \"Open\", 1\n", ": POPUP without END"},
        {"--menu", "END\n", ":1: END without POPUP"},
        {"--menu", "MENUITEM \"Open\", ID_OPEN\n", ":1: expected MENUITEM"},
        {"--menu", "MENUITEM \"Open\", 1, BOLD\n", ":1: unknown item flag BOLD"},
        {"--menu", "# nothing\n", "a menu needs at least one item"},
        {"--menu", "define X\n", ":1: expected define"},
        {"--accelerators", "VK_NOPE, 1\n", ":1: unknown key VK_NOPE"},
        {"--accelerators", "\"ab\", 1\n", ":1: a quoted key is one character"},
        {"--accelerators", "VK_F1, 1, SUPER\n", ":1: unknown accelerator flag SUPER"},
        {"--accelerators", "VK_F1, 70000\n", ":1: bad id 70000"},
        {"--accelerators", "VK_F1, 1, ASCII\n", ":1: a VK_ key is a virtual key"},
        {"--accelerators", "", "needs at least one key"},
    };
    for (const Case& c : cases) {
        std::string source = folder.Path("source.txt");
        // The temporary stream is destroyed at the end of the statement, which writes and closes
        // the file before the command below reads it.
        std::ofstream(source) << c.text;
        std::string command = std::string(RCGEN_PATH) + " - " + folder.Path("out.cpp") + " m " +
                              folder.Path("out.h") + " " + c.option + " 1 " + source + " 2>" +
                              folder.Path("error.txt");
        EXPECT_NE(std::system(command.c_str()), 0) << c.text;
        std::ifstream error(folder.Path("error.txt"));
        std::string said((std::istreambuf_iterator<char>(error)), std::istreambuf_iterator<char>());
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
    }
}

// ---- User-interface threads

std::atomic<int> g_uiStarted{0};
// Atomic, like the other values here, because the started thread writes them while the test's
// thread reads them.
std::atomic<int> g_uiEnded{0};
std::atomic<int> g_uiHandled{0};
// Doubles as the start signal: the test polls it until the thread has made its window, then posts
// to it.
std::atomic<HWND> g_uiWindow{nullptr};

// Makes a main window in InitInstance and counts what reaches it.
class UiThread : public CWinThread {
    DECLARE_DYNCREATE(UiThread)
public:
    // Runs on the new thread, which is why the window is created here: its messages then go to
    // that thread's queue. Returning TRUE lets the thread go on to its message loop.
    BOOL InitInstance() override {
        ++g_uiStarted;
        auto* window = new Counter;
        m_pMainWnd = window;
        g_uiWindow = window->m_hWnd;
        return TRUE;
    }
    // After WM_QUIT the window still exists and is destroyed here, on the thread that made it. If
    // the window went first, its object has already deleted itself, so m_pMainWnd must be null by
    // now.
    int ExitInstance() override {
        ++g_uiEnded;
        if (m_pMainWnd)
            m_pMainWnd->DestroyWindow();
        return CWinThread::ExitInstance();
    }
    class Counter : public CWnd {
    public:
        Counter() { EXPECT_TRUE(CreateEx(0, nullptr, "ui", 0, RECT{0, 0, 10, 10}, nullptr, 0)); }
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message == WM_USER)
                ++g_uiHandled;
            if (message == WM_USER + 1) {
                // The object is gone once this call returns, so the function must leave at once
                // without touching a member or the base class.
                DestroyWindow(); // deletes this object
                return 0;
            }
            return CWnd::WindowProc(message, wParam, lParam);
        }
        // Frees the heap object after the window's last message. Nothing else deletes it, so a
        // Counter must only be made with new.
        void PostNcDestroy() override { delete this; }
    };
};
// Gives the class the factory that AfxBeginThread needs to create the thread object from its
// runtime class.
IMPLEMENT_DYNCREATE(UiThread, CWinThread)

// Refuses to start.
class RefusingThread : public CWinThread {
    DECLARE_DYNCREATE(RefusingThread)
public:
    // InitInstance is not overridden, and the inherited one returns FALSE. The thread then skips
    // its message loop, but ExitInstance still runs and is counted.
    int ExitInstance() override {
        ++g_uiEnded;
        return 7;
    }
};
IMPLEMENT_DYNCREATE(RefusingThread, CWinThread)

TEST(UserInterfaceThreads, RunTheirInstanceAndQueueUntilQuit) {
    // The counters are global and other thread tests change them, so the exact counts below need a
    // fresh start.
    g_uiStarted = g_uiEnded = g_uiHandled = 0;
    g_uiWindow = nullptr;
    CWinThread* thread =
        AfxBeginThread(RUNTIME_CLASS(UiThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    // Must be set before the thread runs, hence the suspended start. Otherwise the object could
    // delete itself at the end, and the wait on m_hThread would read freed memory.
    thread->m_bAutoDelete = FALSE;
    // The queue is there before the thread runs: a post waits for it.
    EXPECT_TRUE(PostThreadMessageA(thread->m_nThreadID, WM_USER + 5, 0, 0));
    thread->ResumeThread();
    // Polls about every millisecond for up to 2000 rounds, so a thread that never starts fails the
    // assertion below instead of hanging the test.
    for (int i = 0; i < 2000 && !g_uiWindow; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_NE(g_uiWindow.load(), nullptr);
    EXPECT_TRUE(PostMessageA(g_uiWindow, WM_USER, 0, 0));
    // Posted after WM_USER, so the window's message is handled before the thread quits and
    // g_uiHandled reaches 1. The earlier WM_USER + 5 had no window and is not counted.
    EXPECT_TRUE(PostThreadMessageA(thread->m_nThreadID, WM_QUIT, 0, 0));
    EXPECT_EQ(WaitForSingleObject(thread->m_hThread, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(g_uiStarted, 1);
    EXPECT_EQ(g_uiHandled, 1);
    EXPECT_EQ(g_uiEnded, 1);
    delete thread;

    // Destroying the main window ends the thread too.
    g_uiWindow = nullptr;
    // The window handle was cleared just before; with the old value still there the poll would end
    // at once and the post would go to a dead window.
    thread = AfxBeginThread(RUNTIME_CLASS(UiThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    thread->m_bAutoDelete = FALSE;
    thread->ResumeThread();
    for (int i = 0; i < 2000 && !g_uiWindow; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_NE(g_uiWindow.load(), nullptr);
    EXPECT_TRUE(PostMessageA(g_uiWindow, WM_USER + 1, 0, 0));
    EXPECT_EQ(WaitForSingleObject(thread->m_hThread, 5000), WAIT_OBJECT_0);
    // Not reset since the first thread, so 2 means one ExitInstance for each.
    EXPECT_EQ(g_uiEnded, 2);
    delete thread;
}

TEST(UserInterfaceThreads, AFailedStartEndsTheThreadAndOtherClassesAreRefused) {
    g_uiEnded = 0;
    CWinThread* thread =
        AfxBeginThread(RUNTIME_CLASS(RefusingThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    thread->m_bAutoDelete = FALSE;
    thread->ResumeThread();
    EXPECT_EQ(WaitForSingleObject(thread->m_hThread, 5000), WAIT_OBJECT_0);
    // Even a thread that refuses to start passes through ExitInstance once.
    EXPECT_EQ(g_uiEnded, 1);
    delete thread;
    SetLastError(0);
    // CWnd has runtime class data but is not a thread class, so no thread may be started from it.
    EXPECT_EQ(AfxBeginThread(RUNTIME_CLASS(CWnd)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(AfxBeginThread(static_cast<const CRuntimeClass*>(nullptr)), nullptr);
    EXPECT_EQ(AfxBeginThread(RUNTIME_CLASS(CWinThread)), nullptr); // not creatable by name
    EXPECT_FALSE(PostThreadMessageA(0xFFFFFFF0u, WM_QUIT, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
}

// Everything is queued before Run, which therefore works through the messages and returns by
// itself when it meets the quit message.
TEST_F(Menus, TheApplicationTranslatesItsAcceleratorsForTheMainWindow) {
    CWinApp app("Menu Test");
    EXPECT_TRUE(app.InitInstance());
    Owner main;
    CWnd child;
    ASSERT_TRUE(child.CreateEx(0, nullptr, "child", WS_CHILD, RECT{0, 0, 5, 5}, &main, 9));
    const ACCEL entries[] = {{FVIRTKEY | FCONTROL, 'O', 100}};
    app.m_hAccelTable = CreateAcceleratorTableA(entries, 1);
    app.m_pMainWnd = &main;
    SetKeyState(VK_CONTROL, static_cast<SHORT>(0x8000));
    // Ctrl+O goes to the child, but the command must reach the main window, whose log shows
    // "open". The 'P' after it has no entry and is dispatched as an ordinary key.
    PostMessageA(child, WM_KEYDOWN, 'O', 0);
    PostMessageA(main, WM_KEYDOWN, 'P', 0);
    PostQuitMessage(4);
    EXPECT_EQ(app.Run(), 4);
    EXPECT_EQ(main.log, std::vector<std::string>{"open"});
    DestroyAcceleratorTable(app.m_hAccelTable);
    // The app outlives main, which is declared after it and so destroyed first. Clearing the
    // pointer keeps the app from holding a dead window.
    app.m_pMainWnd = nullptr;
}

// ---- Key names

TEST(KeyNames, ScanCodesAndTheirNamesOfAUsKeyboard) {
    struct Case {
        UINT key;
        UINT scan;
        bool extended;
        const char* name;
    };
    // A scan code alone can be ambiguous: 0x1D is "Ctrl" or "Right Ctrl" and 0x4B is "Num 4" or
    // "Left", depending on the extended flag.
    const Case cases[] = {
        {'A', 0x1E, true, "A"}, // no extended key there: the bit is ignored
        {'Q', 0x10, false, "Q"},
        {'M', 0x32, false, "M"},
        {'1', 0x02, false, "1"},
        {'0', 0x0B, false, "0"},
        {0xBA, 0x27, false, ";"},
        {0xBB, 0x0D, false, "="},
        {0xDB, 0x1A, false, "["},
        {0xDE, 0x28, false, "'"},
        {VK_SHIFT, 0x2A, true, "Shift"},
        {VK_CONTROL, 0x1D, false, "Ctrl"},
        {VK_CONTROL, 0x1D, true, "Right Ctrl"},
        {VK_LEFT, 0x4B, true, "Left"},
        {VK_LEFT, 0x4B, false, "Num 4"},
        {0x5B, 0x5B, true, "Left Windows"},
        {0x5B, 0x5B, false, ""}, // only an extended key there
        {VK_F10, 0x44, false, "F10"},
        {0x7B, 0x58, false, "F12"},
        {0x7C, 0, false, ""}, // F13 has no scan code
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MapVirtualKeyA(c.key, MAPVK_VK_TO_VSC), c.scan) << c.key;
        // Filled with "junk" so that a key without a name must actively empty the buffer to pass.
        char name[32] = "junk";
        // Builds the lParam of a key message: scan code from bit 16, extended flag in bit 24.
        // Right Ctrl becomes 0x011D0000.
        auto lParam = static_cast<LONG>((c.scan << 16) | (c.extended ? 1u << 24 : 0));
        int length = GetKeyNameTextA(lParam, name, sizeof name);
        EXPECT_STREQ(name, c.name) << c.key;
        EXPECT_EQ(length, static_cast<int>(std::string(c.name).size())) << c.key;
    }
    EXPECT_EQ(MapVirtualKeyA('A', 1), 0u); // other mappings are not served
    // Room for three characters and the terminator, so the longer name of 0x3A is cut to "Cap".
    // The same buffer then shows that an unnamed scan code clears it.
    char small[4];
    EXPECT_EQ(GetKeyNameTextA(0x3A << 16, small, sizeof small), 3);
    EXPECT_STREQ(small, "Cap");
    EXPECT_EQ(GetKeyNameTextA(0x7F << 16, small, sizeof small), 0);
    EXPECT_STREQ(small, "");
}

} // namespace
