/*
 * Drives a serial port with overlapped handles but blocking calls. An OpenPort overload opens the
 * device and creates one event for reading and one for writing; the fuller overloads then apply
 * the line settings. ReadSynchronous and WriteSynchronous start an operation and wait for its end,
 * each on its own event, so a read and a write may run together but two reads or two writes may
 * not. GetPortList is separate and collects port numbers from the registry.
 */
#include "tavrel/SerialPort.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/File.h"
#include "platform/Overlapped.h"
#include "platform/Sync.h"
#include "tavrel/RegistryKey.h"
#include "tavrel/SystemFunctions.h"
#include "tavrel/SystemInfo.h"

IMPLEMENT_DYNAMIC(CSerialPort, CObject)

namespace {
const char* const kHandConfiguredKey = "Software\\Brevant\\Hardware Device Map\\Serial Ports";
} // namespace

CSerialPort::CSerialPort()
    : m_hFile(INVALID_HANDLE_VALUE), m_hWriteEvent(nullptr), m_hReadEvent(nullptr) {}

CSerialPort::~CSerialPort() {
    if (IsOpen())
        Close();
}

// Opens the port with its present line settings. The "\\.\" prefix is needed for COM10 and above,
// which Windows does not accept as plain names. Sharing is 0 because a serial port can only be
// opened exclusively.
BOOL CSerialPort::OpenPort(int portNumber, CProgressSink*) {
    char name[32];
    std::snprintf(name, sizeof name, "\\\\.\\COM%d", portNumber);
    m_portName = name;
    m_hFile = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OVERLAPPED, nullptr);
    if (m_hFile == INVALID_HANDLE_VALUE)
        return FALSE;
    // Manual-reset events, as overlapped calls expect: the signal stays until the next read or
    // write resets it.
    m_hWriteEvent = scCreateEvent(nullptr, TRUE, FALSE, nullptr);
    m_hReadEvent = scCreateEvent(nullptr, TRUE, FALSE, nullptr);
    return TRUE;
}

BOOL CSerialPort::OpenPort(const CSerialPortConfig& config, CProgressSink* progress) {
    return OpenPort(config.GetPortNumber(), config.GetBaudRate(), config.GetParity(),
                    config.GetDataBits(), config.GetStopBits(), config.GetFlowControl(), progress);
}

BOOL CSerialPort::OpenPort(int portNumber, int baudRate, int parity, int dataBits, int stopBits,
                           eFlowControlMode flowControl, CProgressSink* progress) {
    if (!OpenPort(portNumber, progress))
        return FALSE;
    DCB dcb = {};
    dcb.DCBlength = sizeof(DCB);
    dcb.BaudRate = static_cast<DWORD>(baudRate);
    dcb.ByteSize = static_cast<BYTE>(dataBits);
    dcb.Parity = static_cast<BYTE>(parity);
    // This is the Windows code, not a count: 0 means one stop bit, 1 means one and a half, 2 means
    // two.
    dcb.StopBits = static_cast<BYTE>(stopBits);
    dcb.fBinary = 1;
    dcb.fParity = parity != 0;
    dcb.fOutxCtsFlow = flowControl == eFlowControlHardware;
    dcb.fOutxDsrFlow = 0;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = 0;
    dcb.fTXContinueOnXoff = 1;
    dcb.fOutX = flowControl == eFlowControlSoftware;
    dcb.fInX = flowControl == eFlowControlSoftware;
    // Hardware flow control needs both halves: CTS holds back our sending, and the RTS handshake
    // holds back the other side. In the other modes RTS simply stays on.
    dcb.fRtsControl =
        flowControl == eFlowControlHardware ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    dcb.XonLim = 2;
    dcb.XoffLim = 4;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    if (!SetCommState(dcb)) {
        // Close makes system calls that may replace the error code, so it is saved and put back
        // for the caller.
        DWORD error = GetLastError();
        Close();
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

void CSerialPort::Close() {
    if (m_hFile != INVALID_HANDLE_VALUE)
        CloseHandle(m_hFile);
    if (m_hWriteEvent)
        CloseHandle(m_hWriteEvent);
    if (m_hReadEvent)
        CloseHandle(m_hReadEvent);
    m_hFile = INVALID_HANDLE_VALUE;
    m_hWriteEvent = nullptr;
    m_hReadEvent = nullptr;
}

// The structure size is filled in here, because Windows rejects a DCB whose DCBlength is wrong.
BOOL CSerialPort::SetCommState(DCB& dcb) {
    dcb.DCBlength = sizeof(DCB);
    return ::SetCommState(m_hFile, &dcb);
}

BOOL CSerialPort::SetCommTimeouts(COMMTIMEOUTS& timeouts) {
    return ::SetCommTimeouts(m_hFile, &timeouts);
}

BOOL CSerialPort::GetCommModemStatus(DWORD& status) {
    return ::GetCommModemStatus(m_hFile, &status);
}

void CSerialPort::EscapeCommFunction(DWORD function) {
    ::EscapeCommFunction(m_hFile, function);
}

void CSerialPort::PurgeComm(DWORD flags) {
    ::PurgeComm(m_hFile, flags);
}

// Discards what is waiting in the driver's buffers; unsent bytes are dropped, not transmitted.
// Reads and writes in progress are not aborted, and the result is TRUE whatever happens.
BOOL CSerialPort::FlushPort(BOOL clearTransmit, BOOL clearReceive) {
    PurgeComm((clearTransmit ? PURGE_TXCLEAR : 0) | (clearReceive ? PURGE_RXCLEAR : 0));
    return TRUE;
}

// Returns when the driver ends the read, by count or by the port's timeouts. A timeout still
// counts as success with fewer bytes, perhaps 0, so callers must look at bytesRead.
BOOL CSerialPort::ReadSynchronous(void* buffer, DWORD length, DWORD& bytesRead) {
    OVERLAPPED overlapped = {};
    overlapped.hEvent = m_hReadEvent;
    ResetEvent(m_hReadEvent);
    bytesRead = 0;
    BOOL result = ReadFile(m_hFile, buffer, length, &bytesRead, &overlapped);
    if (result || GetLastError() != ERROR_IO_PENDING)
        return result;
    // TRUE makes this wait for the end: the driver uses the local OVERLAPPED and the caller's
    // buffer until then.
    return GetOverlappedResult(m_hFile, &overlapped, &bytesRead, TRUE);
}

// Sends the whole buffer or fails. If 6 of 10 bytes go out in the first round, the next one starts
// at byte 6 with 4 left.
BOOL CSerialPort::WriteSynchronous(const void* buffer, DWORD length) {
    if (length == 0)
        return TRUE;
    const char* data = static_cast<const char*>(buffer);
    for (;;) {
        OVERLAPPED overlapped = {};
        overlapped.hEvent = m_hWriteEvent;
        ResetEvent(m_hWriteEvent);
        DWORD written = 0;
        if (!WriteFile(m_hFile, data, length, &written, &overlapped)) {
            if (GetLastError() != ERROR_IO_PENDING)
                return FALSE;
            if (!GetOverlappedResult(m_hFile, &overlapped, &written, TRUE))
                return FALSE;
        }
        // A write can time out and still succeed with 0 bytes; without this test the loop could go
        // on for ever.
        if (written == 0)
            return FALSE;
        if (written >= length)
            return TRUE;
        data += written;
        length -= written;
    }
}

// Replaces the list with the ports in the system's device map, then on Windows 95 adds the ones
// configured by hand. Duplicates are not removed, and a name of three characters or fewer gives
// port 0.
void CSerialPort::GetPortList(CArray<int, int>& ports) {
    ports.RemoveAll();
    CRegistryKey map;
    if (map.Open(HKEY_LOCAL_MACHINE, "Hardware\\DeviceMap\\SerialComm", KEY_READ)) {
        CString name;
        DWORD type = 0;
        for (int i = 0; map.EnumValue(i, name, type); ++i) {
            CString text;
            if (!map.GetValue(name, text))
                continue;
            const char* device = text;
            // "COM3": the number from the fourth character on.
            ports.Add(text.GetLength() > 3 ? std::atoi(device + 3) : 0);
        }
    }
    CSystemInfo info;
    if (!info.IsPlatformWindows95())
        return;
    CRegistryKey hand;
    hand.Create(HKEY_LOCAL_MACHINE, kHandConfiguredKey);
    int count = 0;
    hand.GetValue("Count", count);
    // The present "Port %d" values below the count, in the order of their numbers; found
    // among the key's values, so that a huge count costs nothing.
    std::map<int, int> present;
    CString name;
    DWORD type = 0;
    for (int i = 0; hand.EnumValue(i, name, type); ++i) {
        const char* text = name;
        char* end = nullptr;
        if (std::strncmp(text, "Port ", 5) != 0 || text[5] < '0' || text[5] > '9')
            continue;
        long index = std::strtol(text + 5, &end, 10);
        // Converting the index back to text admits only its plain form: "Port 3" passes, while
        // "Port 03" gives "3" and is skipped. This also stops two names from claiming the same
        // index.
        if (*end != 0 || index >= count || std::to_string(index) != text + 5)
            continue;
        int port = 0;
        if (hand.GetValue(text, port))
            present[static_cast<int>(index)] = port;
    }
    for (const auto& entry : present)
        ports.Add(entry.second);
}
