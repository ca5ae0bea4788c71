/*
 * Answers the two ASPI entry points by passing their request blocks on to the SCSI layer.
 * AspiProcAddress hands out the entry points for the module handle that FindAspiModule gives; a
 * block then goes through SendASPI32Command, which picks a handler by the block's first byte.
 * Commands run in the caller's thread or, when event notification is asked for, in a detached
 * thread that writes its results into the caller's block. The block must therefore stay alive
 * until its status is no longer SS_PENDING.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/Aspi.h"
#include "platform/LastError.h"
#include "platform/Scsi.h"
#include "platform/Sync.h"
#include "platform/Crt.h"
#include "win32/BuiltinModules.h"
#include "win32/ScsiUnits.h"

namespace {

// Every command carries this time-out, so each completes.
constexpr DWORD kCommandTimeout = 5000;  // seconds
constexpr BYTE kSelectionTimeout = 0x11; // host adapter status: the unit did not answer
constexpr BYTE kInitiatorId = 7;

HMODULE ModuleHandle() {
    // Only the address matters: it is unique in the process, so it can serve as a handle without a
    // loaded file.
    static char module;
    return reinterpret_cast<HMODULE>(&module);
}

DWORD AdapterCount() {
    return static_cast<DWORD>(std::min<size_t>(ScsiAdapters().size(), 255));
}

DWORD HostAdapterInquiry(SRB_HAInquiry& srb) {
    std::vector<CScsiAdapterFacts> adapters = ScsiAdapters();
    if (srb.SRB_HaId >= adapters.size())
        return srb.SRB_Status = SS_INVALID_HA;
    const CScsiAdapterFacts& facts = adapters[srb.SRB_HaId];
    srb.HA_Count = static_cast<BYTE>(std::min<size_t>(adapters.size(), 255));
    srb.HA_SCSI_ID = kInitiatorId;
    std::memset(srb.HA_ManagerId, 0, sizeof srb.HA_ManagerId);
    std::memcpy(srb.HA_ManagerId, "SG_IO stand-in", 14);
    std::memset(srb.HA_Identifier, 0, sizeof srb.HA_Identifier);
    std::snprintf(reinterpret_cast<char*>(srb.HA_Identifier), sizeof srb.HA_Identifier,
                  "SCSI host %u", static_cast<unsigned>(srb.SRB_HaId));
    std::memset(srb.HA_Unique, 0, sizeof srb.HA_Unique);
    srb.HA_Unique[0] = static_cast<BYTE>(facts.alignmentMask);
    srb.HA_Unique[1] = static_cast<BYTE>(facts.alignmentMask >> 8);
    srb.HA_Unique[3] = static_cast<BYTE>(std::clamp(facts.targets, 0, 255));
    // Low byte first: 0x20000 is stored as 00 00 02 00 in bytes 4 to 7.
    for (int i = 0; i < 4; ++i)
        srb.HA_Unique[4 + i] = static_cast<BYTE>(facts.maximumTransferLength >> (8 * i));
    return srb.SRB_Status = SS_COMP;
}

// Runs the command and sets the block's status (last, since a waiter reads it then).
void Execute(SRB_ExecSCSICmd& srb) {
    CScsiRequest request;
    request.cdb = srb.CDBByte;
    request.cdbLength = srb.SRB_CDBLen;
    bool in = (srb.SRB_Flags & SRB_DIR_IN) != 0;
    bool out = (srb.SRB_Flags & SRB_DIR_OUT) != 0;
    // With both direction flags set, or neither, the direction is left unspecified.
    request.direction = in == out ? SCSI_IOCTL_DATA_UNSPECIFIED
                        : in      ? SCSI_IOCTL_DATA_IN
                                  : SCSI_IOCTL_DATA_OUT;
    request.data = srb.SRB_BufPointer;
    request.length = srb.SRB_BufLen;
    request.timeout = kCommandTimeout;
    request.senseRoom = std::min<DWORD>(srb.SRB_SenseLen, sizeof srb.SenseArea);
    CScsiAnswer answer;
    BYTE status = SS_COMP;
    if (!ExecuteScsi(srb.SRB_HaId, 0, srb.SRB_Target, srb.SRB_Lun, request, answer)) {
        srb.SRB_HaStat = kSelectionTimeout;
        status = SS_ERR;
    } else {
        srb.SRB_HaStat = 0;
        srb.SRB_TargStat = answer.status;
        if (answer.status != SCSISTAT_GOOD) {
            // Copies no more than the unit sent and the block has room for.
            size_t count = std::min(answer.sense.size(), static_cast<size_t>(request.senseRoom));
            if (count > 0)
                std::memcpy(srb.SenseArea, answer.sense.data(), count);
            status = SS_ERR;
        }
    }
    // Release order makes the sense data and the other status fields visible to a thread that sees
    // the new status with an acquire load.
    __atomic_store_n(&srb.SRB_Status, status, __ATOMIC_RELEASE);
}

DWORD ExecuteCommand(SRB_ExecSCSICmd& srb) {
    if (srb.SRB_HaId >= AdapterCount())
        return srb.SRB_Status = SS_INVALID_HA;
    // A rejected block gets its status at once and no event is signalled, so a caller must look at
    // the returned status before it waits.
    if (srb.SRB_CDBLen == 0 || srb.SRB_CDBLen > 16 || (srb.SRB_BufLen > 0 && !srb.SRB_BufPointer))
        return srb.SRB_Status = SS_INVALID_CMD;
    if ((srb.SRB_Flags & SRB_EVENT_NOTIFY) == 0) {
        Execute(srb);
        return srb.SRB_Status;
    }
    srb.SRB_Status = SS_PENDING;
    SRB_ExecSCSICmd* block = &srb;
    std::thread([block] {
        // Read before Execute, because once the status is set the waiter may free or reuse the
        // block.
        HANDLE event = block->SRB_PostProc;
        Execute(*block);
        if (event)
            SetEvent(event);
    }).detach();
    return SS_PENDING;
}

DWORD SendASPI32Command(void* srb) {
    if (!srb)
        return SS_INVALID_CMD;
    // The blocks begin with the command byte followed by the status byte, so an unknown command
    // can be answered without knowing its layout.
    BYTE* header = static_cast<BYTE*>(srb);
    switch (header[0]) {
        case SC_HA_INQUIRY:
            return HostAdapterInquiry(*static_cast<SRB_HAInquiry*>(srb));
        case SC_EXEC_SCSI_CMD:
            return ExecuteCommand(*static_cast<SRB_ExecSCSICmd*>(srb));
        default:
            return header[1] = SS_INVALID_CMD;
    }
}

DWORD GetASPI32SupportInfo() {
    DWORD count = AdapterCount();
    if (count == 0)
        return static_cast<DWORD>(SS_NO_ADAPTERS) << 8;
    // Status in the second byte, count in the lowest: two adapters give (SS_COMP << 8) | 2.
    return (static_cast<DWORD>(SS_COMP) << 8) | count;
}

} // namespace

bool FindAspiModule(LPCSTR name, HMODULE& module) {
    module = nullptr;
    if (!name || _stricmp(name, "wnaspi32.dll") != 0)
        return false;
    module = ModuleHandle();
    return true;
}

bool IsAspiModule(HMODULE module) {
    return module == ModuleHandle();
}

// Entry names are matched with their exact case, unlike the module name; a null or unknown name
// ends in ERROR_PROC_NOT_FOUND.
FARPROC AspiProcAddress(HMODULE, LPCSTR name) {
    if (name && std::strcmp(name, "SendASPI32Command") == 0)
        return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&SendASPI32Command));
    if (name && std::strcmp(name, "GetASPI32SupportInfo") == 0)
        return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&GetASPI32SupportInfo));
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}
