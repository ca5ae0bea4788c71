/*
 * Edits a server's private network address, one field for each of its four bytes, and whether that
 * network is used. LoadInitialData takes both from the server object and CommitData passes them
 * back to it; the object has to outlive the page. OnChanged reads only the check box, so the
 * address bytes reach m_address through DoDataExchange.
 */
#include <cstring>

#include "kolvane/NetworkPages.h"
#include "platform/Controls.h"
#include "platform/DialogData.h"
#include "platform/Window.h"
#include "KolvaneStrings.h"

namespace {
// Listed in the order of the address bytes. The message map repeats these four ids as literals, so
// a change here has to be made there too.
constexpr int kAddress[4] = {1059, 1060, 1061, 1062};
constexpr int kUsePrivateNet = 1066;
} // namespace

IMPLEMENT_DYNAMIC(PPage_NetServer2, CWJPropertyPage)

BEGIN_MESSAGE_MAP(PPage_NetServer2, CWJPropertyPage)
ON_BN_CLICKED(kUsePrivateNet, &PPage_NetServer2::OnChanged)
ON_CONTROL(EN_CHANGE, 1059, &PPage_NetServer2::OnChanged)
ON_CONTROL(EN_CHANGE, 1060, &PPage_NetServer2::OnChanged)
ON_CONTROL(EN_CHANGE, 1061, &PPage_NetServer2::OnChanged)
ON_CONTROL(EN_CHANGE, 1062, &PPage_NetServer2::OnChanged)
END_MESSAGE_MAP()

PPage_NetServer2::PPage_NetServer2(CNetServerInfo* server)
    : CWJPropertyPage(IDD_PPAGE_NET_SERVER2, 0), m_server(server) {}

void PPage_NetServer2::LoadInitialData() {
    sockaddr_in address{};
    m_server->GetPrivateNetAddr(address);
    std::memcpy(m_address, &address.sin_addr, sizeof m_address);
    // For a database server the box is ticked whatever the stored setting says, and
    // SetControlStates disables it so that it stays ticked.
    m_usePrivateNet = m_server->GetType() == eNetServerDatabase || m_server->UsePrivateNetForDB();
}

void PPage_NetServer2::DoDataExchange(CDataExchange* dx) {
    CWJPropertyPage::DoDataExchange(dx);
    for (int i = 0; i < 4; ++i) {
        DDX_Text(dx, kAddress[i], m_address[i]);
        DDV_MinMaxByte(dx, m_address[i], 0, 255);
    }
    DDX_Check(dx, kUsePrivateNet, m_usePrivateNet);
}

void PPage_NetServer2::SetControlStates() {
    if (m_hWnd)
        ::EnableWindow(::GetDlgItem(m_hWnd, kUsePrivateNet),
                       m_server->GetType() != eNetServerDatabase);
}

BOOL PPage_NetServer2::OnInitDialog() {
    CWJPropertyPage::OnInitDialog();
    m_ready = true;
    SetControlStates();
    return TRUE;
}

void PPage_NetServer2::OnChanged() {
    if (!m_ready)
        return;
    m_usePrivateNet = ::IsDlgButtonChecked(m_hWnd, kUsePrivateNet) == BST_CHECKED;
    SetControlStates();
    SetModified(TRUE);
}

BOOL PPage_NetServer2::CommitData() {
    OutputDebugStringA("PPage_NetServer2::CommitData() - begin\n");
    m_server->SetPrivateNet(m_address, m_usePrivateNet);
    OutputDebugStringA("PPage_NetServer2::CommitData() - end\n");
    return TRUE;
}
