#pragma once

// The Zel Platform's synchronisation types, done by Ostrel itself on the platform
// layer's interlocked operations, critical sections and events. Waits have no time
// limit.

#include "ostrel/Export.h"

struct CRITICAL_SECTION;

class OSTREL_API zelAtomic {
public:
    zelAtomic() : m_value(0) {}
    virtual ~zelAtomic();
    zelAtomic(const zelAtomic&) = delete;
    zelAtomic& operator=(const zelAtomic&) = delete;

    // A plain read, not interlocked.
    int Read() const { return m_value; }
    void Set(int value);
    void Increment();
    void Decrement();
    // Sets `value` when the value equals `expected`; true when it did.
    bool CompareAndExchange(int expected, int value);
    // Decrements; true when the result is 0.
    bool DecrementAndTestZero();

private:
    volatile int m_value;
};

// A recursive mutex: its owner may lock it again and must unlock it as often.
class OSTREL_API zelFastMutex {
public:
    zelFastMutex();
    virtual ~zelFastMutex();
    zelFastMutex(const zelFastMutex&) = delete;
    zelFastMutex& operator=(const zelFastMutex&) = delete;

    void Lock();
    void Unlock();
    bool TryLock();

private:
    CRITICAL_SECTION* m_section;
};

// Holds one lock on a zelFastMutex (which it does not own) for one scope.
class OSTREL_API zelAutoLockFastMutex {
public:
    zelAutoLockFastMutex() : m_mutex(nullptr) {}
    explicit zelAutoLockFastMutex(zelFastMutex* mutex);
    virtual ~zelAutoLockFastMutex();
    zelAutoLockFastMutex(const zelAutoLockFastMutex&) = delete;
    zelAutoLockFastMutex& operator=(const zelAutoLockFastMutex&) = delete;

    void Lock(zelFastMutex* mutex);
    void Unlock();

private:
    zelFastMutex* m_mutex;
};

// A manual-reset event: once open, every waiter passes until it is closed.
class OSTREL_API zelGate {
public:
    explicit zelGate(bool open = false);
    virtual ~zelGate();
    zelGate(const zelGate&) = delete;
    zelGate& operator=(const zelGate&) = delete;

    void Open();
    void Close();
    void Wait();

private:
    void* m_event;
};

// An auto-reset event: each Set lets one waiter pass.
class OSTREL_API zelTrigger {
public:
    explicit zelTrigger(bool set = false);
    ~zelTrigger();
    zelTrigger(const zelTrigger&) = delete;
    zelTrigger& operator=(const zelTrigger&) = delete;

    void Set();
    void Wait();

private:
    void* m_event;
};
