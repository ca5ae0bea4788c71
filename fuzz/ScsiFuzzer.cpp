// SCSI answers from outside: units' inquiry data, sense and data, adapters' capabilities
// and inquiry-data tables (as a faulty port driver might give them) on the simulated bus,
// read by pass-through and (posing as the 95 family) through ASPI; and the kernel's SG_IO
// answer for a device opened by its path.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/HostSettings.h"
#include "tavrel/ScsiFunctions.h"

// After the layer's headers: the system's ioctl names are macros that would clash with the
// socket layer's constants of the same names.
#include <scsi/sg.h>

namespace {

std::string g_device;

std::vector<BYTE> Piece(fuzz::Input& in, size_t limit) {
    size_t length = in.Byte() % (limit + 1);
    std::vector<BYTE> bytes;
    while (bytes.size() < length && !in.Empty())
        bytes.push_back(in.Byte());
    return bytes;
}

SCSI_SIM_BUS Bus(fuzz::Input& in) {
    SCSI_SIM_BUS bus;
    int adapters = 1 + in.Byte() % 2;
    for (int a = 0; a < adapters; ++a) {
        SCSI_SIM_ADAPTER adapter;
        adapter.buses = in.Byte() % 4;
        adapter.targets = in.Byte() % 6;
        adapter.alignmentMask = in.Byte();
        adapter.maximumTransferLength = in.Number();
        adapter.maximumPhysicalPages = in.Number();
        BYTE choice = in.Byte();
        adapter.capabilitiesFail = (choice & 0x10) != 0;
        if (choice & 1)
            adapter.rawInquiryData = Piece(in, 255);
        int units = in.Byte() % 4;
        for (int u = 0; u < units; ++u) {
            SCSI_SIM_UNIT unit;
            unit.bus = in.Byte() % 4;
            unit.target = in.Byte() % 18;
            unit.lun = in.Byte() % 9;
            unit.inquiry = Piece(in, 48);
            unit.claimed = (in.Byte() & 1) != 0;
            BYTE status = in.Byte();
            unit.status = status % 4 == 0 ? 0 : status;
            unit.sense = Piece(in, 24);
            unit.data = Piece(in, 16);
            adapter.units.push_back(std::move(unit));
        }
        bus.adapters.push_back(std::move(adapter));
    }
    return bus;
}

void Road(DWORD platform) {
    SYSTEM_FACTS facts = GetSystemFacts();
    facts.platformId = platform;
    SetSystemFacts(&facts);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_device = fuzz::ScratchFile("sg");
    fuzz::WriteFile(g_device, "", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    SCSI_SIM_BUS bus = Bus(in);
    SetSimulatedScsiBus(&bus);
    int type = in.Byte() % 32;
    for (DWORD platform : {VER_PLATFORM_WIN32_NT, VER_PLATFORM_WIN32_WINDOWS}) {
        Road(platform);
        DWORD address = 0;
        BOOL claimed = FALSE;
        scsiFindDevice(type, "RVL", "Disk", address, claimed);
        // ASPI's scan (each command on a thread of its own) is the search's alone.
        for (int a = 0; a < 2 && platform == VER_PLATFORM_WIN32_NT; ++a) {
            std::unique_ptr<CScsiAdaptor> adaptor(scsiOpenAdaptor(a));
            if (!adaptor)
                continue;
            for (int b = 0; b < std::min(adaptor->GetNumBuses(), 4); ++b)
                for (int t = 0; t < std::min(adaptor->GetNumTargets(b), 18); ++t)
                    for (int l = 0; l < 8; ++l) {
                        sScsiDeviceInfo info;
                        if (!adaptor->GetDeviceInfo(b, t, l, info))
                            continue;
                        FUZZ_CHECK(info.vendor.GetLength() <= 8);
                        FUZZ_CHECK(info.product.GetLength() <= 16);
                        FUZZ_CHECK(info.revision.GetLength() <= 4);
                        FUZZ_CHECK(info.deviceType >= 0 && info.deviceType < 32);
                    }
        }
        for (const SCSI_SIM_UNIT& unit : bus.adapters[0].units) {
            std::unique_ptr<CScsiDevice> device(scsiCreateDeviceHandler(0, unit.bus, unit.target));
            if (!device)
                continue;
            BYTE buffer[24];
            device->ReadData(unit.lun, buffer, sizeof buffer);
            device->WriteData(unit.lun, buffer, sizeof buffer);
        }
    }
    SetSimulatedScsiBus(nullptr);

    // The kernel's answer to SG_IO, as the rest of the input gives it.
    BYTE status = in.Byte();
    BYTE hostStatus = in.Byte() % 4 == 0 ? in.Byte() : 0;
    BYTE driverStatus = in.Byte();
    BYTE senseWritten = in.Byte();
    int resid = static_cast<int>(in.Number());
    std::vector<BYTE> sense = Piece(in, 255);
    SetScsiIoctlSeam([&](int, unsigned long, void* argument) {
        auto* header = static_cast<sg_io_hdr_t*>(argument);
        header->status = status;
        header->host_status = hostStatus;
        header->driver_status = driverStatus;
        header->sb_len_wr = senseWritten;
        header->resid = resid;
        std::copy_n(sense.begin(), std::min<size_t>(sense.size(), header->mx_sb_len), header->sbp);
        return 0;
    });
    std::unique_ptr<CScsiDevice> direct(scsiCreateDeviceHandlerDirect(g_device.c_str()));
    if (direct) {
        BYTE buffer[64];
        direct->ReadData(0, buffer, sizeof buffer);
        direct->WriteData(1, buffer, sizeof buffer);
    }
    SetScsiIoctlSeam({});
    return 0;
}
