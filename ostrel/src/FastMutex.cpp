// zelAtomic, zelFastMutex and zelAutoLockFastMutex.
#include <new>

#include "Binding.h"
#include "ostrel/Sync.h"
#include "platform/CriticalSection.h"
#include "platform/Interlocked.h"

namespace {

// The interlocked calls take a volatile LONG pointer. The assert guards the cast, since both types
// must have the same size.
volatile LONG* Target(volatile int* value) {
    static_assert(sizeof(int) == sizeof(LONG));
    return reinterpret_cast<volatile LONG*>(value);
}

} // namespace

zelAtomic::~zelAtomic() = default;

void zelAtomic::Set(int value) {
    InterlockedExchange(Target(&m_value), value);
}
void zelAtomic::Increment() {
    InterlockedIncrement(Target(&m_value));
}
void zelAtomic::Decrement() {
    InterlockedDecrement(Target(&m_value));
}

bool zelAtomic::CompareAndExchange(int expected, int value) {
    // The call returns the value found before it, so equality with expected means the swap took
    // place. With 5 stored, (5, 7) stores 7 and gives true, while (4, 7) leaves 5 and gives false.
    return InterlockedCompareExchange(Target(&m_value), value, expected) == expected;
}

bool zelAtomic::DecrementAndTestZero() {
    // Tests the value this very decrement produced. With a separate Read, two threads releasing at
    // once could both see zero.
    return InterlockedDecrement(Target(&m_value)) == 0;
}

// The critical section lives in zero-filled memory from the platform.
zelFastMutex::zelFastMutex()
    : m_section(static_cast<CRITICAL_SECTION*>(__zel__malloc_z(sizeof(CRITICAL_SECTION)))) {
    // Without memory the mutex does nothing; the report says why.
    if (!OSTREL_CHECK(m_section != NULL, "m_section != NULL", ostrel::kSourceFastMutex))
        return;
    new (m_section) CRITICAL_SECTION;
    InitializeCriticalSection(m_section);
}

zelFastMutex::~zelFastMutex() {
    if (!m_section)
        return;
    DeleteCriticalSection(m_section);
    m_section->~CRITICAL_SECTION();
    __zel__free(m_section);
}

void zelFastMutex::Lock() {
    if (m_section)
        EnterCriticalSection(m_section);
}

void zelFastMutex::Unlock() {
    if (m_section)
        LeaveCriticalSection(m_section);
}

bool zelFastMutex::TryLock() {
    // Without a section Lock simply returns, but TryLock gives false.
    return m_section && TryEnterCriticalSection(m_section) != FALSE;
}

zelAutoLockFastMutex::zelAutoLockFastMutex(zelFastMutex* mutex) : m_mutex(mutex) {
    if (m_mutex)
        m_mutex->Lock();
}

zelAutoLockFastMutex::~zelAutoLockFastMutex() {
    if (m_mutex)
        m_mutex->Unlock();
}

void zelAutoLockFastMutex::Lock(zelFastMutex* mutex) {
    // A mutex still held is reported and released first, so this object never holds two.
    if (!OSTREL_CHECK(m_mutex == NULL, "m_mutex == NULL", ostrel::kSourceFastMutex))
        m_mutex->Unlock();
    m_mutex = mutex;
    if (m_mutex)
        m_mutex->Lock();
}

void zelAutoLockFastMutex::Unlock() {
    if (!OSTREL_CHECK(m_mutex != NULL, "m_mutex != NULL", ostrel::kSourceFastMutex))
        return;
    m_mutex->Unlock();
    // Keeps the destructor from unlocking a second time.
    m_mutex = nullptr;
}
