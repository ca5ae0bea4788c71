/*
 * Lets the user choose a presenter by name from a CPresenterTable. SelectPresenter puts the
 * caller's name into m_name before the dialog opens, OnInitDialog tries to select that row, and
 * OnOK replaces m_name with the chosen one. A null table leaves the list box empty.
 */
#include "kolvane/PresenterTable.h"
#include "kolvane/SelectionDialogs.h"
#include "dialogs/DialogText.h"
#include "KolvaneStrings.h"

namespace {
constexpr int kList = 1001;
} // namespace

IMPLEMENT_DYNAMIC(DLG_SelectPresenter, CDialog)

BEGIN_MESSAGE_MAP(DLG_SelectPresenter, CDialog)
ON_EVENT(DLG_SelectPresenter, kList, 1, &DLG_SelectPresenter::OnSelChange, VTS_NONE)
ON_EVENT(DLG_SelectPresenter, kList, -601, &DLG_SelectPresenter::OnDblClick, VTS_NONE)
END_MESSAGE_MAP()

DLG_SelectPresenter::DLG_SelectPresenter(CPresenterTable* table, CWnd* parent)
    : CDialog(IDD_SELECT_PRESENTER, parent), m_table(table) {}

void DLG_SelectPresenter::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kList, m_list);
}

BOOL DLG_SelectPresenter::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_table) {
        const StringW defaultName = m_table->GetDefaultName();
        for (int i = 0; i < m_table->GetCount(); ++i) {
            const StringW name = m_table->GetName(i);
            // The default presenter is matched without regard to case and added with style 1, the
            // others with 0.
            dialogs::AddEntry(m_list, name, name.CompareNoCase(defaultName) == 0 ? 1 : 0);
        }
    }
    dialogs::TextVariant preset(m_name);
    // Must come after the rows are added and before SetControlStates, which reads the selection
    // made here.
    m_list.SelectString(preset.Get(), TRUE);
    SetControlStates();
    return TRUE;
}

void DLG_SelectPresenter::SetControlStates() {
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), m_list.GetCurSel() >= 0);
}

void DLG_SelectPresenter::OnSelChange() {
    SetControlStates();
}

void DLG_SelectPresenter::OnDblClick() {
    OnOK();
}

void DLG_SelectPresenter::OnOK() {
    const long selected = m_list.GetCurSel();
    if (selected < 0)
        return;
    m_name = dialogs::EntryText(m_list, selected);
    EndDialog(IDOK);
}

// The name is both the preset and the result: it is replaced only when the dialog ends with OK,
// which returns TRUE.
int CPresenterTable::SelectPresenter(StringW& name, CWnd* parent) {
    DLG_SelectPresenter dialog(this, parent);
    dialog.m_name = name;
    if (dialog.DoModal() != IDOK)
        return FALSE;
    name = dialog.m_name;
    return TRUE;
}
