// The caret: one per thread, counted showing and hiding, gone with its window.

#include <gtest/gtest.h>

#include "platform/HostSettings.h"
#include "platform/LastError.h"
#include "platform/SystemMetrics.h"
#include "platform/Window.h"

namespace {

// Both windows are created on the test's own thread, so they compete for that thread's one caret.
class Caret : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            first.CreateEx(0, nullptr, "first", WS_OVERLAPPED, CRect(0, 0, 100, 100), nullptr, 0));
        ASSERT_TRUE(second.CreateEx(0, nullptr, "second", WS_OVERLAPPED, CRect(0, 0, 100, 100),
                                    nullptr, 0));
    }
    void TearDown() override {
        // The result is not checked, because a test may have lost its caret already.
        DestroyCaret();
        first.DestroyWindow();
        second.DestroyWindow();
    }
    CWnd first;
    CWnd second;
};

TEST_F(Caret, ShowsOnceEveryHideHasItsShow) {
    // The thread has no caret yet, so there is nothing to move.
    EXPECT_FALSE(SetCaretPos(1, 1));
    ASSERT_TRUE(CreateCaret(first, nullptr, 2, 18));
    CARET_STATE state = GetCaretState();
    EXPECT_EQ(state.owner, first.m_hWnd);
    EXPECT_FALSE(state.shown); // a new caret is hidden
    EXPECT_TRUE(SetCaretPos(5, 7));
    EXPECT_TRUE(ShowCaret(first));
    state = GetCaretState();
    EXPECT_TRUE(state.shown);
    // The rectangle is the position plus the size given at creation: 5 + 2 = 7 and 7 + 18 = 25.
    EXPECT_EQ(CRect(state.rect), CRect(5, 7, 7, 25));
    // A null window stands for the thread's caret whichever window owns it. Two hides need two
    // shows, so the first show below leaves one hide outstanding and the caret stays hidden.
    EXPECT_TRUE(HideCaret(nullptr));
    EXPECT_TRUE(HideCaret(first));
    EXPECT_TRUE(ShowCaret(first));
    EXPECT_FALSE(GetCaretState().shown);
    EXPECT_TRUE(ShowCaret(first));
    EXPECT_TRUE(GetCaretState().shown);
    EXPECT_TRUE(ShowCaret(first)); // no credit for later hides
    EXPECT_TRUE(HideCaret(first));
    EXPECT_FALSE(GetCaretState().shown);

    // Another window's caret is not this one's to show.
    SetLastError(0);
    EXPECT_FALSE(ShowCaret(second));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(DestroyCaret());
    EXPECT_FALSE(DestroyCaret());
    EXPECT_EQ(GetCaretState().owner, nullptr);
}

TEST_F(Caret, OnePerThreadAndGoneWithItsWindow) {
    ASSERT_TRUE(CreateCaret(first, nullptr, 0, 0));
    CARET_STATE state = GetCaretState();
    // A width or height of 0 asks for the system's border size. The caret is at 0,0, so right and
    // bottom are that size.
    EXPECT_EQ(state.rect.right, GetSystemMetrics(SM_CXBORDER));
    EXPECT_EQ(state.rect.bottom, GetSystemMetrics(SM_CYBORDER));
    ASSERT_TRUE(CreateCaret(second, nullptr, 1, 1));
    EXPECT_EQ(GetCaretState().owner, second.m_hWnd);
    // The second caret has replaced the first window's, so the end of the first window must leave
    // it alone.
    first.DestroyWindow();
    EXPECT_EQ(GetCaretState().owner, second.m_hWnd);
    second.DestroyWindow();
    EXPECT_EQ(GetCaretState().owner, nullptr);
    EXPECT_FALSE(CreateCaret(nullptr, nullptr, 1, 1));
}

} // namespace
