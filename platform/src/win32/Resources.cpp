/*
 * Keeps a process-wide registry of modules' compiled resource tables and answers the Windows
 * resource calls from it. A module registers its table to get a handle, and joins the search chain
 * separately; several lookups without a module walk that chain, and the first match wins. Results
 * point into the tables themselves, so a table has to outlive everything found in it. One mutex
 * guards the registry, and the helpers that take a Registry expect their caller to hold it.
 */
#include "platform/Resources.h"
#include "win32/ResourceBitmaps.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Crt.h"
#include "platform/LastError.h"
#include "win32/CodePageInternal.h"

// A module handle is the address of its compiled table.
struct HINSTANCE__ {
    // Handles point to this holder, and the lookups reach the table through it.
    const RESOURCE_MODULE_DATA* data;
};

namespace {

// The mutex is not recursive: a function that holds it must not call another that locks it. A
// module is in the chain at most once, and has an entry of at least 1 in links exactly while it is
// there.
struct Registry {
    std::mutex lock;
    std::vector<HINSTANCE__*> modules; // every registered module, never freed
    std::vector<HINSTANCE> chain;      // search order
    std::map<HINSTANCE, int> links;    // links of each module in the chain
};

Registry& TheRegistry() {
    // Made on first use, so modules can register from static initializers in whatever order those
    // run.
    static Registry* registry = new Registry; // lives as long as the process
    return *registry;
}

const WCHAR* FindIn(const RESOURCE_MODULE_DATA* data, UINT id) {
    const RESOURCE_STRING* begin = data->strings;
    const RESOURCE_STRING* end = data->strings + data->count;
    // The binary search needs the strings in ascending order of id. It stops at the first id not
    // below the one asked for: with 10 and 20 in the table, 15 stops at 20, which the test below
    // rejects.
    auto it = std::lower_bound(begin, end, id,
                               [](const RESOURCE_STRING& s, UINT key) { return s.id < key; });
    if (it != end && it->id == id)
        return it->text;
    return nullptr;
}

// The name a resource is asked for by: its text, or "#<id>" for an integer id.
std::string ResourceKey(LPCSTR name) {
    // An integer id travels in the pointer's own value and must not be read as text. Id 5 becomes
    // "#5", the same key as the text "#5".
    if (IS_INTRESOURCE(name))
        // Appended rather than "#" + text: GCC 12 gives a false -Wrestrict alarm on that.
        return std::string("#").append(std::to_string(reinterpret_cast<UINT_PTR>(name)));
    return name;
}

// Names and types match without regard to case. typeSeen is only ever set to true, so the caller
// must start it at false; it tells a missing name from a missing type.
const RESOURCE_RAW* FindRaw(const RESOURCE_MODULE_DATA* data, const std::string& name,
                            const std::string& type, bool& typeSeen) {
    for (size_t i = 0; i < data->rawCount; ++i) {
        const RESOURCE_RAW& raw = data->raws[i];
        if (_stricmp(raw.type, type.c_str()) != 0)
            continue;
        typeSeen = true;
        if (_stricmp(raw.name, name.c_str()) == 0)
            return &raw;
    }
    return nullptr;
}

const RESOURCE_BITMAP* FindBitmap(const RESOURCE_MODULE_DATA* data, const std::string& name) {
    // Ids are compared in their decimal text, so "#7" finds bitmap 7 but "#07" does not.
    for (size_t i = 0; i < data->bitmapCount; ++i)
        if (std::string("#").append(std::to_string(data->bitmaps[i].id)) == name)
            return &data->bitmaps[i];
    return nullptr;
}

const RESOURCE_IMAGE* FindImage(const RESOURCE_MODULE_DATA* data, const std::string& name,
                                bool icon) {
    const RESOURCE_IMAGE* images = icon ? data->icons : data->cursors;
    const size_t count = icon ? data->iconCount : data->cursorCount;
    for (size_t i = 0; i < count; ++i)
        if (std::string("#").append(std::to_string(images[i].id)) == name)
            return &images[i];
    return nullptr;
}

// The bitmap, cursor and icon resource types, as their keys.
const char* const kBitmapType = "#2";
const char* const kCursorType = "#12";
const char* const kIconType = "#14";

// Compares addresses without reading through the handle, so a handle of another kind can be tested
// too.
bool IsRegistered(Registry& r, HMODULE module) {
    return std::find(r.modules.begin(), r.modules.end(), module) != r.modules.end();
}

} // namespace

HINSTANCE RegisterResourceModule(const RESOURCE_MODULE_DATA* data) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    // Registering a table again gives back its first handle. Each holder is allocated by itself,
    // so handles stay valid when the vector grows.
    for (HINSTANCE__* m : r.modules)
        if (m->data == data)
            return m;
    r.modules.push_back(new HINSTANCE__{data});
    return r.modules.back();
}

HINSTANCE GetResourceModule(const char* name) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    // The comparison is case-sensitive, and the earliest registered module wins; a null name
    // matches none.
    for (HINSTANCE__* m : r.modules)
        if (name && std::strcmp(m->data->name, name) == 0)
            return m;
    return nullptr;
}

void AfxAddResourceModule(HINSTANCE module) {
    if (!module)
        return;
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    // A module added again keeps its place in the chain and only gains a link: two adds give one
    // entry and a count of 2.
    if (std::find(r.chain.begin(), r.chain.end(), module) == r.chain.end())
        r.chain.push_back(module);
    ++r.links[module];
}

int GetResourceModuleLinkCount(HINSTANCE module) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    auto it = r.links.find(module);
    return it == r.links.end() ? 0 : it->second;
}

// Drops all links at once: after three adds, one removal leaves a count of 0. The module stays
// registered, so its handle still works in direct lookups.
void AfxRemoveResourceModule(HINSTANCE module) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    std::erase(r.chain, module);
    r.links.erase(module);
}

void AfxSetResourceHandle(HINSTANCE module) {
    if (!module)
        return;
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    // Taking it out first moves the module instead of doubling it: a chain of A, B becomes B, A
    // when B is set. Its resources then hide those of the same id further back.
    std::erase(r.chain, module);
    r.chain.insert(r.chain.begin(), module);
    // A module already linked keeps its count; a new one starts at 1, as if added once.
    if (r.links[module] == 0)
        r.links[module] = 1;
}

const WCHAR* FindResourceString(HINSTANCE module, UINT id) {
    // This handle is read at once, so it must come from RegisterResourceModule. Only that module
    // is searched, with no fallback to the chain.
    if (module)
        return FindIn(module->data, id);
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    for (HINSTANCE m : r.chain)
        if (const WCHAR* text = FindIn(m->data, id))
            return text;
    return nullptr;
}

namespace {

// Like the strings, the dialogs must be sorted by ascending id for this search.
const RESOURCE_DIALOG* FindDialogIn(const RESOURCE_MODULE_DATA* data, UINT id) {
    const RESOURCE_DIALOG* begin = data->dialogs;
    const RESOURCE_DIALOG* end = data->dialogs + data->dialogCount;
    auto it = std::lower_bound(begin, end, id,
                               [](const RESOURCE_DIALOG& d, UINT key) { return d.id < key; });
    return it != end && it->id == id ? it : nullptr;
}

} // namespace

const RESOURCE_DIALOG* FindResourceDialog(HINSTANCE module, UINT id) {
    const RESOURCE_DIALOG* found = nullptr;
    {
        Registry& r = TheRegistry();
        std::lock_guard guard(r.lock);
        if (module && IsRegistered(r, module))
            found = FindDialogIn(module->data, id);
        // Runs only for a null module; a handle that is given but not registered finds nothing.
        for (size_t i = 0; !module && !found && i < r.chain.size(); ++i)
            found = FindDialogIn(r.chain[i]->data, id);
    }
    if (!found)
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return found;
}

int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size) {
    const WCHAR* text = FindResourceString(module, id);
    if (!buffer || size <= 0)
        return 0;
    // Emptied before the text is tested, so an unknown id leaves an empty string behind.
    buffer[0] = 0;
    if (!text)
        return 0;
    int length = static_cast<int>(wcslen(text));
    int needed = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    // The extra byte gives the vector storage even when the text is empty.
    std::vector<char> converted(static_cast<size_t>(needed) + 1);
    WideCharToMultiByte(CP_ACP, 0, text, length, converted.data(), needed, nullptr, nullptr);
    // One byte is kept for the null: an 8-byte text in a buffer of 5 is cut to 4 bytes, and 4 is
    // returned.
    int n = std::min(needed, size - 1);
    std::memcpy(buffer, converted.data(), static_cast<size_t>(n));
    buffer[n] = 0;
    return n;
}

// Null means the running program, a registered handle the file that holds its table, and any other
// value is taken for a handle from dlopen. A path too long is cut and reported through the last
// error: 10 bytes into a buffer of 4 return 3.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
    std::string path;
    bool registered = false;
    {
        Registry& r = TheRegistry();
        std::lock_guard guard(r.lock);
        registered = std::find(r.modules.begin(), r.modules.end(), module) != r.modules.end();
    }
    if (!module) {
        char exe[4096];
        ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n > 0)
            path.assign(exe, static_cast<size_t>(n));
    } else if (registered) {
        // The file that holds the module's compiled table.
        Dl_info info{};
        // dladdr goes by address, so it finds the module's file only if the table is static data
        // of that module.
        if (dladdr(module->data, &info) && info.dli_fname)
            path = info.dli_fname;
    } else {
        link_map* map = nullptr;
        if (dlinfo(module, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name)
            path = map->l_name;
    }
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    // Converted before measuring, as the length returned and the cut both count the converted
    // bytes.
    path = platform_internal::SystemNameToAnsi(path);
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    DWORD n = static_cast<DWORD>(std::min<size_t>(path.size(), size - 1));
    std::memcpy(buffer, path.data(), n);
    buffer[n] = 0;
    if (n < path.size())
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return n;
}

HINSTANCE AfxFindResourceHandle(LPCSTR name, LPCSTR type) {
    if (!name || !type)
        return nullptr;
    std::string key = ResourceKey(name);
    std::string kind = ResourceKey(type);
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    // Each module is searched through all its tables before the next one, so chain order outranks
    // the kind of table. typeSeen is needed for the call but not used here.
    for (HINSTANCE m : r.chain) {
        bool typeSeen = false;
        if (FindRaw(m->data, key, kind, typeSeen))
            return m;
        if (kind == kBitmapType && FindBitmap(m->data, key))
            return m;
        if ((kind == kCursorType || kind == kIconType) &&
            FindImage(m->data, key, kind == kIconType))
            return m;
    }
    return nullptr;
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    // Neither a null module nor an unregistered one falls back to the chain.
    if (!module || !name || !type || !IsRegistered(r, module)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    bool typeSeen = false;
    const RESOURCE_RAW* raw = FindRaw(module->data, ResourceKey(name), ResourceKey(type), typeSeen);
    if (!raw) {
        SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    // The handle is the address of the table's own entry, which LoadResource and SizeofResource
    // cast back; nothing is allocated, so nothing needs freeing.
    return reinterpret_cast<HRSRC>(const_cast<RESOURCE_RAW*>(raw));
}

HANDLE LoadResource(HMODULE, HRSRC resource) {
    if (!resource) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return const_cast<BYTE*>(reinterpret_cast<const RESOURCE_RAW*>(resource)->data);
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
    if (!resource) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return static_cast<DWORD>(reinterpret_cast<const RESOURCE_RAW*>(resource)->size);
}

// LoadResource already gave the address of the bytes, so there is nothing left to lock.
LPVOID LockResource(HANDLE loaded) {
    return loaded;
}

const RESOURCE_BITMAP* FindResourceBitmap(HINSTANCE module, LPCSTR name) {
    if (!name)
        return nullptr;
    std::string key = ResourceKey(name);
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    // Only a null module searches the chain; an unregistered one gives null.
    if (module)
        return IsRegistered(r, module) ? FindBitmap(module->data, key) : nullptr;
    for (HINSTANCE m : r.chain)
        if (const RESOURCE_BITMAP* bitmap = FindBitmap(m->data, key))
            return bitmap;
    return nullptr;
}

const RESOURCE_IMAGE* FindResourceImage(HINSTANCE module, LPCSTR name, bool icon) {
    // Unlike the bitmap lookup, a null module finds nothing here.
    if (!module || !name)
        return nullptr;
    std::string key = ResourceKey(name);
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    return IsRegistered(r, module) ? FindImage(module->data, key, icon) : nullptr;
}
