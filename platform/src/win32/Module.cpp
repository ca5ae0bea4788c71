/*
 * Maps the Win32 module calls onto the dynamic loader, with a set of built-in modules in front.
 * LoadLibraryA tries the built-in names, then widens the path and calls LoadLibraryExW, which
 * turns it into UTF-8 for dlopen and knows no built-ins itself. A handle is therefore either a
 * built-in module or a raw dlopen handle, and FreeLibrary and GetProcAddress must tell them apart
 * before calling dlclose or dlsym.
 */
#include "platform/Module.h"

#include <dlfcn.h>

#include <string>

#include "platform/CodePage.h"
#include "platform/LastError.h"
#include "win32/BuiltinModules.h"

HMODULE LoadLibraryExW(LPCWSTR path, HANDLE file, DWORD flags) {
    if (file || (flags & ~LOAD_WITH_ALTERED_SEARCH_PATH) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!path || path[0] == 0) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    int size = WideCharToMultiByte(CP_UTF8, 0, path, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path, -1, utf8.data(), size, nullptr, nullptr);
    // RTLD_NOW makes an unresolved symbol fail the load here instead of at a later call;
    // RTLD_LOCAL keeps the module's symbols from resolving those of modules loaded afterwards.
    void* module = dlopen(utf8.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return static_cast<HMODULE>(module);
}

HMODULE LoadLibraryA(LPCSTR path) {
    HMODULE builtin = nullptr;
    // True means the name was recognised, even when the handle is null; such a name fails at once
    // and is not tried with dlopen.
    if (FindBuiltinModule(path, builtin)) {
        if (!builtin)
            SetLastError(ERROR_MOD_NOT_FOUND);
        return builtin;
    }
    if (!path || path[0] == 0) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    int size = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    if (size <= 0) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::u16string wide(static_cast<size_t>(size), u'\0');
    MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), size);
    return LoadLibraryExW(wide.c_str(), nullptr, 0);
}

BOOL FreeLibrary(HMODULE module) {
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (IsBuiltinModule(module)) {
        FreeBuiltinModule(module);
        return TRUE;
    }
    if (dlclose(module) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    if (IsBuiltinModule(module))
        return BuiltinProcAddress(module, name);
    if (!module || !name) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* symbol = dlsym(module, name);
    if (!symbol) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}
