// The service database as another process may have left it: any values of any type
// under a service's key, read back through the manager's calls.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "platform/HostSettings.h"
#include "platform/Registry.h"
#include "platform/Service.h"
#include "tavrel/NTServiceControlMgr.h"

namespace {

const char* const kPath = "System\\CurrentControlSet\\Services\\Fuzz";

// Writes the values: each record is a name selector, a type selector, a length and the
// bytes.
void WriteValues(fuzz::Input& in) {
    static const char* const kNames[] = {
        "Status",    "ProcessId",       "ProcessStart", "ControlsHandled", "DeleteFlag", "Start",
        "ImagePath", "DependOnService", "Type",         "DisplayName"};
    static const DWORD kTypes[] = {REG_BINARY, REG_DWORD, REG_QWORD, REG_SZ, REG_MULTI_SZ};
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kPath);
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kPath, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return;
    for (int i = 0; i < 12 && !in.Empty(); ++i) {
        const char* name = kNames[in.Byte() % std::size(kNames)];
        DWORD type = kTypes[in.Byte() % std::size(kTypes)];
        size_t length = in.Byte() % 48;
        std::string bytes;
        while (bytes.size() < length && !in.Empty())
            bytes += static_cast<char>(in.Byte());
        RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                       static_cast<DWORD>(bytes.size()));
    }
    RegCloseKey(key);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string registry = fuzz::ScratchFile("registry");
    std::string command = "mkdir -p '" + registry + "'";
    if (std::system(command.c_str()) != 0)
        std::abort();
    SetRegistryFolder(registry.c_str());
    SetAdministratorsCheck([]() -> BOOL { return TRUE; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    WriteValues(in);
    CNTServiceControlMgr manager;
    if (!manager.OpenLocal(SC_MANAGER_ALL_ACCESS))
        return 0;
    SERVICE_STATUS status = {};
    manager.QueryServiceStatus("Fuzz", status);
    manager.ServiceExists("Fuzz");
    manager.DisableService("Fuzz");
    manager.DeleteService("Fuzz");
    return 0;
}
