// Arbitrary bytes as a cluster packet and as a banner record. A packet that decodes is
// packed, decoded and packed again: both packets must be the same bytes (the first one
// already drops what does not travel, such as text the ANSI code page cannot hold). The
// banner, whether its record read or not, is measured and drawn on a recording context;
// a record that reads is written, read and written again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "kolvane/BannerData.h"
#include "kolvane/ClusterInfo.h"
#include "kolvane/FieldStore.h"
#include "kolvane/TextColourTable.h"
#include "platform/Dc.h"
#include "platform/HostSettings.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/SafeAlloc.h"
#include "tavrel/UnicodeManager.h"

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

bool ReadBanner(CBannerData& banner, const void* data, size_t size) {
    CMemoryStream stream(data, static_cast<int>(size));
    try {
        banner.ReadStream(stream);
        return true;
    } catch (CException* e) {
        e->Delete();
        return false;
    }
}

// A recording context, the installed faces of our choosing, a story and a colour table.
struct Setup {
    Setup() {
        SetRegistryFolder(fuzz::Scratch().c_str());
        const std::string conf = "<?xml version=\"1.0\"?>\n<fontconfig>"
                                 "<dir>/usr/share/fonts/truetype/dejavu</dir>"
                                 "<dir>/usr/share/fonts/truetype/liberation2</dir>"
                                 "<include ignore_missing=\"yes\">/usr/share/fontconfig/conf.avail/"
                                 "30-metric-aliases.conf</include>"
                                 "<cachedir>" +
                                 fuzz::Scratch() + "/cache</cachedir></fontconfig>\n";
        fuzz::WriteFile(fuzz::ScratchFile("fonts.conf"), conf.data(), conf.size());
        SetFontConfigurationFile(fuzz::ScratchFile("fonts.conf").c_str());
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 800, 600});
        fuzz::Guarded([] { CUnicodeManager::Initialise(0); });
        if (!dc.CreateCompatibleDC(nullptr))
            abort();
        colours.InitDefaultValues(0);
        story.SetValue(1, u"Fire at the docks");
        story.SetValue(2, u"12");
        story.SetValue(7, u"Anna");
        story.SetValue(9, 180);
    }
    CDC dc;
    CTextColourTable colours;
    CFieldStore story;
};

void ExerciseBanner(Setup& setup, const uint8_t* data, size_t size) {
    CBannerData banner;
    const bool read = ReadBanner(banner, data, size);
    if (read) {
        CMemoryStream first(256, 4096);
        banner.WriteStream(first);
        CBannerData again;
        FUZZ_CHECK(ReadBanner(again, first.GetMemoryBufferPointer(), first.GetSize()));
        CMemoryStream second(256, 4096);
        again.WriteStream(second);
        FUZZ_CHECK(second.GetSize() == first.GetSize());
        FUZZ_CHECK(std::memcmp(first.GetMemoryBufferPointer(), second.GetMemoryBufferPointer(),
                               first.GetSize()) == 0);
    }
    // Whatever was read, drawn and measured as the host would.
    fuzz::Guarded([&] { banner.GetHeight(); });
    fuzz::Guarded(
        [&] { banner.Render(setup.dc, CRect(0, 0, 640, 120), setup.story, setup.colours); });
    fuzz::Guarded([&] { banner.GetHeight(); });
    ClearDrawingLog(setup.dc);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    if (size > 0x7FFFFFFF)
        return 0;
    CClusterInfo cluster;
    if (Decode(cluster, data, size))
        CheckPacketRoundTrip(cluster);
    ExerciseBanner(setup, data, size);
    return 0;
}
