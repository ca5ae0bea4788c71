#pragma once

// Serial ports on termios. "\\.\COMn" (CreateFileA) opens the device that the COM map
// gives for n: a setting (SetComPortDevice in HostSettings.h, or RAVLIN_COM_PORTS as
// "1=/dev/ttyS0,5=/dev/ttyUSB0"), by default the serial devices present (ttyS* in their
// order as COM1, COM2, ..., then ttyUSB* and ttyACM*). The registry serves the map,
// read-only, as HKEY_LOCAL_MACHINE "Hardware\DeviceMap\SerialComm" ("COMn" texts).
//
// A port is opened raw and for this process alone (a lock, since root ignores
// TIOCEXCL). The device control block keeps the Win32 bit layout and goes to termios:
// mark and space parity through CMSPAR, any rate; GetCommState answers the block last
// applied. Modem-line calls that the device lacks (ENOTTY, EINVAL) do not fail a
// SetCommState. Overlapped reads and writes finish before the call returns (their record
// and event are completed as for any overlapped operation), and follow COMMTIMEOUTS as
// the platform did: all zero waits for the whole length. A hung-up line (the other end
// gone) ends a read at once, whatever the time-outs, with ERROR_OPERATION_ABORTED and the
// bytes that came before it reported.

#include "platform/Types.h"

inline constexpr DWORD MAXDWORD = 0xFFFFFFFF;
inline constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000;
inline constexpr DWORD ERROR_GEN_FAILURE = 31;

inline constexpr DWORD DTR_CONTROL_DISABLE = 0;
inline constexpr DWORD DTR_CONTROL_ENABLE = 1;
inline constexpr DWORD DTR_CONTROL_HANDSHAKE = 2;
inline constexpr DWORD RTS_CONTROL_DISABLE = 0;
inline constexpr DWORD RTS_CONTROL_ENABLE = 1;
inline constexpr DWORD RTS_CONTROL_HANDSHAKE = 2;
inline constexpr DWORD RTS_CONTROL_TOGGLE = 3;

inline constexpr BYTE NOPARITY = 0;
inline constexpr BYTE ODDPARITY = 1;
inline constexpr BYTE EVENPARITY = 2;
inline constexpr BYTE MARKPARITY = 3;
inline constexpr BYTE SPACEPARITY = 4;
inline constexpr BYTE ONESTOPBIT = 0;
inline constexpr BYTE ONE5STOPBITS = 1;
inline constexpr BYTE TWOSTOPBITS = 2;

// The device control block, 28 bytes, flags in the platform's bit order.
struct DCB {
    DWORD DCBlength;
    DWORD BaudRate;
    DWORD fBinary : 1;
    DWORD fParity : 1;
    DWORD fOutxCtsFlow : 1;
    DWORD fOutxDsrFlow : 1;
    DWORD fDtrControl : 2;
    DWORD fDsrSensitivity : 1;
    DWORD fTXContinueOnXoff : 1;
    DWORD fOutX : 1;
    DWORD fInX : 1;
    DWORD fErrorChar : 1;
    DWORD fNull : 1;
    DWORD fRtsControl : 2;
    DWORD fAbortOnError : 1;
    DWORD fDummy2 : 17;
    WORD wReserved;
    WORD XonLim;
    WORD XoffLim;
    BYTE ByteSize;
    BYTE Parity;
    BYTE StopBits;
    char XonChar;
    char XoffChar;
    char ErrorChar;
    char EofChar;
    char EvtChar;
    WORD wReserved1;
};
static_assert(sizeof(DCB) == 28);
using LPDCB = DCB*;

struct COMMTIMEOUTS {
    DWORD ReadIntervalTimeout;
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
};
using LPCOMMTIMEOUTS = COMMTIMEOUTS*;

inline constexpr DWORD PURGE_TXABORT = 0x0001;
inline constexpr DWORD PURGE_RXABORT = 0x0002;
inline constexpr DWORD PURGE_TXCLEAR = 0x0004;
inline constexpr DWORD PURGE_RXCLEAR = 0x0008;

inline constexpr DWORD SETXOFF = 1;
inline constexpr DWORD SETXON = 2;
inline constexpr DWORD SETRTS = 3;
inline constexpr DWORD CLRRTS = 4;
inline constexpr DWORD SETDTR = 5;
inline constexpr DWORD CLRDTR = 6;
inline constexpr DWORD SETBREAK = 8;
inline constexpr DWORD CLRBREAK = 9;

inline constexpr DWORD MS_CTS_ON = 0x0010;
inline constexpr DWORD MS_DSR_ON = 0x0020;
inline constexpr DWORD MS_RING_ON = 0x0040;
inline constexpr DWORD MS_RLSD_ON = 0x0080;

// ERROR_INVALID_PARAMETER for a block the device cannot take (a data size outside 5 to
// 8, an unknown parity, 1.5 stop bits with 6 to 8 data bits, 2 with 5).
PLATFORM_API BOOL SetCommState(HANDLE file, LPDCB dcb);
PLATFORM_API BOOL GetCommState(HANDLE file, LPDCB dcb);
PLATFORM_API BOOL SetCommTimeouts(HANDLE file, LPCOMMTIMEOUTS timeouts);
PLATFORM_API BOOL GetCommModemStatus(HANDLE file, LPDWORD status);
PLATFORM_API BOOL EscapeCommFunction(HANDLE file, DWORD function);
// Flags 0 discard nothing.
PLATFORM_API BOOL PurgeComm(HANDLE file, DWORD flags);
