#include "platform/FormatMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/Dialog.h"
#include "platform/HostSettings.h"
#include "platform/LastError.h"
#include "platform/MessageBox.h"

namespace {

std::string FormatArray(const char* text, std::initializer_list<DWORD_PTR> inserts) {
    char buffer[256];
    std::vector<DWORD_PTR> args(inserts);
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, text, 0, 0,
                             buffer, sizeof buffer, reinterpret_cast<va_list*>(args.data()));
    return n ? std::string(buffer, n) : std::string("<failed>");
}

DWORD_PTR Text(const char* s) {
    return reinterpret_cast<DWORD_PTR>(s);
}

} // namespace

TEST(FormatMessage, InsertRules) {
    struct Case {
        const char* format;
        std::initializer_list<DWORD_PTR> inserts;
        const char* expected;
    } cases[] = {
        {"a=%1 b=%2", {Text("x"), Text("y")}, "a=x b=y"},
        {"%2%1", {Text("x"), Text("y")}, "yx"},
        {"%1", {Text("%2")}, "%2"}, // inserted text is not expanded again
        {"%1!d! items", {42}, "42 items"},
        {"%1!04X!", {255}, "00FF"},
        {"100%% done%.", {}, "100% done."},
        {"line%nnext", {}, "line\r\nnext"},
        {"stop%0ignored", {}, "stop"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatArray(c.format, c.inserts), c.expected) << c.format;

    std::vector<DWORD_PTR> many(12);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = Text(i == 11 ? "twelfth" : "-");
    char buffer[64];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, "%12", 0,
                             0, buffer, sizeof buffer, reinterpret_cast<va_list*>(many.data()));
    EXPECT_EQ(std::string(buffer, n), "twelfth");
}

// A conversion between the exclamation marks that is not one printf conversion of one
// value would read arguments never given (the fuzzer's first finding): it stands as
// written.
TEST(FormatMessage, ConversionsOfMoreThanOneValueStandAsWritten) {
    struct Case {
        const char* format;
        const char* expected;
    } cases[] = {
        {"%1!s %3!5d", "%1!s %3!5d"},
        {"%1!*.*s! x", "%1!*.*s! x"},
        {"%1!s%s!", "%1!s%s!"},
        {"%1!!", "%1!!"},
        {"%1!5.2s!|%1!-3s!|", "   ab|abc|"},
        // An insert right after another is counted among the arguments to take.
        {"%1%2", "abcb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatArray(c.format, {Text("abc"), Text("b"), Text("c")}), c.expected)
            << c.format;
}

TEST(FormatMessage, SystemTextsAndFailures) {
    char buffer[128];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             ERROR_ACCESS_DENIED, 0, buffer, sizeof buffer, nullptr);
    EXPECT_EQ(std::string(buffer, n), "Access is denied.\r\n");

    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0xABCDEF, 0, buffer,
                             sizeof buffer, nullptr),
              0u);
    EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);

    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             ERROR_ACCESS_DENIED, 0, buffer, 5, nullptr),
              0u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    // Every code of the layer that has a text ends it with the system's line end.
    for (DWORD code : {ERROR_FILE_NOT_FOUND, ERROR_SHARING_VIOLATION, ERROR_NO_MORE_ITEMS,
                       ERROR_BAD_NETPATH, ERROR_BAD_PATHNAME, ERROR_REGISTRY_CORRUPT,
                       ERROR_REGISTRY_IO_FAILED, ERROR_KEY_DELETED}) {
        std::string text = SystemErrorText(code);
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << code;
    }
}

TEST(MessageBox, DefaultButtons) {
    EXPECT_EQ(DefaultMessageBoxResult(MB_OK), IDOK);
    EXPECT_EQ(DefaultMessageBoxResult(MB_YESNO), IDYES);
    EXPECT_EQ(DefaultMessageBoxResult(MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(DefaultMessageBoxResult(MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
    EXPECT_EQ(DefaultMessageBoxResult(MB_ABORTRETRYIGNORE | MB_DEFBUTTON2), IDRETRY);
    // With no handler a box answers by itself rather than waiting for anyone.
    EXPECT_EQ(MessageBoxA(nullptr, "unattended", "Test", MB_RETRYCANCEL | MB_DEFBUTTON2), IDCANCEL);
}

// Nobody answers a headless box without a handler: it never agrees to anything (Cancel, else
// No, else its first button), whatever its default, and is marked unanswered.
TEST(MessageBox, AnUnansweredBoxNeverAgrees) {
    const std::pair<UINT, int> cases[] = {
        {MB_YESNOCANCEL, IDCANCEL}, {MB_OKCANCEL, IDCANCEL},        {MB_RETRYCANCEL, IDCANCEL},
        {MB_YESNO, IDNO},           {MB_ABORTRETRYIGNORE, IDABORT}, {MB_OK, IDOK},
    };
    for (const auto& [type, answer] : cases) {
        EXPECT_EQ(MessageBoxA(nullptr, "Save the changes?", "Test", type), answer) << type;
        EXPECT_TRUE(AfxModalEndedUnanswered()) << type;
    }
    SetMessageBoxHandler([](const MESSAGEBOX_REQUEST&) { return IDYES; });
    EXPECT_EQ(MessageBoxA(nullptr, "Save the changes?", "Test", MB_YESNOCANCEL), IDYES);
    EXPECT_FALSE(AfxModalEndedUnanswered());
    SetMessageBoxHandler(nullptr);
}
