#pragma once

// CCriticalObject: the lockable base of the system's shared objects, one re-entrant
// critical section per object. CCriticalLock holds an object's section for one
// operation and leaves it on every way out, an exception included.

#include "platform/CriticalSection.h"
#include "platform/Object.h"
#include "tavrel/Export.h"

class TAVREL_API CCriticalObject : public CObject {
    DECLARE_DYNAMIC(CCriticalObject)
public:
    CCriticalObject();
    ~CCriticalObject() override;

    CCriticalObject(const CCriticalObject&) = delete;
    CCriticalObject& operator=(const CCriticalObject&) = delete;

    // Plain calls on the section, compiled into every caller. Re-entrant for the holding
    // thread: it leaves as often as it entered.
    void EnterLock() { EnterCriticalSection(&m_criticalSection); }
    void LeaveLock() { LeaveCriticalSection(&m_criticalSection); }

private:
    CRITICAL_SECTION m_criticalSection;
};

class TAVREL_API CCriticalLock : public CObject {
public:
    // Enters the object's section (nothing for a null object).
    explicit CCriticalLock(CCriticalObject* object);
    ~CCriticalLock() override;

    CCriticalLock(const CCriticalLock&) = delete;
    CCriticalLock& operator=(const CCriticalLock&) = delete;

private:
    CCriticalObject* m_heldObject;
};
