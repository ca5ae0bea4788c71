/*
 * Checks a tray icon application against a simulated shell, message queue and clock. The fixture
 * starts an application with a hidden window, and the tests add icons, then drive that window with
 * shell callbacks, timers, registered messages and commands. The test icons append a line to one
 * shared event list, so comparing that list shows both which icon was called and in what order.
 * Posted messages and timers need the queue pumped before the list is read, while sent messages
 * have run by the time the call returns. Tests that add icons end with Shutdown, which takes the
 * icons out and destroys the window.
 */
#include "tavrel/TrayIconApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/HostSettings.h"
#include "platform/MessageQueue.h"
#include "platform/Resources.h"
#include "platform/Shell.h"

namespace {

constexpr UINT kIconId = 7101;
constexpr UINT kCommand = 7201;
constexpr DWORD kIconPixels[] = {0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000};
constexpr RESOURCE_IMAGE kIcons[] = {{kIconId, 2, 2, 0, 0, kIconPixels}};
const RESOURCE_MODULE_DATA kModule = {"tray-icon-test", nullptr, 0,      nullptr, 0, nullptr, 0,
                                      nullptr,          0,       kIcons, 1};

// Kept outside the icons because their destructors write to it too, so an entry outlives the
// object that made it.
std::vector<std::string> g_events;

// The cap of 1000 messages stops a window that keeps posting to itself from hanging the test.
void Pump() {
    MSG msg;
    for (int guard = 0; guard < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++guard)
        DispatchMessageA(&msg);
}

class CTestIcon : public CTrayIcon {
    DECLARE_MESSAGE_MAP()
public:
    // A nonzero deleteOnRemoval hands the icon to the application, which deletes it at Shutdown;
    // with 0 the test keeps ownership.
    CTestIcon(std::string name, int deleteOnRemoval) : CTrayIcon(deleteOnRemoval), m_name(name) {}
    ~CTestIcon() override { g_events.push_back(m_name + " deleted"); }

    void OnLButtonDown() override { g_events.push_back(m_name + " left down"); }
    void OnLButtonDblClk() override { g_events.push_back(m_name + " left double"); }
    void OnRButtonDown() override { g_events.push_back(m_name + " right down"); }
    void OnRButtonDblClk() override { g_events.push_back(m_name + " right double"); }
    // The image is registered under the plain kIconId, so the lookup finds it only if the high
    // word is dropped.
    UINT GetIconID() override { return 0xABCD0000 | kIconId; }
    void GetTipText(CString& text) override { text = m_tip.c_str(); }
    // The return value decides the routing: TRUE ends the search, FALSE lets the next icon in the
    // list see the same timer.
    BOOL OnTimer(UINT id) override {
        g_events.push_back(m_name + " timer " + std::to_string(id));
        return m_takesTimers;
    }
    // The result is written even when the icon declines by returning FALSE, so the caller must
    // ignore it then. With wParam 2 and m_answer 40 the icon claims the message and answers 42.
    BOOL OnRegisteredMessage(UINT, WPARAM wParam, LPARAM, LRESULT& result) override {
        g_events.push_back(m_name + " registered");
        result = static_cast<LRESULT>(wParam) + m_answer;
        return m_answer != 0;
    }
    void OnShutdown() override { g_events.push_back(m_name + " shutdown"); }

    UINT StartTimer(UINT ms) { return SetTimer(ms); }
    void StopTimer(int id) { KillTimer(id); }
    void OnCommand() { g_events.push_back(m_name + " command"); }

    // Only the stack-made icons, which the host frees.
    void Free() { delete this; }

    std::string m_name;
    std::string m_tip = "tip";
    BOOL m_takesTimers = FALSE;
    LRESULT m_answer = 0;
};

BEGIN_MESSAGE_MAP(CTestIcon, CTrayIcon)
ON_COMMAND(kCommand, &CTestIcon::OnCommand)
END_MESSAGE_MAP()

class CTestTrayApp : public CTrayIconApp {
public:
    int OnInitTrayApp() override { return m_initResult; }
    void OnExitTrayApp() override { g_events.push_back("exit"); }
    int m_initResult = 1;
};

class TrayIconApp : public ::testing::Test {
protected:
    void SetUp() override {
        // The icon image has to be in the resource chain before a test adds an icon, and the event
        // list has to be empty before the application starts.
        m_resources = RegisterResourceModule(&kModule);
        AfxAddResourceModule(m_resources);
        SetVirtualClock(true, 1000);
        ResetShell();
        g_events.clear();
        ASSERT_TRUE(m_app.InitInstance());
        m_window = m_app.m_pMainWnd->GetSafeHwnd();
    }
    void TearDown() override {
        // Tests that call Shutdown have already destroyed the window, so the handle may be dead
        // here.
        if (IsWindow(m_window))
            DestroyWindow(m_window);
        // Drains what is still queued so that it does not reach the next test.
        Pump();
        SetVirtualClock(false);
        AfxRemoveResourceModule(m_resources);
        ResetShell();
    }

    // Icons deleted on removal, as a host would make them.
    CTestIcon* Add(const char* name, BOOL show = TRUE) {
        // The application owns this icon, so the returned pointer is good only until Shutdown.
        auto* icon = new CTestIcon(name, 1);
        m_app.AddIcon(icon, show);
        return icon;
    }

    HINSTANCE m_resources = nullptr;
    CTestTrayApp m_app;
    HWND m_window = nullptr;
    // Registering the same string again yields the same number, so this matches the message the
    // application registered under that name.
    const UINT m_callback = RegisterWindowMessageA("Tray.Icon.App.Message");
};

TEST_F(TrayIconApp, TheHiddenNotificationWindow) {
    char title[64];
    GetWindowTextA(m_window, title, sizeof title);
    EXPECT_STREQ(title, "Tray Icon Notification Window");
    EXPECT_FALSE(IsWindowVisible(m_window));
    EXPECT_EQ(GetParent(m_window), nullptr);
    RECT rect;
    GetWindowRect(m_window, &rect);
    EXPECT_EQ(rect.right - rect.left, 0);
    EXPECT_EQ(AfxGetMainWnd(), m_app.m_pMainWnd);

    // A second application's window is of the same class, registered once.
    CTestTrayApp second;
    // InitInstance fails here only after the window exists, which is why its class name can be
    // read and the test destroys it by hand.
    second.m_initResult = 0;
    EXPECT_FALSE(second.InitInstance()) << "OnInitTrayApp did not succeed";
    char one[64], two[64];
    GetClassNameA(m_window, one, sizeof one);
    GetClassNameA(second.m_pMainWnd->GetSafeHwnd(), two, sizeof two);
    EXPECT_STREQ(one, two);
    second.m_pMainWnd->DestroyWindow();

    EXPECT_EQ(m_app.ExitInstance(), 0);
    EXPECT_EQ(g_events, std::vector<std::string>{"exit"});
}

TEST_F(TrayIconApp, IconsAsTheShellReceivesThem) {
    CTestIcon* shown = Add("shown");
    CTestIcon* later = Add("later", FALSE);
    std::vector<SHELL_NOTIFY_ICON> icons = GetShellNotifyIcons();
    ASSERT_EQ(icons.size(), 1u) << "listed but not shown";
    EXPECT_EQ(icons[0].window, m_window);
    // The icon's address serves as its shell id and comes back as the wParam of each mouse
    // callback.
    EXPECT_EQ(icons[0].id, reinterpret_cast<UINT_PTR>(shown));
    // 7 is NIF_MESSAGE, NIF_ICON and NIF_TIP together (1 + 2 + 4).
    EXPECT_EQ(icons[0].flags, 7u);
    EXPECT_EQ(icons[0].callbackMessage, m_callback);
    EXPECT_EQ(icons[0].tip, "tip");
    EXPECT_NE(icons[0].icon, nullptr) << "the icon from the resource chain";

    EXPECT_TRUE(m_app.AddIconToTaskbar(later));
    EXPECT_EQ(GetShellNotifyIcons().size(), 2u);
    EXPECT_EQ(m_app.GetIcon(1), later);
    EXPECT_EQ(m_app.GetIcon(-1), nullptr);
    EXPECT_EQ(m_app.GetIcon(2), nullptr);

    // Tips of 63 characters show whole; longer ones are cut to 60 and "...".
    struct Case {
        size_t length;
        std::string shown;
    } cases[] = {{63, std::string(63, 'x')}, {64, std::string(60, 'x') + "..."}, {0, ""}};
    // At 64 characters the cut gives 60 + 3 = 63, the same length as the longest tip shown whole.
    for (const Case& c : cases) {
        shown->m_tip = std::string(c.length, 'x');
        EXPECT_TRUE(m_app.ChangeIconOnTaskbar(shown));
        EXPECT_EQ(GetShellNotifyIcons()[0].tip, c.shown) << c.length;
    }

    // An icon that is not in the list never reaches the shell.
    CTestIcon stranger("stranger", 0);
    // An unchanged log size shows that the refusal comes before the shell call, not from the
    // shell.
    const size_t calls = GetShellLog().size();
    EXPECT_FALSE(m_app.AddIconToTaskbar(&stranger));
    EXPECT_FALSE(m_app.ChangeIconOnTaskbar(&stranger));
    EXPECT_FALSE(m_app.RemoveIconFromTaskbar(&stranger));
    EXPECT_EQ(GetShellLog().size(), calls);
    m_app.Shutdown();
}

TEST_F(TrayIconApp, MouseCallbacksReachOnlyListedIcons) {
    CTestIcon* icon = Add("icon");
    const UINT_PTR id = reinterpret_cast<UINT_PTR>(icon);
    // Seven callbacks go in, but only the four button-down and double-click ones have a handler to
    // reach.
    for (UINT mouse : {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONDBLCLK,
                       WM_LBUTTONUP, WM_RBUTTONUP, WM_MOUSEMOVE})
        EXPECT_TRUE(ClickNotifyIcon(m_window, id, mouse));
    Pump();
    EXPECT_EQ(g_events, (std::vector<std::string>{"icon left down", "icon left double",
                                                  "icon right down", "icon right double"}));

    // Anyone may post the message: a wParam that is not a listed icon calls nothing.
    g_events.clear();
    CTestIcon stranger("stranger", 0);
    PostMessageA(m_window, m_callback, reinterpret_cast<WPARAM>(&stranger), WM_LBUTTONDOWN);
    // This value points to no object, so the wParam must be compared with the list before it is
    // used as a pointer.
    PostMessageA(m_window, m_callback, 0xDEADBEEF, WM_LBUTTONDOWN);
    EXPECT_EQ(SendMessageA(m_window, m_callback, id + 1, WM_LBUTTONDOWN), 0);
    Pump();
    EXPECT_TRUE(g_events.empty());
    m_app.Shutdown();
}

TEST_F(TrayIconApp, TimersTakeTheSmallestFreeIdAndGoToTheFirstTaker) {
    CTestIcon* first = Add("first");
    CTestIcon* second = Add("second");
    CTestIcon* third = Add("third");
    second->m_takesTimers = TRUE;

    EXPECT_EQ(first->StartTimer(100), 1u);
    EXPECT_EQ(first->StartTimer(1000), 2u);
    EXPECT_EQ(first->StartTimer(1000), 3u);
    first->StopTimer(2);
    // Ids 1 and 3 are still taken, so the gap at 2 is filled before 4 is used.
    EXPECT_EQ(first->StartTimer(1000), 2u) << "with 1 and 3 running";
    for (int id : {1, 2, 3})
        first->StopTimer(id);
    EXPECT_EQ(first->StartTimer(100), 1u) << "all stopped";

    // Only the 100 ms timer falls due. The first icon started it but declines it, the second takes
    // it, and the third is not asked.
    AdvanceClock(100);
    Pump();
    EXPECT_EQ(g_events, (std::vector<std::string>{"first timer 1", "second timer 1"}));
    (void)third;
    m_app.Shutdown();
}

TEST_F(TrayIconApp, RegisteredMessagesAndCommandsGoToTheIconsInOrder) {
    CTestIcon* first = Add("first");
    CTestIcon* second = Add("second");
    CTestIcon* third = Add("third");
    const UINT message = RegisterWindowMessageA("TrayIconAppTest.Message");

    second->m_answer = 40;
    third->m_answer = 50;
    // The second icon answers 2 + 40 = 42; the third would have given 52 but is not reached.
    EXPECT_EQ(SendMessageA(m_window, message, 2, 0), 42);
    EXPECT_EQ(g_events, (std::vector<std::string>{"first registered", "second registered"}));

    // Nobody takes it: the window's default answer.
    g_events.clear();
    second->m_answer = third->m_answer = 0;
    // All three icons decline, so the 2 each of them left in the result must not become the
    // answer.
    EXPECT_EQ(SendMessageA(m_window, message, 2, 0), 0);
    EXPECT_EQ(g_events.size(), 3u);

    g_events.clear();
    SendMessageA(m_window, WM_COMMAND, kCommand, 0);
    // The icons share one message map entry for the command, so the first in the list handles it
    // and the search ends there.
    EXPECT_EQ(g_events, std::vector<std::string>{"first command"});
    (void)first;
    m_app.Shutdown();
}

TEST_F(TrayIconApp, ShutdownRemovesTellsAndDeletesInOrder) {
    Add("first");
    auto* kept = new CTestIcon("kept", 0); // the host frees it
    m_app.AddIcon(kept, TRUE);
    // Clears the log of the calls made while adding, leaving only the two removals to count.
    ResetShell();
    g_events.clear();

    m_app.Shutdown();
    // One icon is told and deleted before the next is told. The second gets no deleted entry
    // because it was made with 0.
    EXPECT_EQ(g_events,
              (std::vector<std::string>{"first shutdown", "first deleted", "kept shutdown"}));
    const std::vector<std::string> log = GetShellLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].rfind("NIM_DELETE", 0), 0u);
    EXPECT_NE(log[0].find("flags=0"), std::string::npos);
    EXPECT_EQ(m_app.GetIcon(0), nullptr);
    EXPECT_FALSE(IsWindow(m_window));
    // Must come after Shutdown, which still calls the icon.
    kept->Free();
}

} // namespace
