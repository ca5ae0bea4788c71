// The menu bar of a top-level window: the room it takes from the frame, its items' places,
// and choosing from it by the mouse and by keys, with the owner told as for pop-up menus.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/Controls.h"
#include "platform/HostSettings.h"
#include "platform/HotKey.h"
#include "platform/Keyboard.h"
#include "platform/ListBox.h"
#include "platform/ListView.h"
#include "platform/Menu.h"
#include "platform/MessageQueue.h"
#include "platform/RangeControls.h"
#include "platform/ScrollBar.h"
#include "platform/SystemMetrics.h"
#include "platform/TabControl.h"
#include "platform/TreeView.h"
#include "platform/Window.h"

namespace {

constexpr UINT kNew = 301;
constexpr UINT kOpen = 302;
constexpr UINT kGrey = 303;
constexpr UINT kRecentOne = 311;
constexpr UINT kRecentTwo = 312;
constexpr UINT kAbout = 321;

// FrameProc is a plain function without access to the fixture, so what it records is kept in
// globals. SetUp clears those that any test may fill; g_contextMenus is cleared by the tests that
// use it.
std::vector<UINT> g_commands;
std::vector<HMENU> g_opened;
int g_sizes = 0;

// A context menu asked of a window: the window asked, the one it came from, the point.
struct ContextMenu {
    HWND to;
    HWND from;
    LPARAM at;
    // Lets EXPECT_EQ compare whole vectors of requests, so their number and order count as well as
    // their contents.
    bool operator==(const ContextMenu&) const = default;
};
std::vector<ContextMenu> g_contextMenus;

// Takes notes and passes every message on, whether recorded or not. DefWindowProcA does the work
// under test, such as opening the bar and handing a context menu request to the parent, so
// returning early here would stop it.
LRESULT FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CONTEXTMENU)
        g_contextMenus.push_back({window, reinterpret_cast<HWND>(wParam), lParam});
    if (message == WM_COMMAND)
        g_commands.push_back(LOWORD(wParam));
    else if (message == WM_INITMENUPOPUP)
        g_opened.push_back(reinterpret_cast<HMENU>(wParam));
    else if (message == WM_SIZE)
        ++g_sizes;
    return DefWindowProcA(window, message, wParam, lParam);
}

class MenuBar : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = FrameProc;
        wc.lpszClassName = "MenuBarTestFrame";
        RegisterClassA(&wc);
        bar = CreateMenu();
        file = CreatePopupMenu();
        recent = CreatePopupMenu();
        help = CreatePopupMenu();
        // The ampersand marks the letter that chooses the item by key, and the tab sets the
        // shortcut text apart. By position the File menu holds New 0, Open 1, Greyed 2, the
        // separator 3 and Recent 4.
        AppendMenuA(file, MF_STRING, kNew, "&New\tCtrl+N");
        AppendMenuA(file, MF_STRING, kOpen, "&Open...");
        AppendMenuA(file, MF_STRING | MF_GRAYED, kGrey, "&Greyed");
        AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(recent, MF_STRING, kRecentOne, "&1 first");
        AppendMenuA(recent, MF_STRING, kRecentTwo, "&2 second");
        AppendMenuA(file, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "&Recent");
        AppendMenuA(help, MF_STRING, kAbout, "&About");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(help), "&Help");
        frame =
            CreateWindowExA(0, "MenuBarTestFrame", "Frame", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE,
                            100, 100, 300, 200, nullptr, bar, nullptr, nullptr);
        ASSERT_NE(frame, nullptr);
        // Injected keys go to the active window, so the frame must be active before a test presses
        // any.
        SetActiveWindow(frame);
        Pump();
        // Cleared after the pump, not before, since creating and activating the frame may itself
        // send sizes and other messages.
        g_commands.clear();
        g_opened.clear();
        g_sizes = 0;
    }
    void TearDown() override {
        // The source may be a lambda that refers to a finished test's local variables, so it is
        // dropped first, before destroying the window and pumping can run anything more.
        SetLocalLoopSource(nullptr);
        ClearLoopScript();
        ClearKeyStates();
        // Destroying a window also destroys the menu attached to it and that menu's sub-menus,
        // which is why no menu is destroyed here.
        DestroyWindow(frame);
        Pump();
    }
    static void Pump() {
        MSG msg{};
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    static POINT Middle(const RECT& r) {
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void Click(POINT at) {
        InjectMouseButton(MouseButton::Left, true, at);
        InjectMouseButton(MouseButton::Left, false, at);
        Pump();
    }

    HMENU bar = nullptr;
    HMENU file = nullptr;
    HMENU recent = nullptr;
    HMENU help = nullptr;
    HWND frame = nullptr;
};

TEST_F(MenuBar, TheBarTakesItsRowFromTheClientAreaAsAdjustWindowRectSays) {
    RECT window{};
    RECT client{};
    GetWindowRect(frame, &window);
    GetClientRect(frame, &client);
    RECT adjusted = client;
    // Goes the other way round from the client area to the whole window, so the sizes must match
    // those of the real frame, with its menu counted by the TRUE.
    ASSERT_TRUE(AdjustWindowRect(&adjusted, WS_OVERLAPPED | WS_CAPTION, TRUE));
    EXPECT_EQ(adjusted.right - adjusted.left, window.right - window.left);
    EXPECT_EQ(adjusted.bottom - adjusted.top, window.bottom - window.top);
    RECT plain = client;
    AdjustWindowRect(&plain, WS_OVERLAPPED | WS_CAPTION, FALSE);
    EXPECT_EQ((adjusted.bottom - adjusted.top) - (plain.bottom - plain.top),
              GetSystemMetrics(SM_CYMENU));
    // The items lie side by side on the row above the client area, File first.
    RECT fileRect{};
    RECT helpRect{};
    ASSERT_TRUE(GetMenuItemRect(frame, bar, 0, &fileRect));
    ASSERT_TRUE(GetMenuItemRect(frame, bar, 1, &helpRect));
    POINT origin{0, 0};
    ClientToScreen(frame, &origin);
    // The client area's origin on the screen is the foot of the bar, which lies just above it and
    // is one SM_CYMENU high.
    EXPECT_EQ(fileRect.bottom, origin.y);
    EXPECT_EQ(fileRect.top, origin.y - GetSystemMetrics(SM_CYMENU));
    EXPECT_EQ(fileRect.left, origin.x);
    EXPECT_EQ(helpRect.left, fileRect.right);
    // The bar has two items, so position 2 is past the end and must fail.
    EXPECT_FALSE(GetMenuItemRect(frame, bar, 2, &helpRect));
    EXPECT_EQ(SendMessageA(frame, WM_NCHITTEST, 0,
                           MAKELPARAM(static_cast<WORD>(fileRect.left + 2),
                                      static_cast<WORD>(fileRect.top + 2))),
              HTMENU);
    // Without its menu the window's client area gets the row back, and is told.
    ASSERT_TRUE(SetMenu(frame, nullptr));
    RECT without{};
    GetClientRect(frame, &without);
    EXPECT_EQ(without.bottom - client.bottom, GetSystemMetrics(SM_CYMENU));
    // One change of the menu sends one WM_SIZE; SetUp set the count to 0.
    EXPECT_EQ(g_sizes, 1);
    // Put back so that the menu is destroyed with the frame in TearDown.
    ASSERT_TRUE(SetMenu(frame, bar));
}

// The extended style's sunken edge and a border add up; scroll bars and the child bit
// take nothing from the frame; no rectangle, no answer.
TEST(AdjustWindowRectEx, FramesAddUpFromTheStyles) {
    struct Case {
        DWORD style;
        DWORD exStyle;
        // What is added on each side. The expected values come from the system metrics, and a
        // border with a client edge gives the sum of the two.
        int side;
    } cases[] = {
        {0, 0, 0},
        {WS_BORDER, 0, GetSystemMetrics(SM_CXBORDER)},
        {0, WS_EX_CLIENTEDGE, GetSystemMetrics(SM_CXEDGE)},
        {WS_BORDER | WS_CHILD | WS_VSCROLL, WS_EX_CLIENTEDGE,
         GetSystemMetrics(SM_CXBORDER) + GetSystemMetrics(SM_CXEDGE)},
    };
    for (const Case& c : cases) {
        RECT r{10, 20, 110, 70};
        ASSERT_TRUE(AdjustWindowRectEx(&r, c.style, FALSE, c.exStyle));
        EXPECT_EQ(r.left, 10 - c.side) << c.style << " " << c.exStyle;
        EXPECT_EQ(r.right, 110 + c.side) << c.style << " " << c.exStyle;
    }
    EXPECT_FALSE(AdjustWindowRectEx(nullptr, 0, FALSE, 0));
}

TEST(CaretBlinkTime, IsSetAndZeroIsRefused) {
    const UINT before = GetCaretBlinkTime();
    ASSERT_TRUE(SetCaretBlinkTime(200));
    EXPECT_EQ(GetCaretBlinkTime(), 200u);
    EXPECT_FALSE(SetCaretBlinkTime(0));
    // The refused 0 must leave the 200 set before it. The blink time is shared, so the test puts
    // the first value back.
    EXPECT_EQ(GetCaretBlinkTime(), 200u);
    SetCaretBlinkTime(before);
}

TEST_F(MenuBar, AClickOnAnItemOpensItsPopupAndAClickThereSendsTheCommand) {
    RECT fileRect{};
    ASSERT_TRUE(GetMenuItemRect(frame, bar, 0, &fileRect));
    // The person clicks the pop-up's second item where it shows.
    int asked = 0;
    // The menu's own loop asks this for input. The first call gives the press and the second the
    // release, both on Open; asked has already been raised when the message is chosen, so 1 means
    // the press. After that, or while the pop-up has no place on the screen, there is nothing to
    // give.
    SetLocalLoopSource([&](const LOCAL_LOOP_REQUEST& request) -> std::optional<LOCAL_LOOP_INPUT> {
        EXPECT_EQ(request.kind, LocalLoopKind::Menu);
        RECT item{};
        if (asked++ > 1 || !GetMenuItemRect(frame, file, 1, &item))
            return std::nullopt;
        // The pop-up opens below its bar item.
        EXPECT_GE(item.top, fileRect.bottom);
        return LoopMouse(asked == 1 ? WM_LBUTTONDOWN : WM_LBUTTONUP, Middle(item));
    });
    Click(Middle(fileRect));
    EXPECT_EQ(g_opened, std::vector<HMENU>{file});
    EXPECT_EQ(g_commands, std::vector<UINT>{kOpen});
}

TEST_F(MenuBar, KeysOpenTheBarItsPopupsAndSubMenus) {
    // Opening by key selects the first item, as the Help case shows, where Return at once takes
    // About. Three Downs from New thus go to Open, Greyed and Recent, passing over the separator.
    // Right opens the sub-menu on its first item, and one more Down reaches the second. A command
    // of 0 stands for none sent.
    struct Case {
        const char* name;
        std::function<void()> open; // what the person presses on the frame
        std::vector<LOCAL_LOOP_INPUT> then;
        UINT command;
    } cases[] = {
        {"Alt+F, down to Recent, Right, Return",
         [] {
             InjectKey(VK_MENU, true);
             InjectKey('F', true);
             InjectKey('F', false);
             InjectKey(VK_MENU, false);
         },
         {LoopKey(VK_DOWN), LoopKey(VK_DOWN), LoopKey(VK_DOWN), LoopKey(VK_RIGHT), LoopKey(VK_DOWN),
          LoopKey(VK_RETURN)},
         kRecentTwo},
        {"Alt+F, the mnemonic of a sub-menu and of its item",
         [] {
             InjectKey(VK_MENU, true);
             InjectKey('F', true);
             InjectKey('F', false);
             InjectKey(VK_MENU, false);
         },
         {LoopKey('R'), LoopKey('1')},
         kRecentOne},
        {"Alt alone selects the bar; Right, Down opens Help",
         [] {
             InjectKey(VK_MENU, true);
             InjectKey(VK_MENU, false);
         },
         {LoopKey(VK_RIGHT), LoopKey(VK_DOWN), LoopKey(VK_RETURN)},
         kAbout},
        {"F10, then the greyed item's mnemonic chooses nothing",
         [] {
             // Return opens File from the selected bar. G chooses nothing and leaves the pop-up
             // open, so it takes two Escapes to get out, one for the pop-up and one for the bar.
             InjectKey(VK_F10, true);
             InjectKey(VK_F10, false);
         },
         {LoopKey(VK_RETURN), LoopKey('G'), LoopKey(VK_ESCAPE), LoopKey(VK_ESCAPE)},
         0},
    };
    for (const Case& c : cases) {
        g_commands.clear();
        // Queued before the keys are pumped, because the menu's loop runs inside that pump and
        // reads the script from there.
        QueueLoopInput(c.then);
        c.open();
        Pump();
        // An empty script shows that the menu took every key. One left over would mean that it
        // closed early or never opened.
        EXPECT_EQ(GetLoopScriptLength(), 0u) << c.name;
        EXPECT_EQ(g_commands, c.command ? std::vector<UINT>{c.command} : std::vector<UINT>{})
            << c.name;
        ClearLoopScript();
        ClearKeyStates();
    }
}

// A right click asks the window released on for its context menu, Shift+F10 and the menu key
// the window with the focus (at -1, -1), and each window passes it up to its parent: the
// bar stays closed.
TEST_F(MenuBar, TheRightButtonAndTheMenuKeysAskForAContextMenuUpFromTheirWindow) {
    // The child has the frame's class, so FrameProc records the request at both windows: first at
    // the child, then at the frame, each time naming the child as the source.
    HWND child = CreateWindowExA(0, "MenuBarTestFrame", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 50,
                                 frame, nullptr, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    POINT at{20, 30};
    ClientToScreen(child, &at);
    const LPARAM screen = MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y));
    // Each key is taken before the next comes, as a person types.
    const auto keys = [](std::vector<int> held, int key) {
        // The keys are captured by value, since the returned function runs long after this call's
        // parameters are gone.
        return [held, key] {
            const auto press = [](int k, bool down) {
                InjectKey(k, down);
                Pump();
            };
            for (int k : held)
                press(k, true);
            press(key, true);
            press(key, false);
            for (int k : held)
                press(k, false);
        };
    };
    struct Case {
        const char* name;
        HWND focus;
        std::function<void()> act;
        std::vector<ContextMenu> asked;
    } cases[] = {
        {"a right click on the child",
         frame,
         [at] {
             InjectMouseButton(MouseButton::Right, true, at);
             Pump();
             InjectMouseButton(MouseButton::Right, false, at);
         },
         {{child, child, screen}, {frame, child, screen}}},
        {"Shift+F10 in the child",
         child,
         keys({VK_SHIFT}, VK_F10),
         {{child, child, -1}, {frame, child, -1}}},
        {"the menu key in the child",
         child,
         keys({}, VK_APPS),
         {{child, child, -1}, {frame, child, -1}}},
        {"Shift+F10 in the frame", frame, keys({VK_SHIFT}, VK_F10), {{frame, frame, -1}}},
        {"a right press alone",
         frame,
         [at] { InjectMouseButton(MouseButton::Right, true, at); },
         {}},
    };
    for (const Case& c : cases) {
        SetFocus(c.focus);
        Pump();
        g_contextMenus.clear();
        // If the bar did open, its loop would use up this Escape and close instead of waiting for
        // input. One entry still in the script afterwards shows that no menu loop ran.
        QueueLoopInput({LoopKey(VK_ESCAPE)}); // taken only if the bar opened
        c.act();
        Pump();
        EXPECT_EQ(g_contextMenus, c.asked) << c.name;
        EXPECT_EQ(GetLoopScriptLength(), 1u) << c.name;
        ClearLoopScript();
        ClearKeyStates();
    }
}

// The menu key (alone, with Ctrl or with Alt) and Shift+F10 ask the frame for a context menu
// from whichever control has the keys, the control's own keys or not; a hot-key field
// records the menu key instead. A key held down asks once.
TEST_F(MenuBar, TheMenuKeysAskForAContextMenuFromEveryKindOfControl) {
    struct Kind {
        const char* name;
        DWORD style;
    } kinds[] = {
        {WC_EDITA, 0},
        {WC_EDITA, ES_MULTILINE | ES_WANTRETURN},
        {WC_LISTBOXA, LBS_NOTIFY},
        {WC_BUTTONA, BS_PUSHBUTTON},
        {WC_BUTTONA, BS_AUTOCHECKBOX},
        {WC_COMBOBOXA, CBS_DROPDOWNLIST},
        {WC_TABCONTROLA, 0},
        {TRACKBAR_CLASSA, 0},
        {UPDOWN_CLASSA, 0},
        {"ScrollBar", SBS_VERT},
        {WC_LISTVIEWA, LVS_REPORT},
        {WC_TREEVIEWA, 0},
    };
    const auto press = [](int key, bool down) {
        InjectKey(key, down);
        Pump();
    };
    for (const Kind& kind : kinds) {
        // These controls have their own window procedures, so only the frame records a request,
        // and just one is expected for each key.
        HWND control = CreateWindowExA(0, kind.name, "", WS_CHILD | WS_VISIBLE | kind.style, 10, 10,
                                       120, 60, frame, nullptr, nullptr, nullptr);
        ASSERT_NE(control, nullptr) << kind.name;
        SetFocus(control);
        Pump();
        // 0 stands for no held key. Shift is paired with F10, the others with the menu key.
        for (int held : {0, VK_CONTROL, VK_MENU, VK_SHIFT}) {
            const int key = held == VK_SHIFT ? VK_F10 : VK_APPS;
            g_contextMenus.clear();
            if (held)
                press(held, true);
            press(key, true);
            press(key, true); // the key repeats
            press(key, false);
            if (held)
                press(held, false);
            const std::vector<ContextMenu> asked{{frame, control, -1}};
            // Exactly one request, though the key went down twice; the style in the message tells
            // apart kinds that share a class, such as the two edit fields.
            EXPECT_EQ(g_contextMenus, asked) << kind.name << " " << kind.style << " " << held;
            EXPECT_EQ(GetFocus(), control) << kind.name;
        }
        DestroyWindow(control);
    }
    HWND field = CreateWindowExA(0, HOTKEY_CLASSA, "", WS_CHILD | WS_VISIBLE, 10, 10, 120, 20,
                                 frame, nullptr, nullptr, nullptr);
    SetFocus(field);
    Pump();
    g_contextMenus.clear();
    press(VK_CONTROL, true);
    press(VK_APPS, true);
    press(VK_APPS, false);
    press(VK_CONTROL, false);
    EXPECT_TRUE(g_contextMenus.empty());
    // The low byte of the answer is the key and the next byte holds the modifiers. The field must
    // have kept both, with no request reaching the frame.
    EXPECT_EQ((SendMessageA(field, HKM_GETHOTKEY, 0, 0) & 0xFF), VK_APPS);
    EXPECT_TRUE(((SendMessageA(field, HKM_GETHOTKEY, 0, 0) >> 8) & 0xFF) & HOTKEYF_CONTROL);
    DestroyWindow(field);
}

} // namespace
