#pragma once

// Tavrel joins the process's resource chain and reads its process settings when it is
// loaded (HKEY_LOCAL_MACHINE "Software\Brevant" "NTSC Mode": non-zero sets 30 frames per
// second). A module that needs Tavrel's strings in its chain again (after it changed the
// chain itself) calls WireUp_Tavrel.

#include "tavrel/Export.h"

extern "C" TAVREL_API void WireUp_Tavrel();
