/*
 * Asks for a name of at most 63 characters and keeps OK greyed while it is blank. OnChanged reads
 * the control directly, so m_name need not be current while the user types.
 */
#include "kolvane/NetworkPages.h"
#include "platform/Controls.h"
#include "platform/DialogData.h"
#include "dialogs/DialogText.h"
#include "KolvaneStrings.h"

namespace {
constexpr int kName = 1007;
constexpr int kMaximumName = 63;
} // namespace

IMPLEMENT_DYNAMIC(DLG_NewCluster, CDialog)

BEGIN_MESSAGE_MAP(DLG_NewCluster, CDialog)
ON_CONTROL(EN_CHANGE, kName, &DLG_NewCluster::OnChanged)
END_MESSAGE_MAP()

DLG_NewCluster::DLG_NewCluster(CWnd* parent) : CDialog(IDD_NEW_CLUSTER, parent) {}

void DLG_NewCluster::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, kName, m_name);
    DDV_MaxChars(dx, m_name, kMaximumName);
}

BOOL DLG_NewCluster::OnInitDialog() {
    CDialog::OnInitDialog();
    // Nothing has been typed yet, so the first state of OK is set here.
    OnChanged();
    return TRUE;
}

void DLG_NewCluster::OnChanged() {
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK),
                   !dialogs::IsBlankName(dialogs::ItemText(m_hWnd, kName)));
}
