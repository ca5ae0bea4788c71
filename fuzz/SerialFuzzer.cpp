// Serial settings and ports from outside: the stream record, the registry forms (the
// settings key, the serial map and the hand-configured list, posing as the 95 family)
// and bytes a peer sends down the line.

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "RegistryValues.h"
#include "platform/HostSettings.h"
#include "platform/Registry.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/SerialPort.h"
#include "tavrel/SerialPortConfig.h"

// After the layer's headers: the system's ioctl names are macros that would clash with the
// socket layer's constants of the same names.
#include <pty.h>
#include <unistd.h>

namespace {

int g_master = -1;
int g_slave = -1;

void WriteValues(fuzz::Input& in, const char* path) {
    static const char* const kNames[] = {
        "Port Number",       "Baud Rate", "Parity", "Data Bits", "Stop Bits",
        "Flow Control",      "Count",     "Port 0", "Port 1",    "Port 99999999999",
        "\\Device\\Serial0", "Port 01"};
    static const DWORD kTypes[] = {REG_DWORD, REG_SZ, REG_BINARY, REG_QWORD};
    fuzz::WriteRegistryValues(in, path, kNames, kTypes, 6, 12);
}

// The whole of bytes to the pty master: a loaded machine interrupts a write or takes it in
// parts, and neither is the code under test failing.
void WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            std::abort();
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string registry = fuzz::ScratchFile("registry");
    std::string command = "mkdir -p '" + registry + "'";
    if (std::system(command.c_str()) != 0)
        std::abort();
    SetRegistryFolder(registry.c_str());
    SYSTEM_FACTS facts = GetSystemFacts();
    facts.platformId = VER_PLATFORM_WIN32_WINDOWS;
    SetSystemFacts(&facts);
    char name[256] = {};
    if (openpty(&g_master, &g_slave, name, nullptr, nullptr) != 0)
        std::abort();
    std::map<int, std::string> map = {{1, name}};
    SetComPortMap(&map);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    size_t recordLength = in.Byte() % 40;
    std::string record;
    while (record.size() < recordLength && !in.Empty())
        record += static_cast<char>(in.Byte());
    CSerialPortConfig config;
    fuzz::Guarded([&] {
        CMemoryStream stream(record.data(), static_cast<int>(record.size()));
        config.ReadStream(stream);
    });

    WriteValues(in, "Software\\Fuzz\\Port");
    fuzz::Guarded([&] { config.LoadFromRegistry(HKEY_LOCAL_MACHINE, "Software\\Fuzz\\Port"); });
    WriteValues(in, "Hardware\\DeviceMap\\SerialComm");
    WriteValues(in, "Software\\Brevant\\Hardware Device Map\\Serial Ports");
    fuzz::Guarded([] {
        CArray<int, int> ports;
        CSerialPort::GetPortList(ports);
    });

    // What the peer sends, read back with a read that takes what is there.
    CSerialPort port;
    if (port.OpenPort(1, nullptr)) {
        COMMTIMEOUTS immediate = {MAXDWORD, 0, 0, 0, 0};
        port.SetCommTimeouts(immediate);
        std::string_view peer = in.Rest();
        WriteAll(g_master, peer.substr(0, 512));
        char buffer[600];
        DWORD read = 0;
        port.ReadSynchronous(buffer, sizeof buffer, read);
        FUZZ_CHECK(read <= sizeof buffer);
        port.FlushPort(TRUE, TRUE);
    }
    return 0;
}
