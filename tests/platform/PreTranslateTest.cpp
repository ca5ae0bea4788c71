// The thread's loop offers each message to the window it is for and then to each parent up
// to the top-level window, until one takes it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/MessageQueue.h"
#include "platform/Thread.h"
#include "platform/Window.h"

namespace {

std::vector<std::string> g_offered;

// Notes every key offered to it; takes the keys it is told to.
class Taker : public CWnd {
public:
    Taker(const char* name, UINT takes) : m_name(name), m_takes(takes) {}
    BOOL PreTranslateMessage(MSG* msg) override {
        if (msg->message != WM_KEYDOWN)
            return FALSE;
        g_offered.push_back(m_name + ":" + std::to_string(msg->wParam));
        return msg->wParam == m_takes ? TRUE : FALSE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_KEYDOWN)
            g_offered.push_back(m_name + " got " + std::to_string(wParam));
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    std::string m_name;
    UINT m_takes;
};

TEST(PreTranslation, WalksFromTheWindowUpToItsTopLevelWindow) {
    g_offered.clear();
    Taker owner("owner", 0);
    Taker top("top", 3);
    Taker middle("middle", 2);
    Taker inner("inner", 1);
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_OVERLAPPED, RECT{0, 0, 50, 50}, nullptr, 0));
    // An owned top-level window: its owner is not a parent, and no one above it is asked.
    ASSERT_TRUE(top.CreateEx(0, nullptr, "top", WS_POPUP, RECT{0, 0, 50, 50}, &owner, 0));
    ASSERT_TRUE(middle.CreateEx(0, nullptr, "middle", WS_CHILD, RECT{0, 0, 40, 40}, &top, 1));
    ASSERT_TRUE(inner.CreateEx(0, nullptr, "inner", WS_CHILD, RECT{0, 0, 30, 30}, &middle, 2));
    for (WPARAM key : {1, 2, 3, 4})
        PostMessageA(inner.m_hWnd, WM_KEYDOWN, key, 0);
    PostQuitMessage(0);
    CWinThread loop;
    loop.Run();
    EXPECT_EQ(g_offered,
              (std::vector<std::string>{"inner:1", "inner:2", "middle:2", "inner:3", "middle:3",
                                        "top:3", "inner:4", "middle:4", "top:4", "inner got 4"}));
}

} // namespace
