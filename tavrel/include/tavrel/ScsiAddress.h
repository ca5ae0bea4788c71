#pragma once

// The address of one SCSI unit: adaptor, bus, target id and logical unit.

#include "platform/CString.h"
#include "tavrel/Export.h"

class TAVREL_API CScsiAddress {
public:
    CScsiAddress() = default;
    CScsiAddress(int adaptor, int bus, int target, int lun)
        : m_adaptor(adaptor), m_bus(bus), m_target(target), m_lun(lun) {}

    // "Adaptor=%d, bus=%d, id=%d, lun=%d"
    CString MakeAddressString() const;
    // "%d.%d.%d.%d" (adaptor, bus, target, LUN)
    CString MakeRawString() const;
    // The inverse of the raw string: four decimal numbers separated by dots. FALSE (the
    // address unchanged) for text of another shape.
    BOOL DecodeRawString(const char* text);

    int m_adaptor = 0;
    int m_bus = 0;
    int m_target = 0;
    int m_lun = 0;
};
