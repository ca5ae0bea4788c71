// Debug and assertion slots. A failed assertion is reported and the caller goes on;
// a host or a test may take the reports with zelplatform_SetAssertHandler.
#include <cstdio>
#include <mutex>

#include "ZelPlatform.h"

using zelplatform_AssertHandler = void (*)(void* context, const char* expression,
                                           const char* function, const char* file, int line);

namespace zelplatform {
namespace {

std::mutex g_assertLock;
zelplatform_AssertHandler g_assertHandler = nullptr;
void* g_assertContext = nullptr;

void EnableCode(const char*) {}
bool AttachFile(const char*) {
    return false;
}

void AssertFailed(const char* expression, const char* function, const char* file, int line) {
    std::lock_guard<std::mutex> hold(g_assertLock);
    if (g_assertHandler) {
        g_assertHandler(g_assertContext, expression, function, file, line);
        return;
    }
    std::fprintf(stderr, "zel: assertion failed: %s in %s (%s:%d)\n", expression ? expression : "",
                 function ? function : "", file ? file : "", line);
}

} // namespace

void RegisterDebug(void** table) {
    Put<28>(table, &EnableCode);
    Put<32>(table, &AttachFile);
    Put<33>(table, &AssertFailed);
}

} // namespace zelplatform

// Sends every assertion report to `handler` (null: back to standard error).
extern "C" __attribute__((visibility("default"))) void
zelplatform_SetAssertHandler(zelplatform_AssertHandler handler, void* context) {
    std::lock_guard<std::mutex> hold(zelplatform::g_assertLock);
    zelplatform::g_assertHandler = handler;
    zelplatform::g_assertContext = context;
}
