#include "kolvane/Registration.h"

#include "tavrel/ProgressSink.h"

namespace {

constexpr DWORD kBuildNumber = 1891;
constexpr UINT kDifferentBuildMessage = 5138;

} // namespace

int RegisterKolvaneObjects(CProgressSink* sink, DWORD build) {
    if (build == kBuildNumber)
        return 1;
    CProgressSink::MessageBoxA(sink, kDifferentBuildMessage, 0);
    return 0;
}
