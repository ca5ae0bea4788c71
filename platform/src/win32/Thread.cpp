#include "platform/Thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include "platform/Handle.h"
#include "platform/LastError.h"
#include "framework/WinThreadInternal.h"
#include "user/WindowModel.h"
#include "win32/KernelObject.h"
#include "win32/Waitable.h"

namespace {

std::atomic<DWORD> g_nextThreadId{1};
thread_local DWORD t_threadId = 0;

// The kernel side of a thread: signalled when its function has returned; holds it
// back while it is suspended.
class CThreadObject final : public CWaitableObject {
public:
    CThreadObject(DWORD id, bool suspended) : m_id(id), m_suspended(suspended) {}

    bool IsSignalled(std::thread::id) const override { return m_ended; }
    bool Acquire(std::thread::id) override { return false; }

    void End() {
        ChangeState([this] { m_ended = true; });
    }
    DWORD Resume() {
        std::lock_guard hold(m_startLock);
        if (!m_suspended)
            return 0xFFFFFFFF;
        m_suspended = false;
        m_started.notify_all();
        return 1;
    }
    void WaitUntilResumed() {
        std::unique_lock hold(m_startLock);
        m_started.wait(hold, [this] { return !m_suspended; });
    }

    const DWORD m_id;

private:
    bool m_ended = false;
    std::mutex m_startLock;
    std::condition_variable m_started;
    bool m_suspended;
};

// A one-shot signal between a starting thread and its creator.
class CEventFlag {
public:
    void Set() {
        {
            std::lock_guard hold(m_lock);
            m_set = true;
        }
        m_changed.notify_all();
    }
    void Wait() {
        std::unique_lock hold(m_lock);
        m_changed.wait(hold, [this] { return m_set; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_set = false;
};

// The process pseudo handle, as Win32 had it.
const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-1));

} // namespace

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

CWinThread::~CWinThread() {
    if (m_hThread)
        CloseHandle(m_hThread);
}

DWORD CWinThread::ResumeThread() {
    std::shared_ptr<CThreadObject> object = LookupKernelObjectAs<CThreadObject>(m_hThread);
    if (!object)
        return 0xFFFFFFFF;
    return object->Resume();
}

namespace {

// Starts the thread of the object: body runs on it once it is resumed; ready runs on it
// before that, and the caller waits for it (a user-interface thread makes its queue
// there). Null with the last error set when no thread can be made; the object is then
// deleted.
CWinThread* StartThread(CWinThread* thread, DWORD createFlags, bool waitUntilReady, void (*ready)(),
                        void (*body)(CWinThread*)) {
    try {
        DWORD id = g_nextThreadId++;
        auto object = std::make_shared<CThreadObject>(id, true);
        auto started = std::make_shared<CEventFlag>();
        thread->m_hThread = RegisterKernelObject(object);
        thread->m_nThreadID = id;
        std::thread([thread, object, started, ready, body] {
            t_threadId = object->m_id;
            if (ready)
                ready();
            started->Set();
            object->WaitUntilResumed();
            SetCurrentWinThread(thread);
            body(thread);
            // Last: whoever waits for the thread may free what it used.
            object->End();
        }).detach();
        if (waitUntilReady)
            started->Wait();
        if (!(createFlags & CREATE_SUSPENDED))
            object->Resume();
        return thread;
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    delete thread;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
}

} // namespace

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int, UINT, DWORD createFlags,
                           LPSECURITY_ATTRIBUTES) {
    if (!proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    CWinThread* thread = new (std::nothrow) CWinThread;
    if (!thread) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    thread->m_pfnThreadProc = proc;
    thread->m_pThreadParams = param;
    return StartThread(thread, createFlags, false, nullptr, [](CWinThread* t) {
        t->m_pfnThreadProc(t->m_pThreadParams);
        if (t->m_bAutoDelete)
            delete t;
    });
}

CWinThread* AfxBeginThread(const CRuntimeClass* threadClass, int, UINT, DWORD createFlags,
                           LPSECURITY_ATTRIBUTES) {
    CObject* made = threadClass ? threadClass->CreateObject() : nullptr;
    auto* thread = made && made->IsKindOf(RUNTIME_CLASS(CWinThread))
                       ? static_cast<CWinThread*>(made)
                       : nullptr;
    if (!thread) {
        delete made;
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return StartThread(
        thread, createFlags, true, [] { user::CurrentThreadQueue(); },
        [](CWinThread* t) {
            int code = t->InitInstance() ? t->Run() : t->ExitInstance();
            (void)code;
            if (t->m_bAutoDelete)
                delete t;
        });
}

BOOL CWinThread::InitInstance() {
    return FALSE;
}

int CWinThread::ExitInstance() {
    return static_cast<int>(m_msgCur.wParam);
}

HANDLE GetCurrentProcess() {
    return kCurrentProcess;
}

BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target,
                     DWORD, BOOL, DWORD options) {
    if (sourceProcess != kCurrentProcess || targetProcess != kCurrentProcess || !target ||
        options != DUPLICATE_SAME_ACCESS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<CKernelObject> object = LookupKernelObject(source);
    if (!object)
        return FALSE;
    *target = RegisterKernelObject(std::move(object));
    return TRUE;
}

DWORD GetCurrentThreadId() {
    // Threads the layer did not start get an id on first use.
    if (t_threadId == 0)
        t_threadId = g_nextThreadId++;
    return t_threadId;
}

DWORD GetThreadId(HANDLE thread) {
    std::shared_ptr<CThreadObject> object = LookupKernelObjectAs<CThreadObject>(thread);
    return object ? object->m_id : 0;
}
