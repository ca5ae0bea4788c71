/*
 * Implements Win32 events and the wait functions on one process-wide mutex and condition variable.
 * A waiter resolves its handles to shared objects, then tests and takes them under the mutex,
 * sleeping on the condition between tests. State changes come in through LockWaits and
 * UnlockWaitsAndNotify, which wake all waiters so that each can test its own objects again.
 * Handles live in the kernel object registry; the events themselves hold only their reset mode and
 * signal flag.
 */
#include "platform/Sync.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/LastError.h"
#include "win32/Waitable.h"

namespace {

// One lock and one condition for every waitable object: cheap enough for the few waits
// the system makes, and it makes wait-all atomic without lock ordering.
std::mutex& WaitMutex() {
    // Allocated once and not freed, so threads still waiting while static objects are destroyed at
    // exit find a live mutex. The condition variable below is kept the same way.
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

std::condition_variable& WaitChanged() {
    static std::condition_variable* changed = new std::condition_variable;
    return *changed;
}

class CEvent final : public CWaitableObject {
public:
    CEvent(bool manualReset, bool signalled) : m_manualReset(manualReset), m_signalled(signalled) {}

    // WaitForMultipleObjects calls this and Acquire with the wait mutex held, so the plain bool
    // needs no lock of its own here.
    bool IsSignalled(std::thread::id) const override { return m_signalled; }
    // Called once a wait is satisfied. An auto-reset event clears itself here and so releases one
    // waiter for each signal; a manual-reset event stays set. The result tells whether the object
    // was abandoned, which an event cannot be.
    bool Acquire(std::thread::id) override {
        if (!m_manualReset)
            m_signalled = false;
        return false;
    }

    void Set() {
        ChangeState([this] { m_signalled = true; });
    }
    void Reset() {
        ChangeState([this] { m_signalled = false; });
    }

private:
    const bool m_manualReset;
    bool m_signalled;
};

HANDLE NewEvent(BOOL manualReset, BOOL initialState) {
    try {
        return RegisterKernelObject(
            std::make_shared<CEvent>(manualReset != FALSE, initialState != FALSE));
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

} // namespace

// Must be paired with UnlockWaitsAndNotify on the same thread. The mutex is not recursive, so no
// wait or second LockWaits may happen in between.
void CWaitableObject::LockWaits() {
    WaitMutex().lock();
}

void CWaitableObject::UnlockWaitsAndNotify() {
    WaitMutex().unlock();
    // All waiters share the one condition, so waking a single thread could pick one that waits for
    // another object and the signal would go unnoticed.
    WaitChanged().notify_all();
}

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
    // The pointer is tested, not the text, so even an empty name is refused.
    if (name) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    return NewEvent(manualReset, initialState);
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
    if (name) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    return NewEvent(manualReset, initialState);
}

BOOL SetEvent(HANDLE event) {
    std::shared_ptr<CEvent> object = LookupKernelObjectAs<CEvent>(event);
    if (!object)
        return FALSE;
    object->Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE event) {
    std::shared_ptr<CEvent> object = LookupKernelObjectAs<CEvent>(event);
    if (!object)
        return FALSE;
    object->Reset();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // The shared pointers keep the objects alive for the whole wait, even if another thread closes
    // a handle meanwhile.
    std::vector<std::shared_ptr<CWaitableObject>> objects;
    objects.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        std::shared_ptr<CWaitableObject> object = LookupKernelObjectAs<CWaitableObject>(handles[i]);
        if (!object)
            return WAIT_FAILED;
        if (waitAll) {
            // Win32 refuses the same object twice in a wait-all.
            for (const auto& earlier : objects) {
                if (earlier == object) {
                    SetLastError(ERROR_INVALID_PARAMETER);
                    return WAIT_FAILED;
                }
            }
        }
        objects.push_back(std::move(object));
    }

    const std::thread::id self = std::this_thread::get_id();
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::unique_lock<std::mutex> hold(WaitMutex());
    for (;;) {
        if (waitAll) {
            bool all = true;
            // Everything is tested before anything is taken. A wait-all that cannot finish yet
            // therefore leaves auto-reset events set for other waiters.
            for (const auto& object : objects)
                all = all && object->IsSignalled(self);
            if (all) {
                bool abandoned = false;
                for (const auto& object : objects)
                    abandoned = object->Acquire(self) || abandoned;
                return abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
            }
        } else {
            // The lowest signalled index wins and only that object is taken. Index 2 returns
            // WAIT_OBJECT_0 + 2, or WAIT_ABANDONED_0 + 2 if it was abandoned.
            for (DWORD i = 0; i < count; ++i) {
                if (objects[i]->IsSignalled(self))
                    return (objects[i]->Acquire(self) ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
            }
        }
        // The clock is looked at only after the objects have been tested. A time-out of 0 thus
        // makes exactly one test, and a signal that arrives right at the deadline still counts.
        // Spurious wake-ups just go round the loop again.
        if (milliseconds == INFINITE)
            WaitChanged().wait(hold);
        else if (std::chrono::steady_clock::now() >= deadline)
            return WAIT_TIMEOUT;
        else
            WaitChanged().wait_until(hold, deadline);
    }
}
