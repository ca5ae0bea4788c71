/*
 * Provides the C runtime's file checks over POSIX calls, first turning each path into a local one
 * with MapPathName and returning -1 on any failure.
 */
#include "platform/Io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/DriveMap.h"

int _access(const char* path, int mode) {
    std::string local;
    if (!MapPathName(path, local))
        return -1;
    // F_OK is 0, so a mode without read or write bits tests existence only.
    int how = F_OK;
    if (mode & _A_READ)
        how |= R_OK;
    if (mode & _A_WRITE)
        how |= W_OK;
    return ::access(local.c_str(), how) == 0 ? 0 : -1;
}

int _stat(const char* path, struct _stat* info) {
    std::string local;
    struct stat st;
    if (!info || !MapPathName(path, local) || ::stat(local.c_str(), &st) != 0)
        return -1;
    // Anything that is not a directory is reported as a regular file.
    info->st_mode = S_ISDIR(st.st_mode) ? _S_IFDIR : _S_IFREG;
    if (st.st_mode & S_IRUSR)
        info->st_mode |= _S_IREAD;
    if (st.st_mode & S_IWUSR)
        info->st_mode |= _S_IWRITE;
    info->st_size = st.st_size;
    return 0;
}

int _chmod(const char* path, int mode) {
    std::string local;
    struct stat st;
    // A symbolic link is left alone: changing it would change what it points to, which
    // may lie anywhere.
    if (!MapPathName(path, local) || ::lstat(local.c_str(), &st) != 0 || S_ISLNK(st.st_mode))
        return -1;
    // Owner read is always added. With _S_IWRITE 0444 becomes 0644; without it 0664 becomes 0444.
    mode_t bits = st.st_mode & 07777;
    bits |= S_IRUSR;
    if (mode & _S_IWRITE)
        bits |= S_IWUSR;
    else
        bits &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
    return ::chmod(local.c_str(), bits) == 0 ? 0 : -1;
}
