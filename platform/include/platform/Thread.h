#pragma once

// Threads as waitable kernel objects: a thread's handle is signalled once its function
// has returned. A user-interface thread is an object of a class derived from CWinThread,
// made from its runtime class on the new thread's behalf: the thread runs InitInstance,
// then (when that succeeds) Run, its message loop, until WM_QUIT, then ExitInstance.
// Destroying its main window ends its loop. The framework's worker threads (CWinThread) delete
// themselves when they end unless m_bAutoDelete is cleared, so a caller that keeps the thread's
// handle for later starts it suspended, duplicates the handle, then resumes it.

#include "platform/CmdTarget.h"
#include "platform/Sync.h"
#include "platform/Types.h"
#include "platform/Window.h"

using AFX_THREADPROC = UINT (*)(LPVOID);
struct HACCEL__;
using HACCEL = HACCEL__*;

inline constexpr int THREAD_PRIORITY_NORMAL = 0;
inline constexpr DWORD CREATE_SUSPENDED = 0x00000004;
inline constexpr DWORD DUPLICATE_SAME_ACCESS = 0x00000002;
inline constexpr DWORD STILL_ACTIVE = 259;

class PLATFORM_API CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread() = default;
    ~CWinThread() override;
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    // The thread's start: TRUE goes on to Run, FALSE ends the thread (after ExitInstance).
    // This one has nothing to start and answers FALSE.
    virtual BOOL InitInstance();
    // The thread's end, after Run or a failed InitInstance; returns the thread's exit
    // code, here the code WM_QUIT carried.
    virtual int ExitInstance();

    // The thread's loop: takes one message (waiting for it), lets PreTranslateMessage
    // take it, else translates and dispatches it. FALSE for WM_QUIT.
    virtual BOOL PumpMessage();
    // Offers the message to the windows it is for, from its own up to its top-level
    // window (CWnd::PreTranslateMessage); TRUE when one took it. Then a key for the main
    // window (or one below it) that m_hAccelTable translates becomes the main window's
    // command.
    virtual BOOL PreTranslateMessage(MSG* msg);
    // Work done while no message waits, count counting the calls since the last message:
    // at 0 the main window's controls are asked for their states (WM_IDLEUPDATECMDUI), at
    // 1 the thread's temporary window objects are freed. TRUE asks for more idle calls.
    virtual BOOL OnIdle(LONG count);
    // Idles and pumps until WM_QUIT; returns ExitInstance's code.
    virtual int Run();

    // The thread's main window; it is let go when its window is destroyed.
    CWnd* m_pMainWnd = nullptr;
    MSG m_msgCur{};
    // The main window's accelerators (Menu.h), translated by PreTranslateMessage; the
    // thread does not destroy the table.
    HACCEL m_hAccelTable = nullptr;

    // Lets a thread started suspended run; the previous suspend count (1), or
    // 0xFFFFFFFF when it was not suspended.
    DWORD ResumeThread();

    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    BOOL m_bAutoDelete = TRUE;
    AFX_THREADPROC m_pfnThreadProc = nullptr;
    LPVOID m_pThreadParams = nullptr;
};

// The calling thread's object: the one AfxBeginThread made for it, else the application.
PLATFORM_API CWinThread* AfxGetThread();

// Starts a user-interface thread of the class (derived from CWinThread and creatable by
// name), once the new thread has its message queue (so PostThreadMessageA reaches it).
// Null with ERROR_INVALID_PARAMETER for another class, ERROR_NOT_ENOUGH_MEMORY when no
// thread can be made.
PLATFORM_API CWinThread* AfxBeginThread(const CRuntimeClass* threadClass,
                                        int priority = THREAD_PRIORITY_NORMAL, UINT stackSize = 0,
                                        DWORD createFlags = 0,
                                        LPSECURITY_ATTRIBUTES security = nullptr);
// Starts a worker thread running proc(param). Priority, stack size and security are
// accepted and have no effect. Null with the last error set when no thread can be made.
PLATFORM_API CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param,
                                        int priority = THREAD_PRIORITY_NORMAL, UINT stackSize = 0,
                                        DWORD createFlags = 0,
                                        LPSECURITY_ATTRIBUTES security = nullptr);

// The pseudo handle of the calling process (the only process DuplicateHandle serves).
PLATFORM_API HANDLE GetCurrentProcess();
// A second handle to the same kernel object; both must be closed. Only the current
// process and DUPLICATE_SAME_ACCESS are served (ERROR_INVALID_PARAMETER otherwise);
// inheritance has no meaning here.
PLATFORM_API BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess,
                                  HANDLE* target, DWORD access, BOOL inherit, DWORD options);

PLATFORM_API DWORD GetCurrentThreadId();
// The id of the thread behind a thread handle; 0 with ERROR_INVALID_HANDLE otherwise.
PLATFORM_API DWORD GetThreadId(HANDLE thread);
