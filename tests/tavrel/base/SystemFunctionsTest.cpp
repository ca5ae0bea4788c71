/*
 * Exercises the system helpers one group at a time: class ids as text, handles and threads,
 * overlapped waits, control registration, resource lookup, menu tidying and triangle drawing.
 * Failures are observed through Thrown(), which turns a raised exception into its outer and inner
 * message, and expected wording comes from the string table through Text(). The window tests share
 * a fixture that collects debug output and empties the message queue afterwards. Process-wide
 * state, such as the resource chain, the screen settings and the count of failing posts, has to be
 * put back by whoever changes it, or later tests would see it.
 */
#include "tavrel/SystemFunctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/Dc.h"
#include "platform/File.h"
#include "platform/Gdi.h"
#include "platform/HostSettings.h"
#include "platform/MessageQueue.h"
#include "platform/LastError.h"
#include "platform/Resources.h"
#include "platform/Sync.h"
#include "tavrel/ChainedException.h"
#include "tavrel/ResourceStrings.h"
#include "tavrel/SocketApi.h"

extern const RESOURCE_MODULE_DATA g_test_raw_resourcesResources;
extern const RESOURCE_MODULE_DATA g_test_host_resourcesResources;

namespace {

// Looks the expected wording up by string id, so a test names the message it wants without holding
// a copy of the text.
std::string Text(UINT id) {
    return std::string(LoadResourceString(id));
}

// Runs the action and returns the outer message and that of the exception one level inside it. No
// exception gives "nothing thrown", while a CException that is not chained gives two empty
// strings, so the two outcomes stay distinguishable. An inner exception of another class also
// leaves the second string empty.
std::pair<std::string, std::string> Thrown(const std::function<void()>& action) {
    try {
        action();
    } catch (CException* e) {
        std::pair<std::string, std::string> result;
        if (auto* chained = DYNAMIC_DOWNCAST(CChainedException, e)) {
            result.first = std::string(chained->GetMessage());
            if (auto* inner = DYNAMIC_DOWNCAST(CChainedException, chained->GetInnerException()))
                result.second = std::string(inner->GetMessage());
        }
        // MFC exceptions are caught by pointer and released with Delete(), so both messages are
        // copied into strings before this point.
        e->Delete();
        return result;
    }
    return {"nothing thrown", ""};
}

TEST(SystemFunctionsTest, ClassIdsAsText) {
    EXPECT_EQ(std::string(StringFromClassID(GUID{})), "{00000000-0000-0000-0000-000000000000}");
    // The short fields show the zero padding: 0x12 becomes 0012 and 0xAB becomes 00AB. The first
    // two bytes of the array form the fourth group, C000, and the other six form the last,
    // 000000000046.
    GUID id{0x0002A800, 0x12, 0xAB, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    CString text = StringFromClassID(id);
    EXPECT_EQ(std::string(text), "{0002A800-0012-00AB-C000-000000000046}");
    EXPECT_EQ(ClassIDFromString(text), id);
    EXPECT_EQ(ClassIDFromString("{00000000-0000-0000-0000-000000000000}"), GUID{});
    // Text that does not parse gives the same zero id as the all-zero text above, so a caller
    // cannot tell the two apart from the result. The third string is one digit short in its last
    // group.
    for (const char* bad : {"", "not a guid", "{0002A800-0012-00AB-C000-00000000004}", "Prog.Id"})
        EXPECT_EQ(ClassIDFromString(bad), GUID{}) << bad;
}

TEST(SystemFunctionsTest, HandlesThreadsAndEvents) {
    HANDLE event = scCreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE copy = scDuplicateHandle(event);
    EXPECT_NE(copy, event);
    // Signalling through the copy and waiting on the original shows that two different handle
    // values refer to one event object.
    SetEvent(copy);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    CloseHandle(copy);
    CloseHandle(event);
    // The handle was closed just above, so duplicating it must fail: string 4128 outside, the
    // system's text for the error code inside.
    EXPECT_EQ(Thrown([&] { scDuplicateHandle(event); }),
              std::make_pair(Text(4128), std::string(GetSystemErrorString(ERROR_INVALID_HANDLE))));
    EXPECT_EQ(Thrown([] { scCreateEvent(nullptr, TRUE, FALSE, "named"); }),
              std::make_pair(Text(4163), std::string(GetSystemErrorString(ERROR_NOT_SUPPORTED))));
    EXPECT_EQ(Thrown([] { scBeginThread(nullptr, nullptr, 0, 0, 0, nullptr); }).first, Text(4162));

    // Static because the thread procedure has to convert to a plain function pointer and so cannot
    // capture a local. The event reaches it through the void* parameter instead.
    static std::atomic<int> ran{0};
    HANDLE finished = scCreateEvent(nullptr, TRUE, FALSE, nullptr);
    CWinThread* thread = scBeginThread(
        [](void* param) -> UINT {
            ++ran;
            SetEvent(static_cast<HANDLE>(param));
            return 0;
        },
        finished, THREAD_PRIORITY_NORMAL, 0, 0, nullptr);
    EXPECT_NE(thread, nullptr);
    // Waits on the event and not on the CWinThread, which by MFC default deletes itself when the
    // thread ends. The count is raised before SetEvent, so it can be read once this wait succeeds.
    EXPECT_EQ(WaitForSingleObject(finished, 3000), WAIT_OBJECT_0);
    EXPECT_EQ(ran, 1);
    CloseHandle(finished);
    CChainedException object("text", nullptr);
    EXPECT_EQ(std::string(scGetClassName(&object)), "CChainedException");
    EXPECT_EQ(std::string(scGetClassName(nullptr)), "");
}

TEST(SystemFunctionsTest, OverlappedWaitTimesOutAtOnce) {
    ASSERT_EQ(XSocketApi::InitSockets(), nullptr);
    SOCKET s = XSocketApi::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // Port 0 lets the system choose a free one. getsockname below writes the chosen port back into
    // the same structure, which connect then uses.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.S_un.S_addr = XSocketApi::inet_addr("127.0.0.1");
    XSocketApi::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    XSocketApi::listen(s, 1);
    int length = sizeof address;
    XSocketApi::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    SOCKET client = XSocketApi::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    ASSERT_EQ(XSocketApi::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address),
              0);
    // ReadFile and CancelIoEx take a HANDLE, so the socket is passed as one. Nothing is ever sent
    // to this client, which keeps the read pending until it is cancelled.
    HANDLE handle = reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(client));

    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    char buffer[8];
    DWORD got = 0;
    EXPECT_FALSE(ReadFile(handle, buffer, sizeof buffer, &got, &overlapped));
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    // A timeout of 0 polls once and reports ERROR_TIMEOUT. The read itself is still outstanding
    // then and goes on using the buffer and the OVERLAPPED.
    EXPECT_EQ(GetOverlappedResultWithTimeout(handle, overlapped, &got, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    EXPECT_TRUE(CancelIoEx(handle, &overlapped));
    // Cancelling is only a request, so the completion is awaited too, here for up to a second. The
    // buffer, the structure and its event must outlive the read, which is why this comes before
    // the clean-up.
    EXPECT_EQ(GetOverlappedResultWithTimeout(handle, overlapped, &got, 1000), 0);
    EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
    CloseHandle(overlapped.hEvent);
    XSocketApi::closesocket(client);
    XSocketApi::closesocket(s);
}

TEST(SystemFunctionsTest, RegistersControlModules) {
    // Success has no return value to check: an exception leaving this call would fail the test.
    scRegisterOleControl(GOOD_CONTROL_MODULE);
    auto failing = Thrown([] { scRegisterOleControl(FAILING_CONTROL_MODULE); });
    EXPECT_EQ(failing.first, "Error: OLE Control cannot be registered - module \"" +
                                 std::string(FAILING_CONTROL_MODULE) + "\" is missing or invalid.");
    // 0x80004005 is E_FAIL. The outer message names the module and the inner one carries the
    // system's text for the code.
    EXPECT_EQ(failing.second, std::string(GetSystemErrorString(0x80004005)));
    EXPECT_EQ(Thrown([] { scRegisterOleControl(UNVERSIONED_MODULE); }).first,
              "Error: OLE Control cannot be registered - module \"" +
                  std::string(UNVERSIONED_MODULE) + "\" is missing or invalid.");
    EXPECT_EQ(Thrown([] { scRegisterOleControl("/no/such/control.so"); }).first,
              "Error: OLE Control cannot be registered - module \"/no/such/control.so\" is "
              "missing or invalid.");
}

TEST(SystemFunctionsTest, LoadsRawResourcesFromTheChain) {
    HINSTANCE module = RegisterResourceModule(&g_test_raw_resourcesResources);
    // Registering yields a module handle; adding it to the chain is what lets scLoadResource find
    // its contents, as the last lookup after the removal shows.
    AfxAddResourceModule(module);
    CByteArray bytes;
    ASSERT_EQ(scLoadResource("GREETING", "TEXT", bytes), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize()),
              "hello\r\nworld\n");
    // The array still holds the 13 bytes of the greeting, so a size of 4 afterwards shows that a
    // load replaces the contents and does not append.
    ASSERT_EQ(scLoadResource("blob.bin", "data", bytes), 1);
    ASSERT_EQ(bytes.GetSize(), 4);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[3], 0xFF);
    EXPECT_EQ(scLoadResource("MISSING", "TEXT", bytes), 0);
    // Name and type must both match: GREETING exists, but not under this type.
    EXPECT_EQ(scLoadResource("GREETING", "OTHER", bytes), 0);
    AfxRemoveResourceModule(module);
    EXPECT_EQ(scLoadResource("GREETING", "TEXT", bytes), 0);
}

// ---- The window half

class SystemWindowFunctions : public ::testing::Test {
protected:
    void SetUp() override {
        SetDebugOutputSink([this](const std::string& text) { debug += text; });
    }
    // The sink captures this fixture, so it has to go before the fixture does. Leftover injected
    // failures and queued messages, a quit message included, would otherwise reach the next test.
    void TearDown() override {
        SetDebugOutputSink(nullptr);
        FailNextPosts(0);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    std::string debug;
};

TEST_F(SystemWindowFunctions, SafePostMessageRetriesAndTellsOnlyTheDebugOutput) {
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, "w", 0, RECT{0, 0, 10, 10}, nullptr, 0));
    // Counts and removes the waiting WM_USER messages, so each call covers just the posts made
    // since the one before.
    auto waiting = [&] {
        int count = 0;
        MSG msg;
        while (PeekMessageA(&msg, window, WM_USER, WM_USER, PM_REMOVE))
            ++count;
        return count;
    };
    SafePostMessage(window, WM_USER, 0, 0);
    EXPECT_EQ(debug, "");
    EXPECT_EQ(waiting(), 1);
    FailNextPosts(3);
    SafePostMessage(window, WM_USER, 0, 0);
    EXPECT_EQ(debug, "SafePostMessage() succeeded after 3 retries.\n");
    EXPECT_EQ(waiting(), 1);
    debug.clear();
    // Pins the limit of 15 attempts: after 14 failures the fifteenth still gets through, while 15
    // failures use them all up and nothing is queued.
    FailNextPosts(14);
    SafePostMessage(window, WM_USER, 0, 0);
    EXPECT_EQ(debug, "SafePostMessage() succeeded after 14 retries.\n");
    EXPECT_EQ(waiting(), 1);
    debug.clear();
    FailNextPosts(15);
    SafePostMessage(window, WM_USER, 0, 0);
    EXPECT_EQ(debug, "SafePostMessage() failed after 15 retries!\n");
    EXPECT_EQ(waiting(), 0);
    debug.clear();
    // With no injected failures left, the null window alone accounts for the failure that follows.
    FailNextPosts(0);
    SafePostMessage(nullptr, WM_USER, 0, 0); // never posts: fails each time
    EXPECT_EQ(debug, "SafePostMessage() failed after 15 retries!\n");
}

// The menu as its items' texts ("-" for a separator, a pop-up's items in brackets).
std::string Items(CMenu* menu) {
    // Works by position because separators have no command id to ask by, and calls itself for
    // pop-ups.
    std::string out;
    for (UINT i = 0; i < menu->GetMenuItemCount(); ++i) {
        if (i)
            out += " ";
        CString text;
        menu->GetMenuString(i, text, MF_BYPOSITION);
        // The pop-up test must come before the separator test. For a pop-up, GetMenuState returns
        // the number of its entries in the high byte, so eight entries give 0x0800, which is the
        // value of MF_SEPARATOR.
        if (CMenu* sub = menu->GetSubMenu(static_cast<int>(i)))
            out += std::string(text) + "[" + Items(sub) + "]";
        else if (menu->GetMenuState(i, MF_BYPOSITION) & MF_SEPARATOR)
            out += "-";
        else
            out += std::string(text);
    }
    return out;
}

// Hides the commands and pop-up entries it is told to from their update handlers, as a
// window's pop-up is shown.
class Hider : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    Hider() { EXPECT_TRUE(CreateEx(0, nullptr, "hider", 0, RECT{0, 0, 10, 10}, nullptr, 0)); }
    std::vector<UINT> hide;
    std::vector<UINT> hideEntries; // pop-up entries, named by their first command
    // Ids in the order the update handler saw them, which lets a test detect an item skipped or
    // asked twice while entries are being removed.
    std::vector<UINT> asked;

protected:
    // Notes the id before hiding anything, so hidden items are recorded too. An id in both lists
    // counts as a pop-up entry, since that list is looked at first.
    afx_msg void OnUpdate(CCmdUI* update) {
        asked.push_back(update->m_nID);
        if (std::find(hideEntries.begin(), hideEntries.end(), update->m_nID) != hideEntries.end())
            HideSubMenu(update);
        else if (std::find(hide.begin(), hide.end(), update->m_nID) != hide.end())
            HideCommand(update);
    }
    afx_msg void OnCommandRange(UINT) {}
};

// The range 1 to 99 covers the plain items and the pop-up commands, 91 to 99, used in the cases
// below.
BEGIN_MESSAGE_MAP(Hider, CWnd)
ON_UPDATE_COMMAND_UI_RANGE(1, 99, &Hider::OnUpdate)
ON_COMMAND_RANGE(1, 99, &Hider::OnCommandRange)
END_MESSAGE_MAP()

TEST_F(SystemWindowFunctions, HiddenCommandsTakeTrailingAndDoubledSeparatorsAlong) {
    struct Case {
        // 0 a separator, 90 and up a pop-up holding that command (92: eight, 92 to 99, a
        // length that reads as a separator's flag to a careless look at the entry's state)
        std::vector<UINT> items;
        std::vector<UINT> hide;
        std::vector<UINT> hideEntries;
        const char* left;
    };
    // Take items 1 - 2 - 3 with 2 and 3 hidden. Removing 2 leaves two separators side by side and
    // one goes, giving 1 - 3; removing 3 leaves a separator at the end, which goes as well, giving
    // 1.
    const Case cases[] = {
        {{1, 2, 0, 3}, {3}, {}, "1 2"},      // the last, after a separator
        {{1, 0, 2, 0, 3}, {2}, {}, "1 - 3"}, // between two separators: one stays
        {{1, 0, 2, 3}, {1}, {}, "- 2 3"},    // the first item: a leading separator stays
        {{1, 2, 3}, {2}, {}, "1 3"},
        {{1, 0, 2, 0, 3}, {2, 3}, {}, "1"},    // each hiding tidies after itself
        {{1, 91, 2}, {91}, {}, "1 P91[91] 2"}, // a pop-up entry is left alone
        {{1, 0, 91, 0, 2}, {}, {91}, "1 - 2"}, // a pop-up entry hidden by its index
        {{1, 0, 91}, {}, {91}, "1"},
        {{1, 0, 2, 92}, {2}, {}, "1 - P92[92 93 94 95 96 97 98 99]"}, // no separator
    };
    for (const Case& c : cases) {
        Hider window;
        window.hide = c.hide;
        window.hideEntries = c.hideEntries;
        CMenu popup;
        ASSERT_TRUE(popup.CreatePopupMenu());
        for (UINT item : c.items) {
            if (item == 0) {
                popup.AppendMenu(MF_SEPARATOR);
            } else if (item >= 90) {
                CMenu sub;
                sub.CreatePopupMenu();
                for (UINT k = item; k < (item == 92 ? 100u : item + 1); ++k)
                    sub.AppendMenu(MF_STRING, k, std::to_string(k).c_str());
                // Detach() hands the menu handle over to the parent menu. Without it the local
                // CMenu would destroy the pop-up at the end of this block.
                popup.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()),
                                 ("P" + std::to_string(item)).c_str());
            } else {
                popup.AppendMenu(MF_STRING, item, std::to_string(item).c_str());
            }
        }
        // SendMessage returns after the window has handled the message, so the hiding is complete
        // when the menu is read on the next line.
        window.SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup.m_hMenu), 0);
        EXPECT_EQ(Items(&popup), c.left) << c.left;
        // Every item still standing was asked once; hidden ones were asked too.
        std::vector<UINT> expected;
        // Separators are not asked, and a pop-up is asked once under its first command: entry 92
        // adds a single 92, not eight ids. Equal order also shows that removing an item does not
        // make the pass skip its neighbour.
        for (UINT item : c.items)
            if (item)
                expected.push_back(item);
        EXPECT_EQ(window.asked, expected) << c.left;
    }
}

TEST_F(SystemWindowFunctions, HidingForAControlDisablesIt) {
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", 0, RECT{0, 0, 50, 50}, nullptr, 0));
    class CheckBox : public CWnd {
    public:
        // Records the check state sent to the control and still passes the message on to the base
        // class.
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message == BM_SETCHECK)
                check = static_cast<int>(wParam);
            return CWnd::WindowProc(message, wParam, lParam);
        }
        int check = 1;
    } box;
    ASSERT_TRUE(box.CreateEx(0, nullptr, "box", WS_CHILD, RECT{0, 0, 5, 5}, &parent, 7));
    CCmdUI update;
    update.m_nID = 7;
    update.m_pOther = &box;
    // With a control in m_pOther and no menu, hiding means disabling. HideCommand also clears the
    // check mark, whereas HideSubMenu further down leaves it at 1.
    HideCommand(&update);
    EXPECT_FALSE(box.IsWindowEnabled());
    EXPECT_EQ(box.check, 0);
    box.EnableWindow(TRUE);
    box.check = 1;
    HideSubMenu(&update);
    EXPECT_FALSE(box.IsWindowEnabled());
    EXPECT_EQ(box.check, 1);
    // A null update must be tolerated; getting past these two calls is the whole test.
    HideCommand(nullptr);
    HideSubMenu(nullptr);
}

TEST_F(SystemWindowFunctions, AcceleratorsAndBitmapsComeFromTheHostBeforeTheLibraries) {
    HINSTANCE library = RegisterResourceModule(&g_test_raw_resourcesResources);
    HINSTANCE host = RegisterResourceModule(&g_test_host_resourcesResources);
    AfxAddResourceModule(library);
    // Describes the first entry as key/command and destroys the table, so each call needs a
    // freshly loaded one. A table without entries, or none at all, gives "none".
    auto firstKey = [](HACCEL table) {
        ACCEL entry{};
        int count = CopyAcceleratorTableA(table, &entry, 1);
        DestroyAcceleratorTable(table);
        return count ? std::to_string(entry.key) + "/" + std::to_string(entry.cmd) : "none";
    };
    EXPECT_EQ(firstKey(AfxLoadAccelerators(300)), "112/700"); // the library's F1
    // Both modules define table 300. The host's was registered earlier but takes effect only once
    // it is the resource handle, and then wins over the library's.
    AfxSetResourceHandle(host);
    EXPECT_EQ(firstKey(AfxLoadAccelerators(300)), "113/800"); // the host's F2
    EXPECT_EQ(firstKey(AfxLoadAccelerators("hostkeys")), "45/801");
    // 301 names a bitmap, as the loads below show, so the lookup goes by type as well as by
    // number.
    EXPECT_EQ(AfxLoadAccelerators(301), nullptr);
    EXPECT_EQ(AfxLoadAccelerators("NOKEYS"), nullptr);

    auto size = [](HBITMAP bitmap) {
        BITMAP info{};
        GetObjectA(bitmap, sizeof info, &info);
        DeleteObject(bitmap);
        return std::to_string(info.bmWidth) + "x" + std::to_string(info.bmHeight);
    };
    EXPECT_EQ(size(AfxLoadBitmap(301)), "2x2");
    // "#301" is the textual form of the number 301. The extra arguments ask for a size; without
    // them the bitmap keeps its own 2x2.
    EXPECT_EQ(size(AfxLoadBitmap("#301", 6, 4)), "6x4");
    EXPECT_EQ(AfxLoadBitmap(302), nullptr);
    EXPECT_EQ(AfxLoadBitmap("MISSING"), nullptr);
    // Scaled by nearest pixels: each source pixel becomes a 3 x 2 block.
    HBITMAP scaled = AfxLoadBitmap(301, 6, 4);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, scaled);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 6;
    // A negative height asks for rows from the top down, so index 0 is the top left pixel and row
    // r starts at 6 * r.
    info.bmiHeader.biHeight = -4;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    std::vector<DWORD> pixels(24);
    // GetDIBits requires that the bitmap is not selected into a device context, so the old object
    // goes back first.
    SelectObject(dc, old);
    ASSERT_EQ(GetDIBits(dc, scaled, 0, 4, pixels.data(), &info, DIB_RGB_COLORS), 4);
    // The mask drops the unused top byte, leaving 0xRRGGBB. The source is red and green over blue
    // and white, so columns 0 to 2 of the first two rows are red, index 6 + 5 ends the second row
    // in green, and 12 starts the blue block.
    EXPECT_EQ(pixels[0] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixels[2] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixels[3] & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(pixels[6 + 5] & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(pixels[12] & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(pixels[23] & 0xFFFFFF, 0xFFFFFFu);
    DeleteDC(dc);
    DeleteObject(scaled);
    AfxRemoveResourceModule(host);
    AfxRemoveResourceModule(library);
    EXPECT_EQ(AfxLoadAccelerators(300), nullptr);
    EXPECT_EQ(AfxLoadBitmap(301), nullptr);
}

TEST_F(SystemWindowFunctions, DrawSolidTriangleFillsAndOutlinesInOneColour) {
    const SCREEN_SETTINGS screen = GetScreen();
    // The recording screen is needed only while the device context is created. The previous
    // settings return right after, and the context goes on logging.
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 640, 480});
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    SetScreen(screen);
    CPen pen(PS_SOLID, 3, RGB(1, 2, 3));
    CBrush brush(RGB(4, 5, 6));
    dc.SelectObject(&pen);
    dc.SelectObject(&brush);
    // Drops the entries made by selecting the two objects above, so the log starts with the
    // triangle.
    ClearDrawingLog(dc);
    DrawSolidTriangle(&dc, POINT{1, 2}, POINT{10, 2}, POINT{5, 9}, RGB(0x12, 0x34, 0x56));
    // Drawn after the triangle to show that the caller's own pen and brush are in use again:
    // solid, 3 wide, #010203, with brush #040506.
    dc.Rectangle(0, 0, 4, 4);
    std::vector<std::string> log = GetDrawingLog(dc);
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[0], "SelectObject brush(#123456)");
    EXPECT_EQ(log[1], "SelectObject pen(0,1,#123456)");
    EXPECT_EQ(log[2], "Polygon (1,2) (10,2) (5,9) pen(0,1,#123456) brush(#123456)");
    EXPECT_EQ(log[3], "SelectObject brush(#040506)");
    EXPECT_EQ(log[4], "SelectObject pen(0,3,#010203)");
    EXPECT_EQ(log[5], "Rectangle 0,0,4,4 pen(0,3,#010203) brush(#040506)");
}

// A user-interface thread that notes its start and ends at once.
std::atomic<int> g_threadsStarted{0};
class NotingThread : public CWinThread {
    DECLARE_DYNCREATE(NotingThread)
public:
    BOOL InitInstance() override {
        ++g_threadsStarted;
        // Posted before the message loop starts, so the loop that follows a TRUE return finds the
        // quit message and ends.
        PostQuitMessage(0);
        return TRUE;
    }
};
// scBeginThread is given a runtime class and no object, so the class must be creatable from it.
IMPLEMENT_DYNCREATE(NotingThread, CWinThread)

TEST_F(SystemWindowFunctions, UserInterfaceThreadsStartOrRaise4162) {
    g_threadsStarted = 0;
    // Started suspended so that the handle can be duplicated before the thread runs. Once resumed
    // it may end, and its CWinThread with it, at any moment; the copy remains valid to wait on.
    CWinThread* thread = scBeginThread(RUNTIME_CLASS(NotingThread), THREAD_PRIORITY_NORMAL, 0,
                                       CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
    HANDLE handle = scDuplicateHandle(thread->m_hThread);
    thread->ResumeThread();
    EXPECT_EQ(WaitForSingleObject(handle, 5000), WAIT_OBJECT_0);
    CloseHandle(handle);
    EXPECT_EQ(g_threadsStarted, 1);
    // CWnd is not derived from CWinThread, so it is refused with the invalid parameter error
    // inside message 4162.
    EXPECT_EQ(
        Thrown([] { scBeginThread(RUNTIME_CLASS(CWnd), 0, 0, 0, nullptr); }),
        std::make_pair(Text(4162), std::string(GetSystemErrorString(ERROR_INVALID_PARAMETER))));
}

} // namespace
