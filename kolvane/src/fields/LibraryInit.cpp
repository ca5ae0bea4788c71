// Load-time start-up of the library, as its entry point did at process attach: joins
// Kolvane's resources to the process's chain. Unloading leaves the chain again.
#include "platform/Resources.h"
#include "kolvane/Registration.h"

extern const RESOURCE_MODULE_DATA g_kolvaneResources;

namespace {

__attribute__((constructor)) void KolvaneProcessAttach() {
    AfxAddResourceModule(RegisterResourceModule(&g_kolvaneResources));
}

__attribute__((destructor)) void KolvaneProcessDetach() {
    AfxRemoveResourceModule(RegisterResourceModule(&g_kolvaneResources));
}

} // namespace

void WireUp_Kolvane() {
    AfxAddResourceModule(RegisterResourceModule(&g_kolvaneResources));
}
