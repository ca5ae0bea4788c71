#pragma once

// Lock classes for host programs: bases for objects that lock themselves, the lock-object
// interface with a critical-section and a mutex implementation, a scoped holder of such a
// lock, and a reader-writer lock. All stand on the platform's critical sections, mutexes,
// events and waits.

#include "platform/CmdTarget.h"
#include "platform/CriticalSection.h"
#include "platform/Handle.h"
#include "platform/Object.h"
#include "tavrel/Export.h"

// An object that locks itself; derived classes choose how.
class TAVREL_API CLockableObject : public CObject {
    DECLARE_DYNAMIC(CLockableObject)
public:
    virtual void EnterLock() = 0;
    virtual void LeaveLock() = 0;
};

class TAVREL_API CLockableCmdTarget : public CCmdTarget {
    DECLARE_DYNAMIC(CLockableCmdTarget)
public:
    virtual void EnterLock() = 0;
    virtual void LeaveLock() = 0;
};

class TAVREL_API ILockObject {
public:
    // `timeout` in milliseconds, 0xFFFFFFFF without limit; true when the lock is held.
    virtual bool EnterLock(unsigned long timeout) = 0;
    virtual void LeaveLock() = 0;
    virtual bool IsOwnedByCurrentThread() = 0;

protected:
    ~ILockObject() = default;
};

// Implemented by host objects that hand out their lock.
class TAVREL_API ILockInterface {
public:
    virtual ILockObject* GetLockObject() = 0;

protected:
    ~ILockInterface() = default;
};

class TAVREL_API CCritSection : public CObject, public ILockObject {
    DECLARE_DYNAMIC(CCritSection)
public:
    CCritSection();
    ~CCritSection() override;
    CCritSection(const CCritSection&) = delete;
    CCritSection& operator=(const CCritSection&) = delete;

    // Waits without limit whatever `timeout` says; always true.
    bool EnterLock(unsigned long timeout) override;
    void LeaveLock() override;
    // True when the calling thread already holds the section.
    bool IsOwnedByCurrentThread() override;

private:
    CRITICAL_SECTION m_section;
};

class TAVREL_API CMutex : public CObject, public ILockObject {
    DECLARE_DYNAMIC(CMutex)
public:
    CMutex();
    ~CMutex() override;
    CMutex(const CMutex&) = delete;
    CMutex& operator=(const CMutex&) = delete;

    // True when the mutex was obtained, also from an owner that died holding it (the
    // caller owns it then and must leave it); false on a time-out or a failed wait.
    bool EnterLock(unsigned long timeout) override;
    void LeaveLock() override;
    bool IsOwnedByCurrentThread() override;

private:
    HANDLE m_mutex;
};

// Holds one lock for one scope of one thread; leaves it on destruction. Does not own
// the lock object.
class TAVREL_API CLockV2 : public CObject {
    DECLARE_DYNAMIC(CLockV2)
public:
    CLockV2();
    // Enter `lock` (when not null) without a time limit; the record is kept whatever
    // the answer.
    explicit CLockV2(ILockObject* lock);
    explicit CLockV2(ILockInterface* owner);
    ~CLockV2() override;
    CLockV2(const CLockV2&) = delete;
    CLockV2& operator=(const CLockV2&) = delete;

    // For a holder that holds nothing. A failed claim records nothing.
    bool Claim(ILockObject* lock, unsigned long timeout);
    bool Claim(ILockInterface* owner, unsigned long timeout);
    void Release();

private:
    ILockObject* m_lock;
};

// Any number of readers or one writer. The event is the one token that the readers as a
// group or a single writer hold; it is signalled while nobody holds the lock.
class TAVREL_API CReadWriteLock : public CObject {
    DECLARE_DYNAMIC(CReadWriteLock)
public:
    CReadWriteLock();
    ~CReadWriteLock() override;
    CReadWriteLock(const CReadWriteLock&) = delete;
    CReadWriteLock& operator=(const CReadWriteLock&) = delete;

    void GetReadLock();
    void ReleaseReadLock();
    void GetExclusiveLock();
    void ReleaseExclusiveLock();

private:
    HANDLE m_event;
    long m_readers;
    CRITICAL_SECTION m_section;
};
