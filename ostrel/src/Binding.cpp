// Binding of the platform library and Ostrel's own reports.
#include "Binding.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/CodePage.h"
#include "platform/Module.h"

namespace {

std::atomic<void* const*> g_table{nullptr};
std::atomic<OstrelReportHandler> g_reportHandler{nullptr};

// The UTF-16 form takes paths of fewer units than this, terminator included.
constexpr int kPathUnits = 8192;

} // namespace

namespace ostrel {

void* const* BoundTable() {
    return g_table.load(std::memory_order_acquire);
}

void Report(const char* message) {
    OstrelReportHandler handler = g_reportHandler.load();
    if (handler)
        handler(message);
    else
        std::fprintf(stderr, "%s\n", message);
}

void ReportUnbound(int slot) {
    std::string message =
        "ostrel: no Zel Platform is bound; call to slot " + std::to_string(slot) + " not made";
    Report(message.c_str());
}

} // namespace ostrel

OstrelReportHandler OstrelSetReportHandler(OstrelReportHandler handler) {
    return g_reportHandler.exchange(handler);
}

bool OstrelLoadLibrary(const char* path) {
    // A path that does not convert, or does not fit with its terminator, becomes
    // empty, so loading fails.
    WCHAR wide[kPathUnits];
    int units = 0;
    if (path && path[0] != 0)
        units = MultiByteToWideChar(CP_UTF8, 0, path,
                                    static_cast<int>(std::char_traits<char>::length(path)), wide,
                                    kPathUnits);
    if (units <= 0 || units >= kPathUnits)
        units = 0;
    wide[units] = 0;
    return OstrelLoadLibrary(reinterpret_cast<const unsigned short*>(wide));
}

bool OstrelLoadLibrary(const unsigned short* path) {
    HMODULE module =
        LoadLibraryExW(reinterpret_cast<LPCWSTR>(path), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module)
        return false;
    // The library stays loaded for the life of the process, bound or not.
    FARPROC entry = GetProcAddress(module, "glue_binding_point");
    if (!entry)
        return false;
    // GetProcAddress gives a generic function type; the export is called as what it is,
    // "void** ()".
    void* const* table = reinterpret_cast<void** (*)()>(reinterpret_cast<void*>(entry))();
    if (!table)
        return false; // a library without a table must not unbind the one in use
    g_table.store(table, std::memory_order_release);
    return true;
}
