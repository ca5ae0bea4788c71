#pragma once

// A host adapter reached through the ASPI layer ("wnaspi32.dll").

#include "tavrel/ScsiAdaptor.h"

class TAVREL_API CSA_Aspi : public CScsiAdaptor {
    DECLARE_DYNAMIC(CSA_Aspi)
public:
    CSA_Aspi() = default;
    ~CSA_Aspi() override;

    BOOL OpenAdaptor(int adaptor) override;
    // Always 1.
    int GetNumBuses() override;
    DWORD GetMaxTransferLength() override;
    // The adapter's count whatever the bus (8 when it reports none).
    int GetNumTargets(int bus) override;
    // The bus is not used; vendor, product and revision keep their trailing spaces.
    BOOL GetDeviceInfo(int bus, int target, int lun, sScsiDeviceInfo& info) override;

private:
    int m_adaptorIndex = 0;
    DWORD m_maxTransferLength = 0;
    int m_numTargets = 0;
    DWORD m_alignmentMask = 0;
    HANDLE m_hEvent = nullptr; // manual-reset
};
