#pragma once

// Services and the service control manager, without a daemon: every process that calls
// these functions is its own manager. The database (each service's configuration and its
// current status) lives in the registry, under HKEY_LOCAL_MACHINE
// "System\CurrentControlSet\Services\<name>", so every process on the machine sees the
// same services. A started service is a child process of the program that started it;
// its status names its process, and a status whose process is gone reads as stopped.
//
// Changes (creating, reconfiguring, deleting, starting and controlling services) need a
// local administrator (as the process's token says), checked when a handle with such
// access is opened. The account
// a service runs under is accepted and ignored (the child runs as its starter), and a
// password is never stored.
//
// A service program calls StartServiceCtrlDispatcherA on its main thread. When the
// manager started it (the environment variable RAVLIN_SERVICE_NAME names its service),
// its status goes to the database and ControlService's codes reach its handler; otherwise
// it runs as a foreground daemon that SIGTERM or SIGINT stops (control 1).

#include "platform/Types.h"

struct SC_HANDLE__;
using SC_HANDLE = SC_HANDLE__*;
struct SERVICE_STATUS_HANDLE__;
using SERVICE_STATUS_HANDLE = SERVICE_STATUS_HANDLE__*;

inline constexpr DWORD SC_MANAGER_CONNECT = 0x0001;
inline constexpr DWORD SC_MANAGER_CREATE_SERVICE = 0x0002;
inline constexpr DWORD SC_MANAGER_ENUMERATE_SERVICE = 0x0004;
inline constexpr DWORD SC_MANAGER_LOCK = 0x0008;
inline constexpr DWORD SC_MANAGER_QUERY_LOCK_STATUS = 0x0010;
inline constexpr DWORD SC_MANAGER_MODIFY_BOOT_CONFIG = 0x0020;
inline constexpr DWORD SC_MANAGER_ALL_ACCESS = 0xF003F;

inline constexpr DWORD SERVICE_QUERY_CONFIG = 0x0001;
inline constexpr DWORD SERVICE_CHANGE_CONFIG = 0x0002;
inline constexpr DWORD SERVICE_QUERY_STATUS = 0x0004;
inline constexpr DWORD SERVICE_ENUMERATE_DEPENDENTS = 0x0008;
inline constexpr DWORD SERVICE_START = 0x0010;
inline constexpr DWORD SERVICE_STOP = 0x0020;
inline constexpr DWORD SERVICE_PAUSE_CONTINUE = 0x0040;
inline constexpr DWORD SERVICE_INTERROGATE = 0x0080;
inline constexpr DWORD SERVICE_USER_DEFINED_CONTROL = 0x0100;
inline constexpr DWORD SERVICE_ALL_ACCESS = 0xF01FF;
inline constexpr DWORD DELETE = 0x00010000;
inline constexpr DWORD READ_CONTROL = 0x00020000;

inline constexpr DWORD SERVICE_WIN32_OWN_PROCESS = 0x10;
inline constexpr DWORD SERVICE_AUTO_START = 2;
inline constexpr DWORD SERVICE_DEMAND_START = 3;
inline constexpr DWORD SERVICE_DISABLED = 4;
inline constexpr DWORD SERVICE_ERROR_NORMAL = 1;
inline constexpr DWORD SERVICE_NO_CHANGE = 0xFFFFFFFF;

inline constexpr DWORD SERVICE_STOPPED = 1;
inline constexpr DWORD SERVICE_START_PENDING = 2;
inline constexpr DWORD SERVICE_STOP_PENDING = 3;
inline constexpr DWORD SERVICE_RUNNING = 4;
inline constexpr DWORD SERVICE_CONTINUE_PENDING = 5;
inline constexpr DWORD SERVICE_PAUSE_PENDING = 6;
inline constexpr DWORD SERVICE_PAUSED = 7;

inline constexpr DWORD SERVICE_ACCEPT_STOP = 1;
inline constexpr DWORD SERVICE_ACCEPT_PAUSE_CONTINUE = 2;
inline constexpr DWORD SERVICE_ACCEPT_SHUTDOWN = 4;

inline constexpr DWORD SERVICE_CONTROL_STOP = 1;
inline constexpr DWORD SERVICE_CONTROL_PAUSE = 2;
inline constexpr DWORD SERVICE_CONTROL_CONTINUE = 3;
inline constexpr DWORD SERVICE_CONTROL_INTERROGATE = 4;
inline constexpr DWORD SERVICE_CONTROL_SHUTDOWN = 5;

inline constexpr DWORD ERROR_SERVICE_SPECIFIC_ERROR = 1066;
inline constexpr DWORD ERROR_INVALID_SERVICE_CONTROL = 1052;
inline constexpr DWORD ERROR_SERVICE_REQUEST_TIMEOUT = 1053;
inline constexpr DWORD ERROR_SERVICE_ALREADY_RUNNING = 1056;
inline constexpr DWORD ERROR_SERVICE_DISABLED = 1058;
inline constexpr DWORD ERROR_SERVICE_DOES_NOT_EXIST = 1060;
inline constexpr DWORD ERROR_SERVICE_CANNOT_ACCEPT_CTRL = 1061;
inline constexpr DWORD ERROR_SERVICE_NOT_ACTIVE = 1062;
inline constexpr DWORD ERROR_PROCESS_ABORTED = 1067;
inline constexpr DWORD ERROR_SERVICE_MARKED_FOR_DELETE = 1072;
inline constexpr DWORD ERROR_SERVICE_EXISTS = 1073;
inline constexpr DWORD ERROR_SERVICE_NOT_IN_EXE = 1083;

struct SERVICE_STATUS {
    DWORD dwServiceType;
    DWORD dwCurrentState;
    DWORD dwControlsAccepted;
    DWORD dwWin32ExitCode;
    DWORD dwServiceSpecificExitCode;
    DWORD dwCheckPoint;
    DWORD dwWaitHint;
};
using LPSERVICE_STATUS = SERVICE_STATUS*;

using LPSERVICE_MAIN_FUNCTIONA = void (*)(DWORD argc, LPSTR* argv);
using LPHANDLER_FUNCTION = void (*)(DWORD control);

struct SERVICE_TABLE_ENTRYA {
    LPSTR lpServiceName;
    LPSERVICE_MAIN_FUNCTIONA lpServiceProc;
};

// ---- The manager's side

// The local machine (a null or empty name) and its active database (null) only; another
// machine or database fails with ERROR_INVALID_PARAMETER. Access beyond connecting,
// enumerating and querying the lock needs an administrator (ERROR_ACCESS_DENIED).
PLATFORM_API SC_HANDLE OpenSCManagerA(LPCSTR machineName, LPCSTR databaseName, DWORD access);
PLATFORM_API BOOL CloseServiceHandle(SC_HANDLE handle);

// ERROR_SERVICE_EXISTS when the name is taken; ERROR_ACCESS_DENIED without create access
// or when the database cannot be written. dependencies: names, each ended by a zero, the
// list ended by one more zero (null: none).
PLATFORM_API SC_HANDLE CreateServiceA(SC_HANDLE manager, LPCSTR serviceName, LPCSTR displayName,
                                      DWORD access, DWORD serviceType, DWORD startType,
                                      DWORD errorControl, LPCSTR binaryPath, LPCSTR loadOrderGroup,
                                      LPDWORD tagId, LPCSTR dependencies, LPCSTR accountName,
                                      LPCSTR password);
// ERROR_SERVICE_DOES_NOT_EXIST for an unknown name. Access beyond querying and
// interrogating needs an administrator.
PLATFORM_API SC_HANDLE OpenServiceA(SC_HANDLE manager, LPCSTR serviceName, DWORD access);
// SERVICE_NO_CHANGE and null pointers leave a setting as it is.
PLATFORM_API BOOL ChangeServiceConfigA(SC_HANDLE service, DWORD serviceType, DWORD startType,
                                       DWORD errorControl, LPCSTR binaryPath, LPCSTR loadOrderGroup,
                                       LPDWORD tagId, LPCSTR dependencies, LPCSTR accountName,
                                       LPCSTR password, LPCSTR displayName);
// A stopped service goes at once; a running one when it stops.
PLATFORM_API BOOL DeleteService(SC_HANDLE service);
// Runs the binary path as a child process: split into arguments by CommandLineToArgvW's
// rules (no shell), with RAVLIN_SERVICE_NAME naming the service. The arguments given are
// passed on after the program's own. The status becomes start pending.
PLATFORM_API BOOL StartServiceA(SC_HANDLE service, DWORD argc, LPCSTR* argv);
// Sends the code to the service's process and returns once its handler has run (FALSE
// with ERROR_SERVICE_REQUEST_TIMEOUT when it has not within 30 seconds); the status is
// the one after it. ERROR_SERVICE_NOT_ACTIVE for a stopped service,
// ERROR_INVALID_SERVICE_CONTROL for stop, pause or continue when not accepted,
// ERROR_SERVICE_CANNOT_ACCEPT_CTRL for any but interrogate while a start is pending.
PLATFORM_API BOOL ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status);
PLATFORM_API BOOL QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status);

// ---- The service's side

// Runs the first entry's service main on a thread of the layer and the control handler
// on the calling thread; returns TRUE once the service main has returned and the service
// has reported itself stopped (or its main has returned). ERROR_SERVICE_ALREADY_RUNNING
// for a second call.
PLATFORM_API BOOL StartServiceCtrlDispatcherA(const SERVICE_TABLE_ENTRYA* table);
// ERROR_SERVICE_NOT_IN_EXE outside a dispatcher.
PLATFORM_API SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerA(LPCSTR serviceName,
                                                               LPHANDLER_FUNCTION handler);
PLATFORM_API BOOL SetServiceStatus(SERVICE_STATUS_HANDLE handle, LPSERVICE_STATUS status);

// ---- The event log: the system log, or the file of SetEventLogFile (HostSettings.h)

inline constexpr WORD EVENTLOG_ERROR_TYPE = 0x0001;
inline constexpr WORD EVENTLOG_WARNING_TYPE = 0x0002;
inline constexpr WORD EVENTLOG_INFORMATION_TYPE = 0x0004;

// The local machine only (ERROR_INVALID_PARAMETER otherwise).
PLATFORM_API HANDLE RegisterEventSourceA(LPCSTR serverName, LPCSTR sourceName);
PLATFORM_API BOOL DeregisterEventSource(HANDLE eventLog);
// The strings joined by line breaks make the entry's text; user, category and data are
// accepted and not kept.
PLATFORM_API BOOL ReportEventA(HANDLE eventLog, WORD type, WORD category, DWORD eventId,
                               void* userSid, WORD numStrings, DWORD dataSize, LPCSTR* strings,
                               LPVOID rawData);
