#pragma once

// Finding SCSI devices and making their handlers. The platform decides the road: the NT
// platform uses pass-through, every other ASPI. The caller owns what the factories return.

#include "tavrel/Export.h"
#include "tavrel/ScsiAdaptor.h"
#include "tavrel/ScsiDevice.h"

// An opened adapter, or NULL.
TAVREL_API CScsiAdaptor* scsiOpenAdaptor(int adaptor);
// An opened device handler, or NULL.
TAVREL_API CScsiDevice* scsiCreateDeviceHandler(int adaptor, int bus, int target);
// A pass-through handler on the device at path, or NULL.
TAVREL_API CScsiDevice* scsiCreateDeviceHandlerDirect(const char* path);
// The first unit of the given type whose vendor and product are exactly the texts given:
// its packed address (adaptor, bus, target, LUN in bits 24-31, 16-23, 8-15, 0-7) and
// whether another driver holds it. FALSE when none is found.
TAVREL_API BOOL scsiFindDevice(int deviceType, const char* vendor, const char* product,
                               DWORD& address, BOOL& claimed);
