/*
 * Describes one SCSI host adapter through the ASPI manager. OpenAdaptor must succeed first: it
 * binds ASPI, creates the event and stores the adapter's alignment and limits, which the getters
 * return and GetDeviceInfo builds on. GetDeviceInfo sends a new INQUIRY to one unit and waits on
 * the object's single event, so two calls on one object must not overlap.
 */
#include "tavrel/SA_Aspi.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "AspiBinding.h"
#include "ScsiCommands.h"
#include "platform/Aspi.h"
#include "platform/Handle.h"
#include "platform/Sync.h"
#include "tavrel/detail/ByteOrder.h"

IMPLEMENT_DYNAMIC(CSA_Aspi, CScsiAdaptor)

CSA_Aspi::~CSA_Aspi() {
    if (m_hEvent)
        CloseHandle(m_hEvent);
}

BOOL CSA_Aspi::OpenAdaptor(int adaptor) {
    if (!m_hEvent)
        m_hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!m_hEvent || !BindAspi() || adaptor < 0 || adaptor >= AspiHostAdapterCount())
        return FALSE;
    SRB_HAInquiry inquiry = {};
    inquiry.SRB_Cmd = SC_HA_INQUIRY;
    inquiry.SRB_HaId = static_cast<BYTE>(adaptor);
    if (SendAspiCommand(&inquiry) != SS_COMP)
        return FALSE;
    const BYTE* unique = inquiry.HA_Unique;
    m_alignmentMask = ByteOrder::GetLittleEndian<WORD>(unique);
    // A zero count byte is taken as 8 targets; another value, such as 16, is used as it stands.
    m_numTargets = unique[3] ? unique[3] : 8;
    m_maxTransferLength = ByteOrder::GetLittleEndian<DWORD>(unique + 4);
    m_adaptorIndex = adaptor;
    return TRUE;
}

int CSA_Aspi::GetNumBuses() {
    return 1;
}

DWORD CSA_Aspi::GetMaxTransferLength() {
    return m_maxTransferLength;
}

int CSA_Aspi::GetNumTargets(int) {
    return m_numTargets;
}

BOOL CSA_Aspi::GetDeviceInfo(int, int target, int lun, sScsiDeviceInfo& info) {
    if (!m_hEvent || !IsAspiBound())
        return FALSE;
    // The adapter wants the buffer on its alignment: zeros, so that a short answer leaves
    // nothing undefined behind.
    std::vector<BYTE> storage(kScsiInquiryLength + m_alignmentMask + sizeof(void*), 0);
    auto address = reinterpret_cast<std::uintptr_t>(storage.data());
    // Rounds up to the next aligned address: with mask 3 and storage at 0x1003, (0x1003 + 3) & ~3
    // is 0x1004, so the buffer starts 1 byte in.
    BYTE* buffer = storage.data() +
                   (((address + m_alignmentMask) & ~std::uintptr_t(m_alignmentMask)) - address);

    SRB_ExecSCSICmd srb = {};
    srb.SRB_Cmd = SC_EXEC_SCSI_CMD;
    srb.SRB_HaId = static_cast<BYTE>(m_adaptorIndex);
    srb.SRB_Flags = SRB_DIR_IN | SRB_EVENT_NOTIFY;
    srb.SRB_Target = static_cast<BYTE>(target);
    srb.SRB_Lun = static_cast<BYTE>(lun);
    srb.SRB_BufLen = kScsiInquiryLength;
    srb.SRB_BufPointer = buffer;
    srb.SRB_SenseLen = SENSE_LEN;
    srb.SRB_CDBLen = 6;
    srb.SRB_PostProc = m_hEvent;
    srb.CDBByte[0] = kScsiInquiry;
    srb.CDBByte[1] = static_cast<BYTE>(lun << 5);
    srb.CDBByte[4] = static_cast<BYTE>(kScsiInquiryLength);
    // The event is manual-reset: left signalled by the last command, it would end the wait below
    // too early.
    ResetEvent(m_hEvent);
    DWORD status = SendAspiCommand(&srb);
    if (status == SS_PENDING) {
        // ASPI writes to srb and the buffer until the command ends, so neither may go out of scope
        // before then.
        WaitForSingleObject(m_hEvent, INFINITE);
        status = __atomic_load_n(&srb.SRB_Status, __ATOMIC_ACQUIRE);
    }
    if (status != SS_COMP)
        return FALSE;
    info.deviceType = buffer[0] & 0x1F;
    info.typeModifier = buffer[1] & 0x7F;
    info.removable = (buffer[1] & 0x80) ? 1 : 0;
    info.vendor = CString(reinterpret_cast<const char*>(buffer + 8), 8);
    info.product = CString(reinterpret_cast<const char*>(buffer + 16), 16);
    info.revision = CString(reinterpret_cast<const char*>(buffer + 32), 4);
    info.claimed = 0;
    return TRUE;
}
