#pragma once

// CNetServerInfo: one server of the newsroom network, its kind and name, how clients
// reach it over TCP/IP and over SPX, and an optional private-network address for database
// connections. Clusters (CClusterInfo) keep servers in the registry, in INI files and in
// packets; this class gives each of those forms for one server.
//
// Stream form (no version of its own): name, i32 type, i32 TCP/IP enabled, TCP/IP host,
// i32 port, i32 SPX enabled, i32 socket, SPX host, 4 address bytes (first octet first),
// i32 use-private-net; the three texts as stream strings through the ANSI code page.

#include "platform/CString.h"
#include "platform/Object.h"
#include "platform/Types.h"
#include "platform/Winsock.h"
#include "kolvane/Export.h"

class CIniFile;
class CRegistryKey;
class CStream;
class CWnd;

enum eNetServerType : LONG {
    eNetServerNone = -1,
    eNetServerDatabase = 0,
    eNetServerArchive = 1,
    eNetServerDeviceControl = 2,
    eNetServerDiviride = 3,
    eNetServerWire = 4,
    eNetServerGazelynExport = 5,
    eNetServerProxy = 6,
    eNetServerWeb = 7,
    eNetServerExport = 8,
    eNetServerMOSExport = 9,
    eNetServerVarovive = 10,
    eNetServerXMLGateway = 11,
    eNetServerMultiprompt = 12,
    eNetServerNewsInterface = 13,
};

class KOLVANE_API CNetServerInfo : public CObject {
    DECLARE_DYNAMIC(CNetServerInfo)
public:
    // No server (type -1), TCP/IP on at port 5000, SPX off at socket 5000, no private net.
    CNetServerInfo();
    CNetServerInfo(const CNetServerInfo& other);
    CNetServerInfo& operator=(const CNetServerInfo& other);
    ~CNetServerInfo() override;

    eNetServerType GetType() const { return m_type; }
    CString GetServerName() const { return m_name; }
    int IsTcpEnabled() const { return m_tcpEnabled; }
    int GetTcpPort() const { return m_tcpPort; }
    CString GetTcpHostName() const { return m_tcpHostName; }
    int IsSpxEnabled() const { return m_spxEnabled; }
    int GetSpxSocket() const { return m_spxSocket; }
    CString GetSpxHostName() const { return m_spxHostName; }
    int UsePrivateNetForDB() const { return m_usePrivateNetForDB; }

    // A type of 0 or more.
    int IsValid() const { return m_type >= 0; }
    // The private address is not 0.0.0.0.
    int HasPrivateNet() const;
    // A zeroed IPv4 address: AF_INET, the private address and the TCP/IP port, both in
    // network order.
    void GetPrivateNetAddr(sockaddr_in& address) const;

    CString GetTypeName() const { return GetServerTypeName(m_type); }
    UINT GetTypeNameIDS() const { return GetServerTypeIDS(m_type); }
    // The display name from the string table; empty (id 0) for a kind outside 0-13.
    static CString GetServerTypeName(eNetServerType type);
    static UINT GetServerTypeIDS(eNetServerType type);

    // The defaults of a kind: TCP/IP on, SPX off, the name lower-cased as TCP/IP host and
    // upper-cased as SPX host, no private address; port and socket 5000 + kind for the
    // known kinds (others keep theirs); only database servers use the private net.
    void InitDefault(const char* name, eNetServerType type);
    // Everything but the private-net fields.
    void SetData(const char* name, eNetServerType type, int tcpEnabled, int tcpPort,
                 const char* tcpHostName, int spxEnabled, int spxSocket, const char* spxHostName);
    // The other server's ways in (TCP/IP and SPX); name, kind and private net stay.
    void ConvertToProxy(const CNetServerInfo& proxy);
    // The private-network page's fields: the four octets, first octet first.
    void SetPrivateNet(const BYTE address[4], int useForDatabase);

    // The server sheet (network and private-network pages) under "Configure Server
    // "<name>""; true when accepted.
    int Configure(CWnd* parent, int nameEditable);
    // InitDefault with no name and the kind (a database server for the second), then the
    // sheet until it is accepted, with a message after each Cancel. A run nobody could
    // answer (no display, no script) ends the call with the defaults.
    void Setup_ConfigureNewServer(eNetServerType type, CWnd* parent);
    void Setup_GetDBServerInfo(CWnd* parent);

    // version: the enclosing record's; it does not change the layout. A read that fails
    // leaves the server as it was.
    void WriteStream(CStream& stream) const;
    void ReadStream(CStream& stream, DWORD version);

    // Values directly in the key the caller opened. Load answers false at the first
    // required value that is missing or of another type, keeping those read before it.
    void SaveRegistry(CRegistryKey& key) const;
    int LoadRegistry(CRegistryKey& key);

    // Keys of the given section. Read stops with false at the first key that fails and
    // answers false at the end when neither TCP/IP nor SPX is enabled.
    void WriteIniFile(CIniFile& ini, const char* section) const;
    int ReadIniFile(CIniFile& ini, const char* section);

private:
    void RunSetupSheet(eNetServerType type, UINT captionId, CWnd* parent);

    eNetServerType m_type;
    CString m_name;
    int m_tcpEnabled;
    CString m_tcpHostName;
    int m_tcpPort;
    int m_spxEnabled;
    int m_spxSocket;
    CString m_spxHostName;
    BYTE m_privateNetAddress[4];
    int m_usePrivateNetForDB;
};
