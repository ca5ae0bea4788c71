#pragma once

// The application object of a host service that can also run as a console program for
// testing: it reads the command line, runs under the service control dispatcher or in
// the console ("-console"), reports service states, routes service and console control
// requests to the host's handlers, and sends alerts to the event log (service) or as
// coloured console lines (console). A host derives one class, supplies the pure
// operations and creates one global instance; AfxGetService() returns it.

#include "platform/CString.h"
#include "platform/CriticalSection.h"
#include "platform/Service.h"
#include "tavrel/AlertSink.h"
#include "tavrel/ConsoleApp.h"
#include "tavrel/Export.h"
#include "tavrel/ProgressSink.h"

class CLogTarget;
class CServiceApp;

class TAVREL_API CServiceApp : public CConsoleApp {
    DECLARE_DYNAMIC(CServiceApp)
public:
    explicit CServiceApp(const char* serviceName);
    ~CServiceApp() override;

    int RunConsoleApp(int argc, char** argv) override;

    virtual BOOL OnServiceStart() = 0;
    virtual void OnServiceStop() = 0;
    virtual void GetAlertConfigKey(CString& path) = 0;
    virtual void OnControlStop() = 0;
    // The three with a body raise "Invalid service control call" as a major error.
    virtual void OnControlPause() = 0;
    virtual void OnControlContinue() = 0;
    virtual void OnControlShutdown() = 0;
    virtual void OnControlUserDefined(DWORD control) = 0;
    virtual BOOL AcceptsPauseContinue() = 0;
    virtual void ShowAbout() = 0;
    // Handles an argument the class does not know: consumes what it accepts (lowering
    // the count, advancing the vector) and returns TRUE.
    virtual BOOL ParseArgument(int& argc, char**& argv) = 0;

    void SetStatus(DWORD state);
    void Checkpoint();

    CAlertSink* GetAlertSink() { return &m_alertSink; }
    CProgressSink* GetTraceProgressSink() { return &m_traceProgress; }

    void Trace(WORD colour, const char* text);
    void TraceBlue(const char* text) { Trace(1, text); }
    void TraceGreen(const char* text) { Trace(2, text); }
    void TraceCyan(const char* text) { Trace(3, text); }
    void TraceRed(const char* text) { Trace(4, text); }
    void TraceMagenta(const char* text) { Trace(5, text); }
    void TraceYellow(const char* text) { Trace(6, text); }
    void TraceWhite(const char* text) { Trace(7, text); }

protected:
    void ExitService(int exitCode);
    BOOL IsConsoleMode() const { return m_consoleMode; }
    void SetTraceLogTarget(CLogTarget* log) { m_traceLog = log; }
    void WriteConsoleA(const char* text);

private:
    class CTraceProgressSink : public CProgressSink {
    public:
        explicit CTraceProgressSink(CServiceApp* app) : m_app(app) {}

    protected:
        void InternalSetStatus(const char* text) override;
        void InternalSetRange(int, int) override {}
        void InternalSetPos(int) override {}
        void InternalSetStep(int) override {}
        void InternalStepIt() override {}
        int InternalMessageBox(const char* text, UINT type) override;
        CWnd* InternalGetDialogOwnerWnd() override { return nullptr; }
        int InternalCancelPressed() override { return 0; }

    private:
        CServiceApp* m_app;
    };

    void ShowHelp();
    int DoConsoleStart();
    int DoServiceStart();
    int RunService();
    void InitialiseAlertSink();
    void ReportStatus();

    static void ServiceMain(DWORD argc, LPSTR* argv);
    static void ServiceCtrlHandler(DWORD control);
    static BOOL ConsoleCtrlHandler(DWORD event);
    static void TraceHook(eAlertCategory category, const char* text);
    static void EventLogHook(eAlertCategory category, const char* text);

    CString m_serviceName;
    BOOL m_consoleMode;
    HANDLE m_hConsole;
    CAlertSink m_alertSink;
    HANDLE m_hStopEvent;
    int m_exitCode;
    HANDLE m_hEventSource;
    SERVICE_STATUS_HANDLE m_hServiceStatus;
    SERVICE_STATUS m_status;
    CRITICAL_SECTION m_consoleLock;
    CLogTarget* m_traceLog;
    CTraceProgressSink m_traceProgress;
};

// The process's application object as a service application (null when it is none).
TAVREL_API CServiceApp* AfxGetService();
