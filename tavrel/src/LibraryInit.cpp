// Load-time start-up of the library: joins Tavrel's resources to the process's chain,
// as the library's entry point did at process attach, and gathers the system facts.
#include "platform/Resources.h"
#include "tavrel/SystemInfo.h"

extern const RESOURCE_MODULE_DATA g_tavrelResources;

namespace {

__attribute__((constructor)) void TavrelProcessAttach() {
    AfxAddResourceModule(RegisterResourceModule(&g_tavrelResources));
    SysInfo();
}

} // namespace
