/*
 * Lets a person choose whether a cluster uses a proxy or dial-up, and which of its proxy servers.
 * Values are loaded from the cluster into members, exchanged with the controls on each change, and
 * written back only in CommitData.
 */
#include "kolvane/NetworkPages.h"
#include "platform/DialogData.h"
#include "tavrel/DataExchange.h"
#include "KolvaneStrings.h"

namespace {
constexpr int kUseProxy = 1106;
constexpr int kProxy = 1108;
constexpr int kUseDialup = 1109;
} // namespace

IMPLEMENT_DYNAMIC(PPage_ClusterOptions, CWJPropertyPage)

BEGIN_MESSAGE_MAP(PPage_ClusterOptions, CWJPropertyPage)
ON_BN_CLICKED(kUseProxy, &PPage_ClusterOptions::OnChanged)
ON_BN_CLICKED(kUseDialup, &PPage_ClusterOptions::OnChanged)
ON_CONTROL(CBN_SELCHANGE, kProxy, &PPage_ClusterOptions::OnChanged)
END_MESSAGE_MAP()

PPage_ClusterOptions::PPage_ClusterOptions(CClusterInfo* cluster)
    : CWJPropertyPage(IDD_PPAGE_CLUSTER_OPTIONS, 0), m_cluster(cluster) {
    CommitOnKill(TRUE);
}

void PPage_ClusterOptions::LoadInitialData() {
    m_useProxy = m_cluster->UseProxy() ? 1 : 0;
    m_useDialup = m_cluster->UseDialup() ? 1 : 0;
    m_proxyName = m_cluster->GetProxyServerName();
    // Emptied first, so that loading again does not list the proxies twice.
    m_choices.Empty();
    for (int i = 0; i < m_cluster->GetServerCount(); ++i) {
        CNetServerInfo server = m_cluster->GetServer(i);
        // Only proxies are offered, each name ended by a newline: P1 and P2 give "P1\nP2\n" for
        // the drop list.
        if (server.GetType() == eNetServerProxy)
            m_choices += server.GetServerName() + "\n";
    }
}

void PPage_ClusterOptions::DoDataExchange(CDataExchange* dx) {
    CWJPropertyPage::DoDataExchange(dx);
    DDX_Check(dx, kUseProxy, m_useProxy);
    DDX_Check(dx, kUseDialup, m_useDialup);
    DDX_DropListCombo(dx, kProxy, m_choices, m_proxyName);
}

void PPage_ClusterOptions::SetControlStates() {
    if (m_hWnd)
        ::EnableWindow(::GetDlgItem(m_hWnd, kProxy), m_useProxy != 0);
}

void PPage_ClusterOptions::OnChanged() {
    // The members must be read before the states are set, because the combo is enabled from
    // m_useProxy.
    UpdateData(TRUE);
    SetControlStates();
    SetModified(TRUE);
}

BOOL PPage_ClusterOptions::CommitData() {
    // Checked before anything is written, so a refusal leaves the cluster as it was.
    if (m_useProxy && m_proxyName.IsEmpty()) {
        AfxMessageBox(IDS_PROXY_NOT_CHOSEN);
        return FALSE;
    }
    m_cluster->SetUseProxy(m_useProxy);
    m_cluster->SetUseDialup(m_useDialup);
    m_cluster->SetProxyServerName(m_proxyName);
    return TRUE;
}
