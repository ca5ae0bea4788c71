#include "tavrel/IOCPManager.h"

#include <algorithm>

#include "platform/LastError.h"
#include "platform/Sync.h"
#include "platform/Thread.h"
#include "tavrel/ChainedException.h"
#include "tavrel/SystemFunctions.h"
#include "TavrelStrings.h"

IMPLEMENT_DYNAMIC(CIOCPManager, CObject)

CIOCPManager::CIOCPManager() : m_hPort(nullptr), m_nWorkers(0), m_hWorkers{} {}

CIOCPManager::~CIOCPManager() {
    Shutdown();
}

void CIOCPManager::Initialise(int threadCount, DWORD concurrency) {
    int count = std::clamp(threadCount, 0, kMaxWorkers);
    m_hPort = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, concurrency);
    if (!m_hPort)
        ThrowChainedException(GetLastErrorException(), IDS_IOCP_CREATE_PORT_FAILED);
    for (int i = 0; i < count; ++i) {
        // Suspended until its handle is kept: the thread object deletes itself at the end.
        CWinThread* thread =
            scBeginThread(WorkerThread, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED, nullptr);
        try {
            m_hWorkers[m_nWorkers] = scDuplicateHandle(thread->m_hThread);
        } catch (CException*) {
            // Its stop packet makes it end at once.
            PostQueuedCompletionStatus(m_hPort, 0, 0, nullptr);
            thread->ResumeThread();
            throw;
        }
        ++m_nWorkers;
        thread->ResumeThread();
    }
}

void CIOCPManager::AssociateHandle(HANDLE handle) {
    CreateIoCompletionPort(handle, m_hPort, reinterpret_cast<ULONG_PTR>(handle), 0);
}

void CIOCPManager::Shutdown() {
    if (!m_hPort)
        return;
    for (int i = 0; i < m_nWorkers; ++i)
        PostQueuedCompletionStatus(m_hPort, 0, 0, reinterpret_cast<LPOVERLAPPED>(this));
    // A worker that shuts its own manager down (a completion function deleting it) is not
    // waited for: it ends once its function returns.
    DWORD self = GetCurrentThreadId();
    HANDLE others[kMaxWorkers];
    DWORD count = 0;
    for (int i = 0; i < m_nWorkers; ++i)
        if (GetThreadId(m_hWorkers[i]) != self)
            others[count++] = m_hWorkers[i];
    if (count > 0)
        WaitForMultipleObjects(count, others, TRUE, INFINITE);
    for (int i = 0; i < m_nWorkers; ++i) {
        CloseHandle(m_hWorkers[i]);
        m_hWorkers[i] = nullptr;
    }
    m_nWorkers = 0;
    CloseHandle(m_hPort);
    m_hPort = nullptr;
}

UINT CIOCPManager::WorkerThread(void* parameter) {
    // Only the port is taken from the manager: a completion function may delete it.
    HANDLE port = static_cast<CIOCPManager*>(parameter)->m_hPort;
    for (;;) {
        DWORD bytes = 0;
        ULONG_PTR key = 0;
        LPOVERLAPPED overlapped = nullptr;
        BOOL ok = GetQueuedCompletionStatus(port, &bytes, &key, &overlapped, INFINITE);
        if (ok) {
            if (key == 0)
                return 0;
            // A packet with no record has nothing to call.
            if (auto* record = reinterpret_cast<sIOCPOverlapped*>(overlapped))
                record->m_pfnCompletion(record, bytes);
        } else if (overlapped) {
            DWORD error = GetLastError();
            auto* record = reinterpret_cast<sIOCPOverlapped*>(overlapped);
            record->m_pfnError(record, error);
        } else if (GetLastError() == ERROR_INVALID_HANDLE) {
            // The port is gone: its manager was shut down from this very thread.
            return 0;
        }
    }
}
