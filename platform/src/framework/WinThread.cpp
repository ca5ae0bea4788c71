// The user-interface side of the framework's thread object: its message loop and idle.

#include "framework/WinThreadInternal.h"
#include "platform/App.h"
#include "platform/Menu.h"
#include "platform/MessageQueue.h"
#include "platform/Thread.h"
#include "user/WindowModel.h"

namespace {
thread_local CWinThread* t_thread = nullptr;
} // namespace

void SetCurrentWinThread(CWinThread* thread) {
    t_thread = thread;
}

CWinThread* AfxGetThread() {
    return t_thread ? t_thread : AfxGetApp();
}

BOOL CWinThread::PumpMessage() {
    // Zero means WM_QUIT was retrieved, which makes Run finish through ExitInstance.
    if (!GetMessageA(&m_msgCur, nullptr, 0, 0))
        return FALSE;
    if (!PreTranslateMessage(&m_msgCur)) {
        TranslateMessage(&m_msgCur);
        DispatchMessageA(&m_msgCur);
    }
    return TRUE;
}

BOOL CWinThread::PreTranslateMessage(MSG* msg) {
    if (!msg)
        return FALSE;
    for (HWND window = msg->hwnd; window;) {
        if (CWnd* object = CWnd::FromHandlePermanent(window))
            if (object->PreTranslateMessage(msg))
                return TRUE;
        // Up through the parents of child windows only: the top-level window is the last.
        if (!(::GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD))
            break;
        window = ::GetParent(window);
    }
    // Accelerators come after the windows have had their chance, and only for messages to the main
    // window or its descendants, so other top-level windows keep their keys.
    if (m_hAccelTable && m_pMainWnd && m_pMainWnd->m_hWnd && msg->hwnd) {
        HWND main = m_pMainWnd->m_hWnd;
        if ((msg->hwnd == main || ::IsChild(main, msg->hwnd)) &&
            TranslateAcceleratorA(main, m_hAccelTable, msg))
            return TRUE;
    }
    return FALSE;
}

// TRUE asks for another call with a higher count, FALSE lets the thread wait. Count 1 frees the
// temporary window and menu objects, so a pointer to one must not be kept across idle.
BOOL CWinThread::OnIdle(LONG count) {
    if (count <= 0) {
        if (m_pMainWnd && m_pMainWnd->m_hWnd)
            ::SendMessageA(m_pMainWnd->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
        return TRUE;
    }
    if (count == 1) {
        user::DeleteTemporaryObjects();
        CMenu::DeleteTempMap();
    }
    return FALSE;
}

int CWinThread::Run() {
    LONG idle = 0;
    for (;;) {
        // Peeking leaves the message for PumpMessage. With an empty queue, OnIdle runs for 0 and
        // 1, then PumpMessage blocks until something arrives.
        while (!PeekMessageA(nullptr, nullptr, 0, 0, PM_NOREMOVE) && OnIdle(idle))
            ++idle;
        if (!PumpMessage())
            return ExitInstance();
        idle = 0;
    }
}
