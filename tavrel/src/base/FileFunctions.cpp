/*
 * Splits paths, reads file facts, deletes files and trees, creates folders and asks the shell for
 * folders. The delete functions share one path: Search lists the matches, and File_DeleteFile
 * removes each one or throws, so the first failure ends the whole run with earlier deletions done.
 * Emptying a folder and removing it call each other to walk down a tree. Lookups report failure by
 * their return value, while deleting, creating and finding special folders throw.
 */
#include "tavrel/FileFunctions.h"

#include <cstring>
#include <vector>

#include "platform/File.h"
#include "platform/Io.h"
#include "platform/LastError.h"
#include "platform/Time.h"
#include "tavrel/ChainedException.h"
#include "tavrel/SystemInfo.h"
#include "TavrelStrings.h"

namespace {

// FILETIME counts in units of 100 nanoseconds, so a day is 86,400 seconds times 10,000,000.
constexpr ULONGLONG kTicksPerDay = 864000000000ull;

int LastSeparator(const CString& path) {
    // ReverseFind gives -1 when nothing is found, so the larger result is the last separator of
    // either kind, or -1 for none.
    return std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
}

bool HasDrive(const CString& path) {
    return path.GetLength() >= 2 && path[1] == ':';
}

// A name inside a folder, joined with the folder's own kind of separator.
CString Join(const CString& folder, const char* name) {
    if (folder.IsEmpty())
        return name;
    char last = folder[folder.GetLength() - 1];
    if (last == '\\' || last == '/')
        return folder + name;
    // A drive letter or the absence of "/" selects the backslash: "C:/data" gives "C:/data\x",
    // while "/tmp/a" gives "/tmp/a/x".
    return folder + (HasDrive(folder) || folder.Find('/') < 0 ? "\\" : "/") + name;
}

ULONGLONG Ticks(const FILETIME& t) {
    return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// Every entry the search finds for the pattern.
std::vector<WIN32_FIND_DATAA> Search(const char* pattern) {
    // The list is completed and the search closed before a caller deletes anything, so deletions
    // cannot disturb the search and no handle keeps a folder open. No match gives an empty list,
    // not an error.
    std::vector<WIN32_FIND_DATAA> found;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(pattern, &data);
    if (search == INVALID_HANDLE_VALUE)
        return found;
    do {
        found.push_back(data);
    } while (FindNextFileA(search, &data));
    FindClose(search);
    return found;
}

} // namespace

CString File_GetNameAndExt(const char* path) {
    CString p(path);
    int sep = LastSeparator(p);
    return sep < 0 ? p : p.Mid(sep + 1);
}

CString File_GetNameOnly(const char* path) {
    CString name = File_GetNameAndExt(path);
    int dot = name.ReverseFind('.');
    // Only the last dot counts, so "a.tar.gz" gives "a.tar". A name that starts with its only dot,
    // such as ".profile", is kept whole.
    return dot > 0 ? name.Left(dot) : name;
}

CString File_GetExtension(const char* path) {
    CString p(path);
    int dot = p.ReverseFind('.');
    return dot > 0 ? p.Mid(dot + 1) : p;
}

CString File_GetDirectory(const char* path) {
    CString p(path);
    int sep = LastSeparator(p);
    return sep > 0 ? p.Left(sep) : p;
}

CString File_GetDisplayName(const char* path) {
    SHFILEINFOA info;
    if (SHGetFileInfoA(path, 0, &info, sizeof info, SHGFI_DISPLAYNAME) && info.szDisplayName[0])
        return info.szDisplayName;
    return path;
}

// Uses a directory search, so the file itself is not opened. On failure it returns 0 and leaves
// data untouched.
int GetFileInformation(const char* path, WIN32_FILE_ATTRIBUTE_DATA* data) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    FindClose(search);
    data->dwFileAttributes = found.dwFileAttributes;
    data->ftCreationTime = found.ftCreationTime;
    data->ftLastAccessTime = found.ftLastAccessTime;
    data->ftLastWriteTime = found.ftLastWriteTime;
    data->nFileSizeHigh = found.nFileSizeHigh;
    data->nFileSizeLow = found.nFileSizeLow;
    return 1;
}

int File_GetLastModifyTime(const char* path, FILETIME* lastWrite) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileInformation(path, &data))
        return 0;
    *lastWrite = data.ftLastWriteTime;
    return 1;
}

DWORD File_GetSize(const char* path) {
    struct _stat info;
    // 0xFFFFFFFF marks a failure, so that an empty file can still report 0.
    if (_stat(path, &info) != 0)
        return 0xFFFFFFFF;
    return static_cast<DWORD>(info.st_size);
}

ULONGLONG GetFreeBytesOnDisk(const char* path) {
    CString p(path);
    // A drive's folder is asked at its root.
    if (p.GetLength() >= 3 && p[1] == ':' && p[2] == '\\')
        p = p.Left(3);
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    if (!GetDiskFreeSpaceA(p, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters))
        return 0;
    // The cast comes first so that the product is 64-bit: 8 sectors of 512 bytes and 2,000,000
    // free clusters make 8,192,000,000, too much for 32 bits. A result of 0 can mean a full disk
    // or a failed query.
    return static_cast<ULONGLONG>(sectorsPerCluster) * bytesPerSector * freeClusters;
}

void File_DeleteFile(const char* path, int force) {
    // A file that is already gone counts as deleted, but a missing folder on the way to it is a
    // different error and throws.
    if (DeleteFileA(path) || GetLastError() == ERROR_FILE_NOT_FOUND)
        return;
    if (force) {
        // Clears the read-only attribute, which makes DeleteFileA refuse, and then tries once
        // more.
        _chmod(path, _S_IREAD | _S_IWRITE);
        if (DeleteFileA(path))
            return;
    }
    ThrowChainedException(GetLastErrorException(), IDS_DELETE_FILE_FAILED, path);
}

void File_DeleteFilesMatchingPattern(const char* pattern, int force) {
    // The search returns bare names, so the pattern's folder is put back in front with its
    // separator: "C:\tmp\*.log" gives "C:\tmp\". Without a separator the names stay relative to
    // the current folder.
    CString folder =
        LastSeparator(pattern) >= 0 ? CString(pattern).Left(LastSeparator(pattern) + 1) : CString();
    for (const WIN32_FIND_DATAA& entry : Search(pattern))
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            File_DeleteFile(folder + entry.cFileName, force);
}

void File_DeleteFilesOlderThan(const char* pattern, int days, int force) {
    FILETIME nowTime;
    GetSystemTimeAsFileTime(&nowTime);
    ULONGLONG now = Ticks(nowTime);
    CString folder =
        LastSeparator(pattern) >= 0 ? CString(pattern).Left(LastSeparator(pattern) + 1) : CString();
    for (const WIN32_FIND_DATAA& entry : Search(pattern)) {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        ULONGLONG written = Ticks(entry.ftLastWriteTime);
        // This also protects the unsigned subtraction below, which would wrap to a huge age.
        if (written >= now)
            continue; // written in the future: no age
        // Whole days, rounded down. With days = 7, a file 7.9 days old has age 7 and stays, and
        // one 8 days old goes. A negative value deletes all matching files that have an age.
        ULONGLONG age = (now - written) / kTicksPerDay;
        if (days < 0 || age > static_cast<ULONGLONG>(days))
            File_DeleteFile(folder + entry.cFileName, force);
    }
}

void File_DeleteDirectoryContents(const char* directory, int force) {
    CString folder(directory);
    // Links are found as links, not as what they point to, so they are deleted as files
    // and the walk never leaves the tree.
    for (const WIN32_FIND_DATAA& entry : Search(Join(folder, "*.*"))) {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // The search also lists the folder itself and its parent. Following "." would never
            // end, and ".." would empty the parent.
            if (std::strcmp(entry.cFileName, ".") != 0 && std::strcmp(entry.cFileName, "..") != 0)
                File_DeleteDirectoryAndContents(Join(folder, entry.cFileName), force);
        } else {
            File_DeleteFile(Join(folder, entry.cFileName), force);
        }
    }
}

void File_DeleteDirectoryAndContents(const char* directory, int force) {
    // Contents go first, because RemoveDirectoryA refuses a folder that is not empty.
    File_DeleteDirectoryContents(directory, force);
    if (!RemoveDirectoryA(directory))
        ThrowChainedException(GetLastErrorException(), IDS_DELETE_DIRECTORY_FAILED, directory);
}

void CreateDirectoryAndParents(const char* path) {
    // Tries the full path first, so the parents are looked at only if that fails.
    if (CreateDirectoryA(path, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS)
        return;
    CString p(path);
    int sep = LastSeparator(p);
    // A drive root ("X:\") or less cannot be made; a Linux path stops only at its "/".
    bool rootReached = p[0] == '/' && !HasDrive(p) ? sep <= 0 : sep < 3;
    // This ends the recursion. "C:\a" has its separator at 2 and "/a" at 0, so both stop here;
    // "C:\a\b" has it at 4 and goes on to "C:\a".
    if (rootReached)
        ThrowChainedException(nullptr, IDS_CREATE_DIRECTORY_FAILED);
    CreateDirectoryAndParents(p.Left(sep));
    // The folder may exist by now: for "C:\a\b\" the call above has just made "C:\a\b". Another
    // process may also have been quicker.
    if (!CreateDirectoryA(path, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        ThrowChainedException(nullptr, IDS_CREATE_DIRECTORY_FAILED);
}

CString ShellBrowserDialog(CWnd* owner, const char* title, UINT flags, LPCITEMIDLIST root) {
    BROWSEINFOA info{};
    char displayName[MAX_PATH] = {};
    info.hwndOwner = owner ? owner->GetSafeHwnd() : nullptr;
    info.pidlRoot = root;
    info.pszDisplayName = displayName;
    info.lpszTitle = title;
    info.ulFlags = flags;
    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    char path[MAX_PATH] = {};
    // Cancelling leaves chosen null. Cancelling and choosing an item without a file system path
    // both return an empty string.
    BOOL hasPath = chosen && SHGetPathFromIDListA(chosen, path);
    IMalloc* allocator = nullptr;
    // The dialog's item list belongs to the caller and must go back to the shell's allocator; its
    // path has been copied out by now.
    if (chosen && SUCCEEDED(SHGetMalloc(&allocator))) {
        allocator->Free(chosen);
        allocator->Release();
    }
    return hasPath ? CString(path) : CString();
}

CString ShellBrowserDialog(CWnd* owner, UINT titleId, UINT flags, LPCITEMIDLIST root) {
    CString title;
    title.LoadString(titleId);
    return ShellBrowserDialog(owner, static_cast<const char*>(title), flags, root);
}

// Returns the path of a shell folder, or throws; it does not return an empty string for a failed
// lookup.
CString ShellGetSpecialFolder(int csidl) {
    // Windows 95 had no all-users folders; the user's own stand in for them.
    if (SysInfo().IsPlatformWindows95()) {
        switch (csidl) {
            case CSIDL_COMMON_STARTMENU:
                csidl = CSIDL_STARTMENU;
                break;
            case CSIDL_COMMON_PROGRAMS:
                csidl = CSIDL_PROGRAMS;
                break;
            case CSIDL_COMMON_STARTUP:
                csidl = CSIDL_STARTUP;
                break;
            case CSIDL_COMMON_DESKTOPDIRECTORY:
                csidl = CSIDL_DESKTOPDIRECTORY;
                break;
            default:
                break;
        }
    }
    IMalloc* allocator = nullptr;
    if (FAILED(SHGetMalloc(&allocator)))
        ThrowChainedException(GetLastErrorException(), IDS_SHELL_ERROR);
    LPITEMIDLIST item = nullptr;
    char path[MAX_PATH] = {};
    bool ok = SUCCEEDED(SHGetSpecialFolderLocation(nullptr, csidl, &item)) &&
              SHGetPathFromIDListA(item, path);
    // Saved at once, because freeing the item and releasing the allocator could change the last
    // error before it is reported.
    DWORD error = GetLastError();
    if (item)
        allocator->Free(item);
    allocator->Release();
    if (!ok)
        ThrowChainedException(GetLastErrorException(error), IDS_SHELL_ERROR);
    return path;
}
