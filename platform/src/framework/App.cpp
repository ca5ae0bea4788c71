/*
 * Keeps one process-wide pointer to the application object and serves the framework calls that
 * depend on it. The CWinApp constructor registers the object, and AfxWinInit then stores the start
 * parameters in it, so the object must exist first.
 */
#include "platform/App.h"

#include <atomic>
#include <mutex>
#include <string>

#include "platform/CodePage.h"
#include "platform/HostSettings.h"
#include "platform/LastError.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/SystemMetrics.h"

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

namespace {
std::atomic<CWinApp*> g_app{nullptr};
} // namespace

CWinApp::CWinApp(LPCSTR appName) {
    if (appName) {
        m_name = appName;
        AfxSetAppName(appName);
    } else {
        m_name = AfxGetAppName();
    }
    // Points into m_name's buffer, so a later change to m_name would leave it stale.
    m_pszAppName = m_name.c_str();
    g_app = this;
}

CWinApp::~CWinApp() {
    CWinApp* self = this;
    // Clears the pointer only if it still names this object; one constructed later stays
    // registered.
    g_app.compare_exchange_strong(self, nullptr);
}

CWinApp* AfxGetApp() {
    return g_app.load();
}

HINSTANCE AfxGetInstanceHandle() {
    return nullptr;
}

LPSTR GetCommandLineA() {
    // Built once and never freed, so the returned pointer stays valid during static destruction.
    static std::string* line = [] {
        auto* text = new std::string;
        LPCWSTR wide = GetCommandLineW();
        int size = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
        if (size > 0) {
            text->resize(static_cast<size_t>(size));
            WideCharToMultiByte(CP_ACP, 0, wide, -1, text->data(), size, nullptr, nullptr);
            // The size includes the terminating null: "abc" gives 4, cut to 3.
            text->resize(static_cast<size_t>(size - 1));
        }
        return text;
    }();
    return line->data();
}

BOOL AfxWinInit(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show) {
    CWinApp* app = g_app.load();
    if (!app) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    app->m_hInstance = instance;
    app->m_lpCmdLine = commandLine;
    app->m_nCmdShow = show;
    return TRUE;
}

void CWinApp::DoWaitCursor(int code) {
    if (code > 0) {
        HCURSOR before = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
        // Only the outermost wait saves the cursor, or a nested one would save the wait cursor
        // itself.
        if (m_nWaitCursorCount++ == 0)
            m_hcurWaitCursorRestore = before;
    } else if (code < 0) {
        if (m_nWaitCursorCount > 0 && --m_nWaitCursorCount == 0)
            SetCursor(m_hcurWaitCursorRestore);
    } else if (m_nWaitCursorCount > 0) {
        SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    }
}
