#pragma once

// The six settings of a serial port, with their registry, property-store and stream
// forms.

#include "platform/Object.h"
#include "platform/Registry.h"
#include "tavrel/Export.h"

class CPropertyStore;
class CWJPropertySheet;
class CStream;

// 1 hardware (RTS/CTS), 2 software (XON/XOFF), any other value none.
using eFlowControlMode = int;
inline constexpr eFlowControlMode eFlowControlNone = 0;
inline constexpr eFlowControlMode eFlowControlHardware = 1;
inline constexpr eFlowControlMode eFlowControlSoftware = 2;

class TAVREL_API CSerialPortConfig : public CObject {
    DECLARE_DYNAMIC(CSerialPortConfig)
public:
    CSerialPortConfig();
    CSerialPortConfig(const CSerialPortConfig& other);
    CSerialPortConfig& operator=(const CSerialPortConfig& other);
    ~CSerialPortConfig() override;
    bool operator==(const CSerialPortConfig& other) const;

    int GetPortNumber() const { return m_portNumber; }
    int GetBaudRate() const { return m_baudRate; }
    int GetParity() const { return m_parity; }
    int GetDataBits() const { return m_dataBits; }
    int GetStopBits() const { return m_stopBits; }
    eFlowControlMode GetFlowControl() const { return m_flowControl; }
    void SetPortNumber(int number) { m_portNumber = number; }
    void SetData(int port, int baud, int parity, int dataBits, int stopBits,
                 eFlowControlMode flowControl);

    // Record: version 256, then the six fields as 32-bit values.
    void WriteStream(CStream& stream) const;
    void ReadStream(CStream& stream);

    // Create or open the subkey with read and write access (the registry key's exception
    // when that fails). A load stops at the first missing value with FALSE, keeping what
    // it has read so far.
    void SaveToRegistry(HKEY parent, const char* subkey) const;
    BOOL LoadFromRegistry(HKEY parent, const char* subkey);
    void SaveToPropertyStore(CPropertyStore& store) const;
    BOOL LoadFromPropertyStore(const CPropertyStore& store);

    // Adds the serial-settings page over this object to the sheet, which frees it
    // (auto-delete mode). allPorts lists COM01 to COM99 instead of the machine's ports.
    void AddPropertyPages(CWJPropertySheet& sheet, UINT captionId, BOOL allPorts);

private:
    int m_portNumber;
    int m_baudRate;
    int m_parity;
    int m_dataBits;
    int m_stopBits;
    eFlowControlMode m_flowControl;
};
