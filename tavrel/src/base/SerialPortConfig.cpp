/*
 * Holds the six settings of a serial port and moves them to and from a stream, the registry or a
 * property store. The stream form depends on position and starts with a version number; the other
 * two store each setting under its own name. A new setting therefore has to be added to the copy,
 * the comparison and each save and load pair, and it changes the stream layout.
 */
#include "tavrel/SerialPortConfig.h"

#include "tavrel/ChainedException.h"
#include "tavrel/PropertyStore.h"
#include "tavrel/RegistryKey.h"
#include "tavrel/Stream.h"

IMPLEMENT_DYNAMIC(CSerialPortConfig, CObject)

namespace {
constexpr DWORD kVersion = 256;
// The order is shared with the value and field arrays below, which are matched to these names by
// index. Changing a name makes values saved under the old one impossible to find.
const char* const kNames[] = {"Port Number", "Baud Rate", "Parity",
                              "Data Bits",   "Stop Bits", "Flow Control"};
} // namespace

// The defaults are COM1 at 9600 baud, no parity, 8 data bits and one stop bit, for which the
// Windows code is 0.
CSerialPortConfig::CSerialPortConfig()
    : m_portNumber(1), m_baudRate(9600), m_parity(0), m_dataBits(8), m_stopBits(0),
      m_flowControl(eFlowControlHardware) {}

// CObject does not allow copying, so the base is built anew and the assignment copies the
// settings.
CSerialPortConfig::CSerialPortConfig(const CSerialPortConfig& other) : CObject() {
    *this = other;
}

CSerialPortConfig& CSerialPortConfig::operator=(const CSerialPortConfig& other) {
    m_portNumber = other.m_portNumber;
    m_baudRate = other.m_baudRate;
    m_parity = other.m_parity;
    m_dataBits = other.m_dataBits;
    m_stopBits = other.m_stopBits;
    m_flowControl = other.m_flowControl;
    return *this;
}

CSerialPortConfig::~CSerialPortConfig() = default;

bool CSerialPortConfig::operator==(const CSerialPortConfig& other) const {
    return m_portNumber == other.m_portNumber && m_baudRate == other.m_baudRate &&
           m_parity == other.m_parity && m_dataBits == other.m_dataBits &&
           m_stopBits == other.m_stopBits && m_flowControl == other.m_flowControl;
}

void CSerialPortConfig::SetData(int port, int baud, int parity, int dataBits, int stopBits,
                                eFlowControlMode flowControl) {
    m_portNumber = port;
    m_baudRate = baud;
    m_parity = parity;
    m_dataBits = dataBits;
    m_stopBits = stopBits;
    m_flowControl = flowControl;
}

// ReadStream must take the fields in exactly this order; nothing in the stream marks which is
// which.
void CSerialPortConfig::WriteStream(CStream& stream) const {
    stream.write_DWORD(kVersion);
    stream.write_int32(m_portNumber);
    stream.write_int32(m_baudRate);
    stream.write_int32(m_parity);
    stream.write_int32(m_dataBits);
    stream.write_int32(m_stopBits);
    stream.write_int32(m_flowControl);
}

void CSerialPortConfig::ReadStream(CStream& stream) {
    DWORD version = 0;
    stream.read_DWORD(version);
    // Only the exact version is accepted. The check comes before the first field is read, so a
    // stream of another version leaves the settings unchanged.
    if (version != kVersion)
        ThrowInvalidVersionException("CSerialPortConfig", version, kVersion);
    LONG* fields[] = {&m_portNumber, &m_baudRate, &m_parity,
                      &m_dataBits,   &m_stopBits, &m_flowControl};
    for (LONG* field : fields)
        stream.read_int32(*field);
}

void CSerialPortConfig::SaveToRegistry(HKEY parent, const char* subkey) const {
    CRegistryKey key;
    key.Create(parent, subkey);
    const int values[] = {m_portNumber, m_baudRate, m_parity,
                          m_dataBits,   m_stopBits, m_flowControl};
    for (size_t i = 0; i < std::size(kNames); ++i)
        key.SetValue(kNames[i], values[i]);
}

// Returns FALSE at the first missing value, with the earlier ones already loaded: if "Parity" is
// missing, port number and baud rate are new and the rest is old. Callers that need all or nothing
// should load into a temporary object.
BOOL CSerialPortConfig::LoadFromRegistry(HKEY parent, const char* subkey) {
    CRegistryKey key;
    key.Create(parent, subkey);
    int* fields[] = {&m_portNumber, &m_baudRate, &m_parity, &m_dataBits, &m_stopBits};
    for (size_t i = 0; i < std::size(fields); ++i)
        if (!key.GetValue(kNames[i], *fields[i]))
            return FALSE;
    // The sixth name, index 5, is read into a local first, so the flow control changes only when
    // its value was found.
    int flow = 0;
    if (!key.GetValue(kNames[5], flow))
        return FALSE;
    m_flowControl = flow;
    return TRUE;
}

void CSerialPortConfig::SaveToPropertyStore(CPropertyStore& store) const {
    const int values[] = {m_portNumber, m_baudRate, m_parity,
                          m_dataBits,   m_stopBits, m_flowControl};
    for (size_t i = 0; i < std::size(kNames); ++i)
        store.SetValue(kNames[i], values[i]);
}

// Follows the same steps as LoadFromRegistry, including the partial load when a value is missing.
BOOL CSerialPortConfig::LoadFromPropertyStore(const CPropertyStore& store) {
    int* fields[] = {&m_portNumber, &m_baudRate, &m_parity, &m_dataBits, &m_stopBits};
    for (size_t i = 0; i < std::size(fields); ++i)
        if (!store.GetValue(kNames[i], *fields[i]))
            return FALSE;
    int flow = 0;
    if (!store.GetValue(kNames[5], flow))
        return FALSE;
    m_flowControl = flow;
    return TRUE;
}
