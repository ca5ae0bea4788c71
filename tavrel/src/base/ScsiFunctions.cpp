/*
 * Picks the SCSI access method for the running Windows and hands out opened objects: pass-through
 * classes on the NT family, ASPI classes elsewhere. The open functions return null on failure;
 * otherwise the caller owns the object and must delete it. scsiFindDevice builds on
 * scsiOpenAdaptor to search the adapters for a unit by type and name.
 */
#include "tavrel/ScsiFunctions.h"

#include <cstring>
#include <memory>

#include "platform/SystemInfo.h"
#include "tavrel/SA_Aspi.h"
#include "tavrel/SA_NT.h"
#include "tavrel/SD_Aspi.h"
#include "tavrel/SD_NT.h"

namespace {

bool UsePassThrough() {
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

// An exact, case-sensitive match: lengths are compared first, so "DISK" does not match "DISK2". A
// null expected text matches nothing.
bool SameText(const CString& text, const char* expected) {
    const char* have = text;
    return expected && text.GetLength() == static_cast<int>(std::strlen(expected)) &&
           std::memcmp(have, expected, std::strlen(expected)) == 0;
}

} // namespace

CScsiAdaptor* scsiOpenAdaptor(int adaptor) {
    std::unique_ptr<CScsiAdaptor> result;
    if (UsePassThrough())
        result = std::make_unique<CSA_NT>();
    else
        result = std::make_unique<CSA_Aspi>();
    return result->OpenAdaptor(adaptor) ? result.release() : nullptr;
}

CScsiDevice* scsiCreateDeviceHandler(int adaptor, int bus, int target) {
    std::unique_ptr<CScsiDevice> result;
    if (UsePassThrough())
        result = std::make_unique<CSD_NT>();
    else
        result = std::make_unique<CSD_Aspi>();
    return result->OpenDevice(adaptor, bus, target) ? result.release() : nullptr;
}

// Uses the pass-through class whatever the platform, since it is the one that opens by path.
CScsiDevice* scsiCreateDeviceHandlerDirect(const char* path) {
    auto result = std::make_unique<CSD_NT>();
    return result->OpenDevicePath(path) ? result.release() : nullptr;
}

BOOL scsiFindDevice(int deviceType, const char* vendor, const char* product, DWORD& address,
                    BOOL& claimed) {
    // Adapters are tried from 0 upwards, and the first that fails to open ends the search. With
    // several matching units, the lowest adapter, bus, target and LUN wins.
    for (int adaptor = 0;; ++adaptor) {
        std::unique_ptr<CScsiAdaptor> open(scsiOpenAdaptor(adaptor));
        if (!open)
            return FALSE;
        for (int bus = 0; bus < open->GetNumBuses(); ++bus)
            for (int target = 0; target < open->GetNumTargets(bus); ++target)
                for (int lun = 0; lun < 8; ++lun) {
                    sScsiDeviceInfo info;
                    if (!open->GetDeviceInfo(bus, target, lun, info))
                        continue;
                    if (info.deviceType != deviceType || !SameText(info.vendor, vendor) ||
                        !SameText(info.product, product))
                        continue;
                    claimed = info.claimed;
                    // One byte for each part, adapter on top: adapter 1, bus 0, target 3, LUN 0
                    // gives 0x01000300. Both outputs are written only on a match.
                    address = (static_cast<DWORD>(adaptor & 0xFF) << 24) |
                              (static_cast<DWORD>(bus & 0xFF) << 16) |
                              (static_cast<DWORD>(target & 0xFF) << 8) |
                              static_cast<DWORD>(lun & 0xFF);
                    return TRUE;
                }
    }
}
