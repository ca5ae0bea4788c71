#pragma once

// Path names, file information, deleting files and trees, creating directories, free
// disk space and the shell's folders. Paths split at "\" and "/" alike, so Windows-form
// paths keep their meaning as text; drive letters reach files only through the
// platform's drive map. Deleting and creating raise CChainedException on failure.

#include "platform/CString.h"
#include "platform/Directory.h"
#include "platform/Shell.h"
#include "platform/Window.h"
#include "tavrel/Export.h"

TAVREL_API CString File_GetNameAndExt(const char* path);
TAVREL_API CString File_GetNameOnly(const char* path);
TAVREL_API CString File_GetExtension(const char* path);
TAVREL_API CString File_GetDirectory(const char* path);
TAVREL_API CString File_GetDisplayName(const char* path);

// 1 and the output filled from the first entry the file search finds, else 0.
TAVREL_API int GetFileInformation(const char* path, WIN32_FILE_ATTRIBUTE_DATA* data);
TAVREL_API int File_GetLastModifyTime(const char* path, FILETIME* lastWrite);
// 0xFFFFFFFF when the file cannot be examined.
TAVREL_API DWORD File_GetSize(const char* path);
// 0 when the system cannot tell.
TAVREL_API ULONGLONG GetFreeBytesOnDisk(const char* path);

// force non-zero also deletes read-only files. A missing file is no failure. A symbolic
// link met inside a tree is deleted itself, never followed.
TAVREL_API void File_DeleteFile(const char* path, int force);
TAVREL_API void File_DeleteFilesMatchingPattern(const char* pattern, int force);
TAVREL_API void File_DeleteFilesOlderThan(const char* pattern, int days, int force);
TAVREL_API void File_DeleteDirectoryContents(const char* directory, int force);
TAVREL_API void File_DeleteDirectoryAndContents(const char* directory, int force);
TAVREL_API void CreateDirectoryAndParents(const char* path);

// The chosen folder's path; empty when cancelled or when the item has no file-system path.
TAVREL_API CString ShellBrowserDialog(CWnd* owner, const char* title, UINT flags,
                                      LPCITEMIDLIST root);
TAVREL_API CString ShellBrowserDialog(CWnd* owner, UINT titleId, UINT flags, LPCITEMIDLIST root);
// Raises 4189 "Shell Error" when the folder cannot be found.
TAVREL_API CString ShellGetSpecialFolder(int csidl);
