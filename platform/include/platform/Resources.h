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

// A raw resource: a file compiled in under a type and a name (both text).
struct RESOURCE_RAW {
    const char* type;
    const char* name;
    const BYTE* data;
    size_t size;
};

// A bitmap, decoded when the library is built: pixels 0x00RRGGBB, top row first.
struct RESOURCE_BITMAP {
    UINT id;
    LONG width;
    LONG height;
    const DWORD* pixels;
};

// A cursor or an icon, decoded when the library is built: pixels 0xAARRGGBB (alpha 0 is
// transparent), top row first, and the hot spot (0, 0 for icons).
struct RESOURCE_IMAGE {
    UINT id;
    LONG width;
    LONG height;
    LONG hotX;
    LONG hotY;
    const DWORD* pixels;
};

// A dialog template, compiled from text by rcgen (tools/rcgen/rcgen.cpp gives the format).
// Rectangles are in dialog units; texts are UTF-16, turned into the ANSI code page when the
// dialog is made. A control's class is a registered window class's name; its items (for
// list and combo boxes) are added in order when the dialog is made.
struct RESOURCE_DIALOG_ITEM {
    int id;
    const char* className;
    const WCHAR* text;
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
    const WCHAR* const* items;
    size_t itemCount;
};

struct RESOURCE_DIALOG {
    UINT id;
    const WCHAR* caption;
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
    const WCHAR* fontFace; // null: the dialog font of the layer
    int fontPoints;
    const RESOURCE_DIALOG_ITEM* items; // in tab order
    size_t itemCount;
};

struct RESOURCE_MODULE_DATA {
    const char* name;
    const RESOURCE_STRING* strings; // sorted by id
    size_t count;
    const RESOURCE_RAW* raws = nullptr;
    size_t rawCount = 0;
    const RESOURCE_BITMAP* bitmaps = nullptr; // sorted by id
    size_t bitmapCount = 0;
    const RESOURCE_IMAGE* cursors = nullptr; // sorted by id
    size_t cursorCount = 0;
    const RESOURCE_IMAGE* icons = nullptr; // sorted by id
    size_t iconCount = 0;
    const RESOURCE_DIALOG* dialogs = nullptr; // sorted by id
    size_t dialogCount = 0;
};

// A module handle for a compiled table (the same handle for the same table). The module
// is not searched until it joins the chain.
PLATFORM_API HINSTANCE RegisterResourceModule(const RESOURCE_MODULE_DATA* data);
// The handle of a registered module by name, or null.
PLATFORM_API HINSTANCE GetResourceModule(const char* name);

// Joins a module to the end of the chain and adds one link of it: a module is searched
// once however many links it has.
PLATFORM_API void AfxAddResourceModule(HINSTANCE module);
// The number of links a module has in the chain (0 when it is not in it).
PLATFORM_API int GetResourceModuleLinkCount(HINSTANCE module);
// Makes a module the host's: searched first, ahead of the libraries (a module already in
// the chain moves to the front). AfxRemoveResourceModule takes it out again.
PLATFORM_API void AfxSetResourceHandle(HINSTANCE module);
// Leaves the chain, with every link.
PLATFORM_API void AfxRemoveResourceModule(HINSTANCE module);

// The text of string id from the given module, or from the first module of the chain
// that holds it when module is null; null when none does.
PLATFORM_API const WCHAR* FindResourceString(HINSTANCE module, UINT id);

// The dialog template id of the given module, or of the first module of the chain that
// holds it when module is null; null (ERROR_RESOURCE_NAME_NOT_FOUND) when none does.
PLATFORM_API const RESOURCE_DIALOG* FindResourceDialog(HINSTANCE module, UINT id);

// As Win32: copies the string (converted to the ANSI code page for the 8-bit form, cut
// to size - 1 units) and returns its length; 0 when there is no such string.
PLATFORM_API int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size);

// The path of the file that holds a module: a registered resource module, a library
// handle from LoadLibraryExW, or (null) the program itself. Returns the length copied
// (cut to size - 1), 0 on failure with the last error set.
PLATFORM_API DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

// Raw resources. Types and names are texts compared without regard to case; an
// integer id (a value below 0x10000 in place of the pointer) matches the name "#<id>".
struct HRSRC__;
using HRSRC = HRSRC__*;
inline bool IS_INTRESOURCE(LPCSTR name) {
    return (reinterpret_cast<UINT_PTR>(name) >> 16) == 0;
}
// The first module of the chain that holds the resource, or null. Bitmaps (RT_BITMAP in
// Gdi.h) are found by their integer id.
PLATFORM_API HINSTANCE AfxFindResourceHandle(LPCSTR name, LPCSTR type);
// Null with ERROR_RESOURCE_TYPE_NOT_FOUND or ERROR_RESOURCE_NAME_NOT_FOUND.
PLATFORM_API HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
// The resource's bytes stay where they are for the life of the process: loading gives
// a handle to them, locking their address.
PLATFORM_API HANDLE LoadResource(HMODULE module, HRSRC resource);
PLATFORM_API DWORD SizeofResource(HMODULE module, HRSRC resource);
PLATFORM_API LPVOID LockResource(HANDLE loaded);
