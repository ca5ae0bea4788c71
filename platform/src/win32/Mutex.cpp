/*
 * Implements unnamed, recursive Win32 mutexes as waitable kernel objects. Ownership is a thread id
 * with a count, and a count of 0 means free whatever the id says. Each thread also lists the
 * mutexes it has acquired, and the destructor of that list, run at thread exit, gives up those it
 * still holds.
 */
#include "platform/Mutex.h"

#include <memory>
#include <vector>

#include "platform/LastError.h"
#include "win32/Waitable.h"

namespace {

class CMutexObject;

// The mutexes a thread has obtained; when the thread ends, those it still owns are
// abandoned so that other threads are not shut out for ever.
struct ThreadMutexes {
    std::vector<std::weak_ptr<CMutexObject>> owned;
    ~ThreadMutexes();
};

thread_local ThreadMutexes t_mutexes;

class CMutexObject final : public CWaitableObject,
                           public std::enable_shared_from_this<CMutexObject> {
public:
    // The owner sees its own mutex as signalled, so a nested wait succeeds instead of blocking on
    // itself.
    bool IsSignalled(std::thread::id thread) const override {
        return m_count == 0 || m_owner == thread;
    }

    // Returns whether the mutex was abandoned by its last owner; clearing the flag lets just one
    // acquirer learn of it. The call must run on the thread it names, because the list it updates
    // belongs to the running thread.
    bool Acquire(std::thread::id thread) override {
        if (m_count > 0 && m_owner == thread) {
            ++m_count;
            return false;
        }
        m_owner = thread;
        m_count = 1;
        // Keep the list short: one entry per live mutex the thread has used.
        std::erase_if(t_mutexes.owned, [this](const std::weak_ptr<CMutexObject>& entry) {
            std::shared_ptr<CMutexObject> mutex = entry.lock();
            return !mutex || mutex.get() == this;
        });
        t_mutexes.owned.push_back(weak_from_this());
        const bool abandoned = m_abandoned;
        m_abandoned = false;
        return abandoned;
    }

    // Takes ownership for a creator that asked for it.
    void TakeInitially() {
        ChangeState([this] { Acquire(std::this_thread::get_id()); });
    }

    bool Release() {
        bool released = false;
        ChangeState([this, &released] {
            if (m_count == 0 || m_owner != std::this_thread::get_id())
                return;
            // After two acquisitions the first release leaves 1 and the mutex stays owned; the
            // second frees it. The thread's list entry remains, which is harmless as ownership is
            // checked again at thread exit.
            --m_count;
            released = true;
        });
        return released;
    }

    void AbandonIfOwnedBy(std::thread::id thread) {
        ChangeState([this, thread] {
            if (m_count > 0 && m_owner == thread) {
                // Drops all nested acquisitions at once, since the thread cannot release them any
                // more.
                m_count = 0;
                m_abandoned = true;
            }
        });
    }

private:
    std::thread::id m_owner;
    unsigned long m_count = 0;
    bool m_abandoned = false;
};

ThreadMutexes::~ThreadMutexes() {
    const std::thread::id self = std::this_thread::get_id();
    for (const auto& entry : owned) {
        if (std::shared_ptr<CMutexObject> mutex = entry.lock())
            mutex->AbandonIfOwnedBy(self);
    }
}

} // namespace

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
    if (name) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    try {
        auto mutex = std::make_shared<CMutexObject>();
        if (initialOwner)
            mutex->TakeInitially();
        return RegisterKernelObject(mutex);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

BOOL ReleaseMutex(HANDLE mutex) {
    std::shared_ptr<CMutexObject> object = LookupKernelObjectAs<CMutexObject>(mutex);
    if (!object)
        return FALSE;
    if (!object->Release()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    return TRUE;
}
