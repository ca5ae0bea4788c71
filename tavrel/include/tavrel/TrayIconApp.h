#pragma once

// A base for programs that live in the taskbar's notification area instead of a main
// window. CTrayIconApp owns a hidden notification window (its main window) and a list of
// CTrayIcon objects; each icon handles its own mouse clicks, timers, registered messages
// and commands. The callback message of every icon is the registered window message
// "Tray.Icon.App.Message", taken when the library loads.

#include "platform/App.h"
#include "platform/CString.h"
#include "platform/CmdTarget.h"
#include "platform/Collections.h"
#include "tavrel/Export.h"

class TAVREL_API CTrayIcon : public CCmdTarget {
    DECLARE_DYNAMIC(CTrayIcon)
public:
    // Calls the mouse operation for the click the shell reported; button-up and all other
    // messages are ignored.
    void OnMouseMessage(long mouseMessage);
    // Deletes the icon when it was made to be deleted on removal; otherwise the host frees it.
    void Delete();

    virtual void OnLButtonDown() = 0;
    virtual void OnLButtonDblClk() = 0;
    virtual void OnRButtonDown() = 0;
    virtual void OnRButtonDblClk() = 0;
    // The icon resource's id (low 16 bits used).
    virtual UINT GetIconID() = 0;
    virtual void GetTipText(CString& text) = 0;
    // TRUE when the timer was the icon's.
    virtual BOOL OnTimer(UINT id) = 0;
    // TRUE when the icon handled the message; result is then the window's answer.
    virtual BOOL OnRegisteredMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                     LRESULT& result) = 0;
    virtual void OnShutdown() = 0;

protected:
    explicit CTrayIcon(int deleteOnRemoval);
    ~CTrayIcon() override;

    // A timer of the notification window (the thread's main window) with the smallest id
    // not in use; returns the id.
    UINT SetTimer(UINT milliseconds);
    void KillTimer(int id);

private:
    int m_deleteOnRemoval;
};

class TAVREL_API CTrayIconApp : public CWinApp {
    DECLARE_DYNAMIC(CTrayIconApp)
public:
    // Creates the notification window and makes it the main window; TRUE when that worked
    // and OnInitTrayApp returned a positive value.
    BOOL InitInstance() override;
    // Calls OnExitTrayApp; 0.
    int ExitInstance() override;

    // Lists the icon (in the order added) and shows it when show is TRUE.
    BOOL AddIcon(CTrayIcon* icon, BOOL show);
    // FALSE at once for an icon not in the list; otherwise the shell's answer.
    BOOL AddIconToTaskbar(CTrayIcon* icon);
    BOOL ChangeIconOnTaskbar(CTrayIcon* icon);
    BOOL RemoveIconFromTaskbar(CTrayIcon* icon);
    // Null outside the list.
    CTrayIcon* GetIcon(int index);
    // The icon whose identifier (its address, as the shell was given it) is id; null when no
    // icon of the list has it.
    CTrayIcon* FindIcon(UINT_PTR id);

    // After the application's own handlers, each icon in list order until one handles it.
    BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
    // Offers the timer to each icon in list order until one takes it.
    void FireTimer(int id);
    // Offers the message to each icon in list order; TRUE with the first taker's result.
    BOOL DispatchRegisteredMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // Removes, tells and deletes each icon in order, then destroys the main window.
    void Shutdown();

    // Positive for success.
    virtual int OnInitTrayApp() = 0;
    virtual void OnExitTrayApp() = 0;

protected:
    CTrayIconApp() = default;

private:
    BOOL NotifyTaskbar(DWORD message, CTrayIcon* icon);

    CArray<CTrayIcon*, CTrayIcon*> m_icons;
};
