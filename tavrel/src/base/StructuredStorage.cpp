/*
 * Offers compound files through IStorage and IStream, using libgsf for the file format and a tree
 * of nodes in memory for the content. Opening a file reads all of it into the tree; streams then
 * read and edit the bytes of their node, and only Commit writes the tree back, as a whole new
 * file. The root storage and its streams share a Root, whose released flag makes the streams
 * refuse further calls once the storage is gone. Changes that were not committed before that are
 * lost. Each object lives until its single Release, with no reference counting.
 */
#include "StructuredStorage.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>

#include "tavrel/UnicodeCharTypes.h"
#include "tavrel/detail/ByteOrder.h"

using namespace ByteOrder;

namespace {

constexpr DWORD kAccessMask = 0x3;
// Sharing bits are accepted in a mode, but nothing acts on them.
constexpr DWORD kShareMask = 0x70;
constexpr DWORD kKnownModeBits = kAccessMask | kShareMask | STGM_CREATE | STGM_TRANSACTED;
constexpr DWORD STGTY_STREAM = 2;
constexpr DWORD STGTY_STORAGE = 1;
// Element names hold at most 31 units and none of these.
constexpr size_t kMaxName = 31;
constexpr char16_t kBadNameUnits[] = u"/\\:!";
// A file must begin with these eight bytes to be taken for a compound file.
constexpr BYTE kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr ULONGLONG kMaxStream = 0xFFFFFFFFull;

using Name = std::u16string;
using ClassBytes = std::array<guint8, 16>;

// One element of the tree: a storage uses clsid and children, a stream uses data. Children keep
// the order in which they were read or added, and Save writes them in that order.
struct Node {
    bool isStorage = false;
    std::vector<BYTE> data;
    ClassBytes clsid{};
    std::vector<std::pair<Name, std::shared_ptr<Node>>> children;
    // True while a CStorageStream exists for this node, which keeps a second one from being opened
    // and the node from being replaced.
    bool open = false;
};

// What a root storage and its streams share: a stream of a released root is reverted.
struct Root {
    std::shared_ptr<Node> tree = std::make_shared<Node>();
    bool released = false;
};

template <class T> struct GObjectDeleter {
    void operator()(T* p) const {
        if (p != nullptr)
            g_object_unref(p);
    }
};
template <class T> using GPtr = std::unique_ptr<T, GObjectDeleter<T>>;

// Frees the error, if one was set, on every way out of the function that holds it.
struct GErrorHolder {
    GError* error = nullptr;
    ~GErrorHolder() {
        if (error != nullptr)
            g_error_free(error);
    }
};

ClassBytes ToBytes(const GUID& id) {
    ClassBytes b{};
    PutGuid(b.data(), id);
    return b;
}

GUID ToGuid(const ClassBytes& b) {
    return GetGuid(b.data());
}

// Fails on text that is not valid UTF-16, such as an unpaired surrogate, and then leaves out
// unchanged. The converted text belongs to GLib's allocator, so it is copied and given back with
// g_free.
bool ToUtf8(const Name& name, std::string& out) {
    gchar* text = g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(name.data()),
                                  glong(name.size()), nullptr, nullptr, nullptr);
    if (text == nullptr)
        return false;
    out = text;
    g_free(text);
    return true;
}

bool FromUtf8(const char* text, Name& out) {
    glong length = 0;
    // The -1 makes GLib read up to the terminating zero; length receives the number of UTF-16
    // units, not of characters.
    gunichar2* units = g_utf8_to_utf16(text, -1, nullptr, &length, nullptr);
    if (units == nullptr)
        return false;
    out.assign(reinterpret_cast<const char16_t*>(units), size_t(length));
    g_free(units);
    return true;
}

// Compares without regard to case, unit by unit, so "Data" and "DATA" name the same element.
bool SameName(const Name& a, const Name& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (CUnicodeCharTypes::MakeUpper(a[i]) != CUnicodeCharTypes::MakeUpper(b[i]))
            return false;
    }
    return true;
}

HRESULT CheckName(const WCHAR* name, Name& out) {
    if (name == nullptr)
        return STG_E_INVALIDPOINTER;
    out = name;
    // A name of 31 units passes and one of 32 fails. Only names given by callers come through
    // here; those read from a file are taken as they are.
    if (out.empty() || out.size() > kMaxName || out.find_first_of(kBadNameUnits) != Name::npos)
        return STG_E_INVALIDNAME;
    return S_OK;
}

HRESULT FromErrno(int error) {
    switch (error) {
        case ENOENT:
            return STG_E_FILENOTFOUND;
        case ENOTDIR:
        case ENAMETOOLONG:
            return STG_E_PATHNOTFOUND;
        case EACCES:
        case EPERM:
        case EROFS:
            return STG_E_ACCESSDENIED;
        case ENOSPC:
        case EFBIG:
            return STG_E_MEDIUMFULL;
        // Any other error counts as a write fault, which StgIsStorageFile turns into a read fault
        // because it only reads.
        default:
            return STG_E_WRITEFAULT;
    }
}

// Turns the caller's UTF-16 name into the UTF-8 path that the system calls and libgsf take; an
// empty name is refused.
HRESULT PathOf(const WCHAR* name, std::string& path) {
    if (name == nullptr)
        return STG_E_INVALIDPOINTER;
    if (!ToUtf8(Name(name), path) || path.empty())
        return STG_E_INVALIDNAME;
    return S_OK;
}

// Reads every element below dir into node; nested storages are read whole.
HRESULT Load(GsfInfile* dir, Node& node, int depth) {
    // The root is depth 0, so storages nested 64 deep still load and the next level is refused.
    // The bound keeps a damaged directory from driving the recursion through the whole stack,
    // where each level may also hold the chunk buffer below.
    if (depth > 64)
        return STG_E_DOCFILECORRUPT;
    int count = gsf_infile_num_children(dir);
    for (int i = 0; i < count; ++i) {
        auto child = std::make_shared<Node>();
        Name name;
        const char* utf8 = gsf_infile_name_by_index(dir, i);
        if (utf8 == nullptr || !FromUtf8(utf8, name))
            return STG_E_DOCFILECORRUPT;
        GPtr<GsfInput> input(gsf_infile_child_by_index(dir, i));
        if (!input)
            return STG_E_DOCFILECORRUPT;
        // The type alone does not make a storage: a negative child count marks a stream, while an
        // empty storage reports 0.
        if (GSF_IS_INFILE(input.get()) && gsf_infile_num_children(GSF_INFILE(input.get())) >= 0) {
            child->isStorage = true;
            if (GSF_IS_INFILE_MSOLE(input.get()))
                gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(input.get()), child->clsid.data());
            if (HRESULT hr = Load(GSF_INFILE(input.get()), *child, depth + 1); FAILED(hr))
                return hr;
        } else {
            gsf_off_t size = gsf_input_size(input.get());
            if (size < 0 || ULONGLONG(size) > kMaxStream)
                return STG_E_DOCFILECORRUPT;
            // Grown as the bytes arrive: a damaged size costs no allocation up front.
            guint8 chunk[65536];
            // A stream of 150000 bytes arrives in pieces of 65536, 65536 and 18928.
            for (gsf_off_t left = size; left > 0;) {
                size_t n = size_t(std::min<gsf_off_t>(left, sizeof chunk));
                if (gsf_input_read(input.get(), n, chunk) == nullptr)
                    return STG_E_READFAULT;
                child->data.insert(child->data.end(), chunk, chunk + n);
                left -= gsf_off_t(n);
            }
        }
        // Added only once it is read completely. After a failure the node may hold some of its
        // children, and StgOpenStorage then drops the whole tree.
        node.children.emplace_back(std::move(name), std::move(child));
    }
    return S_OK;
}

// Writes the children depth first, closing each before the next is begun, and stops at the first
// failure.
bool Save(GsfOutfile* dir, const Node& node) {
    for (const auto& [name, child] : node.children) {
        std::string utf8;
        if (!ToUtf8(name, utf8))
            return false;
        GPtr<GsfOutput> out(gsf_outfile_new_child(dir, utf8.c_str(), child->isStorage));
        if (!out)
            return false;
        bool ok = true;
        if (child->isStorage) {
            if (GSF_IS_OUTFILE_MSOLE(out.get()))
                gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(out.get()), child->clsid.data());
            ok = Save(GSF_OUTFILE(out.get()), *child);
        } else if (!child->data.empty()) {
            // A stream without bytes skips the write but still exists in the file, because its
            // child was created above.
            ok = gsf_output_write(out.get(), child->data.size(), child->data.data());
        }
        // The close stands first in the test so that it runs even when writing the content failed.
        if (!gsf_output_close(out.get()) || !ok)
            return false;
    }
    return true;
}

// Writes the tree as the whole file. The writer puts the bytes in a file of its own
// beside the target and renames it at the end, so a failed write leaves the old file.
HRESULT WriteCompoundFile(const std::string& path, const Node& tree) {
    GErrorHolder error;
    GPtr<GsfOutput> sink(gsf_output_stdio_new(path.c_str(), &error.error));
    if (!sink) {
        struct stat info;
        // For "dir/a" this is "dir/". A bare "a" has no slash, npos + 1 wraps to 0 and folder
        // stays empty, so the check for a missing folder is skipped.
        std::string folder = path.substr(0, path.find_last_of('/') + 1);
        if (!folder.empty() && ::stat(folder.c_str(), &info) != 0)
            return STG_E_PATHNOTFOUND;
        return error.error != nullptr && error.error->domain == G_FILE_ERROR &&
                       error.error->code == G_FILE_ERROR_ACCES
                   ? STG_E_ACCESSDENIED
                   : STG_E_WRITEFAULT;
    }
    // Declared after sink, so it is let go before the output it writes to.
    GPtr<GsfOutfile> root(gsf_outfile_msole_new(sink.get()));
    if (!root)
        return STG_E_WRITEFAULT;
    gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(root.get()), tree.clsid.data());
    bool ok = Save(root.get(), tree);
    // The root is closed before the sink because closing it can still write to the sink. Each
    // close stands left of && so that an earlier failure does not skip it.
    ok = gsf_output_close(GSF_OUTPUT(root.get())) && ok;
    if (!gsf_output_is_closed(sink.get()))
        ok = gsf_output_close(sink.get()) && ok;
    return ok ? S_OK : STG_E_WRITEFAULT;
}

// A cursor over one node's bytes. Writes change the node at once, so a Commit of the storage
// includes them even while the stream is open. Holding the node by shared pointer keeps the bytes
// alive after the storage is released.
class CStorageStream : public IStream {
public:
    CStorageStream(std::shared_ptr<Root> root, std::shared_ptr<Node> node, bool writable)
        : m_root(std::move(root)), m_node(std::move(node)), m_writable(writable) {
        m_node->open = true;
    }

    HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
        if (m_root->released)
            return STG_E_REVERTED;
        const auto& data = m_node->data;
        // With 10 bytes, position 8 and count 5, n is 2. A position at or behind the end gives 0,
        // and testing that first keeps the unsigned subtraction from wrapping. A short read still
        // returns S_OK, so callers must look at the count.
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
        // The position never exceeds the largest LONGLONG and count has 32 bits, so this sum
        // cannot wrap.
        if (m_position + count > kMaxStream)
            return STG_E_MEDIUMFULL;
        auto& bytes = m_node->data;
        // A position behind the end leaves a gap, which resize fills with zeros: 4 bytes, position
        // 10 and a write of 2 give 12 bytes, with 4 to 9 zero.
        if (m_position + count > bytes.size())
            bytes.resize(size_t(m_position + count));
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
        LONGLONG target = base + move;
        // Only positions before the start are refused, and the old position then stays. Going
        // behind the end is allowed and does not grow the stream; a later Write does.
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
        if (size > kMaxStream)
            return STG_E_MEDIUMFULL;
        // Growth is filled with zeros. The position is not adjusted, so after a cut it may lie
        // behind the end, where Read returns no bytes.
        m_node->data.resize(size_t(size));
        return S_OK;
    }

    // Clears the flag first so that the element can be opened again, then deletes the object: the
    // first call is the last, and the pointer must not be used afterwards.
    ULONG Release() override {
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

// The storage handed to callers. It offers streams directly below the root only; nested storages
// from the file stay in the tree and are written back by Commit.
class CRootStorage : public IStorage {
public:
    CRootStorage(std::string path, bool writable)
        : m_root(std::make_shared<Root>()), m_path(std::move(path)), m_writable(writable) {}

    Node& Tree() { return *m_root->tree; }

    HRESULT CreateStream(const WCHAR* name, DWORD mode, DWORD, DWORD, IStream** stream) override {
        if (stream == nullptr)
            return STG_E_INVALIDPOINTER;
        *stream = nullptr;
        Name key;
        if (HRESULT hr = CheckName(name, key); FAILED(hr))
            return hr;
        // Both the storage and the requested stream mode must allow writing.
        if (!m_writable || (mode & kAccessMask) == STGM_READ)
            return STG_E_ACCESSDENIED;
        auto node = std::make_shared<Node>();
        auto& children = Tree().children;
        auto it = Find(key);
        if (it != children.end()) {
            // An existing name is replaced only with STGM_CREATE, and not while a stream on it is
            // open.
            if (!(mode & STGM_CREATE))
                return STG_E_INVALIDFLAG;
            if (it->second->open)
                return STG_E_ACCESSDENIED;
            // Puts a new, empty node in place but keeps the old spelling of the name: creating
            // "DATA" over "Data" leaves "Data". A nested storage of that name is replaced along
            // with its content.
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
        bool wantsWrite = (mode & kAccessMask) != STGM_READ;
        if (wantsWrite && !m_writable)
            return STG_E_ACCESSDENIED;
        auto it = Find(key);
        // A nested storage under this name counts as not found, since only streams can be opened
        // here.
        if (it == Tree().children.end() || it->second->isStorage)
            return STG_E_FILENOTFOUND;
        // Holds for readers too: two streams on one element cannot be open together.
        if (it->second->open)
            return STG_E_ACCESSDENIED;
        *stream = new CStorageStream(m_root, it->second, wantsWrite);
        return S_OK;
    }

    HRESULT Commit(DWORD) override {
        if (!m_writable)
            return STG_E_ACCESSDENIED;
        // Writes the whole tree each time, whatever has changed. The tree stays in memory, so work
        // can go on and be committed again.
        return WriteCompoundFile(m_path, Tree());
    }

    HRESULT SetClass(const GUID& clsid) override {
        if (!m_writable)
            return STG_E_ACCESSDENIED;
        // Changes the tree only; the file gets the class with the next Commit.
        Tree().clsid = ToBytes(clsid);
        return S_OK;
    }

    HRESULT Stat(STATSTG* stat, DWORD) override {
        if (stat == nullptr)
            return STG_E_INVALIDPOINTER;
        stat->type = STGTY_STORAGE;
        stat->size = 0;
        stat->clsid = ToGuid(Tree().clsid);
        return S_OK;
    }

    ULONG Release() override {
        // Streams still open keep the Root alive and see this flag, after which their calls return
        // STG_E_REVERTED. Nothing is written here, so uncommitted changes are gone.
        m_root->released = true;
        delete this;
        return 0;
    }

private:
    std::vector<std::pair<Name, std::shared_ptr<Node>>>::iterator Find(const Name& key) {
        auto& children = Tree().children;
        for (auto it = children.begin(); it != children.end(); ++it) {
            if (SameName(it->first, key))
                return it;
        }
        return children.end();
    }

    std::shared_ptr<Root> m_root;
    std::string m_path;
    bool m_writable;
};

// Only transacted roots are offered: a change reaches the file by Commit alone.
HRESULT CheckMode(DWORD mode) {
    // Refuses unknown bits and the access value 3, which is none of read, write or read-write.
    if ((mode & ~kKnownModeBits) != 0 || (mode & kAccessMask) == kAccessMask ||
        !(mode & STGM_TRANSACTED))
        return STG_E_INVALIDFLAG;
    return S_OK;
}

} // namespace

HRESULT StgCreateDocfile(const WCHAR* name, DWORD mode, DWORD, IStorage** storage) {
    if (storage == nullptr)
        return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    std::string path;
    if (HRESULT hr = PathOf(name, path); FAILED(hr))
        return hr;
    if (HRESULT hr = CheckMode(mode); FAILED(hr))
        return hr;
    // Creating writes the file at once, so a read-only mode makes no sense here.
    if ((mode & kAccessMask) == STGM_READ)
        return STG_E_INVALIDFLAG;
    struct stat info;
    // Without STGM_CREATE an existing file is left alone; with it, the empty tree written below
    // takes its place.
    if (!(mode & STGM_CREATE) && ::stat(path.c_str(), &info) == 0)
        return STG_E_ACCESSDENIED;
    // The file exists, empty, from the start; its content waits for Commit.
    auto root = std::make_unique<CRootStorage>(path, true);
    if (HRESULT hr = WriteCompoundFile(path, root->Tree()); FAILED(hr))
        return hr;
    *storage = root.release();
    return S_OK;
}

HRESULT StgOpenStorage(const WCHAR* name, IStorage* priority, DWORD mode, void* exclude, DWORD,
                       IStorage** storage) {
    if (storage == nullptr)
        return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    std::string path;
    if (HRESULT hr = PathOf(name, path); FAILED(hr))
        return hr;
    if (priority != nullptr || exclude != nullptr || (mode & STGM_CREATE))
        return STG_E_INVALIDFLAG;
    if (HRESULT hr = CheckMode(mode); FAILED(hr))
        return hr;
    // S_FALSE is a success code, so FAILED alone would let a file with another signature through;
    // it is reported as an invalid header.
    if (HRESULT hr = StgIsStorageFile(name); hr != S_OK)
        return FAILED(hr) ? hr : STG_E_INVALIDHEADER;
    bool writable = (mode & kAccessMask) != STGM_READ;
    // Finds a write-protected file now and not only at the first Commit.
    if (writable && ::access(path.c_str(), W_OK) != 0)
        return FromErrno(errno);

    // Serves both calls below: GLib wants the error pointer to be null on entry, and it still is
    // when the first call succeeded.
    GErrorHolder error;
    GPtr<GsfInput> input(gsf_input_stdio_new(path.c_str(), &error.error));
    if (!input)
        return STG_E_READFAULT;
    GPtr<GsfInfile> file(gsf_infile_msole_new(input.get(), &error.error));
    if (!file)
        return STG_E_DOCFILECORRUPT;
    auto root = std::make_unique<CRootStorage>(path, writable);
    gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(file.get()), root->Tree().clsid.data());
    // Everything is copied into the tree, so the input is closed on return and Commit can later
    // replace the file.
    if (HRESULT hr = Load(file.get(), root->Tree(), 0); FAILED(hr))
        return hr;
    *storage = root.release();
    return S_OK;
}

HRESULT StgIsStorageFile(const WCHAR* name) {
    std::string path;
    if (HRESULT hr = PathOf(name, path); FAILED(hr))
        return hr;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Taken before any other call can change errno.
        HRESULT hr = FromErrno(errno);
        return hr == STG_E_WRITEFAULT ? STG_E_READFAULT : hr;
    }
    BYTE head[8] = {};
    ssize_t got = ::read(fd, head, sizeof head);
    ::close(fd);
    if (got < 0)
        return STG_E_READFAULT;
    // A file shorter than eight bytes is not an error but simply no storage, so it gives S_FALSE.
    return got == sizeof head && std::memcmp(head, kSignature, 8) == 0 ? S_OK : S_FALSE;
}
