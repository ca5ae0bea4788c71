#pragma once

// A COM port opened for overlapped I/O, configured from a CSerialPortConfig or explicit
// values, read and written synchronously (each call waits for its own operation).

#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Comm.h"
#include "platform/Object.h"
#include "tavrel/Export.h"
#include "tavrel/SerialPortConfig.h"

class CProgressSink;
class CWnd;

class TAVREL_API CSerialPort : public CObject {
    DECLARE_DYNAMIC(CSerialPort)
public:
    CSerialPort();
    ~CSerialPort() override;
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // The progress sink is not used. FALSE when the port cannot be opened or configured
    // (the port is then closed).
    BOOL OpenPort(int portNumber, CProgressSink* progress);
    BOOL OpenPort(const CSerialPortConfig& config, CProgressSink* progress);
    BOOL OpenPort(int portNumber, int baudRate, int parity, int dataBits, int stopBits,
                  eFlowControlMode flowControl, CProgressSink* progress);
    void Close();
    BOOL IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }
    operator void*() const { return m_hFile; }
    const CString& GetPortName() const { return m_portName; }

    BOOL SetCommState(DCB& dcb);
    BOOL SetCommTimeouts(COMMTIMEOUTS& timeouts);
    BOOL GetCommModemStatus(DWORD& status);
    void EscapeCommFunction(DWORD function);
    void PurgeComm(DWORD flags);
    BOOL FlushPort(BOOL clearTransmit, BOOL clearReceive);

    BOOL ReadSynchronous(void* buffer, DWORD length, DWORD& bytesRead);
    BOOL WriteSynchronous(const void* buffer, DWORD length);

    // The ports of the machine: the registry's serial map in its order, then on the 95
    // family the hand-configured ports.
    static void GetPortList(CArray<int, int>& ports);
    // Edits nothing: shows the library's About box, without a parent, and returns whether
    // it was shown.
    static BOOL ModifyHandConfiguredPorts(CWnd* parent);

private:
    CString m_portName;
    HANDLE m_hFile;
    HANDLE m_hWriteEvent;
    HANDLE m_hReadEvent;
};
