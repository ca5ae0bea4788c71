#pragma once

// One I/O completion port and a pool of worker threads that call the completion or
// error function of each finished operation's record.

#include "platform/Object.h"
#include "platform/Overlapped.h"
#include "tavrel/Export.h"

struct sIOCPOverlapped;
using IOCPCompletionFunction = void (*)(sIOCPOverlapped* record, DWORD bytesTransferred);
using IOCPErrorFunction = void (*)(sIOCPOverlapped* record, DWORD error);

// The record of every operation on an associated handle; the host owns it until one of
// its functions has been called.
struct sIOCPOverlapped {
    OVERLAPPED m_overlapped; // first: the record's address is the overlapped pointer
    IOCPCompletionFunction m_pfnCompletion;
    IOCPErrorFunction m_pfnError;
};

class TAVREL_API CIOCPManager : public CObject {
    DECLARE_DYNAMIC(CIOCPManager)
public:
    static constexpr int kMaxWorkers = 64;

    CIOCPManager();
    // Shuts down; may run in one of the manager's own completion functions.
    ~CIOCPManager() override;

    CIOCPManager(const CIOCPManager&) = delete;
    CIOCPManager& operator=(const CIOCPManager&) = delete;

    // Throws CChainedException when the port or a thread cannot be made.
    void Initialise(int threadCount, DWORD concurrency);
    void AssociateHandle(HANDLE handle);
    void Shutdown();

    HANDLE GetPort() const { return m_hPort; }
    int GetWorkerCount() const { return m_nWorkers; }

private:
    static UINT WorkerThread(void* parameter);

    HANDLE m_hPort;
    int m_nWorkers;
    HANDLE m_hWorkers[kMaxWorkers];
};
