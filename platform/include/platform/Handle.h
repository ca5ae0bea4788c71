#pragma once

// Handles of kernel objects (events, mutexes, files, mappings, searches). A handle is a
// number, never an address, so a closed, foreign or made-up handle is refused with
// ERROR_INVALID_HANDLE instead of being followed. Handle values are not reused while the
// process runs.

#include "platform/LastError.h" // the codes CloseHandle and the handle calls set
#include "platform/Types.h"

// Closes a handle of any kind of kernel object. FALSE with ERROR_INVALID_HANDLE for a
// handle that is not open.
PLATFORM_API BOOL CloseHandle(HANDLE handle);
