/*
 * Describes one network server: its name and kind, its TCP and SPX endpoints, and an optional
 * private-net address. InitDefault derives a full set of values from a name and kind, and the
 * property sheets let the user edit them. The same fields can be saved to and loaded from a
 * stream, the registry or an ini file, each with its own rules for missing values. The stream has
 * no field names, so its reader and writer must keep the same order.
 */
#include "kolvane/NetServerInfo.h"

#include <cstring>
#include <iterator>

#include "KolvaneStrings.h"
#include "platform/Crt.h"
#include "platform/Dialog.h"
#include "kolvane/NetworkPages.h"
#include "tavrel/WJPropertySheet.h"
#include "tavrel/IniFile.h"
#include "tavrel/RegistryKey.h"
#include "tavrel/ResourceStrings.h"
#include "tavrel/Stream.h"

IMPLEMENT_DYNAMIC(CNetServerInfo, CObject)

namespace {

constexpr int kDefaultPort = 5000;

// The display names by kind; the kind's default port and socket is 5000 + kind.
constexpr UINT kTypeNames[] = {
    IDS_SERVER_TYPE_DATABASE,       IDS_SERVER_TYPE_ARCHIVE,
    IDS_SERVER_TYPE_DEVICE_CONTROL, IDS_SERVER_TYPE_DIVIRIDE,
    IDS_SERVER_TYPE_WIRE,           IDS_SERVER_TYPE_GAZELYN_EXPORT,
    IDS_SERVER_TYPE_PROXY,          IDS_SERVER_TYPE_WEB,
    IDS_SERVER_TYPE_EXPORT,         IDS_SERVER_TYPE_MOS_EXPORT,
    IDS_SERVER_TYPE_VAROVIVE,       IDS_SERVER_TYPE_XML_GATEWAY,
    IDS_SERVER_TYPE_MULTIPROMPT,    IDS_SERVER_TYPE_NEWS_INTERFACE,
};
constexpr LONG kTypeCount = static_cast<LONG>(std::size(kTypeNames));

// Guards each use of a kind as an index into kTypeNames. Kinds can come unchecked from a stream,
// the registry or an ini file, so both ends of the range are tested.
bool IsKnownType(eNetServerType type) {
    return type >= 0 && type < kTypeCount;
}

CString Lowered(const char* text) {
    CString result(text);
    // Works on a copy of the bytes and rebuilds the string with its explicit length.
    std::string bytes = result.str();
    for (char& c : bytes)
        c = tolower(c);
    return CString(bytes.c_str(), static_cast<int>(bytes.size()));
}

CString Uppered(const char* text) {
    CString result(text);
    result.MakeUpper();
    return result;
}

// Registry names.
constexpr const char* kRegName = "Name";
constexpr const char* kRegType = "Type";
constexpr const char* kRegTcpEnabled = "TCP/IP Enabled";
constexpr const char* kRegTcpHost = "TCP/IP Host Name";
constexpr const char* kRegTcpPort = "TCP/IP Port";
constexpr const char* kRegSpxEnabled = "SPX Enabled";
constexpr const char* kRegSpxSocket = "SPX Socket";
constexpr const char* kRegSpxHost = "SPX Host Name";
// The registry stores one packed value under this name. The ini file appends an index from 0 to 3,
// giving "Private Net IP Address 0" and so on.
constexpr const char* kRegPrivateAddress = "Private Net IP Address";
constexpr const char* kRegUsePrivateNet = "Use Private Net For DB Connection";

} // namespace

// A fresh object has TCP on, SPX off, both ports at 5000 and no private net.
CNetServerInfo::CNetServerInfo()
    : m_type(eNetServerNone), m_tcpEnabled(1), m_tcpPort(kDefaultPort), m_spxEnabled(0),
      m_spxSocket(kDefaultPort), m_privateNetAddress{0, 0, 0, 0}, m_usePrivateNetForDB(0) {}

CNetServerInfo::CNetServerInfo(const CNetServerInfo& other) = default;

CNetServerInfo& CNetServerInfo::operator=(const CNetServerInfo& other) = default;

CNetServerInfo::~CNetServerInfo() = default;

int CNetServerInfo::HasPrivateNet() const {
    for (BYTE octet : m_privateNetAddress) {
        if (octet != 0)
            return TRUE;
    }
    return FALSE;
}

void CNetServerInfo::GetPrivateNetAddr(sockaddr_in& address) const {
    // Clears the whole structure, so the fields not set below, including its padding, are zero.
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    // Network order is the octets as written, and the port's high byte first.
    std::memcpy(&address.sin_addr, m_privateNetAddress, 4);
    // Uses the ordinary TCP port, as the private net has none of its own. Port 5000 is 0x1388, so
    // the bytes stored are 0x13 and then 0x88, whatever the machine's byte order.
    const auto port = static_cast<WORD>(m_tcpPort);
    const BYTE portBytes[2] = {static_cast<BYTE>(port >> 8), static_cast<BYTE>(port & 0xFF)};
    std::memcpy(&address.sin_port, portBytes, 2);
}

// An unknown kind has id 0 and yields an empty string instead of a resource lookup.
CString CNetServerInfo::GetServerTypeName(eNetServerType type) {
    UINT id = GetServerTypeIDS(type);
    return id != 0 ? LoadResourceString(id) : CString();
}

UINT CNetServerInfo::GetServerTypeIDS(eNetServerType type) {
    return IsKnownType(type) ? kTypeNames[type] : 0;
}

// Resets every field except, for an unknown kind, the port and socket, which then keep their
// earlier values. A null name is treated as empty.
void CNetServerInfo::InitDefault(const char* name, eNetServerType type) {
    m_name = name ? name : "";
    m_type = type;
    m_tcpEnabled = 1;
    m_spxEnabled = 0;
    // Both host names are derived from the server name: lower case for TCP, upper case for SPX.
    m_tcpHostName = Lowered(m_name);
    m_spxHostName = Uppered(m_name);
    std::memset(m_privateNetAddress, 0, sizeof m_privateNetAddress);
    // Only a database server starts with the private net chosen for database connections, though
    // its address is still all zero.
    m_usePrivateNetForDB = type == eNetServerDatabase ? 1 : 0;
    if (IsKnownType(type)) {
        // A kind with value 3 gets port and socket 5003, so servers of different kinds on one host
        // do not collide by default.
        m_tcpPort = kDefaultPort + type;
        m_spxSocket = kDefaultPort + type;
    }
}

void CNetServerInfo::SetData(const char* name, eNetServerType type, int tcpEnabled, int tcpPort,
                             const char* tcpHostName, int spxEnabled, int spxSocket,
                             const char* spxHostName) {
    // The private-net address and its flag are left as they were; SetPrivateNet sets those.
    m_name = name;
    m_type = type;
    m_tcpEnabled = tcpEnabled;
    m_tcpPort = tcpPort;
    m_tcpHostName = tcpHostName;
    m_spxEnabled = spxEnabled;
    m_spxSocket = spxSocket;
    m_spxHostName = spxHostName;
}

// Takes over only the proxy's TCP and SPX endpoints. Name, kind and private-net settings stay, so
// the object still describes the original server but connects through the proxy.
void CNetServerInfo::ConvertToProxy(const CNetServerInfo& proxy) {
    m_tcpEnabled = proxy.m_tcpEnabled;
    m_tcpHostName = proxy.m_tcpHostName;
    m_tcpPort = proxy.m_tcpPort;
    m_spxEnabled = proxy.m_spxEnabled;
    m_spxSocket = proxy.m_spxSocket;
    m_spxHostName = proxy.m_spxHostName;
}

void CNetServerInfo::SetPrivateNet(const BYTE address[4], int useForDatabase) {
    // The array parameter is really a pointer, so the caller must supply four readable bytes,
    // first octet first.
    std::memcpy(m_privateNetAddress, address, sizeof m_privateNetAddress);
    m_usePrivateNetForDB = useForDatabase;
}

void CNetServerInfo::WriteStream(CStream& stream) const {
    // This order is the format. ReadStream must take the fields in the same sequence, and no
    // version is written here.
    stream.Write(static_cast<const char*>(m_name));
    stream.write_int32(m_type);
    stream.write_int32(m_tcpEnabled);
    stream.Write(static_cast<const char*>(m_tcpHostName));
    stream.write_int32(m_tcpPort);
    stream.write_int32(m_spxEnabled);
    stream.write_int32(m_spxSocket);
    stream.Write(static_cast<const char*>(m_spxHostName));
    stream.Write(m_privateNetAddress, sizeof m_privateNetAddress);
    stream.write_int32(m_usePrivateNetForDB);
}

void CNetServerInfo::ReadStream(CStream& stream, DWORD /*version*/) {
    // Everything is read into a temporary and copied over at the end, so an exception partway
    // leaves this object unchanged. The 32-bit value is a shared step for the integer and enum
    // fields.
    CNetServerInfo read;
    LONG value;
    stream.Read(read.m_name);
    stream.read_int32(value);
    read.m_type = static_cast<eNetServerType>(value);
    stream.read_int32(value);
    read.m_tcpEnabled = value;
    stream.Read(read.m_tcpHostName);
    stream.read_int32(value);
    read.m_tcpPort = value;
    stream.read_int32(value);
    read.m_spxEnabled = value;
    stream.read_int32(value);
    read.m_spxSocket = value;
    stream.Read(read.m_spxHostName);
    stream.Read(read.m_privateNetAddress, sizeof read.m_privateNetAddress);
    stream.read_int32(value);
    read.m_usePrivateNetForDB = value;
    *this = read;
}

void CNetServerInfo::SaveRegistry(CRegistryKey& key) const {
    key.SetValue(kRegName, static_cast<const char*>(m_name));
    key.SetValue(kRegType, static_cast<int>(m_type));
    key.SetValue(kRegTcpEnabled, m_tcpEnabled);
    key.SetValue(kRegTcpHost, static_cast<const char*>(m_tcpHostName));
    key.SetValue(kRegTcpPort, m_tcpPort);
    key.SetValue(kRegSpxEnabled, m_spxEnabled);
    key.SetValue(kRegSpxSocket, m_spxSocket);
    key.SetValue(kRegSpxHost, static_cast<const char*>(m_spxHostName));
    // First octet in the low byte.
    unsigned int address = 0;
    for (int i = 3; i >= 0; --i)
        address = address << 8 | m_privateNetAddress[i];
    key.SetValue(kRegPrivateAddress, address);
    key.SetValue(kRegUsePrivateNet, m_usePrivateNetForDB);
}

// Name, kind, the TCP values, and the SPX switch and socket are required; one missing returns
// FALSE. Fields are filled directly as they are read, so after a failure the object may hold a mix
// of old and new values.
int CNetServerInfo::LoadRegistry(CRegistryKey& key) {
    int type;
    if (!key.GetValue(kRegName, m_name) || !key.GetValue(kRegType, type))
        return FALSE;
    m_type = static_cast<eNetServerType>(type);
    if (!key.GetValue(kRegTcpEnabled, m_tcpEnabled) || !key.GetValue(kRegTcpHost, m_tcpHostName) ||
        !key.GetValue(kRegTcpPort, m_tcpPort) || !key.GetValue(kRegSpxEnabled, m_spxEnabled) ||
        !key.GetValue(kRegSpxSocket, m_spxSocket))
        return FALSE;
    // The SPX host and the private-net values are optional. A missing host name gets the same
    // upper-cased server name that InitDefault would give it.
    if (!key.GetValue(kRegSpxHost, m_spxHostName))
        m_spxHostName = Uppered(m_name);
    unsigned int address = 0;
    key.GetValue(kRegPrivateAddress, address);
    // Undoes the packing in SaveRegistry by taking the low byte first: 0x0100000A yields 10, 0, 0
    // and 1.
    for (BYTE& octet : m_privateNetAddress) {
        octet = static_cast<BYTE>(address & 0xFF);
        address >>= 8;
    }
    if (!key.GetValue(kRegUsePrivateNet, m_usePrivateNetForDB))
        m_usePrivateNetForDB = 0;
    return TRUE;
}

void CNetServerInfo::WriteIniFile(CIniFile& ini, const char* section) const {
    ini.SetString(section, kRegName, m_name);
    ini.SetInteger(section, kRegType, m_type);
    ini.SetBoolean(section, kRegTcpEnabled, m_tcpEnabled);
    ini.SetString(section, kRegTcpHost, m_tcpHostName);
    ini.SetInteger(section, kRegTcpPort, m_tcpPort);
    ini.SetBoolean(section, kRegSpxEnabled, m_spxEnabled);
    ini.SetInteger(section, kRegSpxSocket, m_spxSocket);
    ini.SetString(section, kRegSpxHost, m_spxHostName);
    CString key;
    // Writes the octets as four separate entries, unlike the single packed registry value.
    for (int i = 0; i < 4; ++i) {
        key.Format("%s %d", kRegPrivateAddress, i);
        ini.SetInteger(section, key, m_privateNetAddress[i]);
    }
    ini.SetBoolean(section, kRegUsePrivateNet, m_usePrivateNetForDB);
}

// Succeeds only when at least one transport is enabled and each enabled one has a host name and a
// non-zero port or socket. Like LoadRegistry, it fills the fields as it goes, so a failure can
// leave the object partly changed.
int CNetServerInfo::ReadIniFile(CIniFile& ini, const char* section) {
    if (!ini.GetString(section, kRegName, m_name))
        return FALSE;
    m_type = static_cast<eNetServerType>(ini.GetInteger(section, kRegType, eNetServerNone));
    // Rejects negative kinds only. A kind above the known range is kept, and GetServerTypeName
    // then gives an empty name for it.
    if (m_type < 0)
        return FALSE;
    m_tcpEnabled = ini.GetBoolean(section, kRegTcpEnabled, TRUE);
    // The read comes first in the condition, so the host name is fetched even when TCP is
    // disabled; its absence matters only when TCP is enabled.
    if (!ini.GetString(section, kRegTcpHost, m_tcpHostName) && m_tcpEnabled)
        return FALSE;
    // The default of 0 marks a missing port, so an absent entry and an explicit 0 are handled
    // alike.
    m_tcpPort = ini.GetInteger(section, kRegTcpPort, 0);
    if (m_tcpPort == 0 && m_tcpEnabled)
        return FALSE;
    m_spxEnabled = ini.GetBoolean(section, kRegSpxEnabled, FALSE);
    m_spxSocket = ini.GetInteger(section, kRegSpxSocket, 0);
    if (m_spxSocket == 0 && m_spxEnabled)
        return FALSE;
    if (!ini.GetString(section, kRegSpxHost, m_spxHostName) && m_spxEnabled)
        return FALSE;
    CString key;
    for (int i = 0; i < 4; ++i) {
        key.Format("%s %d", kRegPrivateAddress, i);
        // A byte store: a value outside 0-255 keeps its low 8 bits.
        m_privateNetAddress[i] = static_cast<BYTE>(ini.GetInteger(section, key, 0) & 0xFF);
    }
    m_usePrivateNetForDB = ini.GetBoolean(section, kRegUsePrivateNet, FALSE);
    // With both transports off there is no way to reach the server, so the entry counts as
    // unusable even though it was read.
    return m_tcpEnabled || m_spxEnabled;
}

// Both pages get a pointer to this object, so it must outlive the modal sheet. The result is true
// only when the sheet closes with OK.
int CNetServerInfo::Configure(CWnd* parent, int nameEditable) {
    CString caption;
    AfxFormatString1(caption, IDS_CONFIGURE_SERVER, m_name);
    CWJPropertySheet sheet(caption, parent, 0);
    // The pages are created with new and not deleted here; auto-delete mode leaves their release
    // to the sheet.
    sheet.SetAutoDeleteMode(TRUE);
    sheet.AddPage(new PPage_NetServer(this, nameEditable));
    sheet.AddPage(new PPage_NetServer2(this));
    return sheet.DoModal() == IDOK;
}

void CNetServerInfo::RunSetupSheet(eNetServerType type, UINT captionId, CWnd* parent) {
    // Done once, before the loop, so the defaults are not put back over this object's values when
    // the sheet is shown again.
    InitDefault("", type);
    for (;;) {
        // Built inside the loop, so each attempt has its own sheet and its own pages.
        CWJPropertySheet sheet(captionId, parent, 0);
        sheet.SetAutoDeleteMode(TRUE);
        sheet.AddPage(new PPage_NetServer(this, 1));
        sheet.AddPage(new PPage_NetServer2(this));
        if (sheet.DoModal() == IDOK)
            return;
        // Asking again where nobody can answer would never end.
        if (AfxModalEndedUnanswered()) {
            // Returns to the plain defaults, so a sheet that nobody answered leaves no partial
            // settings behind.
            InitDefault("", type);
            return;
        }
        // Reached when the sheet closed without OK: the user is told that configuration is
        // required, and the sheet opens again.
        StockMessageBox(parent, IDS_NEW_SERVER_NEEDS_CONFIGURATION, MB_OK);
    }
}

void CNetServerInfo::Setup_ConfigureNewServer(eNetServerType type, CWnd* parent) {
    RunSetupSheet(type, IDS_CONFIGURE_NEW_SERVER, parent);
}

// The same loop as for any new server, with the kind fixed to database and its own caption.
void CNetServerInfo::Setup_GetDBServerInfo(CWnd* parent) {
    RunSetupSheet(eNetServerDatabase, IDS_ENTER_DB_SERVER_INFO, parent);
}
