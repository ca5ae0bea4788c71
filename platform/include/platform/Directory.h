#pragma once

// Directory calls: the file search, creating and removing directories and the free space
// of a volume. Names go through the drive map (DriveMap.h); "\" and "/" both separate.
//
// The search reads one directory (the pattern's folder) and matches the last part of
// the pattern against each name, "*" and "?" as wildcards, without regard to the case of
// A-Z; "*.*" matches every name, and a pattern ending in ".*" also matches names without
// a dot, as the system's search did. "." and ".." are found like any other entry. A
// symbolic link is reported as what it is, never as the directory or file it points to
// (FILE_ATTRIBUTE_REPARSE_POINT, without FILE_ATTRIBUTE_DIRECTORY), so a walk over the
// results never leaves the tree it walks.

#include "platform/File.h"
#include "platform/Types.h"

struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAA = WIN32_FIND_DATAA*;

struct WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
};

// INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND when nothing matches (ERROR_PATH_NOT_FOUND
// when the folder is missing).
PLATFORM_API HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
// FALSE with ERROR_NO_MORE_FILES after the last match.
PLATFORM_API BOOL FindNextFileA(HANDLE search, LPWIN32_FIND_DATAA data);
PLATFORM_API BOOL FindClose(HANDLE search);

// ERROR_ALREADY_EXISTS when the name exists, ERROR_PATH_NOT_FOUND when its folder does not.
PLATFORM_API BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES security);
// ERROR_DIR_NOT_EMPTY while it holds anything.
PLATFORM_API BOOL RemoveDirectoryA(LPCSTR path);

// Of the volume that holds the path (any existing path will do). Sectors are reported as
// the file system's blocks of 512 bytes gathered into clusters of its block size.
PLATFORM_API BOOL GetDiskFreeSpaceA(LPCSTR rootPath, LPDWORD sectorsPerCluster,
                                    LPDWORD bytesPerSector, LPDWORD freeClusters,
                                    LPDWORD totalClusters);
