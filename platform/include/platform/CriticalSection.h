#pragma once

// A re-entrant critical section with the Win32 calls. The owning thread may enter it
// again; it is released after as many leaves as enters. RecursionCount can be read
// (the lock classes report it).

#include <atomic>
#include <mutex>

#include "platform/Types.h"

struct CRITICAL_SECTION {
    std::recursive_mutex Mutex;
    std::atomic<LONG> RecursionCount{0};
};

PLATFORM_API void InitializeCriticalSection(CRITICAL_SECTION* section);
PLATFORM_API void DeleteCriticalSection(CRITICAL_SECTION* section);
PLATFORM_API void EnterCriticalSection(CRITICAL_SECTION* section);
PLATFORM_API void LeaveCriticalSection(CRITICAL_SECTION* section);
PLATFORM_API BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);
