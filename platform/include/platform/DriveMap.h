#pragma once

// Drive letters on Linux: a path "X:..." reaches the file system only when drive X is
// mapped to a folder (a setting; by default no drive is mapped, so such a path fails as
// a missing drive did, with ERROR_PATH_NOT_FOUND). "\" and "/" both separate names.

#include <string>

#include "platform/Types.h"

// The Linux path for a name of the layer's file calls: "\" becomes "/", and a mapped
// drive's "X:" becomes its folder. FALSE with ERROR_PATH_NOT_FOUND for an unmapped drive,
// ERROR_INVALID_NAME for a null or empty name.
PLATFORM_API BOOL MapPathName(LPCSTR name, std::string& path);
