#pragma once

// The run-time's file checks by name (_access, _stat, _chmod). Names go through the
// drive map (DriveMap.h); "\" and "/" both separate names.

#include <cstdint>

#include "platform/Types.h"

inline constexpr int _A_READ = 4; // the mode of _access that asks for read access
inline constexpr int _A_WRITE = 2;
inline constexpr int _S_IREAD = 0x0100;
inline constexpr int _S_IWRITE = 0x0080;
inline constexpr int _S_IFDIR = 0x4000;
inline constexpr int _S_IFREG = 0x8000;

struct _stat {
    unsigned int st_mode; // _S_IFDIR or _S_IFREG, and _S_IREAD / _S_IWRITE for the owner
    std::int64_t st_size;
};

// 0 when the file exists and allows the access (mode 0: exists), else -1.
PLATFORM_API int _access(const char* path, int mode);
// 0 and the record filled, or -1.
PLATFORM_API int _stat(const char* path, struct _stat* info);
// Sets or clears the owner's write permission (the read-only attribute) after
// _S_IWRITE in mode; 0 or -1. A symbolic link is not followed: -1, nothing changed.
PLATFORM_API int _chmod(const char* path, int mode);
