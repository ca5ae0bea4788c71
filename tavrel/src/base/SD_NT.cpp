/*
 * Reads and writes a SCSI unit with pass-through requests to a Windows device. OpenDevice opens
 * the adapter's port and OpenDevicePath a device named by the caller; both go through Open, which
 * keeps the handle and address. ReadData and WriteData then share Send, which builds one request,
 * runs it synchronously and turns the result into TRUE or FALSE.
 */
#include "tavrel/SD_NT.h"

#include <cstddef>
#include <cstdio>

#include "ScsiCommands.h"
#include "platform/File.h"
#include "platform/Handle.h"
#include "platform/Scsi.h"

IMPLEMENT_DYNAMIC(CSD_NT, CScsiDevice)

namespace {

// The request with room behind it for the sense data, in one buffer.
struct sPassThroughBuffer {
    SCSI_PASS_THROUGH_DIRECT request;
    DWORD filler;
    BYTE sense[192];
};

// TimeOutValue counts in seconds, so 5000 is about 83 minutes.
constexpr DWORD kTimeoutSeconds = 5000;

} // namespace

CSD_NT::~CSD_NT() {
    if (m_hDevice != INVALID_HANDLE_VALUE)
        CloseHandle(m_hDevice);
}

// An earlier handle is closed first, so the object can be opened again. The bus and target are
// stored only once the new handle is valid.
BOOL CSD_NT::Open(const char* path, int bus, int target) {
    if (m_hDevice != INVALID_HANDLE_VALUE) {
        CloseHandle(m_hDevice);
        m_hDevice = INVALID_HANDLE_VALUE;
    }
    m_hDevice = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
    if (m_hDevice == INVALID_HANDLE_VALUE)
        return FALSE;
    m_pathId = bus;
    m_targetId = target;
    return TRUE;
}

BOOL CSD_NT::OpenDevice(int adaptor, int bus, int target) {
    char name[32];
    std::snprintf(name, sizeof name, "\\\\.\\Scsi%d:", adaptor);
    return Open(name, bus, target);
}

BOOL CSD_NT::OpenDevicePath(const char* path) {
    return path ? Open(path, 0, 0) : FALSE;
}

BOOL CSD_NT::WriteData(int lun, const void* buffer, DWORD length) {
    return Send(lun, kScsiWrite6, SCSI_IOCTL_DATA_OUT, const_cast<void*>(buffer), length);
}

BOOL CSD_NT::ReadData(int lun, void* buffer, DWORD length) {
    return Send(lun, kScsiRead6, SCSI_IOCTL_DATA_IN, buffer, length);
}

BOOL CSD_NT::Send(int lun, BYTE operation, BYTE direction, void* buffer, DWORD length) {
    // The command carries 24 bits of length: a longer transfer would move other data.
    if (m_hDevice == INVALID_HANDLE_VALUE || length >= kScsiMaxLength6)
        return FALSE;
    sPassThroughBuffer pass = {};
    SCSI_PASS_THROUGH_DIRECT& request = pass.request;
    // Length covers the request alone. The driver finds the sense area through SenseInfoOffset,
    // which counts from the start of the buffer.
    request.Length = sizeof(SCSI_PASS_THROUGH_DIRECT);
    request.PathId = static_cast<BYTE>(m_pathId);
    request.TargetId = static_cast<BYTE>(m_targetId);
    request.Lun = static_cast<BYTE>(lun);
    request.CdbLength = 6;
    request.SenseInfoLength = sizeof pass.sense;
    request.DataIn = direction;
    request.DataTransferLength = length;
    request.TimeOutValue = kTimeoutSeconds;
    request.DataBuffer = buffer;
    request.SenseInfoOffset = offsetof(sPassThroughBuffer, sense);
    // A length of 0x012345 goes into command bytes 2 to 4 as 01, 23 and 45; 0x1000000 would leave
    // all three 0, hence the limit above.
    MakeTransferCdb(request.Cdb, operation, length);
    DWORD returned = 0;
    if (!DeviceIoControl(m_hDevice, IOCTL_SCSI_PASS_THROUGH_DIRECT, &pass, sizeof pass, &pass,
                         sizeof pass, &returned, nullptr))
        return FALSE;
    // The call succeeds whenever the unit answered: only GOOD means the data moved.
    return request.ScsiStatus == SCSISTAT_GOOD ? TRUE : FALSE;
}
