// Load-time start-up of the library, as its entry point did at process attach: joins
// Kolvane's resources to the process's chain and registers the stand-ins of the dialogs'
// controls by class id. Unloading undoes both.
#include "platform/Resources.h"
#include "kolvane/Registration.h"
#include "dialogs/controls/ControlStandIn.h"
#include "fields/LibraryConstants.h"

extern const RESOURCE_MODULE_DATA g_kolvaneResources;

const StringW g_kolvaneAtLabel(u"At:");
const StringW g_kolvaneForLabel(u"For:");

namespace {

__attribute__((constructor)) void KolvaneProcessAttach() {
    AfxAddResourceModule(RegisterResourceModule(&g_kolvaneResources));
    dialogs::RegisterControlStandIns();
}

__attribute__((destructor)) void KolvaneProcessDetach() {
    dialogs::RevokeControlStandIns();
    AfxRemoveResourceModule(RegisterResourceModule(&g_kolvaneResources));
}

} // namespace

void WireUp_Kolvane() {
    AfxAddResourceModule(RegisterResourceModule(&g_kolvaneResources));
    dialogs::RegisterControlStandIns();
}
