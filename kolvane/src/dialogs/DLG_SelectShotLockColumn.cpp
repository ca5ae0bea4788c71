/*
 * Lets the user pick one of seven columns from a combo box, with the first selected at the start,
 * and leaves its index in m_column.
 */
#include "platform/ListBox.h"
#include "kolvane/PrefillDialogs.h"
#include "KolvaneStrings.h"

namespace {
constexpr int kColumns = 1000;
constexpr int kColumnCount = 7;
} // namespace

IMPLEMENT_DYNAMIC(DLG_SelectShotLockColumn, CDialog)

DLG_SelectShotLockColumn::DLG_SelectShotLockColumn(CWnd* parent)
    : CDialog(IDD_SELECT_SHOT_LOCK_COLUMN, parent) {}

BOOL DLG_SelectShotLockColumn::OnInitDialog() {
    CDialog::OnInitDialog();
    ::SendDlgItemMessageA(m_hWnd, kColumns, CB_SETCURSEL, 0, 0);
    return TRUE;
}

void DLG_SelectShotLockColumn::OnOK() {
    const LRESULT selected = ::SendDlgItemMessageA(m_hWnd, kColumns, CB_GETCURSEL, 0, 0);
    // No selection, which reads as -1, or an index above 6 falls back to column 0.
    m_column = selected >= 0 && selected < kColumnCount ? static_cast<int>(selected) : 0;
    EndDialog(IDOK);
}
