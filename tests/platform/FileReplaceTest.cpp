// Saves through a replacement: the new file whole under the name, or the old one as it was,
// and nothing left beside it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/File.h"
#include "platform/HostSettings.h"
#include "platform/LastError.h"
#define NAMELESS_FILES_DEFINE_OPEN
#include "support/NamelessFiles.h"
#include "support/FileAttributes.h"
#include "support/TempFolder.h"

namespace {

class FileReplaceTest : public ::testing::Test {
protected:
    // Writes text into a new replacement of the file; the handle, or INVALID_HANDLE_VALUE.
    HANDLE Replacement(const std::string& text, const std::string& name = {}) {
        HANDLE file = CreateReplacementFileA((name.empty() ? m_file : name).c_str(),
                                             GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ);
        DWORD written = 0;
        if (file != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr));
        }
        return file;
    }
    bool Save(const std::string& text, const std::string& name = {}) {
        HANDLE file = Replacement(text, name);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        const bool saved = CommitReplacementFile(file);
        const DWORD error = GetLastError();
        CloseHandle(file);
        SetLastError(error);
        return saved;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder m_folder;
    std::string m_file = m_folder / "saved.txt";
};

} // namespace

// A replacement closed before its commit leaves the old file and nothing beside it; a
// commit puts the new text in its place, whether the file system makes nameless files or not.
TEST_F(FileReplaceTest, OnlyACommitPutsTheNewFileInPlace) {
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "hidden names" : "nameless files");
        std::unique_ptr<nameless::Refused> refused;
        if (named)
            refused = std::make_unique<nameless::Refused>();
        TempFolder::WriteText(m_file, "old");
        HANDLE abandoned = Replacement("abandoned");
        ASSERT_NE(abandoned, INVALID_HANDLE_VALUE);
        EXPECT_EQ(Names().size(), named ? 2u : 1u);
        CloseHandle(abandoned);
        EXPECT_EQ(TempFolder::ReadText(m_file), "old");
        EXPECT_EQ(Names(), std::vector<std::string>{"saved.txt"});

        EXPECT_TRUE(Save("new"));
        EXPECT_EQ(TempFolder::ReadText(m_file), "new");
        EXPECT_EQ(Names(), std::vector<std::string>{"saved.txt"});
    }
}

// A replaced file keeps its owner, group, permissions and extended attributes, its access
// list among them; a file with a second name is written where it is, so both names keep it.
TEST_F(FileReplaceTest, TheNewFileKeepsWhatTheOldOneHadAndEveryName) {
    const bool root = ::geteuid() == 0;
    const uid_t owner = root ? 65534 : ::geteuid();
    const gid_t group = root ? 65534 : ::getegid();
    auto prepare = [&] {
        TempFolder::WriteText(m_file, "old");
        ASSERT_EQ(::chown(m_file.c_str(), owner, group), 0);
        ASSERT_TRUE(GiveAttributes(m_file));
        ASSERT_EQ(::chmod(m_file.c_str(), 0640), 0);
    };
    for (const bool secondName : {false, true}) {
        SCOPED_TRACE(secondName ? "with a second name" : "replaced");
        std::filesystem::remove(m_folder / "second.txt");
        prepare();
        if (secondName)
            std::filesystem::create_hard_link(m_file, m_folder / "second.txt");
        // As the permissions left it.
        const std::string kept = AttributeOf(m_file, "system.posix_acl_access");
        EXPECT_NE(kept, "(none)");
        struct stat before {};
        ASSERT_EQ(::stat(m_file.c_str(), &before), 0);
        ASSERT_TRUE(Save("new"));
        struct stat after {};
        ASSERT_EQ(::stat(m_file.c_str(), &after), 0);
        EXPECT_EQ(TempFolder::ReadText(m_file), "new");
        EXPECT_EQ(after.st_uid, owner);
        EXPECT_EQ(after.st_gid, group);
        EXPECT_EQ(after.st_mode & 07777, 0640u);
        EXPECT_EQ(AttributeOf(m_file, "user.note"), "kept");
        EXPECT_EQ(AttributeOf(m_file, "system.posix_acl_access"), kept);
        EXPECT_EQ(after.st_ino == before.st_ino, secondName);
        if (secondName) {
            EXPECT_EQ(TempFolder::ReadText(m_folder / "second.txt"), "new");
        }
        EXPECT_EQ(Names().size(), secondName ? 2u : 1u);
    }
    // Written where it is, it still needs room for all of it first.
    HANDLE longer = Replacement("longer");
    SetFileLengthLimit(4);
    EXPECT_FALSE(CommitReplacementFile(longer));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    SetFileLengthLimit(0);
    CloseHandle(longer);
    EXPECT_EQ(TempFolder::ReadText(m_folder / "second.txt"), "new");
}

// What is not a file, and a file marked read-only, are refused whoever asks; so is a
// commit that would write where a link was put under the name meanwhile.
TEST_F(FileReplaceTest, WhatIsNotAFileIsRefusedAndALinkPutUnderTheNameIsNotFollowed) {
    std::filesystem::create_directory(m_folder / "folder");
    ASSERT_EQ(::mkfifo((m_folder / "pipe").c_str(), 0600), 0);
    TempFolder::WriteText(m_folder / "read-only", "old");
    ASSERT_EQ(::chmod((m_folder / "read-only").c_str(), 0444), 0);
    for (const char* name : {"folder", "pipe", "read-only"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CreateReplacementFileA((m_folder / name).c_str(), GENERIC_WRITE, 0),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
    EXPECT_TRUE(std::filesystem::is_fifo(m_folder / "pipe"));
    EXPECT_EQ(TempFolder::ReadText(m_folder / "read-only"), "old");

    // A file with a second name is written where it is: the link is not followed there.
    TempFolder::WriteText(m_file, "old");
    std::filesystem::create_hard_link(m_file, m_folder / "second.txt");
    TempFolder::WriteText(m_folder / "other.txt", "other");
    HANDLE file = Replacement("new");
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    std::filesystem::remove(m_file);
    std::filesystem::create_symlink(m_folder / "other.txt", m_file);
    EXPECT_FALSE(CommitReplacementFile(file));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(file);
    EXPECT_EQ(TempFolder::ReadText(m_folder / "other.txt"), "other");
    EXPECT_EQ(TempFolder::ReadText(m_folder / "second.txt"), "old");
    EXPECT_TRUE(std::filesystem::is_symlink(m_file));
}

// Where saves take hidden names, a save's name outlives a process that died in the middle
// of it only until the next save of that name, and a live save's is never taken.
TEST_F(FileReplaceTest, ASaveRemovesWhatADeadSaveLeftButNeverALiveOnes) {
    nameless::Refused refused;
    TempFolder::WriteText(m_file, "old");
    struct Saver {
        pid_t pid;
        int ready; // a byte when its replacement is written
        int go;    // a byte lets it commit
    };
    auto start = [&](const std::string& text) {
        int ready[2], go[2];
        EXPECT_EQ(::pipe(ready), 0);
        EXPECT_EQ(::pipe(go), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            HANDLE file = Replacement(text);
            char c = file != INVALID_HANDLE_VALUE ? 'y' : 'n';
            (void)!::write(ready[1], &c, 1);
            if (::read(go[0], &c, 1) != 1)
                ::_exit(2);
            ::_exit(CommitReplacementFile(file) ? 0 : 1);
        }
        ::close(ready[1]);
        ::close(go[0]);
        char c = 0;
        EXPECT_EQ(::read(ready[0], &c, 1), 1);
        EXPECT_EQ(c, 'y');
        return Saver{pid, ready[0], go[1]};
    };
    const Saver live = start("live");
    const Saver dead = start("dead");
    EXPECT_EQ(Names().size(), 3u);
    ::kill(dead.pid, SIGKILL);
    ::waitpid(dead.pid, nullptr, 0);
    EXPECT_EQ(Names().size(), 3u); // left behind

    EXPECT_TRUE(Save("between"));
    EXPECT_EQ(TempFolder::ReadText(m_file), "between");
    EXPECT_EQ(Names().size(), 2u);
    ASSERT_EQ(::write(live.go, "g", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(live.pid, &status, 0), live.pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(TempFolder::ReadText(m_file), "live");
    EXPECT_EQ(Names(), std::vector<std::string>{"saved.txt"});
    for (int fd : {live.ready, live.go, dead.ready, dead.go})
        ::close(fd);
}

// A replacement respects the share modes of handles open on the file it replaces, as
// writing over the file where it is would: a handle that denies writing keeps it, one that
// shares it does not.
TEST_F(FileReplaceTest, AFileAnotherHandleDeniesWritingIsNotReplaced) {
    TempFolder::WriteText(m_file, "old");
    const struct {
        const char* what;
        DWORD share;
        bool replaced;
    } cases[] = {
        {"read, denying writes", FILE_SHARE_READ, false},
        {"read, sharing writes", FILE_SHARE_READ | FILE_SHARE_WRITE, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HANDLE reader =
            CreateFileA(m_file.c_str(), GENERIC_READ, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(reader, INVALID_HANDLE_VALUE);
        EXPECT_EQ(Save(c.what), c.replaced);
        if (!c.replaced) {
            EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
            EXPECT_EQ(TempFolder::ReadText(m_file), "old");
        }
        EXPECT_EQ(Names(), std::vector<std::string>{"saved.txt"});
        CloseHandle(reader);
    }
    EXPECT_TRUE(Save("after"));
    EXPECT_EQ(TempFolder::ReadText(m_file), "after");
}
