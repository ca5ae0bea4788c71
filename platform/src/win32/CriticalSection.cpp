/*
 * Maps the critical section calls onto the section's mutex and keeps a count of entries beside it.
 */
#include "platform/CriticalSection.h"

void InitializeCriticalSection(CRITICAL_SECTION* section) {
    section->RecursionCount = 0;
}

void DeleteCriticalSection(CRITICAL_SECTION*) {}

void EnterCriticalSection(CRITICAL_SECTION* section) {
    section->Mutex.lock();
    ++section->RecursionCount;
}

void LeaveCriticalSection(CRITICAL_SECTION* section) {
    // Lowered before the unlock, while this thread still owns the section.
    --section->RecursionCount;
    section->Mutex.unlock();
}

BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) {
    if (!section->Mutex.try_lock())
        return FALSE;
    ++section->RecursionCount;
    return TRUE;
}
