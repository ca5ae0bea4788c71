#pragma once

// A target reached through the ASPI layer. It needs the process's ASPI binding, which the
// first CSA_Aspi opened makes.

#include "tavrel/ScsiDevice.h"

class TAVREL_API CSD_Aspi : public CScsiDevice {
    DECLARE_DYNAMIC(CSD_Aspi)
public:
    CSD_Aspi() = default;
    ~CSD_Aspi() override;

    // The bus is not used. FALSE only when the event cannot be made.
    BOOL OpenDevice(int adaptor, int bus, int target) override;
    // FALSE for a length of 2^24 or more, which the command cannot carry.
    BOOL WriteData(int lun, const void* buffer, DWORD length) override;
    BOOL ReadData(int lun, void* buffer, DWORD length) override;

private:
    BOOL Send(int lun, BYTE operation, BYTE flags, void* buffer, DWORD length);

    int m_adaptorIndex = 0;
    int m_targetId = 0;
    HANDLE m_hEvent = nullptr; // auto-reset
};
