/*
 * Creates a combo box that can be typed into, with scroll bars and a border, and claims arrows,
 * Tab and other keys from its dialog.
 */
#include "tavrel/SmallControls.h"

BOOL CWJComboBoxCtrl::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                             CWnd* parent, UINT id) {
    style |= CBS_DROPDOWN | CBS_DISABLENOSCROLL | WS_VSCROLL | WS_HSCROLL | WS_BORDER;
    return CComboBox::Create(className, windowName, style, rect, parent, id);
}

UINT CWJComboBoxCtrl::OnGetDlgCode() {
    return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
}
