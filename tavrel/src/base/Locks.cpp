/*
 * Provides a critical section and a mutex behind the same EnterLock and LeaveLock calls, a holder
 * that releases its lock when it goes out of scope, and a separate read-write lock. CLockV2 takes
 * a lock object directly or through its owner; a null m_lock means it holds nothing.
 * CReadWriteLock uses its event as one token, held either by a writer or by the readers together.
 */
#include "tavrel/Locks.h"

#include "platform/Mutex.h"
#include "platform/Sync.h"

IMPLEMENT_DYNAMIC(CLockableObject, CObject)
IMPLEMENT_DYNAMIC(CLockableCmdTarget, CCmdTarget)
IMPLEMENT_DYNAMIC(CCritSection, CObject)
IMPLEMENT_DYNAMIC(CMutex, CObject)
IMPLEMENT_DYNAMIC(CLockV2, CObject)
IMPLEMENT_DYNAMIC(CReadWriteLock, CObject)

namespace {

// Waits for the event in slices, so a wait never rests on one long timed wait; any end
// other than a time-out ends the waiting.
void WaitInSlices(HANDLE event) {
    while (WaitForSingleObject(event, 1000) == WAIT_TIMEOUT) {
    }
}

} // namespace

CCritSection::CCritSection() {
    InitializeCriticalSection(&m_section);
}

CCritSection::~CCritSection() {
    DeleteCriticalSection(&m_section);
}

bool CCritSection::EnterLock(unsigned long) {
    EnterCriticalSection(&m_section);
    return true;
}

void CCritSection::LeaveLock() {
    LeaveCriticalSection(&m_section);
}

bool CCritSection::IsOwnedByCurrentThread() {
    // Entering first makes the count this thread's own. This entry adds 1, so only a count above 1
    // shows an earlier hold; the call waits while another thread is inside.
    EnterCriticalSection(&m_section);
    const LONG count = m_section.RecursionCount;
    LeaveCriticalSection(&m_section);
    return count > 1;
}

CMutex::CMutex() : m_mutex(CreateMutexA(nullptr, FALSE, nullptr)) {}

CMutex::~CMutex() {
    if (m_mutex)
        CloseHandle(m_mutex);
}

bool CMutex::EnterLock(unsigned long timeout) {
    const DWORD result = WaitForSingleObject(m_mutex, static_cast<DWORD>(timeout));
    // An abandoned mutex, left by a thread that ended while holding it, also belongs to the waiter
    // now.
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED_0;
}

void CMutex::LeaveLock() {
    ReleaseMutex(m_mutex);
}

bool CMutex::IsOwnedByCurrentThread() {
    return true;
}

CLockV2::CLockV2() : m_lock(nullptr) {}

CLockV2::CLockV2(ILockObject* lock) : m_lock(lock) {
    if (m_lock)
        m_lock->EnterLock(INFINITE);
}

CLockV2::CLockV2(ILockInterface* owner) : m_lock(owner ? owner->GetLockObject() : nullptr) {
    if (m_lock)
        m_lock->EnterLock(INFINITE);
}

CLockV2::~CLockV2() {
    Release();
}

bool CLockV2::Claim(ILockObject* lock, unsigned long timeout) {
    if (!lock || !lock->EnterLock(timeout))
        return false;
    m_lock = lock;
    return true;
}

bool CLockV2::Claim(ILockInterface* owner, unsigned long timeout) {
    return owner && Claim(owner->GetLockObject(), timeout);
}

void CLockV2::Release() {
    if (m_lock) {
        m_lock->LeaveLock();
        m_lock = nullptr;
    }
}

// The event is auto-reset and initially set: the token starts free, and one successful wait takes
// it.
CReadWriteLock::CReadWriteLock()
    : m_event(CreateEventA(nullptr, FALSE, TRUE, nullptr)), m_readers(0) {
    InitializeCriticalSection(&m_section);
}

CReadWriteLock::~CReadWriteLock() {
    DeleteCriticalSection(&m_section);
    if (m_event)
        CloseHandle(m_event);
}

void CReadWriteLock::GetReadLock() {
    EnterCriticalSection(&m_section);
    // The first reader takes the token for all; later readers queue on the section
    // meanwhile.
    if (m_readers == 0)
        WaitInSlices(m_event);
    ++m_readers;
    LeaveCriticalSection(&m_section);
}

void CReadWriteLock::ReleaseReadLock() {
    EnterCriticalSection(&m_section);
    // The last reader out may be another thread than the first one in; an event, unlike a mutex,
    // has no owner, so that works.
    if (--m_readers == 0)
        SetEvent(m_event);
    LeaveCriticalSection(&m_section);
}

void CReadWriteLock::GetExclusiveLock() {
    // Not re-entrant: a thread that already holds the token, as reader or writer, would wait here
    // for itself.
    WaitInSlices(m_event);
}

void CReadWriteLock::ReleaseExclusiveLock() {
    SetEvent(m_event);
}
