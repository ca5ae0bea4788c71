// The export server's key as an administrator or another program may have left it: any
// values of any type, the default FTP password among them, read back as the FTP dialog
// does. Without a string value the delivered default holds. Nothing is printed: the
// value is a password.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "RegistryValues.h"
#include "platform/HostSettings.h"
#include "platform/Registry.h"
#include "kolvane/UESProfilePages.h"

namespace {

const char* const kPath = "Software\\Brevant\\Ravlin Unicode Export Server";
const char* const kPassword = "Default FTP Password";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string registry = fuzz::ScratchFile("registry");
    std::string command = "mkdir -p '" + registry + "'";
    if (std::system(command.c_str()) != 0)
        std::abort();
    SetRegistryFolder(registry.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    static const char* const kNames[] = {kPassword, "Extended Mode", "Always Create Fields"};
    static const DWORD kTypes[] = {REG_SZ,        REG_DWORD,    REG_BINARY,
                                   REG_EXPAND_SZ, REG_MULTI_SZ, REG_QWORD};
    fuzz::WriteRegistryValues(in, kPath, kNames, kTypes, 4, 64);
    DWORD type = REG_NONE;
    HKEY key = nullptr;
    bool isString = false;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPath, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        isString =
            RegQueryValueExA(key, kPassword, nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS &&
            type == REG_SZ;
        RegCloseKey(key);
    }
    const CString password = UESDefaultFTPPassword();
    if (!isString && password != "lumbrake")
        std::abort();
    return 0;
}
