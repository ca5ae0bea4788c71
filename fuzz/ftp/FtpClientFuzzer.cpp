// Plays arbitrary bytes as the server to the FTP client: log-on, a listing and a download
// in passive mode, then the same in ZevaFast mode. The input is the control connection's
// bytes, then (after the first 0xFF byte) what every data connection sends. Connects go
// only to the harness's own two ports on 127.0.0.1.

#include <cstdint>
#include <string>

#include "FtpFuzzServer.h"
#include "platform/HostSettings.h"
#include "tavrel/FtpClient.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/SocketApi.h"

namespace {

bool g_loggedOn = false;

void Setup() {
    static bool done = false;
    if (done)
        return;
    done = true;
    ftpfuzz::Start();
    SetWinsockConnectFilter([](DWORD address, WORD port) {
        if (address != 0x7F000001)
            return false;
        return g_loggedOn ? port == ftpfuzz::DataPort() : port != ftpfuzz::DataPort();
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    Setup();
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t split = input.find('\xFF');
    std::string control = input.substr(0, split);
    std::string payload = split == std::string::npos ? std::string() : input.substr(split + 1);
    ftpfuzz::SetScript(control, payload);

    g_loggedOn = false;
    {
        CFtpClient client;
        client.SetTimeout(500);
        client.SetReplyLimit(4096);
        if (client.Connect("127.0.0.1", ftpfuzz::Start(), "user", "password", 0)) {
            g_loggedOn = true;
            CStringArray lines;
            client.GetRawDirectoryListing(lines);
            CMemoryStream stream(64, 4096);
            client.GetFileToStream("file", stream);
            if (client.SetConnectionMode(eFtpModeZevaFast)) {
                client.GetNameList(lines);
                CMemoryStream fast(64, 4096);
                client.GetFileToStream("fast", fast);
            }
            client.Disconnect();
        }
    }
    ftpfuzz::WaitForSessionEnd();
    return 0;
}
