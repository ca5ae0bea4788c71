// Load-time start-up of the library, as its entry point did at process attach: joins
// Tavrel's resources to the process's chain, gathers the system facts and applies the
// process settings from the registry. Unloading leaves the chain again.
#include "platform/Resources.h"
#include "tavrel/LibraryStartup.h"
#include "tavrel/RegistryKey.h"
#include "tavrel/SystemInfo.h"
#include "tavrel/Timecode.h"

extern const RESOURCE_MODULE_DATA g_tavrelResources;

namespace {

// Only a key that opens for reading and writing counts, so a process without write access
// to the machine's settings stays at 25 frames per second.
void ApplyNtscMode() {
    CRegistryKey key;
    if (!key.Open(HKEY_LOCAL_MACHINE, "Software\\Brevant", CRegistryKey::DefaultSAM))
        return;
    int ntsc = 0;
    if (key.GetValue("NTSC Mode", ntsc) && ntsc != 0)
        CTimecode::SetNTSC(0);
}

__attribute__((constructor)) void TavrelProcessAttach() {
    AfxAddResourceModule(RegisterResourceModule(&g_tavrelResources));
    SysInfo();
    ApplyNtscMode();
}

__attribute__((destructor)) void TavrelProcessDetach() {
    AfxRemoveResourceModule(RegisterResourceModule(&g_tavrelResources));
}

} // namespace

void WireUp_Tavrel() {
    AfxAddResourceModule(RegisterResourceModule(&g_tavrelResources));
}
