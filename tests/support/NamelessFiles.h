#pragma once

// Stands in for a file system that makes no nameless files (O_TMPFILE): while refused is
// set, this program's opens of one fail with EOPNOTSUPP, so the file layer's saves take
// hidden names instead. The test program defines the open calls that do it once
// (NAMELESS_FILES_DEFINE_OPEN before including this in one source file); the open calls of
// every library in the program then come there.

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>

namespace nameless {
extern std::atomic<bool> g_refused;

// Refuses nameless files for the length of its life.
class Refused {
public:
    Refused() { g_refused = true; }
    ~Refused() { g_refused = false; }
    Refused(const Refused&) = delete;
    Refused& operator=(const Refused&) = delete;
};
} // namespace nameless

#ifdef NAMELESS_FILES_DEFINE_OPEN
namespace nameless {
std::atomic<bool> g_refused{false};

int Open(int folder, const char* path, int flags, va_list rest) {
    const mode_t mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE
                            ? static_cast<mode_t>(va_arg(rest, int))
                            : 0;
    if ((flags & O_TMPFILE) == O_TMPFILE && g_refused) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_openat, folder, path, flags, mode));
}
} // namespace nameless

extern "C" __attribute__((visibility("default"))) int open(const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const int fd = nameless::Open(AT_FDCWD, path, flags, rest);
    va_end(rest);
    return fd;
}

extern "C" __attribute__((visibility("default"))) int openat(int folder, const char* path,
                                                             int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const int fd = nameless::Open(folder, path, flags, rest);
    va_end(rest);
    return fd;
}

// The same calls under their large-file names.
extern "C" __attribute__((visibility("default"), alias("open"), nothrow)) int
open64(const char* path, int flags, ...);
extern "C" __attribute__((visibility("default"), alias("openat"), nothrow)) int
openat64(int folder, const char* path, int flags, ...);
#endif
