/*
 * Posts messages to windows and peeks them back from the queue of the thread that made them, by
 * order, by window and by message range. Each test ends with an unfiltered peek that must find
 * nothing, so a stray message fails it.
 */
#include "platform/MessageQueue.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/LastError.h"

namespace {

// Created in its constructor, so the thread that constructs it is the one its messages wait for.
class Window : public CWnd {
public:
    explicit Window(CWnd* parent = nullptr) {
        CreateEx(0, "Test", "", 0, RECT{0, 0, 1, 1}, parent, 0);
    }
};

} // namespace

TEST(MessageQueue, PostedMessagesWaitInTheCreatingThreadsQueue) {
    Window a;
    Window b;
    // Posted from another thread, they arrive in this one's queue, in order.
    std::thread([&] {
        EXPECT_TRUE(PostMessageA(a.GetSafeHwnd(), 0x8101, 1, 2));
        EXPECT_TRUE(PostMessageA(b.GetSafeHwnd(), 0x0400, 3, 4));
        EXPECT_TRUE(PostMessageA(a.GetSafeHwnd(), 0x0401, 5, 6));
        MSG none;
        EXPECT_FALSE(PeekMessageA(&none, nullptr, 0, 0, PM_REMOVE)) << "not that thread's";
    }).join();

    MSG msg;
    // PM_NOREMOVE leaves 0x8101 queued, which is why the last filtered peek can still find it.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, 0x8101u);
    ASSERT_TRUE(PeekMessageA(&msg, b.GetSafeHwnd(), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, b.GetSafeHwnd());
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_EQ(msg.lParam, 4);
    // Equal bounds pick out 0x0401 alone, passing over the earlier 0x8101.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0x0401, 0x0401, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 5u);
    ASSERT_TRUE(PeekMessageA(&msg, a.GetSafeHwnd(), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, 0x8101u);
    EXPECT_EQ(msg.lParam, 2);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST(MessageQueue, DestroyedWindowsTakeTheirMessagesAndRefusePosts) {
    Window a;
    Window child(&a);
    Window kept;
    HWND gone = a.GetSafeHwnd();
    EXPECT_TRUE(PostMessageA(gone, 0x0400, 0, 0));
    EXPECT_TRUE(PostMessageA(child.GetSafeHwnd(), 0x0400, 0, 0));
    EXPECT_TRUE(PostMessageA(kept.GetSafeHwnd(), 0x0400, 0, 0));
    a.DestroyWindow();
    // Cleared so that the error read below can come only from the refused post.
    SetLastError(0);
    EXPECT_FALSE(PostMessageA(gone, 0x0400, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(PostMessageA(nullptr, 0x0400, 0, 0));
    MSG msg;
    // Of three posts one is left: the child's went with its parent.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, kept.GetSafeHwnd());
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}
