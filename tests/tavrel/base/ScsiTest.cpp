// SCSI adapters and devices on the simulated bus, by pass-through and (posing as the 95
// family) through the built-in ASPI layer; the SG_IO request seen through the seam.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Aspi.h"
#include "platform/File.h"
#include "platform/Handle.h"
#include "platform/HostSettings.h"
#include "platform/Module.h"
#include "platform/Scsi.h"
#include "platform/Sync.h"
#include "tavrel/SA_Aspi.h"
#include "tavrel/SA_NT.h"
#include "tavrel/SD_Aspi.h"
#include "tavrel/SD_NT.h"
#include "tavrel/ScsiFunctions.h"

// After the layer's headers: the system's ioctl names are macros that would clash with the
// socket layer's constants of the same names.
#include <scsi/sg.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<BYTE>;

// Builds 36 bytes of standard inquiry data. The buffer starts as spaces, so a short text is padded
// to its field: "RVL" becomes "RVL" and five spaces. The copies take the whole string, so vendor,
// product and revision must fit 8, 16 and 4 bytes.
Bytes Inquiry(BYTE type, BYTE byte1, const char* vendor, const char* product, const char* rev) {
    Bytes bytes(36, ' ');
    bytes[0] = type;
    bytes[1] = byte1;
    bytes[2] = 5;
    bytes[3] = 2;
    // The additional length counts the bytes after this one: 36 - 5 = 31.
    bytes[4] = 31;
    bytes[5] = bytes[6] = bytes[7] = 0;
    std::memcpy(&bytes[8], vendor, std::strlen(vendor));
    std::memcpy(&bytes[16], product, std::strlen(product));
    std::memcpy(&bytes[32], rev, std::strlen(rev));
    return bytes;
}

// Two adapters: the second holds a claimed streamer at target 4 and a unit that answers
// CHECK CONDITION, reachable by its own path too.
SCSI_SIM_BUS TwoAdapters() {
    SCSI_SIM_BUS bus;
    SCSI_SIM_ADAPTER first;
    first.targets = 0; // ASPI scans 8
    first.alignmentMask = 3;
    first.maximumTransferLength = 0x20000;
    // Eight pages of 4096 bytes are 32768, less than the 0x20000 (131072) above. The two limits
    // differ so that AdaptorFacts can tell which one each road reports.
    first.maximumPhysicalPages = 8;
    SCSI_SIM_UNIT disk;
    disk.target = 2;
    // In 0x85 the top bit marks the medium removable and the low seven bits are the type modifier,
    // 5.
    disk.inquiry = Inquiry(0x00, 0x85, "RVL", "Disk", "1.0");
    first.units.push_back(disk);
    bus.adapters.push_back(first);

    SCSI_SIM_ADAPTER second;
    second.buses = 2;
    SCSI_SIM_UNIT streamer;
    streamer.target = 4;
    streamer.inquiry = Inquiry(0x01, 0x00, "RVL", "Streamer", "2.10");
    streamer.claimed = true;
    streamer.path = "/dev/simulated-sg4";
    SCSI_SIM_UNIT failing;
    failing.target = 5;
    failing.inquiry = Inquiry(0x01, 0x00, "RVL", "Failing", "0");
    failing.status = SCSISTAT_CHECK_CONDITION;
    // Fixed-format sense data: 0x70 is the response code, 0x03 the sense key and the final 10 the
    // additional length. BuiltinAspiModule looks for bytes 0 and 7 in the SRB's sense area.
    failing.sense = {0x70, 0, 0x03, 0, 0, 0, 0, 10};
    failing.path = "/dev/simulated-sg5";
    SCSI_SIM_UNIT other;
    // This unit has the same target number as the streamer but sits on the second bus, so a search
    // that ignores the bus cannot reach it. FindDevice expects it by pass-through and not by ASPI.
    other.bus = 1;
    other.target = 4;
    other.lun = 3;
    other.inquiry = Inquiry(0x05, 0x80, "OTHER CO", "Changer", "A");
    second.units = {streamer, failing, other};
    bus.adapters.push_back(second);
    return bus;
}

// The two ways a command can reach a unit. Tests loop over both to show that callers get the same
// result, and set the road by changing the reported platform rather than by calling a different
// function.
enum class Road { PassThrough, Aspi };

const char* Name(Road road) {
    return road == Road::PassThrough ? "pass-through" : "ASPI";
}

// Gives each test the two-adapter bus and a list of the commands that reach it. The bus, recorder,
// ioctl seam and system facts are global to the process, so whatever a test sets must be undone in
// TearDown or it would leak into the next test.
class Scsi : public ::testing::Test {
protected:
    void SetUp() override {
        SCSI_SIM_BUS bus = TwoAdapters();
        SetSimulatedScsiBus(&bus);
        // The recorder captures this fixture, so it has to be removed before the fixture is
        // destroyed; TearDown does that first.
        SetScsiCommandRecorder(
            [this](const SCSI_COMMAND& command) { m_commands.push_back(command); });
    }
    void TearDown() override {
        SetScsiCommandRecorder({});
        SetScsiIoctlSeam({});
        SetSimulatedScsiBus(nullptr);
        SetSystemFacts(nullptr);
    }
    // Selects the road through the platform that the system facts report: NT 4.0 leads to
    // pass-through, Windows 4.10 to ASPI. It starts from the current facts, so the fields it does
    // not set keep their values. Call it before opening an adaptor or creating a device, since the
    // choice is made there.
    static void Take(Road road) {
        SYSTEM_FACTS facts = GetSystemFacts();
        facts.platformId =
            road == Road::PassThrough ? VER_PLATFORM_WIN32_NT : VER_PLATFORM_WIN32_WINDOWS;
        facts.majorVersion = 4;
        facts.minorVersion = road == Road::PassThrough ? 0 : 10;
        SetSystemFacts(&facts);
    }
    // ASPI devices need the binding that an adapter's open makes.
    static void Bind(Road road) {
        // The adaptor is opened just for its side effect and deleted at once; the binding outlasts
        // it. Adapter 0 will do even for tests that then use adapter 1.
        if (road == Road::Aspi)
            delete scsiOpenAdaptor(0);
    }

    std::vector<SCSI_COMMAND> m_commands;
};

TEST_F(Scsi, FindDevice) {
    struct Case {
        Road road;
        int type;
        const char* vendor;
        const char* product;
        BOOL found;
        DWORD address;
        BOOL claimed;
    };
    // An address packs adapter, bus, target and lun into one byte each, from the top down:
    // 0x01010403 is adapter 1, bus 1, target 4, lun 3. The names must match exactly, in case and
    // in spaces, and the type must match too.
    const Case cases[] = {
        {Road::PassThrough, 1, "RVL", "Streamer", TRUE, 0x01000400, TRUE},
        {Road::PassThrough, 5, "OTHER CO", "Changer", TRUE, 0x01010403, FALSE},
        {Road::PassThrough, 0, "RVL", "Disk", TRUE, 0x00000200, FALSE},
        {Road::PassThrough, 1, "RVL     ", "Streamer        ", FALSE, 0, FALSE},
        {Road::PassThrough, 0, "RVL", "Streamer", FALSE, 0, FALSE}, // another type
        {Road::PassThrough, 1, "rvl", "Streamer", FALSE, 0, FALSE},
        // ASPI keeps the trailing spaces, sees one bus and never claims.
        {Road::Aspi, 1, "RVL", "Streamer", FALSE, 0, FALSE},
        {Road::Aspi, 1, "RVL     ", "Streamer        ", TRUE, 0x01000400, FALSE},
        {Road::Aspi, 0, "RVL     ", "Disk            ", TRUE, 0x00000200, FALSE},
        {Road::Aspi, 5, "OTHER CO", "Changer         ", FALSE, 0, FALSE},
    };
    for (const Case& c : cases) {
        Take(c.road);
        // Both results start with values that no row expects, 0xDEAD and 7, so a successful search
        // that leaves either one unwritten is noticed. After a failed search they are not looked
        // at.
        DWORD address = 0xDEAD;
        BOOL claimed = 7;
        EXPECT_EQ(scsiFindDevice(c.type, c.vendor, c.product, address, claimed), c.found)
            << Name(c.road) << " " << c.vendor << "/" << c.product;
        if (c.found) {
            EXPECT_EQ(address, c.address) << c.product;
            EXPECT_EQ(claimed, c.claimed) << c.product;
        }
    }
}

TEST_F(Scsi, AdaptorFacts) {
    Take(Road::PassThrough);
    std::unique_ptr<CScsiAdaptor> nt(scsiOpenAdaptor(0));
    ASSERT_TRUE(nt);
    EXPECT_TRUE(nt->IsKindOf(RUNTIME_CLASS(CSA_NT)));
    EXPECT_EQ(nt->GetNumBuses(), 1);
    // The first adapter states 0 targets. Pass-through reports 16 regardless, while ASPI falls
    // back to 8 further down.
    EXPECT_EQ(nt->GetNumTargets(0), 16);
    EXPECT_EQ(nt->GetMaxTransferLength(), 8u * 4096); // the pages are fewer than the length
    sScsiDeviceInfo info;
    ASSERT_TRUE(nt->GetDeviceInfo(0, 2, 0, info));
    EXPECT_EQ(info.deviceType, 0);
    // 0x85 without its top bit, which is reported separately as removable.
    EXPECT_EQ(info.typeModifier, 5);
    EXPECT_EQ(info.removable, 1);
    // By pass-through the padding is trimmed from the three texts. The ASPI half below expects the
    // full field widths, 8, 16 and 4, so names stored from one road do not match on the other.
    EXPECT_STREQ(info.vendor, "RVL");
    EXPECT_STREQ(info.product, "Disk");
    EXPECT_STREQ(info.revision, "1.0");
    // Nothing answers at lun 1 of the disk's target, and this adapter has no bus 1. Both must give
    // FALSE rather than the data of a neighbouring unit.
    EXPECT_FALSE(nt->GetDeviceInfo(0, 2, 1, info));
    EXPECT_FALSE(nt->GetDeviceInfo(1, 2, 0, info));
    EXPECT_TRUE(m_commands.empty()); // the inquiry data comes from the port driver

    Take(Road::Aspi);
    std::unique_ptr<CScsiAdaptor> aspi(scsiOpenAdaptor(0));
    ASSERT_TRUE(aspi);
    EXPECT_TRUE(aspi->IsKindOf(RUNTIME_CLASS(CSA_Aspi)));
    EXPECT_EQ(aspi->GetNumBuses(), 1);
    EXPECT_EQ(aspi->GetNumTargets(0), 8); // the adapter reports none
    EXPECT_EQ(aspi->GetMaxTransferLength(), 0x20000u);
    ASSERT_TRUE(aspi->GetDeviceInfo(0, 2, 0, info));
    EXPECT_EQ(info.removable, 1);
    EXPECT_STREQ(info.vendor, "RVL     ");
    EXPECT_STREQ(info.product, "Disk            ");
    EXPECT_STREQ(info.revision, "1.0 ");
    // Nothing is at target 3, yet the question still goes out as a command. It is the second one
    // recorded, and its lun of 2 is what makes the command block below worth checking.
    EXPECT_FALSE(aspi->GetDeviceInfo(0, 3, 2, info));
    // One command for each of the two GetDeviceInfo calls. Opening the adaptor and asking for its
    // buses, targets and transfer length add none to the list.
    ASSERT_EQ(m_commands.size(), 2u);
    // INQUIRY (0x12) carries the lun in the top three bits of byte 1, so lun 2 becomes 2 << 5 =
    // 0x40. Byte 4 is the allocation length, the 36 bytes that Inquiry builds.
    EXPECT_EQ(m_commands[1].cdb, (Bytes{0x12, 2 << 5, 0, 0, 36, 0}));
    EXPECT_EQ(m_commands[1].direction, SCSI_IOCTL_DATA_IN);
    EXPECT_EQ(m_commands[1].length, 36u);
    EXPECT_EQ(m_commands[1].target, 3);

    for (Road road : {Road::PassThrough, Road::Aspi}) {
        Take(road);
        // The bus has adapters 0 and 1, so 2 is the first number past the end. An adapter that
        // does not exist gives a null pointer, not an object that fails later.
        EXPECT_EQ(scsiOpenAdaptor(2), nullptr) << Name(road);
        EXPECT_EQ(scsiOpenAdaptor(-1), nullptr) << Name(road);
    }
}

TEST_F(Scsi, ReadAndWriteCommands) {
    for (Road road : {Road::PassThrough, Road::Aspi}) {
        // A new bus for each road, so the bytes written in the first round cannot satisfy the read
        // in the second.
        SCSI_SIM_BUS bus = TwoAdapters();
        SetSimulatedScsiBus(&bus);
        Take(road);
        Bind(road);
        // Cleared after Bind, so that the indexes below count from the first write, whatever
        // opening the adaptor may have sent.
        m_commands.clear();
        std::unique_ptr<CScsiDevice> device(scsiCreateDeviceHandler(1, 0, 4));
        ASSERT_TRUE(device) << Name(road);
        EXPECT_TRUE(device->IsKindOf(road == Road::PassThrough ? RUNTIME_CLASS(CSD_NT)
                                                               : RUNTIME_CLASS(CSD_Aspi)));
        const BYTE sent[5] = {'h', 'e', 'l', 'l', 'o'};
        EXPECT_TRUE(device->WriteData(0, sent, sizeof sent)) << Name(road);
        EXPECT_EQ(GetSimulatedScsiData(1, 0, 4, 0), Bytes(sent, sent + 5));
        BYTE got[8];
        // The buffer is filled with 0xEE because the unit holds 5 bytes and 8 are asked for. The
        // three zeros expected at the end must therefore come from the read and not from the
        // buffer's earlier contents.
        std::memset(got, 0xEE, sizeof got);
        EXPECT_TRUE(device->ReadData(0, got, sizeof got)) << Name(road);
        EXPECT_EQ(Bytes(got, got + 8), (Bytes{'h', 'e', 'l', 'l', 'o', 0, 0, 0}));
        // A length with three different non-zero bytes, 0x12, 0x34 and 0x56, shows both their
        // order and that none is dropped.
        Bytes large(0x123456);
        EXPECT_TRUE(device->ReadData(0, large.data(), static_cast<DWORD>(large.size())));

        ASSERT_EQ(m_commands.size(), 3u) << Name(road);
        // The six-byte WRITE (0x0A) and READ (0x08) hold the length in bytes 2 to 4, highest byte
        // first: 5 is 0, 0, 5 and 0x123456 is 0x12, 0x34, 0x56.
        EXPECT_EQ(m_commands[0].cdb, (Bytes{0x0A, 0, 0, 0, 5, 0}));
        EXPECT_EQ(m_commands[0].direction, SCSI_IOCTL_DATA_OUT);
        EXPECT_EQ(m_commands[0].sent, Bytes(sent, sent + 5));
        EXPECT_EQ(m_commands[1].cdb, (Bytes{0x08, 0, 0, 0, 8, 0}));
        EXPECT_EQ(m_commands[1].direction, SCSI_IOCTL_DATA_IN);
        EXPECT_EQ(m_commands[2].cdb, (Bytes{0x08, 0, 0x12, 0x34, 0x56, 0}));
        for (const SCSI_COMMAND& c : m_commands) {
            EXPECT_EQ(c.adapter, 1);
            EXPECT_EQ(c.target, 4);
            // The unit is seconds: SgIoRequest finds the same value multiplied by 1000 in a header
            // field that counts milliseconds.
            EXPECT_EQ(c.timeout, 5000u);
        }
    }
}

// A unit's CHECK CONDITION is a failure, and a length the command cannot carry is refused
// before anything is sent.
TEST_F(Scsi, FailuresAndMends) {
    for (Road road : {Road::PassThrough, Road::Aspi}) {
        Take(road);
        Bind(road);
        m_commands.clear();
        std::unique_ptr<CScsiDevice> failing(scsiCreateDeviceHandler(1, 0, 5));
        ASSERT_TRUE(failing);
        BYTE buffer[16] = {};
        EXPECT_FALSE(failing->ReadData(0, buffer, sizeof buffer)) << Name(road);
        EXPECT_FALSE(failing->WriteData(0, buffer, sizeof buffer)) << Name(road);
        // Both commands were sent, so the two failures come from the unit's status and not from a
        // refusal beforehand. Neither was repeated.
        EXPECT_EQ(m_commands.size(), 2u);

        std::unique_ptr<CScsiDevice> device(scsiCreateDeviceHandler(1, 0, 4));
        ASSERT_TRUE(device);
        m_commands.clear();
        // The length field has 24 bits, so 0xFFFFFF is the largest value and 0x1000000 the first
        // that does not fit. Cut to 24 bits it would become 0. The refusal has to come before any
        // transfer, as the buffer has just 16 bytes.
        EXPECT_FALSE(device->ReadData(0, buffer, 0x1000000)) << Name(road);
        EXPECT_FALSE(device->WriteData(0, buffer, 0xFFFFFFFF)) << Name(road);
        EXPECT_TRUE(m_commands.empty()) << Name(road);

        // Nobody at the address.
        std::unique_ptr<CScsiDevice> absent(scsiCreateDeviceHandler(1, 0, 9));
        // Creating a handler succeeds though no unit is at target 9. The absence shows at the
        // first command, so callers cannot take a non-null handler as proof of a device. A missing
        // adapter is different: after the loop, adapter 7 gives null by pass-through.
        ASSERT_TRUE(absent);
        EXPECT_FALSE(absent->ReadData(0, buffer, sizeof buffer)) << Name(road);
    }
    Take(Road::PassThrough);
    EXPECT_EQ(scsiCreateDeviceHandler(7, 0, 4), nullptr);
}

// A device opened by its path is a CSD_NT on either platform and needs no Bind beforehand. The
// recorded adapter and target show that the path was resolved to the unit that carries it on the
// bus.
TEST_F(Scsi, DirectPathTakesPassThrough) {
    for (Road road : {Road::PassThrough, Road::Aspi}) {
        Take(road);
        m_commands.clear();
        std::unique_ptr<CScsiDevice> device(scsiCreateDeviceHandlerDirect("/dev/simulated-sg4"));
        ASSERT_TRUE(device) << Name(road);
        EXPECT_TRUE(device->IsKindOf(RUNTIME_CLASS(CSD_NT)));
        BYTE buffer[4] = {};
        EXPECT_TRUE(device->ReadData(2, buffer, sizeof buffer));
        ASSERT_EQ(m_commands.size(), 1u);
        EXPECT_EQ(m_commands[0].adapter, 1);
        EXPECT_EQ(m_commands[0].target, 4);

        std::unique_ptr<CScsiDevice> failing(scsiCreateDeviceHandlerDirect("/dev/simulated-sg5"));
        ASSERT_TRUE(failing);
        EXPECT_FALSE(failing->ReadData(0, buffer, sizeof buffer));
    }
    // A path that cannot be opened and a null path both give a null handler, so this is checked at
    // creation and not at the first command.
    EXPECT_EQ(scsiCreateDeviceHandlerDirect("/nonexistent/sg0"), nullptr);
    EXPECT_EQ(scsiCreateDeviceHandlerDirect(nullptr), nullptr);
}

// Inquiry data as a faulty port driver might give it: every one is refused, none hangs.
TEST_F(Scsi, DamagedInquiryData) {
    // Appends one 12-byte unit header: bus 0, target, lun, a zero byte, then the length of the
    // inquiry bytes and the offset of the next record, both little-endian. No inquiry bytes follow
    // it. Of the next offset the low 16 bits are stored, enough for the offsets used here.
    auto record = [](Bytes& out, BYTE target, BYTE lun, DWORD length, DWORD next) {
        const BYTE header[12] = {0,
                                 target,
                                 lun,
                                 0,
                                 static_cast<BYTE>(length),
                                 static_cast<BYTE>(length >> 8),
                                 static_cast<BYTE>(length >> 16),
                                 static_cast<BYTE>(length >> 24),
                                 static_cast<BYTE>(next),
                                 static_cast<BYTE>(next >> 8),
                                 0,
                                 0};
        out.insert(out.end(), header, header + 12);
    };
    // Makes the 12 bytes that precede the records for one bus: the number of buses at byte 0, and
    // at byte 8 the offset of that bus's first record. An offset of 12 thus points right behind
    // this block, where record appends.
    auto withBus = [](DWORD buses, DWORD first) {
        Bytes out(12, 0);
        out[0] = static_cast<BYTE>(buses);
        out[8] = static_cast<BYTE>(first);
        out[9] = static_cast<BYTE>(first >> 8);
        return out;
    };
    struct Case {
        const char* what;
        Bytes data;
    };
    std::vector<Case> cases;
    {
        Bytes loop = withBus(1, 12);
        // The record lies at offset 12 and names 12 as the next one, so a walk that follows the
        // offsets without a bound would never end.
        record(loop, 1, 0, 0, 12); // its own successor
        cases.push_back({"a chain that loops", loop});
        Bytes beyond = withBus(1, 4000);
        cases.push_back({"a first record past the end", beyond});
        Bytes longer = withBus(1, 12);
        record(longer, 3, 0, 1000, 0);
        cases.push_back({"inquiry bytes past the end", longer});
        Bytes huge = withBus(1, 12);
        // The inquiry bytes would start at 24, and 24 + 0xFFFFFFF0 is 8 in 32 bits. A check that
        // adds before comparing would find 8 within the data and accept the record.
        record(huge, 3, 0, 0xFFFFFFF0, 0);
        cases.push_back({"a length that wraps", huge});
        // Nine entries of 8 bytes after the 4-byte start need 76 bytes, and 12 are present.
        Bytes missing = withBus(9, 12); // nine buses named, one entry given
        cases.push_back({"bus entries past the end", missing});
        Bytes none = withBus(1, 0);
        cases.push_back({"a bus without units", none});
    }
    Take(Road::PassThrough);
    for (const Case& c : cases) {
        SCSI_SIM_BUS bus;
        bus.adapters.resize(1);
        bus.adapters[0].rawInquiryData = c.data;
        SetSimulatedScsiBus(&bus);
        std::unique_ptr<CScsiAdaptor> adaptor(scsiOpenAdaptor(0));
        // Damaged records do not keep the adapter from opening. They show up as units that are not
        // found, which the loops below check at every address.
        ASSERT_TRUE(adaptor) << c.what;
        sScsiDeviceInfo info;
        for (int b = 0; b < adaptor->GetNumBuses(); ++b)
            for (int t = 0; t < 16; ++t)
                for (int l = 0; l < 8; ++l)
                    EXPECT_FALSE(adaptor->GetDeviceInfo(b, t, l, info)) << c.what;
    }
    // More than the buffer holds, or no capabilities: the adapter does not open.
    SCSI_SIM_BUS bus;
    bus.adapters.resize(1);
    // One byte more than the buffer that CSA_NT provides, the smallest size that must be refused.
    bus.adapters[0].rawInquiryData.assign(CSA_NT::kInquiryDataSize + 1, 0);
    SetSimulatedScsiBus(&bus);
    EXPECT_EQ(scsiOpenAdaptor(0), nullptr);
    // Emptied again, so that the failing capabilities are the one reason left for the open to
    // fail.
    bus.adapters[0].rawInquiryData.clear();
    bus.adapters[0].capabilitiesFail = true;
    SetSimulatedScsiBus(&bus);
    EXPECT_EQ(scsiOpenAdaptor(0), nullptr);
}

// A Linux device path: the request reaches the device as SG_IO, seen here through the
// seam in place of the ioctl.
TEST_F(Scsi, SgIoRequest) {
    // With the simulated bus gone, the path is opened as a real file and commands go to the ioctl
    // seam. An ordinary temporary file is enough, because the seam answers in place of the device.
    // The descriptor from mkstemp is closed at once, as the test needs just the name.
    SetSimulatedScsiBus(nullptr);
    char path[] = "/tmp/scsi-sg-XXXXXX";
    int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);

    // What the seam gives back for one command, and in ok what ReadData must return for it. The
    // call's result, the device status, the host status and the driver status can each make a read
    // fail on their own.
    struct Answer {
        int result;
        int error;
        unsigned char status;
        unsigned short hostStatus;
        unsigned short driverStatus;
        BOOL ok;
    };
    const Answer answers[] = {
        {0, 0, 0, 0, 0, TRUE},     {0, 0, 0, 0, 0x08, TRUE}, // sense flag alone
        {0, 0, 2, 0, 0x08, FALSE},                           // CHECK CONDITION
        {0, 0, 0x18, 0, 0, FALSE},                           // RESERVATION CONFLICT
        {0, 0, 0, 3, 0, FALSE},                              // the command timed out
        {0, 0, 0, 0, 0x06, FALSE},                           // the driver's time-out
        {-1, EIO, 0, 0, 0, FALSE},                           // the ioctl itself failed
    };
    std::vector<sg_io_hdr_t> seen;
    std::vector<Bytes> cdbs;
    // The seam reads its answer through this pointer, so it must be set before each read or write.
    // It is still null while the handler is created, which therefore must not issue an ioctl.
    const Answer* current = nullptr;
    SetScsiIoctlSeam([&](int, unsigned long request, void* argument) {
        EXPECT_EQ(request, static_cast<unsigned long>(SG_IO));
        auto* header = static_cast<sg_io_hdr_t*>(argument);
        // The header is copied before the answer is written into it, so seen holds the request as
        // it was sent. The command bytes need their own copy because the header merely points to
        // them.
        seen.push_back(*header);
        cdbs.emplace_back(header->cmdp, header->cmdp + header->cmd_len);
        if (current->result != 0) {
            errno = current->error;
            return -1;
        }
        header->status = current->status;
        header->host_status = current->hostStatus;
        header->driver_status = current->driverStatus;
        header->resid = 0;
        // Sense bytes are delivered with a CHECK CONDITION and if the caller's buffer has room for
        // the 8 bytes reported in sb_len_wr.
        if (current->status == 2 && header->mx_sb_len >= 8) {
            header->sbp[0] = 0x70;
            header->sb_len_wr = 8;
        }
        return 0;
    });
    std::unique_ptr<CScsiDevice> device(scsiCreateDeviceHandlerDirect(path));
    ASSERT_TRUE(device);
    BYTE buffer[512] = {};
    for (const Answer& a : answers) {
        current = &a;
        EXPECT_EQ(device->ReadData(0, buffer, sizeof buffer), a.ok)
            << int(a.status) << "/" << a.hostStatus << "/" << a.driverStatus;
    }
    current = &answers[0];
    // 0x10203 is 66051 bytes, far more than the buffer holds. That works here because the seam
    // moves no data, and the length gives three different bytes for the command.
    EXPECT_TRUE(device->WriteData(0, buffer, 0x10203));
    // One request for each call: the failed commands were not sent again, and creating the handler
    // sent nothing.
    ASSERT_EQ(seen.size(), std::size(answers) + 1);
    const sg_io_hdr_t& read = seen[0];
    EXPECT_EQ(read.interface_id, 'S');
    EXPECT_EQ(read.dxfer_direction, SG_DXFER_FROM_DEV);
    EXPECT_EQ(read.cmd_len, 6);
    EXPECT_EQ(read.dxfer_len, 512u);
    EXPECT_EQ(read.dxferp, buffer);
    EXPECT_EQ(read.mx_sb_len, 192);
    EXPECT_EQ(read.timeout, 5000u * 1000);
    // 512 is 0x000200, so the three length bytes are 0, 2, 0.
    EXPECT_EQ(cdbs[0], (Bytes{0x08, 0, 0, 2, 0, 0}));
    EXPECT_EQ(seen.back().dxfer_direction, SG_DXFER_TO_DEV);
    EXPECT_EQ(cdbs.back(), (Bytes{0x0A, 0, 1, 2, 3, 0}));
    device.reset();
    ::unlink(path);
}

// The built-in module: support information, a host adapter inquiry, a command's pending
// answer and its event.
TEST_F(Scsi, BuiltinAspiModule) {
    HMODULE module = LoadLibraryA("WNASPI32.DLL");
    ASSERT_TRUE(module);
    auto entry = [module](const char* name) {
        return reinterpret_cast<void (*)()>(GetProcAddress(module, name));
    };
    auto support = reinterpret_cast<GETASPI32SUPPORTINFO>(entry("GetASPI32SupportInfo"));
    auto send = reinterpret_cast<SENDASPI32COMMAND>(entry("SendASPI32Command"));
    ASSERT_TRUE(support && send);
    // An entry that the module does not offer must come back as null, so that a caller can test
    // for it before using it.
    EXPECT_EQ(GetProcAddress(module, "GetASPI32Buffer"), nullptr);
    // The low byte is the number of adapters, 2, and the high byte the status, SS_COMP.
    EXPECT_EQ(support(), 0x0102u);

    SRB_HAInquiry inquiry = {};
    inquiry.SRB_Cmd = SC_HA_INQUIRY;
    EXPECT_EQ(send(&inquiry), SS_COMP);
    EXPECT_EQ(inquiry.HA_Count, 2);
    // The bytes come from the first adapter: 0 is its alignment mask, 3 its number of targets,
    // stated as 0. Bytes 4 to 7 hold the maximum transfer length, lowest first, so 0x20000 puts a
    // 2 in byte 6.
    EXPECT_EQ(inquiry.HA_Unique[0], 3);
    EXPECT_EQ(inquiry.HA_Unique[3], 0);
    EXPECT_EQ(inquiry.HA_Unique[6], 2); // 0x20000
    inquiry.SRB_HaId = 2;
    EXPECT_EQ(send(&inquiry), SS_INVALID_HA);

    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    SRB_ExecSCSICmd srb = {};
    BYTE sense[1] = {};
    srb.SRB_Cmd = SC_EXEC_SCSI_CMD;
    srb.SRB_HaId = 1;
    srb.SRB_Flags = SRB_DIR_IN | SRB_EVENT_NOTIFY;
    // The unit that answers CHECK CONDITION, so that the request ends in an error with sense data.
    srb.SRB_Target = 5;
    srb.SRB_BufLen = 1;
    srb.SRB_BufPointer = sense;
    srb.SRB_SenseLen = SENSE_LEN;
    srb.SRB_CDBLen = 6;
    srb.SRB_PostProc = event;
    srb.CDBByte[0] = 0x08;
    // SendASPI32Command returns before the command is done. The status fields are meaningful once
    // the event is signalled, and the SRB and its buffer must stay alive until then.
    EXPECT_EQ(send(&srb), SS_PENDING);
    EXPECT_EQ(WaitForSingleObject(event, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(srb.SRB_Status, SS_ERR);
    EXPECT_EQ(srb.SRB_TargStat, SCSISTAT_CHECK_CONDITION);
    EXPECT_EQ(srb.SenseArea[0], 0x70);
    EXPECT_EQ(srb.SenseArea[7], 10);
    CloseHandle(event);
    FreeLibrary(module);

    // With no adapter on the bus, the high byte of the support information carries SS_NO_ADAPTERS
    // instead of SS_COMP.
    SCSI_SIM_BUS empty;
    SetSimulatedScsiBus(&empty);
    EXPECT_EQ(support() >> 8, SS_NO_ADAPTERS);
}

} // namespace
