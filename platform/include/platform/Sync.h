#pragma once

// Events and waits with the Win32 calls' contracts. All waitable objects share one wait
// lock, so a wait on several objects sees their states together and a wait-all takes
// every object at once or none.

#include "platform/Handle.h"
#include "platform/Types.h"

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
inline constexpr DWORD WAIT_ABANDONED_0 = 0x00000080;
inline constexpr DWORD WAIT_TIMEOUT = 0x00000102;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// Events. A name is not supported (ERROR_NOT_SUPPORTED): the system's events are
// unnamed.
PLATFORM_API HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset,
                                 BOOL initialState, LPCWSTR name);
PLATFORM_API HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset,
                                 BOOL initialState, LPCSTR name);
PLATFORM_API BOOL SetEvent(HANDLE event);
PLATFORM_API BOOL ResetEvent(HANDLE event);

// Waits. `milliseconds` may be INFINITE. Results: WAIT_OBJECT_0 + index of the object
// that satisfied the wait (0 for wait-all), WAIT_ABANDONED_0 + index, WAIT_TIMEOUT, or
// WAIT_FAILED with the last error (ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER).
PLATFORM_API DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
PLATFORM_API DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                          DWORD milliseconds);
