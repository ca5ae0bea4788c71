#pragma once

// Private-profile (.INI) files: "[section]" lines, each followed by "key=value" lines.
// Section and key names compare without regard to the case of A-Z and are trimmed of
// blanks, as are values; a value in matching quotes loses them when read. A name without
// a folder means the file in the Windows folder (GetWindowsDirectoryA), which the first
// write into it creates when it is missing. Reads and writes
// hold a lock on the file, so processes that use this layer never interleave their
// changes; a write rewrites the whole file, keeping every other line as it was, with the
// line ends the file already uses.

#include "platform/Types.h"

// Copies the value (or the default when the section or the key is missing) into the
// buffer, cut to size - 1 characters, and returns the number of characters copied.
// Null section or key names give the default.
PLATFORM_API DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue,
                                            LPSTR buffer, DWORD size, LPCSTR fileName);

// Sets the key's value (adding the section and the key at their ends when missing and
// creating the file), removes the key when value is null, and removes the section with
// all its keys when key is null. FALSE with the last error when the file cannot be
// written.
PLATFORM_API BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value,
                                             LPCSTR fileName);
