#pragma once

// File mappings over mmap. A mapping is a kernel object that refers to its file, so the
// file handle may be closed while the mapping lives; a view keeps its mapping alive until
// it is unmapped. Only whole-file, shared views of regular files are offered: the callers
// map a file from offset 0 and write through the view.

#include "platform/Export.h"
#include "platform/File.h"
#include "platform/Types.h"

inline constexpr DWORD PAGE_READONLY = 0x02;
inline constexpr DWORD PAGE_READWRITE = 0x04;

inline constexpr DWORD FILE_MAP_WRITE = 0x0002;
inline constexpr DWORD FILE_MAP_READ = 0x0004;

// A mapping of the file of up to maximumSize bytes (high and low parts; 0 for the file's
// present size). A maximum beyond the file's length lengthens the file (with zeros), which
// needs PAGE_READWRITE and a handle opened for writing. An empty file with a maximum of 0
// fails with ERROR_FILE_INVALID. Names and security attributes are not supported: name
// must be null. Null with the last error set on failure.
PLATFORM_API HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect,
                                       DWORD maximumSizeHigh, DWORD maximumSizeLow, LPCSTR name);

// Maps bytes (0: all of the mapping) from the offset, which must be 0 here. FILE_MAP_WRITE
// needs a PAGE_READWRITE mapping. Null with the last error set on failure.
PLATFORM_API LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh,
                                  DWORD offsetLow, SIZE_T bytes);

// This layer's own (Linux only): maps all of the mapping from offset 0 as MapViewOfFile
// does, in a view of addressSpace bytes (at least the mapping's size). The room past the
// file's end is held for growth: once the file is lengthened (by a larger mapping of it)
// the view shows the new bytes at the same addresses; before that, touching them faults.
// Flush such a view with the byte count of the file's real size.
PLATFORM_API LPVOID MapViewOfFileAhead(HANDLE mapping, DWORD desiredAccess, SIZE_T addressSpace);

// This layer's own (Linux only): makes the pages of [address, address + bytes), which must
// lie in a writable view and within its file, present and writable in one call, where each
// would otherwise fault at its first touch. A hint: FALSE (ERROR_INVALID_ADDRESS for a range
// outside every writable view) changes nothing the view holds.
PLATFORM_API BOOL PrepareViewForWriting(LPVOID address, SIZE_T bytes);

// This layer's own (Linux only): lets go of the pages of [address, address + bytes), which
// must lie in a view, without losing a byte: what was written stays the file's, and the
// next touch maps the page again. Pages let go of before a flush are written back without
// being made read-only in the view one at a time. FALSE (ERROR_INVALID_ADDRESS) for a range
// outside every view.
PLATFORM_API BOOL ReleaseViewPages(LPVOID address, SIZE_T bytes);

// Writes the view's pages from base (bytes 0: to the view's end) back to the file.
PLATFORM_API BOOL FlushViewOfFile(LPCVOID base, SIZE_T bytes);

// Unmaps the view that begins at base; ERROR_INVALID_ADDRESS for any other address.
PLATFORM_API BOOL UnmapViewOfFile(LPCVOID base);
