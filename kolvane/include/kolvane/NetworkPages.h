#pragma once

// The pages and dialogs of clusters, servers and the client's network settings: the names
// asked for a new cluster and a new server; a cluster's server list and options; a
// server's network and private-network pages; the client's basic settings and its list of
// clusters, both kept in the registry.

#include <vector>

#include "platform/CString.h"
#include "platform/Dialog.h"
#include "platform/ListBox.h"
#include "kolvane/ClusterInfo.h"
#include "kolvane/Export.h"
#include "kolvane/NetServerInfo.h"
#include "tavrel/WJPropertySheet.h"

// A new cluster's name, at most 63 characters; OK only while there is one.
class KOLVANE_API DLG_NewCluster : public CDialog {
    DECLARE_DYNAMIC(DLG_NewCluster)
    DECLARE_MESSAGE_MAP()
public:
    explicit DLG_NewCluster(CWnd* parent);

    BOOL OnInitDialog() override;

    CString m_name;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnChanged();
};

// A new server's name (at most 31 characters, preset by m_name) and type; OK only while
// both are given.
class KOLVANE_API DLG_NewServer : public CDialog {
    DECLARE_DYNAMIC(DLG_NewServer)
    DECLARE_MESSAGE_MAP()
public:
    explicit DLG_NewServer(CWnd* parent);

    BOOL OnInitDialog() override;
    void OnOK() override;

    CString m_name;
    eNetServerType m_type = eNetServerNone;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnChanged();
};

// A cluster's name and servers; Add and Configure run the server sheet.
class KOLVANE_API PPage_ClusterServers : public CWJPropertyPage {
    DECLARE_DYNAMIC(PPage_ClusterServers)
    DECLARE_MESSAGE_MAP()
public:
    PPage_ClusterServers(CClusterInfo* cluster, int nameEditable);

    BOOL OnInitDialog() override;
    void LoadInitialData() override;
    BOOL CommitData() override;
    void SetControlStates() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void FillList();
    afx_msg void OnNameChanged();
    afx_msg void OnAdd();
    afx_msg void OnConfigure();
    afx_msg void OnRemove();
    afx_msg void OnSelChange();

    CClusterInfo* m_cluster;
    int m_nameEditable;
    int m_nameEdited = 0;
    CString m_name;
    CListBox m_list;
};

// A cluster's proxy and dial-up settings.
class KOLVANE_API PPage_ClusterOptions : public CWJPropertyPage {
    DECLARE_DYNAMIC(PPage_ClusterOptions)
    DECLARE_MESSAGE_MAP()
public:
    explicit PPage_ClusterOptions(CClusterInfo* cluster);

    void LoadInitialData() override;
    BOOL CommitData() override;
    void SetControlStates() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnChanged();

    CClusterInfo* m_cluster;
    int m_useProxy = 0;
    int m_useDialup = 0;
    CString m_proxyName;
    // The proxy servers' names, each followed by a line feed.
    CString m_choices;
};

// A server's name, type and its TCP/IP and SPX settings. The commit writes the record
// before it checks it.
class KOLVANE_API PPage_NetServer : public CWJPropertyPage {
    DECLARE_DYNAMIC(PPage_NetServer)
    DECLARE_MESSAGE_MAP()
public:
    PPage_NetServer(CNetServerInfo* server, int nameEditable);

    BOOL OnInitDialog() override;
    void LoadInitialData() override;
    BOOL CommitData() override;
    void SetControlStates() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnChanged();

    CNetServerInfo* m_server;
    // The first transfer to the controls tells of changes nobody made.
    bool m_ready = false;
    int m_nameEditable;
    CString m_name;
    CString m_typeName;
    int m_tcpEnabled = 0;
    int m_tcpPort = 0;
    CString m_tcpHost;
    int m_spxEnabled = 0;
    int m_spxSocket = 0;
    CString m_spxHost;
};

// A server's private-network address and whether the database is reached through it
// (always for a database server).
class KOLVANE_API PPage_NetServer2 : public CWJPropertyPage {
    DECLARE_DYNAMIC(PPage_NetServer2)
    DECLARE_MESSAGE_MAP()
public:
    explicit PPage_NetServer2(CNetServerInfo* server);

    BOOL OnInitDialog() override;
    void LoadInitialData() override;
    BOOL CommitData() override;
    void SetControlStates() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnChanged();

    CNetServerInfo* m_server;
    bool m_ready = false;
    BYTE m_address[4] = {};
    int m_usePrivateNet = 0;
};

// The client's networking, local fallback and logon kind under HKEY_LOCAL_MACHINE
// "Software\Brevant\Ravlin\Network".
class KOLVANE_API PPage_NetCfg_Basic : public CWJPropertyPage {
    DECLARE_DYNAMIC(PPage_NetCfg_Basic)
    DECLARE_MESSAGE_MAP()
public:
    PPage_NetCfg_Basic();

    void LoadInitialData() override;
    BOOL CommitData() override;
    void SetControlStates() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnChanged();

    int m_enabled = 0;
    int m_allowLocalFallback = 0;
    int m_clientType = 2;
};

// The clusters kept under a key of HKEY_LOCAL_MACHINE ("Cluster Count", "Primary
// Cluster", subkeys "Cluster0" and on), by name.
class KOLVANE_API PPage_NetCfg_Clusters : public CWJPropertyPage {
    DECLARE_DYNAMIC(PPage_NetCfg_Clusters)
    DECLARE_MESSAGE_MAP()
public:
    explicit PPage_NetCfg_Clusters(const char* keyPath);

    BOOL OnInitDialog() override;
    void LoadInitialData() override;
    BOOL CommitData() override;
    void SetControlStates() override;

protected:
    void FillList();
    // The selected entry's cluster name (the primary's mark taken off); empty when none.
    CString SelectedName();
    // Selects the entry of the cluster of that name (once the list is filled) and shows it.
    void SelectCluster(const CString& name);
    // The index of the cluster of that name (any case), or -1.
    int Find(const char* name) const;
    // The cluster sheet over the cluster; TRUE when accepted.
    BOOL RunClusterSheet(CClusterInfo& cluster, int nameEditable);
    afx_msg void OnAdd();
    afx_msg void OnModify();
    afx_msg void OnDelete();
    afx_msg void OnSetPrimary();
    afx_msg void OnSelChange();

    CString m_keyPath;
    std::vector<CClusterInfo> m_clusters;
    CString m_primary;
};
