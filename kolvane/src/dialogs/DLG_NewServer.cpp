/*
 * Asks for the name and type of a new server. The combo box is filled with the type names, each
 * row carrying its enum value as item data. OnChanged enables OK once there is a name and a type,
 * and OnOK checks both again before it stores the type and closes.
 */
#include "kolvane/NetworkPages.h"
#include "platform/Controls.h"
#include "platform/DialogData.h"
#include "dialogs/DialogText.h"
#include "KolvaneStrings.h"

namespace {
constexpr int kName = 1020;
constexpr int kType = 1040;
constexpr int kMaximumName = 31;
// The loop in OnInitDialog runs from 0 up to and including this value, so a type added after it is
// not offered until this is changed.
constexpr int kLastType = eNetServerNewsInterface;
} // namespace

IMPLEMENT_DYNAMIC(DLG_NewServer, CDialog)

BEGIN_MESSAGE_MAP(DLG_NewServer, CDialog)
ON_CONTROL(EN_CHANGE, kName, &DLG_NewServer::OnChanged)
ON_CONTROL(CBN_SELCHANGE, kType, &DLG_NewServer::OnChanged)
END_MESSAGE_MAP()

DLG_NewServer::DLG_NewServer(CWnd* parent) : CDialog(IDD_NEW_SERVER, parent) {}

void DLG_NewServer::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, kName, m_name);
    DDV_MaxChars(dx, m_name, kMaximumName);
}

BOOL DLG_NewServer::OnInitDialog() {
    CDialog::OnInitDialog();
    HWND list = ::GetDlgItem(m_hWnd, kType);
    for (int type = 0; type <= kLastType; ++type) {
        CString name = CNetServerInfo::GetServerTypeName(static_cast<eNetServerType>(type));
        LRESULT at = ::SendMessageA(list, CB_ADDSTRING, 0,
                                    reinterpret_cast<LPARAM>(static_cast<LPCSTR>(name)));
        if (at >= 0)
            ::SendMessageA(list, CB_SETITEMDATA, static_cast<WPARAM>(at), type);
    }
    OnChanged();
    return TRUE;
}

void DLG_NewServer::OnChanged() {
    const bool named = !dialogs::IsBlankName(dialogs::ItemText(m_hWnd, kName));
    const bool typed = ::SendDlgItemMessageA(m_hWnd, kType, CB_GETCURSEL, 0, 0) >= 0;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), named && typed);
}

void DLG_NewServer::OnOK() {
    // UpdateData fails for a name over 31 characters, and the dialog stays open.
    if (!UpdateData(TRUE) || dialogs::IsBlankName(m_name))
        return;
    const LRESULT selected = ::SendDlgItemMessageA(m_hWnd, kType, CB_GETCURSEL, 0, 0);
    if (selected < 0)
        return;
    // The type is read from the item data, as a row's index need not equal its enum value if the
    // combo box sorts.
    m_type = static_cast<eNetServerType>(
        ::SendDlgItemMessageA(m_hWnd, kType, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
    EndDialog(IDOK);
}
