#include "platform/Thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/Handle.h"
#include "platform/LastError.h"
#include "framework/WinThreadInternal.h"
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

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int, UINT, DWORD createFlags,
                           LPSECURITY_ATTRIBUTES) {
    if (!proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    CWinThread* thread = nullptr;
    try {
        thread = new CWinThread;
        thread->m_pfnThreadProc = proc;
        thread->m_pThreadParams = param;
        DWORD id = g_nextThreadId++;
        auto object = std::make_shared<CThreadObject>(id, true);
        thread->m_hThread = RegisterKernelObject(object);
        thread->m_nThreadID = id;
        std::thread([thread, object] {
            object->WaitUntilResumed();
            t_threadId = object->m_id;
            SetCurrentWinThread(thread);
            thread->m_pfnThreadProc(thread->m_pThreadParams);
            if (thread->m_bAutoDelete)
                delete thread;
            // Last: whoever waits for the thread may free what it used.
            object->End();
        }).detach();
        if (!(createFlags & CREATE_SUSPENDED))
            object->Resume();
        return thread;
    } catch (const std::system_error&) {
        delete thread;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    } catch (const std::bad_alloc&) {
        delete thread;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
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
