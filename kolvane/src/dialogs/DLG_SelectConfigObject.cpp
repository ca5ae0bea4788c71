/*
 * Lets the user choose one of the configuration objects of a given type held in a store.
 * OnInitDialog fetches the headers and lists their names; OnOK copies the selected name into
 * m_name. A selection is needed for OK, whether it comes from the button or a double click.
 */
#include "kolvane/ConfigStore.h"
#include "kolvane/ResultCode.h"
#include "kolvane/SelectionDialogs.h"
#include "dialogs/DialogText.h"
#include "KolvaneStrings.h"

namespace {
constexpr int kList = 1007;
} // namespace

IMPLEMENT_DYNAMIC(DLG_SelectConfigObject, CDialog)

BEGIN_MESSAGE_MAP(DLG_SelectConfigObject, CDialog)
ON_EVENT(DLG_SelectConfigObject, kList, 1, &DLG_SelectConfigObject::OnSelChange, VTS_NONE)
ON_EVENT(DLG_SelectConfigObject, kList, -601, &DLG_SelectConfigObject::OnDblClick, VTS_NONE)
END_MESSAGE_MAP()

DLG_SelectConfigObject::DLG_SelectConfigObject(CConfigStore* store, int type, UINT captionId,
                                               CWnd* parent)
    : CDialog(IDD_SELECT_CONFIG_OBJECT, parent), m_store(store), m_type(type),
      m_captionId(captionId) {}

void DLG_SelectConfigObject::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kList, m_list);
}

BOOL DLG_SelectConfigObject::OnInitDialog() {
    CDialog::OnInitDialog();
    dialogs::SetCaption(*this, m_captionId);
    CArray<sConfigObjectHeader> headers;
    // Without a store there is nothing to choose from.
    resultCode result = m_store ? m_store->GetObjectHeaders(m_type, headers) : resultCode();
    // A false result ends the dialog with IDABORT, which a caller can tell from the user's cancel.
    // The parent owns the message, as this dialog is not on screen yet.
    if (!result.MessageBoxA(m_pParentWnd)) {
        EndDialog(IDABORT);
        return TRUE;
    }
    for (const sConfigObjectHeader& header : headers) {
        // One element more than the 32 copied stays zero, so a name that fills all 32 without a
        // terminator still ends.
        WCHAR name[33] = {};
        for (int i = 0; i < 32 && header.name[i]; ++i)
            name[i] = header.name[i];
        dialogs::AddEntry(m_list, StringW(name), 0);
    }
    SetControlStates();
    return TRUE;
}

void DLG_SelectConfigObject::SetControlStates() {
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), m_list.GetCurSel() >= 0);
}

void DLG_SelectConfigObject::OnSelChange() {
    SetControlStates();
}

void DLG_SelectConfigObject::OnDblClick() {
    OnOK();
}

void DLG_SelectConfigObject::OnOK() {
    const long selected = m_list.GetCurSel();
    // OnDblClick calls this directly, past the greyed button, so the selection is checked again.
    if (selected < 0)
        return;
    m_name = dialogs::EntryText(m_list, selected);
    EndDialog(IDOK);
}
