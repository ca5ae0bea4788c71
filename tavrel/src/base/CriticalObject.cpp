/*
 * Ties a critical section to an object's lifetime, with a scoped lock that ignores null; the
 * object must outlive any lock on it.
 */
#include "tavrel/CriticalObject.h"

IMPLEMENT_DYNAMIC(CCriticalObject, CObject)

CCriticalObject::CCriticalObject() {
    InitializeCriticalSection(&m_criticalSection);
}

CCriticalObject::~CCriticalObject() {
    DeleteCriticalSection(&m_criticalSection);
}

CCriticalLock::CCriticalLock(CCriticalObject* object) : m_heldObject(object) {
    if (m_heldObject)
        m_heldObject->EnterLock();
}

CCriticalLock::~CCriticalLock() {
    if (m_heldObject)
        m_heldObject->LeaveLock();
    m_heldObject = nullptr;
}
