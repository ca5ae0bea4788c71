#pragma once

// How a host binds Kolvane. The library joins the process's resource chain when it is
// loaded; RegisterKolvaneObjects checks that host and library come from the same build,
// and WireUp_Kolvane adds one more link of the library to the chain for a host that
// changed the chain itself, and registers the stand-ins of the dialogs' controls by class
// id again (as loading did) for one that replaced them.

#include "platform/Types.h"
#include "kolvane/Export.h"

class CProgressSink;

// 1 for build 1891; any other build shows message 5138 through the sink (nothing for a
// null sink) and gives 0.
KOLVANE_API int RegisterKolvaneObjects(CProgressSink* sink, DWORD build);
extern "C" KOLVANE_API void WireUp_Kolvane();
