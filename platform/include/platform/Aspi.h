#pragma once

// The built-in "wnaspi32.dll" (LoadLibraryA, GetProcAddress): the ASPI command interface
// as a stand-in over the layer's SCSI units (Scsi.h). Host adapter n is the layer's
// adapter n. A command with SRB_EVENT_NOTIFY runs on a layer thread: the call answers
// SS_PENDING and the request block's event is signalled once its status is set. Every
// command carries the layer's time-out, so each completes.
//
// The request blocks keep the 32-bit field order with this platform's sizes.

#include "platform/Types.h"

inline constexpr BYTE SC_HA_INQUIRY = 0x00;
inline constexpr BYTE SC_EXEC_SCSI_CMD = 0x02;

inline constexpr BYTE SS_PENDING = 0x00;
inline constexpr BYTE SS_COMP = 0x01;
inline constexpr BYTE SS_ERR = 0x04;
inline constexpr BYTE SS_INVALID_CMD = 0x80;
inline constexpr BYTE SS_INVALID_HA = 0x81;
inline constexpr BYTE SS_NO_DEVICE = 0x82;
inline constexpr BYTE SS_NO_ADAPTERS = 0xE8;

inline constexpr BYTE SRB_DIR_IN = 0x08;
inline constexpr BYTE SRB_DIR_OUT = 0x10;
inline constexpr BYTE SRB_EVENT_NOTIFY = 0x40;

inline constexpr int SENSE_LEN = 14;

struct SRB_HAInquiry {
    BYTE SRB_Cmd;
    BYTE SRB_Status;
    BYTE SRB_HaId;
    BYTE SRB_Flags;
    DWORD SRB_Hdr_Rsvd;
    BYTE HA_Count;
    BYTE HA_SCSI_ID;
    BYTE HA_ManagerId[16];
    BYTE HA_Identifier[16];
    // Bytes 0-1 the buffer alignment mask, byte 3 the number of targets, bytes 4-7 the
    // maximum transfer length (little-endian).
    BYTE HA_Unique[16];
    WORD HA_Rsvd1;
};
static_assert(sizeof(SRB_HAInquiry) == 60);

struct SRB_ExecSCSICmd {
    BYTE SRB_Cmd;
    BYTE SRB_Status;
    BYTE SRB_HaId;
    BYTE SRB_Flags;
    DWORD SRB_Hdr_Rsvd;
    BYTE SRB_Target;
    BYTE SRB_Lun;
    WORD SRB_Rsvd1;
    DWORD SRB_BufLen;
    BYTE* SRB_BufPointer;
    BYTE SRB_SenseLen;
    BYTE SRB_CDBLen;
    BYTE SRB_HaStat;
    BYTE SRB_TargStat;
    void* SRB_PostProc; // the event that SRB_EVENT_NOTIFY signals
    void* SRB_Rsvd2;
    BYTE SRB_Rsvd3[16];
    BYTE CDBByte[16];
    BYTE SenseArea[SENSE_LEN + 2];
};

// The module's entry points. GetASPI32SupportInfo: the status in bits 8-15 (SS_COMP, or
// SS_NO_ADAPTERS), the number of host adapters in bits 0-7.
using SENDASPI32COMMAND = DWORD (*)(void* srb);
using GETASPI32SUPPORTINFO = DWORD (*)();
