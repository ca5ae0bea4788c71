// The stand-in desktop shell (notification icons and appbars), the work area it shrinks,
// modules a test installs, and the window states desktop toolbars read.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/HostSettings.h"
#include "platform/LastError.h"
#include "platform/MessageQueue.h"
#include "platform/Module.h"
#include "platform/Shell.h"
#include "platform/SystemInfo.h"
#include "platform/SystemMetrics.h"

namespace {

struct Heard {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Global because a window procedure has no access to the fixture. SetUp empties it, and tests
// clear it again before a step whose notices they count.
std::vector<Heard> g_heard;

// Registered messages are numbered from 0xC000 up, so the filter keeps the shell's callbacks and
// leaves out ordinary window messages such as those sent at creation.
LRESULT Listen(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= 0xC000)
        g_heard.push_back({message, wParam, lParam});
    return DefWindowProcA(window, message, wParam, lParam);
}

bool RegisterListener() {
    // The static makes registration happen once per process: registering the same class name a
    // second time would fail, and the tests here all call this function.
    static const ATOM registered = [] {
        WNDCLASSA c{};
        c.lpfnWndProc = &Listen;
        c.lpszClassName = "ShellDesktopListener";
        return RegisterClassA(&c);
    }();
    return registered != 0;
}

void Pump() {
    MSG msg;
    for (int guard = 0; guard < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++guard)
        DispatchMessageA(&msg);
}

// Gives each test two listener windows and an empty shell. The shell is reset before and after, so
// icons, bars and taskbar state do not carry over.
class ShellDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(RegisterListener());
        ResetShell();
        g_heard.clear();
        m_callback = RegisterWindowMessageA("ShellDesktopTest.Callback");
        for (HWND& w : m_windows)
            w = CreateWindowExA(0, "ShellDesktopListener", "", 0, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
    }
    void TearDown() override {
        // Windows go first, then the queue is drained, and the shell is reset last, so notices
        // caused by the destruction are handled within this test.
        for (HWND w : m_windows)
            DestroyWindow(w);
        Pump();
        ResetShell();
    }

    // Fills a fresh record for every call, so nothing carries over between messages. The shell
    // answers ABM_QUERYPOS and ABM_SETPOS by changing the record's rectangle, and out hands that
    // changed copy back to the caller.
    UINT_PTR AppBar(DWORD message, HWND window, UINT edge = ABE_LEFT, RECT rect = {0, 0, 0, 0},
                    LPARAM lParam = 0, RECT* out = nullptr) {
        APPBARDATA data{};
        data.cbSize = sizeof data;
        data.hWnd = window;
        data.uCallbackMessage = m_callback;
        data.uEdge = edge;
        data.rc = rect;
        data.lParam = lParam;
        UINT_PTR result = SHAppBarMessage(message, &data);
        if (out)
            *out = data.rc;
        return result;
    }

    HWND m_windows[2] = {nullptr, nullptr};
    UINT m_callback = 0;
};

TEST_F(ShellDesktop, NotifyIconsAreAddedChangedAndRemoved) {
    NOTIFYICONDATAA data{};
    data.cbSize = sizeof data;
    data.hWnd = m_windows[0];
    data.uID = 0x1234567890ULL; // an address-sized id survives whole
    data.uFlags = NIF_MESSAGE | NIF_TIP;
    data.uCallbackMessage = m_callback;
    std::strcpy(data.szTip, "first");
    EXPECT_TRUE(Shell_NotifyIconA(NIM_ADD, &data));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &data)) << "added twice";

    // Only the tip is flagged, so the callback from the add must survive. The stored flags are the
    // union of both calls, which is why both are expected below.
    data.uFlags = NIF_TIP;
    std::strcpy(data.szTip, "second");
    EXPECT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &data));
    std::vector<SHELL_NOTIFY_ICON> icons = GetShellNotifyIcons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].id, 0x1234567890ULL);
    EXPECT_EQ(icons[0].tip, "second");
    EXPECT_EQ(icons[0].callbackMessage, m_callback) << "kept from the add";
    EXPECT_EQ(icons[0].flags, NIF_MESSAGE | NIF_TIP);

    // A click posts the callback: wParam the id, lParam the mouse message.
    EXPECT_TRUE(ClickNotifyIcon(m_windows[0], data.uID, WM_RBUTTONDOWN));
    // An id that was never added posts nothing, so the pump still delivers exactly one callback.
    EXPECT_FALSE(ClickNotifyIcon(m_windows[0], 99, WM_RBUTTONDOWN));
    Pump();
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].message, m_callback);
    EXPECT_EQ(g_heard[0].wParam, 0x1234567890ULL);
    EXPECT_EQ(g_heard[0].lParam, static_cast<LPARAM>(WM_RBUTTONDOWN));

    // Window and id are enough to find the icon; no flags are needed to delete it.
    data.uFlags = 0;
    EXPECT_TRUE(Shell_NotifyIconA(NIM_DELETE, &data));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &data));
    EXPECT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &data));
    EXPECT_TRUE(GetShellNotifyIcons().empty());

    data.cbSize = 40; // shorter than the tip
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &data));

    const std::vector<std::string> log = GetShellLog();
    ASSERT_GE(log.size(), 2u);
    // Pins the log format: the id in hexadecimal, flags 1 | 4 = 5, and the callback number in
    // upper-case hexadecimal, formatted here because it is assigned at run time.
    EXPECT_EQ(
        log[0], "NIM_ADD id=1234567890 flags=5 message=" + [&] {
            char hex[16];
            std::snprintf(hex, sizeof hex, "%X", m_callback);
            return std::string(hex);
        }() + " tip=first");
}

TEST_F(ShellDesktop, DockedBarsShareTheScreenAndShrinkTheWorkArea) {
    const int cx = GetSystemMetrics(SM_CXSCREEN);
    const int cy = GetSystemMetrics(SM_CYSCREEN);
    RECT area;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0));
    // With no bar docked the work area is the whole screen.
    EXPECT_EQ(area.right, cx);
    EXPECT_EQ(area.bottom, cy);

    EXPECT_TRUE(AppBar(ABM_NEW, m_windows[0]));
    EXPECT_FALSE(AppBar(ABM_NEW, m_windows[0])) << "registered already";
    EXPECT_TRUE(AppBar(ABM_NEW, m_windows[1]));
    EXPECT_EQ(AppBar(ABM_SETPOS, nullptr, ABE_LEFT, {0, 0, 50, cy}), 0u) << "not a bar";

    RECT placed;
    EXPECT_TRUE(AppBar(ABM_SETPOS, m_windows[0], ABE_LEFT, {0, 0, 50, cy}, 0, &placed));
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0));
    EXPECT_EQ(area.left, 50);

    // The second bar on the same edge is moved off the first; one at the top keeps clear
    // of the left bar's strip.
    RECT asked;
    // Asking for the full screen on the left edge returns a left side of 50, just past the strip
    // the first bar holds. A query only suggests a place and reserves nothing.
    EXPECT_TRUE(AppBar(ABM_QUERYPOS, m_windows[1], ABE_LEFT, {0, 0, cx, cy}, 0, &asked));
    EXPECT_EQ(asked.left, 50);
    EXPECT_TRUE(AppBar(ABM_QUERYPOS, m_windows[1], ABE_TOP, {0, 0, cx, cy}, 0, &asked));
    EXPECT_EQ(asked.left, 50);
    EXPECT_EQ(asked.top, 0);

    // Notices from the earlier placements are delivered and thrown away first, so the count below
    // covers the next call alone.
    Pump();
    g_heard.clear();
    EXPECT_TRUE(AppBar(ABM_SETPOS, m_windows[1], ABE_TOP, {50, 0, cx, 30}));
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0));
    EXPECT_EQ(area.left, 50);
    EXPECT_EQ(area.top, 30);
    Pump();
    // Only the other bar hears that the places moved.
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].wParam, static_cast<WPARAM>(ABN_POSCHANGED));

    // Removing a bar gives its place back; an empty rectangle reserves nothing.
    EXPECT_TRUE(AppBar(ABM_REMOVE, m_windows[0]));
    // As a UINT, -2 matches none of the four edges, and the default rectangle is empty. The bar
    // stays registered but takes no room, so the work area starts at 0,0 again.
    EXPECT_TRUE(AppBar(ABM_SETPOS, m_windows[1], static_cast<UINT>(-2)));
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0));
    EXPECT_EQ(area.left, 0);
    EXPECT_EQ(area.top, 0);
    ASSERT_EQ(GetShellAppBars().size(), 1u);
    EXPECT_EQ(GetShellAppBars()[0].window, m_windows[1]);
}

// Each edge has one autohide slot, owned by the bar that claimed it: lParam TRUE claims it and
// FALSE gives it up, and only the owner can do the latter.
TEST_F(ShellDesktop, OneAutohideBarPerEdgeAndTheTaskbarState) {
    AppBar(ABM_NEW, m_windows[0]);
    AppBar(ABM_NEW, m_windows[1]);
    EXPECT_TRUE(AppBar(ABM_SETAUTOHIDEBAR, m_windows[0], ABE_BOTTOM, {}, TRUE));
    EXPECT_FALSE(AppBar(ABM_SETAUTOHIDEBAR, m_windows[1], ABE_BOTTOM, {}, TRUE));
    EXPECT_TRUE(AppBar(ABM_SETAUTOHIDEBAR, m_windows[1], ABE_TOP, {}, TRUE));
    EXPECT_EQ(reinterpret_cast<HWND>(AppBar(ABM_GETAUTOHIDEBAR, nullptr, ABE_BOTTOM)),
              m_windows[0]);
    EXPECT_FALSE(AppBar(ABM_SETAUTOHIDEBAR, m_windows[1], ABE_BOTTOM, {}, FALSE)) << "not its";
    // A removed bar gives up its edge.
    AppBar(ABM_REMOVE, m_windows[0]);
    EXPECT_EQ(AppBar(ABM_GETAUTOHIDEBAR, nullptr, ABE_BOTTOM), 0u);

    EXPECT_EQ(AppBar(ABM_GETSTATE, nullptr), 0u);
    g_heard.clear();
    SetTaskbarState(ABS_AUTOHIDE | ABS_ALWAYSONTOP);
    SetShellFullScreenApp(TRUE);
    Pump();
    EXPECT_EQ(AppBar(ABM_GETSTATE, nullptr), static_cast<UINT_PTR>(ABS_AUTOHIDE | ABS_ALWAYSONTOP));
    // One notice for each of the two changes, both heard by the second window, since the first bar
    // was removed above.
    ASSERT_EQ(g_heard.size(), 2u);
    EXPECT_EQ(g_heard[0].wParam, static_cast<WPARAM>(ABN_STATECHANGE));
    EXPECT_EQ(g_heard[1].wParam, static_cast<WPARAM>(ABN_FULLSCREENAPP));
    EXPECT_EQ(g_heard[1].lParam, TRUE);

    APPBARDATA shortRecord{};
    // Smaller than the record, so the call is refused. The state is nonzero by now, which makes
    // the 0 a sign of refusal and not of an empty state.
    shortRecord.cbSize = 36;
    EXPECT_EQ(SHAppBarMessage(ABM_GETSTATE, &shortRecord), 0u);
}

TEST_F(ShellDesktop, AHandlerAnswersInPlaceOfTheStandIn) {
    std::vector<DWORD> seen;
    SHELL_HANDLER handler;
    handler.notifyIcon = [&](DWORD message, NOTIFYICONDATAA*) {
        seen.push_back(message);
        return FALSE;
    };
    SetShellHandler(handler);
    NOTIFYICONDATAA data{};
    data.cbSize = sizeof data;
    EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &data));
    // Appbar calls still reach the stand-in.
    EXPECT_TRUE(AppBar(ABM_NEW, m_windows[0]));
    // The handler refers to the local seen, so it has to be removed before the test returns.
    SetShellHandler({});
    EXPECT_EQ(seen, std::vector<DWORD>{NIM_ADD});
    EXPECT_TRUE(GetShellNotifyIcons().empty());
}

TEST(SystemParameters, DragFullWindowsIsAHostSetting) {
    BOOL full = FALSE;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETDRAGFULLWINDOWS, 0, &full, 0));
    EXPECT_TRUE(full);
    SetDragFullWindows(FALSE);
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETDRAGFULLWINDOWS, 0, &full, 0));
    EXPECT_FALSE(full);
    // The setting is process-wide and this test has no fixture, so it is put back by hand.
    SetDragFullWindows(TRUE);
    EXPECT_FALSE(SystemParametersInfoA(SPI_GETDRAGFULLWINDOWS, 0, nullptr, 0));
}

INT_PTR AnswerSeven() {
    return 7;
}

// Names match whatever their case, and both loads give the same handle while the count rises to 2,
// so each load needs its own FreeLibrary.
TEST(InstalledModules, LoadCountGivenBackAndRemoved) {
    InstallBuiltinModule("TESTMOD.DLL", {{"Seven", &AnswerSeven}});
    HMODULE first = LoadLibraryA("testmod.dll");
    HMODULE second = LoadLibraryA("TESTMOD.DLL");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(GetBuiltinModuleLoadCount("TestMod.dll"), 2);
    FARPROC seven = GetProcAddress(first, "Seven");
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven(), 7);
    // Cleared so that the error read below must come from the failed lookup.
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(first, "Eight"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_EQ(GetBuiltinModuleLoadCount("TESTMOD.DLL"), 0);

    // Removal makes the name unknown to LoadLibraryA, and a lookup through the old handle finds
    // nothing.
    RemoveBuiltinModule("TESTMOD.DLL");
    EXPECT_EQ(LoadLibraryA("TESTMOD.DLL"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(GetProcAddress(first, "Seven"), nullptr) << "its entries went with it";
}

// The window covers 100,100 to 300,250, so points one or two pixels inside an edge fall on the
// sizing border, and 99 is just outside.
TEST(WindowParts, HitTestAndMaximisedState) {
    ASSERT_TRUE(RegisterListener());
    HWND window = CreateWindowExA(0, "ShellDesktopListener", "", WS_CAPTION | WS_THICKFRAME, 100,
                                  100, 200, 150, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    POINT client{0, 0};
    // The client origin is asked for because it depends on the border and caption sizes; three
    // pixels above it is still caption.
    ClientToScreen(window, &client);
    struct Case {
        int x, y;
        LRESULT hit;
    } cases[] = {
        {client.x + 5, client.y + 5, HTCLIENT},
        {101, 150, HTLEFT},
        {298, 150, HTRIGHT},
        {150, 101, HTTOP},
        {150, 248, HTBOTTOM},
        {101, 101, HTTOPLEFT},
        {298, 248, HTBOTTOMRIGHT},
        {150, client.y - 3, HTCAPTION},
        {99, 150, HTNOWHERE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), c.hit)
            << c.x << "," << c.y;
    EXPECT_FALSE(IsZoomed(window));
    // Only the style bit is changed, with no resizing, which shows that IsZoomed reads
    // WS_MAXIMIZE.
    SetWindowLongPtrA(window, GWL_STYLE, GetWindowLongPtrA(window, GWL_STYLE) | WS_MAXIMIZE);
    EXPECT_TRUE(IsZoomed(window));
    DestroyWindow(window);
}

} // namespace
