// The registry calls over the hives: the handle table, access rights, the settings of the
// layer. All of it is process-wide state, guarded by one lock; a call holds it from start
// to end, also while a write waits for another process.
//
// Only RegQueryValueExA has a way around the lock: each thread keeps the values it read
// last, each noted with the process's state version and the hive's shared counter as they
// were when it was read. While neither has moved, nothing in this process or another has
// written since, and the value is answered without the lock.

#include "platform/HostSettings.h"
#include "platform/Registry.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include "win32/registry/ServedKeys.h"
#include "win32/registry/Hive.h"
#include "win32/CodePageInternal.h"

using registry::CHive;
using registry::CKeyNode;
using registry::CPath;
using registry::CSubkey;
using registry::CValue;

namespace {

// The four roots are numbered 0 to 3 in the order of kRootNames, and that number is also the
// offset of the predefined handle from 0x80000000. RootIndex, m_hives, m_readOnly and m_rootNotes
// all index by it, so a new root has to keep the names and the handle values in step.
constexpr int kRootCount = 4;
// These names serve twice: with ".db" appended they are the hive file names, and
// RAVLIN_REGISTRY_READONLY is matched against them. Renaming one would make its existing hive file
// go unfound.
constexpr const char* kRootNames[kRootCount] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
                                                "HKEY_LOCAL_MACHINE", "HKEY_USERS"};
// Applies to each component of a path, not to the path as a whole, and counts bytes.
constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;
// Keeps slot + 1, shifted left by two, within the low half of a handle: the highest slot gives
// 2^24 * 4 = 2^26, well below bit 32 where the generation starts.
constexpr std::uint32_t kMaxHandles = 1u << 24;

// Standard and generic rights as they reach a key.
constexpr REGSAM kDelete = 0x00010000;
constexpr REGSAM kWriteDac = 0x00040000;
constexpr REGSAM kWriteOwner = 0x00080000;
constexpr REGSAM kMaximumAllowed = 0x02000000;
constexpr REGSAM kGenericAll = 0x10000000;
constexpr REGSAM kGenericExecute = 0x20000000;
constexpr REGSAM kGenericWrite = 0x40000000;
constexpr REGSAM kGenericRead = 0x80000000;
// The rights a read-only hive never grants.
constexpr REGSAM kWriteRights =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | kDelete | kWriteDac | kWriteOwner;

// Which predefined root a handle is, in its 64-bit or its 32-bit form; -1 for none.
int RootIndex(HKEY key) {
    auto value = reinterpret_cast<std::uintptr_t>(key);
    // A predefined root may arrive zero-extended or sign-extended from 32 bits, so a high half of
    // all zeros or all ones is accepted. 0x80000002 and 0xFFFFFFFF80000002 both give 2,
    // HKEY_LOCAL_MACHINE. An opened handle has a generation from 1 to 0xFFFF there and so never
    // passes.
    std::uint64_t high = static_cast<std::uint64_t>(value) >> 32;
    if (high != 0 && high != 0xFFFFFFFFu)
        return -1;
    std::uint32_t low = static_cast<std::uint32_t>(value);
    if (low < 0x80000000u || low >= 0x80000000u + kRootCount)
        return -1;
    return static_cast<int>(low - 0x80000000u);
}

// Turns the rights a caller asks for into the specific ones a handle stores. Generic bits are
// replaced by the KEY_ sets they stand for and the WOW64 view flags are dropped, so Resolve can
// test plain bits. GENERIC_READ with KEY_SET_VALUE becomes KEY_READ with KEY_SET_VALUE.
REGSAM Granted(REGSAM asked, bool readOnly) {
    REGSAM granted = asked & ~(kMaximumAllowed | kGenericAll | kGenericExecute | kGenericWrite |
                               kGenericRead | KEY_WOW64_32KEY | KEY_WOW64_64KEY);
    if (asked & kGenericRead)
        granted |= KEY_READ;
    if (asked & kGenericWrite)
        granted |= KEY_WRITE;
    if (asked & kGenericExecute)
        granted |= KEY_EXECUTE;
    if (asked & kGenericAll)
        granted |= KEY_ALL_ACCESS;
    // Maximum allowed adapts to the hive instead of failing: on a read-only one it shrinks to
    // KEY_READ, which passes the kWriteRights test of the callers, while an explicit GENERIC_WRITE
    // still brings in KEY_SET_VALUE and is denied.
    if (asked & kMaximumAllowed)
        granted |= readOnly ? KEY_READ : KEY_ALL_ACCESS;
    return granted;
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    // The entry's strings live in buffer, so pw_dir is copied into the returned string before the
    // buffer goes. An unset or empty HOME leads here, and a failed lookup falls back to the
    // current directory.
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir)
        return found->pw_dir;
    return ".";
}

// First match wins: the registry's own variable, then XDG_CONFIG_HOME, then the home folder. A
// relative XDG_CONFIG_HOME is ignored, since the hives would otherwise move with the current
// directory.
std::string DefaultFolder() {
    if (const char* folder = std::getenv("RAVLIN_REGISTRY_DIR"); folder && *folder)
        return folder;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return std::string(config) + "/ravlin/registry";
    return HomeFolder() + "/.config/ravlin/registry";
}

// Splits a key path at its backslashes into views of the caller's text, so the path must not
// outlive that text. Null or empty text gives an empty path and success, which stands for the key
// itself; callers that cannot accept that must test for it, as RegDeleteKeyA does.
LONG SplitPath(LPCSTR text, CPath& path) {
    path.clear();
    if (!text || !*text)
        return ERROR_SUCCESS;
    std::string_view rest(text);
    if (rest.front() == '\\')
        return ERROR_BAD_PATHNAME;
    // One trailing backslash is tolerated: "A\B\" yields A and B. With two, the second one leaves
    // an empty last name and the path is refused, as is "A\\B" with a doubled separator in the
    // middle.
    if (rest.back() == '\\')
        rest.remove_suffix(1);
    for (;;) {
        size_t end = rest.find('\\');
        std::string_view name = rest.substr(0, end);
        if (name.empty())
            return ERROR_BAD_PATHNAME;
        if (name.size() > kMaxKeyNameLength)
            return ERROR_INVALID_PARAMETER;
        path.push_back(name);
        if (end == std::string_view::npos)
            return ERROR_SUCCESS;
        rest.remove_prefix(end + 1);
    }
}

// Copies a name with its terminator into a buffer of *size characters.
LONG CopyName(const std::string& name, LPSTR buffer, LPDWORD size) {
    // On the way in *size counts the terminator, on the way out it does not: "abc" needs 4 and
    // reports 3. When the buffer is too small, nothing is written and *size keeps the caller's
    // value.
    if (name.size() + 1 > *size)
        return ERROR_MORE_DATA;
    std::memcpy(buffer, name.data(), name.size());
    buffer[name.size()] = '\0';
    *size = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

void FromFileTime(std::uint64_t time, PFILETIME out) {
    out->dwLowDateTime = static_cast<DWORD>(time);
    out->dwHighDateTime = static_cast<DWORD>(time >> 32);
}

// Stands in until a connect handler is set: naming another machine fails as an unreachable network
// path.
LONG DefaultConnect(LPCSTR, HKEY, PHKEY) {
    return ERROR_BAD_NETPATH;
}

// Moves, under the registry's lock, with every change in this process that a remembered
// read could miss: a write, a closed handle, another hive folder.
std::atomic<std::uint64_t> g_stateVersion{1};

// Makes the remembered reads of all threads stale at once, without touching their caches: each
// slot carries the version it was filled under and stops matching. The release order pairs with
// the acquire load in ReadRemembered.
void StateChanged() {
    g_stateVersion.fetch_add(1, std::memory_order_release);
}

// Values larger than this are always read under the lock.
constexpr size_t kMaxRememberedSize = 1024;
// Tied to the shift in ReadSlot, which keeps six bits of the hash; change both together.
constexpr size_t kReadCacheSlots = 64;

// One answer of RegQueryValueExA with everything needed to tell whether it still holds. The
// counter is a borrowed pointer to the hive's shared counter, not owned here. In an unused slot
// key is null and version 0, and g_stateVersion starts at 1.
struct CRememberedRead {
    HKEY key = nullptr;
    std::uint64_t version = 0;
    std::uint64_t* counter = nullptr;
    std::uint64_t counterSeen = 0;
    DWORD type = 0;
    std::string name; // as the caller spelled it
    std::string data;
};

// Direct mapped: a key and name have exactly one slot, and a second pair that hashes to it
// replaces the first.
struct CReadCache {
    CRememberedRead slots[kReadCacheSlots];
};

// The fast path reads a plain pointer; the owner frees the cache when the thread ends.
__attribute__((tls_model("initial-exec"))) thread_local CReadCache* t_readCache = nullptr;

struct CReadCacheOwner {
    std::unique_ptr<CReadCache> cache;
    // The body runs before the member is destroyed, so the plain pointer is already null when the
    // cache it pointed to is freed.
    ~CReadCacheOwner() { t_readCache = nullptr; }
};
thread_local CReadCacheOwner t_readCacheOwner;

// A remembered read answers only the name as it was spelled, so its slot comes from the
// bytes as they are, unfolded.
size_t ReadSlot(HKEY key, std::string_view name) {
    // The length and the handle seed the hash, so the same name under two handles usually lands in
    // different slots. Multiplication pushes the mixing towards the high bits, which is why the
    // slot is taken from the top: 64 - 58 = 6 bits, 0 to 63.
    std::uint64_t h = (name.size() + reinterpret_cast<std::uintptr_t>(key)) * 0x9E3779B97F4A7C15ull;
    registry::ForEachWord(name, [&](std::uint64_t w) { h = (h ^ w) * 0xBF58476D1CE4E5B9ull; });
    return static_cast<size_t>(h >> 58); // 64 slots
}

// Byte for byte, in line: the names asked for are short, and a call to memcmp costs more
// than comparing them.
bool SameName(std::string_view a, std::string_view b) {
    const size_t n = a.size();
    if (n != b.size())
        return false;
    const char* p = a.data();
    const char* q = b.data();
    auto word = [](const char* at) {
        std::uint64_t w;
        std::memcpy(&w, at, sizeof w);
        return w;
    };
    auto half = [](const char* at) {
        std::uint32_t w;
        std::memcpy(&w, at, sizeof w);
        return w;
    };
    // Whole words from the front, then the last eight bytes, which may overlap the word before
    // them. For 13 bytes that is 0-7 and 5-12; for exactly 8 the loop does not run and the last
    // word covers everything. No load reaches past the end of either name.
    if (n >= 8) {
        for (size_t i = 0; i + 8 < n; i += 8)
            if (word(p + i) != word(q + i))
                return false;
        return word(p + n - 8) == word(q + n - 8);
    }
    // Two four-byte loads that overlap when needed: 6 bytes are covered by 0-3 and 2-5.
    if (n >= 4)
        return half(p) == half(q) && half(p + n - 4) == half(q + n - 4);
    // 1 to 3 bytes: the first, the middle and the last are all of them.
    return n == 0 || (p[0] == q[0] && p[n / 2] == q[n / 2] && p[n - 1] == q[n - 1]);
}

// A view, not a copy: it holds only while the vector is unchanged. The explicit length keeps zero
// bytes inside the data.
std::string_view AsText(const std::vector<BYTE>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Gives a value back by the calling rules shared by the locked path, the remembered path and
// RegEnumValueA. Type and size are optional, but data without size must have been refused by the
// caller, since *size is read here. Without a data buffer the call is a size query and succeeds.
LONG AnswerRead(DWORD valueType, std::string_view bytes, LPDWORD type, LPBYTE data, LPDWORD size) {
    if (type)
        *type = valueType;
    auto needed = static_cast<DWORD>(bytes.size());
    if (data) {
        // The type has already been stored and *size receives the full length, so the caller can
        // allocate and ask again. With 10 bytes stored and room for 4, it gets ERROR_MORE_DATA and
        // 10, and none of the data.
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        // An empty vector may have a null data pointer, which must not be handed to memcpy.
        if (needed)
            std::memcpy(data, bytes.data(), needed);
    }
    if (size)
        *size = needed;
    return ERROR_SUCCESS;
}

// The way around the lock. It returns true when the slot answers the call, with the call's own
// return code in result, which may well be ERROR_MORE_DATA. False means only that the locked path
// has to be taken, not that the value is missing.
bool ReadRemembered(HKEY key, std::string_view name, LPDWORD type, LPBYTE data, LPDWORD size,
                    LONG& result) {
    CReadCache* cache = t_readCache;
    // A null key would equal the key of an unused slot, whose counter pointer is null, so it is
    // turned away before the comparison.
    if (!cache || !key)
        return false;
    const CRememberedRead& read = cache->slots[ReadSlot(key, name)];
    // The order of the tests matters: a matching non-null key shows that RememberRead filled the
    // slot, and it stores no null counter, so the counter may be dereferenced after it. The name
    // comes last because it is the longest comparison.
    if (read.key != key || read.version != g_stateVersion.load(std::memory_order_acquire) ||
        std::atomic_ref<std::uint64_t>(*read.counter).load(std::memory_order_acquire) !=
            read.counterSeen ||
        !SameName(read.name, name))
        return false;
    result = AnswerRead(read.type, read.data, type, data, size);
    return true;
}

// Called under the lock, right after the value was read from the hive's cache.
void RememberRead(HKEY key, std::string_view name, const CValue& value, const CHive& hive) {
    // Without a counter there would be no sign of another process creating the hive. A damaged
    // counter reads the same value each time, so a later write could not be told from none. The
    // size limits bound what one thread's 64 slots are asked to hold.
    if (!hive.CounterAddress() || hive.Seen() == registry::kDamagedCounter ||
        value.data.size() > kMaxRememberedSize || name.size() > kMaxRememberedSize)
        return;
    // Created on the first value a thread can remember, so threads that never read the registry
    // pay nothing.
    if (!t_readCache) {
        t_readCacheOwner.cache = std::make_unique<CReadCache>();
        t_readCache = t_readCacheOwner.cache.get();
    }
    CRememberedRead& read = t_readCache->slots[ReadSlot(key, name)];
    read.key = key;
    // Relaxed is enough here: the version moves only under the lock, which the caller holds.
    read.version = g_stateVersion.load(std::memory_order_relaxed);
    read.counter = hive.CounterAddress();
    // The counter value the hive's cache belongs to, not the counter as it is now. If another
    // process has written since BeginRead, the two differ and the next ReadRemembered misses, as
    // it should.
    read.counterSeen = hive.Seen();
    read.type = value.type;
    read.name.assign(name);
    read.data.assign(AsText(value.data));
}

// What a call works on: the hive, the key's id and the rights of the handle.
struct CKeyRef {
    // Borrowed from m_hives or from the handle's slot, so a reference is good only within the call
    // that resolved it, while the lock is held.
    CHive* hive = nullptr;
    std::int64_t key = 0;
    REGSAM access = 0;
    int root = -1; // for a predefined root
    int slot = -1; // for an opened handle
    // Points into m_rootNotes or into an element of m_handles. NewHandle can grow that vector and
    // move its elements, so the note must not be used after it.
    registry::CNodeNote* note = nullptr;
};

// One slot of the handle table. The shared pointer keeps a hive open for its handles after
// SetFolder has let go of it, so they go on working in the old folder. The generation survives
// closing, which is how the next use of the slot gets a different handle value.
struct CHandle {
    std::shared_ptr<CHive> hive;
    std::int64_t key = 0;
    REGSAM access = 0;
    std::uint16_t generation = 0;
    bool used = false;
    registry::CNodeNote note;
};

class CRegistryState;
CRegistryState& State();

// Owns the hives and the handle table. The exported calls take m_lock, turn a handle into a
// CKeyRef with Resolve, and then work on the hive it names. Apart from CheckpointAll, which takes
// the lock itself, the methods expect the caller to hold it.
class CRegistryState {
public:
    std::mutex m_lock;
    // Atomic because it is read and exchanged without m_lock.
    std::atomic<REGISTRY_CONNECT_HANDLER> m_connect{&DefaultConnect};

    // Reads the comma-separated list of roots to treat as read-only. Spaces around a name are
    // trimmed and names that match no root are skipped: "HKEY_USERS, HKEY_CLASSES_ROOT" sets
    // entries 3 and 0. The flags wait in m_readOnly until Hive creates the hive.
    CRegistryState() {
        const char* list = std::getenv("RAVLIN_REGISTRY_READONLY");
        std::string_view rest = list ? list : "";
        while (!rest.empty()) {
            size_t end = rest.find(',');
            std::string_view name = rest.substr(0, end);
            while (!name.empty() && name.front() == ' ')
                name.remove_prefix(1);
            while (!name.empty() && name.back() == ' ')
                name.remove_suffix(1);
            for (int i = 0; i < kRootCount; ++i)
                if (registry::EqualFolded(name, kRootNames[i]))
                    m_readOnly[i] = true;
            // The last name has no comma after it, so the rest is dropped whole. Using end + 1
            // there would wrap npos to 0, remove nothing and loop forever.
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        }
    }

    // Lets go of the current hives; Hive opens new ones in the new folder on demand. Null or empty
    // text selects the default folder. m_rootNotes can stay as they are, because epochs are unique
    // across hives and an old note cannot match a new hive.
    void SetFolder(LPCSTR folder) {
        m_folder = folder && *folder ? folder : DefaultFolder();
        m_folderKnown = true;
        for (auto& hive : m_hives)
            hive.reset();
        StateChanged();
    }

    // Takes a predefined root only. The flag is kept for a hive yet to be created and passed on to
    // one that exists, which handles opened from it share. Rights those handles already carry are
    // not taken back.
    LONG SetReadOnly(HKEY root, bool readOnly) {
        int index = RootIndex(root);
        if (index < 0)
            return ERROR_INVALID_HANDLE;
        m_readOnly[index] = readOnly;
        if (m_hives[index])
            m_hives[index]->SetReadOnly(readOnly);
        return ERROR_SUCCESS;
    }

    // Finds what a handle stands for, checks that it carries the rights asked for and
    // brings the hive's cache up to date.
    LONG Resolve(HKEY key, REGSAM needed, CKeyRef& ref) {
        int root = RootIndex(key);
        if (root >= 0) {
            ref.hive = Hive(root).get();
            ref.key = registry::kRootKeyId;
            // A predefined root carries full rights even in a read-only hive, so the rights test
            // below never turns it away.
            ref.access = KEY_ALL_ACCESS;
            ref.root = root;
            ref.note = &m_rootNotes[root];
        } else {
            int index = FindHandle(key);
            if (index < 0)
                return ERROR_INVALID_HANDLE;
            CHandle& handle = m_handles[index];
            ref.hive = handle.hive.get();
            ref.key = handle.key;
            ref.access = handle.access;
            ref.slot = index;
            ref.note = &handle.note;
        }
        // All the needed rights must be there, not just one. Passing 0 asks for none, as opening,
        // creating, deleting a key and flushing do. A refused call returns before it touches the
        // database.
        if ((ref.access & needed) != needed)
            return ERROR_ACCESS_DENIED;
        // Must come before anything is taken from the hive: it drops a cache that another process
        // has made stale, and the node pointers fetched afterwards stay valid until the next
        // BeginRead or write.
        return ref.hive->BeginRead();
    }

    // Gives out a handle in the same hive as the one it was opened from. That is not always the
    // hive now in m_hives, since an older handle may belong to an earlier folder.
    LONG NewHandle(const CKeyRef& from, std::int64_t key, REGSAM access, PHKEY result) {
        // Copied before the table can grow: emplace_back may move the slots, which is also why the
        // source is known by its index and not by a pointer.
        std::shared_ptr<CHive> hive = from.slot >= 0 ? m_handles[from.slot].hive : Hive(from.root);
        std::uint32_t index;
        if (!m_free.empty()) {
            index = m_free.back();
            m_free.pop_back();
        } else {
            if (m_handles.size() >= kMaxHandles)
                return ERROR_NOT_ENOUGH_MEMORY;
            index = static_cast<std::uint32_t>(m_handles.size());
            m_handles.emplace_back();
        }
        CHandle& handle = m_handles[index];
        handle.hive = std::move(hive);
        handle.key = key;
        handle.access = access;
        handle.note = {};
        handle.used = true;
        // Generation 0 is skipped on wrap-around, because a handle with a zero high half could be
        // mistaken for the 32-bit form of a root. The first handle made is slot 0, generation 1:
        // 0x100000004. After a close, the same slot gives 0x200000004.
        if (++handle.generation == 0)
            handle.generation = 1;
        *result = reinterpret_cast<HKEY>((static_cast<std::uintptr_t>(handle.generation) << 32) |
                                         (static_cast<std::uintptr_t>(index + 1) << 2));
        return ERROR_SUCCESS;
    }

    LONG CloseHandle(HKEY key) {
        // Predefined roots are not in the table; closing one succeeds and changes nothing, so
        // callers need not tell them apart.
        if (RootIndex(key) >= 0)
            return ERROR_SUCCESS;
        int index = FindHandle(key);
        if (index < 0)
            return ERROR_INVALID_HANDLE;
        CHandle& handle = m_handles[index];
        handle.used = false;
        handle.hive.reset();
        StateChanged();
        m_free.push_back(static_cast<std::uint32_t>(index));
        return ERROR_SUCCESS;
    }

    // At process exit: the journals of the hives still open are emptied, as closing the
    // last connection would. Skipped when another thread holds the lock at exit.
    void CheckpointAll() {
        std::unique_lock<std::mutex> guard(m_lock, std::try_to_lock);
        if (!guard.owns_lock())
            return;
        for (auto& hive : m_hives)
            if (hive)
                hive->Checkpoint();
        // Handles may hold hives of an earlier folder that m_hives no longer lists. A hive reached
        // through several handles is visited again each time, which only repeats the checkpoint.
        for (CHandle& handle : m_handles)
            if (handle.used && handle.hive)
                handle.hive->Checkpoint();
    }

private:
    // An opened handle is its generation in bits 32-47 and its slot + 1 from bit 2 on, so a
    // closed handle, a stale copy of one and a predefined root never pass for each other.
    int FindHandle(HKEY key) const {
        auto value = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
        std::uint64_t slot = (value & 0xFFFFFFFFu) >> 2;
        // Everything that could not have come from NewHandle is refused before the table is
        // indexed: set low bits, bits above the generation, slot 0 and slots beyond the table.
        if ((value & 3) || (value >> 48) || slot == 0 || slot > m_handles.size())
            return -1;
        const CHandle& handle = m_handles[slot - 1];
        // Catches a handle kept after closing: once slot 0 has been reused, 0x100000004 carries
        // generation 1 while the slot holds 2.
        if (!handle.used || handle.generation != static_cast<std::uint16_t>(value >> 32))
            return -1;
        return static_cast<int>(slot - 1);
    }

    const std::shared_ptr<CHive>& Hive(int root) {
        // The default folder is worked out at the first use of a root, so SetRegistryFolder can
        // come before it and the environment is then not consulted.
        if (!m_folderKnown)
            SetFolder(nullptr);
        if (!m_hives[root]) {
            static std::once_flag atExit;
            // Registered once per process, with the first hive, however often the folder changes
            // later. The handler goes through State(), whose object is never destroyed and so is
            // still there at exit.
            std::call_once(atExit, [] { std::atexit([] { State().CheckpointAll(); }); });
            m_hives[root] =
                std::make_shared<CHive>(m_folder, std::string(kRootNames[root]) + ".db");
            m_hives[root]->SetReadOnly(m_readOnly[root]);
        }
        return m_hives[root];
    }

    std::string m_folder;
    bool m_folderKnown = false;
    std::shared_ptr<CHive> m_hives[kRootCount];
    bool m_readOnly[kRootCount] = {};
    registry::CNodeNote m_rootNotes[kRootCount];
    // Slots are reused but never removed, so an index stays good for the life of the process.
    std::vector<CHandle> m_handles;
    // Closed slots, used again last in, first out, before the table grows.
    std::vector<std::uint32_t> m_free;
};

// Never deleted, so exit handlers, destructors of static objects and threads still running at exit
// can go on using the lock and the tables.
CRegistryState& State() {
    static CRegistryState* state = new CRegistryState; // lives as long as the process
    return *state;
}

} // namespace

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM access, PHKEY result) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (registry::IsServedKey(key, subKey))
        return registry::OpenServedKey(access, result);
    CPath path;
    if (LONG error = SplitPath(subKey, path))
        return error;
    CRegistryState& state = State();
    std::lock_guard lock(state.m_lock);
    CKeyRef ref;
    // Opening needs no particular right on the parent handle; the rights of the new handle are
    // judged from what is asked for below.
    if (LONG error = state.Resolve(key, 0, ref))
        return error;
    std::int64_t id = 0;
    if (LONG error = ref.hive->Find(ref.key, path, id))
        return error;
    REGSAM granted = Granted(access, ref.hive->IsReadOnly());
    // Tested on the expanded rights, so that a generic request which includes writing is refused
    // as well.
    if (ref.hive->IsReadOnly() && (granted & kWriteRights))
        return ERROR_ACCESS_DENIED;
    return state.NewHandle(ref, id, granted, result);
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPCSTR className, DWORD options, REGSAM access,
                     const SECURITY_ATTRIBUTES*, PHKEY result, LPDWORD disposition) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (options != REG_OPTION_NON_VOLATILE)
        return ERROR_NOT_SUPPORTED;
    if (registry::IsServedKey(key, subKey)) {
        if (disposition)
            *disposition = REG_OPENED_EXISTING_KEY;
        return registry::OpenServedKey(access, result);
    }
    CPath path;
    if (LONG error = SplitPath(subKey, path))
        return error;
    CRegistryState& state = State();
    std::lock_guard lock(state.m_lock);
    CKeyRef ref;
    if (LONG error = state.Resolve(key, 0, ref))
        return error;
    std::int64_t id = 0;
    DWORD outcome = REG_OPENED_EXISTING_KEY;
    // Looked up first, so a key that already exists opens without KEY_CREATE_SUB_KEY and without a
    // write transaction. Only ERROR_FILE_NOT_FOUND leads to creation; other errors go back to the
    // caller.
    LONG error = ref.hive->Find(ref.key, path, id);
    if (error == ERROR_FILE_NOT_FOUND) {
        if (!(ref.access & KEY_CREATE_SUB_KEY))
            return ERROR_ACCESS_DENIED;
        bool created = false;
        error = ref.hive->CreateKey(ref.key, path, className ? className : "", id, created);
        StateChanged();
        // The disposition follows what CreateKey reports, not the failed lookup: another process
        // may have created the key between the two.
        if (created)
            outcome = REG_CREATED_NEW_KEY;
    }
    if (error != ERROR_SUCCESS)
        return error;
    REGSAM granted = Granted(access, ref.hive->IsReadOnly());
    if (ref.hive->IsReadOnly() && (granted & kWriteRights))
        return ERROR_ACCESS_DENIED;
    if (LONG handleError = state.NewHandle(ref, id, granted, result))
        return handleError;
    if (disposition)
        *disposition = outcome;
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    if (registry::IsServedHandle(key))
        return registry::CloseServedKey(key);
    CRegistryState& state = State();
    std::lock_guard lock(state.m_lock);
    return state.CloseHandle(key);
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size) {
    // Null data is fine for an empty value, but not with a size that promises bytes.
    if (!data && size)
        return ERROR_INVALID_PARAMETER;
    std::string_view name = valueName ? valueName : "";
    if (name.size() > kMaxValueNameLength)
        return ERROR_INVALID_PARAMETER;
    if (registry::IsServedHandle(key))
        return ERROR_ACCESS_DENIED;
    CRegistryState& state = State();
    std::lock_guard lock(state.m_lock);
    CKeyRef ref;
    if (LONG error = state.Resolve(key, KEY_SET_VALUE, ref))
        return error;
    LONG error = ref.hive->SetValue(ref.key, name, type, data, size);
    // Done whether or not the write succeeded; an unneeded change of version costs other threads
    // one locked read.
    StateChanged();
    return error;
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD size) {
    if (reserved || (data && !size))
        return ERROR_INVALID_PARAMETER;
    if (registry::IsServedHandle(key))
        return registry::QueryServedValue(valueName ? valueName : "", type, data, size);
    std::string_view name = valueName ? valueName : "";
    LONG result = ERROR_SUCCESS;
    // No rights are tested on this path. A value is remembered only after Resolve found
    // KEY_QUERY_VALUE on the handle, whose rights do not change while it is open, and closing it
    // moves the version.
    if (ReadRemembered(key, name, type, data, size, result))
        return result;
    CRegistryState& state = State();
    std::lock_guard lock(state.m_lock);
    CKeyRef ref;
    if (LONG error = state.Resolve(key, KEY_QUERY_VALUE, ref))
        return error;
    // May hold the value that ReadValue points to, so it has to live until the answer has been
    // copied out.
    CValue scratch;
    const CValue* value = nullptr;
    if (LONG error = ref.hive->ReadValue(ref.key, name, ref.note, value, scratch))
        return error;
    // Remembered before the answer is made, so a size query or a buffer that was too small also
    // fills the slot, and the usual second call for the data can skip the lock. A missing value
    // returns above and is not remembered.
    RememberRead(key, name, *value, *ref.hive);
    return AnswerRead(value->type, AsText(value->data), type, data, size);
}

LONG RegDeleteValueA(HKEY key, LPCSTR valueName) {
    CRegistryState& state = State();
    std::lock_guard lock(state.m_lock);
    CKeyRef ref;
    if (LONG error = state.Resolve(key, KEY_SET_VALUE, ref))
        return error;
    LONG error = ref.hive->DeleteValue(ref.key, valueName ? valueName : "");
    StateChanged();
    return error;
}

LONG RegDeleteKeyA(HKEY key, LPCSTR subKey) {
    CPath path;
    if (LONG error = SplitPath(subKey, path))
        return error;
    // An empty path would name the handle's own key; this call deletes only keys below it.
    if (path.empty())
        return ERROR_INVALID_PARAMETER;
    CRegistryState& state = State();
    std::lock_guard lock(state.m_lock);
    CKeyRef ref;
    if (LONG error = state.Resolve(key, 0, ref))
        return error;
    LONG error = ref.hive->DeleteKey(ref.key, path);
    StateChanged();
    return error;
}

LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved,
                   LPSTR className, LPDWORD classSize, PFILETIME lastWriteTime) {
    if (!name || !nameSize || reserved || (className && !classSize))
        return ERROR_INVALID_PARAMETER;
    if (registry::IsServedHandle(key))
        return ERROR_NO_MORE_ITEMS;
    CRegistryState& state = State();
    std::lock_guard lock(state.m_lock);
    CKeyRef ref;
    if (LONG error = state.Resolve(key, KEY_ENUMERATE_SUB_KEYS, ref))
        return error;
    const CKeyNode* node = nullptr;
    if (LONG error = ref.hive->GetNode(ref.key, node, ref.note))
        return error;
    // Subkeys are numbered by folded name, so creating or deleting one between calls shifts the
    // indexes after it. Callers loop from 0 until this error.
    if (index >= node->subkeys.size())
        return ERROR_NO_MORE_ITEMS;
    const CSubkey& subkey = node->subkeys[index];
    if (LONG error = CopyName(subkey.name, name, nameSize))
        return error;
    if (className)
        if (LONG error = CopyName(subkey.className, className, classSize))
            return error;
    if (lastWriteTime)
        FromFileTime(subkey.lastWrite, lastWriteTime);
    return ERROR_SUCCESS;
}

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameSize, LPDWORD reserved,
                   LPDWORD type, LPBYTE data, LPDWORD size) {
    if (!valueName || !valueNameSize || reserved || (data && !size))
        return ERROR_INVALID_PARAMETER;
    if (registry::IsServedHandle(key))
        return registry::EnumServedValue(index, valueName, valueNameSize, type, data, size);
    CRegistryState& state = State();
    std::lock_guard lock(state.m_lock);
    CKeyRef ref;
    if (LONG error = state.Resolve(key, KEY_QUERY_VALUE, ref))
        return error;
    const CKeyNode* node = nullptr;
    if (LONG error = ref.hive->GetNode(ref.key, node, ref.note))
        return error;
    // Values are numbered in the order they were first set. Unlike a single read, this goes
    // through GetNode and loads the whole key.
    if (index >= node->values.size())
        return ERROR_NO_MORE_ITEMS;
    const CValue& value = node->values[index];
    // On success the name's size is already overwritten with its length. If the data then does not
    // fit, a caller that retries has to set the name size again.
    if (LONG error = CopyName(value.name, valueName, valueNameSize))
        return error;
    return AnswerRead(value.type, AsText(value.data), type, data, size);
}

LONG RegQueryInfoKeyA(HKEY key, LPSTR className, LPDWORD classSize, LPDWORD reserved,
                      LPDWORD subKeys, LPDWORD maxSubKeyLength, LPDWORD maxClassLength,
                      LPDWORD values, LPDWORD maxValueNameLength, LPDWORD maxValueLength,
                      LPDWORD securityDescriptorSize, PFILETIME lastWriteTime) {
    if (reserved || (className && !classSize))
        return ERROR_INVALID_PARAMETER;
    if (registry::IsServedHandle(key)) {
        DWORD count = 0, longestName = 0, largest = 0;
        registry::ServedKeyInfo(count, longestName, largest);
        if (classSize)
            *classSize = 0;
        if (className)
            *className = '\0';
        for (LPDWORD zero : {subKeys, maxSubKeyLength, maxClassLength, securityDescriptorSize})
            if (zero)
                *zero = 0;
        if (values)
            *values = count;
        if (maxValueNameLength)
            *maxValueNameLength = longestName;
        if (maxValueLength)
            *maxValueLength = largest;
        if (lastWriteTime)
            *lastWriteTime = FILETIME{0, 0};
        return ERROR_SUCCESS;
    }
    CRegistryState& state = State();
    std::lock_guard lock(state.m_lock);
    CKeyRef ref;
    if (LONG error = state.Resolve(key, KEY_QUERY_VALUE, ref))
        return error;
    const CKeyNode* node = nullptr;
    if (LONG error = ref.hive->GetNode(ref.key, node, ref.note))
        return error;
    // Tested ahead of CopyName because this call reports the length that is needed, which CopyName
    // does not. It also means the copy below cannot fail, so its result is not looked at. The
    // length leaves out the terminator: "abc" reports 3 and needs room for 4.
    if (className && node->className.size() + 1 > *classSize) {
        *classSize = static_cast<DWORD>(node->className.size());
        return ERROR_MORE_DATA;
    }
    if (className)
        CopyName(node->className, className, classSize);
    else if (classSize)
        *classSize = static_cast<DWORD>(node->className.size());
    // Longest lengths over the loaded node, without terminators, so a caller sizing a name buffer
    // from them adds one. A key without subkeys or values reports 0.
    size_t longestKey = 0, longestClass = 0, longestName = 0, largest = 0;
    for (const CSubkey& subkey : node->subkeys) {
        longestKey = std::max(longestKey, subkey.name.size());
        longestClass = std::max(longestClass, subkey.className.size());
    }
    for (const CValue& value : node->values) {
        longestName = std::max(longestName, value.name.size());
        largest = std::max(largest, value.data.size());
    }
    if (subKeys)
        *subKeys = static_cast<DWORD>(node->subkeys.size());
    if (maxSubKeyLength)
        *maxSubKeyLength = static_cast<DWORD>(longestKey);
    if (maxClassLength)
        *maxClassLength = static_cast<DWORD>(longestClass);
    if (values)
        *values = static_cast<DWORD>(node->values.size());
    if (maxValueNameLength)
        *maxValueNameLength = static_cast<DWORD>(longestName);
    if (maxValueLength)
        *maxValueLength = static_cast<DWORD>(largest);
    // The hive keeps no security descriptors, so their size is given as 0.
    if (securityDescriptorSize)
        *securityDescriptorSize = 0;
    if (lastWriteTime)
        FromFileTime(node->lastWrite, lastWriteTime);
    return ERROR_SUCCESS;
}

LONG RegFlushKey(HKEY key) {
    CRegistryState& state = State();
    std::lock_guard lock(state.m_lock);
    CKeyRef ref;
    if (LONG error = state.Resolve(key, 0, ref))
        return error;
    return ref.hive->Flush();
}

LONG RegConnectRegistryA(LPCSTR machineName, HKEY root, PHKEY result) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (RootIndex(root) < 0)
        return ERROR_INVALID_HANDLE;
    // No machine name means this one: the root itself is handed back, takes no slot in the table,
    // and RegCloseKey accepts it.
    if (!machineName || !*machineName) {
        *result = root;
        return ERROR_SUCCESS;
    }
    // Called without the registry's lock, so a handler may use the registry calls itself; the
    // mutex is not recursive and would deadlock otherwise.
    return State().m_connect.load()(machineName, root, result);
}

void SetRegistryFolder(LPCSTR folder) {
    CRegistryState& state = State();
    std::lock_guard lock(state.m_lock);
    // The converted name is a temporary that lasts to the end of this statement, long enough for
    // SetFolder to copy it.
    state.SetFolder(folder ? platform_internal::AnsiNameToSystem(folder).c_str() : nullptr);
}

LONG SetRegistryHiveReadOnly(HKEY root, BOOL readOnly) {
    CRegistryState& state = State();
    std::lock_guard lock(state.m_lock);
    return state.SetReadOnly(root, readOnly != FALSE);
}

// Null brings back the default. The default is in turn reported as null, so a caller can save the
// result and pass it back later to restore what was there.
REGISTRY_CONNECT_HANDLER SetRegistryConnectHandler(REGISTRY_CONNECT_HANDLER handler) {
    REGISTRY_CONNECT_HANDLER previous =
        State().m_connect.exchange(handler ? handler : &DefaultConnect);
    return previous == &DefaultConnect ? nullptr : previous;
}
