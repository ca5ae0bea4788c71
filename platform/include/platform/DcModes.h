#pragma once

// The modes a context draws text in, for callers that choose how to draw by them.

#include "platform/Export.h"
#include "platform/Gdi.h"

// OPAQUE or TRANSPARENT; 0 for a handle that is not a live context.
PLATFORM_API int GetBkMode(HDC dc);
// MM_TEXT or MM_ANISOTROPIC; 0 for a handle that is not a live context.
PLATFORM_API int GetMapMode(HDC dc);
