#pragma once

// One SCSI host adapter: its buses, targets and logical units, and each unit's inquiry data.

#include "platform/CString.h"
#include "platform/Object.h"
#include "tavrel/Export.h"

// What a unit's inquiry data says of it.
struct sScsiDeviceInfo {
    int deviceType = 0;   // peripheral device type (inquiry byte 0, low 5 bits)
    int typeModifier = 0; // inquiry byte 1, low 7 bits
    int removable = 0;    // inquiry byte 1, bit 7
    CString vendor;       // inquiry bytes 8-15
    CString product;      // inquiry bytes 16-31
    CString revision;     // inquiry bytes 32-35
    int claimed = 0;      // another driver holds the unit (always 0 through ASPI)
};

class TAVREL_API CScsiAdaptor : public CObject {
    DECLARE_DYNAMIC(CScsiAdaptor)
public:
    CScsiAdaptor() = default;
    CScsiAdaptor(const CScsiAdaptor&) = delete;
    CScsiAdaptor& operator=(const CScsiAdaptor&) = delete;

    virtual BOOL OpenAdaptor(int adaptor) = 0;
    virtual int GetNumBuses() = 0;
    virtual DWORD GetMaxTransferLength() = 0;
    virtual int GetNumTargets(int bus) = 0;
    virtual BOOL GetDeviceInfo(int bus, int target, int lun, sScsiDeviceInfo& info) = 0;
};
