/*
 * Runs an application that lives in the notification area through a list of icons and one hidden
 * main window. The shell posts mouse callbacks to that window, which finds the icon by its
 * identifier and lets it act on the event. Commands, timers and registered messages name no icon,
 * so they are offered to the listed icons in turn until one handles them. An icon must be in the
 * list before the shell is asked to show, change or remove it, and the window must exist before
 * icons start timers.
 */
#include "tavrel/TrayIconApp.h"

#include <cstring>

#include "platform/Menu.h"
#include "platform/MessageQueue.h"
#include "platform/Resources.h"
#include "platform/Shell.h"
#include "platform/SystemMetrics.h"

namespace {

// The callback message of every icon, process-wide.
const UINT g_trayIconMessage = RegisterWindowMessageA("Tray.Icon.App.Message");

// The tip as the notification area shows it: a long one is cut to 60 characters and "...".
constexpr int kTipShownWhole = 63;
constexpr int kTipCut = 60;

// The hidden window that receives the icons' callbacks, timers and registered messages
// for the application.
class CTrayAppWnd : public CWnd {
    DECLARE_DYNAMIC(CTrayAppWnd)
public:
    explicit CTrayAppWnd(CTrayIconApp* app) : m_app(app) {}

    BOOL CreateHidden() {
        static const CString className = AfxRegisterWndClass(0);
        return CreateEx(0, className, "Tray Icon Notification Window", WS_OVERLAPPED,
                        RECT{0, 0, 0, 0}, nullptr, 0);
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == g_trayIconMessage) {
            // wParam is only a number chosen by whoever posted the message: it names an
            // icon only when it is the identifier of one in the list.
            if (CTrayIcon* icon = m_app->FindIcon(static_cast<UINT_PTR>(wParam)))
                icon->OnMouseMessage(static_cast<long>(lParam));
            return 0;
        }
        if (message == WM_TIMER) {
            m_app->FireTimer(static_cast<int>(wParam));
            return 0;
        }
        // Registered messages lie in this range, and so does the icons' callback message, which is
        // why that one is tested first. A message that no icon takes goes on to the default
        // handling below.
        if (message >= 0xC000 && message <= 0xFFFF) {
            LRESULT result = 0;
            if (m_app->DispatchRegisteredMessage(message, wParam, lParam, result))
                return result;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override {
        return CWnd::OnCmdMsg(id, code, extra, handlerInfo) ||
               m_app->OnCmdMsg(id, code, extra, handlerInfo);
    }

    // The object is freed at the end of the window's destruction, so the DestroyWindow call in
    // Shutdown also ends its life.
    void PostNcDestroy() override { delete this; }

    // Identifiers of the running timers of all icons, shared so that no two icons get the same
    // one.
    CArray<UINT, UINT> m_timers;

private:
    CTrayIconApp* m_app;
};

IMPLEMENT_DYNAMIC(CTrayAppWnd, CWnd)

CTrayAppWnd* NotificationWindow() {
    return dynamic_cast<CTrayAppWnd*>(AfxGetMainWnd());
}

} // namespace

IMPLEMENT_DYNAMIC(CTrayIcon, CCmdTarget)
IMPLEMENT_DYNAMIC(CTrayIconApp, CWinApp)

// ---- CTrayIcon

CTrayIcon::CTrayIcon(int deleteOnRemoval) : m_deleteOnRemoval(deleteOnRemoval) {}

CTrayIcon::~CTrayIcon() = default;

void CTrayIcon::OnMouseMessage(long mouseMessage) {
    switch (mouseMessage) {
        case WM_LBUTTONDOWN:
            OnLButtonDown();
            break;
        case WM_LBUTTONDBLCLK:
            OnLButtonDblClk();
            break;
        case WM_RBUTTONDOWN:
            OnRButtonDown();
            break;
        case WM_RBUTTONDBLCLK:
            OnRButtonDblClk();
            break;
        default:
            break;
    }
}

void CTrayIcon::Delete() {
    if (m_deleteOnRemoval)
        delete this;
}

UINT CTrayIcon::SetTimer(UINT milliseconds) {
    CTrayAppWnd* window = NotificationWindow();
    if (!window)
        return 0;
    // Takes the lowest identifier not in use. The list is unsorted, so each hit restarts the scan:
    // with 2 and 1 stored, 1 is found, then 2 is looked for from the start and found, and 3 is
    // free. A single pass would miss the 2.
    UINT id = 1;
    for (bool used = true; used;) {
        used = false;
        for (INT_PTR i = 0; i < window->m_timers.GetSize(); ++i)
            if (window->m_timers[i] == id) {
                used = true;
                ++id;
                break;
            }
    }
    UINT started = static_cast<UINT>(window->SetTimer(id, milliseconds, nullptr));
    if (started)
        window->m_timers.Add(started);
    return started;
}

void CTrayIcon::KillTimer(int id) {
    CTrayAppWnd* window = NotificationWindow();
    if (!window)
        return;
    window->KillTimer(static_cast<UINT_PTR>(id));
    for (INT_PTR i = window->m_timers.GetSize() - 1; i >= 0; --i)
        if (window->m_timers[i] == static_cast<UINT>(id)) {
            window->m_timers.RemoveAt(i);
            break;
        }
}

// ---- CTrayIconApp

BOOL CTrayIconApp::InitInstance() {
    auto* window = new CTrayAppWnd(this);
    if (!window->CreateHidden()) {
        delete window;
        return FALSE;
    }
    // Set before OnInitTrayApp, because adding icons and starting timers there need the main
    // window.
    m_pMainWnd = window;
    return OnInitTrayApp() > 0;
}

int CTrayIconApp::ExitInstance() {
    OnExitTrayApp();
    return 0;
}

// The icon is listed first, since NotifyTaskbar refuses one that is not in the list. It stays
// listed when the shell fails to show it.
BOOL CTrayIconApp::AddIcon(CTrayIcon* icon, BOOL show) {
    m_icons.Add(icon);
    return show ? AddIconToTaskbar(icon) : TRUE;
}

CTrayIcon* CTrayIconApp::GetIcon(int index) {
    return index >= 0 && index < m_icons.GetSize() ? m_icons[index] : nullptr;
}

CTrayIcon* CTrayIconApp::FindIcon(UINT_PTR id) {
    for (INT_PTR i = 0; i < m_icons.GetSize(); ++i)
        if (reinterpret_cast<UINT_PTR>(m_icons[i]) == id)
            return m_icons[i];
    return nullptr;
}

BOOL CTrayIconApp::NotifyTaskbar(DWORD message, CTrayIcon* icon) {
    if (!icon || !FindIcon(reinterpret_cast<UINT_PTR>(icon)))
        return FALSE;
    NOTIFYICONDATAA data;
    std::memset(&data, 0, sizeof data);
    data.cbSize = sizeof data;
    data.hWnd = m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr;
    data.uID = reinterpret_cast<UINT_PTR>(icon);
    if (message != NIM_DELETE) {
        data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
        data.uCallbackMessage = g_trayIconMessage;
        LPCSTR name = MAKEINTRESOURCEA(icon->GetIconID() & 0xFFFF);
        data.hIcon = LoadIconA(AfxFindResourceHandle(name, RT_GROUP_ICON), name);
        CString tip;
        icon->GetTipText(tip);
        // A tip of 63 characters stays whole; one of 64 becomes 60 plus three dots, again 63.
        if (tip.GetLength() > kTipShownWhole) {
            CString cut = tip.Left(kTipCut);
            cut += "...";
            tip = cut;
        }
        // Copies at most one byte less than the field holds; the zeroed structure supplies the
        // terminator.
        std::strncpy(data.szTip, tip, sizeof data.szTip - 1);
    }
    return Shell_NotifyIconA(message, &data);
}

BOOL CTrayIconApp::AddIconToTaskbar(CTrayIcon* icon) {
    return NotifyTaskbar(NIM_ADD, icon);
}

BOOL CTrayIconApp::ChangeIconOnTaskbar(CTrayIcon* icon) {
    return NotifyTaskbar(NIM_MODIFY, icon);
}

BOOL CTrayIconApp::RemoveIconFromTaskbar(CTrayIcon* icon) {
    return NotifyTaskbar(NIM_DELETE, icon);
}

BOOL CTrayIconApp::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
    if (CWinApp::OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    for (INT_PTR i = 0; i < m_icons.GetSize(); ++i)
        if (m_icons[i]->OnCmdMsg(id, code, extra, handlerInfo))
            return TRUE;
    return FALSE;
}

// An icon must return zero from OnTimer for a timer it did not start, or the icons after it miss
// that tick.
void CTrayIconApp::FireTimer(int id) {
    for (INT_PTR i = 0; i < m_icons.GetSize(); ++i)
        if (m_icons[i]->OnTimer(static_cast<UINT>(id)))
            return;
}

BOOL CTrayIconApp::DispatchRegisteredMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                             LRESULT& result) {
    for (INT_PTR i = 0; i < m_icons.GetSize(); ++i)
        if (m_icons[i]->OnRegisteredMessage(message, wParam, lParam, result))
            return TRUE;
    return FALSE;
}

// The shell is told while the icon is still listed, because NotifyTaskbar checks the list, and the
// icon leaves the list before Delete may free it. The window goes last, as its handle is part of
// each removal request.
void CTrayIconApp::Shutdown() {
    while (!m_icons.IsEmpty()) {
        CTrayIcon* icon = m_icons[0];
        RemoveIconFromTaskbar(icon);
        icon->OnShutdown();
        m_icons.RemoveAt(0);
        icon->Delete();
    }
    if (m_pMainWnd)
        m_pMainWnd->DestroyWindow();
}
