#pragma once

// A base for Control Panel applet libraries: the library's application derives from
// CControlPanelApp and adds one CControlPanelItem per icon; its CPlApplet entry point hands
// every call to CplApplet.

#include "platform/App.h"
#include "platform/Collections.h"
#include "platform/ControlPanel.h"
#include "platform/Window.h"
#include "tavrel/Export.h"

class TAVREL_API CControlPanelItem : public CObject {
    DECLARE_DYNAMIC(CControlPanelItem)
public:
    CControlPanelItem() = default;
    ~CControlPanelItem() override = default;

    // The user opened the icon; parent is the Control Panel's window.
    virtual void OnDoubleClick(CWnd* parent) = 0;
    virtual LONG GetIconResourceID() = 0;
    virtual LONG GetNameResourceID() = 0;
    virtual LONG GetInfoResourceID() = 0;
};

class TAVREL_API CControlPanelApp : public CWinApp {
    DECLARE_DYNAMIC(CControlPanelApp)
public:
    ~CControlPanelApp() override;

    // Calls InitApplet; TRUE.
    BOOL InitInstance() override;

    // The Control Panel's call (CPL_ messages); the parameters are as it passed them.
    LONG_PTR CplApplet(HWND parent, UINT message, LPARAM param1, LPARAM param2);

    virtual void InitApplet() = 0;
    virtual BOOL OnCplInit() = 0;
    virtual void OnCplExit() = 0;

protected:
    CControlPanelApp() = default;
    // The application owns the item from now on and deletes it at CPL_EXIT.
    void AddCplItem(CControlPanelItem* item);

    CArray<CControlPanelItem*, CControlPanelItem*> m_items;

private:
    void DeleteItems();
};
