/*
 * Runs one program either as a Windows service or, with -console, as an ordinary console program.
 * RunConsoleApp parses the arguments, creates the stop event and picks the mode; both modes end up
 * in RunService, which starts the service, waits for the stop event and shuts down again.
 * ExitService ends that wait from another thread. Status changes and alerts go to the service
 * manager and event log in service mode, and to the coloured console in console mode. Windows
 * calls the static handlers without an object, so they find it through AfxGetService.
 */
#include "tavrel/ServiceApp.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/Console.h"
#include "platform/Exception.h"
#include "platform/Crt.h"
#include "platform/Sync.h"
#include "tavrel/LogTarget.h"
#include "tavrel/RegistryKey.h"

IMPLEMENT_DYNAMIC(CServiceApp, CConsoleApp)

namespace {

// Indexed by state - 1, as the Windows codes run from SERVICE_STOPPED = 1 to SERVICE_PAUSED = 7;
// the order must follow them.
const char* const kStatusNames[] = {
    "SERVICE_STOPPED",          "SERVICE_START_PENDING", "SERVICE_STOP_PENDING", "SERVICE_RUNNING",
    "SERVICE_CONTINUE_PENDING", "SERVICE_PAUSE_PENDING", "SERVICE_PAUSED",
};

void SleepMilliseconds(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace

// Gives null when there is no application object or it is not a CServiceApp, which is why the
// static handlers test the result.
CServiceApp* AfxGetService() {
    return dynamic_cast<CServiceApp*>(AfxGetApp());
}

CServiceApp::CServiceApp(const char* serviceName)
    : CConsoleApp(serviceName), m_serviceName(serviceName), m_consoleMode(FALSE),
      m_hConsole(INVALID_HANDLE_VALUE), m_hStopEvent(nullptr), m_exitCode(0),
      m_hEventSource(nullptr), m_hServiceStatus(nullptr), m_status(), m_traceLog(nullptr),
      m_traceProgress(this) {
    // Created here because Trace and WriteConsoleA may print before RunService starts; -help does
    // so during argument parsing.
    InitializeCriticalSection(&m_consoleLock);
}

CServiceApp::~CServiceApp() {
    if (m_hStopEvent)
        CloseHandle(m_hStopEvent);
    DeleteCriticalSection(&m_consoleLock);
}

// This default only raises an alert and leaves the status alone. A service whose
// AcceptsPauseContinue returns true has to override it together with OnControlContinue.
void CServiceApp::OnControlPause() {
    CAlertSink::Alert(&m_alertSink, eAlertMajorError, "Invalid service control call");
}

void CServiceApp::OnControlContinue() {
    CAlertSink::Alert(&m_alertSink, eAlertMajorError, "Invalid service control call");
}

void CServiceApp::OnControlUserDefined(DWORD) {
    CAlertSink::Alert(&m_alertSink, eAlertMajorError, "Invalid service control call");
}

// Returns the process exit code: 0 after -help or -about, 100 for an unknown argument, otherwise
// the result of the chosen mode. Arguments are taken from left to right, so -help ends the run
// even after -console.
int CServiceApp::RunConsoleApp(int argc, char** argv) {
    m_consoleMode = FALSE;
    m_hConsole = INVALID_HANDLE_VALUE;
    while (argc > 0) {
        const char* argument = argv[0];
        if (_stricmp(argument, "-help") == 0) {
            ShowHelp();
            return 0;
        }
        if (_stricmp(argument, "-about") == 0) {
            ShowAbout();
            return 0;
        }
        if (_stricmp(argument, "-console") == 0) {
            m_consoleMode = TRUE;
            m_hConsole = GetStdHandle(STD_OUTPUT_HANDLE);
            --argc;
            ++argv;
        } else if (_stricmp(argument, "-debugbreak") == 0) {
            DebugBreak();
            --argc;
            // The loop does not advance after this call: ParseArgument must itself move argc and
            // argv past what it accepts, or the same argument comes round again.
            ++argv;
        } else if (!ParseArgument(argc, argv)) {
            std::printf("Fatal: Service \"%s\" started with illegal argument \"%s\".\n"
                        "   Use \"-help\" for a list of legal arguments.\n",
                        static_cast<const char*>(m_serviceName), argument);
            std::fflush(stdout);
            return 100;
        }
    }
    // Manual-reset and created before either mode starts, so an ExitService call made during
    // OnServiceStart is remembered and the later wait ends at once.
    m_hStopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    return m_consoleMode ? DoConsoleStart() : DoServiceStart();
}

void CServiceApp::ShowHelp() {
    WriteConsoleA("Command line options:\n");
    WriteConsoleA("  -console           Run as a console-mode app instead of a service.\n");
    WriteConsoleA("  -help              Show this help page.\n");
    WriteConsoleA("  -debugbreak        Invoke debugger on startup (beta versions only).\n");
    WriteConsoleA("  -about             Display service version information.\n");
    WriteConsoleA("\n");
}

// The handler and the hook are in place before RunService, so Ctrl+C and early alerts are already
// handled while the service starts. The return is held back for two seconds, on top of the one
// second in RunService.
int CServiceApp::DoConsoleStart() {
    SetConsoleTitleA(m_serviceName);
    SetConsoleCtrlHandler(&CServiceApp::ConsoleCtrlHandler, TRUE);
    m_alertSink.RegisterHook(&CServiceApp::TraceHook);
    int result = RunService();
    SleepMilliseconds(2000);
    return result;
}

// The dispatcher call blocks until the service has stopped, while Windows runs ServiceMain on
// another thread. That is why the exit code comes back through m_exitCode. Without a service
// manager, as when started by hand, the call fails and the result is 100.
int CServiceApp::DoServiceStart() {
    m_hEventSource = RegisterEventSourceA(nullptr, m_serviceName);
    if (!m_hEventSource)
        return 100;
    m_alertSink.RegisterHook(&CServiceApp::EventLogHook);
    char* name = const_cast<char*>(static_cast<const char*>(m_serviceName));
    // The table ends with a null entry, which the dispatcher needs to find its end.
    SERVICE_TABLE_ENTRYA table[] = {{name, &CServiceApp::ServiceMain}, {nullptr, nullptr}};
    if (StartServiceCtrlDispatcherA(table)) {
        DeregisterEventSource(m_hEventSource);
        m_hEventSource = nullptr;
        return m_exitCode;
    }
    // The alert goes out before the event source is closed, because EventLogHook drops messages
    // once the handle is null.
    CAlertSink::Alert(&m_alertSink, eAlertMajorError,
                      "Failed to connect to service control manager");
    DeregisterEventSource(m_hEventSource);
    m_hEventSource = nullptr;
    return 100;
}

// Windows calls this on the service's own thread. The control handler must be registered first:
// without its handle, no status can be reported.
void CServiceApp::ServiceMain(DWORD, LPSTR*) {
    CServiceApp* app = AfxGetService();
    if (!app)
        return;
    app->m_hServiceStatus =
        RegisterServiceCtrlHandlerA(app->m_serviceName, &CServiceApp::ServiceCtrlHandler);
    if (!app->m_hServiceStatus) {
        CAlertSink::Alert(&app->m_alertSink, eAlertMajorError,
                          "Failed service control handler connect");
        return;
    }
    SERVICE_STATUS& status = app->m_status;
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = SERVICE_START_PENDING;
    status.dwControlsAccepted = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN;
    if (app->AcceptsPauseContinue())
        status.dwControlsAccepted |= SERVICE_ACCEPT_PAUSE_CONTINUE;
    status.dwWin32ExitCode = 0;
    status.dwServiceSpecificExitCode = 0;
    status.dwCheckPoint = 0;
    // The hint is in milliseconds and stays in force for later states too. A start or stop that
    // takes longer than a minute should call Checkpoint in between to show progress.
    status.dwWaitHint = 60000;
    app->ReportStatus();
    app->m_exitCode = app->RunService();
}

// Runs the whole life of the service on the calling thread. OnServiceStop is called even when
// OnServiceStart fails, so it must cope with a service that is only partly started.
int CServiceApp::RunService() {
    SetStatus(SERVICE_START_PENDING);
    // Comes before OnServiceStart so that alerts raised during the start already have a configured
    // sink.
    InitialiseAlertSink();
    if (OnServiceStart()) {
        SetStatus(SERVICE_RUNNING);
        CString started = m_serviceName;
        started += " Started OK";
        CAlertSink::Alert(&m_alertSink, eAlertInformation, started);
        // Blocks until ExitService signals; a stop handler that does not lead there leaves the
        // service running.
        WaitForSingleObject(m_hStopEvent, INFINITE);
        SetStatus(SERVICE_STOP_PENDING);
        OnServiceStop();
        SetStatus(SERVICE_STOPPED);
        if (m_consoleMode)
            SleepMilliseconds(1000);
        return m_exitCode;
    }
    // The manager learns of the failure from the stopped status's exit code.
    m_exitCode = -1;
    SetStatus(SERVICE_STOP_PENDING);
    OnServiceStop();
    SetStatus(SERVICE_STOPPED);
    if (m_consoleMode)
        SleepMilliseconds(1000);
    return -1;
}

void CServiceApp::InitialiseAlertSink() {
    CString path;
    GetAlertConfigKey(path);
    CAlertSinkConfig config;
    config.SetDefault();
    // The exception is kept because the sink can report it only after Initialise; it is deleted
    // once it has been reported.
    CException* failure = nullptr;
    try {
        CRegistryKey key;
        key.Create(HKEY_LOCAL_MACHINE, path);
        config.LoadConfig(key);
    } catch (CException* e) {
        // A hive that cannot be written must not stop the service: it runs with the
        // default configuration and says why.
        failure = e;
    }
    m_alertSink.Initialise(config, m_serviceName);
    if (failure) {
        CAlertSink::AlertException(&m_alertSink, eAlertWarning,
                                   "Failed to open the alert configuration key", failure);
        failure->Delete();
    }
}

// Without a handle this does nothing, which covers console mode and the time before registration.
void CServiceApp::ReportStatus() {
    if (m_hServiceStatus)
        SetServiceStatus(m_hServiceStatus, &m_status);
}

// In service mode this updates the status and sends it to the manager; in console mode it only
// prints the state. m_exitCode must be set before SERVICE_STOPPED is reported, as it is read here.
void CServiceApp::SetStatus(DWORD state) {
    if (!m_consoleMode) {
        m_status.dwCurrentState = state;
        // Checkpoints count progress within one pending state, so each new state starts again from
        // 0.
        m_status.dwCheckPoint = 0;
        if (state == SERVICE_STOPPED && m_exitCode != 0) {
            // Without this a failed start or an error exit would read as a clean stop.
            m_status.dwWin32ExitCode = ERROR_SERVICE_SPECIFIC_ERROR;
            // An exit code of -1 is sent as 4294967295, the same bits without a sign.
            m_status.dwServiceSpecificExitCode = static_cast<DWORD>(m_exitCode);
        }
        ReportStatus();
        return;
    }
    if (state >= 1 && state <= 7) {
        std::string line = "Service status set: ";
        line += kStatusNames[state - 1];
        line += '\n';
        TraceGreen(line.c_str());
    } else {
        char line[64];
        std::snprintf(line, sizeof line, "Service status set: New status code %d\n",
                      static_cast<int>(state));
        TraceRed(line);
    }
}

// Tells the manager that a slow start or stop is still moving: it expects the number to grow while
// a state is pending.
void CServiceApp::Checkpoint() {
    if (!m_consoleMode) {
        ++m_status.dwCheckPoint;
        ReportStatus();
        return;
    }
    EnterCriticalSection(&m_consoleLock);
    SetConsoleTextAttribute(m_hConsole, 15);
    std::fputs("Checkpoint\n", stdout);
    std::fflush(stdout);
    LeaveCriticalSection(&m_consoleLock);
}

// May be called from another thread, such as the control handler's. The code is stored before the
// event is set, so RunService finds it when it wakes.
void CServiceApp::ExitService(int exitCode) {
    m_exitCode = exitCode;
    SetEvent(m_hStopEvent);
}

void CServiceApp::WriteConsoleA(const char* text) {
    EnterCriticalSection(&m_consoleLock);
    std::fputs(text ? text : "", stdout);
    std::fflush(stdout);
    LeaveCriticalSection(&m_consoleLock);
}

// Prints one coloured line in console mode and also passes it to the trace log, if there is one,
// in either mode. The lock keeps colour and text together when several threads print.
void CServiceApp::Trace(WORD colour, const char* text) {
    std::string line = text ? text : "";
    // Trailing newlines are removed because the console branch adds exactly one and the log gets
    // none; "Ready\n\n" becomes "Ready".
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    if (m_consoleMode) {
        EnterCriticalSection(&m_consoleLock);
        SetConsoleTextAttribute(m_hConsole, static_cast<WORD>(colour | FOREGROUND_INTENSITY));
        std::fputs(line.c_str(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        LeaveCriticalSection(&m_consoleLock);
    }
    if (m_traceLog)
        m_traceLog->LogTraceMsg(line.c_str());
}

// Windows calls this on the dispatcher's thread, not on the one in RunService, so the handlers
// should return quickly. Codes 128 to 255 are the range Windows leaves to services; other unknown
// codes are ignored.
void CServiceApp::ServiceCtrlHandler(DWORD control) {
    CServiceApp* app = AfxGetService();
    if (!app)
        return;
    switch (control) {
        case SERVICE_CONTROL_STOP:
            app->OnControlStop();
            break;
        case SERVICE_CONTROL_PAUSE:
            app->OnControlPause();
            break;
        case SERVICE_CONTROL_CONTINUE:
            app->OnControlContinue();
            break;
        case SERVICE_CONTROL_INTERROGATE:
            app->ReportStatus();
            break;
        case SERVICE_CONTROL_SHUTDOWN:
            app->OnControlShutdown();
            break;
        default:
            if (control >= 128 && control <= 255)
                app->OnControlUserDefined(control);
            break;
    }
}

// Windows calls this on a thread of its own. Ctrl+C, Ctrl+Break and closing the window (0 to 2)
// become a stop request; FALSE passes logoff and shutdown on to the next handler.
BOOL CServiceApp::ConsoleCtrlHandler(DWORD event) {
    CServiceApp* app = AfxGetService();
    if (!app || event > CTRL_CLOSE_EVENT)
        return FALSE;
    app->OnControlStop();
    return TRUE;
}

void CServiceApp::TraceHook(eAlertCategory category, const char* text) {
    CServiceApp* app = AfxGetService();
    if (!app)
        return;
    std::string line = text ? text : "";
    line += '\n';
    // Console colour bits: 2 is green, 6 is red plus green and so yellow, 4 is red. Trace adds the
    // intensity bit, so 2 becomes 10.
    WORD colour = category == eAlertInformation ? 2 : category == eAlertWarning ? 6 : 4;
    app->Trace(colour, line.c_str());
}

// The service-mode counterpart of TraceHook. Categories other than information and warning are
// logged as errors, and null text becomes an empty string.
void CServiceApp::EventLogHook(eAlertCategory category, const char* text) {
    CServiceApp* app = AfxGetService();
    if (!app || !app->m_hEventSource)
        return;
    WORD type = category == eAlertInformation ? EVENTLOG_INFORMATION_TYPE
                : category == eAlertWarning   ? EVENTLOG_WARNING_TYPE
                                              : EVENTLOG_ERROR_TYPE;
    LPCSTR strings[] = {text ? text : ""};
    ReportEventA(app->m_hEventSource, type, 0, 1, nullptr, 1, 0, strings, nullptr);
}

void CServiceApp::CTraceProgressSink::InternalSetStatus(const char* text) {
    std::string line = text ? text : "";
    line += '\n';
    m_app->TraceWhite(line.c_str());
}

// No box is shown, as a service has no user to answer it: the text is traced in red and the caller
// gets 0 at once.
int CServiceApp::CTraceProgressSink::InternalMessageBox(const char* text, UINT) {
    std::string line = text ? text : "";
    line += '\n';
    m_app->TraceRed(line.c_str());
    return 0;
}
