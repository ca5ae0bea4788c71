/*
 * Describes one SCSI adapter through its Windows port device. OpenAdaptor does all the talking to
 * the driver: it reads the capabilities, then takes a snapshot of the inquiry data for the units
 * on the adapter's buses. GetNumBuses and GetDeviceInfo only parse that snapshot, so a unit
 * attached later shows up after the next OpenAdaptor. A failed open leaves no device handle
 * behind.
 */
#include "tavrel/SA_NT.h"

#include <algorithm>
#include <cstdio>

#include "ScsiCommands.h"
#include "platform/File.h"
#include "platform/Handle.h"
#include "platform/Scsi.h"
#include "platform/SystemInfo.h"
#include "tavrel/detail/ByteOrder.h"

IMPLEMENT_DYNAMIC(CSA_NT, CScsiAdaptor)

namespace {

constexpr DWORD kBusEntries = 4; // the first bus entry's offset
constexpr DWORD kBusEntrySize = 8;

// SCSI text fields are padded to a fixed width: "DISK" and four spaces become a string of length
// 4, and a field of spaces alone becomes empty.
CString WithoutTrailingSpaces(const BYTE* bytes, int length) {
    while (length > 0 && bytes[length - 1] == ' ')
        --length;
    return CString(reinterpret_cast<const char*>(bytes), length);
}

} // namespace

CSA_NT::~CSA_NT() {
    if (m_hDevice != INVALID_HANDLE_VALUE)
        CloseHandle(m_hDevice);
}

BOOL CSA_NT::OpenAdaptor(int adaptor) {
    if (m_hDevice != INVALID_HANDLE_VALUE) {
        CloseHandle(m_hDevice);
        m_hDevice = INVALID_HANDLE_VALUE;
    }
    char name[32];
    std::snprintf(name, sizeof name, "\\\\.\\Scsi%d:", adaptor);
    m_hDevice = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
    if (m_hDevice == INVALID_HANDLE_VALUE)
        return FALSE;

    IO_SCSI_CAPABILITIES capabilities = {};
    DWORD returned = 0;
    BOOL ok = DeviceIoControl(m_hDevice, IOCTL_SCSI_GET_CAPABILITIES, nullptr, 0, &capabilities,
                              sizeof capabilities, &returned, nullptr);
    if (ok) {
        SYSTEM_INFO system = {};
        GetSystemInfo(&system);
        m_alignmentMask = capabilities.AlignmentMask;
        // The smaller limit wins: 17 pages of 4096 bytes make 69632, which beats a stated maximum
        // of 131072. The product is taken in 64 bits because a large page count would overflow a
        // DWORD.
        ULONGLONG pages =
            static_cast<ULONGLONG>(capabilities.MaximumPhysicalPages) * system.dwPageSize;
        m_maxTransferLength =
            static_cast<DWORD>(std::min<ULONGLONG>(capabilities.MaximumTransferLength, pages));
        if (!m_inquiryData)
            m_inquiryData = std::make_unique<BYTE[]>(kInquiryDataSize);
        returned = 0;
        ok = DeviceIoControl(m_hDevice, IOCTL_SCSI_GET_INQUIRY_DATA, nullptr, 0,
                             m_inquiryData.get(), kInquiryDataSize, &returned, nullptr);
        // The parsing methods treat this length as the end of the valid data, so a failed call
        // must set it to 0.
        m_inquiryLength = ok ? std::min(returned, kInquiryDataSize) : 0;
    }
    if (!ok) {
        CloseHandle(m_hDevice);
        m_hDevice = INVALID_HANDLE_VALUE;
        return FALSE;
    }
    return TRUE;
}

int CSA_NT::GetNumBuses() {
    // The first byte of the snapshot is the bus count. It is read only when the length is above 0,
    // as the buffer may not be allocated before that.
    return m_inquiryLength > 0 ? m_inquiryData[0] : 0;
}

DWORD CSA_NT::GetMaxTransferLength() {
    return m_maxTransferLength;
}

int CSA_NT::GetNumTargets(int) {
    return 16;
}

BOOL CSA_NT::GetDeviceInfo(int bus, int target, int lun, sScsiDeviceInfo& info) {
    // The adapter's answer is checked as it is read: every offset and length against the
    // bytes it filled in, and the chain walked at most once per record that could fit.
    const BYTE* data = m_inquiryData.get();
    const DWORD size = m_inquiryLength;
    if (bus < 0 || bus >= GetNumBuses())
        return FALSE;
    // Bus 1 has its entry at 4 + 8 * 1 = 12, and the offset of its first record is the DWORD at
    // 16.
    DWORD entry = kBusEntries + kBusEntrySize * static_cast<DWORD>(bus);
    if (entry + kBusEntrySize > size)
        return FALSE;
    DWORD offset = ByteOrder::GetLittleEndian<DWORD>(data + entry + 4);
    for (DWORD steps = size / SCSI_INQUIRY_RECORD_HEADER; offset != 0 && steps > 0; --steps) {
        // The first test keeps the unsigned size - offset from wrapping round.
        if (offset > size || size - offset < SCSI_INQUIRY_RECORD_HEADER)
            return FALSE;
        const BYTE* record = data + offset;
        if (record[1] == target && record[2] == lun) {
            DWORD length = ByteOrder::GetLittleEndian<DWORD>(record + 4);
            if (length > size - offset - SCSI_INQUIRY_RECORD_HEADER)
                return FALSE;
            // A unit may give fewer than the standard bytes: the rest read as spaces.
            BYTE inquiry[kScsiInquiryLength];
            std::fill(inquiry, inquiry + kScsiInquiryLength, ' ');
            std::copy(record + SCSI_INQUIRY_RECORD_HEADER,
                      record + SCSI_INQUIRY_RECORD_HEADER + std::min(length, kScsiInquiryLength),
                      inquiry);
            // Bytes 0 and 1 must come from the unit itself: a filled-in space in byte 0 would read
            // as device type 0, since 0x20 & 0x1F is 0.
            if (length < 2)
                return FALSE;
            info.deviceType = inquiry[0] & 0x1F;
            info.typeModifier = inquiry[1] & 0x7F;
            info.removable = (inquiry[1] & 0x80) ? 1 : 0;
            info.vendor = WithoutTrailingSpaces(inquiry + 8, 8);
            info.product = WithoutTrailingSpaces(inquiry + 16, 16);
            info.revision = WithoutTrailingSpaces(inquiry + 32, 4);
            info.claimed = record[3] ? 1 : 0;
            return TRUE;
        }
        // The next record's offset; 0 ends the chain, and the unit is then reported as not found.
        offset = ByteOrder::GetLittleEndian<DWORD>(record + 8);
    }
    return FALSE;
}
