/*
 * Answers the shell's folder calls with Linux paths: choosing a folder, finding a special folder,
 * and reading a path's display name. An item list here is just a heap object holding one path; the
 * browse and special-folder calls create it, SHGetPathFromIDListA reads it, and the caller gives
 * it back through the allocator from SHGetMalloc. Two replaceable handlers, kept in one locked
 * state, can take over the folder dialog and the special-folder lookup. Without them the code
 * falls back to the display's own dialog and to folders derived from the environment.
 */
#include "platform/Shell.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/HostSettings.h"
#include "platform/DriveMap.h"
#include "platform/LastError.h"
#include "platform/SystemInfo.h"
#include "user/Display.h"
#include "win32/CodePageInternal.h"

struct ITEMIDLIST {
    std::string path;
};

namespace {

struct ShellState {
    std::mutex lock;
    FolderBrowseHandler browse;
    SpecialFolderHandler special;
};

// Allocated once and never deleted, so the lock and handlers stay usable even while other statics
// are being destroyed at exit.
ShellState& State() {
    static ShellState* state = new ShellState;
    return *state;
}

std::string Home() {
    const char* home = std::getenv("HOME");
    return home && *home ? home : "";
}

// An unset and an empty variable count the same. With HOME=/home/u and no XDG_DATA_HOME,
// "/.local/share" gives /home/u/.local/share; with neither set the result is empty, which callers
// must check before appending to it.
std::string EnvOrHome(const char* name, const char* underHome) {
    const char* value = std::getenv(name);
    if (value && *value)
        return value;
    std::string home = Home();
    return home.empty() ? std::string() : home + underHome;
}

class CShellAllocator : public IMalloc {
public:
    // The cast fixes what may be passed: only item lists made with new here, or null. Other memory
    // must not be freed through this allocator.
    void Free(void* memory) override { delete static_cast<ITEMIDLIST*>(memory); }
    ULONG Release() override { return 1; } // one allocator for the process, never freed
};

} // namespace

// Hands back the handler it replaces, so a caller can restore it later; an empty handler brings
// back the built-in dialog.
FolderBrowseHandler SetFolderBrowseHandler(FolderBrowseHandler handler) {
    ShellState& s = State();
    std::lock_guard guard(s.lock);
    FolderBrowseHandler previous = std::move(s.browse);
    s.browse = std::move(handler);
    return previous;
}

namespace {

std::optional<std::string> ShowFolderBrowser(const FOLDERBROWSE_REQUEST& request) {
    FolderBrowseHandler handler;
    {
        ShellState& s = State();
        std::lock_guard guard(s.lock);
        // Copied so that the lock is released before the call: a dialog may stay open long, and a
        // handler that sets a new handler would otherwise deadlock on the mutex.
        handler = s.browse;
    }
    if (handler)
        return handler(request);
    if (user::ActiveDisplay())
        return user::DisplayPathDialog(
            request.owner, "Browse for Folder",
            request.title.empty() ? std::string("Folder:") : request.title, request.root);
    // With neither handler nor display nobody can choose, so the request is logged and counts as
    // cancelled.
    std::fprintf(stderr, "[Browse for Folder] %s -> cancelled\n", request.title.c_str());
    return std::nullopt;
}

} // namespace

SpecialFolderHandler SetSpecialFolderHandler(SpecialFolderHandler handler) {
    ShellState& s = State();
    std::lock_guard guard(s.lock);
    SpecialFolderHandler previous = std::move(s.special);
    s.special = std::move(handler);
    return previous;
}

// Gives none for an unknown id or when no base folder is known. Whether the folder exists is not
// checked.
std::optional<std::string> DefaultSpecialFolder(int csidl) {
    std::string path;
    switch (csidl) {
        case CSIDL_DESKTOP:
        case CSIDL_DESKTOPDIRECTORY:
        case CSIDL_COMMON_DESKTOPDIRECTORY:
            path = Home().empty() ? "" : Home() + "/Desktop";
            break;
        case CSIDL_PERSONAL:
            path = Home().empty() ? "" : Home() + "/Documents";
            break;
        case CSIDL_PROGRAMS:
        case CSIDL_STARTMENU:
            path = EnvOrHome("XDG_DATA_HOME", "/.local/share");
            if (!path.empty())
                path += "/applications";
            break;
        case CSIDL_STARTUP:
            path = EnvOrHome("XDG_CONFIG_HOME", "/.config");
            if (!path.empty())
                path += "/autostart";
            break;
        case CSIDL_COMMON_STARTMENU:
        case CSIDL_COMMON_PROGRAMS:
            path = "/usr/share/applications";
            break;
        case CSIDL_COMMON_STARTUP:
            path = "/etc/xdg/autostart";
            break;
        case CSIDL_APPDATA:
            path = EnvOrHome("XDG_CONFIG_HOME", "/.config");
            break;
        case CSIDL_LOCAL_APPDATA:
            path = EnvOrHome("XDG_DATA_HOME", "/.local/share");
            break;
        case CSIDL_WINDOWS:
            path = GetSystemFacts().windowsFolder;
            break;
        case CSIDL_SYSTEM:
            path = GetSystemFacts().systemFolder;
            break;
        default:
            break;
    }
    if (path.empty())
        return std::nullopt;
    return path;
}

HRESULT SHGetMalloc(IMalloc** allocator) {
    static CShellAllocator* shared = new CShellAllocator;
    if (!allocator)
        return E_INVALIDARG;
    *allocator = shared;
    return S_OK;
}

LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* info) {
    if (!info)
        return nullptr;
    FOLDERBROWSE_REQUEST request{info->hwndOwner, info->lpszTitle ? info->lpszTitle : "",
                                 info->ulFlags, info->pidlRoot ? info->pidlRoot->path : ""};
    std::optional<std::string> chosen = ShowFolderBrowser(request);
    if (!chosen)
        return nullptr;
    if (info->pszDisplayName) {
        // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole name
        // is kept; /home/u/Docs gives Docs.
        std::string name = chosen->substr(chosen->find_last_of("\\/") + 1);
        // strncpy pads with zeros up to its count, so the caller's buffer must really hold
        // MAX_PATH characters, however short the name.
        std::strncpy(info->pszDisplayName, name.c_str(), MAX_PATH - 1);
        info->pszDisplayName[MAX_PATH - 1] = 0;
    }
    return new ITEMIDLIST{*chosen};
}

// Item paths are Linux names; the caller gets an ANSI name.
BOOL SHGetPathFromIDListA(LPCITEMIDLIST item, LPSTR path) {
    const std::string name = item ? platform_internal::SystemNameToAnsi(item->path) : "";
    // A name of exactly MAX_PATH bytes is refused too, as its terminator would not fit. On failure
    // the caller's buffer becomes an empty string.
    if (!path || name.empty() || name.size() >= MAX_PATH) {
        if (path)
            path[0] = 0;
        return FALSE;
    }
    std::memcpy(path, name.c_str(), name.size() + 1);
    return TRUE;
}

HRESULT SHGetSpecialFolderLocation(HWND /*owner*/, int csidl, LPITEMIDLIST* item) {
    if (!item)
        return E_INVALIDARG;
    *item = nullptr;
    SpecialFolderHandler handler;
    {
        ShellState& s = State();
        std::lock_guard guard(s.lock);
        handler = s.special;
    }
    // A handler replaces the default lookup entirely: when it returns none, the call fails without
    // trying DefaultSpecialFolder.
    std::optional<std::string> path = handler ? handler(csidl) : DefaultSpecialFolder(csidl);
    if (!path) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return E_INVALIDARG;
    }
    *item = new ITEMIDLIST{*path};
    return S_OK;
}

DWORD_PTR SHGetFileInfoA(LPCSTR path, DWORD /*attributes*/, SHFILEINFOA* info, UINT size,
                         UINT flags) {
    std::string local;
    struct stat st;
    if (!info || size < sizeof(SHFILEINFOA) || !MapPathName(path, local) ||
        ::stat(local.c_str(), &st) != 0)
        return 0;
    std::memset(info, 0, sizeof *info);
    if (flags & SHGFI_DISPLAYNAME) {
        std::string name(path);
        while (name.size() > 1 && (name.back() == '/' || name.back() == '\\'))
            name.pop_back();
        std::string::size_type sep = name.find_last_of("\\/");
        if (sep != std::string::npos && sep + 1 < name.size())
            name = name.substr(sep + 1);
        // The memset above leaves the last byte zero, which ends a name cut at MAX_PATH - 1.
        std::strncpy(info->szDisplayName, name.c_str(), MAX_PATH - 1);
    }
    return 1;
}
