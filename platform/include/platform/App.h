#pragma once

// The framework's application object, as far as console programs use it: one per
// process, created as a global; its name is the one AfxGetAppName reports.

#include <string>

#include "platform/Thread.h"
#include "platform/Types.h"
#include "platform/Window.h"

class PLATFORM_API CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    // A null name keeps the name the process had.
    explicit CWinApp(LPCSTR appName = nullptr);
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // The wait cursor: 1 shows it (counting), -1 takes one showing back (the cursor before
    // returns when the count reaches 0), 0 shows it again while the count is above 0.
    virtual void DoWaitCursor(int code);
    void BeginWaitCursor() { DoWaitCursor(1); }
    void EndWaitCursor() { DoWaitCursor(-1); }
    void RestoreWaitCursor() { DoWaitCursor(0); }

    LPCSTR m_pszAppName = nullptr;
    HINSTANCE m_hInstance = nullptr;
    LPSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = 0;

    int m_nWaitCursorCount = 0;
    HCURSOR m_hcurWaitCursorRestore = nullptr;

private:
    std::string m_name;
};

// The application object (the last one constructed and not yet destroyed), or null.
PLATFORM_API CWinApp* AfxGetApp();
// The program's own module: null, which the resource and module calls take as the program.
PLATFORM_API HINSTANCE AfxGetInstanceHandle();
// The process's command line in the ANSI code page; the text belongs to the layer.
PLATFORM_API LPSTR GetCommandLineA();
// Hands the instance, the command line and the show state to the application object;
// FALSE with ERROR_INVALID_FUNCTION when there is none.
PLATFORM_API BOOL AfxWinInit(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);
