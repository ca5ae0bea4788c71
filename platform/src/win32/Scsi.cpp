/*
 * Answers SCSI requests made through DeviceIoControl, either from a simulated bus held in memory
 * or from Linux, where units are found in sysfs and commands go out with the sg driver's SG_IO.
 * OpenScsiByName turns a name into a handle object that holds just numbers, and DeviceIoControl
 * picks the path by that object's type. PassThrough checks the caller's record, then uses
 * ExecuteScsi for an address or ExecuteScsiOnDevice for an open descriptor. One non-recursive
 * mutex guards the simulated bus, the recorder and the ioctl seam, so it must be released before a
 * call that takes it again, such as ScsiAdapters.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <tuple>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Comm.h"
#include "platform/File.h"
#include "platform/HostSettings.h"
#include "platform/LastError.h"
#include "platform/Scsi.h"
#include "platform/Sync.h"
#include "win32/DeviceObject.h"
#include "win32/FileObject.h"
#include "win32/LastErrorInternal.h"
#include "win32/ScsiUnits.h"

// After the layer's headers: the system's ioctl names are macros that would clash with
// the socket layer's constants of the same names.
#include <dirent.h>
#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

std::mutex g_lock; // guards everything below
// While this holds a value it replaces the sysfs units entirely. It is a private copy, and
// simulated WRITE commands change it in place.
std::optional<SCSI_SIM_BUS> g_simulated;
ScsiCommandRecorder g_recorder;
ScsiIoctlSeam g_seam;

constexpr BYTE kGood = SCSISTAT_GOOD;
// The sense length in sg's header is a single byte, so 255 is the largest buffer that can be
// announced.
constexpr DWORD kMaxSense = 255;

// Called before the address is looked up, so a command for an absent unit is recorded too.
// Commands sent straight through ExecuteScsiOnDevice do not pass here.
void Record(int adapter, int bus, int target, int lun, const CScsiRequest& request) {
    // The recorder is copied under the lock and called after its release, so it may itself call
    // functions that take g_lock without deadlocking.
    ScsiCommandRecorder recorder;
    {
        std::lock_guard hold(g_lock);
        recorder = g_recorder;
    }
    if (!recorder)
        return;
    SCSI_COMMAND command;
    command.adapter = adapter;
    command.bus = bus;
    command.target = target;
    command.lun = lun;
    command.cdb.assign(request.cdb, request.cdb + request.cdbLength);
    command.direction = request.direction;
    command.length = request.length;
    command.timeout = request.timeout;
    // The outgoing bytes are copied, so the recorded command stays valid after the caller's buffer
    // is reused. For other directions sent stays empty.
    if (request.direction == SCSI_IOCTL_DATA_OUT && request.data)
        command.sent.assign(static_cast<const BYTE*>(request.data),
                            static_cast<const BYTE*>(request.data) + request.length);
    recorder(command);
}

// ---- The units found through sysfs

std::string ReadText(const std::string& path) {
    // A missing or unreadable file gives an empty string, which callers treat as "no such
    // attribute".
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!text.empty() && (text.back() == '\n' || text.back() == 0))
        text.pop_back();
    return text;
}

// Gives nothing for an empty, non-numeric, negative or overflowing value. Text after the digits is
// ignored, so "128 KB" would read as 128.
std::optional<long> ReadNumber(const std::string& path) {
    std::string text = ReadText(path);
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    // strtol reports overflow through errno but does not clear it on success, so a stale value
    // would otherwise reject a good number.
    errno = 0;
    long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || value < 0)
        return std::nullopt;
    return value;
}

// The inquiry bytes the kernel keeps, or the standard 36 put together from the unit's
// attributes when it keeps none.
std::vector<BYTE> UnitInquiry(const std::string& device) {
    std::string raw;
    {
        std::ifstream in(device + "/inquiry", std::ios::binary);
        raw.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (raw.size() >= 36)
        return std::vector<BYTE>(raw.begin(), raw.begin() + 36);
    // Filling with spaces first leaves short vendor, model and revision texts padded the way
    // inquiry data expects.
    std::vector<BYTE> bytes(36, ' ');
    // The device type is the low five bits of byte 0; 0x1F, the code for an unknown type, stands
    // in when the attribute cannot be read.
    bytes[0] = static_cast<BYTE>(ReadNumber(device + "/type").value_or(0x1F) & 0x1F);
    bytes[1] = 0;
    bytes[2] = 5;
    bytes[3] = 2;
    // The additional length counts the bytes after this one: 36 in all, less the 5 up to and
    // including byte 4, is 31.
    bytes[4] = 31;
    bytes[5] = bytes[6] = bytes[7] = 0;
    auto put = [&bytes](const std::string& text, size_t at, size_t width) {
        for (size_t i = 0; i < width && i < text.size(); ++i)
            bytes[at + i] = static_cast<BYTE>(text[i]);
    };
    put(ReadText(device + "/vendor"), 8, 8);
    put(ReadText(device + "/model"), 16, 16);
    put(ReadText(device + "/rev"), 32, 4);
    return bytes;
}

// Works in two passes: the hosts first, then the sg devices, which are attached to hosts already
// found. A host without units is still listed. An adapter's number is its position in the result,
// not its host number: with host0 and host2 present, host2 becomes adapter 1.
std::vector<CScsiAdapterFacts> LinuxAdapters() {
    std::map<int, CScsiAdapterFacts> hosts;
    if (DIR* dir = ::opendir("/sys/class/scsi_host")) {
        while (dirent* entry = ::readdir(dir)) {
            int host = 0;
            char rest = 0;
            // The extra %c catches trailing characters: "host3" converts one field and is taken,
            // "host3x" converts two and is skipped.
            if (std::sscanf(entry->d_name, "host%d%c", &host, &rest) != 1 || host < 0)
                continue;
            CScsiAdapterFacts facts;
            std::string base = std::string("/sys/class/scsi_host/") + entry->d_name;
            if (auto pages = ReadNumber(base + "/sg_tablesize"); pages && *pages > 0)
                facts.maximumPhysicalPages = static_cast<DWORD>(std::min<long>(*pages, 0xFFFF));
            // The cap keeps the byte count within a DWORD: 0x7FFFFF sectors of 512 bytes make
            // 0xFFFFFE00. Without a usable attribute the structure's default stays.
            if (auto sectors = ReadNumber(base + "/max_sectors"); sectors && *sectors > 0)
                facts.maximumTransferLength =
                    static_cast<DWORD>(std::min<long>(*sectors, 0x7FFFFF) * 512);
            hosts[host] = facts;
        }
        ::closedir(dir);
    }
    if (DIR* dir = ::opendir("/sys/class/scsi_generic")) {
        while (dirent* entry = ::readdir(dir)) {
            if (std::strncmp(entry->d_name, "sg", 2) != 0)
                continue;
            std::string device =
                std::string("/sys/class/scsi_generic/") + entry->d_name + "/device";
            char target[PATH_MAX];
            // readlink writes no terminator, so one byte is held back for the zero added below.
            ssize_t length = ::readlink(device.c_str(), target, sizeof target - 1);
            if (length <= 0)
                continue;
            target[length] = 0;
            // The link's last component is the unit's address as host:channel:id:lun, for example
            // "2:0:1:0".
            const char* name = std::strrchr(target, '/');
            name = name ? name + 1 : target;
            int host = 0, channel = 0, id = 0, lun = 0;
            if (std::sscanf(name, "%d:%d:%d:%d", &host, &channel, &id, &lun) != 4)
                continue;
            auto found = hosts.find(host);
            // The address fields of a pass-through record are single bytes, so a unit with a
            // larger number could not be addressed and is left out.
            if (found == hosts.end() || channel < 0 || channel > 255 || id < 0 || id > 255 ||
                lun < 0 || lun > 255)
                continue;
            CScsiUnitFacts unit;
            unit.bus = channel;
            unit.target = id;
            unit.lun = lun;
            unit.inquiry = UnitInquiry(device);
            // A disk, CD-ROM or tape driver bound to the unit holds it; sg binds no driver.
            unit.claimed = ::access((device + "/driver").c_str(), F_OK) == 0;
            unit.device = std::string("/dev/") + entry->d_name;
            CScsiAdapterFacts& facts = found->second;
            // Both values only grow from their defaults: a unit on channel 1 raises buses to 2,
            // while id 3 leaves targets at 8.
            facts.buses = std::max(facts.buses, channel + 1);
            facts.targets = std::max(facts.targets, std::min(id + 1, 255));
            facts.units.push_back(std::move(unit));
        }
        ::closedir(dir);
    }
    std::vector<CScsiAdapterFacts> adapters;
    for (auto& [host, facts] : hosts) {
        // readdir promises no order, so sorting by address makes the unit list repeatable. The map
        // has already put the hosts in ascending order.
        std::sort(facts.units.begin(), facts.units.end(), [](const auto& a, const auto& b) {
            return std::tie(a.bus, a.target, a.lun) < std::tie(b.bus, b.target, b.lun);
        });
        adapters.push_back(std::move(facts));
    }
    return adapters;
}

// Leaves each unit's device empty, since there is no /dev node behind it; ExecuteScsi treats an
// empty device as nothing to open.
CScsiAdapterFacts FromSimulated(const SCSI_SIM_ADAPTER& sim) {
    CScsiAdapterFacts facts;
    facts.buses = sim.buses;
    facts.targets = sim.targets;
    facts.maximumTransferLength = sim.maximumTransferLength;
    facts.maximumPhysicalPages = sim.maximumPhysicalPages;
    facts.alignmentMask = sim.alignmentMask;
    facts.capabilitiesFail = sim.capabilitiesFail;
    facts.rawInquiryData = sim.rawInquiryData;
    for (const SCSI_SIM_UNIT& u : sim.units) {
        CScsiUnitFacts unit;
        unit.bus = u.bus;
        unit.target = u.target;
        unit.lun = u.lun;
        unit.inquiry = u.inquiry;
        unit.claimed = u.claimed;
        facts.units.push_back(std::move(unit));
    }
    return facts;
}

// Call with g_lock held, and drop the pointer before releasing it: SetSimulatedScsiBus may replace
// the whole bus as soon as the lock is free.
SCSI_SIM_UNIT* SimulatedUnit(int adapter, int bus, int target, int lun) {
    if (!g_simulated || adapter < 0 || static_cast<size_t>(adapter) >= g_simulated->adapters.size())
        return nullptr;
    for (SCSI_SIM_UNIT& u : g_simulated->adapters[static_cast<size_t>(adapter)].units)
        if (u.bus == bus && u.target == target && u.lun == lun)
            return &u;
    return nullptr;
}

// A simulated unit's answer; called with the lock held.
void AnswerSimulated(SCSI_SIM_UNIT& unit, const CScsiRequest& request, CScsiAnswer& answer) {
    // A unit set to any status but GOOD answers every command with that status and as much of its
    // sense as the caller has room for. No data moves, and the opcode is not looked at.
    answer.status = unit.status;
    if (unit.status != kGood) {
        answer.sense.assign(unit.sense.begin(),
                            unit.sense.begin() +
                                std::min<size_t>(unit.sense.size(), request.senseRoom));
        return;
    }
    BYTE* data = static_cast<BYTE*>(request.data);
    switch (request.cdb[0]) {
        case 0x12: // INQUIRY
            if (request.direction == SCSI_IOCTL_DATA_IN && data) {
                // Byte 4 of the command is the allocation length. The smallest limit wins: with 96
                // allowed, a 64-byte buffer and 36 inquiry bytes, 36 are moved.
                size_t room = request.cdbLength > 4 ? request.cdb[4] : 0;
                size_t count =
                    std::min({room, static_cast<size_t>(request.length), unit.inquiry.size()});
                if (count > 0)
                    std::memcpy(data, unit.inquiry.data(), count);
                answer.moved = static_cast<DWORD>(count);
            }
            break;
        case 0x08: // READ
            if (request.direction == SCSI_IOCTL_DATA_IN && data) {
                // Reading starts at the beginning of the unit's data whatever the command block
                // says. What the data cannot fill is zeroed and still counted as moved: 100 stored
                // bytes answer a 512-byte read with 412 zeros behind them.
                size_t count = std::min<size_t>(request.length, unit.data.size());
                if (count > 0)
                    std::memcpy(data, unit.data.data(), count);
                std::memset(data + count, 0, request.length - count);
                answer.moved = request.length;
            }
            break;
        case 0x0A: // WRITE
            if (request.direction == SCSI_IOCTL_DATA_OUT && data) {
                // The store grows to fit but does not shrink, so a shorter write replaces the
                // front and leaves the older tail in place.
                if (unit.data.size() < request.length)
                    unit.data.resize(request.length);
                if (request.length > 0)
                    std::memcpy(unit.data.data(), data, request.length);
                answer.moved = request.length;
            }
            break;
        // Other opcodes succeed with GOOD status and nothing moved.
        default:
            break;
    }
}

// The seam is copied out so that neither it nor a real ioctl, which can block until the command
// times out, runs under g_lock. A seam that returns non-zero has to set errno, because the caller
// turns it into the last error.
int IoctlThroughSeam(int fd, unsigned long request, void* argument) {
    ScsiIoctlSeam seam;
    {
        std::lock_guard hold(g_lock);
        seam = g_seam;
    }
    return seam ? seam(fd, request, argument) : ::ioctl(fd, request, argument);
}

// ---- Handles

class CScsiAdapterObject final : public CDeviceObject {
public:
    // Holds a position in the adapter list rather than an open device. The list is built anew for
    // each request, so the number must be checked against it every time.
    explicit CScsiAdapterObject(int index) : m_index(index) {}
    const int m_index;
};

// A simulated unit opened by its path.
class CScsiUnitObject final : public CDeviceObject {
public:
    // Keeps the address instead of a pointer to the unit, so the handle stays harmless when the
    // simulated bus is replaced; the next command looks the address up again.
    CScsiUnitObject(int adapter, int bus, int target, int lun)
        : m_adapter(adapter), m_bus(bus), m_target(target), m_lun(lun) {}
    const int m_adapter, m_bus, m_target, m_lun;
};

// "\\.\ScsiN:": N, or -1 for any other name.
int AdapterNumber(const char* name) {
    static const char kPrefix[] = "\\\\.\\scsi";
    size_t length = sizeof kPrefix - 1;
    if (!name || std::strlen(name) <= length)
        return -1;
    // Only the name is lowered, so kPrefix itself must stay in lower case.
    for (size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != kPrefix[i])
            return -1;
    const char* at = name + length;
    long number = 0;
    const char* digits = at;
    while (*at >= '0' && *at <= '9') {
        number = number * 10 + (*at - '0');
        // Checking after each digit stops long input before the number can overflow: 255 is
        // accepted, 256 gives -1.
        if (number > 255)
            return -1;
        ++at;
    }
    // Needs at least one digit, then a colon and the end of the string, so both "\\.\Scsi:" and
    // "\\.\Scsi1:x" are refused.
    if (at == digits || at[0] != ':' || at[1] != 0)
        return -1;
    return static_cast<int>(number);
}

// The bytes of the inquiry-data request.
std::vector<BYTE> InquiryData(const CScsiAdapterFacts& facts) {
    if (!facts.rawInquiryData.empty())
        return facts.rawInquiryData;
    int buses = std::clamp(facts.buses, 1, 255);
    std::vector<BYTE> out(4 + 8 * static_cast<size_t>(buses), 0);
    out[0] = static_cast<BYTE>(buses);
    // Writes the low byte first and one byte at a time, so neither the alignment of the offset nor
    // the host's byte order matters.
    auto put32 = [&out](size_t at, DWORD value) {
        for (int i = 0; i < 4; ++i)
            out[at + static_cast<size_t>(i)] = static_cast<BYTE>(value >> (8 * i));
    };
    for (int bus = 0; bus < buses; ++bus) {
        size_t entry = 4 + 8 * static_cast<size_t>(bus);
        out[entry + 1] = 7; // the initiator's own id
        // Zero can mean "no record yet" because the header and bus entries occupy the start, so no
        // record has offset 0.
        size_t previous = 0;
        int count = 0;
        for (const CScsiUnitFacts& unit : facts.units) {
            if (unit.bus != bus)
                continue;
            // Each record starts on a 4-byte boundary: if one ends at offset 61, three zeros
            // follow and the next begins at 64.
            while (out.size() % 4 != 0)
                out.push_back(0);
            // Positions are kept as offsets, not pointers, because resize may move the buffer.
            size_t at = out.size();
            out.resize(at + SCSI_INQUIRY_RECORD_HEADER + unit.inquiry.size(), 0);
            out[at] = static_cast<BYTE>(unit.bus);
            out[at + 1] = static_cast<BYTE>(unit.target);
            out[at + 2] = static_cast<BYTE>(unit.lun);
            out[at + 3] = unit.claimed ? 1 : 0;
            put32(at + 4, static_cast<DWORD>(unit.inquiry.size()));
            std::copy(unit.inquiry.begin(), unit.inquiry.end(),
                      out.begin() + static_cast<std::ptrdiff_t>(at + SCSI_INQUIRY_RECORD_HEADER));
            // Links the record into its bus's chain: the first goes into the bus entry, later ones
            // into the record before. The last record's link keeps the zero it was created with,
            // which ends the chain.
            if (previous)
                put32(previous + 8, static_cast<DWORD>(at));
            else
                put32(entry + 4, static_cast<DWORD>(at));
            previous = at;
            ++count;
        }
        out[entry] = static_cast<BYTE>(std::min(count, 255));
    }
    return out;
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// The pass-through request, for the unit at the address or (fd >= 0) the open device.
BOOL PassThrough(int fd, int adapter, const SCSI_PASS_THROUGH_DIRECT* in, DWORD inSize, LPVOID out,
                 DWORD outSize, LPDWORD returned) {
    if (!in || inSize < sizeof(SCSI_PASS_THROUGH_DIRECT) || !out ||
        outSize < sizeof(SCSI_PASS_THROUGH_DIRECT))
        return Fail(ERROR_INVALID_PARAMETER);
    SCSI_PASS_THROUGH_DIRECT record;
    // Works on a copy, so the caller's input need not be aligned and may be the same buffer as
    // out.
    std::memcpy(&record, in, sizeof record);
    if (record.Length != sizeof record || record.CdbLength == 0 || record.CdbLength > 16 ||
        record.DataIn > SCSI_IOCTL_DATA_UNSPECIFIED ||
        (record.DataTransferLength > 0 && !record.DataBuffer))
        return Fail(ERROR_INVALID_PARAMETER);
    // The sense offset counts from the start of the output buffer. It must lie past the record, or
    // the sense bytes would overwrite it, and the sum is taken in 64 bits so that a huge offset
    // cannot wrap around and pass.
    if (record.SenseInfoLength > 0 &&
        (record.SenseInfoOffset < sizeof record ||
         static_cast<ULONGLONG>(record.SenseInfoOffset) + record.SenseInfoLength > outSize))
        return Fail(ERROR_INVALID_PARAMETER);
    CScsiRequest request;
    // Points into the local record, which therefore has to outlive the execute call.
    request.cdb = record.Cdb;
    request.cdbLength = record.CdbLength;
    request.direction = record.DataIn;
    request.data = record.DataBuffer;
    request.length = record.DataTransferLength;
    request.timeout = record.TimeOutValue;
    request.senseRoom = record.SenseInfoLength;
    CScsiAnswer answer;
    bool reached =
        fd >= 0 ? ExecuteScsiOnDevice(fd, request, answer)
                : ExecuteScsi(adapter, record.PathId, record.TargetId, record.Lun, request, answer);
    if (!reached)
        return FALSE;
    // The requested room is still needed here, so it is read before the field is overwritten with
    // the length actually returned.
    size_t sense = std::min<size_t>(answer.sense.size(), record.SenseInfoLength);
    record.ScsiStatus = answer.status;
    record.SenseInfoLength = static_cast<BYTE>(sense);
    record.DataTransferLength = answer.moved;
    BYTE* bytes = static_cast<BYTE*>(out);
    std::memmove(bytes, &record, sizeof record);
    if (sense)
        std::memcpy(bytes + record.SenseInfoOffset, answer.sense.data(), sense);
    // Counts up to the end of the sense data, including any gap between it and the record; without
    // sense just the record is counted.
    if (returned)
        *returned = static_cast<DWORD>(
            sense ? std::max<size_t>(sizeof record, record.SenseInfoOffset + sense)
                  : sizeof record);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL AdapterControl(const CScsiAdapterObject& adapter, DWORD code, LPVOID in, DWORD inSize,
                    LPVOID out, DWORD outSize, LPDWORD returned) {
    // Handled before the adapter list is built, because ExecuteScsi does its own lookup by
    // address.
    if (code == IOCTL_SCSI_PASS_THROUGH_DIRECT)
        return PassThrough(-1, adapter.m_index, static_cast<const SCSI_PASS_THROUGH_DIRECT*>(in),
                           inSize, out, outSize, returned);
    std::vector<CScsiAdapterFacts> adapters = ScsiAdapters();
    if (static_cast<size_t>(adapter.m_index) >= adapters.size())
        return Fail(ERROR_GEN_FAILURE); // gone since it was opened
    const CScsiAdapterFacts& facts = adapters[static_cast<size_t>(adapter.m_index)];
    if (code == IOCTL_SCSI_GET_CAPABILITIES) {
        if (facts.capabilitiesFail)
            return Fail(ERROR_GEN_FAILURE);
        if (!out || outSize < sizeof(IO_SCSI_CAPABILITIES))
            return Fail(ERROR_INSUFFICIENT_BUFFER);
        IO_SCSI_CAPABILITIES caps = {};
        caps.Length = sizeof caps;
        caps.MaximumTransferLength = facts.maximumTransferLength;
        caps.MaximumPhysicalPages = facts.maximumPhysicalPages;
        caps.AlignmentMask = facts.alignmentMask;
        std::memcpy(out, &caps, sizeof caps);
        if (returned)
            *returned = sizeof caps;
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    if (code == IOCTL_SCSI_GET_INQUIRY_DATA) {
        std::vector<BYTE> bytes = InquiryData(facts);
        // The data is delivered whole or not at all; a short buffer gets an error and the returned
        // count stays 0.
        if (!out || outSize < bytes.size())
            return Fail(ERROR_INSUFFICIENT_BUFFER);
        std::memcpy(out, bytes.data(), bytes.size());
        if (returned)
            *returned = static_cast<DWORD>(bytes.size());
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    return Fail(ERROR_INVALID_FUNCTION);
}

} // namespace

// Takes g_lock, so it must not be called with the lock held. It builds a fresh snapshot each time,
// and the sysfs scan runs after the lock is released.
std::vector<CScsiAdapterFacts> ScsiAdapters() {
    {
        std::lock_guard hold(g_lock);
        if (g_simulated) {
            std::vector<CScsiAdapterFacts> adapters;
            for (const SCSI_SIM_ADAPTER& sim : g_simulated->adapters)
                adapters.push_back(FromSimulated(sim));
            return adapters;
        }
    }
    return LinuxAdapters();
}

// Needs a command block of at most 16 bytes, the size of the local copy, which PassThrough ensures
// for its callers. Does not take the simulated bus into account.
bool ExecuteScsiOnDevice(int fd, const CScsiRequest& request, CScsiAnswer& answer) {
    sg_io_hdr_t header = {};
    header.interface_id = 'S';
    // A length of zero means no transfer whatever direction was asked for. A length with an
    // unspecified direction is refused below, as sg would not know which way to move the bytes.
    header.dxfer_direction = request.length == 0                        ? SG_DXFER_NONE
                             : request.direction == SCSI_IOCTL_DATA_IN  ? SG_DXFER_FROM_DEV
                             : request.direction == SCSI_IOCTL_DATA_OUT ? SG_DXFER_TO_DEV
                                                                        : SG_DXFER_NONE;
    if (header.dxfer_direction == SG_DXFER_NONE && request.length != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    BYTE cdb[16] = {};
    std::memcpy(cdb, request.cdb, static_cast<size_t>(request.cdbLength));
    BYTE sense[kMaxSense] = {};
    header.cmd_len = static_cast<unsigned char>(request.cdbLength);
    header.mx_sb_len = static_cast<unsigned char>(std::min<DWORD>(request.senseRoom, kMaxSense));
    header.dxfer_len = request.length;
    header.dxferp = request.data;
    header.cmdp = cdb;
    header.sbp = sense;
    // Seconds become milliseconds in 64 bits and are then capped: 5,000,000 s would be
    // 5,000,000,000 ms, more than an unsigned int holds.
    header.timeout = static_cast<unsigned>(
        std::min<ULONGLONG>(static_cast<ULONGLONG>(request.timeout) * 1000, UINT_MAX));
    if (IoctlThroughSeam(fd, SG_IO, &header) != 0) {
        SetLastError(Win32ErrorFromErrno(errno));
        return false;
    }
    // The host adapter or the driver lost the command (time-out, no connection); a unit's
    // own answer, CHECK CONDITION included, comes with the driver's sense flag only.
    constexpr unsigned kDriverSense = 0x08;
    // Looks at the low four bits less the sense flag: 0x08 alone leaves 0 and passes, 0x06 stays
    // non-zero and fails.
    if (header.host_status != 0 || (header.driver_status & ~kDriverSense & 0x0F) != 0) {
        SetLastError(ERROR_GEN_FAILURE);
        return false;
    }
    answer.status = header.status;
    answer.sense.assign(sense, sense + std::min<unsigned>(header.sb_len_wr, header.mx_sb_len));
    // resid is the part not transferred: of 512 bytes with a resid of 100, 412 moved. The clamp
    // keeps an odd value from the driver from making moved wrap or exceed the length.
    int resid =
        std::clamp(header.resid, 0, static_cast<int>(std::min<DWORD>(request.length, INT_MAX)));
    answer.moved = request.length - static_cast<DWORD>(resid);
    return true;
}

bool ExecuteScsi(int adapter, int bus, int target, int lun, const CScsiRequest& request,
                 CScsiAnswer& answer) {
    Record(adapter, bus, target, lun, request);
    {
        // Lookup and answer share one hold of the lock, so the unit cannot vanish between them.
        // The block ends before ScsiAdapters below, which locks again.
        std::lock_guard hold(g_lock);
        if (g_simulated) {
            SCSI_SIM_UNIT* unit = SimulatedUnit(adapter, bus, target, lun);
            if (!unit) {
                SetLastError(ERROR_GEN_FAILURE); // selection time-out: nobody there
                return false;
            }
            AnswerSimulated(*unit, request, answer);
            return true;
        }
    }
    std::vector<CScsiAdapterFacts> adapters = ScsiAdapters();
    std::string device;
    // The adapter number is resolved anew for every command, so it follows the current order of
    // the hosts.
    if (adapter >= 0 && static_cast<size_t>(adapter) < adapters.size())
        for (const CScsiUnitFacts& unit : adapters[static_cast<size_t>(adapter)].units)
            if (unit.bus == bus && unit.target == target && unit.lun == lun)
                device = unit.device;
    if (device.empty()) {
        SetLastError(ERROR_GEN_FAILURE);
        return false;
    }
    int fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(Win32ErrorFromErrno(errno));
        return false;
    }
    bool reached = ExecuteScsiOnDevice(fd, request, answer);
    // Saved across close so that the caller sees the outcome of the command.
    DWORD error = GetLastError();
    ::close(fd);
    SetLastError(error);
    return reached;
}

bool OpenScsiByName(const char* name, DWORD access, DWORD share, DWORD disposition,
                    HANDLE& result) {
    int number = AdapterNumber(name);
    int adapter = -1;
    const SCSI_SIM_UNIT* unit = nullptr;
    // Any other name may still be a simulated unit's path. Returning false leaves result and the
    // last error untouched and tells the caller that the name does not belong to this layer;
    // access and disposition are not checked for such a path.
    if (number < 0) {
        std::lock_guard hold(g_lock);
        if (!g_simulated || !name || !*name)
            return false;
        for (size_t a = 0; a < g_simulated->adapters.size() && !unit; ++a)
            for (const SCSI_SIM_UNIT& u : g_simulated->adapters[a].units)
                if (u.path == name) {
                    unit = &u;
                    adapter = static_cast<int>(a);
                    break;
                }
        if (!unit)
            return false;
        // Done under the lock because unit points into the simulated bus.
        result = RegisterKernelObject(
            std::make_shared<CScsiUnitObject>(adapter, unit->bus, unit->target, unit->lun));
        SetLastError(ERROR_SUCCESS);
        return true;
    }
    // From here on the name is an adapter's, so the function returns true even on failure, and the
    // invalid handle together with the last error reports it.
    result = INVALID_HANDLE_VALUE;
    (void)share;
    if (disposition != OPEN_EXISTING || (access & (GENERIC_READ | GENERIC_WRITE)) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return true;
    }
    if (static_cast<size_t>(number) >= ScsiAdapters().size()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return true;
    }
    result = RegisterKernelObject(std::make_shared<CScsiAdapterObject>(number));
    SetLastError(ERROR_SUCCESS);
    return true;
}

BOOL DeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                     LPDWORD returned, LPOVERLAPPED overlapped) {
    std::shared_ptr<CKernelObject> object = LookupKernelObject(device);
    if (!object)
        return FALSE;
    if (returned)
        *returned = 0;
    BOOL ok = FALSE;
    DWORD done = 0;
    // The object's type decides what is allowed: an adapter takes all the codes that
    // AdapterControl knows, a simulated unit or a file takes pass-through alone.
    if (auto adapter = std::dynamic_pointer_cast<CScsiAdapterObject>(object)) {
        ok = AdapterControl(*adapter, code, in, inSize, out, outSize, &done);
    } else if (code != IOCTL_SCSI_PASS_THROUGH_DIRECT) {
        ok = Fail(ERROR_INVALID_FUNCTION);
    } else if (auto unit = std::dynamic_pointer_cast<CScsiUnitObject>(object)) {
        // The unit opened by its path answers whatever address the record names.
        SCSI_PASS_THROUGH_DIRECT record = {};
        if (in && inSize >= sizeof record) {
            std::memcpy(&record, in, sizeof record);
            record.PathId = static_cast<BYTE>(unit->m_bus);
            record.TargetId = static_cast<BYTE>(unit->m_target);
            record.Lun = static_cast<BYTE>(unit->m_lun);
            ok = PassThrough(-1, unit->m_adapter, &record, sizeof record, out, outSize, &done);
        } else {
            ok = Fail(ERROR_INVALID_PARAMETER);
        }
    } else if (auto file = std::dynamic_pointer_cast<CFileObject>(object)) {
        // The descriptor already names the device, so the address in the record is not used and
        // the command does not go through ExecuteScsi.
        ok = PassThrough(file->m_fd, -1, static_cast<const SCSI_PASS_THROUGH_DIRECT*>(in), inSize,
                         out, outSize, &done);
    } else {
        ok = Fail(ERROR_INVALID_FUNCTION);
    }
    if (returned)
        *returned = done;
    // The request has already finished, so the result is stored at once, before the event wakes a
    // waiter. The event is set on failure as well.
    if (overlapped) {
        DWORD error = ok ? 0 : GetLastError();
        overlapped->Internal = error;
        overlapped->InternalHigh = done;
        if (overlapped->hEvent)
            SetEvent(overlapped->hEvent);
        // Set again after SetEvent, so that the caller reads this request's result.
        SetLastError(error);
    }
    return ok;
}

// Copies the bus, so later changes to the caller's structure have no effect; null goes back to the
// units in sysfs.
void SetSimulatedScsiBus(const SCSI_SIM_BUS* bus) {
    std::lock_guard hold(g_lock);
    if (bus)
        g_simulated = *bus;
    else
        g_simulated.reset();
}

// Returns a copy of what a simulated unit now stores, including earlier WRITE commands; an unknown
// address gives an empty vector, just like a unit without data.
std::vector<BYTE> GetSimulatedScsiData(int adapter, int bus, int target, int lun) {
    std::lock_guard hold(g_lock);
    SCSI_SIM_UNIT* unit = SimulatedUnit(adapter, bus, target, lun);
    return unit ? unit->data : std::vector<BYTE>();
}

// Returns the previous recorder so that a caller can put it back; an empty one turns recording
// off. A command already under way may still call the old one, as Record works on a copy.
ScsiCommandRecorder SetScsiCommandRecorder(ScsiCommandRecorder recorder) {
    std::lock_guard hold(g_lock);
    std::swap(g_recorder, recorder);
    return recorder;
}

ScsiIoctlSeam SetScsiIoctlSeam(ScsiIoctlSeam seam) {
    std::lock_guard hold(g_lock);
    std::swap(g_seam, seam);
    return seam;
}
