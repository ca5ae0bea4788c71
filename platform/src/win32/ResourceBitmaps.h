#pragma once

// The bitmap resources of the modules, for the drawing calls.

#include "platform/Resources.h"

// The bitmap of the module (an integer id or "#<id>"), or of the first module along the
// chain that holds it when module is null; null when there is none.
const RESOURCE_BITMAP* FindResourceBitmap(HINSTANCE module, LPCSTR name);
