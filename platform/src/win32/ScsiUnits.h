#pragma once

// The SCSI layer's units, simulated or found through sysfs, shared by the device I/O
// control of "\\.\ScsiN:" and the built-in ASPI module.

#include <string>
#include <vector>

#include "platform/Types.h"

struct CScsiUnitFacts {
    int bus = 0;
    int target = 0;
    int lun = 0;
    std::vector<BYTE> inquiry;
    bool claimed = false;
    std::string device; // the generic device (/dev/sgN); empty when simulated
};

struct CScsiAdapterFacts {
    int buses = 1;
    int targets = 8;
    DWORD maximumTransferLength = 0x10000;
    DWORD maximumPhysicalPages = 16;
    DWORD alignmentMask = 0;
    bool capabilitiesFail = false;
    std::vector<BYTE> rawInquiryData;
    std::vector<CScsiUnitFacts> units;
};

// The adapters in the order of their numbers.
std::vector<CScsiAdapterFacts> ScsiAdapters();

// One command for a unit. direction is SCSI_IOCTL_DATA_IN, _OUT or _UNSPECIFIED.
struct CScsiRequest {
    const BYTE* cdb = nullptr;
    int cdbLength = 0;
    BYTE direction = 2;
    void* data = nullptr;
    DWORD length = 0;
    DWORD timeout = 0; // seconds
    DWORD senseRoom = 0;
};
struct CScsiAnswer {
    BYTE status = 0;
    std::vector<BYTE> sense;
    DWORD moved = 0;
};

// Sends the command to the unit at the address; false (the last error set) when it never
// reached the unit.
bool ExecuteScsi(int adapter, int bus, int target, int lun, const CScsiRequest& request,
                 CScsiAnswer& answer);
// The same on an open device (SG_IO on its descriptor).
bool ExecuteScsiOnDevice(int fd, const CScsiRequest& request, CScsiAnswer& answer);

// True when name is "\\.\ScsiN:" or a simulated unit's path; result is then its handle, or
// INVALID_HANDLE_VALUE with the last error set.
bool OpenScsiByName(const char* name, DWORD access, DWORD share, DWORD disposition, HANDLE& result);
