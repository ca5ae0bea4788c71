/*
 * Offers a compound file as a storage whose whole content lives in memory. Opening decodes the
 * file's bytes into a tree of nodes, streams read and change the bytes of their node directly, and
 * Commit encodes the tree and puts a new file in place of the old one. What was not committed when
 * the root is released is lost. The root and its streams share a Root, whose flag makes reading,
 * writing, seeking and resizing fail with STG_E_REVERTED once the root is gone. The entry points
 * check name and mode before they touch the file, then give its handle to the root storage, which
 * closes it on every later way out.
 */
#include "platform/StructuredStorage.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Crt.h"
#include "platform/DriveMap.h"
#include "platform/File.h"
#include "platform/LastError.h"

#include "ole/CompoundFile.h"
#include "win32/FileObject.h"
#include "win32/LastErrorInternal.h"

using namespace platform_internal;

namespace {

constexpr DWORD kAccessMask = 0x3;
constexpr DWORD kShareMask = 0x70;
// CheckMode refuses a mode with any bit outside this set, so a flag that is not handled here fails
// openly and is not ignored.
constexpr DWORD kKnownModeBits = kAccessMask | kShareMask | STGM_CREATE | STGM_TRANSACTED;
constexpr DWORD STGTY_STORAGE = 1;
// Element names hold at most 31 units and none of these.
constexpr size_t kMaxName = 31;
constexpr char16_t kBadNameUnits[] = u"/\\:!";
// The most one file call moves, 1 MiB, which keeps each count within a DWORD however large the
// whole file is.
constexpr DWORD kChunk = 1u << 20;

using Name = StorageName;
using Node = StorageNode;

// What a root storage and its streams share: a stream of a released root is reverted.
struct Root {
    std::shared_ptr<Node> tree = std::make_shared<Node>();
    // Set by the root's Release and tested by the streams, which keep this object alive through
    // their own pointer to it.
    bool released = false;
};

// A class id in its stored form: the first three fields little-endian, the last eight
// bytes as they lie.
std::array<BYTE, 16> StoredClass(const GUID& id) {
    std::array<BYTE, 16> b{};
    // Shifting makes the result independent of the host's byte order: Data1 0x11223344 is stored
    // as 44 33 22 11.
    for (int i = 0; i < 4; ++i)
        b[size_t(i)] = BYTE(id.Data1 >> (8 * i));
    for (int i = 0; i < 2; ++i) {
        b[size_t(4 + i)] = BYTE(id.Data2 >> (8 * i));
        b[size_t(6 + i)] = BYTE(id.Data3 >> (8 * i));
    }
    std::copy(std::begin(id.Data4), std::end(id.Data4), b.begin() + 8);
    return b;
}

// The inverse of StoredClass: a class id passed through both comes back unchanged. The fields
// start at zero because the bytes are merged in with OR.
GUID ClassOf(const std::array<BYTE, 16>& b) {
    GUID id{};
    for (int i = 0; i < 4; ++i)
        id.Data1 |= DWORD(b[size_t(i)]) << (8 * i);
    for (int i = 0; i < 2; ++i) {
        id.Data2 = WORD(id.Data2 | (WORD(b[size_t(4 + i)]) << (8 * i)));
        id.Data3 = WORD(id.Data3 | (WORD(b[size_t(6 + i)]) << (8 * i)));
    }
    std::copy(b.begin() + 8, b.end(), std::begin(id.Data4));
    return id;
}

// Element names that differ only in case are the same element, so "DATA" finds "Data". Units are
// compared one by one, so the lengths have to agree first.
bool SameName(const Name& a, const Name& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (towupper(a[i]) != towupper(b[i]))
            return false;
    }
    return true;
}

// Length is counted in UTF-16 units without the terminator: 31 pass, 32 do not. out is already
// overwritten when the name is refused, so callers use it only on success.
HRESULT CheckName(const WCHAR* name, Name& out) {
    if (name == nullptr)
        return STG_E_INVALIDPOINTER;
    out = name;
    if (out.empty() || out.size() > kMaxName || out.find_first_of(kBadNameUnits) != Name::npos)
        return STG_E_INVALIDNAME;
    return S_OK;
}

// The storage result for a failed file call's last error; `otherwise` for the rest.
HRESULT ResultOfFileError(DWORD error, HRESULT otherwise) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
            return STG_E_FILENOTFOUND;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
            return STG_E_PATHNOTFOUND;
        case ERROR_ACCESS_DENIED:
            return STG_E_ACCESSDENIED;
        case ERROR_SHARING_VIOLATION:
            return STG_E_SHAREVIOLATION;
        case ERROR_DISK_FULL:
            return STG_E_MEDIUMFULL;
        default:
            return otherwise;
    }
}

// The file calls take 8-bit names in the ANSI code page; a name that does not convert
// exactly could only reach some other file.
HRESULT FileNameOf(const WCHAR* name, std::string& out) {
    if (name == nullptr)
        return STG_E_INVALIDPOINTER;
    if (*name == 0)
        return STG_E_INVALIDNAME;
    // With a length of -1 the size includes the terminator, so 1 means that nothing but the
    // terminator came out and 0 that the call failed.
    int size = WideCharToMultiByte(CP_ACP, 0, name, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return STG_E_INVALIDNAME;
    std::string text(size_t(size), '\0');
    BOOL lossy = FALSE;
    // The first zero has to be the terminator itself: "a.doc" gives size 6, and the zero must be
    // at index 5. lossy reports a character that was replaced by a default one.
    if (WideCharToMultiByte(CP_ACP, 0, name, -1, text.data(), size, nullptr, &lossy) != size ||
        lossy || text.find('\0') != size_t(size - 1))
        return STG_E_INVALIDNAME;
    // Drops the terminator the conversion wrote, as std::string keeps its own.
    text.resize(size_t(size - 1));
    out = std::move(text);
    return S_OK;
}

// The file a commit replaces: the one the name leads to now, links followed, so a later
// change of the working folder or of a link cannot send the commit elsewhere.
std::string CommitPathOf(const std::string& name) {
    // Call it once the file exists, because realpath resolves only what is there. If the name
    // cannot be mapped it is returned as given, and if the links cannot be resolved the mapped
    // path is used.
    std::string path;
    if (!MapPathName(name.c_str(), path))
        return name;
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

// Appends to bytes until a successful read returns nothing, which marks the end of the file. On
// failure bytes keeps what was read so far.
HRESULT ReadWholeFile(HANDLE file, std::vector<BYTE>& bytes) {
    std::vector<BYTE> chunk(kChunk);
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, chunk.data(), kChunk, &got, nullptr))
            return ResultOfFileError(GetLastError(), STG_E_READFAULT);
        if (got == 0)
            return S_OK;
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    }
}

// The descriptor still belongs to the file object, so it may be used only while the handle stays
// open. A handle that is no file object gives -1.
int DescriptorOf(HANDLE file) {
    std::shared_ptr<CFileObject> object = LookupKernelObjectAs<CFileObject>(file);
    return object ? object->m_fd : -1;
}

// A position over the bytes of a node in the shared tree; it has no buffer of its own, so a write
// is seen by the next Commit even while the stream is open. The first Release deletes it.
class CStorageStream : public IStream {
public:
    CStorageStream(std::shared_ptr<Root> root, std::shared_ptr<Node> node, bool writable)
        : m_root(std::move(root)), m_node(std::move(node)), m_writable(writable) {
        // Marks the element as taken: CreateStream and OpenStream refuse it until Release clears
        // the mark, so two streams never work on one node.
        m_node->open = true;
    }

    HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
        if (m_root->released)
            return STG_E_REVERTED;
        const auto& data = m_node->data;
        // Reading at the end succeeds with fewer bytes or none, so callers must look at the count:
        // with 10 bytes, position 8 and count 4, n is 2. The position is tested first because it
        // may lie past the end, where the unsigned subtraction would wrap.
        ULONG n = m_position >= data.size()
                      ? 0
                      : ULONG(std::min<ULONGLONG>(count, data.size() - m_position));
        if (n > 0)
            std::memcpy(buffer, data.data() + m_position, n);
        m_position += n;
        if (read != nullptr)
            *read = n;
        return S_OK;
    }

    HRESULT Write(const void* data, ULONG count, ULONG* written) override {
        if (m_root->released)
            return STG_E_REVERTED;
        if (!m_writable)
            return STG_E_ACCESSDENIED;
        // A write that would pass the limit is refused whole, with nothing stored and the position
        // unchanged. The sum is 64 bits wide, and a position that came from Seek is below 2^63, so
        // adding a 32-bit count cannot wrap.
        if (m_position + count > kMaxStorageStream)
            return STG_E_MEDIUMFULL;
        auto& bytes = m_node->data;
        // Also fills the gap after a seek past the end with zeros: size 4, position 10 and count 2
        // give size 12, with bytes 4 to 9 zero.
        if (m_position + count > bytes.size())
            bytes.resize(size_t(m_position + count));
        // memcpy must not be given a null pointer even for no bytes, and an empty write may come
        // with one.
        if (count > 0)
            std::memcpy(bytes.data() + m_position, data, count);
        m_position += count;
        if (written != nullptr)
            *written = count;
        return S_OK;
    }

    HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) override {
        if (m_root->released)
            return STG_E_REVERTED;
        LONGLONG base = 0;
        if (origin == STREAM_SEEK_CUR)
            base = LONGLONG(m_position);
        else if (origin == STREAM_SEEK_END)
            base = LONGLONG(m_node->data.size());
        else if (origin != STREAM_SEEK_SET)
            return STG_E_INVALIDFUNCTION;
        // The target may lie past the end, and the stream does not grow by that alone. A target
        // before the start is refused and the position stays: with 10 bytes, -3 from the end gives
        // 7 and -11 fails.
        LONGLONG target = base + move;
        if (target < 0)
            return STG_E_INVALIDFUNCTION;
        m_position = ULONGLONG(target);
        if (newPosition != nullptr)
            *newPosition = m_position;
        return S_OK;
    }

    HRESULT SetSize(ULONGLONG size) override {
        if (m_root->released)
            return STG_E_REVERTED;
        if (!m_writable)
            return STG_E_ACCESSDENIED;
        if (size > kMaxStorageStream)
            return STG_E_MEDIUMFULL;
        // Growth is filled with zeros. The position is not moved, so after a cut it may lie past
        // the end, where Read returns nothing.
        m_node->data.resize(size_t(size));
        return S_OK;
    }

    ULONG Release() override {
        // The node can outlive this stream in the root's tree, so the mark must be cleared for the
        // element to be opened again.
        m_node->open = false;
        delete this;
        return 0;
    }

private:
    std::shared_ptr<Root> m_root;
    std::shared_ptr<Node> m_node;
    bool m_writable;
    ULONGLONG m_position = 0;
};

// A root storage and the file handle it holds, which carries its share mode.
class CRootStorage : public IStorage {
public:
    // Owns the handle from here on, so the entry points can return early without closing it.
    // Access and share mode are kept because each commit opens its new file with the same ones.
    CRootStorage(HANDLE file, std::string path, DWORD access, DWORD share)
        : m_root(std::make_shared<Root>()), m_file(file), m_path(std::move(path)), m_access(access),
          m_share(share) {}

    ~CRootStorage() override { CloseHandle(m_file); }

    // A copy would close the same handle a second time.
    CRootStorage(const CRootStorage&) = delete;
    CRootStorage& operator=(const CRootStorage&) = delete;

    Node& Tree() { return *m_root->tree; }

    HRESULT CreateStream(const WCHAR* name, DWORD mode, DWORD, DWORD, IStream** stream) override {
        if (stream == nullptr)
            return STG_E_INVALIDPOINTER;
        *stream = nullptr;
        Name key;
        if (HRESULT hr = CheckName(name, key); FAILED(hr))
            return hr;
        // Both sides must allow writing: the storage has to be open for it, and the stream has to
        // ask for it.
        if (!Writable() || (mode & kAccessMask) == STGM_READ)
            return STG_E_ACCESSDENIED;
        auto node = std::make_shared<Node>();
        auto& children = Tree().children;
        auto it = Find(key);
        // A taken name is given a new, empty node only with STGM_CREATE, and not while a stream
        // has the old one open. The entry keeps its place and its first spelling: creating "DATA"
        // over "Data" leaves "Data".
        if (it != children.end()) {
            if (!(mode & STGM_CREATE))
                return STG_E_INVALIDFLAG;
            if (it->second->open)
                return STG_E_ACCESSDENIED;
            it->second = node;
        } else {
            children.emplace_back(key, node);
        }
        *stream = new CStorageStream(m_root, node, true);
        return S_OK;
    }

    HRESULT OpenStream(const WCHAR* name, void*, DWORD mode, DWORD, IStream** stream) override {
        if (stream == nullptr)
            return STG_E_INVALIDPOINTER;
        *stream = nullptr;
        Name key;
        if (HRESULT hr = CheckName(name, key); FAILED(hr))
            return hr;
        // A stream may ask for less than its storage allows, so a read-only stream on a writable
        // root is fine. The reverse is refused.
        bool wantsWrite = (mode & kAccessMask) != STGM_READ;
        if (wantsWrite && !Writable())
            return STG_E_ACCESSDENIED;
        auto it = Find(key);
        // The end test has to come first, as the end iterator has no node to look at. A nested
        // storage under the name counts as not found, since it has no bytes to read.
        if (it == Tree().children.end() || it->second->isStorage)
            return STG_E_FILENOTFOUND;
        if (it->second->open)
            return STG_E_ACCESSDENIED;
        *stream = new CStorageStream(m_root, it->second, wantsWrite);
        return S_OK;
    }

    HRESULT Commit(DWORD) override {
        if (!Writable())
            return STG_E_ACCESSDENIED;
        // The tree is encoded completely in memory first, so a failure there does not touch the
        // file. The tree stays as it is, and the root can be changed and committed again.
        std::vector<BYTE> bytes;
        if (HRESULT hr = EncodeCompoundFile(Tree(), bytes); FAILED(hr))
            return hr;
        return ReplaceFile(bytes);
    }

    HRESULT SetClass(const GUID& clsid) override {
        if (!Writable())
            return STG_E_ACCESSDENIED;
        Tree().clsid = StoredClass(clsid);
        return S_OK;
    }

    HRESULT Stat(STATSTG* stat, DWORD) override {
        if (stat == nullptr)
            return STG_E_INVALIDPOINTER;
        // Fills type, size and clsid alone. A storage that was never given a class reports an
        // all-zero one.
        stat->type = STGTY_STORAGE;
        stat->size = 0;
        stat->clsid = ClassOf(Tree().clsid);
        return S_OK;
    }

    ULONG Release() override {
        // Set before the object goes, since streams may still hold the shared Root. Nothing is
        // committed here, so a caller that wants its changes kept calls Commit first.
        m_root->released = true;
        delete this;
        return 0;
    }

private:
    bool Writable() const { return (m_access & GENERIC_WRITE) != 0; }

    // A linear search that returns the end iterator when the name is absent. The iterator points
    // into the children vector, so it is invalid once an element has been added.
    std::vector<std::pair<Name, std::shared_ptr<Node>>>::iterator Find(const Name& key) {
        auto& children = Tree().children;
        for (auto it = children.begin(); it != children.end(); ++it) {
            if (SameName(it->first, key))
                return it;
        }
        return children.end();
    }

    // Writes the bytes as a replacement of the file (File.h), so a failure at any point
    // leaves the old file and a crash leaves nothing beside it. The new file is opened with
    // the storage's own access and share mode before anyone can see it under the file's
    // name, and becomes the handle the storage holds: the share mode covers the file that is
    // under the name now, never only the replaced one. The storage's own handle on the file
    // does not keep its commit from it; another's does.
    HRESULT ReplaceFile(const std::vector<BYTE>& bytes) {
        HANDLE replacement = CreateReplacementFor(m_path, m_access, m_share, m_file);
        if (replacement == INVALID_HANDLE_VALUE)
            return ResultOfFileError(GetLastError(), STG_E_WRITEFAULT);
        // The new file gets all its bytes before it is committed under the name, so the name never
        // leads to a half-written file.
        HRESULT hr = WriteAll(replacement, bytes);
        if (SUCCEEDED(hr) && !CommitReplacementFile(replacement))
            hr = ResultOfFileError(GetLastError(), STG_E_WRITEFAULT);
        if (FAILED(hr)) {
            CloseHandle(replacement);
            return hr;
        }
        // The handles change places only after the commit has succeeded. On each failing path
        // above, m_file is still the open old file, and the destructor has exactly one handle to
        // close.
        CloseHandle(m_file);
        m_file = replacement;
        return S_OK;
    }

    static HRESULT WriteAll(HANDLE file, const std::vector<BYTE>& bytes) {
        // Goes in steps of kChunk: 2.5 MiB take three calls of 1, 1 and 0.5 MiB. A call that
        // writes less than it was given counts as a failure and is not continued.
        for (size_t done = 0; done < bytes.size();) {
            DWORD count = DWORD(std::min<size_t>(bytes.size() - done, kChunk));
            DWORD written = 0;
            if (!WriteFile(file, bytes.data() + done, count, &written, nullptr) || written != count)
                return ResultOfFileError(GetLastError(), STG_E_WRITEFAULT);
            done += count;
        }
        return S_OK;
    }

    std::shared_ptr<Root> m_root;
    HANDLE m_file;
    std::string m_path;
    DWORD m_access;
    DWORD m_share;
};

// Only transacted roots are offered: a change reaches the file by Commit alone.
HRESULT CheckMode(DWORD mode) {
    DWORD share = mode & kShareMask;
    // Read, write and read-write use 0 to 2, so both access bits set is no mode. The share field
    // has room for values above STGM_SHARE_DENY_NONE (0x40), such as 0x50, and those are refused;
    // 0 passes and is treated like deny-none by FileShareOf.
    if ((mode & ~kKnownModeBits) != 0 || (mode & kAccessMask) == kAccessMask ||
        !(mode & STGM_TRANSACTED) || share > STGM_SHARE_DENY_NONE)
        return STG_E_INVALIDFLAG;
    return S_OK;
}

// A root that writes reads as well: it loads the file, and a transacted root reads
// what it has not changed.
DWORD FileAccessOf(DWORD mode) {
    return (mode & kAccessMask) == STGM_READ ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
}

// Turns the meaning round: the storage mode names what others are denied, the file call what they
// are allowed. Denying writes therefore becomes FILE_SHARE_READ.
DWORD FileShareOf(DWORD mode) {
    switch (mode & kShareMask) {
        case STGM_SHARE_EXCLUSIVE:
            return 0;
        case STGM_SHARE_DENY_WRITE:
            return FILE_SHARE_READ;
        case STGM_SHARE_DENY_READ:
            return FILE_SHARE_WRITE;
        default:
            return FILE_SHARE_READ | FILE_SHARE_WRITE;
    }
}

} // namespace

HRESULT StgCreateDocfile(const WCHAR* name, DWORD mode, DWORD, IStorage** storage) {
    if (storage == nullptr)
        return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    std::string fileName;
    if (HRESULT hr = FileNameOf(name, fileName); FAILED(hr))
        return hr;
    if (HRESULT hr = CheckMode(mode); FAILED(hr))
        return hr;
    // Creating always writes, as the empty storage is committed before the function returns, so a
    // read-only mode cannot work.
    if ((mode & kAccessMask) == STGM_READ)
        return STG_E_INVALIDFLAG;
    // An existing file is not cut here: the first commit below replaces it whole.
    DWORD access = FileAccessOf(mode);
    DWORD share = FileShareOf(mode);
    // With STGM_CREATE a file that exists is opened as it is. Without it an existing file makes
    // the call fail with ERROR_FILE_EXISTS, which is reported below as access denied.
    HANDLE file = CreateFileA(fileName.c_str(), access, share, nullptr,
                              (mode & STGM_CREATE) ? OPEN_ALWAYS : CREATE_NEW, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_EXISTS ? STG_E_ACCESSDENIED
                                          : ResultOfFileError(error, STG_E_WRITEFAULT);
    }
    // OPEN_ALWAYS succeeds for an existing file too and tells so only through the last error,
    // which has to be read before another call changes it.
    bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    // The file holds an empty storage from the start; its content waits for Commit.
    auto root = std::make_unique<CRootStorage>(file, CommitPathOf(fileName), access, share);
    if (HRESULT hr = root->Commit(STGC_DEFAULT); FAILED(hr)) {
        // Closes the handle before the delete, as the storage's share mode never includes
        // deletion. Only a file this call made is removed; one that was there before is left.
        root.reset();
        if (!existed)
            DeleteFileA(fileName.c_str());
        return hr;
    }
    *storage = root.release();
    return S_OK;
}

HRESULT StgOpenStorage(const WCHAR* name, IStorage* priority, DWORD mode, void* exclude, DWORD,
                       IStorage** storage) {
    if (storage == nullptr)
        return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    std::string fileName;
    if (HRESULT hr = FileNameOf(name, fileName); FAILED(hr))
        return hr;
    // Neither a priority storage nor an exclusion list is supported, and creating belongs to
    // StgCreateDocfile.
    if (priority != nullptr || exclude != nullptr || (mode & STGM_CREATE))
        return STG_E_INVALIDFLAG;
    if (HRESULT hr = CheckMode(mode); FAILED(hr))
        return hr;
    DWORD access = FileAccessOf(mode);
    DWORD share = FileShareOf(mode);
    HANDLE file = CreateFileA(fileName.c_str(), access, share, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return ResultOfFileError(GetLastError(), STG_E_READFAULT);
    auto root = std::make_unique<CRootStorage>(file, CommitPathOf(fileName), access, share);
    std::vector<BYTE> bytes;
    // From here on a failing return destroys root, and with it closes the file.
    if (HRESULT hr = ReadWholeFile(file, bytes); FAILED(hr))
        return hr;
    // Tested before decoding to keep two cases apart: a file of another kind gives
    // STG_E_INVALIDHEADER, a damaged compound file STG_E_DOCFILECORRUPT.
    if (!HasCompoundFileSignature(bytes.data(), bytes.size()))
        return STG_E_INVALIDHEADER;
    if (HRESULT hr = DecodeCompoundFile(bytes, root->Tree()); FAILED(hr))
        return hr;
    *storage = root.release();
    return S_OK;
}

// Answers S_OK for yes and S_FALSE for no. Both pass SUCCEEDED, so callers must compare with S_OK.
HRESULT StgIsStorageFile(const WCHAR* name) {
    std::string fileName;
    if (HRESULT hr = FileNameOf(name, fileName); FAILED(hr))
        return hr;
    // No data access: such an open is refused by no share mode and refuses none.
    HANDLE file =
        CreateFileA(fileName.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return ResultOfFileError(GetLastError(), STG_E_READFAULT);
    BYTE head[8] = {};
    // Stays -1, and so ends as a read fault, when the handle has no descriptor. The bytes are read
    // through the descriptor because the handle was opened without read access. A file shorter
    // than eight bytes is no error: got carries its real length to the signature test.
    ssize_t got = -1;
    if (int fd = DescriptorOf(file); fd >= 0) {
        do {
            got = ::pread(fd, head, sizeof head, 0);
        } while (got < 0 && errno == EINTR);
    }
    // Only now, since the descriptor read above belongs to the handle's file object.
    CloseHandle(file);
    if (got < 0)
        return STG_E_READFAULT;
    return HasCompoundFileSignature(head, size_t(got)) ? S_OK : S_FALSE;
}
