#pragma once

// The registry calls, 8-bit ("A") forms, with Win32's contracts: each returns its result
// code (ERROR_SUCCESS or a Win32 error) and leaves the last error alone.
//
// Storage: one SQLite database per hive, <folder>/<root name>.db (for example
// HKEY_LOCAL_MACHINE.db), beside a small shared counter file <root name>.db-counter. The
// folder is the layer's setting (SetRegistryFolder), else the environment variable
// RAVLIN_REGISTRY_DIR, else $XDG_CONFIG_HOME/ravlin/registry, else
// ~/.config/ravlin/registry. Opening and reading never create a file or a folder; a hive
// file is made by the first write to it.
//
// Writes reach the database before the call returns. Reads are served from a cache that
// every process drops when the hive's shared counter moves, so another process's writes
// are seen at the next call.
//
// Names of keys and values are compared without regard to the case of A-Z; other bytes
// compare exactly. Enumeration order: subkeys sorted by their case-folded names
// (upper-case folding, bytes as unsigned values), values in the order they were first
// set (setting a value again keeps its place; deleting and setting it again moves it to
// the end).

#include "platform/LastError.h"
#include "platform/Types.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;

// The predefined roots, with the 64-bit Win32 values (the 32-bit ones sign-extended). Each
// is its own hive; a root always exists, also before its file does.
inline HKEY const HKEY_CLASSES_ROOT =
    reinterpret_cast<HKEY>(static_cast<INT_PTR>(static_cast<LONG>(0x80000000u)));
inline HKEY const HKEY_CURRENT_USER =
    reinterpret_cast<HKEY>(static_cast<INT_PTR>(static_cast<LONG>(0x80000001u)));
inline HKEY const HKEY_LOCAL_MACHINE =
    reinterpret_cast<HKEY>(static_cast<INT_PTR>(static_cast<LONG>(0x80000002u)));
inline HKEY const HKEY_USERS =
    reinterpret_cast<HKEY>(static_cast<INT_PTR>(static_cast<LONG>(0x80000003u)));

// Access rights of a key handle.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_EXECUTE = 0x20019;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Value types. Any other type number is stored and returned as it was given.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

// Options of RegCreateKeyExA. Only non-volatile keys are kept; the others give
// ERROR_NOT_SUPPORTED.
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_OPTION_VOLATILE = 1;

// Dispositions of RegCreateKeyExA.
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Paths are components separated by "\" (one trailing "\" is ignored; a leading one or an
// empty component gives ERROR_BAD_PATHNAME); a component has at most 255 characters. An
// empty path gives a new handle to the key itself. Creating makes every missing key on
// the path; the class goes to the last one (taken as const text, so a literal will do). A
// hive marked read-only refuses every write and every open that asks for a write right,
// with ERROR_ACCESS_DENIED.
PLATFORM_API LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPCSTR className,
                                  DWORD options, REGSAM access, const SECURITY_ATTRIBUTES* security,
                                  PHKEY result, LPDWORD disposition);
// ERROR_FILE_NOT_FOUND for a missing key; *result is null on failure.
PLATFORM_API LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access,
                                PHKEY result);
// ERROR_INVALID_HANDLE for null, a closed handle or a handle never given out. Closing a
// predefined root succeeds and does nothing.
PLATFORM_API LONG RegCloseKey(HKEY key);

// Stores the bytes as given (a text's terminator is part of the data only when the caller
// counts it). A null or empty name is the key's default value.
PLATFORM_API LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type,
                                 const BYTE* data, DWORD size);
// With data null, *size receives the value's size. A buffer smaller than the value gives
// ERROR_MORE_DATA with the needed size in *size and the buffer untouched.
PLATFORM_API LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type,
                                   LPBYTE data, LPDWORD size);
PLATFORM_API LONG RegDeleteValueA(HKEY key, LPCSTR valueName);
// Deletes a key without subkeys (ERROR_ACCESS_DENIED while it has any); the path may not
// be empty. Handles still open on the deleted key then answer ERROR_KEY_DELETED.
PLATFORM_API LONG RegDeleteKeyA(HKEY key, LPCSTR subKey);

// Counts in characters: on entry the buffer's size with room for the terminator, on
// success the length written without it. A name or class that does not fit gives
// ERROR_MORE_DATA. Past the last item: ERROR_NO_MORE_ITEMS.
PLATFORM_API LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize,
                                LPDWORD reserved, LPSTR className, LPDWORD classSize,
                                PFILETIME lastWriteTime);
// As RegEnumKeyExA for the name; the data as RegQueryValueExA (when only the data does not
// fit, the name is still filled in).
PLATFORM_API LONG RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameSize,
                                LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
// Any output may be null. Maximum lengths are in characters without terminator, value
// sizes in bytes; the security descriptor size is always 0. A class buffer that is too
// small gives ERROR_MORE_DATA with the class length in *classSize.
PLATFORM_API LONG RegQueryInfoKeyA(HKEY key, LPSTR className, LPDWORD classSize, LPDWORD reserved,
                                   LPDWORD subKeys, LPDWORD maxSubKeyLength, LPDWORD maxClassLength,
                                   LPDWORD values, LPDWORD maxValueNameLength,
                                   LPDWORD maxValueLength, LPDWORD securityDescriptorSize,
                                   PFILETIME lastWriteTime);
// Writes the hive's journal into its database file and syncs it to the disk.
PLATFORM_API LONG RegFlushKey(HKEY key);

// A null or empty machine name gives the local root. Any other name goes to the connect
// handler, which by default fails with ERROR_BAD_NETPATH: this layer reaches no other
// computer's registry.
PLATFORM_API LONG RegConnectRegistryA(LPCSTR machineName, HKEY root, PHKEY result);
