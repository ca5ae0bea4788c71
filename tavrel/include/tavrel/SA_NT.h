#pragma once

// A host adapter reached through the port driver's pass-through interface ("\\.\ScsiN:").

#include <memory>

#include "tavrel/ScsiAdaptor.h"

class TAVREL_API CSA_NT : public CScsiAdaptor {
    DECLARE_DYNAMIC(CSA_NT)
public:
    CSA_NT() = default;
    ~CSA_NT() override;

    BOOL OpenAdaptor(int adaptor) override;
    // The number of buses the inquiry data names.
    int GetNumBuses() override;
    DWORD GetMaxTransferLength() override;
    // Always 16.
    int GetNumTargets(int bus) override;
    // Vendor, product and revision without their trailing spaces. FALSE when no unit of the
    // inquiry data answers to the address, or the data is damaged.
    BOOL GetDeviceInfo(int bus, int target, int lun, sScsiDeviceInfo& info) override;

    // The inquiry data's buffer.
    static constexpr DWORD kInquiryDataSize = 8192;

private:
    HANDLE m_hDevice = INVALID_HANDLE_VALUE;
    std::unique_ptr<BYTE[]> m_inquiryData;
    DWORD m_inquiryLength = 0; // the bytes the adapter filled in
    DWORD m_alignmentMask = 0;
    DWORD m_maxTransferLength = 0;
};
