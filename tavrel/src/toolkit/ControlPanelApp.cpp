/*
 * Answers the Control Panel's messages for an applet with one or more items. InitInstance calls
 * InitApplet, AddCplItem fills the list, and CplApplet passes each message to the item at the
 * given index.
 */
#include "tavrel/ControlPanelApp.h"

IMPLEMENT_DYNAMIC(CControlPanelItem, CObject)
IMPLEMENT_DYNAMIC(CControlPanelApp, CWinApp)

CControlPanelApp::~CControlPanelApp() {
    DeleteItems();
}

BOOL CControlPanelApp::InitInstance() {
    InitApplet();
    return TRUE;
}

// The list takes ownership and frees with delete, so the item must come from new.
void CControlPanelApp::AddCplItem(CControlPanelItem* item) {
    m_items.Add(item);
}

void CControlPanelApp::DeleteItems() {
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i)
        delete m_items[i];
    m_items.RemoveAll();
}

LONG_PTR CControlPanelApp::CplApplet(HWND parent, UINT message, LPARAM param1, LPARAM param2) {
    CWnd* window = CWnd::FromHandle(parent);
    // The Control Panel chooses the index; one outside the list is not an item.
    auto item = [this](LPARAM index) -> CControlPanelItem* {
        return index >= 0 && index < m_items.GetSize() ? m_items[index] : nullptr;
    };
    switch (message) {
        case CPL_INIT:
            if (OnCplInit())
                return 1;
            // After a zero answer the Control Panel drops the applet without an exit message, so
            // the exit hook runs here.
            OnCplExit();
            return 0;
        case CPL_GETCOUNT:
            return m_items.GetSize();
        case CPL_INQUIRE:
            if (CControlPanelItem* it = item(param1); it && param2) {
                auto* info = reinterpret_cast<CPLINFO*>(param2);
                info->idIcon = it->GetIconResourceID();
                info->idName = it->GetNameResourceID();
                info->idInfo = it->GetInfoResourceID();
                info->lData = param1;
            }
            return 0;
        case CPL_DBLCLK:
            if (CControlPanelItem* it = item(param1))
                it->OnDoubleClick(window);
            return 0;
        case CPL_EXIT:
            // The items are gone before OnCplExit runs. The destructor's own call then finds an
            // empty list.
            DeleteItems();
            OnCplExit();
            return 0;
        default:
            return 0;
    }
}
