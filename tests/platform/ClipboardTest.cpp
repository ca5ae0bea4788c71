// The process's clipboard: who may open it, which blocks it holds and when it frees them.

#include "platform/Clipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "platform/HostSettings.h"
#include "platform/LastError.h"

namespace {

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clipboard belongs to the process, not to the fixture, so it is reset before and
        // after each test.
        ResetClipboard();
        ASSERT_TRUE(
            first.CreateEx(0, nullptr, "first", WS_OVERLAPPED, CRect(0, 0, 100, 100), nullptr, 0));
        ASSERT_TRUE(second.CreateEx(0, nullptr, "second", WS_OVERLAPPED, CRect(0, 0, 100, 100),
                                    nullptr, 0));
    }
    void TearDown() override {
        ResetClipboard();
        first.DestroyWindow();
        second.DestroyWindow();
    }
    // The size is explicit, so zero bytes may stand inside the block, and a terminator is there
    // only if counted: "ab" with size 3 includes it. The block is the caller's until
    // SetClipboardData accepts it.
    static HGLOBAL Block(const char* bytes, size_t size) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
        memcpy(GlobalLock(block), bytes, size);
        GlobalUnlock(block);
        return block;
    }
    CWnd first;
    CWnd second;
};

TEST_F(ClipboardTest, OneWindowHoldsItOpen) {
    ASSERT_TRUE(OpenClipboard(first));
    EXPECT_TRUE(OpenClipboard(first)); // again for the same window
    SetLastError(0);
    EXPECT_FALSE(OpenClipboard(second));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // A null owner does not get past another window's hold either.
    EXPECT_FALSE(OpenClipboard(nullptr));
    // Starts as true, so the later check passes only if the thread ran and was refused. The hold
    // is bound to the opening thread as well as to the window: the same window fails from another
    // one.
    bool openedElsewhere = true;
    std::thread other([&] { openedElsewhere = OpenClipboard(first) != FALSE; });
    other.join();
    EXPECT_FALSE(openedElsewhere);
    EXPECT_TRUE(CloseClipboard());

    SetLastError(0);
    EXPECT_FALSE(CloseClipboard());
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
    EXPECT_TRUE(OpenClipboard(second));
    EXPECT_TRUE(CloseClipboard());
    CWnd gone;
    ASSERT_TRUE(gone.CreateEx(0, nullptr, "gone", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0));
    // The handle is copied first, because CWnd drops its own when the window is destroyed.
    HWND dead = gone.m_hWnd;
    gone.DestroyWindow();
    EXPECT_FALSE(OpenClipboard(dead));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    // With nobody holding the clipboard, it can be opened without an owner window.
    EXPECT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(CloseClipboard());
}

TEST_F(ClipboardTest, BlocksBelongToItUntilEmptied) {
    // The refused call does not take the block over, so the same handle can be put in once the
    // clipboard is open.
    HGLOBAL text = Block("ab", 3);
    SetLastError(0);
    EXPECT_EQ(SetClipboardData(CF_TEXT, text), nullptr); // not open
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);

    ASSERT_TRUE(OpenClipboard(first));
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(SetClipboardData(CF_TEXT, text), text);
    // The refused null leaves the earlier block in place, as the next read shows.
    EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GetClipboardData(CF_TEXT), text);
    // No format is made from another.
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr); // closed again
    // The host's view needs no open clipboard and gives the whole block, terminator included.
    EXPECT_EQ(GetClipboardBytes(CF_TEXT), (std::vector<BYTE>{'a', 'b', 0}));

    // Putting a format again frees the block there; emptying frees every block.
    ASSERT_TRUE(OpenClipboard(first));
    HGLOBAL again = Block("cd", 2);
    EXPECT_EQ(SetClipboardData(CF_TEXT, again), again);
    // GlobalSize gives 0 for a freed handle, which is how these tests see that the clipboard
    // released a block.
    EXPECT_EQ(GlobalSize(text), 0u);
    // Three bytes are written out and the literal's own terminator is the fourth, which makes the
    // UTF-16 unit 'e' and a zero unit.
    HGLOBAL wide = Block("e\0\0", 4);
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, wide), wide);
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(GlobalSize(again), 0u);
    EXPECT_EQ(GlobalSize(wide), 0u);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
}

TEST_F(ClipboardTest, AHostPutsBytesWhileAWindowHoldsItOpen) {
    ASSERT_TRUE(OpenClipboard(first));
    SetClipboardBytes(CF_UNICODETEXT, {'x', 0}); // no zero unit: the block ends first
    // The handle stays the clipboard's, so the test must not free it; the reset below does.
    HANDLE block = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 2u);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(GetClipboardBytes(CF_UNICODETEXT), (std::vector<BYTE>{'x', 0}));
    // A missing format gives no value at all, which differs from an empty block.
    EXPECT_EQ(GetClipboardBytes(CF_TEXT), std::nullopt);
    ResetClipboard();
    EXPECT_EQ(GlobalSize(block), 0u);
    EXPECT_EQ(GetClipboardBytes(CF_UNICODETEXT), std::nullopt);
}

} // namespace
