/*
 * Splits command lines and loads modules through the platform layer and checks the results against
 * the Windows rules. Split copies the argument array into strings and frees it, so that the table
 * of cases and the process's own command line can be compared by value. The module test looks up
 * symbols in the C library and reads the last error after failed calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/LastError.h"
#include "platform/Module.h"
#include "platform/Process.h"

namespace {

std::vector<std::u16string> Split(const char16_t* line) {
    int count = -1;
    LPWSTR* argv = CommandLineToArgvW(line, &count);
    std::vector<std::u16string> result;
    if (!argv)
        return result;
    for (int i = 0; i < count; ++i)
        result.emplace_back(argv[i]);
    EXPECT_EQ(argv[count], nullptr);
    // One call frees the array together with its strings, so they have to be copied out before it.
    LocalFree(argv);
    return result;
}

TEST(PlatformCommandLine, SplitsWithTheRunTimeRules) {
    struct Case {
        const char16_t* line;
        std::vector<std::u16string> arguments;
    };
    const Case cases[] = {
        {u"prog a b", {u"prog", u"a", u"b"}},
        {u"\"C:\\Program Files\\x.exe\" arg", {u"C:\\Program Files\\x.exe", u"arg"}},
        {u"prog \"two words\"  \t last", {u"prog", u"two words", u"last"}},
        {u"prog a\\\\b \\\"q\\\" \"c\\\\\"", {u"prog", u"a\\\\b", u"\"q\"", u"c\\"}},
        {u"prog \"\" x", {u"prog", u"", u"x"}},
        {u"prog \"a\"\"b\"", {u"prog", u"a\"b"}},
        {u"prog trailing\\", {u"prog", u"trailing\\"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Split(c.line), c.arguments);

    int count = 0;
    EXPECT_EQ(CommandLineToArgvW(u"x", nullptr), nullptr);
    LPWSTR* own = CommandLineToArgvW(u"", &count); // the program's own path
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(count, 1);
    LocalFree(own);
}

TEST(PlatformCommandLine, ProcessCommandLineSplitsBackIntoItsArguments) {
    std::vector<std::u16string> arguments = Split(GetCommandLineW());
    ASSERT_FALSE(arguments.empty());
    EXPECT_NE(arguments[0].find(u"test_platform"), std::u16string::npos);
}

TEST(PlatformModules, LoadsAndLooksUpSymbols) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryExW(u"", nullptr, LOAD_WITH_ALTERED_SEARCH_PATH), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(LoadLibraryExW(u"/nonexistent/lib.so", nullptr, 0), nullptr);
    HMODULE libc = LoadLibraryExW(u"libc.so.6", nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_NE(libc, nullptr);
    EXPECT_NE(GetProcAddress(libc, "strlen"), nullptr);
    EXPECT_EQ(GetProcAddress(libc, "no_such_symbol_here"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
}

} // namespace
