/*
 * Converts between the bytes of an OLE compound file and a StorageNode tree in memory, using
 * libgsf over memory buffers. Decoding opens the root storage and lets Load recurse through its
 * children; encoding walks the tree with Save, closes the container and copies the result out.
 * Names are UTF-16 in the tree and UTF-8 towards libgsf, so both directions convert them. A decode
 * that fails midway can leave the root partly filled.
 */
#include "ole/CompoundFile.h"

#include <algorithm>
#include <cstring>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>

namespace platform_internal {

namespace {

constexpr BYTE kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// Deeper nesting than any real file has; a damaged directory may loop.
constexpr int kMaxDepth = 64;

// Gives up one reference instead of deleting, so a GPtr must be handed a reference that it owns.
template <class T> struct GObjectDeleter {
    void operator()(T* p) const {
        if (p != nullptr)
            g_object_unref(p);
    }
};
template <class T> using GPtr = std::unique_ptr<T, GObjectDeleter<T>>;

struct GErrorHolder {
    GError* error = nullptr;
    ~GErrorHolder() {
        if (error != nullptr)
            g_error_free(error);
    }
};

// Fails on malformed UTF-16, such as an unpaired surrogate, and then leaves out untouched.
bool ToUtf8(const StorageName& name, std::string& out) {
    gchar* text = g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(name.data()),
                                  glong(name.size()), nullptr, nullptr, nullptr);
    if (text == nullptr)
        return false;
    out = text;
    g_free(text);
    return true;
}

bool FromUtf8(const char* text, StorageName& out) {
    glong length = 0;
    // The -1 reads up to the terminating null. The length counts UTF-16 units, so a character
    // outside the basic plane adds 2.
    gunichar2* units = g_utf8_to_utf16(text, -1, nullptr, &length, nullptr);
    if (units == nullptr)
        return false;
    out.assign(reinterpret_cast<const char16_t*>(units), size_t(length));
    g_free(units);
    return true;
}

// Reads every element below dir into node; nested storages are read whole.
HRESULT Load(GsfInfile* dir, StorageNode& node, int depth) {
    // The root is loaded at depth 0, so storages down to depth 64 are accepted and one at 65 fails
    // the whole load.
    if (depth > kMaxDepth)
        return STG_E_DOCFILECORRUPT;
    int count = gsf_infile_num_children(dir);
    for (int i = 0; i < count; ++i) {
        auto child = std::make_shared<StorageNode>();
        StorageName name;
        const char* utf8 = gsf_infile_name_by_index(dir, i);
        if (utf8 == nullptr || !FromUtf8(utf8, name))
            return STG_E_DOCFILECORRUPT;
        GPtr<GsfInput> input(gsf_infile_child_by_index(dir, i));
        if (!input)
            return STG_E_DOCFILECORRUPT;
        // Being an infile does not make a child a storage, because libgsf uses that type for
        // streams too and reports a negative child count for them. A count of 0 is an empty
        // storage.
        if (GSF_IS_INFILE(input.get()) && gsf_infile_num_children(GSF_INFILE(input.get())) >= 0) {
            child->isStorage = true;
            if (GSF_IS_INFILE_MSOLE(input.get()))
                gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(input.get()), child->clsid.data());
            if (HRESULT hr = Load(GSF_INFILE(input.get()), *child, depth + 1); FAILED(hr))
                return hr;
        } else {
            gsf_off_t size = gsf_input_size(input.get());
            if (size < 0 || ULONGLONG(size) > kMaxStorageStream)
                return STG_E_DOCFILECORRUPT;
            // Grown as the bytes arrive: a damaged size costs no allocation up front.
            guint8 chunk[65536];
            for (gsf_off_t left = size; left > 0;) {
                // The last chunk may be short: 150000 bytes are read as 65536, 65536 and 18928.
                size_t n = size_t(std::min<gsf_off_t>(left, sizeof chunk));
                if (gsf_input_read(input.get(), n, chunk) == nullptr)
                    return STG_E_READFAULT;
                child->data.insert(child->data.end(), chunk, chunk + n);
                left -= gsf_off_t(n);
            }
        }
        // A child is attached only once it has loaded completely; siblings attached earlier stay
        // in the node if a later one fails.
        node.children.emplace_back(std::move(name), std::move(child));
    }
    return S_OK;
}

bool Save(GsfOutfile* dir, const StorageNode& node) {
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
            ok = gsf_output_write(out.get(), child->data.size(), child->data.data());
        }
        // The close comes first in the condition so that it runs even after a failed write, and
        // each child is closed before its next sibling is opened.
        if (!gsf_output_close(out.get()) || !ok)
            return false;
    }
    return true;
}

} // namespace

bool HasCompoundFileSignature(const BYTE* bytes, size_t size) {
    // The size test guards the memcmp, so a 7-byte buffer yields false without being read.
    return size >= sizeof kSignature && std::memcmp(bytes, kSignature, sizeof kSignature) == 0;
}

HRESULT DecodeCompoundFile(const std::vector<BYTE>& bytes, StorageNode& root) {
    // FALSE leaves ownership of the buffer with the caller, so bytes must stay unchanged while
    // input is in use.
    GPtr<GsfInput> input(gsf_input_memory_new(bytes.data(), gsf_off_t(bytes.size()), FALSE));
    if (!input)
        return STG_E_DOCFILECORRUPT;
    GErrorHolder error;
    GPtr<GsfInfile> file(gsf_infile_msole_new(input.get(), &error.error));
    if (!file)
        return STG_E_DOCFILECORRUPT;
    gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(file.get()), root.clsid.data());
    return Load(file.get(), root, 0);
}

HRESULT EncodeCompoundFile(const StorageNode& root, std::vector<BYTE>& bytes) {
    GPtr<GsfOutput> sink(gsf_output_memory_new());
    if (!sink)
        return STG_E_WRITEFAULT;
    GPtr<GsfOutfile> file(gsf_outfile_msole_new(sink.get()));
    if (!file)
        return STG_E_WRITEFAULT;
    gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(file.get()), root.clsid.data());
    bool ok = Save(file.get(), root);
    // Closing the container completes the file structure in the sink, so it has to precede reading
    // the bytes. It runs even if Save failed.
    ok = gsf_output_close(GSF_OUTPUT(file.get())) && ok;
    // Closing the container may already have closed the sink, hence the check before closing it
    // here.
    if (!gsf_output_is_closed(sink.get()))
        ok = gsf_output_close(sink.get()) && ok;
    if (!ok)
        return STG_E_WRITEFAULT;
    const guint8* data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink.get()));
    gsf_off_t size = gsf_output_size(sink.get());
    if (size < 0 || (size > 0 && data == nullptr))
        return STG_E_WRITEFAULT;
    // The data pointer belongs to the sink, so the bytes are copied before the sink is released on
    // return.
    bytes.assign(data, data + size);
    return S_OK;
}

} // namespace platform_internal
