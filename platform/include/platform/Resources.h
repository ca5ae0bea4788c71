#pragma once

// String resources along a chain of modules, searched in order: the host first, then
// each library that joined. A library's string table is compiled in from
// resources/<lib>/strings.txt and joins the chain when the library is loaded.

#include <cstddef>

#include "platform/Types.h"

struct RESOURCE_STRING {
    UINT id;
    const WCHAR* text;
};

struct RESOURCE_MODULE_DATA {
    const char* name;
    const RESOURCE_STRING* strings; // sorted by id
    size_t count;
};

// A module handle for a compiled table (the same handle for the same table). The module
// is not searched until it joins the chain.
PLATFORM_API HINSTANCE RegisterResourceModule(const RESOURCE_MODULE_DATA* data);
// The handle of a registered module by name, or null.
PLATFORM_API HINSTANCE GetResourceModule(const char* name);

// Joins a module to the end of the chain (nothing when it is already in it).
PLATFORM_API void AfxAddResourceModule(HINSTANCE module);
// Leaves the chain.
PLATFORM_API void AfxRemoveResourceModule(HINSTANCE module);

// The text of string id from the given module, or from the first module of the chain
// that holds it when module is null; null when none does.
PLATFORM_API const WCHAR* FindResourceString(HINSTANCE module, UINT id);

// As Win32: copies the string (converted to the ANSI code page for the 8-bit form, cut
// to size - 1 units) and returns its length; 0 when there is no such string.
PLATFORM_API int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size);

// The path of the file that holds a module: a registered resource module, a library
// handle from LoadLibraryExW, or (null) the program itself. Returns the length copied
// (cut to size - 1), 0 on failure with the last error set.
PLATFORM_API DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
