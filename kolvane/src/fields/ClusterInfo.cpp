/*
 * Holds a cluster's name, its ordered list of servers and its proxy and dialup options, and moves
 * them between memory, the registry, an INI file and a binary packet. Loaders and edits work on
 * the same server vector, and names are compared without regard to case. Registry loading falls
 * back to an older layout when the server count is missing; two further loaders read older client
 * and database server settings. The dialog methods hand a cluster to property pages by pointer and
 * save it after OK.
 */
#include "kolvane/ClusterInfo.h"

#include <climits>

#include "platform/Dialog.h"
#include "platform/Exception.h"
#include "kolvane/NetworkPages.h"
#include "tavrel/ChainedException.h"
#include "tavrel/IniFile.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/RegistryKey.h"
#include "tavrel/ResourceStrings.h"
#include "tavrel/Stream.h"
#include "tavrel/WJPropertySheet.h"
#include "KolvaneStrings.h"
#include "tavrel/SystemInfo.h"

IMPLEMENT_DYNAMIC(CClusterInfo, CObject)

namespace {

// Version 256 ends after the server records; 257 adds the proxy flag, the proxy name and the
// dialup flag. The decoder accepts just this range, so a new field needs a higher number and its
// own branch there.
constexpr DWORD kPacketVersion = 257;
constexpr DWORD kOldestPacketVersion = 256;
constexpr const char* kPacketName = "Cluster Information Block";
constexpr int kPacketStep = 1024;
constexpr int kDefaultPort = 5000;

constexpr const char* kRegClusterName = "Cluster Name";
constexpr const char* kRegServerCount = "Server Count";
constexpr const char* kRegUseProxy = "Use Proxy Server";
constexpr const char* kRegProxyName = "Proxy Server Name";
constexpr const char* kRegUseDialup = "Use Dialup";

constexpr const char* kIniName = "Name";
constexpr const char* kIniServerCount = "Server Count";

// What the older layouts keep for all their servers.
struct OldSettings {
    int tcpEnabled = 1;
    int spxEnabled = 0;
    CString domain;
    int port = kDefaultPort;
    int socket = kDefaultPort;
    std::vector<CString> hosts;
};

// The flags and the domain, and the host names of the values "Server 1" onwards up to the
// first missing one. The caller reads the port and the socket, whose names differ.
OldSettings ReadOldSettings(const CRegistryKey& key) {
    OldSettings settings;
    key.GetValue("TCP/IP Enabled", settings.tcpEnabled);
    key.GetValue("SPX Enabled", settings.spxEnabled);
    key.GetValue("TCP/IP Domain", settings.domain);
    CString name;
    CString host;
    // The old layouts count from 1, while the subkeys of the current one start at 0. The bound
    // keeps the increment from overflowing. A gap ends the list, so with values 1, 2 and 4 only
    // two hosts are read.
    for (int i = 1; i < INT_MAX; ++i) {
        name.Format("Server %d", i);
        if (!key.GetValue(name, host))
            break;
        settings.hosts.push_back(host);
    }
    // With the domain "example.org" the host "db1" later becomes "db1.example.org"; without a
    // domain no dot is added and it stays "db1".
    if (!settings.domain.IsEmpty()) {
        CString dotted(".");
        dotted += settings.domain;
        settings.domain = dotted;
    }
    return settings;
}

// The flags, port and socket are shared by all the old hosts; only the host name differs from one
// server to the next.
CNetServerInfo OldServer(const OldSettings& settings, const CString& host) {
    CNetServerInfo server;
    server.SetData(host, eNetServerDatabase, settings.tcpEnabled, settings.port,
                   host + settings.domain, settings.spxEnabled, settings.socket, host);
    return server;
}

resultCode CorruptKey(const char* path) {
    CString key("\\");
    key += path;
    return resultCode(rcRegistrySettingsCorrupt, StringW(static_cast<const char*>(key)));
}

} // namespace

CClusterInfo::CClusterInfo() : m_useProxy(0), m_useDialup(0) {}

CClusterInfo::CClusterInfo(const CClusterInfo& other) = default;

CClusterInfo& CClusterInfo::operator=(const CClusterInfo& other) = default;

CClusterInfo::~CClusterInfo() = default;

CNetServerInfo CClusterInfo::GetServer(int index) const {
    if (index < 0 || index >= GetServerCount())
        return CNetServerInfo();
    return m_servers[static_cast<size_t>(index)];
}

// Searches from the back, so when names repeat, the one with the highest index is found.
// LoadFromRegistry and SetServerAt do not compare names, so repeats are possible. Returns -1 if
// none matches.
int CClusterInfo::FindLast(const char* name) const {
    for (int i = GetServerCount() - 1; i >= 0; --i) {
        if (m_servers[static_cast<size_t>(i)].GetServerName().CompareNoCase(name) == 0)
            return i;
    }
    return -1;
}

int CClusterInfo::GetServer(const char* name, CNetServerInfo& server) const {
    int index = FindLast(name);
    if (index < 0)
        return FALSE;
    server = m_servers[static_cast<size_t>(index)];
    return TRUE;
}

// The proxy is held by name and looked up on each call, so deleting or renaming that server makes
// this return FALSE though the flag stays set.
int CClusterInfo::GetProxyServer(CNetServerInfo& server) const {
    if (!m_useProxy || m_proxyServerName.IsEmpty())
        return FALSE;
    return GetServer(m_proxyServerName, server);
}

int CClusterInfo::GetServerCountOfType(eNetServerType type) const {
    int count = 0;
    for (const CNetServerInfo& server : m_servers) {
        if (server.GetType() == type)
            ++count;
    }
    return count;
}

// Succeeds for exactly two database servers, given in list order. The outputs are filled during
// the scan, so they may be overwritten even when the result is false, as with three such servers.
bool CClusterInfo::GetDatabasePair(CNetServerInfo& first, CNetServerInfo& second) const {
    int found = 0;
    for (const CNetServerInfo& server : m_servers) {
        if (server.GetType() != eNetServerDatabase)
            continue;
        if (found == 0)
            first = server;
        else if (found == 1)
            second = server;
        else
            return false;
        ++found;
    }
    return found == 2;
}

void CClusterInfo::InitDefault(const char* name) {
    m_servers.clear();
    m_clusterName = name;
    m_useProxy = 0;
    m_useDialup = 0;
    m_proxyServerName.Empty();
}

int CClusterInfo::AddServer(const CNetServerInfo& server) {
    if (FindLast(server.GetServerName()) >= 0)
        return FALSE;
    m_servers.push_back(server);
    return TRUE;
}

// Matches on type as well as name, which is why FindLast is not used: a server of the same name
// but another type is left alone and the search goes on towards the front.
int CClusterInfo::ReplaceServer(const CNetServerInfo& server) {
    const CString name = server.GetServerName();
    for (int i = GetServerCount() - 1; i >= 0; --i) {
        CNetServerInfo& held = m_servers[static_cast<size_t>(i)];
        if (held.GetType() == server.GetType() && held.GetServerName().CompareNoCase(name) == 0) {
            held = server;
            return TRUE;
        }
    }
    return FALSE;
}

int CClusterInfo::DeleteServer(const char* name) {
    int index = FindLast(name);
    if (index < 0)
        return FALSE;
    m_servers.erase(m_servers.begin() + index);
    return TRUE;
}

int CClusterInfo::SetServerAt(int index, const CNetServerInfo& server) {
    if (index < 0 || index >= GetServerCount())
        return FALSE;
    m_servers[static_cast<size_t>(index)] = server;
    return TRUE;
}

int CClusterInfo::RemoveServerAt(int index) {
    if (index < 0 || index >= GetServerCount())
        return FALSE;
    m_servers.erase(m_servers.begin() + index);
    return TRUE;
}

void CClusterInfo::CopyServerList(const CClusterInfo& other) {
    if (this != &other)
        m_servers = other.m_servers;
}

// Each server goes into its own subkey, so three servers use "Server 0" to "Server 2". Nothing
// here deletes the subkeys of a longer list saved earlier; the stored count keeps LoadFromRegistry
// from reading them.
void CClusterInfo::SaveToRegistry(const char* path) {
    CRegistryKey key;
    key.Create(HKEY_LOCAL_MACHINE, path);
    key.SetValue(kRegClusterName, static_cast<const char*>(m_clusterName));
    key.SetValue(kRegServerCount, GetServerCount());
    CString name;
    for (int i = 0; i < GetServerCount(); ++i) {
        name.Format("Server %d", i);
        CRegistryKey serverKey;
        serverKey.Create(key, name);
        m_servers[static_cast<size_t>(i)].SaveRegistry(serverKey);
    }
    key.SetValue(kRegUseProxy, m_useProxy);
    key.SetValue(kRegProxyName, static_cast<const char*>(m_proxyServerName));
    key.SetValue(kRegUseDialup, m_useDialup);
}

// Without the key or the cluster name the result is the corrupt-settings error. The list grows as
// servers load, so after a failure it may hold those read before it.
resultCode CClusterInfo::LoadFromRegistry(const char* path) {
    m_servers.clear();
    CRegistryKey key;
    if (!key.Open(HKEY_LOCAL_MACHINE, path) || !key.GetValue(kRegClusterName, m_clusterName))
        return CorruptKey(path);
    int count;
    // The older layout has no server count, so its absence selects the fallback. The cluster name
    // is already read by now, and the fallback does not read it again.
    if (!key.GetValue(kRegServerCount, count))
        return AttemptLoadOldFormat(key);
    CString name;
    for (int i = 0; i < count; ++i) {
        name.Format("Server %d", i);
        CRegistryKey serverKey;
        if (!serverKey.Open(key, name)) {
            // A missing server key is made (and then fails to load for want of values).
            try {
                serverKey.Create(key, name);
            } catch (CException* e) {
                e->Delete();
                return CorruptKey(path);
            }
        }
        CNetServerInfo server;
        if (!server.LoadRegistry(serverKey))
            return CorruptKey(path);
        m_servers.push_back(server);
    }
    if (!key.GetValue(kRegUseProxy, m_useProxy))
        m_useProxy = 0;
    if (!key.GetValue(kRegProxyName, m_proxyServerName))
        m_proxyServerName.Empty();
    if (!key.GetValue(kRegUseDialup, m_useDialup))
        m_useDialup = 0;
    return resultCode();
}

resultCode CClusterInfo::AttemptLoadOldFormat(CRegistryKey& key) {
    OldSettings settings = ReadOldSettings(key);
    // The plain name wins; the "Primary" one is tried only if the plain one is missing. The
    // starting value is kDefaultPort, and the SPX socket is handled in the same way.
    if (!key.GetValue("TCP/IP Port", settings.port))
        key.GetValue("Primary TCP/IP Port", settings.port);
    if (!key.GetValue("SPX Socket", settings.socket))
        key.GetValue("Primary SPX Socket", settings.socket);
    for (const CString& host : settings.hosts)
        m_servers.push_back(OldServer(settings, host));
    m_useProxy = 0;
    m_useDialup = 0;
    m_proxyServerName.Empty();
    return resultCode();
}

// The cluster is reset and named after the key before the key is opened, so FALSE can leave it
// empty but named. TRUE needs TCP/IP or SPX enabled and at least one host.
int CClusterInfo::LoadOldClientSettings(HKEY root, const char* keyName) {
    InitDefault(keyName);
    CRegistryKey key;
    if (!key.Open(root, keyName, KEY_READ))
        return FALSE;
    OldSettings settings = ReadOldSettings(key);
    key.GetValue("Primary TCP/IP Port", settings.port);
    key.GetValue("Primary SPX Socket", settings.socket);
    if (!settings.tcpEnabled && !settings.spxEnabled)
        return FALSE;
    int added = 0;
    // AddServer refuses repeats, so the hosts "db1", "DB1" and "db2" add two servers.
    for (const CString& host : settings.hosts)
        added += AddServer(OldServer(settings, host)) ? 1 : 0;
    return added > 0;
}

// Describes this computer as the cluster's one server. The key name serves only as the cluster's
// name and takes no part in opening the key.
void CClusterInfo::LoadOldDBServerSettings(HKEY root, const char* keyName) {
    InitDefault(keyName);
    int tcpEnabled = 1;
    int spxEnabled = 0;
    int port = kDefaultPort;
    int socket = kDefaultPort;
    CRegistryKey key;
    if (key.Open(root, "", KEY_READ)) {
        key.GetValue("TCP/IP Enabled", tcpEnabled);
        key.GetValue("SPX Enabled", spxEnabled);
        key.GetValue("TCP/IP Primary Port", port);
        key.GetValue("SPX Primary Socket", socket);
    }
    const CString computer = SysInfo().GetComputerNameA();
    CNetServerInfo server;
    server.SetData(computer, eNetServerDatabase, tcpEnabled, port, computer, spxEnabled, socket,
                   computer);
    m_servers.push_back(server);
}

// Servers go into sections named after the given one: section "C" with two servers also writes
// "C.Server0" and "C.Server1".
void CClusterInfo::WriteToIniFile(CIniFile& ini, const char* section) const {
    ini.SetString(section, kIniName, m_clusterName);
    ini.SetInteger(section, kIniServerCount, GetServerCount());
    CString serverSection;
    for (int i = 0; i < GetServerCount(); ++i) {
        serverSection.Format("%s.Server%d", section, i);
        m_servers[static_cast<size_t>(i)].WriteIniFile(ini, serverSection);
    }
    ini.SetBoolean(section, kRegUseProxy, m_useProxy);
    ini.SetString(section, kRegProxyName, m_proxyServerName);
    ini.SetBoolean(section, kRegUseDialup, m_useDialup);
}

int CClusterInfo::ReadFromIniFile(CIniFile& ini, const char* section) {
    m_servers.clear();
    if (!ini.GetString(section, kIniName, m_clusterName))
        return FALSE;
    // The default of -1 makes a missing count fail like a zero or negative one. The registry
    // loader differs: there a zero count gives an empty cluster.
    int count = ini.GetInteger(section, kIniServerCount, -1);
    if (count <= 0)
        return FALSE;
    CString serverSection;
    for (int i = 0; i < count; ++i) {
        serverSection.Format("%s.Server%d", section, i);
        CNetServerInfo server;
        if (!server.ReadIniFile(ini, serverSection))
            return FALSE;
        m_servers.push_back(server);
    }
    m_useProxy = ini.GetBoolean(section, kRegUseProxy, FALSE);
    ini.GetString(section, kRegProxyName, m_proxyServerName);
    m_useDialup = ini.GetBoolean(section, kRegUseDialup, FALSE);
    return TRUE;
}

// The field order is the packet format and must match DecodePacketData step for step. The buffer
// leaves the stream through Detach, so it is the caller's to release.
void CClusterInfo::CreatePacketData(unsigned char*& data, unsigned long& size) const {
    CMemoryStream stream(kPacketStep, kPacketStep);
    stream.write_uint32(kPacketVersion);
    stream.Write(static_cast<const char*>(m_clusterName));
    stream.write_int32(GetServerCount());
    for (const CNetServerInfo& server : m_servers)
        server.WriteStream(stream);
    stream.write_int32(m_useProxy);
    stream.Write(static_cast<const char*>(m_proxyServerName));
    stream.write_int32(m_useDialup);
    size = stream.GetSize();
    data = static_cast<unsigned char*>(stream.Detach());
}

// Bad input is reported by exceptions, not by a return value. The list grows during reading, so
// after an exception the object may be partly filled.
void CClusterInfo::DecodePacketData(void* data, unsigned long size) {
    m_servers.clear();
    // A packet larger than a memory stream can hold reads as an empty one, so the first
    // read raises the stream's own exception.
    CMemoryStream stream(data, size <= INT_MAX ? static_cast<int>(size) : 0);
    DWORD version;
    stream.read_uint32(version);
    if (version < kOldestPacketVersion || version > kPacketVersion)
        ThrowInvalidVersionException(kPacketName, version, kPacketVersion);
    stream.Read(m_clusterName);
    LONG count;
    stream.read_int32(count);
    // One server at a time: the count is checked by the records that are really there.
    for (LONG i = 0; i < count; ++i) {
        CNetServerInfo server;
        server.ReadStream(stream, version);
        m_servers.push_back(server);
    }
    if (version >= kPacketVersion) {
        LONG flag;
        stream.read_int32(flag);
        m_useProxy = flag;
        stream.Read(m_proxyServerName);
        stream.read_int32(flag);
        m_useDialup = flag;
    } else {
        m_useProxy = 0;
        m_useDialup = 0;
        m_proxyServerName.Empty();
    }
}

// The pages get a pointer to this object, not a copy, so it has to stay alive while the sheet is
// shown.
void CClusterInfo::AddPropertyPages(CWJPropertySheet& sheet, int nameEditable) {
    sheet.AddPage(new PPage_ClusterServers(this, nameEditable));
    sheet.AddPage(new PPage_ClusterOptions(this));
}

void CClusterInfo::AddServerPropertyPages(CWJPropertySheet& sheet) {
    sheet.AddPage(new PPage_ClusterServers(this, 0));
}

void CClusterInfo::AddMultiClusterPropPage(CWJPropertySheet& sheet, const char* keyPath) {
    sheet.AddPage(new PPage_NetCfg_Clusters(keyPath));
}

// Returns TRUE only after OK. With severalClusters the multi-cluster page is given the network key
// and nothing more is saved here; otherwise Cluster0 is loaded or started afresh, edited and
// saved.
int CClusterInfo::ConfigureClientNetworkSettings(CWnd* parent, int severalClusters) {
    static constexpr const char* kNetworkKey = "Software\\Brevant\\Ravlin\\Network";
    static constexpr const char* kClusterKey = "Software\\Brevant\\Ravlin\\Network\\Cluster0";
    CWJPropertySheet sheet(IDS_CLIENT_NETWORK_SETTINGS, parent, 0);
    // The pages are made with new and not deleted here; this mode leaves that to the sheet.
    sheet.SetAutoDeleteMode(TRUE);
    sheet.AddPage(new PPage_NetCfg_Basic);
    if (severalClusters) {
        AddMultiClusterPropPage(sheet, kNetworkKey);
        return sheet.DoModal() == IDOK;
    }
    {
        CRegistryKey key;
        key.Create(HKEY_LOCAL_MACHINE, kNetworkKey);
        key.SetValue("Primary Cluster", 0u);
        key.SetValue("Cluster Count", 1u);
    }
    CClusterInfo cluster;
    CRegistryKey existing;
    int nameEditable = 1;
    // Opened only to learn whether the cluster exists, then closed, since LoadFromRegistry opens
    // the path itself. An existing cluster's name is not editable, a new one's is.
    if (existing.Open(HKEY_LOCAL_MACHINE, kClusterKey, KEY_READ)) {
        existing.Close();
        cluster.LoadFromRegistry(kClusterKey);
        nameEditable = 0;
    } else {
        cluster.InitDefault("");
    }
    cluster.AddPropertyPages(sheet, nameEditable);
    if (sheet.DoModal() != IDOK)
        return FALSE;
    cluster.SaveToRegistry(kClusterKey);
    return TRUE;
}

int CClusterInfo::DoAddServerUI(CWnd* parent, CString& name) {
    DLG_NewServer dialog(parent);
    for (;;) {
        if (dialog.DoModal() != IDOK)
            return FALSE;
        CNetServerInfo existing;
        if (!GetServer(dialog.m_name, existing))
            break;
        StockMessageBox(parent, IDS_SERVER_ALREADY_IN_CLUSTER, MB_OK);
    }
    CNetServerInfo server;
    server.InitDefault(dialog.m_name, dialog.m_type);
    if (!server.Configure(parent, 0))
        return FALSE;
    m_servers.push_back(server);
    // Read back from the server after Configure, not from the dialog, so the caller gets the name
    // it was stored under.
    name = server.GetServerName();
    return TRUE;
}

int CClusterInfo::DoNewClusterDialog(CWnd* parent, CString& name) {
    DLG_NewCluster dialog(parent);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    name = dialog.m_name;
    return TRUE;
}
