/*
 * Lists a cluster's servers and lets a person add, configure and remove them, and rename the
 * cluster if that is allowed. Server changes go into the cluster object at once, while the name
 * waits for CommitData. List rows follow the cluster's server order, so the selected row is used
 * directly as a server index.
 */
#include "kolvane/NetworkPages.h"
#include "platform/Controls.h"
#include "tavrel/ResourceStrings.h"
#include "KolvaneStrings.h"
#include "dialogs/ListPlace.h"

namespace {
constexpr int kAdd = 1005;
constexpr int kRemove = 1006;
constexpr int kList = 1019;
constexpr int kName = 1039;
constexpr int kConfigure = 1053;
constexpr int kTypeColumn = 80;
} // namespace

IMPLEMENT_DYNAMIC(PPage_ClusterServers, CWJPropertyPage)

BEGIN_MESSAGE_MAP(PPage_ClusterServers, CWJPropertyPage)
ON_CONTROL(EN_CHANGE, kName, &PPage_ClusterServers::OnNameChanged)
ON_BN_CLICKED(kAdd, &PPage_ClusterServers::OnAdd)
ON_BN_CLICKED(kConfigure, &PPage_ClusterServers::OnConfigure)
ON_BN_CLICKED(kRemove, &PPage_ClusterServers::OnRemove)
ON_CONTROL(LBN_SELCHANGE, kList, &PPage_ClusterServers::OnSelChange)
END_MESSAGE_MAP()

PPage_ClusterServers::PPage_ClusterServers(CClusterInfo* cluster, int nameEditable)
    : CWJPropertyPage(IDD_PPAGE_CLUSTER_SERVERS, 0), m_cluster(cluster),
      m_nameEditable(nameEditable) {
    CommitOnKill(TRUE);
}

void PPage_ClusterServers::DoDataExchange(CDataExchange* dx) {
    CWJPropertyPage::DoDataExchange(dx);
    DDX_Control(dx, kList, m_list);
    DDX_Text(dx, kName, m_name);
}

void PPage_ClusterServers::LoadInitialData() {
    m_name = m_cluster->GetClusterName();
}

BOOL PPage_ClusterServers::OnInitDialog() {
    // The list is bound by the base's first exchange; the name's own change is no edit.
    CWJPropertyPage::OnInitDialog();
    // Cleared after the base call, because filling the name edit raises EN_CHANGE and
    // OnNameChanged sets this flag.
    m_nameEdited = 0;
    m_list.SetTabStops(1, &kTypeColumn);
    FillList();
    SetControlStates();
    return TRUE;
}

// Rebuilds every row from the cluster and loses the selection, so a handler that calls this must
// select again before it sets the button states.
void PPage_ClusterServers::FillList() {
    m_list.ResetContent();
    for (int i = 0; i < m_cluster->GetServerCount(); ++i) {
        CNetServerInfo server = m_cluster->GetServer(i);
        // The tab moves the type name to the tab stop set in OnInitDialog, so the types line up.
        CString line = server.GetServerName() + "\t" + server.GetTypeName();
        m_list.AddString(line);
    }
}

void PPage_ClusterServers::SetControlStates() {
    if (!m_hWnd)
        return;
    // The window test covers a call made before the list is bound to its control.
    const bool selected = m_list.m_hWnd && m_list.GetCurSel() >= 0;
    ::EnableWindow(::GetDlgItem(m_hWnd, kConfigure), selected);
    ::EnableWindow(::GetDlgItem(m_hWnd, kRemove), selected);
    ::EnableWindow(::GetDlgItem(m_hWnd, kName), m_nameEditable != 0);
}

void PPage_ClusterServers::OnNameChanged() {
    m_nameEdited = 1;
    SetModified(TRUE);
}

BOOL PPage_ClusterServers::CommitData() {
    // An untouched name is not written back, nor is one the page may not edit.
    if (m_nameEditable && m_nameEdited)
        m_cluster->SetClusterName(m_name);
    return TRUE;
}

void PPage_ClusterServers::OnAdd() {
    // Declared outside the loop, so the same dialog object is shown again after a name is refused.
    DLG_NewServer dialog(this);
    for (;;) {
        if (dialog.DoModal() != IDOK)
            return;
        CNetServerInfo existing;
        // A hit means that the name is taken; the loop ends only with a new name or a cancel.
        if (!m_cluster->GetServer(dialog.m_name, existing))
            break;
        StockMessageBox(this, IDS_SERVER_ALREADY_IN_CLUSTER, MB_OK);
    }
    CNetServerInfo server;
    server.InitDefault(dialog.m_name, dialog.m_type);
    // Nothing has been added yet, so giving up here leaves the cluster unchanged.
    if (!server.Configure(this, 0))
        return;
    m_cluster->AddServer(server);
    SetModified(TRUE);
    FillList();
    // The new server is selected as the last row, which relies on AddServer appending.
    dialogs::SelectPlace(m_list, m_cluster->GetServerCount() - 1);
    SetControlStates();
}

void PPage_ClusterServers::OnConfigure() {
    const int selected = m_list.GetCurSel();
    if (selected < 0 || selected >= m_cluster->GetServerCount())
        return;
    // Configures a copy and stores it only when accepted, so a cancelled dialog changes nothing.
    CNetServerInfo copy = m_cluster->GetServer(selected);
    if (!copy.Configure(this, 0))
        return;
    m_cluster->SetServerAt(selected, copy);
    SetModified(TRUE);
    SetControlStates();
}

void PPage_ClusterServers::OnRemove() {
    const int selected = m_list.GetCurSel();
    if (selected < 0)
        return;
    // The cluster is changed before the list is refilled from it; the old index then names the
    // next server, or is lowered to the new last row.
    m_cluster->RemoveServerAt(selected);
    SetModified(TRUE);
    FillList();
    dialogs::SelectPlace(m_list, selected);
    SetControlStates();
}

void PPage_ClusterServers::OnSelChange() {
    SetControlStates();
}
