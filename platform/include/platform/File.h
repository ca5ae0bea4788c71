#pragma once

// Win32 file calls over POSIX files. Names take "\" as well as "/" as separator; a name
// with a drive letter ("C:...") reaches a folder only through the drive map (DriveMap.h)
// and otherwise fails as a missing path.
//
// Share modes are kept among the handles of this layer (in this and other processes)
// with open-file-description locks on bytes far beyond any real data: a handle holds a
// shared lock for each access it has and for each access it refuses to share, and an
// open (or DeleteFileA) that meets a conflicting lock fails with
// ERROR_SHARING_VIOLATION. The locks are advisory: programs that do not use this layer
// are never stopped, and they never stop us.

#include "platform/Handle.h"
#include "platform/Types.h"

inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;

inline constexpr DWORD FILE_SHARE_READ = 0x00000001;
inline constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
inline constexpr DWORD FILE_SHARE_DELETE = 0x00000004;

inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
inline constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x00000400;
inline constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000;
inline constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000;

inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;

inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;
inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED*;

// Opens or creates a file. Security attributes and template are ignored; the flags
// FILE_FLAG_SEQUENTIAL_SCAN and FILE_FLAG_RANDOM_ACCESS become read-ahead advice, other
// flags and attributes have no effect. CREATE_ALWAYS and OPEN_ALWAYS set
// ERROR_ALREADY_EXISTS when the file was there, and ERROR_SUCCESS otherwise; through a
// link that leads to no file they make the file it leads to. An open of a file that a save
// (CommitReplacementFile) is landing on waits for it and opens what is under the name then.
// A pipe or a
// device opens without waiting for its other end: a pipe with no writer reads as empty, and
// one opened for writing with no reader fails with ERROR_PIPE_NOT_CONNECTED; once open it
// is read and written at its peer's pace. INVALID_HANDLE_VALUE on failure with the last
// error set.
PLATFORM_API HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                                LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                                DWORD flagsAndAttributes, HANDLE templateFile);

// Files are synchronous only: overlapped must be null (sockets take it, see
// Overlapped.h). A read at the end of the file succeeds
// with 0 bytes.
PLATFORM_API BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD bytesRead,
                           LPOVERLAPPED overlapped);
PLATFORM_API BOOL WriteFile(HANDLE file, LPCVOID data, DWORD count, LPDWORD bytesWritten,
                            LPOVERLAPPED overlapped);

// This layer's own (Linux only): writes count bytes at offset without moving the handle's
// position, all of them or FALSE with the error set. Through a shared view of the file the
// bytes show at once; pages written this way are not written through the view, so a sync
// need not make them read-only there.
PLATFORM_API BOOL WriteFileAt(HANDLE file, ULONGLONG offset, LPCVOID data, DWORD count);

// Without distanceHigh the distance is a signed 32-bit value and the new position must
// fit in 32 bits. Returns the low part of the new position (the high part goes to
// distanceHigh) and sets ERROR_SUCCESS, or INVALID_SET_FILE_POINTER with the error set.
PLATFORM_API DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method);

// Cuts or extends the file at the handle's position.
PLATFORM_API BOOL SetEndOfFile(HANDLE file);

// The low 32 bits of the size (the high ones to sizeHigh when given); INVALID_FILE_SIZE
// with the error set on failure.
PLATFORM_API DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);

PLATFORM_API BOOL FlushFileBuffers(HANDLE file);
// As FlushFileBuffers, less what reading the data back does not need (the file's times):
// the data, written through the handle or a shared view of the file, and its length.
PLATFORM_API BOOL FlushFileData(HANDLE file);

// Null leaves a time as it is. Linux keeps no creation time: it is accepted and dropped.
PLATFORM_API BOOL SetFileTime(HANDLE file, const FILETIME* creationTime,
                              const FILETIME* lastAccessTime, const FILETIME* lastWriteTime);

// Fails with ERROR_SHARING_VIOLATION while a handle of this layer that does not share
// delete access is open on the file, and with ERROR_ACCESS_DENIED for a directory or a
// read-only file (one without write permission for its owner), whoever the caller is.
// A symbolic link is removed itself.
PLATFORM_API BOOL DeleteFileA(LPCSTR fileName);

// ---- Saves that land whole (this layer's own)
//
// CreateReplacementFileA opens a new file that is to take the place of the file fileName
// stands for (at the end of its links) whole: it is written through the handle as any
// file, and CommitReplacementFile puts it in place. Closed before that, it leaves the old
// file as it was and nothing beside it. The new file is private to its maker until it is
// committed and has no name of its own where the file system allows; otherwise it has a
// hidden name beside the file while it is written, which the next save of that name
// removes once the process that made it is gone.
//
// The commit syncs the new file, gives it the old file's owner, group, permissions and
// extended attributes (access-control entries among them), or, for a new file, what an
// ordinary create in its folder gives (the permissions the file-creation mask leaves, or
// the folder's default access list), renames it over the old file and syncs the folder.
// Where a new file cannot take the old one's place — the folder takes no new file from the
// caller, the owner or an attribute cannot be kept, the file has other names (hard links),
// or the name cannot be renamed over (a file system is mounted on it) — the old file is
// written where it is instead, once room for all of the new content is reserved, so that a
// full disk still leaves it as it was; a crash, or a device that fails to read or write,
// in the middle of that write can leave it torn.
//
// A name that is a folder, a pipe, a device or anything else but a file, and a file marked
// read-only (no write permission for its owner), are refused with ERROR_ACCESS_DENIED,
// whoever asks; a file another open handle holds with a share mode that an open with this
// access and share would break, with ERROR_SHARING_VIOLATION, both when the replacement is
// made and, for handles opened since, at the commit. The commit checks that rule and puts
// the file in place (renamed, or written where it is with the handle's share marks on it)
// under one lock of the file it lands on, which other saves and opens of that file wait
// for: two saves never mix, and no open slips in between the check and the landing.
// CreateReplacementFileA sets ERROR_ALREADY_EXISTS when a file is there and
// ERROR_SUCCESS when not; INVALID_HANDLE_VALUE on failure with the last error set.
PLATFORM_API HANDLE CreateReplacementFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode);

// Puts the replacement in place as above. On success the handle stays open, on the file
// that is under the name now, with its access and share mode; on failure the handle can
// only be closed and the old file is as it was, except where it was being written in place
// and the write failed midway (a device that fails to read or write, not a full disk, whose
// room is reserved first): the old content cannot be given back then. FALSE with the last
// error set.
PLATFORM_API BOOL CommitReplacementFile(HANDLE replacement);
