/*
 * Runs the file helpers against real files in a temporary folder: splitting paths, reading sizes
 * and times, deleting by name, pattern, age or whole tree, creating directory chains and asking
 * the shell for folders. Expected failures go through ExpectThrows, which compares the message and
 * whether an inner exception is attached. The drive mapping, the system facts and the shell
 * handlers live outside the fixture, so whatever a test replaces there is put back, by the test
 * itself or by the fixture's destructor.
 */
#include "tavrel/FileFunctions.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/HostSettings.h"
#include "platform/DriveMap.h"
#include "platform/Time.h"
#include "platform/Shell.h"
#include "support/TempFolder.h"
#include "tavrel/ChainedException.h"
#include "tavrel/SystemInfo.h"

namespace fs = std::filesystem;

namespace {

// Runs f, which must throw a chained exception whose message starts with the text.
template <class F> void ExpectThrows(F f, const std::string& message, bool inner = true) {
    try {
        f();
        ADD_FAILURE() << "no exception for " << message;
    } catch (CChainedException* e) {
        // The whole message has to match, not only its beginning.
        EXPECT_EQ(std::string(e->GetMessage()), message);
        EXPECT_EQ(e->GetInnerException() != nullptr, inner) << message;
        // The exception is caught by pointer, so the handler has to delete it.
        e->Delete();
    }
}

void MakeFile(const std::string& path, const std::string& text = "x") {
    TempFolder::WriteText(path, text);
}

// Mode 0444 leaves no write bit, which the delete tests rely on as read-only. POSIX by itself
// would still unlink such a file, since that depends on the folder's permissions.
void MakeReadOnly(const std::string& path) {
    ::chmod(path.c_str(), 0444);
}

TEST(FilePaths, SplitAtBothSeparators) {
    // A part that is missing does not come back empty: extension and directory fall back to the
    // whole path, as "plain" shows. The extension is what follows the last dot even when a
    // separator comes later, so D:\dir.d\file gives d\file. A dot at index 0 starts no extension,
    // so .profile stays whole, and a separator at index 0 leaves no directory to split off, so
    // /etc gives /etc.
    struct Case {
        const char* path;
        const char* nameAndExt;
        const char* nameOnly;
        const char* extension;
        const char* directory;
    } cases[] = {
        {"D:\\dir\\file.txt", "file.txt", "file", "txt", "D:\\dir"},
        {"D:\\dir\\file", "file", "file", "D:\\dir\\file", "D:\\dir"},
        {".profile", ".profile", ".profile", ".profile", ".profile"},
        {"\\file", "file", "file", "\\file", "\\file"},
        {"D:\\file", "file", "file", "D:\\file", "D:"},
        {"D:\\dir.d\\file", "file", "file", "d\\file", "D:\\dir.d"},
        {"/home/user/a.tar.gz", "a.tar.gz", "a.tar", "gz", "/home/user"},
        {"/etc", "etc", "etc", "/etc", "/etc"},
        {"mixed\\dir/name.x", "name.x", "name", "x", "mixed\\dir"},
        {"plain", "plain", "plain", "plain", "plain"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(File_GetNameAndExt(c.path), c.nameAndExt) << c.path;
        EXPECT_STREQ(File_GetNameOnly(c.path), c.nameOnly) << c.path;
        EXPECT_STREQ(File_GetExtension(c.path), c.extension) << c.path;
        EXPECT_STREQ(File_GetDirectory(c.path), c.directory) << c.path;
    }
}

class FileFunctionsTest : public ::testing::Test {
protected:
    ~FileFunctionsTest() override {
        // Done in the destructor so that it also happens when an ASSERT leaves the test early, and
        // no mapping of D: reaches the next test.
        SetDriveMapping('D', nullptr);
        PinSystemTime(nullptr);
    }
    std::string Path(const std::string& name) const { return m_folder / name; }

    TempFolder m_folder;
};

TEST_F(FileFunctionsTest, Information) {
    MakeFile(Path("five.txt"), "12345");
    EXPECT_EQ(File_GetSize(Path("five.txt").c_str()), 5u);
    // A missing file is reported by this value and not by an exception, so a caller has to test
    // for it before using the size.
    EXPECT_EQ(File_GetSize(Path("none").c_str()), 0xFFFFFFFFu);

    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_EQ(GetFileInformation(Path("five.txt").c_str(), &data), 1);
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_FALSE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    WIN32_FILE_ATTRIBUTE_DATA untouched{};
    // 77 is a marker that would be lost if the failed call wrote to the caller's structure.
    untouched.nFileSizeLow = 77;
    EXPECT_EQ(GetFileInformation(Path("none").c_str(), &untouched), 0);
    EXPECT_EQ(untouched.nFileSizeLow, 77u);
    ASSERT_EQ(GetFileInformation(m_folder.Path().c_str(), &data), 1);
    EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);

    FILETIME written{}, now{};
    ASSERT_EQ(File_GetLastModifyTime(Path("five.txt").c_str(), &written), 1);
    GetSystemTimeAsFileTime(&now);
    // A FILETIME holds two 32-bit halves of one count of 100 ns ticks, so they are joined before
    // subtracting; 600000000 ticks are 60 seconds. The difference is unsigned, so a write time
    // later than now would wrap to a huge value and fail too.
    ULONGLONG w = (ULONGLONG(written.dwHighDateTime) << 32) | written.dwLowDateTime;
    ULONGLONG n = (ULONGLONG(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    EXPECT_LT(n - w, 600000000ull); // within a minute

    EXPECT_STREQ(File_GetDisplayName(Path("five.txt").c_str()), "five.txt");
    // A path that does not exist comes back unchanged as its own display name.
    EXPECT_STREQ(File_GetDisplayName("/no/such/file"), "/no/such/file");

    EXPECT_GT(GetFreeBytesOnDisk(m_folder.Path().c_str()), 0u);
    EXPECT_EQ(GetFreeBytesOnDisk("Q:\\unmapped\\folder"), 0u);
    SetDriveMapping('D', m_folder.Path().c_str());
    EXPECT_GT(GetFreeBytesOnDisk("D:\\some\\folder"), 0u); // only D:\ is asked
}

TEST_F(FileFunctionsTest, DeleteFileHonoursReadOnly) {
    // A file that is already gone counts as deleted.
    EXPECT_NO_THROW(File_DeleteFile(Path("missing").c_str(), 0));

    MakeFile(Path("ro"));
    MakeReadOnly(Path("ro"));
    // With 0 a read-only file is refused and stays; the same call with 1 removes it.
    ExpectThrows([&] { File_DeleteFile(Path("ro").c_str(), 0); },
                 "Delete file failed, file=" + Path("ro"));
    EXPECT_TRUE(fs::exists(Path("ro")));
    File_DeleteFile(Path("ro").c_str(), 1);
    EXPECT_FALSE(fs::exists(Path("ro")));

    fs::create_directory(Path("dir"));
    // The flag lifts only the read-only refusal; a directory remains an error for this function.
    ExpectThrows([&] { File_DeleteFile(Path("dir").c_str(), 1); },
                 "Delete file failed, file=" + Path("dir"));
}

TEST_F(FileFunctionsTest, DeletePatternsAndAges) {
    for (const char* name : {"a.log", "b.LOG", "c.txt"})
        MakeFile(Path(name));
    fs::create_directory(Path("d.log"));
    // Matching ignores case, so b.LOG goes too, while d.log stays although its name fits, because
    // it is a directory.
    File_DeleteFilesMatchingPattern(Path("*.log").c_str(), 0);
    EXPECT_FALSE(fs::exists(Path("a.log")));
    EXPECT_FALSE(fs::exists(Path("b.LOG")));
    EXPECT_TRUE(fs::exists(Path("c.txt")));
    EXPECT_TRUE(fs::exists(Path("d.log")));

    // Ages in whole days against a pinned clock.
    MakeFile(Path("old.txt"));
    MakeFile(Path("young.txt"));
    MakeFile(Path("exact.txt"));
    MakeFile(Path("future.txt"));
    // Sets the write time back by the given number of days; a negative number puts it in the
    // future.
    auto setAge = [&](const char* name, double days) {
        auto when = fs::file_time_type::clock::now() -
                    std::chrono::duration_cast<fs::file_time_type::duration>(
                        std::chrono::duration<double>(days * 86400));
        fs::last_write_time(Path(name), when);
    };
    setAge("old.txt", 2.5);
    setAge("young.txt", 0.5);
    setAge("exact.txt", 2.0 - 1.0 / 86400); // just under two days: age 1
    setAge("future.txt", -3);
    // A file goes when its age in whole days is greater than the limit. With limit 1, old.txt at
    // 2.5 days counts as 2 and goes, while exact.txt counts as 1 and stays. The later call with
    // limit 0 removes exact.txt, since 1 > 0.
    File_DeleteFilesOlderThan(Path("*.txt").c_str(), 1, 0);
    EXPECT_FALSE(fs::exists(Path("old.txt")));
    EXPECT_TRUE(fs::exists(Path("exact.txt")));
    EXPECT_TRUE(fs::exists(Path("young.txt")));
    // A time three days ahead must not turn into a large age.
    EXPECT_TRUE(fs::exists(Path("future.txt")));
    File_DeleteFilesOlderThan(Path("*.txt").c_str(), 0, 0);
    EXPECT_FALSE(fs::exists(Path("exact.txt")));
    EXPECT_TRUE(fs::exists(Path("young.txt"))); // written today
    EXPECT_TRUE(fs::exists(Path("future.txt")));
}

TEST_F(FileFunctionsTest, DeleteTreesWithoutFollowingLinks) {
    TempFolder outside;
    MakeFile(outside / "precious");
    fs::create_directories(Path("tree/sub/deeper"));
    MakeFile(Path("tree/top"));
    MakeFile(Path("tree/sub/deeper/leaf"));
    MakeFile(Path("tree/sub/ro"));
    MakeReadOnly(Path("tree/sub/ro"));
    // Both links lead out of the tree, so the delete has to remove the links themselves and leave
    // their targets alone.
    fs::create_directory_symlink(outside.Path(), Path("tree/sub/link-to-outside"));
    fs::create_symlink(outside / "precious", Path("tree/file-link"));

    // Other entries may be gone by the time the read-only file stops the walk, so only the refused
    // file is checked afterwards.
    ExpectThrows([&] { File_DeleteDirectoryAndContents(Path("tree").c_str(), 0); },
                 "Delete file failed, file=" + Path("tree") + "/sub/ro");
    EXPECT_TRUE(fs::exists(Path("tree/sub/ro")));

    File_DeleteDirectoryAndContents(Path("tree").c_str(), 1);
    EXPECT_FALSE(fs::exists(Path("tree")));
    EXPECT_TRUE(fs::exists(outside / "precious"));
    struct stat st;
    ASSERT_EQ(::stat((outside / "precious").c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IWUSR); // never made writable through the link

    fs::create_directories(Path("keep/inner"));
    MakeFile(Path("keep/inner/x"));
    File_DeleteDirectoryContents(Path("keep").c_str(), 0);
    EXPECT_TRUE(fs::exists(Path("keep")));
    EXPECT_TRUE(fs::is_empty(Path("keep")));

    // Unlike a missing file, a missing directory is an error.
    ExpectThrows([&] { File_DeleteDirectoryAndContents(Path("absent").c_str(), 0); },
                 "Delete directory failed, directory=" + Path("absent"));
}

TEST_F(FileFunctionsTest, CreateDirectoryAndParents) {
    SetDriveMapping('D', m_folder.Path().c_str());
    CreateDirectoryAndParents("D:\\a\\b\\c");
    EXPECT_TRUE(fs::is_directory(Path("a/b/c")));
    // Directories that already exist are accepted.
    EXPECT_NO_THROW(CreateDirectoryAndParents("D:\\a\\b"));

    // X: has no mapping, so a path of one level fails just like the deeper one below, in both
    // cases without an inner exception.
    ExpectThrows([] { CreateDirectoryAndParents("X:\\new"); }, "Failed creating a directory.",
                 false);
    ExpectThrows([] { CreateDirectoryAndParents("X:\\new\\deeper"); },
                 "Failed creating a directory.", false);

    CreateDirectoryAndParents(Path("x/y/z").c_str());
    EXPECT_TRUE(fs::is_directory(Path("x/y/z")));

    MakeFile(Path("file"));
    // A regular file stands where a parent directory is needed.
    ExpectThrows([&] { CreateDirectoryAndParents(Path("file/sub").c_str()); },
                 "Failed creating a directory.", false);
}

TEST_F(FileFunctionsTest, FolderBrowserGoesThroughTheHandler) {
    FOLDERBROWSE_REQUEST seen{};
    // The setter returns the handler it replaces. That one is put back at the end, because this
    // lambda refers to locals of the test.
    FolderBrowseHandler previous =
        SetFolderBrowseHandler([&](const FOLDERBROWSE_REQUEST& r) -> std::optional<std::string> {
            seen = r;
            return m_folder.Path();
        });
    EXPECT_STREQ(ShellBrowserDialog(nullptr, "Pick", BIF_RETURNONLYFSDIRS, nullptr),
                 m_folder.Path().c_str());
    EXPECT_EQ(seen.title, "Pick");
    EXPECT_EQ(seen.flags, BIF_RETURNONLYFSDIRS);
    // A numeric title is turned into text before the handler sees it.
    EXPECT_STREQ(ShellBrowserDialog(nullptr, 4166u, 0, nullptr), m_folder.Path().c_str());
    EXPECT_EQ(seen.title, "Failed creating a directory.");

    SetFolderBrowseHandler(
        [](const FOLDERBROWSE_REQUEST&) { return std::optional<std::string>(); });
    // No answer and an empty answer both come back as an empty string, not as null.
    EXPECT_STREQ(ShellBrowserDialog(nullptr, "Pick", 0, nullptr), "");
    SetFolderBrowseHandler(
        [](const FOLDERBROWSE_REQUEST&) { return std::optional<std::string>(""); });
    EXPECT_STREQ(ShellBrowserDialog(nullptr, "Pick", 0, nullptr), "");
    SetFolderBrowseHandler(previous);
}

TEST_F(FileFunctionsTest, SpecialFolders) {
    std::vector<int> asked;
    // The answer contains the id asked for, so the returned path shows which id reached the
    // handler after any swap.
    SpecialFolderHandler previous = SetSpecialFolderHandler([&](int csidl) {
        asked.push_back(csidl);
        return csidl == 999 ? std::nullopt
                            : std::optional<std::string>("/f" + std::to_string(csidl));
    });
    EXPECT_STREQ(ShellGetSpecialFolder(CSIDL_COMMON_DESKTOPDIRECTORY), "/f25");
    ExpectThrows([] { ShellGetSpecialFolder(999); }, "Shell Error");

    // On Windows 95 the all-users folders become the user's own.
    SYSTEM_FACTS facts = GetSystemFacts();
    facts.platformId = VER_PLATFORM_WIN32_WINDOWS;
    facts.majorVersion = 4;
    SetSystemFacts(&facts);
    // SysInfo() hands out a shared object, which is rebuilt after each change of the facts, here
    // and after the reset below.
    SysInfo() = CSystemInfo();
    // The pair 26 to 26 is the control: an id outside the swapped ones passes unchanged.
    struct {
        int from, to;
    } swaps[] = {{22, 11}, {23, 2}, {24, 7}, {25, 16}, {26, 26}};
    for (auto s : swaps)
        EXPECT_STREQ(ShellGetSpecialFolder(s.from), ("/f" + std::to_string(s.to)).c_str());
    SetSystemFacts(nullptr);
    SysInfo() = CSystemInfo();
    SetSpecialFolderHandler(previous);

    // Without HOME there is no path to compare with.
    if (const char* home = getenv("HOME")) {
        EXPECT_EQ(DefaultSpecialFolder(CSIDL_DESKTOPDIRECTORY),
                  std::optional<std::string>(std::string(home) + "/Desktop"));
    }
    EXPECT_EQ(DefaultSpecialFolder(12345), std::nullopt);
}

} // namespace
