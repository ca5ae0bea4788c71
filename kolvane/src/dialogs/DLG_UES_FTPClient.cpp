/*
 * Edits the settings for reaching a folder on an FTP server. DoDataExchange moves them between the
 * members and the controls and checks the port. OnChanged runs on opening and after an edit to
 * enable OK, which depends on the host name alone; the other fields may stay empty as far as that
 * goes.
 */
#include "kolvane/UESProfilePages.h"
#include "platform/Controls.h"
#include "platform/DialogData.h"
#include "dialogs/DialogText.h"
#include "KolvaneStrings.h"

namespace {
constexpr int kHost = 1030;
constexpr int kPort = 1031;
constexpr int kUser = 1032;
constexpr int kPassword = 1033;
constexpr int kFolder = 1034;
constexpr int kAppendPromptID = 1035;
constexpr int kLastPort = 65535;
} // namespace

IMPLEMENT_DYNAMIC(DLG_UES_FTPClient, CDialog)

BEGIN_MESSAGE_MAP(DLG_UES_FTPClient, CDialog)
ON_CONTROL(EN_CHANGE, kHost, &DLG_UES_FTPClient::OnChanged)
ON_CONTROL(EN_CHANGE, kPort, &DLG_UES_FTPClient::OnChanged)
ON_CONTROL(EN_CHANGE, kUser, &DLG_UES_FTPClient::OnChanged)
ON_CONTROL(EN_CHANGE, kPassword, &DLG_UES_FTPClient::OnChanged)
ON_CONTROL(EN_CHANGE, kFolder, &DLG_UES_FTPClient::OnChanged)
ON_BN_CLICKED(kAppendPromptID, &DLG_UES_FTPClient::OnChanged)
END_MESSAGE_MAP()

DLG_UES_FTPClient::DLG_UES_FTPClient(CWnd* parent) : CDialog(IDD_UES_FTP_CLIENT, parent) {}

void DLG_UES_FTPClient::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, kHost, m_host);
    // The range check must directly follow this exchange, so that a refusal puts the focus back in
    // the port field. Both 0 and 65535 pass; 65536 does not.
    DDX_Text(dx, kPort, m_port);
    // A port is 16 bits: a larger number is refused rather than cut.
    DDV_MinMaxInt(dx, m_port, 0, kLastPort);
    DDX_Text(dx, kUser, m_user);
    DDX_Text(dx, kPassword, m_password);
    DDX_Text(dx, kFolder, m_folder);
    DDX_Check(dx, kAppendPromptID, m_appendPromptID);
}

BOOL DLG_UES_FTPClient::OnInitDialog() {
    CDialog::OnInitDialog();
    OnChanged();
    return TRUE;
}

// Only the host name is read: a half-typed port is refused when OK is pressed.
void DLG_UES_FTPClient::OnChanged() {
    const bool named = !dialogs::IsBlankName(dialogs::ItemText(m_hWnd, kHost));
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), named);
}
