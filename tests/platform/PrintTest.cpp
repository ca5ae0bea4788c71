// A drawing printer's document written as a PDF file: whole under its name, or, when the
// file cannot be written, nothing at all with the reason told.

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Dc.h"
#include "platform/FormatMessage.h"
#include "platform/HostSettings.h"
#include "platform/LastError.h"
#include "platform/Print.h"
#include "support/FileAttributes.h"
#include "support/SmallDisk.h"
#include "support/TempFolder.h"

// What the printing asks of the system when it sets a file's permissions and syncs,
// seen by this program standing in front of the C library while a test watches.
namespace watch {
struct Chmod {
    mode_t before; // the file's permissions when they were set
    off_t size;    // its length then
};
std::mutex g_lock;
std::atomic<bool> g_watching{false};
std::atomic<int> g_failChmod{0}; // an errno value fchmod fails with, or 0
std::vector<Chmod> g_chmods;
std::vector<ino_t> g_syncedFolders; // for each folder synced, the file then under g_name
std::string g_name;

void Start(const std::string& name) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_chmods.clear();
    g_syncedFolders.clear();
    g_name = name;
    g_watching = true;
}
} // namespace watch

extern "C" __attribute__((visibility("default"))) int fchmod(int fd, mode_t mode) noexcept {
    static const auto real = reinterpret_cast<int (*)(int, mode_t)>(dlsym(RTLD_NEXT, "fchmod"));
    if (watch::g_watching) {
        struct stat info {};
        ::fstat(fd, &info);
        std::lock_guard<std::mutex> hold(watch::g_lock);
        watch::g_chmods.push_back({info.st_mode & 07777, info.st_size});
        if (const int error = watch::g_failChmod) {
            errno = error;
            return -1;
        }
    }
    return real(fd, mode);
}

extern "C" __attribute__((visibility("default"))) int fsync(int fd) {
    static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    const int result = real(fd);
    struct stat info {};
    if (watch::g_watching && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        std::lock_guard<std::mutex> hold(watch::g_lock);
        struct stat named {};
        ::stat(watch::g_name.c_str(), &named);
        watch::g_syncedFolders.push_back(named.st_ino);
    }
    return result;
}

namespace {

class PrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_screen = GetScreen();
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 800, 600});
    }
    void TearDown() override {
        watch::g_watching = false;
        watch::g_failChmod = 0;
        SetFileLengthLimit(0);
        SetScreen(m_screen);
    }

    // Prints pages of a line of text each into the file; EndDoc's answer, with the last
    // error it left in error.
    int PrintTo(const std::string& file, DWORD& error, int pages = 1) {
        PRINTER_CHOICE choice;
        choice.name = "PDF";
        choice.width = 200;
        choice.height = 100;
        choice.pdfFile = file;
        HDC dc = CreatePrinterDC(choice);
        EXPECT_TRUE(IsPrinterDC(dc));
        DOCINFOA info{sizeof(DOCINFOA), "Test", nullptr, nullptr, 0};
        EXPECT_GT(StartDocA(dc, &info), 0);
        for (int page = 0; page < pages; ++page) {
            EXPECT_GT(StartPage(dc), 0);
            const std::string text = "printed page " + std::to_string(page + 1);
            ExtTextOutA(dc, 10, 10, 0, nullptr, text.c_str(), UINT(text.size()), nullptr);
            EXPECT_GT(EndPage(dc), 0);
        }
        SetLastError(ERROR_SUCCESS);
        const int ended = EndDoc(dc);
        error = GetLastError();
        DeleteDC(dc);
        return ended;
    }

    // The names in the folder (the test's own by default), sorted.
    std::vector<std::string> Names(const std::string& folder = {}) const {
        std::vector<std::string> names;
        for (const auto& entry :
             std::filesystem::directory_iterator(folder.empty() ? m_folder.Path() : folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder m_folder;
    SCREEN_SETTINGS m_screen;
};

TEST_F(PrintTest, TheDocumentIsWrittenWholeUnderItsNameAndNothingBesideIt) {
    TempFolder::WriteText(m_folder / "report.pdf", "an older file");
    DWORD error = 0;
    EXPECT_EQ(PrintTo(m_folder / "report.pdf", error), 1);
    EXPECT_EQ(TempFolder::ReadText(m_folder / "report.pdf").substr(0, 5), "%PDF-");
    EXPECT_EQ(Names(), std::vector<std::string>{"report.pdf"});
}

TEST_F(PrintTest, AFileThatCannotBeWrittenEndsTheDocumentInFailureWithTheReason) {
    TempFolder::WriteText(m_folder / "plain", "a file, not a folder");
    std::filesystem::create_directory(m_folder / "folder");
    struct Case {
        std::string file;
        DWORD error;
    };
    const Case cases[] = {
        {m_folder / "missing/report.pdf", ERROR_PATH_NOT_FOUND}, // no such folder
        {m_folder / "plain/report.pdf", ERROR_PATH_NOT_FOUND},   // a file for a folder
        {m_folder / "folder", ERROR_ACCESS_DENIED},              // a folder for the file
        {"", ERROR_INVALID_NAME},                                // no name at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        DWORD error = 0;
        EXPECT_LE(PrintTo(c.file, error), 0);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(Names(), (std::vector<std::string>{"folder", "plain"}));
        EXPECT_TRUE(std::filesystem::is_empty(m_folder / "folder"));
    }
}

TEST_F(PrintTest, AFolderWithoutWritePermissionIsRefused) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop the superuser";
    std::filesystem::create_directory(m_folder / "locked");
    std::filesystem::permissions(m_folder / "locked", std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::owner_exec);
    DWORD error = 0;
    EXPECT_LE(PrintTo(m_folder / "locked/report.pdf", error), 0);
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);
    EXPECT_TRUE(std::filesystem::is_empty(m_folder / "locked"));
    std::filesystem::permissions(m_folder / "locked", std::filesystem::perms::owner_all);
}

TEST_F(PrintTest, ADiskThatFillsLeavesNoPartOfTheDocumentAndTheOlderFileAsItWas) {
    TempFolder::WriteText(m_folder / "report.pdf", "an older file");
    SetFileLengthLimit(100);
    DWORD error = 0;
    EXPECT_LE(PrintTo(m_folder / "report.pdf", error), 0);
    EXPECT_EQ(error, ERROR_DISK_FULL);
    SetFileLengthLimit(0);
    EXPECT_EQ(TempFolder::ReadText(m_folder / "report.pdf"), "an older file");
    EXPECT_EQ(Names(), std::vector<std::string>{"report.pdf"});
}

// A link is left a link, pointing at the printed file; a pipe with a reader (as a device)
// takes the document as it comes and stays a pipe.
TEST_F(PrintTest, ALinkOrAPipeIsWrittenThroughAndKeptAsItIs) {
    TempFolder::WriteText(m_folder / "real.pdf", "an older file");
    std::filesystem::create_symlink(m_folder / "real.pdf", m_folder / "link.pdf");
    DWORD error = 0;
    EXPECT_EQ(PrintTo(m_folder / "link.pdf", error), 1);
    EXPECT_TRUE(std::filesystem::is_symlink(m_folder / "link.pdf"));
    EXPECT_EQ(TempFolder::ReadText(m_folder / "real.pdf").substr(0, 5), "%PDF-");
    EXPECT_EQ(Names(), (std::vector<std::string>{"link.pdf", "real.pdf"}));

    const std::string pipe = m_folder / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The reader is there before the print; the pipe holds the whole of a small document.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(PrintTo(pipe, error), 1);
    std::string read;
    char buffer[4096];
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
        read.append(buffer, size_t(n));
    ::close(reader);
    EXPECT_EQ(read.substr(0, 5), "%PDF-");
    EXPECT_EQ(read.substr(read.size() - 6), "%%EOF\n");
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    EXPECT_EQ(Names(), (std::vector<std::string>{"link.pdf", "pipe", "real.pdf"}));
}

// A reader that goes away in the middle fails the print with the pipe's reason; the
// signal the system raises for it must not end a host that left it as it was.
TEST_F(PrintTest, APipeWhoseReaderGoesAwayFailsThePrintAndSparesTheHost) {
    struct sigaction before {};
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ASSERT_EQ(::sigaction(SIGPIPE, &standard, &before), 0);
    const std::string pipe = m_folder / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // A small pipe that a document of many pages overfills: the print waits on the reader.
    ::fcntl(reader, F_SETPIPE_SZ, 4096);
    std::thread readsALittle([reader] {
        char buffer[64];
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (::read(reader, buffer, sizeof buffer) <= 0 &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ::close(reader);
    });
    DWORD error = 0;
    const int ended = PrintTo(pipe, error, 200);
    readsALittle.join();
    EXPECT_EQ(ended, -1);
    EXPECT_EQ(error, ERROR_NO_DATA);
    char text[128] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, error, 0, text, sizeof text, nullptr);
    EXPECT_STREQ(text, "The pipe is being closed.\r\n");
    // Nothing left waiting, nothing left held back.
    sigset_t pending;
    sigset_t mask;
    ASSERT_EQ(::sigpending(&pending), 0);
    ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, nullptr, &mask), 0);
    EXPECT_EQ(::sigismember(&pending, SIGPIPE), 0);
    EXPECT_EQ(::sigismember(&mask, SIGPIPE), 0);
    ::sigaction(SIGPIPE, &before, nullptr);
}

// The file a name stands for gets the document: under the longest name the folder takes,
// at the end of links whose file is not there yet (made there, the links kept), and under
// every name a file has. Links that go round stand for no file.
TEST_F(PrintTest, TheFileANameStandsForIsPrintedWhateverItsNameAndLinks) {
    const std::string longName = std::string(246, 'n') + ".pdf";
    std::filesystem::create_directory(m_folder / "later");
    std::filesystem::create_symlink("later/new.pdf", m_folder / "link.pdf");
    std::filesystem::create_symlink("link.pdf", m_folder / "chain.pdf");
    TempFolder::WriteText(m_folder / "one.pdf", "an older file");
    std::filesystem::create_hard_link(m_folder / "one.pdf", m_folder / "two.pdf");
    struct Case {
        std::string name;    // printed to
        std::string printed; // where the document is then found
    } cases[] = {
        {longName, longName},           // a new file
        {longName, longName},           // printed over
        {"chain.pdf", "later/new.pdf"}, // two links, the file not there yet
        {"one.pdf", "two.pdf"},         // a file with a second name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DWORD error = 0;
        EXPECT_EQ(PrintTo(m_folder / c.name, error), 1);
        EXPECT_EQ(error, ERROR_SUCCESS);
        EXPECT_EQ(TempFolder::ReadText(m_folder / c.printed).substr(0, 5), "%PDF-");
    }
    // Links that go round name no file: nothing is printed, and they stay links.
    std::filesystem::create_symlink("round2.pdf", m_folder / "round1.pdf");
    std::filesystem::create_symlink("round1.pdf", m_folder / "round2.pdf");
    DWORD error = 0;
    EXPECT_LE(PrintTo(m_folder / "round1.pdf", error), 0);
    EXPECT_EQ(error, ERROR_CANT_RESOLVE_FILENAME);
    char text[256];
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, text, sizeof text, nullptr);
    EXPECT_EQ(std::string(text, length),
              "The name of the file cannot be resolved by the system.\r\n");
    for (const char* link : {"chain.pdf", "link.pdf", "round1.pdf", "round2.pdf"})
        EXPECT_TRUE(std::filesystem::is_symlink(m_folder / link)) << link;
    EXPECT_EQ(std::filesystem::hard_link_count(m_folder / "one.pdf"), 2u);
    EXPECT_TRUE(std::filesystem::equivalent(m_folder / "one.pdf", m_folder / "two.pdf"));
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"chain.pdf", "later", "link.pdf", longName, "one.pdf",
                                        "round1.pdf", "round2.pdf", "two.pdf"}));
    EXPECT_EQ(Names(m_folder / "later"), std::vector<std::string>{"new.pdf"});
}

// For the length of its life this thread reaches files as a user other than the
// superuser, where the tests run as the superuser, whom permission bits do not stop.
class AsAnotherUser {
public:
    static constexpr uid_t kUser = 65534;
    static constexpr gid_t kGroup = 65534;
    AsAnotherUser() {
        if (::geteuid() == 0) {
            ::setfsgid(kGroup);
            ::setfsuid(kUser);
        }
    }
    ~AsAnotherUser() {
        if (::geteuid() == 0) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
    }
    AsAnotherUser(const AsAnotherUser&) = delete;
    AsAnotherUser& operator=(const AsAnotherUser&) = delete;
};

// A file printed over keeps its owner, group and permissions. Where no new file can take
// its place, it is written where it is: its folder takes no new file, or its owner could
// not be kept by a new one. Written there or not at all, it is told.
TEST_F(PrintTest, AFileThatCannotBeReplacedIsWrittenWhereItIs) {
    const bool root = ::geteuid() == 0;
    std::filesystem::permissions(m_folder.Path(), std::filesystem::perms::owner_all |
                                                      std::filesystem::perms::group_read |
                                                      std::filesystem::perms::group_exec |
                                                      std::filesystem::perms::others_read |
                                                      std::filesystem::perms::others_exec);
    const uid_t user = root ? AsAnotherUser::kUser : ::geteuid();
    const gid_t group = root ? AsAnotherUser::kGroup : ::getegid();
    struct Case {
        const char* name;
        uid_t owner;   // of the file
        gid_t group;   // of the file
        mode_t mode;   // of the file
        mode_t folder; // the folder's permissions
        bool another;  // printed as another user than the superuser
        DWORD error;   // what printing ends with
    } cases[] = {
        {"kept", user, group, 0640, 0755, false, ERROR_SUCCESS},
        {"locked", user, group, 0640, 0555, true, ERROR_SUCCESS},
        {"read-only", user, group, 0440, 0555, true, ERROR_ACCESS_DENIED},
        {"others'", 0, 0, 0666, 0777, true, ERROR_SUCCESS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!root && c.owner != user)
            continue; // only the superuser gives a file away
        const std::string folder = m_folder / c.name;
        const std::string file = folder + "/report.pdf";
        std::filesystem::create_directory(folder);
        TempFolder::WriteText(file, "an older file");
        ASSERT_EQ(::chown(folder.c_str(), user, group), 0);
        ASSERT_EQ(::chown(file.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.folder), 0);
        DWORD error = 0;
        if (c.another) {
            AsAnotherUser another;
            EXPECT_EQ(PrintTo(file, error), c.error == ERROR_SUCCESS ? 1 : -1);
        } else {
            EXPECT_EQ(PrintTo(file, error), c.error == ERROR_SUCCESS ? 1 : -1);
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(TempFolder::ReadText(file).substr(0, 5),
                  c.error == ERROR_SUCCESS ? "%PDF-" : "an ol");
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_uid, c.owner);
        EXPECT_EQ(after.st_gid, c.group);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(Names(folder), std::vector<std::string>{"report.pdf"});
        ::chmod(folder.c_str(), 0755);
    }
}

// An older file's bytes, of every value, to be found whole after a print that fails.
std::vector<unsigned char> OlderBytes() {
    std::vector<unsigned char> bytes(3000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + i / 256);
    return bytes;
}

// A document that needs more room than the older file took, on a disk that has no more:
// whichever way the file is written, the print fails for want of space and leaves the
// older file as it was and nothing beside it; given room again, the same print writes the
// document whole, and a shorter one after it leaves nothing of the longer. On a real small
// disk where one can be mounted, and under the file layer's length limit.
TEST_F(PrintTest, APrintThatFindsNoRoomLeavesTheOlderFileAsItWas) {
    const bool root = ::geteuid() == 0;
    const uid_t user = root ? AsAnotherUser::kUser : ::geteuid();
    const gid_t group = root ? AsAnotherUser::kGroup : ::getegid();
    const std::vector<unsigned char> older = OlderBytes();
    std::filesystem::permissions(m_folder.Path(), std::filesystem::perms(0755));
    constexpr int kPages = 30; // a document of several of the disk's pages
    enum class Way { Replaced, SecondName, LockedFolder, OwnerNotKept, NoNameLeft };
    const struct Case {
        const char* name;
        Way way; // how the file is written
    } cases[] = {
        {"replaced by a new file", Way::Replaced},
        {"with a second name", Way::SecondName},
        {"in a folder that takes no new file", Way::LockedFolder},
        {"with an owner a new file cannot keep", Way::OwnerNotKept},
        {"on a disk with no name left for a new file", Way::NoNameLeft},
    };
    bool mounted = true;
    for (const bool real : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (real ? " (small disk)" : " (length limit)"));
            if (!root && c.way == Way::OwnerNotKept)
                continue; // only the superuser gives a file away
            if (!real && c.way == Way::NoNameLeft)
                continue; // the limit leaves names
            // The disk's root, the case's folder, the file and the filler use every name.
            SmallDisk disk(1 << 20, c.way == Way::NoNameLeft ? 4 : 0);
            if (real && !disk.IsMounted()) {
                mounted = false;
                continue;
            }
            const std::string folder = real ? disk / "case" : m_folder / std::to_string(int(c.way));
            const std::string file = folder + "/report.pdf";
            std::filesystem::create_directory(folder);
            WriteAllBytes(file, older);
            if (c.way == Way::SecondName)
                std::filesystem::create_hard_link(file, folder + "/other.pdf");
            const uid_t owner = c.way == Way::OwnerNotKept ? 0 : user;
            const mode_t mode = c.way == Way::OwnerNotKept ? 0666 : 0640;
            ASSERT_EQ(::chown(folder.c_str(), user, group), 0);
            ASSERT_EQ(::chown(file.c_str(), owner, owner == 0 ? 0 : group), 0);
            ASSERT_EQ(::chmod(file.c_str(), mode), 0);
            ASSERT_EQ(::chmod(folder.c_str(), c.way == Way::LockedFolder ? 0555 : 0777), 0);
            const std::vector<std::string> names = Names(folder);
            auto print = [&](DWORD& error, int pages) {
                AsAnotherUser another;
                return PrintTo(file, error, pages);
            };
            auto kept = [&] {
                struct stat after {};
                ASSERT_EQ(::stat(file.c_str(), &after), 0);
                EXPECT_EQ(after.st_uid, owner);
                EXPECT_EQ(after.st_mode & 07777, mode);
                EXPECT_EQ(Names(folder), names);
            };
            if (real)
                disk.Fill();
            else
                SetFileLengthLimit(100);
            DWORD error = 0;
            EXPECT_EQ(print(error, kPages), -1);
            EXPECT_EQ(error, ERROR_DISK_FULL);
            EXPECT_EQ(ReadAllBytes(file), older);
            kept();

            disk.Empty();
            SetFileLengthLimit(0);
            for (const int pages : {kPages, 1}) {
                EXPECT_EQ(print(error, pages), 1);
                EXPECT_EQ(error, ERROR_SUCCESS);
                const std::string printed = TempFolder::ReadText(file);
                EXPECT_EQ(printed.substr(0, 5), "%PDF-");
                EXPECT_EQ(printed.substr(printed.size() - 6), "%%EOF\n");
                if (pages == kPages)
                    EXPECT_GT(printed.size(), 3 * 4096u);
                else
                    EXPECT_LT(printed.size(), 4096u);
                kept();
            }
            ::chmod(folder.c_str(), 0755);
        }
    }
    if (!mounted)
        GTEST_SKIP() << "no tmpfs could be mounted; the length limit stood in for it";
}

// A document is readable by its maker alone until it is whole in its new file, which then
// takes the older file's permissions, or a new file's; its new name is synced with its
// folder. Permissions that cannot be set fail the print and leave the older file.
TEST_F(PrintTest, ADocumentIsPrivateUntilWholeAndItsNameIsMadeToLast) {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    const std::string file = m_folder / "report.pdf";
    const struct Case {
        const char* name;
        bool older;  // an older file is printed over
        mode_t mode; // the file's permissions after
    } cases[] = {
        {"over an older file", true, 0644},
        {"a new file", false, 0666 & ~mask},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(file);
        if (c.older) {
            TempFolder::WriteText(file, "an older file");
            ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
        }
        watch::Start(file);
        DWORD error = 0;
        EXPECT_EQ(PrintTo(file, error), 1);
        watch::g_watching = false;
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(watch::g_chmods.size(), 1u);
        for (const watch::Chmod& chmod : watch::g_chmods) {
            EXPECT_EQ(chmod.before, 0600u);
            EXPECT_EQ(chmod.size, after.st_size);
        }
        EXPECT_NE(
            std::find(watch::g_syncedFolders.begin(), watch::g_syncedFolders.end(), after.st_ino),
            watch::g_syncedFolders.end());
    }

    TempFolder::WriteText(file, "an older file");
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    watch::g_failChmod = EPERM;
    watch::Start(file);
    DWORD error = 0;
    EXPECT_EQ(PrintTo(file, error), -1);
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);
    EXPECT_EQ(TempFolder::ReadText(file), "an older file");
    EXPECT_EQ(std::filesystem::status(m_folder / "report.pdf").permissions(),
              std::filesystem::perms(0644));
    EXPECT_EQ(Names(), std::vector<std::string>{"report.pdf"});
}

// A pipe nobody reads, a socket and a file marked read-only take no document: each is
// refused at once with the reason and left as it was.
TEST_F(PrintTest, WhatCannotTakeTheDocumentIsRefusedAtOnceAndLeftAsItWas) {
    const std::string pipe = m_folder / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string socket = m_folder / "socket";
    ASSERT_EQ(::mknod(socket.c_str(), S_IFSOCK | 0600, 0), 0);
    const std::string readOnly = m_folder / "read-only.pdf";
    WriteAllBytes(readOnly, OlderBytes());
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    const std::vector<std::string> names = Names();
    const struct Case {
        std::string file;
        DWORD error;
    } cases[] = {
        {pipe, ERROR_PIPE_NOT_CONNECTED},
        {socket, ERROR_ACCESS_DENIED},
        {readOnly, ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto printed = std::async(std::launch::async, [&] {
            DWORD error = 0;
            const int ended = PrintTo(c.file, error);
            return std::make_pair(ended, error);
        });
        int reader = -1;
        if (printed.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "still waiting";
            // A reader lets a print waiting for one go, so that the test ends.
            reader = ::open(c.file.c_str(), O_RDONLY | O_NONBLOCK);
        }
        const auto [ended, error] = printed.get();
        if (reader >= 0)
            ::close(reader);
        EXPECT_EQ(ended, -1);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(Names(), names);
    }
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    EXPECT_TRUE(std::filesystem::is_socket(socket));
    EXPECT_EQ(ReadAllBytes(readOnly), OlderBytes());
    EXPECT_EQ(std::filesystem::status(readOnly).permissions(), std::filesystem::perms(0444));
}

// The standard output taken for a file name reaches the pipe it is, not a file named
// after the pipe.
TEST_F(PrintTest, TheStandardOutputIsPrintedToWhenItIsAPipe) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::string read;
    std::thread reader([&] {
        char buffer[4096];
        for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
            read.append(buffer, size_t(n));
    });
    std::fflush(stdout);
    const int output = ::dup(1);
    ASSERT_GE(output, 0);
    ASSERT_EQ(::dup2(ends[1], 1), 1);
    ::close(ends[1]);
    DWORD error = 0;
    const int ended = PrintTo("/dev/stdout", error);
    ::dup2(output, 1); // the pipe's last writer goes: the reader sees its end
    ::close(output);
    reader.join();
    ::close(ends[0]);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(error, ERROR_SUCCESS);
    EXPECT_EQ(read.substr(0, 5), "%PDF-");
    EXPECT_EQ(Names(), std::vector<std::string>{});
}

// A file that cannot be renamed over (another file mounted on its name) is written where
// it is.
TEST_F(PrintTest, AFileMountedOnItsNameIsWrittenWhereItIs) {
    const std::string file = m_folder / "report.pdf";
    const std::string mounted = m_folder / "mounted.pdf";
    TempFolder::WriteText(file, "under the mount");
    TempFolder::WriteText(mounted, "an older file");
    if (::mount(mounted.c_str(), file.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "no file could be mounted on another";
    DWORD error = 0;
    EXPECT_EQ(PrintTo(file, error), 1);
    EXPECT_EQ(error, ERROR_SUCCESS);
    EXPECT_EQ(TempFolder::ReadText(file).substr(0, 5), "%PDF-");
    ::umount2(file.c_str(), MNT_DETACH);
    EXPECT_EQ(TempFolder::ReadText(mounted).substr(0, 5), "%PDF-");
    EXPECT_EQ(TempFolder::ReadText(file), "under the mount");
    EXPECT_EQ(Names(), (std::vector<std::string>{"mounted.pdf", "report.pdf"}));
}

// A file printed over keeps its extended attributes: a colleague given access by an access
// list keeps it.
TEST_F(PrintTest, AFilePrintedOverKeepsItsAccessListAndAttributes) {
    const std::string file = m_folder / "report.pdf";
    TempFolder::WriteText(file, "an older file");
    ASSERT_TRUE(GiveAttributes(file));
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    const std::string list = AttributeOf(file, "system.posix_acl_access");
    DWORD error = 0;
    EXPECT_EQ(PrintTo(file, error), 1);
    EXPECT_EQ(TempFolder::ReadText(file).substr(0, 5), "%PDF-");
    EXPECT_EQ(AttributeOf(file, "system.posix_acl_access"), list);
    EXPECT_EQ(AttributeOf(file, "user.note"), "kept");
    EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms(0640));
}

} // namespace
