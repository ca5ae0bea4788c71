/*
 * Exercises a Win32-style file API on a POSIX host: opening, sharing, reading, writing, seeking
 * and deleting, plus the storage and settings calls that take a file name. The tests pair a call's
 * return value with GetLastError, read soon after so that no later API call replaces it, and often
 * confirm the outcome on disk through std::filesystem or ReadAllBytes. Tables of cases drive the
 * broader tests, and each round resets the file or closes its handles so that rows stay
 * independent. Work that needs a second process, or that might hang, runs in a forked child or on
 * another thread, and the test waits for it before going on.
 */
#include "platform/File.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "platform/HostSettings.h"
#include "platform/LastError.h"
#include "platform/Profile.h"
#include "platform/StructuredStorage.h"
#include "support/TempFolder.h"

namespace {

using Bytes = std::vector<unsigned char>;

// GoogleTest builds a new fixture for each test, so no file carries over from one test to the
// next. Only the name is prepared here; the file appears when a test writes or opens it.
class FileTest : public ::testing::Test {
protected:
    // The default disposition makes the file if it is missing, so the sharing tests need no setup.
    // The caller must close the handle it gets.
    HANDLE Open(DWORD access, DWORD share, DWORD disposition = OPEN_ALWAYS) {
        return CreateFileA(m_path.c_str(), access, share, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    TempFolder m_folder;
    // Must stay below m_folder: members are initialized in declaration order and this one calls
    // into it.
    std::string m_path = m_folder.Path("file.bin");
};

constexpr DWORD kRead = GENERIC_READ;
constexpr DWORD kWrite = GENERIC_WRITE;
constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;
// Denies nothing to other handles, so when a second open with this mode meets a sharing violation,
// the first handle's mode is what refused it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

} // namespace

TEST_F(FileTest, DispositionsCreateOpenAndCutAsWin32Did) {
    struct Case {
        DWORD disposition;
        bool exists;
        // Checked on success too: both ALWAYS dispositions open an existing file yet report
        // ERROR_ALREADY_EXISTS, which is how a caller tells an opened file from a new one.
        DWORD error;    // after the call
        // An existing file starts with 5 bytes, so 5 means the contents were kept and 0 means the
        // file was made or cut.
        long sizeAfter; // -1: no file
        bool opens;
    };
    const Case cases[] = {
        {CREATE_NEW, false, ERROR_SUCCESS, 0, true},
        {CREATE_NEW, true, ERROR_FILE_EXISTS, 5, false},
        {CREATE_ALWAYS, false, ERROR_SUCCESS, 0, true},
        {CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, 0, true},
        {OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, -1, false},
        {OPEN_EXISTING, true, ERROR_SUCCESS, 5, true},
        {OPEN_ALWAYS, false, ERROR_SUCCESS, 0, true},
        {OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, 5, true},
        {TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, -1, false},
        {TRUNCATE_EXISTING, true, ERROR_SUCCESS, 0, true},
    };
    for (const Case& c : cases) {
        // Clears what the previous row left; failing because there is no file does no harm.
        std::remove(m_path.c_str());
        if (c.exists)
            WriteAllBytes(m_path, Bytes(5, 'x'));
        // A leftover value that no row expects. Without it, a successful open that forgot to set
        // ERROR_SUCCESS could pass on an old zero.
        SetLastError(12345);
        HANDLE file = Open(kReadWrite, 0, c.disposition);
        std::string label = "disposition " + std::to_string(c.disposition) +
                            (c.exists ? " on an existing file" : " on a missing file");
        EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens) << label;
        EXPECT_EQ(GetLastError(), c.error) << label;
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        // The access check keeps a missing file (-1) apart from an empty one (0).
        long size =
            access(m_path.c_str(), F_OK) == 0 ? static_cast<long>(ReadAllBytes(m_path).size()) : -1;
        EXPECT_EQ(size, c.sizeAfter) << label;
    }
}

TEST_F(FileTest, NamesTakeBackslashesAndRefuseDriveLetters) {
    std::filesystem::create_directory(m_folder.Path("sub"));
    // Only the last separator is a backslash, so the name mixes both kinds.
    std::string windowsName = m_folder.Path("sub") + "\\name.txt";
    HANDLE file = CreateFileA(windowsName.c_str(), kWrite, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    // Looked up with a forward slash: had the backslash been kept as an ordinary character, POSIX
    // would have made a file called "sub\name.txt" beside the folder instead of name.txt inside
    // it.
    EXPECT_TRUE(std::filesystem::exists(m_folder.Path("sub/name.txt")));

    struct Refused {
        std::string name;
        DWORD error;
    };
    // A missing folder on the way and a missing file in an existing folder must give different
    // errors. The drive letter is refused in either case, with or without a slash after the colon.
    const Refused refused[] = {
        {"C:\\Temp\\x.txt", ERROR_PATH_NOT_FOUND},
        {"c:x.txt", ERROR_PATH_NOT_FOUND},
        {"", ERROR_PATH_NOT_FOUND},
        {m_folder.Path("no-such-folder\\x.txt"), ERROR_PATH_NOT_FOUND},
        {m_folder.Path("missing.txt"), ERROR_FILE_NOT_FOUND},
        {m_folder.Path("sub"), ERROR_ACCESS_DENIED}, // a folder is no file
    };
    for (const Refused& r : refused) {
        EXPECT_EQ(CreateFileA(r.name.c_str(), kRead, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr),
                  INVALID_HANDLE_VALUE)
            << r.name;
        EXPECT_EQ(GetLastError(), r.error) << r.name;
    }
    EXPECT_TRUE(DeleteFileA(windowsName.c_str()));
    // The second delete fails because the first one really removed the file.
    EXPECT_FALSE(DeleteFileA(windowsName.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// Sharing is checked in both directions: each handle's access must be allowed by the other's share
// mode. In the third row the first handle allows writing, but the second shares only writing while
// the first already reads, so the second open is refused.
TEST_F(FileTest, ShareModesDecideWhetherASecondHandleOpens) {
    struct Case {
        DWORD firstAccess, firstShare, secondAccess, secondShare;
        bool opens;
    };
    const Case cases[] = {
        {kRead, FILE_SHARE_READ, kRead, FILE_SHARE_READ, true},
        {kRead, FILE_SHARE_READ, kWrite, kShareAll, false},     // first does not share writing
        {kRead, kShareAll, kWrite, FILE_SHARE_WRITE, false},    // second will not share reading
        {kReadWrite, kShareAll, kRead, FILE_SHARE_READ, false}, // second would deny the writer
        {kReadWrite, kShareAll, kReadWrite, kShareAll, true},
        {kWrite, FILE_SHARE_READ, kRead, kShareAll, true},
        {kWrite, FILE_SHARE_READ, kWrite, kShareAll, false},
        {kRead, 0, kRead, kShareAll, false},
        {0, 0, kReadWrite, 0, true}, // opens without data access take no part
    };
    for (const Case& c : cases) {
        HANDLE first = Open(c.firstAccess, c.firstShare);
        ASSERT_NE(first, INVALID_HANDLE_VALUE);
        HANDLE second = Open(c.secondAccess, c.secondShare);
        EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.opens)
            << std::hex << c.firstAccess << "/" << c.firstShare << " then " << c.secondAccess << "/"
            << c.secondShare;
        if (second != INVALID_HANDLE_VALUE)
            CloseHandle(second);
        else
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        // Closed in every round, or its share mode would decide the next row as well.
        CloseHandle(first);
    }
    // Once the refusing handle is closed, the file opens again.
    HANDLE exclusive = Open(kReadWrite, 0);
    EXPECT_EQ(Open(kRead, kShareAll), INVALID_HANDLE_VALUE);
    CloseHandle(exclusive);
    HANDLE later = Open(kRead, kShareAll);
    EXPECT_NE(later, INVALID_HANDLE_VALUE);
    CloseHandle(later);
}

TEST_F(FileTest, ARefusedCreateAlwaysLeavesTheDataAndDeleteNeedsShareDelete) {
    WriteAllBytes(m_path, Bytes(7, 'k'));
    HANDLE reader = Open(kRead, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // The share check has to come before the cut. If CREATE_ALWAYS emptied the file first and was
    // refused afterwards, the 7 bytes would be gone.
    EXPECT_EQ(Open(kWrite, kShareAll, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(ReadAllBytes(m_path).size(), 7u);
    // Deleting counts as an access of its own: the reader shares reading only, so the name cannot
    // be removed while it is open.
    EXPECT_FALSE(DeleteFileA(m_path.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    CloseHandle(reader);

    HANDLE sharing = Open(kRead, kShareAll, OPEN_EXISTING);
    EXPECT_TRUE(DeleteFileA(m_path.c_str()));
    CloseHandle(sharing);
    // Checked after the close because under Win32 rules a deleted file may keep its name until the
    // last handle to it is closed.
    EXPECT_FALSE(std::filesystem::exists(m_path));
}

// Two pipes keep the processes in step: the child reports on ready once it has tried its open,
// then holds the handle until a byte arrives on release.
TEST_F(FileTest, ShareModesHoldAcrossProcesses) {
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        HANDLE held = Open(kReadWrite, 0);
        // Tells the parent whether the open worked, then blocks with the handle still open. The
        // (void)! quiets the unused-result warning on write and read.
        char c = held != INVALID_HANDLE_VALUE ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        (void)!read(release[0], &c, 1);
        // Ends without running destructors, which would otherwise let the child clean up the
        // fixture it shares with the parent. The handle is not closed first, so the end of the
        // process is what gives up the hold.
        _exit(0);
    }
    char c = 0;
    // Blocks until the child has reported, so the open below cannot run before the file is held.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    EXPECT_EQ(Open(kRead, kShareAll), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    ASSERT_EQ(write(release[1], &c, 1), 1);
    int status = 0;
    // The child must be gone before the file is opened again; until then its hold may still stand.
    waitpid(child, &status, 0);
    HANDLE after = Open(kRead, kShareAll);
    EXPECT_NE(after, INVALID_HANDLE_VALUE);
    CloseHandle(after);
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        close(fd);
}

// A write at an offset leaves the handle's position, fills a gap past the end with zeros,
// and is refused on a read-only handle and past the test length limit, writing nothing.
TEST_F(FileTest, WriteAtAnOffsetLeavesThePosition) {
    HANDLE file = Open(kReadWrite, 0, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(file, "0123456789", 10, &done, nullptr));
    EXPECT_EQ(SetFilePointer(file, 2, nullptr, FILE_BEGIN), 2u);
    EXPECT_TRUE(WriteFileAt(file, 6, "ab", 2));
    // The file is 10 bytes long, so writing at 12 leaves bytes 10 and 11 as the gap and makes the
    // length 13.
    EXPECT_TRUE(WriteFileAt(file, 12, "z", 1));
    // A move of zero from the current position only reports it: still 2 after both writes.
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 2u);
    SetFileLengthLimit(12);
    // Two bytes at 11 would end at 13, past the limit of 12. The write is refused whole: byte 11
    // lies below the limit, yet it still reads as zero further down.
    EXPECT_FALSE(WriteFileAt(file, 11, "yy", 2));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    // The limit is set without naming a handle, so it is put back before other writes can run into
    // it.
    SetFileLengthLimit(0);
    char buffer[16] = {};
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_BEGIN), 0u);
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &done, nullptr));
    // The explicit length of 13 keeps the two zero bytes in the expected string, which would
    // otherwise end at the first one.
    EXPECT_EQ(std::string(buffer, done), std::string("012345ab89\0\0z", 13));
    CloseHandle(file);

    HANDLE reader = Open(kRead, kShareAll, OPEN_EXISTING);
    EXPECT_FALSE(WriteFileAt(reader, 0, "x", 1));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(reader);
}

TEST_F(FileTest, ReadWriteAndPointerFollowWin32) {
    HANDLE file = Open(kReadWrite, 0, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    EXPECT_TRUE(WriteFile(file, "0123456789", 10, &done, nullptr));
    EXPECT_EQ(done, 10u);
    // 10 - 4 = 6, so the read of 8 below finds only 4 bytes and succeeds with a short count.
    EXPECT_EQ(SetFilePointer(file, -4, nullptr, FILE_END), 6u);
    char buffer[8] = {};
    EXPECT_TRUE(ReadFile(file, buffer, 8, &done, nullptr));
    EXPECT_EQ(done, 4u);
    EXPECT_EQ(std::string(buffer), "6789");
    EXPECT_TRUE(ReadFile(file, buffer, 8, &done, nullptr)); // at the end: success, nothing
    EXPECT_EQ(done, 0u);

    // The position is 10 after the reads, so -11 would lead to -1. The next move of -2 arrives at
    // 8, which shows that the refused one left the position alone.
    EXPECT_EQ(SetFilePointer(file, -11, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(SetFilePointer(file, -2, nullptr, FILE_CURRENT), 8u);

    // Beyond 4 GB only with the high part.
    LONG high = 1;
    // The two halves form one offset, 1 * 4294967296 + 5. The low half is returned and the high
    // half comes back through the pointer.
    EXPECT_EQ(SetFilePointer(file, 5, &high, FILE_BEGIN), 5u);
    EXPECT_EQ(high, 1);
    // Makes the current position the file's length, here growing it without a write; the same call
    // at position 3 below cuts it.
    EXPECT_TRUE(SetEndOfFile(file));
    DWORD sizeHigh = 0;
    EXPECT_EQ(GetFileSize(file, &sizeHigh), 5u);
    EXPECT_EQ(sizeHigh, 1u);
    // The end now lies beyond 32 bits and no high part was passed to receive the rest, so the move
    // fails instead of returning a shortened position.
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SetFilePointer(file, 3, nullptr, FILE_BEGIN), 3u);
    EXPECT_TRUE(SetEndOfFile(file));
    EXPECT_EQ(GetFileSize(file, &sizeHigh), 3u);
    // Was 1 from the earlier call, so 0 shows that the high half is written even when it is not
    // needed.
    EXPECT_EQ(sizeHigh, 0u);
    EXPECT_TRUE(FlushFileBuffers(file));
    CloseHandle(file);

    HANDLE reader = Open(kRead, kShareAll, OPEN_EXISTING);
    EXPECT_FALSE(WriteFile(reader, "x", 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(SetEndOfFile(reader));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(reader);
    HANDLE writer = Open(kWrite, kShareAll, OPEN_EXISTING);
    EXPECT_FALSE(ReadFile(writer, buffer, 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(writer);

    // The variable still holds the closed handle's value. Nothing is opened in between, so that
    // value cannot have been handed out again and must be recognized as invalid.
    EXPECT_FALSE(ReadFile(writer, buffer, 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetFileSize(writer, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// A pipe under a file's name with nobody at its other end keeps no reader or writer
// waiting: it reads as empty or is refused at once, and stays a pipe.
TEST_F(FileTest, APipeWithNobodyAtItsOtherEndKeepsNoOpenWaiting) {
    const std::string pipe = m_folder / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Widens one char at a time, which suits plain ASCII paths.
    const std::u16string widePipe(pipe.begin(), pipe.end());
    const struct Case {
        const char* name;
        std::function<void()> call; // checks its own answer
    } cases[] = {
        {"read through a handle",
         [&] {
             HANDLE file =
                 CreateFileA(pipe.c_str(), kRead, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
             ASSERT_NE(file, INVALID_HANDLE_VALUE);
             char buffer[8];
             // Starts at 1 so that the 0 expected below must have been stored by ReadFile.
             DWORD got = 1;
             EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &got, nullptr));
             EXPECT_EQ(got, 0u);
             CloseHandle(file);
         }},
        {"written through a handle",
         [&] {
             // Read-write needs its own check: on Linux a plain open of a fifo for both directions
             // succeeds without a partner, so passing it straight through would not refuse it.
             for (DWORD access : {kWrite, kReadWrite}) {
                 EXPECT_EQ(CreateFileA(pipe.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, 0,
                                       nullptr),
                           INVALID_HANDLE_VALUE);
                 EXPECT_EQ(GetLastError(), ERROR_PIPE_NOT_CONNECTED);
             }
         }},
        {"a story file",
         [&] {
             IStorage* storage = nullptr;
             EXPECT_NE(StgOpenStorage(widePipe.c_str(), nullptr,
                                      STGM_TRANSACTED | STGM_READ | STGM_SHARE_DENY_WRITE, nullptr,
                                      0, &storage),
                       S_OK);
             EXPECT_EQ(storage, nullptr);
         }},
        {"a settings value",
         [&] {
             char buffer[16];
             // 7 is the length of "default" without its ending zero: the pipe yields no key, so
             // the fallback is copied.
             EXPECT_EQ(
                 GetPrivateProfileStringA("s", "k", "default", buffer, sizeof buffer, pipe.c_str()),
                 7u);
             EXPECT_STREQ(buffer, "default");
             EXPECT_FALSE(WritePrivateProfileStringA("s", "k", "v", pipe.c_str()));
             EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The async policy forces a real thread. A deferred call would not start during wait_for,
        // which would then never report ready.
        auto done = std::async(std::launch::async, c.call);
        if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "still waiting";
            // Both ends at once let a waiting open go, so that the test ends.
            ::close(::open(pipe.c_str(), O_RDWR | O_NONBLOCK));
        }
        // Joins the call before the next case, and before the locals it captured by reference go
        // away.
        done.get();
        // A write that replaced the name with an ordinary file would be caught here.
        EXPECT_TRUE(std::filesystem::is_fifo(pipe));
    }
}

// A name that is a link to no file makes the file the link leads to, through every open and
// save that makes files; none keeps going round. Each runs in a child that a hang cannot
// keep from ending.
TEST_F(FileTest, ALinkToNoFileMakesTheFileItLeadsTo) {
    const std::string made = m_folder / "sub/made";
    std::filesystem::create_directory(m_folder / "sub");
    const struct Maker {
        const char* name;
        std::function<bool(const std::string&)> make; // true where it made the file
    } makers[] = {
        {"an open that creates always",
         [](const std::string& link) {
             HANDLE file =
                 CreateFileA(link.c_str(), kReadWrite, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
             // ERROR_SUCCESS, not ERROR_ALREADY_EXISTS, shows that this open made the file and did
             // not find one.
             const bool made = file != INVALID_HANDLE_VALUE && GetLastError() == ERROR_SUCCESS;
             CloseHandle(file);
             return made;
         }},
        {"an open that opens always",
         [](const std::string& link) {
             HANDLE file = CreateFileA(link.c_str(), kRead, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
             const bool made = file != INVALID_HANDLE_VALUE && GetLastError() == ERROR_SUCCESS;
             CloseHandle(file);
             return made;
         }},
        {"a story file",
         [](const std::string& link) {
             const std::u16string wide(link.begin(), link.end());
             IStorage* storage = nullptr;
             const bool made = StgCreateDocfile(wide.c_str(),
                                                STGM_TRANSACTED | STGM_READWRITE |
                                                    STGM_SHARE_EXCLUSIVE | STGM_CREATE,
                                                0, &storage) == S_OK;
             if (storage)
                 storage->Release();
             return made;
         }},
        {"a replacement",
         [](const std::string& link) {
             HANDLE file = CreateReplacementFileA(link.c_str(), kWrite, 0);
             // The commit runs only on a valid handle and comes before the close.
             const bool made = file != INVALID_HANDLE_VALUE && CommitReplacementFile(file);
             CloseHandle(file);
             return made;
         }},
        {"a settings value",
         [](const std::string& link) {
             return WritePrivateProfileStringA("s", "k", "v", link.c_str()) != FALSE;
         }},
    };
    const struct Shape {
        const char* name;
        // A relative target is resolved from the folder holding the link, so "sub/made" leads to
        // the same file as the full path. The chain goes from m_path to second, then through sub
        // and back out of it, which works only because sub exists.
        std::vector<std::pair<std::string, std::string>> links; // name, what it leads to
    } shapes[] = {
        {"relative", {{m_path, "sub/made"}}},
        {"full", {{m_path, made}}},
        {"a chain", {{m_path, "second"}, {m_folder / "second", "sub/../sub/made"}}},
    };
    for (const Maker& maker : makers) {
        for (const Shape& shape : shapes) {
            SCOPED_TRACE(std::string(maker.name) + " through a " + shape.name + " link");
            for (const auto& [link, to] : shape.links) {
                // Removes the link itself, not what it leads to, so the name is free for the next
                // shape.
                std::filesystem::remove(link);
                std::filesystem::create_symlink(to, link);
            }
            // Leaves the links leading nowhere again, since the previous round made this file.
            std::filesystem::remove(made);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            // The alarm's signal ends the child if the call keeps going round; otherwise the exit
            // code carries the answer, 0 for made.
            if (child == 0) {
                ::alarm(10);
                ::_exit(maker.make(m_path) ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            // Comes before WEXITSTATUS, which means something only for a child that exited by
            // itself.
            ASSERT_FALSE(WIFSIGNALED(status)) << "still going round after 10 seconds";
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_TRUE(std::filesystem::is_regular_file(made));
            // The file must appear at the far end with the link intact. A replacement that renamed
            // its new file over m_path would turn the link into an ordinary file and fail here.
            EXPECT_TRUE(std::filesystem::is_symlink(m_path));
        }
    }
}
