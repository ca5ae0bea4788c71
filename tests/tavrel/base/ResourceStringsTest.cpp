/*
 * Checks the functions that load, format and look up texts, in their default, A and W forms, and
 * the owner and caption that StockMessageBox chooses. An unknown resource id or error code gives
 * an empty string. The message box test runs against a recorder that answers IDNO and keeps what
 * each box was given.
 */
#include "tavrel/ResourceStrings.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/LastError.h"
#include "platform/MessageBox.h"
#include "support/MessageBoxRecorder.h"

TEST(ResourceStrings, LoadsFromTheChainAndMissingIdsAreEmpty) {
    // rfind with position 0 can match only at the start, so this tests how the text begins.
    EXPECT_EQ(std::string(LoadResourceString(4102)).rfind("Invalid object version found.", 0), 0u);
    EXPECT_TRUE(LoadResourceString(3999).IsEmpty());
    EXPECT_TRUE(LoadResourceStringA(3999).IsEmpty());
    EXPECT_TRUE(LoadResourceStringW(3999).IsEmpty());
    EXPECT_EQ(LoadResourceStringW(4102).GetLength(), LoadResourceString(4102).GetLength());
}

TEST(ResourceStrings, Hex32IsAlwaysEightUpperCaseDigits) {
    struct Case {
        DWORD value;
        const char* text;
    } cases[] = {{0, "00000000"}, {255, "000000FF"}, {0xDEADBEEF, "DEADBEEF"}};
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(scFormatHex32(c.value)), c.text);
        EXPECT_EQ(std::string(static_cast<const char*>(scFormatHex32A(c.value))), c.text);
        EXPECT_EQ(scFormatHex32W(c.value), StringW(c.text));
    }
}

TEST(ResourceStrings, FormattingKeepsLongResultsWhole) {
    std::string big(6000, 'x');
    CString text = scFormatString("<%s>", big.c_str());
    // 6000 letters plus the two brackets: the result is not cut to a fixed buffer size.
    EXPECT_EQ(text.GetLength(), 6002);
    StringA a = scFormatStringA("%d-%s", 42, "a");
    EXPECT_EQ(std::string(static_cast<const char*>(a)), "42-a");
    StringW w = scFormatStringW(u"%s=%d", u"n", 7);
    EXPECT_EQ(w, StringW(u"n=7"));
}

TEST(ResourceStrings, SystemErrorTexts) {
    EXPECT_EQ(std::string(GetSystemErrorString(2)),
              "The system cannot find the file specified.\r\n");
    EXPECT_TRUE(GetSystemErrorString(0xFFFFFF).IsEmpty());
    // The code is set right before the call, since other system calls may overwrite it.
    SetLastError(5);
    EXPECT_EQ(std::string(GetLastErrorString()), "Access is denied.\r\n");
}

TEST(StockMessageBox, OwnerWithoutWindowGetsTheApplicationBox) {
    MessageBoxRecorder boxes(IDNO);
    CWnd withWindow;
    ASSERT_TRUE(withWindow.CreateEx(0, nullptr, "Owner", 0, RECT{0, 0, 1, 1}, nullptr, 0));
    CWnd destroyed;
    ASSERT_TRUE(destroyed.CreateEx(0, nullptr, "Gone", 0, RECT{0, 0, 1, 1}, nullptr, 0));
    HWND stale = destroyed.GetSafeHwnd();
    ::DestroyWindow(stale);
    destroyed.m_hWnd = stale; // the object still remembers a window that no longer exists
    CWnd neverCreated;

    EXPECT_EQ(StockMessageBox(nullptr, "a", MB_YESNO), IDNO);
    EXPECT_EQ(StockMessageBox(&withWindow, "b", MB_YESNO), IDNO);
    EXPECT_EQ(StockMessageBox(&destroyed, "c", MB_YESNO), IDNO);
    EXPECT_EQ(StockMessageBox(&neverCreated, "d", MB_YESNO), IDNO);
    // Clears the dead handle before the object goes out of scope, so that its destructor finds no
    // window to act on.
    destroyed.m_hWnd = nullptr;

    ASSERT_EQ(boxes.Shown().size(), 4u);
    EXPECT_EQ(boxes.Shown()[0].owner, nullptr);
    EXPECT_EQ(boxes.Shown()[1].owner, withWindow.GetSafeHwnd());
    // An owner counts only while its window exists: the stale handle leads to the same ownerless
    // box and the same caption as no owner at all.
    EXPECT_EQ(boxes.Shown()[2].owner, nullptr);
    EXPECT_EQ(boxes.Shown()[3].owner, nullptr);
    EXPECT_EQ(boxes.Shown()[0].caption, boxes.Shown()[2].caption);
    EXPECT_EQ(boxes.Shown()[1].caption, std::string(AfxGetAppName()));
}
