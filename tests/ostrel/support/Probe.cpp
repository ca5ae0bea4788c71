// Runs what an Ostrel test needs a fresh process for and prints what it saw.
//   ostrel_probe unbound                 calls into Ostrel before any platform is bound
//   ostrel_probe [cmdline ARGS...]       zelInitProcess through the recording platform
//   ostrel_probe config-read NAME        reads a user configuration file back
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Recorder.h"
#include "ostrel/Ostrel.h"

namespace {

std::vector<std::string> g_reports;

void Collect(const char* message) {
    g_reports.emplace_back(message);
}

int Unbound() {
    OstrelSetReportHandler(&Collect);
    zelCleanup(); // no platform: nothing to end, and nothing reported
    std::printf("after-cleanup reports=%zu\n", g_reports.size());

    IZELErrorMessage* message = reinterpret_cast<IZELErrorMessage*>(&g_reports);
    zelGetLastError(&message);
    std::printf("message-null=%d\n", message == nullptr ? 1 : 0);
    std::printf("malloc-null=%d\n", __zel__malloc(16) == nullptr ? 1 : 0);
    IZELConfigNode* node = nullptr;
    std::printf("open=%d\n", zelOpenUserConfigFile("x", &node) ? 1 : 0);
    {
        zelString text("abc", -1); // no platform: stays an empty, valid string
        std::printf("string-length=%d text=[%s]\n", text.GetLength(), text.c_str());
        std::printf("find=%d\n", text.FindByte('a'));
        zelString copy(text);
        std::printf("compare=%d\n", copy.Compare("abc"));
    }
    {
        uint8_Array bytes;
        bytes.Append(7); // growth refused: reported, nothing stored
        std::printf("array-count=%u\n", bytes.GetCount());
    }
    zelAssertFailed("x == 1", "f", "file", 12);
    std::printf("init=%d\n", zelInitProcess("probe") ? 1 : 0);
    for (const auto& report : g_reports)
        std::printf("report: %s\n", report.c_str());
    return 0;
}

int CommandLine() {
    Recorder recorder(ZELRECORDER_PATH);
    void* standIn = dlopen(ZELPLATFORM_PATH, RTLD_NOW);
    if (!recorder.Loaded() || !standIn)
        return 2;
    auto table = reinterpret_cast<void** (*)()>(dlsym(standIn, "glue_binding_point"));
    recorder.SetTarget(table());
    if (!OstrelLoadLibrary(ZELRECORDER_PATH))
        return 3;
    bool started = zelInitProcess("probe");
    std::printf("started=%d\n", started ? 1 : 0);
    for (const auto& arg : recorder.StartArgs())
        std::printf("arg=[%s]\n", arg.c_str());
    return 0;
}

int ConfigRead(const char* name) {
    if (!OstrelLoadLibrary(ZELPLATFORM_PATH) || !zelInitProcess("probe"))
        return 2;
    IZELConfigNode* root = nullptr;
    if (!zelOpenUserConfigFile(name, &root)) {
        std::printf("open failed\n");
        return 0;
    }
    zelString text;
    std::int32_t size = 0;
    std::uint32_t count = 0;
    bool enabled = false;
    if (root->GetString("name", &text))
        std::printf("name=[%s]\n", text.c_str());
    if (root->GetInt32("size", &size))
        std::printf("size=%d\n", size);
    if (root->GetUInt32("count", &count))
        std::printf("count=%u\n", count);
    if (root->GetBool("enabled", &enabled))
        std::printf("enabled=%d\n", enabled ? 1 : 0);
    IZELConfigNode* child = nullptr;
    if (root->OpenChild("child-1", &child)) {
        if (child->GetString("face", &text))
            std::printf("child-1 face=[%s]\n", text.c_str());
        child->Release();
    }
    root->Release();
    zelCleanup();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 1)
        return CommandLine(); // a command line of the program's name alone
    if (argc >= 2 && std::strcmp(argv[1], "unbound") == 0)
        return Unbound();
    if (argc >= 2 && std::strcmp(argv[1], "cmdline") == 0)
        return CommandLine();
    if (argc >= 3 && std::strcmp(argv[1], "config-read") == 0)
        return ConfigRead(argv[2]);
    return 1;
}
