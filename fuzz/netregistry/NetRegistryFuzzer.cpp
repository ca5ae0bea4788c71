// Network settings as another program or an older release may have left them in the
// machine hive: any values of any type under a cluster's key and its servers' keys, read
// by the cluster's loader in both of its formats and by the readers of the old client
// settings. A cluster that loads is saved and loaded again: it must come back the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "RegistryValues.h"
#include "kolvane/ClusterInfo.h"
#include "platform/HostSettings.h"
#include "platform/Registry.h"

namespace {

const char* const kClusterPath = "Software\\Fuzz\\Network\\Cluster0";
const char* const kCopyPath = "Software\\Fuzz\\Network\\Copy";

// The hive deletes only keys without subkeys: the servers' keys go first. A loader that
// finds a server missing makes its key, so one beyond the three written can be there.
void DeleteCluster(const char* path) {
    char server[96];
    for (int i = 0; i < 4; ++i) {
        std::snprintf(server, sizeof server, "%s\\Server %d", path, i);
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, server);
    }
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, path);
}

const DWORD kTypes[] = {REG_SZ, REG_DWORD, REG_BINARY, REG_QWORD, REG_MULTI_SZ, REG_EXPAND_SZ};

void WriteValues(fuzz::Input& in) {
    // The cluster key holds the new format's values and the old format's flat list.
    static const char* const kClusterNames[] = {"Cluster Name",
                                                "Server Count",
                                                "Use Proxy Server",
                                                "Proxy Server Name",
                                                "Use Dialup",
                                                "TCP/IP Enabled",
                                                "SPX Enabled",
                                                "TCP/IP Domain",
                                                "Server 1",
                                                "Server 2",
                                                "Server 3",
                                                "TCP/IP Port",
                                                "Primary TCP/IP Port",
                                                "SPX Socket",
                                                "Primary SPX Socket"};
    static const char* const kServerNames[] = {"Name",
                                               "Type",
                                               "TCP/IP Enabled",
                                               "TCP/IP Host Name",
                                               "TCP/IP Port",
                                               "SPX Enabled",
                                               "SPX Socket",
                                               "SPX Host Name",
                                               "Private Net IP Address",
                                               "Use Private Net For DB Connection"};
    DeleteCluster(kClusterPath);
    fuzz::WriteRegistryValues(in, kClusterPath, kClusterNames, kTypes, 12, 40);
    const int servers = in.Byte() % 4;
    char server[96];
    for (int i = 0; i < servers; ++i) {
        std::snprintf(server, sizeof server, "%s\\Server %d", kClusterPath, i);
        fuzz::WriteRegistryValues(in, server, kServerNames, kTypes, 12, 40);
    }
}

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
    WriteValues(in);
    fuzz::Guarded([] {
        CClusterInfo cluster;
        if (!cluster.LoadFromRegistry(kClusterPath).Success())
            return;
        // What loaded is saved under a fresh key and read back the same.
        DeleteCluster(kCopyPath);
        cluster.SaveToRegistry(kCopyPath);
        CClusterInfo again;
        FUZZ_CHECK(again.LoadFromRegistry(kCopyPath).Success());
        FUZZ_CHECK(again.GetClusterName() == cluster.GetClusterName());
        FUZZ_CHECK(again.GetServerCount() == cluster.GetServerCount());
        for (int i = 0; i < cluster.GetServerCount(); ++i)
            FUZZ_CHECK(again.GetServer(i).GetServerName() == cluster.GetServer(i).GetServerName());
    });
    fuzz::Guarded([] {
        CClusterInfo old;
        old.LoadOldClientSettings(HKEY_LOCAL_MACHINE, kClusterPath);
    });
    return 0;
}
