/*
 * Offers the data fields that can still be given a prefill table and returns the chosen field's
 * id. OnInitDialog fills the list box with the fields that pass Qualifies and stores each id
 * beside its name. OnOK reads the id back from the selected row into m_fieldId, and
 * Kolvane_NewPrefillTable passes it to the caller.
 */
#include <algorithm>

#include <cstring>

#include "platform/ListBox.h"
#include "kolvane/DataFieldTable.h"
#include "kolvane/PrefillDialogs.h"
#include "KolvaneStrings.h"

namespace {
constexpr int kList = 1007;
} // namespace

IMPLEMENT_DYNAMIC(DLG_NewPrefillTable, CDialog)

BEGIN_MESSAGE_MAP(DLG_NewPrefillTable, CDialog)
ON_CONTROL(LBN_SELCHANGE, kList, &DLG_NewPrefillTable::OnSelChange)
ON_CONTROL(LBN_DBLCLK, kList, &DLG_NewPrefillTable::OnDblClick)
END_MESSAGE_MAP()

DLG_NewPrefillTable::DLG_NewPrefillTable(const CArray<int, int>& fieldsWithTables,
                                         ULONGLONG attributeMask, CWnd* parent)
    : CDialog(IDD_NEW_PREFILL_TABLE, parent), m_fieldsWithTables(fieldsWithTables),
      m_attributeMask(attributeMask) {}

bool DLG_NewPrefillTable::Qualifies(int fieldId) const {
    // One shared bit is enough to qualify; a mask of 0 rejects every field.
    if ((CDataFieldTable::GetFieldAttributeFlags(fieldId) & m_attributeMask) == 0)
        return false;
    // A field that already has a table is not offered again.
    return std::find(m_fieldsWithTables.begin(), m_fieldsWithTables.end(), fieldId) ==
           m_fieldsWithTables.end();
}

BOOL DLG_NewPrefillTable::OnInitDialog() {
    CDialog::OnInitDialog();
    HWND list = ::GetDlgItem(m_hWnd, kList);
    for (int id = 0; id <= kLastFieldId; ++id) {
        if (!Qualifies(id))
            continue;
        const CString name = CDataFieldTable::GetFieldName(id);
        const LRESULT at = ::SendMessageA(list, LB_ADDSTRING, 0,
                                          reinterpret_cast<LPARAM>(static_cast<LPCSTR>(name)));
        // The id is stored at the index LB_ADDSTRING returned, which in a sorted list box need not
        // be the last row.
        if (at >= 0)
            ::SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(at), id);
    }
    // With no field to offer, the dialog ends as cancelled, and the caller gets 0.
    if (::SendMessageA(list, LB_GETCOUNT, 0, 0) <= 0) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    SetControlStates();
    return TRUE;
}

void DLG_NewPrefillTable::SetControlStates() {
    HWND list = ::GetDlgItem(m_hWnd, kList);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), ::SendMessageA(list, LB_GETCURSEL, 0, 0) >= 0);
    // The list scrolls sideways as far as its widest entry reaches.
    HDC dc = ::GetDC(list);
    // A fresh device context carries the system font, so the list box's own font is selected to
    // make the measured widths match what is drawn.
    HGDIOBJ old =
        ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageA(list, WM_GETFONT, 0, 0)));
    int widest = 0;
    const LRESULT count = ::SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        char text[256] = {};
        // LB_GETTEXT does not know the buffer's size. A text of 255 characters fits with its
        // terminator; a longer one is skipped and does not count towards the width.
        if (::SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0) >= 256)
            continue;
        ::SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        SIZE size{};
        ::GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
        widest = std::max(widest, static_cast<int>(size.cx));
    }
    // The former font goes back before the device context is released.
    if (old)
        ::SelectObject(dc, old);
    ::ReleaseDC(list, dc);
    ::SendMessageA(list, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest), 0);
}

void DLG_NewPrefillTable::OnSelChange() {
    SetControlStates();
}

void DLG_NewPrefillTable::OnDblClick() {
    // Takes the same way as the OK button, so the check for a selection applies here too.
    OnOK();
}

void DLG_NewPrefillTable::OnOK() {
    HWND list = ::GetDlgItem(m_hWnd, kList);
    const LRESULT selected = ::SendMessageA(list, LB_GETCURSEL, 0, 0);
    // LB_GETCURSEL gives a negative value when no row is selected; the dialog then stays open.
    if (selected < 0)
        return;
    m_fieldId =
        static_cast<int>(::SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
    EndDialog(IDOK);
}

// Returns 1 with the id in fieldId, or 0 with fieldId untouched.
int Kolvane_NewPrefillTable(int& fieldId, ULONGLONG attributeMask,
                            const CArray<int, int>& fieldsWithTables, CWnd* parent) {
    DLG_NewPrefillTable dialog(fieldsWithTables, attributeMask, parent);
    if (dialog.DoModal() != IDOK)
        return 0;
    fieldId = dialog.m_fieldId;
    return 1;
}
