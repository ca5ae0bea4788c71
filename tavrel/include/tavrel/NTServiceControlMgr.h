#pragma once

// A connection to the local service control manager: installs, reconfigures, starts,
// stops, disables, deletes and queries services by name. Failures are reported by FALSE
// with the system's last error; nothing throws.

#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Service.h"
#include "tavrel/Export.h"

class CProgressSink;

class TAVREL_API CNTServiceControlMgr : public CObject {
    DECLARE_DYNAMIC(CNTServiceControlMgr)
public:
    CNTServiceControlMgr();
    ~CNTServiceControlMgr() override;
    CNTServiceControlMgr(const CNTServiceControlMgr&) = delete;
    CNTServiceControlMgr& operator=(const CNTServiceControlMgr&) = delete;

    BOOL OpenLocal(DWORD desiredAccess);
    void Close();
    BOOL IsOpen() const { return m_hManager != nullptr; }

    BOOL CreateServiceA(const char* serviceName, const char* displayName, DWORD serviceType,
                        DWORD startType, DWORD errorControl, const char* binaryPath,
                        const char* loadOrderGroup, DWORD* tagId, const CStringArray& dependencies,
                        const char* accountName, const char* password);
    BOOL ChangeServiceConfigA(const char* serviceName, const char* displayName, DWORD serviceType,
                              DWORD startType, DWORD errorControl, const char* binaryPath,
                              const char* loadOrderGroup, DWORD* tagId,
                              const CStringArray& dependencies, const char* accountName,
                              const char* password);
    // Both wait for the service to settle; they give up with ERROR_SERVICE_REQUEST_TIMEOUT
    // when its checkpoint stands still longer than its wait hint or the wait floor,
    // whichever is longer.
    BOOL StartServiceA(const char* serviceName, CProgressSink* progress);
    BOOL StopService(const char* serviceName, CProgressSink* progress);
    BOOL DisableService(const char* serviceName);
    BOOL DeleteService(const char* serviceName);
    BOOL ServiceExists(const char* serviceName);
    BOOL QueryServiceStatus(const char* serviceName, SERVICE_STATUS& status);

    // The shortest time a start or stop waits for a checkpoint that does not move
    // (default 30 seconds); returns the one before.
    static DWORD SetWaitFloor(DWORD milliseconds);

private:
    SC_HANDLE OpenService(const char* serviceName, DWORD access);
    // Follows the status while it is pending; the final status, or FALSE.
    BOOL WaitWhilePending(SC_HANDLE service, SERVICE_STATUS& status, CProgressSink* progress,
                          bool starting);

    SC_HANDLE m_hManager;
};
