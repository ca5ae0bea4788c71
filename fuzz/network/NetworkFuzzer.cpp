// Arbitrary bytes as a cluster packet. A packet that decodes is packed, decoded and packed
// again: both packets must be the same bytes (the first one already drops what does not
// travel, such as text the ANSI code page cannot hold).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "FuzzSupport.h"
#include "kolvane/ClusterInfo.h"
#include "tavrel/SafeAlloc.h"

namespace {

bool Decode(CClusterInfo& cluster, const void* data, size_t size) {
    try {
        cluster.DecodePacketData(const_cast<void*>(data), size);
        return true;
    } catch (CException* e) {
        e->Delete();
        return false;
    }
}

void CheckPacketRoundTrip(const CClusterInfo& cluster) {
    unsigned char* first = nullptr;
    unsigned long firstSize = 0;
    cluster.CreatePacketData(first, firstSize);
    CClusterInfo again;
    FUZZ_CHECK(Decode(again, first, firstSize));
    FUZZ_CHECK(again.GetServerCount() == cluster.GetServerCount());
    unsigned char* second = nullptr;
    unsigned long secondSize = 0;
    again.CreatePacketData(second, secondSize);
    FUZZ_CHECK(secondSize == firstSize);
    FUZZ_CHECK(std::memcmp(first, second, firstSize) == 0);
    safe_free(first);
    safe_free(second);

    CNetServerInfo a, b;
    cluster.GetDatabasePair(a, b);
    cluster.GetProxyServer(a);
    for (int i = 0; i < cluster.GetServerCount(); ++i) {
        CNetServerInfo server = cluster.GetServer(i);
        sockaddr_in address;
        server.GetPrivateNetAddr(address);
        server.GetTypeName();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CClusterInfo cluster;
    if (Decode(cluster, data, size))
        CheckPacketRoundTrip(cluster);
    return 0;
}
