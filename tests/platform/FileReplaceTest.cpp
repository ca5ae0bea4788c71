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
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/File.h"
#include "platform/HostSettings.h"
#include "platform/LastError.h"
#include "platform/Profile.h"
#define NAMELESS_FILES_DEFINE_OPEN
#include "support/NamelessFiles.h"
#include "support/FileAttributes.h"
#include "support/SmallDisk.h"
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

namespace {

// A child process that opens a file with a share mode and holds it until told, then writes
// its own text through the handle; it ends with 0 where all of that went through.
struct Holder {
    pid_t pid = -1;
    int go = -1;

    Holder(const std::string& path, DWORD access, DWORD share) {
        int ready[2], go[2];
        if (::pipe(ready) != 0 || ::pipe(go) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            HANDLE file =
                CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
            char c = file != INVALID_HANDLE_VALUE ? 'y' : 'n';
            (void)!::write(ready[1], &c, 1);
            if (::read(go[0], &c, 1) != 1 || file == INVALID_HANDLE_VALUE)
                ::_exit(2);
            DWORD written = 0;
            const bool edited =
                !(access & GENERIC_WRITE) ||
                (WriteFile(file, "edit", 4, &written, nullptr) && SetEndOfFile(file));
            ::_exit(edited && CloseHandle(file) ? 0 : 1);
        }
        ::close(ready[1]);
        ::close(go[0]);
        this->go = go[1];
        char c = 0;
        opened = ::read(ready[0], &c, 1) == 1 && c == 'y';
        ::close(ready[0]);
    }
    // Lets the child write and end; its exit status.
    int Release() {
        (void)!::write(go, "g", 1);
        ::close(go);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    bool opened = false;
};

} // namespace

// Every save meets the share rule where it lands: a handle opened in another process after a
// replacement was made, and one that holds a settings file denying writing, keep their file,
// and the holder's edit lands in the file under the name.
TEST_F(FileReplaceTest, EverySaveMeetsTheShareModesOfHandlesOpenWhenItLands) {
    const struct Case {
        const char* what;
        DWORD access, share;
        bool replacementFirst; // the handle opens after the replacement is made
        std::function<bool()> save;
    } cases[] = {
        {"a replacement committed under a handle that shares nothing", GENERIC_WRITE, 0, true, {}},
        {"a settings value under a handle that denies writing", GENERIC_READ, FILE_SHARE_READ,
         false, [&] { return WritePrivateProfileStringA("s", "k", "new", m_file.c_str()) != 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string old = "[s]\nk=old\n";
        TempFolder::WriteText(m_file, old);
        HANDLE replacement = c.replacementFirst ? Replacement("new") : INVALID_HANDLE_VALUE;
        Holder holder(m_file, c.access, c.share);
        ASSERT_TRUE(holder.opened);
        if (c.replacementFirst) {
            EXPECT_FALSE(CommitReplacementFile(replacement));
            CloseHandle(replacement);
        } else {
            EXPECT_FALSE(c.save());
        }
        EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
        EXPECT_EQ(TempFolder::ReadText(m_file), old);
        EXPECT_EQ(holder.Release(), 0);
        EXPECT_EQ(TempFolder::ReadText(m_file), c.access & GENERIC_WRITE ? "edit" : old);
        EXPECT_EQ(Names(), std::vector<std::string>{"saved.txt"});
    }
}

// A file's bytes, read in large pieces.
std::string ReadWhole(const std::string& path) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    char buffer[1 << 16];
    for (ssize_t got; fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(got));
    if (fd >= 0)
        ::close(fd);
    return text;
}

// Two processes that save a file written in place (one with a second name) at once never
// mix their content: the file is wholly one save's, under both names.
TEST_F(FileReplaceTest, TwoSavesWrittenInPlaceNeverMix) {
    constexpr size_t kLength = 8 << 20;
    constexpr int kRounds = 20;
    SmallDisk disk(64 << 20); // where it can be had: a disk whose syncs cost nothing
    const std::string file = disk.IsMounted() ? disk / "saved.bin" : m_file;
    const std::string second = file + ".second";
    TempFolder::WriteText(file, "old");
    std::filesystem::create_hard_link(file, second);
    const std::string wholes[] = {std::string(kLength, 'a'), std::string(kLength, 'b')};
    int mixed = 0;
    for (int round = 0; round < kRounds; ++round) {
        int ready[2], go[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(go), 0);
        pid_t savers[2];
        for (const char fill : {'a', 'b'}) {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::close(go[1]);
                const std::string& text = wholes[fill - 'a'];
                HANDLE saving = CreateReplacementFileA(file.c_str(), GENERIC_WRITE,
                                                       FILE_SHARE_READ | FILE_SHARE_WRITE);
                DWORD written = 0;
                const bool wrote =
                    saving != INVALID_HANDLE_VALUE &&
                    WriteFile(saving, text.data(), DWORD(text.size()), &written, nullptr);
                char c = wrote ? 'y' : 'n';
                (void)!::write(ready[1], &c, 1);
                if (::read(go[0], &c, 1) != 0) // both go when the pipe closes
                    ::_exit(3);
                ::_exit(wrote && CommitReplacementFile(saving) ? 0 : 1);
            }
            savers[fill - 'a'] = pid;
        }
        ::close(ready[1]);
        ::close(go[0]);
        char c[2] = {};
        ASSERT_EQ(::read(ready[0], c, 1) + ::read(ready[0], c + 1, 1), 2);
        EXPECT_EQ(std::string(c, 2), "yy");
        ::close(go[1]);
        for (const pid_t pid : savers) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        ::close(ready[0]);
        const std::string text = ReadWhole(file);
        mixed += text != wholes[0] && text != wholes[1];
        EXPECT_TRUE(ReadWhole(second) == text);
    }
    EXPECT_EQ(mixed, 0) << "rounds of " << kRounds << " whose file mixed both saves";
}

// A new file gets what an ordinary create in its folder gives: the permissions and access
// list of the folder's default list where it has one, whether saves take nameless files or
// hidden names.
TEST_F(FileReplaceTest, ANewFileGetsWhatACreateInItsFolderGives) {
    const std::string folder = m_folder / "shared";
    std::filesystem::create_directory(folder);
    const std::string list = AccessListForOneUser();
    if (::setxattr(folder.c_str(), "system.posix_acl_default", list.data(), list.size(), 0) != 0)
        GTEST_SKIP() << "the file system keeps no default access lists";
    const std::string touched = folder + "/touched";
    const int fd = ::open(touched.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0666);
    ASSERT_GE(fd, 0);
    ::close(fd);
    struct stat expected {};
    ASSERT_EQ(::stat(touched.c_str(), &expected), 0);
    const std::string expectedList = AttributeOf(touched, "system.posix_acl_access");
    ASSERT_NE(expectedList, "(none)");
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "hidden names" : "nameless files");
        std::unique_ptr<nameless::Refused> refused;
        if (named)
            refused = std::make_unique<nameless::Refused>();
        const std::string file = folder + (named ? "/named" : "/nameless");
        ASSERT_TRUE(Save("new", file));
        struct stat made {};
        ASSERT_EQ(::stat(file.c_str(), &made), 0);
        EXPECT_EQ(made.st_mode & 07777, expected.st_mode & 07777);
        EXPECT_EQ(AttributeOf(file, "system.posix_acl_access"), expectedList);
    }
}

namespace {

// Runs a check in a child process, which may change its working folder and its user; what
// it answers, or "ended" where it did not end by itself.
std::string InChild(const std::function<std::string()>& check) {
    int answer[2];
    if (::pipe(answer) != 0)
        return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(answer[0]);
        ::alarm(20);
        const std::string text = check();
        (void)!::write(answer[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(answer[1]);
    std::string text;
    char buffer[256];
    for (ssize_t got; (got = ::read(answer[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(got));
    ::close(answer[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? text : "ended";
}

// Saves through a relative name, raw and as a settings value, and reads both back; "saved",
// or what went wrong.
std::string SaveRelativeNames() {
    HANDLE file = CreateReplacementFileA("saved.txt", GENERIC_WRITE, 0);
    DWORD written = 0;
    if (file == INVALID_HANDLE_VALUE || !WriteFile(file, "new", 3, &written, nullptr) ||
        !CommitReplacementFile(file))
        return "replacement: " + std::to_string(GetLastError());
    CloseHandle(file);
    if (!WritePrivateProfileStringA("s", "k", "v", "./settings.ini"))
        return "settings: " + std::to_string(GetLastError());
    char value[8] = {};
    GetPrivateProfileStringA("s", "k", "", value, sizeof value, "./settings.ini");
    return TempFolder::ReadText("saved.txt") == "new" && std::string(value) == "v" ? "saved"
                                                                                   : "read back";
}

} // namespace

// A relative name saves whatever the working folder's full path: one longer than the system
// takes whole, and one under a folder the user may no longer pass through.
TEST_F(FileReplaceTest, RelativeNamesSaveUnderAnyWorkingFolder) {
    EXPECT_EQ(InChild([&] {
                  // Deeper than a full name may be long; taken down again step by step.
                  const std::string step(200, 'd');
                  if (::chdir(m_folder.Path().c_str()) != 0)
                      return std::string("no folder");
                  int depth = 0;
                  for (; depth < 25; ++depth)
                      if (::mkdir(step.c_str(), 0700) != 0 || ::chdir(step.c_str()) != 0)
                          return std::string("no deep folder");
                  const std::string saved = SaveRelativeNames();
                  ::unlink("saved.txt");
                  ::unlink("settings.ini");
                  for (; depth > 0; --depth)
                      if (::chdir("..") != 0 || ::rmdir(step.c_str()) != 0)
                          return "not taken down: " + saved;
                  return saved;
              }),
              "saved");

    if (::geteuid() != 0)
        GTEST_SKIP() << "a folder closed to its user needs the superuser to enter it first";
    const std::string closed = m_folder / "closed";
    ASSERT_EQ(::mkdir(closed.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((closed + "/open").c_str(), 0777), 0);
    ASSERT_EQ(::chmod((closed + "/open").c_str(), 0777), 0);
    EXPECT_EQ(InChild([&] {
                  if (::chdir((closed + "/open").c_str()) != 0 || ::setgid(65534) != 0 ||
                      ::setuid(65534) != 0)
                      return std::string("not entered");
                  return SaveRelativeNames();
              }),
              "saved");
    EXPECT_EQ(TempFolder::ReadText(closed + "/open/saved.txt"), "new");
}
