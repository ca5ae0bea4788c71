#pragma once

// Drive letters on Linux: a path "X:..." reaches the file system only when drive X is
// mapped to a folder (a setting; by default no drive is mapped, so such a path fails as
// a missing drive did, with ERROR_PATH_NOT_FOUND). "\" and "/" both separate names.

#include <string>

#include "platform/Types.h"

// The Linux path for a name of the layer's file calls: "\" becomes "/", a mapped drive's
// "X:" becomes its folder, and the ANSI text becomes UTF-8 (names the layer gives back go
// the other way, with "?" for what the ANSI code page lacks). FALSE with ERROR_PATH_NOT_FOUND for
// an unmapped drive, ERROR_INVALID_NAME for a null or empty name.
PLATFORM_API BOOL MapPathName(LPCSTR name, std::string& path);
