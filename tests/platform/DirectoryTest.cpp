/*
 * Runs Win32-style directory calls on real files in a temporary folder: searches by pattern, links
 * and read-only marks, and directories made and removed through a drive letter. TempFolder and
 * std::filesystem prepare the contents, and the calls under test must then agree with what is on
 * disk. Where a call should fail, its return value is checked first and GetLastError straight
 * after, before another call can replace the code.
 */
#include "platform/HostSettings.h"
#include "platform/Directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/DriveMap.h"
#include "platform/Io.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Gathers the names into a set, so the order of the search does not matter and a name given twice
// would not show. No match gives an empty set; otherwise the loop must end because the names ran
// out, not through another error.
std::set<std::string> Find(const std::string& pattern) {
    std::set<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        names.insert(data.cFileName);
    } while (FindNextFileA(search, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(search));
    return names;
}

TEST(Directory, SearchPatterns) {
    TempFolder folder;
    for (const char* name : {"a.log", "B.LOG", "noext", "a.log.1"})
        TempFolder::WriteText(folder / name, "x");
    using Names = std::set<std::string>;
    EXPECT_EQ(Find(folder / "*.*"), (Names{".", "..", "a.log", "B.LOG", "noext", "a.log.1"}));
    EXPECT_EQ(Find(folder / "*.log"), (Names{"a.log", "B.LOG"}));
    // Case is ignored in the extension, and "?" stands for the one character before the dot, so
    // "a.log.1" stays out.
    EXPECT_EQ(Find(folder / "?.LoG"), (Names{"a.log", "B.LOG"}));
    // A trailing ".*" also fits a name that has no dot.
    EXPECT_EQ(Find(folder / "noext.*"), (Names{"noext"}));
    EXPECT_EQ(Find(folder / "a.log"), (Names{"a.log"}));

    WIN32_FIND_DATAA data;
    EXPECT_EQ(FindFirstFileA((folder / "*.none").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // Here the folder itself is absent, which gives another error than an existing folder where no
    // name fits.
    EXPECT_EQ(FindFirstFileA((folder / "missing\\*.*").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(FindFirstFileA("Z:\\*.*", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
}

TEST(Directory, LinksAndReadOnlyMarks) {
    TempFolder folder;
    TempFolder::WriteText(folder / "file", "x");
    // The link leads back to the folder that holds it, so a call that followed it would act on the
    // whole folder instead of the link.
    fs::create_directory_symlink(folder.Path(), folder / "loop");
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((folder / "loop").c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    FindClose(search);
    // Masking with two flags and comparing with one proves both that the reparse bit is set and
    // that the directory bit is clear.
    EXPECT_EQ(data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT),
              FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_EQ(_chmod((folder / "loop").c_str(), _S_IREAD), -1); // links are not followed

    EXPECT_EQ(_chmod((folder / "file").c_str(), _S_IREAD), 0);
    search = FindFirstFileA((folder / "file").c_str(), &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    FindClose(search);
    EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(DeleteFileA((folder / "file").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(_access((folder / "file").c_str(), _A_READ), 0);
    EXPECT_EQ(_chmod((folder / "file").c_str(), _S_IREAD | _S_IWRITE), 0);
    EXPECT_TRUE(DeleteFileA((folder / "file").c_str()));
    EXPECT_TRUE(DeleteFileA((folder / "loop").c_str()));
    EXPECT_TRUE(fs::exists(folder.Path()));
}

TEST(Directory, CreateAndRemove) {
    TempFolder folder;
    // Mapped as 'm' and used as both "M:" and "m:", so the letter's case must not matter.
    ASSERT_TRUE(SetDriveMapping('m', folder.Path().c_str()));
    EXPECT_TRUE(CreateDirectoryA("M:\\made", nullptr));
    EXPECT_FALSE(CreateDirectoryA("m:\\made", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(CreateDirectoryA("M:\\missing\\made", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    TempFolder::WriteText(folder / "made/x", "x");
    EXPECT_FALSE(RemoveDirectoryA("M:\\made"));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    EXPECT_FALSE(RemoveDirectoryA("M:\\made\\x"));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    // The directory has to be empty before the removal below can succeed.
    fs::remove(folder / "made/x");
    EXPECT_TRUE(RemoveDirectoryA("M:/made"));
    SetDriveMapping('M', nullptr);
    EXPECT_FALSE(CreateDirectoryA("M:\\made", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    DWORD sectors = 0, bytes = 0, freeClusters = 0, total = 0;
    ASSERT_TRUE(GetDiskFreeSpaceA(folder.Path().c_str(), &sectors, &bytes, &freeClusters, &total));
    EXPECT_EQ(bytes, 512u);
    EXPECT_GT(sectors, 0u);
    EXPECT_GT(total, 0u);
}

} // namespace
