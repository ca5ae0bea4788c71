/*
 * Asks for the name of a new object under a caption the caller chooses. The name passes between
 * m_name and the edit control in DoDataExchange, and OK is greyed while it is blank. OnOK checks
 * the name again, with its length, before closing.
 */
#include "kolvane/SelectionDialogs.h"
#include "dialogs/DialogText.h"
#include "KolvaneStrings.h"

namespace {
constexpr int kEdit = 1007;
} // namespace

IMPLEMENT_DYNAMIC(DLG_NewObjectName, CDialog)

BEGIN_MESSAGE_MAP(DLG_NewObjectName, CDialog)
ON_EVENT(DLG_NewObjectName, kEdit, 1, &DLG_NewObjectName::OnTextChanged, VTS_NONE)
END_MESSAGE_MAP()

DLG_NewObjectName::DLG_NewObjectName(UINT captionId, int maximumLength, CWnd* parent)
    : CDialog(IDD_NEW_OBJECT_NAME, parent), m_captionId(captionId), m_maximumLength(maximumLength) {
}

void DLG_NewObjectName::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kEdit, m_edit);
    if (dx->m_bSaveAndValidate)
        m_name = dialogs::EditText(m_edit);
    else
        dialogs::SetEditText(m_edit, m_name);
}

BOOL DLG_NewObjectName::OnInitDialog() {
    CDialog::OnInitDialog();
    dialogs::SetCaption(*this, m_captionId);
    SetControlStates();
    return TRUE;
}

void DLG_NewObjectName::SetControlStates() {
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), !dialogs::IsBlankName(dialogs::EditText(m_edit)));
}

void DLG_NewObjectName::OnTextChanged() {
    SetControlStates();
}

void DLG_NewObjectName::OnOK() {
    if (!UpdateData(TRUE) || dialogs::IsBlankName(m_name))
        return;
    // A maximum of 0 or less means no limit. With 32, a name of 32 passes and one of 33 brings the
    // message and leaves the dialog open.
    if (m_maximumLength > 0 && m_name.GetLength() > m_maximumLength) {
        StockMessageBox(this, IDS_NAME_TOO_LONG, MB_OK);
        return;
    }
    // The data exchange has already run above, so the dialog is closed directly.
    EndDialog(IDOK);
}
