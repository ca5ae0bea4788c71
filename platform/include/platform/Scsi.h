#pragma once

// SCSI units, reached on Linux only through SG_IO on the generic devices (/dev/sgN): the
// units come from sysfs (/sys/class/scsi_generic), an adapter is a SCSI host in the order
// of its number, and a unit counts as claimed when another driver (disk, CD-ROM, tape)
// holds it. A simulated bus (SetSimulatedScsiBus in HostSettings.h) stands in for the
// devices in tests.
//
// "\\.\ScsiN:" (CreateFileA) opens adapter N; DeviceIoControl takes the three requests
// below on it. A handle of a device opened by its own path (CreateFileA "/dev/sg0") takes
// the pass-through request too, addressed to that unit whatever the record's address says.
// "wnaspi32.dll" is built in (Aspi.h): a stand-in over the same units.
//
// The records keep the field order of the 32-bit platform with this platform's sizes and
// alignment: a pointer is 8 bytes here.

#include <cstddef>

#include "platform/Overlapped.h"
#include "platform/Types.h"

inline constexpr DWORD IOCTL_SCSI_GET_INQUIRY_DATA = 0x4100C;
inline constexpr DWORD IOCTL_SCSI_GET_CAPABILITIES = 0x41010;
inline constexpr DWORD IOCTL_SCSI_PASS_THROUGH_DIRECT = 0x4D014;

inline constexpr BYTE SCSI_IOCTL_DATA_OUT = 0;
inline constexpr BYTE SCSI_IOCTL_DATA_IN = 1;
inline constexpr BYTE SCSI_IOCTL_DATA_UNSPECIFIED = 2;

// The SCSI status byte: GOOD and CHECK CONDITION.
inline constexpr BYTE SCSISTAT_GOOD = 0x00;
inline constexpr BYTE SCSISTAT_CHECK_CONDITION = 0x02;

struct SCSI_PASS_THROUGH_DIRECT {
    WORD Length; // the record's size
    BYTE ScsiStatus;
    BYTE PathId;
    BYTE TargetId;
    BYTE Lun;
    BYTE CdbLength;
    BYTE SenseInfoLength; // in: room for sense data; out: sense bytes written
    BYTE DataIn;
    DWORD DataTransferLength; // in: buffer length; out: bytes moved
    DWORD TimeOutValue;       // seconds
    void* DataBuffer;
    DWORD SenseInfoOffset; // from the record's start, in the same buffer
    BYTE Cdb[16];
};

// The adapter's capabilities (IOCTL_SCSI_GET_CAPABILITIES).
struct IO_SCSI_CAPABILITIES {
    DWORD Length;
    DWORD MaximumTransferLength;
    DWORD MaximumPhysicalPages;
    DWORD SupportedAsynchronousEvents;
    DWORD AlignmentMask;
    BYTE TaggedQueuing;
    BYTE AdapterScansDown;
    BYTE AdapterUsesPio;
};

// IOCTL_SCSI_GET_INQUIRY_DATA fills the output with: the number of buses (byte 0); from
// offset 4 one 8-byte entry per bus (logical units, initiator id, 2 spare bytes, then the
// offset of the bus's first unit record, 0 when it has none); then the unit records, each
// 4-byte aligned: path id, target id, LUN, claimed (bytes 0-3), the inquiry length (4-7),
// the offset of the bus's next record, 0 at the end (8-11), the inquiry bytes (from 12).
// ERROR_INSUFFICIENT_BUFFER when they do not fit.
inline constexpr DWORD SCSI_INQUIRY_RECORD_HEADER = 12;

// Device I/O control. FALSE with ERROR_INVALID_FUNCTION for a request the device does not
// take, ERROR_INVALID_PARAMETER for a record that is too short, ERROR_INSUFFICIENT_BUFFER
// when the answer does not fit, ERROR_GEN_FAILURE when the command never reached the unit
// (then also for a time-out). A command the unit answered succeeds whatever its status
// byte. The overlapped record, when given, is completed before the call returns.
PLATFORM_API BOOL DeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out,
                                  DWORD outSize, LPDWORD returned, LPOVERLAPPED overlapped);
