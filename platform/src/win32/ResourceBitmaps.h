#pragma once

// The bitmap resources of the modules, for the drawing calls.

#include "platform/Resources.h"

// The bitmap of the module (an integer id or "#<id>"), or of the first module along the
// chain that holds it when module is null; null when there is none.
const RESOURCE_BITMAP* FindResourceBitmap(HINSTANCE module, LPCSTR name);
// A cursor (or an icon) of a registered module by its integer id, or null.
const RESOURCE_IMAGE* FindResourceImage(HINSTANCE module, LPCSTR name, bool icon);
