#pragma once

// Mutexes with the Win32 calls' contracts: waited for with WaitForSingleObject and
// WaitForMultipleObjects (platform/Sync.h), owned by one thread, re-entrant for it, and
// released as often as obtained. A mutex whose owning thread ends without releasing it
// is abandoned: the next wait obtains it and answers WAIT_ABANDONED_0 + index.

#include "platform/Sync.h"

// A name is not supported (ERROR_NOT_SUPPORTED): the system's mutexes are unnamed.
PLATFORM_API HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
// FALSE with ERROR_NOT_OWNER when the calling thread does not own the mutex.
PLATFORM_API BOOL ReleaseMutex(HANDLE mutex);
