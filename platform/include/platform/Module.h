#pragma once

// Loading shared libraries at run time, over dlopen and dlsym. "WS2_32.DLL" and
// "wnaspi32.dll" are built in: their entry points come from the layer's own tables
// (Winsock.h, Aspi.h).

#include "platform/Types.h"

using FARPROC = INT_PTR (*)();

// The library's own folder comes first when its dependencies are searched. On Linux a
// library finds its dependencies through its own run path ($ORIGIN), so the flag is
// accepted and needs nothing further.
inline constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x00000008;

// Loads the library at `path` (UTF-16). `file` must be null. Null with
// ERROR_MOD_NOT_FOUND when it cannot be loaded (an empty path included: it never means
// the program itself), ERROR_INVALID_PARAMETER for unknown flags.
PLATFORM_API HMODULE LoadLibraryExW(LPCWSTR path, HANDLE file, DWORD flags);

// Loads a library by its 8-bit path (the ANSI code page), or a built-in module by its
// name (any case). Null with ERROR_MOD_NOT_FOUND on failure.
PLATFORM_API HMODULE LoadLibraryA(LPCSTR path);

// Unloads a library loaded by LoadLibraryA or LoadLibraryExW; the built-in module stays.
PLATFORM_API BOOL FreeLibrary(HMODULE module);

// The address of an exported symbol; null with ERROR_PROC_NOT_FOUND when it is missing.
PLATFORM_API FARPROC GetProcAddress(HMODULE module, LPCSTR name);
