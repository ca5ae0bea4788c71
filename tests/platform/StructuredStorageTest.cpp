/*
 * Checks two promises of the storage layer: an open storage holds its file against other opens as
 * a file handle with the same access and sharing would, and a commit either puts a whole new file
 * behind the name or leaves the old one. The fixture commits a stream "Data" holding "first", then
 * lets go of the file, so a test starts with no hold on it. Tests open that file or one of their
 * own, rewrite "Data", commit, release the storage and read the stream back through a fresh open.
 * CreateFileError looks at the same file from the file layer's side while a storage holds it.
 * Order matters: an exclusive storage has to be released before the test can open the file again.
 */
#include "platform/StructuredStorage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/File.h"
#include "platform/HostSettings.h"
#include "platform/LastError.h"
#include "support/FileAttributes.h"
#include "support/KillDuringSave.h"
#include "support/NamelessFiles.h"
#include "support/SmallDisk.h"
#include "support/TempFolder.h"

namespace {

// Changes made through a storage opened with this flag wait for Commit, which is what the tests
// are about.
constexpr DWORD kRoot = STGM_TRANSACTED;
constexpr DWORD kExclusiveWrite = kRoot | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Widens byte by byte, which gives the right UTF-16 for ASCII paths and no others.
std::u16string Wide(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// Lets StoragePtr give up its reference by Release instead of delete. unique_ptr does not call
// this for a null pointer, so an empty StoragePtr needs no check.
struct StorageReleaser {
    void operator()(IStorage* storage) const { storage->Release(); }
};
using StoragePtr = std::unique_ptr<IStorage, StorageReleaser>;

class StructuredStorageTest : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running. The storage must be released at
    // the end, since it was opened exclusively and would refuse the opens of the tests.
    void SetUp() override {
        IStorage* storage = nullptr;
        ASSERT_EQ(StgCreateDocfile(m_name.c_str(), kExclusiveWrite | STGM_CREATE, 0, &storage),
                  S_OK);
        WriteStream(storage, u"Data", "first");
        ASSERT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
        storage->Release();
    }

    // The storage that out held before is released only after the new open has been tried, so a
    // caller that reuses a pointer must reset it first or the open meets the caller's own hold.
    // When the open yields no storage, out ends up empty.
    HRESULT Open(DWORD mode, StoragePtr& out) {
        IStorage* storage = nullptr;
        HRESULT hr = StgOpenStorage(m_name.c_str(), nullptr, mode, nullptr, 0, &storage);
        out.reset(storage);
        return hr;
    }

    // Whether CreateFileA refuses the open, with the error it leaves.
    DWORD CreateFileError(DWORD access, DWORD share) {
        // OPEN_EXISTING keeps the probe from creating or emptying the file, and a handle that does
        // open is closed at once, so the probe leaves no hold for the next step.
        HANDLE file =
            CreateFileA(m_path.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return GetLastError();
        CloseHandle(file);
        return ERROR_SUCCESS;
    }

    // STGM_CREATE replaces a stream of that name, so a shorter text leaves no tail of the longer
    // one. The change reaches the file at the next Commit. The function returns void because
    // ASSERT_EQ needs that; a failed assertion ends this function but not its caller.
    static void WriteStream(IStorage* storage, const WCHAR* name, const std::string& text) {
        IStream* stream = nullptr;
        ASSERT_EQ(storage->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                        0, 0, &stream),
                  S_OK);
        ULONG written = 0;
        EXPECT_EQ(stream->Write(text.data(), ULONG(text.size()), &written), S_OK);
        stream->Release();
    }

    // Gives back at most 64 bytes, enough for the short texts used with it; longer streams are
    // read by WholeStream.
    static std::string ReadStream(IStorage* storage, const WCHAR* name) {
        IStream* stream = nullptr;
        if (storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream) !=
            S_OK)
            return "(none)";
        char buffer[64] = {};
        ULONG got = 0;
        stream->Read(buffer, sizeof buffer, &got);
        stream->Release();
        return std::string(buffer, got);
    }

    // The order of these three members matters: members are initialised as declared, m_path is
    // made from m_folder and m_name from m_path.
    TempFolder m_folder;
    std::string m_path = m_folder.Path("store.ole");
    std::u16string m_name = Wide(m_path);
};

TEST_F(StructuredStorageTest, SecondExclusiveOpenFailsAsSecondExclusiveCreateFileDoes) {
    // The yardstick: two file handles that share nothing. The first is closed before the storage
    // part, or it would refuse the storage as well.
    HANDLE first = CreateFileA(m_path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateFileError(GENERIC_READ | GENERIC_WRITE, 0), ERROR_SHARING_VIOLATION);
    CloseHandle(first);

    StoragePtr storage;
    ASSERT_EQ(Open(kExclusiveWrite, storage), S_OK);
    StoragePtr second;
    HRESULT hr = Open(kExclusiveWrite, second);
    EXPECT_EQ(hr, STG_E_SHAREVIOLATION);
    // STG_E_SHAREVIOLATION is 0x80030020; its low word 0x20 is 32, the value of
    // ERROR_SHARING_VIOLATION.
    EXPECT_EQ(DWORD(hr) & 0xFFFF, ERROR_SHARING_VIOLATION); // the storage form of the same code
    EXPECT_FALSE(second);
    // Asking for little and denying nothing does not help: the refusal comes from what the first
    // storage denies.
    EXPECT_EQ(Open(kRoot | STGM_READ | STGM_SHARE_DENY_NONE, second), STG_E_SHAREVIOLATION);

    // The new file a commit puts in place is held as the old one was.
    WriteStream(storage.get(), u"Data", "second");
    ASSERT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
    EXPECT_EQ(Open(kExclusiveWrite, second), STG_E_SHAREVIOLATION);
    EXPECT_EQ(CreateFileError(GENERIC_READ, kShareAll), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(StgIsStorageFile(m_name.c_str()), S_OK); // a look at the header is no open

    // Once the holder is gone the same open succeeds, and what it reads is the committed text.
    storage.reset();
    ASSERT_EQ(Open(kExclusiveWrite, second), S_OK);
    EXPECT_EQ(ReadStream(second.get(), u"Data"), "second");
}

// Each storage mode against a plain open of the layer, before and after a commit.
TEST_F(StructuredStorageTest, StorageShareModesMeetCreateFileAsFileHandlesDo) {
    // A storage mode, the access and share flags of a CreateFileA call, and the error that call
    // should leave while the storage is open. ERROR_SUCCESS means that the two can be open
    // together.
    struct Case {
        DWORD mode;
        DWORD access;
        DWORD share;
        DWORD error;
    };
    constexpr DWORD kRead = GENERIC_READ;
    constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;
    // Two opens agree when the access of each is within what the other shares. Take the
    // read-write, deny-none row against a reader with FILE_SHARE_READ: the storage lets the reader
    // in, but the reader does not share writing, which the storage already has, so the result is a
    // violation. With STGM_SHARE_DENY_READ a plain reader is refused while a GENERIC_WRITE open
    // that shares everything passes.
    const Case cases[] = {
        {kExclusiveWrite, kRead, kShareAll, ERROR_SHARING_VIOLATION},
        {kExclusiveWrite, kReadWrite, 0, ERROR_SHARING_VIOLATION},
        {kRoot | STGM_READ | STGM_SHARE_EXCLUSIVE, kRead, kShareAll, ERROR_SHARING_VIOLATION},
        {kRoot | STGM_READ | STGM_SHARE_DENY_WRITE, kRead, kShareAll, ERROR_SUCCESS},
        {kRoot | STGM_READ | STGM_SHARE_DENY_WRITE, kRead, FILE_SHARE_READ, ERROR_SUCCESS},
        {kRoot | STGM_READ | STGM_SHARE_DENY_WRITE, kReadWrite, kShareAll, ERROR_SHARING_VIOLATION},
        {kRoot | STGM_READ | STGM_SHARE_DENY_NONE, kRead, 0, ERROR_SHARING_VIOLATION},
        {kRoot | STGM_READ, kReadWrite, kShareAll, ERROR_SUCCESS}, // no share flag: deny none
        {kRoot | STGM_READWRITE | STGM_SHARE_DENY_NONE, kReadWrite, kShareAll, ERROR_SUCCESS},
        {kRoot | STGM_READWRITE | STGM_SHARE_DENY_NONE, kRead, FILE_SHARE_READ,
         ERROR_SHARING_VIOLATION},
        {kRoot | STGM_READWRITE | STGM_SHARE_DENY_READ, kRead, kShareAll, ERROR_SHARING_VIOLATION},
        {kRoot | STGM_READWRITE | STGM_SHARE_DENY_READ, GENERIC_WRITE, kShareAll, ERROR_SUCCESS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mode << " " << c.access << " " << c.share);
        StoragePtr storage;
        ASSERT_EQ(Open(c.mode, storage), S_OK);
        EXPECT_EQ(CreateFileError(c.access, c.share), c.error);
        // STGM_READ is 0 and cannot be tested as a bit, so the write bits pick out the modes that
        // can commit. The second probe shows that the replaced file is held with the same sharing.
        if (c.mode & (STGM_WRITE | STGM_READWRITE)) {
            ASSERT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
            EXPECT_EQ(CreateFileError(c.access, c.share), c.error) << "after the commit";
        }
        // The other way round: a storage meets the file handle's share mode.
        storage.reset();
        // The rule is symmetric, so the same expected result serves with the file handle opened
        // first. The storage had to go before this, or rows that expect a violation would fail to
        // open the file at all.
        HANDLE file =
            CreateFileA(m_path.c_str(), c.access, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        EXPECT_EQ(Open(c.mode, storage), c.error == ERROR_SUCCESS ? S_OK : STG_E_SHAREVIOLATION);
        storage.reset();
        CloseHandle(file);
    }
}

TEST_F(StructuredStorageTest, ReadersShareWhatTheyLeaveShared) {
    StoragePtr first;
    StoragePtr second;
    StoragePtr writer;
    ASSERT_EQ(Open(kRoot | STGM_READ | STGM_SHARE_DENY_WRITE, first), S_OK);
    ASSERT_EQ(Open(kRoot | STGM_READ | STGM_SHARE_DENY_WRITE, second), S_OK);
    EXPECT_EQ(ReadStream(second.get(), u"Data"), "first");
    // The writer denies nothing itself; it is refused because both readers deny writing.
    EXPECT_EQ(Open(kRoot | STGM_READWRITE | STGM_SHARE_DENY_NONE, writer), STG_E_SHAREVIOLATION);
    // Nor may a new storage replace the file while it is held.
    IStorage* created = nullptr;
    EXPECT_EQ(StgCreateDocfile(m_name.c_str(), kExclusiveWrite | STGM_CREATE, 0, &created),
              STG_E_SHAREVIOLATION);
    EXPECT_EQ(created, nullptr);
    // Either reader alone would still keep the writer out, so both have to go.
    first.reset();
    second.reset();
    EXPECT_EQ(Open(kRoot | STGM_READWRITE | STGM_SHARE_DENY_NONE, writer), S_OK);
}

TEST_F(StructuredStorageTest, HeldFileCannotBeDeleted) {
    StoragePtr storage;
    // Deny none shares reading and writing, yet the deletion below is still refused until the
    // storage is released.
    ASSERT_EQ(Open(kRoot | STGM_READ | STGM_SHARE_DENY_NONE, storage), S_OK);
    EXPECT_FALSE(DeleteFileA(m_path.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    storage.reset();
    EXPECT_TRUE(DeleteFileA(m_path.c_str()));
}

// A refused or failed open holds nothing.
TEST_F(StructuredStorageTest, FailedOpensLeaveNoHold) {
    TempFolder::WriteText(m_path, "plain text, long enough to hold a header of eight bytes");
    StoragePtr storage;
    EXPECT_EQ(Open(kExclusiveWrite, storage), HRESULT(0x800300FBu)); // not a compound file
    // The probe asks for full access and shares nothing, so a hold of any kind left by the failed
    // open would show.
    EXPECT_EQ(CreateFileError(GENERIC_READ | GENERIC_WRITE, 0), ERROR_SUCCESS);
    EXPECT_EQ(Open(kRoot | STGM_READ | 0x50, storage), HRESULT(0x800300FFu)); // no such share

    std::string missing = m_folder.Path("missing.ole");
    // Stays null through both failing calls, which the last check confirms; there is then nothing
    // to release.
    IStorage* raw = nullptr;
    EXPECT_EQ(StgOpenStorage(Wide(missing).c_str(), nullptr, kExclusiveWrite, nullptr, 0, &raw),
              STG_E_FILENOTFOUND);
    std::string noFolder = m_folder.Path("none/store.ole");
    EXPECT_EQ(StgCreateDocfile(Wide(noFolder).c_str(), kExclusiveWrite | STGM_CREATE, 0, &raw),
              HRESULT(0x80030003u)); // the path's folder is missing
    EXPECT_EQ(raw, nullptr);
}

// A commit replaces the file: its permissions and a link to it stay, no file of the
// commit's own is left, and the name keeps leading to what the storage holds.
TEST_F(StructuredStorageTest, CommitReplacesTheFileBehindItsName) {
    ASSERT_EQ(::chmod(m_path.c_str(), 0640), 0);
    std::string link = m_folder.Path("link.ole");
    ASSERT_EQ(::symlink(m_path.c_str(), link.c_str()), 0);
    IStorage* raw = nullptr;
    ASSERT_EQ(StgOpenStorage(Wide(link).c_str(), nullptr, kExclusiveWrite, nullptr, 0, &raw), S_OK);
    StoragePtr storage(raw);
    WriteStream(storage.get(), u"Data", "through the link");
    ASSERT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
    // The second commit starts from a file that the first has already replaced, so the link, the
    // permissions and the hold must survive a repeat.
    ASSERT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
    // The storage was opened through the link, but the hold is met under the file's real name too.
    EXPECT_EQ(CreateFileError(GENERIC_READ, kShareAll), ERROR_SHARING_VIOLATION);
    storage.reset();

    struct stat info;
    // lstat looks at the link itself. Had the commit put its new file in the link's place, this
    // would find a regular file.
    ASSERT_EQ(::lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(::stat(m_path.c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives names in no fixed order.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"link.ole", "store.ole"}));
    ASSERT_EQ(Open(kRoot | STGM_READ | STGM_SHARE_DENY_WRITE, storage), S_OK);
    EXPECT_EQ(ReadStream(storage.get(), u"Data"), "through the link");
}

// The whole of a stream, or "(none)".
std::string WholeStream(IStorage* storage, const WCHAR* name) {
    IStream* stream = nullptr;
    if (storage->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream) != S_OK)
        return "(none)";
    std::string text;
    char buffer[4096];
    for (ULONG got = 0; stream->Read(buffer, sizeof buffer, &got) == S_OK && got > 0;)
        text.append(buffer, got);
    stream->Release();
    return text;
}

// A commit that finds no room fails as the medium's being full and leaves the file as it
// was and nothing beside it: on a real small disk where one can be mounted, and under the
// file layer's length limit.
TEST_F(StructuredStorageTest, ACommitThatFindsNoRoomLeavesTheFileAsItWas) {
    // Remembered rather than acted on in the loop, so that the skip is reported only after the
    // length limit pass has run.
    bool mounted = true;
    for (const bool real : {false, true}) {
        SCOPED_TRACE(real ? "small disk" : "length limit");
        SmallDisk disk(256 << 10);
        if (real && !disk.IsMounted()) {
            mounted = false;
            continue;
        }
        const std::string folder = real ? disk / "" : m_folder / "limited";
        std::filesystem::create_directories(folder);
        const std::string path = folder + "/store.ole";
        std::filesystem::copy_file(m_path, path);
        // Kept byte for byte, to show below that the failed commit did not touch the file.
        const std::vector<unsigned char> before = ReadAllBytes(path);
        IStorage* raw = nullptr;
        ASSERT_EQ(StgOpenStorage(Wide(path).c_str(), nullptr, kExclusiveWrite, nullptr, 0, &raw),
                  S_OK);
        StoragePtr storage(raw);
        WriteStream(storage.get(), u"Data", std::string(100000, 'b'));
        // Room is taken away only now, after the storage is open and the stream written, so that
        // the commit is the step that fails. The limit is the old file's length, far below the
        // 100000 bytes the new one must carry.
        if (real)
            disk.Fill();
        else
            SetFileLengthLimit(before.size());
        EXPECT_EQ(storage->Commit(STGC_DEFAULT), STG_E_MEDIUMFULL);
        // Both limits are lifted in both passes before anything else is checked, since the retry
        // below needs the room.
        disk.Empty();
        SetFileLengthLimit(0);
        EXPECT_EQ(ReadAllBytes(path), before);
        EXPECT_EQ(SmallDisk::NamesIn(folder), std::vector<std::string>{"store.ole"});
        // The stream is not written again: the failed commit must have kept the pending change for
        // this one to save.
        EXPECT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
        storage.reset();
        ASSERT_EQ(StgOpenStorage(Wide(path).c_str(), nullptr,
                                 kRoot | STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &raw),
                  S_OK);
        storage.reset(raw);
        EXPECT_EQ(WholeStream(storage.get(), u"Data"), std::string(100000, 'b'));
    }
    if (!mounted)
        GTEST_SKIP() << "no tmpfs could be mounted; the length limit stood in for it";
}

// A process killed at any moment of its commits leaves the file whole, as one commit or
// the next left it, and the next commit leaves nothing of it beside the file: where the
// file system makes nameless files and where it does not.
TEST_F(StructuredStorageTest, ACommitKilledAtAnyMomentLeavesAWholeFileAndNothingBehind) {
    constexpr int kRounds = 120;
    // The text names its own number and is filled to a length and with a letter that differ from
    // those of its neighbours, so a mix of two commits cannot pass for either. For n = 7 it is
    // "7-" and 40000 + 2 * 3000 = 46000 times 'h'.
    auto version = [](long n) {
        return std::to_string(n) + "-" +
               std::string(size_t(40000 + n % 5 * 3000), char('a' + n % 26));
    };
    SmallDisk disk(16 << 20); // where it can be had: a disk whose syncs cost nothing
    const std::string folder = disk.IsMounted() ? disk / "" : m_folder / "killed";
    std::filesystem::create_directories(folder);
    const std::u16string name = Wide(folder + "/store.ole");
    // Creates the file anew rather than opening it, and releases the storage on return, so the
    // child can open the file exclusively afterwards.
    auto commit = [&](long n) {
        IStorage* raw = nullptr;
        if (StgCreateDocfile(name.c_str(), kExclusiveWrite | STGM_CREATE, 0, &raw) != S_OK)
            return false;
        StoragePtr storage(raw);
        WriteStream(storage.get(), u"Data", version(n));
        return storage->Commit(STGC_DEFAULT) == S_OK;
    };
    // Version 0 gives the first round a whole file to fall back on if the child dies before its
    // first commit.
    ASSERT_TRUE(commit(0));
    std::mt19937 random(57);
    const int watch = WatchFolder(folder.c_str());
    ASSERT_GE(watch, 0);
    long next = 1;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        std::unique_ptr<nameless::Refused> refused;
        // Odd rounds refuse nameless files, and rounds whose remainder by 4 is 2 or 3 pass the
        // folder watch to the kill. Together that makes four combinations of 30 rounds each. The
        // refusal is set up before the fork and lasts to the end of the round, so it covers the
        // child and the parent's own commit.
        if (round % 2 == 1)
            refused = std::make_unique<nameless::Refused>();
        // Clears what the parent's last commit left in the watch, so that it is not taken for the
        // child's doing.
        DrainWatch(watch);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child must not return into the test runner: it leaves by _exit if it cannot open the
        // file, and otherwise commits one version after another until it is killed.
        if (child == 0) {
            IStorage* raw = nullptr;
            if (StgOpenStorage(name.c_str(), nullptr, kExclusiveWrite, nullptr, 0, &raw) != S_OK)
                ::_exit(1);
            for (long n = next;; ++n) {
                WriteStream(raw, u"Data", version(n));
                raw->Commit(STGC_DEFAULT);
            }
        }
        KillDuringSave(child, round % 4 >= 2 ? watch : -1, random);

        IStorage* raw = nullptr;
        // Also shows that the killed child's exclusive hold went with it.
        ASSERT_EQ(StgOpenStorage(name.c_str(), nullptr, kRoot | STGM_READ | STGM_SHARE_DENY_WRITE,
                                 nullptr, 0, &raw),
                  S_OK);
        StoragePtr storage(raw);
        const std::string data = WholeStream(storage.get(), u"Data");
        storage.reset();
        // atol stops at the '-'. A missing stream reads as "(none)" and gives 0, which the
        // comparison with version(0) then refuses.
        const long n = std::atol(data.c_str());
        ASSERT_TRUE(data == version(n)) << "not a whole version";
        // next - 1 is the parent's last commit, the oldest state the file may be in. If the child
        // got as far as 4, the parent commits 5, the next child starts at 6 and the next round
        // accepts 5 or later.
        ASSERT_GE(n, next - 1);
        next = n + 1;
        ASSERT_TRUE(commit(next++));
        // Looked at only after the parent's commit, because the killed one may leave a file behind
        // until then.
        ASSERT_EQ(SmallDisk::NamesIn(folder), std::vector<std::string>{"store.ole"});
    }
    ::close(watch);
}

// A commit keeps the file's owner, group, permissions and extended attributes, its access
// list among them, and makes its new name last.
TEST_F(StructuredStorageTest, ACommitKeepsWhatTheFileHad) {
    // Only root can give a file to another user, so the test then picks ids unlike its own;
    // otherwise it sets the ids it already has and checks that they stay.
    const bool root = ::geteuid() == 0;
    const uid_t owner = root ? 65534 : ::geteuid();
    const gid_t group = root ? 65534 : ::getegid();
    ASSERT_EQ(::chown(m_path.c_str(), owner, group), 0);
    ASSERT_TRUE(GiveAttributes(m_path));
    ASSERT_EQ(::chmod(m_path.c_str(), 0640), 0);
    // Read after the chmod, which can change the mask entry of an access list; a copy taken
    // earlier might not match.
    const std::string list = AttributeOf(m_path, "system.posix_acl_access");
    StoragePtr storage;
    ASSERT_EQ(Open(kExclusiveWrite, storage), S_OK);
    WriteStream(storage.get(), u"Data", "second");
    ASSERT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
    storage.reset();
    struct stat after {};
    ASSERT_EQ(::stat(m_path.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, owner);
    EXPECT_EQ(after.st_gid, group);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(AttributeOf(m_path, "system.posix_acl_access"), list);
    EXPECT_EQ(AttributeOf(m_path, "user.note"), "kept");
}

} // namespace
