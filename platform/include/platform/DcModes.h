#pragma once

// The mapping mode a context draws text in, for callers that choose how to draw by it.

#include "platform/Export.h"
#include "platform/Gdi.h"

// MM_TEXT or MM_ANISOTROPIC; 0 for a handle that is not a live context.
PLATFORM_API int GetMapMode(HDC dc);
