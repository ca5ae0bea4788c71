/*
 * Asks for a new file name and enables OK only while the text will do as one. OnChanged runs once
 * on opening and again at each edit, judging m_name.
 */
#include "kolvane/UESProfilePages.h"
#include "platform/Controls.h"
#include "dialogs/DialogText.h"
#include "KolvaneStrings.h"

namespace {
constexpr int kName = 1007;
} // namespace

IMPLEMENT_DYNAMIC(DLG_UESNewFilename, CDialog)

BEGIN_MESSAGE_MAP(DLG_UESNewFilename, CDialog)
ON_CONTROL(EN_CHANGE, kName, &DLG_UESNewFilename::OnChanged)
END_MESSAGE_MAP()

DLG_UESNewFilename::DLG_UESNewFilename(CWnd* parent) : CDialog(IDD_UES_NEW_FILENAME, parent) {}

void DLG_UESNewFilename::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, kName, m_name);
}

BOOL DLG_UESNewFilename::OnInitDialog() {
    CDialog::OnInitDialog();
    OnChanged();
    return TRUE;
}

// A name, not a path: no folder separator of either kind, and more than blanks.
void DLG_UESNewFilename::OnChanged() {
    // Brings m_name up to date with the field first; otherwise the test below would judge the
    // previous text.
    UpdateData(TRUE);
    const bool usable =
        !dialogs::IsBlankName(m_name) && m_name.Find('\\') < 0 && m_name.Find('/') < 0;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), usable);
}
