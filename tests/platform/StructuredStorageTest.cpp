#include "platform/StructuredStorage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/File.h"
#include "platform/LastError.h"
#include "support/TempFolder.h"

namespace {

constexpr DWORD kRoot = STGM_TRANSACTED;
constexpr DWORD kExclusiveWrite = kRoot | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::u16string Wide(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

struct StorageReleaser {
    void operator()(IStorage* storage) const { storage->Release(); }
};
using StoragePtr = std::unique_ptr<IStorage, StorageReleaser>;

class StructuredStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        IStorage* storage = nullptr;
        ASSERT_EQ(StgCreateDocfile(m_name.c_str(), kExclusiveWrite | STGM_CREATE, 0, &storage),
                  S_OK);
        WriteStream(storage, u"Data", "first");
        ASSERT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
        storage->Release();
    }

    HRESULT Open(DWORD mode, StoragePtr& out) {
        IStorage* storage = nullptr;
        HRESULT hr = StgOpenStorage(m_name.c_str(), nullptr, mode, nullptr, 0, &storage);
        out.reset(storage);
        return hr;
    }

    // Whether CreateFileA refuses the open, with the error it leaves.
    DWORD CreateFileError(DWORD access, DWORD share) {
        HANDLE file =
            CreateFileA(m_path.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return GetLastError();
        CloseHandle(file);
        return ERROR_SUCCESS;
    }

    static void WriteStream(IStorage* storage, const WCHAR* name, const std::string& text) {
        IStream* stream = nullptr;
        ASSERT_EQ(storage->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                        0, 0, &stream),
                  S_OK);
        ULONG written = 0;
        EXPECT_EQ(stream->Write(text.data(), ULONG(text.size()), &written), S_OK);
        stream->Release();
    }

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

    TempFolder m_folder;
    std::string m_path = m_folder.Path("store.ole");
    std::u16string m_name = Wide(m_path);
};

TEST_F(StructuredStorageTest, SecondExclusiveOpenFailsAsSecondExclusiveCreateFileDoes) {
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
    EXPECT_EQ(DWORD(hr) & 0xFFFF, ERROR_SHARING_VIOLATION); // the storage form of the same code
    EXPECT_FALSE(second);
    EXPECT_EQ(Open(kRoot | STGM_READ | STGM_SHARE_DENY_NONE, second), STG_E_SHAREVIOLATION);

    // The new file a commit puts in place is held as the old one was.
    WriteStream(storage.get(), u"Data", "second");
    ASSERT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
    EXPECT_EQ(Open(kExclusiveWrite, second), STG_E_SHAREVIOLATION);
    EXPECT_EQ(CreateFileError(GENERIC_READ, kShareAll), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(StgIsStorageFile(m_name.c_str()), S_OK); // a look at the header is no open

    storage.reset();
    ASSERT_EQ(Open(kExclusiveWrite, second), S_OK);
    EXPECT_EQ(ReadStream(second.get(), u"Data"), "second");
}

// Each storage mode against a plain open of the layer, before and after a commit.
TEST_F(StructuredStorageTest, StorageShareModesMeetCreateFileAsFileHandlesDo) {
    struct Case {
        DWORD mode;
        DWORD access;
        DWORD share;
        DWORD error;
    };
    constexpr DWORD kRead = GENERIC_READ;
    constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;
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
        if (c.mode & (STGM_WRITE | STGM_READWRITE)) {
            ASSERT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
            EXPECT_EQ(CreateFileError(c.access, c.share), c.error) << "after the commit";
        }
        // The other way round: a storage meets the file handle's share mode.
        storage.reset();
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
    EXPECT_EQ(Open(kRoot | STGM_READWRITE | STGM_SHARE_DENY_NONE, writer), STG_E_SHAREVIOLATION);
    // Nor may a new storage replace the file while it is held.
    IStorage* created = nullptr;
    EXPECT_EQ(StgCreateDocfile(m_name.c_str(), kExclusiveWrite | STGM_CREATE, 0, &created),
              STG_E_SHAREVIOLATION);
    EXPECT_EQ(created, nullptr);
    first.reset();
    second.reset();
    EXPECT_EQ(Open(kRoot | STGM_READWRITE | STGM_SHARE_DENY_NONE, writer), S_OK);
}

TEST_F(StructuredStorageTest, HeldFileCannotBeDeleted) {
    StoragePtr storage;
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
    EXPECT_EQ(CreateFileError(GENERIC_READ | GENERIC_WRITE, 0), ERROR_SUCCESS);
    EXPECT_EQ(Open(kRoot | STGM_READ | 0x50, storage), HRESULT(0x800300FFu)); // no such share

    std::string missing = m_folder.Path("missing.ole");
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
    ASSERT_EQ(storage->Commit(STGC_DEFAULT), S_OK);
    EXPECT_EQ(CreateFileError(GENERIC_READ, kShareAll), ERROR_SHARING_VIOLATION);
    storage.reset();

    struct stat info;
    ASSERT_EQ(::lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(::stat(m_path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"link.ole", "store.ole"}));
    ASSERT_EQ(Open(kRoot | STGM_READ | STGM_SHARE_DENY_WRITE, storage), S_OK);
    EXPECT_EQ(ReadStream(storage.get(), u"Data"), "through the link");
}

} // namespace
