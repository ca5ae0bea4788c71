/*
 * Edits the name and the TCP and SPX settings of one CNetServerInfo. LoadInitialData copies them
 * into members, DoDataExchange moves them to and from the controls, and CommitData hands them back
 * and checks that they are complete. The two check boxes also steer the page: they decide which
 * fields are enabled and which numbers are range-checked. The server object is only pointed to and
 * has to outlive the page.
 */
#include "kolvane/NetworkPages.h"
#include "platform/Controls.h"
#include "platform/DialogData.h"
#include "tavrel/ResourceStrings.h"
#include "KolvaneStrings.h"

namespace {
constexpr int kName = 1020;
constexpr int kType = 1043;
constexpr int kTcpEnabled = 1044;
constexpr int kTcpPort = 1045;
constexpr int kTcpHost = 1046;
constexpr int kSpxEnabled = 1047;
constexpr int kSpxSocket = 1048;
constexpr int kSpxHost = 1055;
// A TCP port and an SPX socket are 16-bit numbers.
constexpr int kMaxPort = 65535;
} // namespace

IMPLEMENT_DYNAMIC(PPage_NetServer, CWJPropertyPage)

BEGIN_MESSAGE_MAP(PPage_NetServer, CWJPropertyPage)
ON_BN_CLICKED(kTcpEnabled, &PPage_NetServer::OnChanged)
ON_BN_CLICKED(kSpxEnabled, &PPage_NetServer::OnChanged)
ON_CONTROL(EN_CHANGE, kName, &PPage_NetServer::OnChanged)
ON_CONTROL(EN_CHANGE, kTcpPort, &PPage_NetServer::OnChanged)
ON_CONTROL(EN_CHANGE, kTcpHost, &PPage_NetServer::OnChanged)
ON_CONTROL(EN_CHANGE, kSpxSocket, &PPage_NetServer::OnChanged)
ON_CONTROL(EN_CHANGE, kSpxHost, &PPage_NetServer::OnChanged)
END_MESSAGE_MAP()

PPage_NetServer::PPage_NetServer(CNetServerInfo* server, int nameEditable)
    : CWJPropertyPage(IDD_PPAGE_NET_SERVER, 0), m_server(server), m_nameEditable(nameEditable) {}

void PPage_NetServer::LoadInitialData() {
    m_name = m_server->GetServerName();
    m_typeName = m_server->GetTypeName();
    m_tcpEnabled = m_server->IsTcpEnabled() ? 1 : 0;
    m_tcpPort = m_server->GetTcpPort();
    m_tcpHost = m_server->GetTcpHostName();
    m_spxEnabled = m_server->IsSpxEnabled() ? 1 : 0;
    m_spxSocket = m_server->GetSpxSocket();
    m_spxHost = m_server->GetSpxHostName();
}

void PPage_NetServer::DoDataExchange(CDataExchange* dx) {
    CWJPropertyPage::DoDataExchange(dx);
    DDX_Text(dx, kName, m_name);
    DDX_Text(dx, kType, m_typeName);
    // The box is exchanged before the port, because the range check below depends on its new
    // value. With the box ticked a port of 70000 is refused; with it cleared the number is let
    // through.
    DDX_Check(dx, kTcpEnabled, m_tcpEnabled);
    DDX_Text(dx, kTcpPort, m_tcpPort);
    // A protocol switched off keeps its number unchecked: its field cannot be corrected.
    if (m_tcpEnabled)
        DDV_MinMaxInt(dx, m_tcpPort, 0, kMaxPort);
    DDX_Text(dx, kTcpHost, m_tcpHost);
    DDX_Check(dx, kSpxEnabled, m_spxEnabled);
    DDX_Text(dx, kSpxSocket, m_spxSocket);
    if (m_spxEnabled)
        DDV_MinMaxInt(dx, m_spxSocket, 0, kMaxPort);
    DDX_Text(dx, kSpxHost, m_spxHost);
}

// Works from the members, not from the boxes, so m_tcpEnabled and m_spxEnabled have to be current
// when it is called.
void PPage_NetServer::SetControlStates() {
    if (!m_hWnd)
        return;
    auto enable = [this](int id, bool state) {
        ::EnableWindow(::GetDlgItem(m_hWnd, id), state ? TRUE : FALSE);
    };
    enable(kTcpPort, m_tcpEnabled != 0);
    enable(kTcpHost, m_tcpEnabled != 0);
    enable(kSpxSocket, m_spxEnabled != 0);
    enable(kSpxHost, m_spxEnabled != 0);
    enable(kName, m_nameEditable != 0);
}

BOOL PPage_NetServer::OnInitDialog() {
    CWJPropertyPage::OnInitDialog();
    // Raised only after the base class has filled the controls. An earlier notification would make
    // OnChanged read boxes that are not yet set and overwrite the loaded flags with 0.
    m_ready = true;
    SetControlStates();
    return TRUE;
}

void PPage_NetServer::OnChanged() {
    if (!m_ready)
        return;
    // Only the checks are read here: a half-typed number is refused when the page is left,
    // not on every key.
    m_tcpEnabled = ::IsDlgButtonChecked(m_hWnd, kTcpEnabled) == BST_CHECKED;
    m_spxEnabled = ::IsDlgButtonChecked(m_hWnd, kSpxEnabled) == BST_CHECKED;
    SetControlStates();
    SetModified(TRUE);
}

BOOL PPage_NetServer::CommitData() {
    // The type goes back as the server already has it; m_typeName is only for display.
    m_server->SetData(m_name, m_server->GetType(), m_tcpEnabled, m_tcpPort, m_tcpHost, m_spxEnabled,
                      m_spxSocket, m_spxHost);
    // A name is required, and a host for each protocol that is switched on. A named server with
    // both protocols off passes, and so does a port of 0.
    const bool complete = !m_name.IsEmpty() && (!m_spxEnabled || !m_spxHost.IsEmpty()) &&
                          (!m_tcpEnabled || !m_tcpHost.IsEmpty());
    if (!complete) {
        StockMessageBox(this, IDS_NETWORK_CONFIGURATION_INCOMPLETE, MB_OK);
        return FALSE;
    }
    return TRUE;
}
