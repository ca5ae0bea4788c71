/*
 * Offers Win32 file searches, directory creation and removal, and disk space figures on top of
 * POSIX calls. Paths are first mapped to local ones, and errno values are turned into Win32
 * errors. A search collects its matches when it is opened and keeps them in a kernel object; later
 * calls only step through that list until the handle is closed.
 */
#include "platform/Directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/DriveMap.h"
#include "platform/Handle.h"
#include "platform/LastError.h"
#include "win32/CodePageInternal.h"
#include "win32/KernelObject.h"
#include "win32/LastErrorInternal.h"

namespace {

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// "*" and "?" against the whole name, ignoring the case of A-Z; iterative, so a hostile
// pattern costs at most name length times pattern length steps.
bool WildMatch(const char* pattern, const char* name) {
    // star is the last asterisk seen and resume the place in the name where its match currently
    // ends. Only the last one is ever retried.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || (*pattern && Upper(*pattern) == Upper(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            // Let the asterisk swallow one more character and try the rest again. For "*ab"
            // against "aab", the first try matches "a" and fails on the second "a"; resume moves
            // to 1 and "ab" then matches.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == 0;
}

// "*.*" stands for all names, even those without a dot. In the same way "read*.*" finds "readme",
// by dropping the ".*" and matching "read*".
bool MatchesPattern(const std::string& pattern, const std::string& name) {
    if (pattern == "*.*" || pattern == "*")
        return true;
    if (WildMatch(pattern.c_str(), name.c_str()))
        return true;
    // "name.*" also finds "name".
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
        name.find('.') == std::string::npos)
        return WildMatch(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str());
    return false;
}

FILETIME ToFileTime(const timespec& t) {
    // FILETIME counts 100 ns ticks from 1601, and the constant is the seconds from there to 1970.
    // A time before 1970 also works: -1 wraps as unsigned, and the addition wraps it back to
    // 11644473599.
    ULONGLONG ticks = (static_cast<ULONGLONG>(t.tv_sec) + 11644473600ull) * 10000000ull +
                      static_cast<ULONGLONG>(t.tv_nsec) / 100;
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// Expects a stat that did not follow links, so that a link shows as a reparse point rather than as
// its target. Read-only is judged by the owner's write bit alone.
void FillFindData(const std::string& name, const struct stat& st, WIN32_FIND_DATAA& data) {
    std::memset(&data, 0, sizeof data);
    if (S_ISLNK(st.st_mode))
        data.dwFileAttributes = FILE_ATTRIBUTE_REPARSE_POINT;
    else if (S_ISDIR(st.st_mode))
        data.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    else
        data.dwFileAttributes = FILE_ATTRIBUTE_ARCHIVE;
    if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR))
        data.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
    data.ftCreationTime = ToFileTime(st.st_ctim);
    data.ftLastAccessTime = ToFileTime(st.st_atim);
    data.ftLastWriteTime = ToFileTime(st.st_mtim);
    // Directories keep the zero size from the memset. A file of 5 GiB (0x140000000) gives high 1
    // and low 0x40000000.
    if (!S_ISDIR(st.st_mode)) {
        auto size = static_cast<ULONGLONG>(st.st_size);
        data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
        data.nFileSizeLow = static_cast<DWORD>(size);
    }
    // A longer name is cut here; the memset left the last byte zero, so the text stays terminated.
    std::strncpy(data.cFileName, name.c_str(), MAX_PATH - 1);
}

// The result list is a snapshot, so entries created or deleted after the search was opened do not
// alter it.
class CFindObject : public CKernelObject {
public:
    std::vector<WIN32_FIND_DATAA> m_found;
    size_t m_next = 0;
};

// Tells a missing entry from a missing parent folder. The slash stays on the folder, so that "/x"
// checks "/" and not an empty path.
void SetMissingError(const std::string& path) {
    std::string::size_type slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    struct stat st;
    bool folderThere = ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    SetLastError(folderThere ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
}

} // namespace

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
    std::string path;
    if (!data || !MapPathName(pattern, path))
        return INVALID_HANDLE_VALUE;
    std::string::size_type slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    // Names on disk are UTF-8; they are matched and given back as ANSI names.
    std::string wanted = platform_internal::SystemNameToAnsi(
        slash == std::string::npos ? path : path.substr(slash + 1));
    // A pattern ending in a slash names no entry to look for.
    if (wanted.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }

    auto search = std::make_shared<CFindObject>();
    // Without wildcards one lstat replaces the directory scan, and the name is reported as the
    // caller spelled it.
    if (wanted.find_first_of("*?") == std::string::npos) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) {
            SetMissingError(path);
            return INVALID_HANDLE_VALUE;
        }
        WIN32_FIND_DATAA found;
        FillFindData(wanted, st, found);
        search->m_found.push_back(found);
    } else {
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) {
            SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                             : Win32ErrorFromErrno(errno));
            return INVALID_HANDLE_VALUE;
        }
        while (const dirent* entry = ::readdir(dir)) {
            std::string name = platform_internal::SystemNameToAnsi(entry->d_name);
            if (!MatchesPattern(wanted, name))
                continue;
            struct stat st;
            // Looked up relative to the open directory with the name as stored on disk, not the
            // ANSI form used for matching.
            if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // gone since the directory was read
            WIN32_FIND_DATAA found;
            FillFindData(name, st, found);
            search->m_found.push_back(found);
        }
        ::closedir(dir);
        if (search->m_found.empty()) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
    }
    *data = search->m_found[0];
    // Entry 0 has just been handed out, so FindNextFileA goes on from 1.
    search->m_next = 1;
    return RegisterKernelObject(search);
}

BOOL FindNextFileA(HANDLE search, LPWIN32_FIND_DATAA data) {
    std::shared_ptr<CFindObject> object = LookupKernelObjectAs<CFindObject>(search);
    if (!object || !data)
        return FALSE;
    // The position stays at the end, so further calls keep failing with the same error.
    if (object->m_next >= object->m_found.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *data = object->m_found[object->m_next++];
    return TRUE;
}

BOOL FindClose(HANDLE search) {
    // Checks the kind of handle first, so that a handle to another kernel object is not closed
    // through this call.
    if (!LookupKernelObjectAs<CFindObject>(search))
        return FALSE;
    return CloseHandle(search);
}

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES /*security*/) {
    std::string local;
    if (!MapPathName(path, local))
        return FALSE;
    if (::mkdir(local.c_str(), 0777) == 0)
        return TRUE;
    // Saved at once, since later calls may overwrite errno.
    int error = errno;
    if (error == EEXIST)
        SetLastError(ERROR_ALREADY_EXISTS);
    else if (error == ENOENT || error == ENOTDIR)
        SetLastError(ERROR_PATH_NOT_FOUND);
    else
        SetLastError(Win32ErrorFromErrno(error));
    return FALSE;
}

BOOL RemoveDirectoryA(LPCSTR path) {
    std::string local;
    if (!MapPathName(path, local))
        return FALSE;
    if (::rmdir(local.c_str()) == 0)
        return TRUE;
    int error = errno;
    // ENOENT alone does not say whether the folder or its parent is missing. For a folder with
    // contents, POSIX allows either ENOTEMPTY or EEXIST, so both are accepted below.
    if (error == ENOENT)
        SetMissingError(local);
    else if (error == ENOTEMPTY || error == EEXIST)
        SetLastError(ERROR_DIR_NOT_EMPTY);
    else if (error == ENOTDIR)
        SetLastError(ERROR_DIRECTORY);
    else
        SetLastError(Win32ErrorFromErrno(error));
    return FALSE;
}

// Sectors are reported as 512 bytes and the cluster carries the real block size: 4096-byte
// fragments give 8 sectors per cluster. Each output pointer may be null.
BOOL GetDiskFreeSpaceA(LPCSTR rootPath, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector,
                       LPDWORD freeClusters, LPDWORD totalClusters) {
    std::string local;
    if (!MapPathName(rootPath, local))
        return FALSE;
    struct statvfs info;
    if (::statvfs(local.c_str(), &info) != 0) {
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno));
        return FALSE;
    }
    ULONGLONG clusterSize = info.f_frsize ? info.f_frsize : info.f_bsize;
    // Keeps sectors per cluster at 1 or more. With 256-byte fragments, 1000 blocks are then
    // reported as 500 clusters.
    if (clusterSize < 512)
        clusterSize = 512;
    // Counts past 32 bits stick at the maximum instead of wrapping to a small number.
    auto clamp = [](ULONGLONG v) { return static_cast<DWORD>(std::min<ULONGLONG>(v, 0xFFFFFFFF)); };
    if (sectorsPerCluster)
        *sectorsPerCluster = static_cast<DWORD>(clusterSize / 512);
    if (bytesPerSector)
        *bytesPerSector = 512;
    // f_bavail leaves out the blocks reserved for privileged users.
    if (freeClusters)
        *freeClusters = clamp(info.f_bavail * info.f_frsize / clusterSize);
    if (totalClusters)
        *totalClusters = clamp(info.f_blocks * info.f_frsize / clusterSize);
    return TRUE;
}
