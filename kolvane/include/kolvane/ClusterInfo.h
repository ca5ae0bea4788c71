#pragma once

// CClusterInfo: a named group of servers that a client connects to as one system, with
// an optional proxy server and a dial-up flag. Kept under a registry key, in an INI
// section and in a versioned packet; the three older registry layouts are read only.
//
// Packet ("Cluster Information Block", version 257; 256 and 257 read): u32 version, the
// name as a stream string, i32 server count, the servers' stream records, then from
// version 257 i32 use-proxy, the proxy name and i32 use-dial-up.

#include <vector>

#include "platform/CString.h"
#include "platform/Object.h"
#include "platform/Registry.h"
#include "kolvane/Export.h"
#include "kolvane/NetServerInfo.h"
#include "kolvane/ResultCode.h"

class CIniFile;
class CRegistryKey;
class CWJPropertySheet;
class CWnd;

class KOLVANE_API CClusterInfo : public CObject {
    DECLARE_DYNAMIC(CClusterInfo)
public:
    // No name, no servers, proxy and dial-up off.
    CClusterInfo();
    CClusterInfo(const CClusterInfo& other);
    CClusterInfo& operator=(const CClusterInfo& other);
    ~CClusterInfo() override;

    CString GetClusterName() const { return m_clusterName; }
    void SetClusterName(const char* name) { m_clusterName = name; }
    int GetServerCount() const { return static_cast<int>(m_servers.size()); }
    int UseProxy() const { return m_useProxy; }
    CString GetProxyServerName() const { return m_proxyServerName; }
    int UseDialup() const { return m_useDialup; }

    // The options page's fields.
    void SetUseProxy(int useProxy) { m_useProxy = useProxy; }
    void SetProxyServerName(const char* name) { m_proxyServerName = name; }
    void SetUseDialup(int useDialup) { m_useDialup = useDialup; }

    // A copy of the server at the index; an index outside the list gives an empty record
    // (type -1).
    CNetServerInfo GetServer(int index) const;
    // The last server of that name, without regard to case.
    int GetServer(const char* name, CNetServerInfo& server) const;
    // False when the proxy is off or unnamed; otherwise GetServer of the proxy's name.
    int GetProxyServer(CNetServerInfo& server) const;
    int GetServerCountOfType(eNetServerType type) const;
    // The first two database servers in order; true only when there are exactly two.
    bool GetDatabasePair(CNetServerInfo& first, CNetServerInfo& second) const;

    void InitDefault(const char* name);
    // False, and nothing added, when a server of that name (any case) is there already.
    int AddServer(const CNetServerInfo& server);
    // Overwrites the last server of the same kind and name (any case).
    int ReplaceServer(const CNetServerInfo& server);
    // Removes the last server of that name (any case).
    int DeleteServer(const char* name);
    // The server list page's edits by position; false for an index outside the list.
    int SetServerAt(int index, const CNetServerInfo& server);
    int RemoveServerAt(int index);
    // The other cluster's servers; name and flags stay.
    void CopyServerList(const CClusterInfo& other);

    // Under HKEY_LOCAL_MACHINE\path. Save throws the chained exception when the key or a
    // value cannot be written; Load answers code 38 naming the key when the key cannot be
    // opened for reading and writing or a value it needs is missing.
    void SaveToRegistry(const char* path);
    resultCode LoadFromRegistry(const char* path);
    // The older client layout under root\keyName (false without servers) and the older
    // database-server layout read from root itself; both name the cluster keyName.
    int LoadOldClientSettings(HKEY root, const char* keyName);
    void LoadOldDBServerSettings(HKEY root, const char* keyName);

    // The server list page and the options page on the caller's sheet; the server list
    // alone; the clusters page over HKEY_LOCAL_MACHINE\keyPath.
    void AddPropertyPages(CWJPropertySheet& sheet, int nameEditable);
    void AddServerPropertyPages(CWJPropertySheet& sheet);
    static void AddMultiClusterPropPage(CWJPropertySheet& sheet, const char* keyPath);
    // The "Client Network Settings" sheet: the basic page, then the clusters page (several)
    // or the pages of the one cluster "Cluster0", for which "Primary Cluster" 0 and
    // "Cluster Count" 1 are written before the sheet runs. True when accepted.
    static int ConfigureClientNetworkSettings(CWnd* parent, int severalClusters);
    // Asks for a new server's name and kind (again while the name is taken) and runs its
    // sheet; when accepted, appends it and gives its name.
    int DoAddServerUI(CWnd* parent, CString& name);
    // The new cluster's name, untouched unless accepted.
    static int DoNewClusterDialog(CWnd* parent, CString& name);

    // The section, and one section "<section>.Server<n>" per server from 0.
    void WriteToIniFile(CIniFile& ini, const char* section) const;
    int ReadFromIniFile(CIniFile& ini, const char* section);

    // The packet in a heap block (freed with safe_free by the caller) and its size.
    void CreatePacketData(unsigned char*& data, unsigned long& size) const;
    // Reads the caller's bytes in place. Throws the invalid-version exception for a
    // version outside 256-257 and the memory stream's exception for a short packet (or
    // one larger than a memory stream holds); the servers read before stay.
    void DecodePacketData(void* data, unsigned long size);

private:
    // The oldest layout, on the cluster's own key.
    resultCode AttemptLoadOldFormat(CRegistryKey& key);
    // The index of the last server of that name, or -1.
    int FindLast(const char* name) const;

    CString m_clusterName;
    int m_useProxy;
    CString m_proxyServerName;
    int m_useDialup;
    std::vector<CNetServerInfo> m_servers;
};
