// 8-bit names of the layer's calls are ANSI text; on disk they are UTF-8, as any other
// Linux program writes and reads them.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/CodePage.h"
#include "platform/Directory.h"
#include "platform/File.h"
#include "platform/HostSettings.h"
#include "platform/SystemInfo.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// These tests check that 8-bit names passed to the file calls are read in the current ANSI code
// page, stored as UTF-8 on disk and converted back on return. One object sets the code page for a
// block, and the helpers create, find and read files through the layer. The disk itself is listed
// with std::filesystem, so the two sides are compared independently. The code page is shared
// state, so a scope must be in place before any name is converted.
class AnsiCodePageScope {
public:
    explicit AnsiCodePageScope(UINT codePage) { EXPECT_TRUE(SetAnsiCodePage(codePage)); }
    // Sets 1252 rather than the page in force before, so an inner scope would not give an outer
    // one its page back.
    ~AnsiCodePageScope() { SetAnsiCodePage(1252); }
};

// A failed search and one that matches nothing both give an empty set.
std::set<std::string> Find(const std::string& pattern) {
    std::set<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFileA has already filled in the first match, so it is stored before the next is
    // asked for.
    do {
        names.insert(data.cFileName);
    } while (FindNextFileA(search, &data));
    FindClose(search);
    return names;
}

// Goes round the layer, so the names are the raw bytes on disk.
std::set<std::string> OnDisk(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

bool CreateAnsiFile(const std::string& path, const std::string& text) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // A short write counts as failure too.
    const bool ok =
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
        written == text.size();
    CloseHandle(file);
    return ok;
}

std::string ReadAnsiFile(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<not found>";
    // At most 64 bytes are read back, ample for the short texts used here.
    char buffer[64];
    DWORD read = 0;
    ReadFile(file, buffer, sizeof buffer, &read, nullptr);
    CloseHandle(file);
    return std::string(buffer, read);
}

TEST(FileNameTest, AnsiNamesAreUtf8OnDiskAndComeBackAsAnsi) {
    const struct {
        UINT codePage;
        std::string ansi;
        std::string utf8;
    } cases[] = {
        {1252, "caf\xE9.txt", "caf\xC3\xA9.txt"},
        {1253, "\xD9\xEC\xDD\xE3\xE1.txt", "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1.txt"},
        {932, "\x93\xFA\x96\x7B.txt", "\xE6\x97\xA5\xE6\x9C\xAC.txt"},
        // The second byte of this character is "\": it must not split the name.
        {932, "\x95\x5C.txt", "\xE8\xA1\xA8.txt"},
        {1252, "plain.txt", "plain.txt"},
    };
    for (const auto& c : cases) {
        AnsiCodePageScope scope(c.codePage);
        // A new folder for each case lets the checks compare whole sets: a name left over or split
        // in two would show up.
        TempFolder temp;
        ASSERT_TRUE(CreateAnsiFile(temp.Path() + "\\" + c.ansi, "data")) << c.ansi;
        EXPECT_EQ(OnDisk(temp.Path()), std::set<std::string>{c.utf8}) << c.ansi;
        EXPECT_EQ(Find(temp.Path() + "\\*.txt"), std::set<std::string>{c.ansi}) << c.ansi;
        EXPECT_EQ(Find(temp.Path() + "\\" + c.ansi), std::set<std::string>{c.ansi}) << c.ansi;
        EXPECT_EQ(ReadAnsiFile(temp.Path() + "\\" + c.ansi), "data") << c.ansi;
    }
}

// A name another program wrote: what the ANSI code page lacks comes back as "?".
TEST(FileNameTest, NamesFromDiskLoseWhatTheAnsiCodePageLacks) {
    TempFolder temp;
    TempFolder::WriteText(temp.Path("\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1.txt"), "greek");
    const struct {
        UINT codePage;
        std::string ansi;
        // Whether the name as found leads back to the file. One lost letter is enough to prevent
        // it: in 932 four of the five convert, but the "?" names no file on disk.
        bool opens;
    } cases[] = {
        {1252, "?????.txt", false},
        {1253, "\xD9\xEC\xDD\xE3\xE1.txt", true},
        {932, "\x83\xB6\x83\xCA?\x83\xC1\x83\xBF.txt", false}, // no accented Greek in 932
    };
    for (const auto& c : cases) {
        AnsiCodePageScope scope(c.codePage);
        EXPECT_EQ(Find(temp.Path() + "\\*.txt"), std::set<std::string>{c.ansi}) << c.codePage;
        EXPECT_EQ(ReadAnsiFile(temp.Path() + "\\" + c.ansi), c.opens ? "greek" : "<not found>")
            << c.codePage;
    }
}

TEST(FileNameTest, FoldersAndSettingsFromTheSystemComeBackAsAnsi) {
    SYSTEM_FACTS facts = GetSystemFacts();
    // Kept unchanged so that the last line can restore it.
    const SYSTEM_FACTS saved = facts;
    facts.tempPath = "/tmp/caf\xC3\xA9/";
    facts.windowsFolder = "/home/\xCE\xA9";
    SetSystemFacts(&facts);
    setenv("RAVLIN_TEST_FOLDER", "/srv/caf\xC3\xA9", 1);
    char buffer[MAX_PATH];
    // The length counts ANSI bytes without the terminator: 10 here, where the UTF-8 form has 11.
    EXPECT_EQ(GetTempPathA(MAX_PATH, buffer), 10u);
    EXPECT_STREQ(buffer, "/tmp/caf\xE9/");
    EXPECT_EQ(GetWindowsDirectoryA(buffer, MAX_PATH), 7u);
    EXPECT_STREQ(buffer, "/home/?");
    EXPECT_EQ(GetEnvironmentVariableA("RAVLIN_TEST_FOLDER", buffer, MAX_PATH), 9u);
    EXPECT_STREQ(buffer, "/srv/caf\xE9");
    {
        // The stored folder is unchanged, yet Omega now comes back as D9, so conversion follows
        // the page in force at the call.
        AnsiCodePageScope scope(1253);
        EXPECT_EQ(GetWindowsDirectoryA(buffer, MAX_PATH), 7u);
        EXPECT_STREQ(buffer, "/home/\xD9");
    }
    unsetenv("RAVLIN_TEST_FOLDER");
    SetSystemFacts(&saved);
}

} // namespace
