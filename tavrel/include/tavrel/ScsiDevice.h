/*
 * An abstract target that is opened first, then read or written one logical unit at a time, with
 * the transport left to derived classes.
 */
#pragma once

// One SCSI target, sent 6-byte READ and WRITE commands.

#include "platform/Object.h"
#include "tavrel/Export.h"

class TAVREL_API CScsiDevice : public CObject {
    DECLARE_DYNAMIC(CScsiDevice)
public:
    CScsiDevice() = default;
    CScsiDevice(const CScsiDevice&) = delete;
    CScsiDevice& operator=(const CScsiDevice&) = delete;

    virtual BOOL OpenDevice(int adaptor, int bus, int target) = 0;
    // The command carries a 24-bit length, so 0xFFFFFF is the largest that fits.
    virtual BOOL WriteData(int lun, const void* buffer, DWORD length) = 0;
    virtual BOOL ReadData(int lun, void* buffer, DWORD length) = 0;
};
