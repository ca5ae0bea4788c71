/*
 * Compares the caller's build number with the one fixed here; a mismatch shows a message and
 * returns 0.
 */
#include "kolvane/Registration.h"

#include "KolvaneStrings.h"
#include "tavrel/ProgressSink.h"

namespace {

constexpr DWORD kBuildNumber = 1891;

} // namespace

int RegisterKolvaneObjects(CProgressSink* sink, DWORD build) {
    if (build == kBuildNumber)
        return 1;
    CProgressSink::MessageBoxA(sink, IDS_KOLVANE_DIFFERENT_BUILD, 0);
    return 0;
}
