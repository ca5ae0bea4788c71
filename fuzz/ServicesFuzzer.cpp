// The service database as another process may have left it: any values of any type
// under a service's key, read back through the manager's calls.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "RegistryValues.h"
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
    fuzz::WriteRegistryValues(in, kPath, kNames, kTypes, 12, 48);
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
