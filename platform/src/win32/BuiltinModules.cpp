/*
 * Keeps a registry of modules installed by name and answers module lookups for it together with
 * the Winsock and ASPI modules, which are asked first. A find gives a handle and, for an installed
 * module, counts a load; the handle then serves for procedure lookups and a later free. The
 * registry is shared by all threads under one lock, held for each access.
 */
#include "win32/BuiltinModules.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Crt.h"
#include "platform/HostSettings.h"
#include "platform/LastError.h"

namespace {

// A module a host or a test installed by name. Its handle is the record's address, which
// stays valid for the process: a record is emptied on removal, never freed.
struct InstalledModule {
    std::string name;
    std::map<std::string, FARPROC> entries;
    // False after removal: the name is no longer found and no entry resolves, yet the handle is
    // still recognised.
    bool present = false;
    // Successful finds less frees; installing or removing the module does not change it.
    int loads = 0;
};

struct Installed {
    std::mutex lock;
    std::vector<std::unique_ptr<InstalledModule>> modules;
};

Installed& TheInstalled() {
    // Never deleted, so calls made while the process exits still find a live lock and records.
    static auto* installed = new Installed;
    return *installed;
}

// Caller holds the lock.
InstalledModule* FindInstalled(Installed& all, LPCSTR name) {
    for (auto& m : all.modules)
        if (_stricmp(m->name.c_str(), name) == 0)
            return m.get();
    return nullptr;
}

InstalledModule* FromHandle(Installed& all, HMODULE module) {
    // Compares addresses without dereferencing the handle, so a foreign or null handle just gives
    // null.
    for (auto& m : all.modules)
        if (static_cast<void*>(m.get()) == static_cast<void*>(module))
            return m.get();
    return nullptr;
}

bool FindInstalledModule(LPCSTR name, HMODULE& module) {
    module = nullptr;
    if (!name)
        return false;
    Installed& all = TheInstalled();
    std::lock_guard hold(all.lock);
    InstalledModule* m = FindInstalled(all, name);
    if (!m || !m->present)
        return false;
    ++m->loads;
    module = reinterpret_cast<HMODULE>(m);
    return true;
}

} // namespace

bool FindBuiltinModule(LPCSTR name, HMODULE& module) {
    // The first match wins, so a module installed as "wnaspi32.dll" is not reached through its
    // name.
    return FindWinsockModule(name, module) || FindAspiModule(name, module) ||
           FindInstalledModule(name, module);
}

bool IsBuiltinModule(HMODULE module) {
    if (IsWinsockModule(module) || IsAspiModule(module))
        return true;
    Installed& all = TheInstalled();
    std::lock_guard hold(all.lock);
    return FromHandle(all, module) != nullptr;
}

void FreeBuiltinModule(HMODULE module) {
    Installed& all = TheInstalled();
    std::lock_guard hold(all.lock);
    // Extra frees stop at zero.
    if (InstalledModule* m = FromHandle(all, module); m && m->loads > 0)
        --m->loads;
}

FARPROC BuiltinProcAddress(HMODULE module, LPCSTR name) {
    if (IsAspiModule(module))
        return AspiProcAddress(module, name);
    if (IsWinsockModule(module))
        return WinsockProcAddress(module, name);
    Installed& all = TheInstalled();
    std::lock_guard hold(all.lock);
    if (InstalledModule* m = FromHandle(all, module); m && m->present && name) {
        auto found = m->entries.find(name);
        if (found != m->entries.end())
            return found->second;
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

void InstallBuiltinModule(LPCSTR name, std::map<std::string, FARPROC> entries) {
    if (!name || !*name)
        return;
    Installed& all = TheInstalled();
    std::lock_guard hold(all.lock);
    // A removed module's record is used again, so handles from before the removal resolve to the
    // new entries.
    InstalledModule* m = FindInstalled(all, name);
    if (!m) {
        all.modules.push_back(std::make_unique<InstalledModule>());
        m = all.modules.back().get();
        m->name = name;
    }
    // Replaces the whole table; earlier entries are not merged in.
    m->entries = std::move(entries);
    m->present = true;
}

void RemoveBuiltinModule(LPCSTR name) {
    if (!name)
        return;
    Installed& all = TheInstalled();
    std::lock_guard hold(all.lock);
    if (InstalledModule* m = FindInstalled(all, name)) {
        m->entries.clear();
        m->present = false;
    }
}

int GetBuiltinModuleLoadCount(LPCSTR name) {
    if (!name)
        return 0;
    Installed& all = TheInstalled();
    std::lock_guard hold(all.lock);
    InstalledModule* m = FindInstalled(all, name);
    return m ? m->loads : 0;
}
