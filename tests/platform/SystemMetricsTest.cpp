/*
 * Changes the emulated system colours and metrics and checks what follows from them: the values
 * read back, the message sent to windows, and the frame sizes of new windows. These settings are
 * shared by the whole process, so the fixture puts the defaults back after each test. Colour
 * changes reach the test through Listening, which notes the receiving window in g_heard.
 */
#include "platform/SystemMetrics.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/HostSettings.h"
#include "platform/LastError.h"

namespace {

// Global because a window procedure is a plain function with nowhere else to keep its findings. A
// window appears once for each colour message it gets.
std::vector<HWND> g_heard;

LRESULT Listening(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SYSCOLORCHANGE)
        g_heard.push_back(window);
    return DefWindowProcA(window, message, wParam, lParam);
}

class SystemMetrics : public ::testing::Test {
protected:
    void TearDown() override {
        // The reset comes before the clearing, since it can itself send a colour message that
        // Listening would record.
        ResetSystemColoursAndMetrics();
        g_heard.clear();
    }
};

TEST_F(SystemMetrics, ColoursAndMetricsAreSettableWithinRange) {
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 16);
    EXPECT_TRUE(SetSystemMetric(SM_CXVSCROLL, 20));
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 20);

    // Out of range: nothing is read or written past the tables.
    for (int index : {-1, SYSTEM_COLOUR_COUNT, 1 << 20}) {
        EXPECT_EQ(GetSysColor(index), 0u) << index;
        EXPECT_EQ(GetSysColorBrush(index), nullptr) << index;
        EXPECT_FALSE(SetSystemColour(index, 1)) << index;
    }
    for (int index : {-1, SYSTEM_METRIC_COUNT}) {
        EXPECT_EQ(GetSystemMetrics(index), 0) << index;
        EXPECT_FALSE(SetSystemMetric(index, 1)) << index;
    }

    ResetSystemColoursAndMetrics();
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 16);
}

TEST_F(SystemMetrics, AColourChangeReachesTheTopLevelWindowsOnly) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Listening;
    wc.lpszClassName = "Colour Listener";
    RegisterClassA(&wc);
    HWND top = CreateWindowExA(0, "Colour Listener", "", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr,
                               nullptr, nullptr, nullptr);
    HWND child = CreateWindowExA(0, "Colour Listener", "", WS_CHILD, 0, 0, 10, 10, top, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(top, nullptr);
    ASSERT_NE(child, nullptr);

    // Fetched before the change, to show that a handle already given out remains the one in use.
    HBRUSH brush = GetSysColorBrush(COLOR_BTNFACE);
    ASSERT_NE(brush, nullptr);
    ASSERT_TRUE(SetSystemColour(COLOR_BTNFACE, RGB(1, 2, 3)));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(1, 2, 3));
    EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), brush) << "the brush follows its colour";
    // The child has the same window procedure, so it would be listed here if the message had
    // reached it.
    EXPECT_EQ(g_heard, std::vector<HWND>{top});

    // Going back to the defaults is a change as well.
    ResetSystemColoursAndMetrics();
    EXPECT_EQ(g_heard.size(), 2u);
    DestroyWindow(top);
}

TEST_F(SystemMetrics, WindowFramesTakeTheirSizesFromTheMetrics) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Framed";
    RegisterClassA(&wc);
    // The metrics to set before the window is made and the frame width they should give on each
    // side.
    struct Case {
        DWORD style;
        DWORD exStyle;
        std::vector<std::pair<int, int>> metrics;
        RECT frame; // left, top, right, bottom widths
    };
    // Widths add up where a style has several parts: a border of 2 by 3 with an edge of 4 by 1
    // gives 6 at the sides and 4 above and below. A caption counts at the top only: 2 + 30 = 32.
    const Case cases[] = {
        {WS_POPUP | WS_THICKFRAME, 0, {{SM_CXFRAME, 7}, {SM_CYFRAME, 5}}, {7, 5, 7, 5}},
        {WS_POPUP | WS_DLGFRAME, 0, {{SM_CXDLGFRAME, 6}, {SM_CYDLGFRAME, 2}}, {6, 2, 6, 2}},
        {WS_POPUP | WS_BORDER,
         WS_EX_CLIENTEDGE,
         {{SM_CXBORDER, 2}, {SM_CYBORDER, 3}, {SM_CXEDGE, 4}, {SM_CYEDGE, 1}},
         {6, 4, 6, 4}},
        {WS_OVERLAPPEDWINDOW,
         0,
         {{SM_CXFRAME, 2}, {SM_CYFRAME, 2}, {SM_CYCAPTION, 30}},
         {2, 32, 2, 2}},
    };
    for (const Case& c : cases) {
        for (const auto& [index, value] : c.metrics)
            ASSERT_TRUE(SetSystemMetric(index, value));
        HWND window = CreateWindowExA(c.exStyle, "Framed", "", c.style, 10, 20, 200, 100, nullptr,
                                      nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        RECT client{};
        GetClientRect(window, &client);
        // The window is 200 by 100 at (10, 20). In the last case its client area starts at (12,
        // 52) and measures 196 by 66.
        EXPECT_EQ(origin.x, 10 + c.frame.left) << c.style;
        EXPECT_EQ(origin.y, 20 + c.frame.top) << c.style;
        EXPECT_EQ(client.right, 200 - c.frame.left - c.frame.right) << c.style;
        EXPECT_EQ(client.bottom, 100 - c.frame.top - c.frame.bottom) << c.style;
        DestroyWindow(window);
        // Keeps one case's metrics from adding to the frame of the next.
        ResetSystemColoursAndMetrics();
    }
}

TEST_F(SystemMetrics, SystemCursorsAndIconsAreOneHandleEach) {
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow);
    EXPECT_NE(LoadCursorA(nullptr, IDC_IBEAM), arrow);
    HICON application = LoadIconA(nullptr, IDI_APPLICATION);
    ASSERT_NE(application, nullptr);
    EXPECT_NE(static_cast<void*>(application), static_cast<void*>(arrow));

    SetLastError(0);
    // A small integer in the pointer's place is a resource number, not the address of a name.
    EXPECT_EQ(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(7))), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_EQ(LoadIconA(nullptr, "no such icon"), nullptr);

    HCURSOR before = SetCursor(arrow);
    // SetCursor returns the cursor it replaces, so putting the old one back also proves that the
    // arrow had been set.
    EXPECT_EQ(SetCursor(before), arrow);
}

} // namespace
