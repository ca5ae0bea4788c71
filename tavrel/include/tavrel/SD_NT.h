#pragma once

// A target reached through the pass-through interface: an adapter's "\\.\ScsiN:", or a
// device opened by its own path.

#include "tavrel/ScsiDevice.h"

class TAVREL_API CSD_NT : public CScsiDevice {
    DECLARE_DYNAMIC(CSD_NT)
public:
    CSD_NT() = default;
    ~CSD_NT() override;

    BOOL OpenDevice(int adaptor, int bus, int target) override;
    // Opens the device at path (bus 0, target 0).
    BOOL OpenDevicePath(const char* path);
    // TRUE only when the unit answered with status GOOD; FALSE without sending for a
    // length of 2^24 or more, which the command cannot carry.
    BOOL WriteData(int lun, const void* buffer, DWORD length) override;
    BOOL ReadData(int lun, void* buffer, DWORD length) override;

private:
    BOOL Open(const char* path, int bus, int target);
    BOOL Send(int lun, BYTE operation, BYTE direction, void* buffer, DWORD length);

    HANDLE m_hDevice = INVALID_HANDLE_VALUE;
    int m_pathId = 0;
    int m_targetId = 0;
};
