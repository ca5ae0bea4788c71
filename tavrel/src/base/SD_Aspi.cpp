/*
 * Reads and writes one SCSI target through ASPI. OpenDevice stores the address and creates the
 * event; ReadData and WriteData then differ only in the operation and direction they hand to Send,
 * which blocks until the command has ended.
 */
#include "tavrel/SD_Aspi.h"

#include "AspiBinding.h"
#include "ScsiCommands.h"
#include "platform/Aspi.h"
#include "platform/Handle.h"
#include "platform/Sync.h"

IMPLEMENT_DYNAMIC(CSD_Aspi, CScsiDevice)

CSD_Aspi::~CSD_Aspi() {
    if (m_hEvent)
        CloseHandle(m_hEvent);
}

// Nothing is sent to the unit here: TRUE means only that the event exists. The bus number is
// ignored.
BOOL CSD_Aspi::OpenDevice(int adaptor, int, int target) {
    m_adaptorIndex = adaptor;
    m_targetId = target;
    if (!m_hEvent)
        m_hEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    return m_hEvent ? TRUE : FALSE;
}

BOOL CSD_Aspi::WriteData(int lun, const void* buffer, DWORD length) {
    return Send(lun, kScsiWrite6, SRB_DIR_OUT | SRB_EVENT_NOTIFY, const_cast<void*>(buffer),
                length);
}

BOOL CSD_Aspi::ReadData(int lun, void* buffer, DWORD length) {
    return Send(lun, kScsiRead6, SRB_DIR_IN | SRB_EVENT_NOTIFY, buffer, length);
}

BOOL CSD_Aspi::Send(int lun, BYTE operation, BYTE flags, void* buffer, DWORD length) {
    // The command carries 24 bits of length: a longer transfer would move other data.
    if (!m_hEvent || !IsAspiBound() || length >= kScsiMaxLength6)
        return FALSE;
    SRB_ExecSCSICmd srb = {};
    srb.SRB_Cmd = SC_EXEC_SCSI_CMD;
    srb.SRB_HaId = static_cast<BYTE>(m_adaptorIndex);
    srb.SRB_Flags = flags;
    srb.SRB_Target = static_cast<BYTE>(m_targetId);
    srb.SRB_Lun = static_cast<BYTE>(lun);
    srb.SRB_BufLen = length;
    srb.SRB_BufPointer = static_cast<BYTE*>(buffer);
    srb.SRB_SenseLen = 0;
    srb.SRB_CDBLen = 6;
    srb.SRB_PostProc = m_hEvent;
    MakeTransferCdb(srb.CDBByte, operation, length);
    // A command that ended without a wait may have left the event signalled, which would release
    // the next wait too soon.
    ResetEvent(m_hEvent);
    DWORD status = SendAspiCommand(&srb);
    if (status != SS_PENDING)
        return status == SS_COMP ? TRUE : FALSE;
    // srb is on this stack frame and ASPI still writes its status there, so the wait has no time
    // limit.
    WaitForSingleObject(m_hEvent, INFINITE);
    return __atomic_load_n(&srb.SRB_Status, __ATOMIC_ACQUIRE) == SS_COMP ? TRUE : FALSE;
}
