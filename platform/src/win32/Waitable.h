#pragma once

// The waitable kernel objects (events, mutexes) and the one wait lock they share.

#include <thread>

#include "platform/Sync.h"
#include "win32/KernelObject.h"

// A kernel object that a wait can be satisfied by. Its state is read and changed only
// under the wait lock; whoever changes it calls NotifyWaiters afterwards.
class CWaitableObject : public CKernelObject {
public:
    // Whether a wait by `thread` would be satisfied now.
    virtual bool IsSignalled(std::thread::id thread) const = 0;
    // The effect of a satisfied wait on the object (an auto-reset event resets, a mutex
    // takes its owner). Returns true when the object was abandoned by a former owner.
    virtual bool Acquire(std::thread::id thread) = 0;

protected:
    // Runs `change` under the wait lock and wakes every waiter to look again.
    template <class F> static void ChangeState(F change);

private:
    static void LockWaits();
    static void UnlockWaitsAndNotify();
};

template <class F> void CWaitableObject::ChangeState(F change) {
    LockWaits();
    try {
        change();
    } catch (...) {
        UnlockWaitsAndNotify();
        throw;
    }
    UnlockWaitsAndNotify();
}
