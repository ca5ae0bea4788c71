#include "platform/File.h"

#include "platform/DriveMap.h"
#include "platform/HostSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/DriveMap.h"
#include "platform/LastError.h"

#include "win32/DeviceObject.h"
#include "win32/FileObject.h"
#include "win32/LastErrorInternal.h"
#include "win32/SocketObject.h"

namespace {

// Share-mode marks: one byte each, far beyond any file's data, so they never meet a
// lock a program takes on its own bytes. The landing lock lies beside them.
constexpr off_t kShareLockBase = off_t(1) << 62;
enum ShareMark { kHasRead, kHasWrite, kDeniesRead, kDeniesWrite, kDeniesDelete };
constexpr off_t kLandingLock = kShareLockBase + 8;
// How often an open looks again for the file under its name when saves keep landing on it.
constexpr int kOpenTries = 16;

void SetMark(int fd, ShareMark mark) {
    struct flock lock = OneByte(F_RDLCK, kShareLockBase + mark);
    ::fcntl(fd, F_OFD_SETLK, &lock);
}

// Whether a handle other than fd's own holds the mark.
bool OthersHold(int fd, ShareMark mark) {
    struct flock lock = OneByte(F_WRLCK, kShareLockBase + mark);
    if (::fcntl(fd, F_OFD_GETLK, &lock) != 0)
        return false;
    return lock.l_type != F_UNLCK;
}

void SetErrorFromErrno(int error) {
    SetLastError(Win32ErrorFromErrno(error));
}

// "\" becomes "/"; a drive letter reaches a folder only through the drive map.
bool ToPosixPath(LPCSTR name, std::string& path) {
    if (!name || !*name) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return MapPathName(name, path) != FALSE;
}

// ENOENT means a missing file only when the folder it would be in exists.
void SetOpenError(int error, const std::string& path) {
    if (error == ENOENT) {
        std::string::size_type slash = path.find_last_of('/');
        std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
        struct stat info;
        if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return;
        }
    }
    SetErrorFromErrno(error);
}

thread_local bool t_ownerOnly = false;

// A file made anew is its owner's alone while the thread asks for it; the umask still
// applies either way.
mode_t NewFileMode() {
    return t_ownerOnly ? 0600 : 0666;
}

int OpenRetrying(const char* path, int flags, int folder = AT_FDCWD) {
    int fd;
    do {
        fd = ::openat(folder, path, flags | O_CLOEXEC, NewFileMode());
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// A name's folder part ("." where it has none) and its last part ("." where it ends in '/').
void SplitName(const std::string& path, std::string& folder, std::string& name) {
    const size_t slash = path.rfind('/');
    const size_t last = slash == std::string::npos ? 0 : slash + 1;
    name = last < path.size() ? path.substr(last) : std::string(1, '.');
    // The root keeps its slash.
    folder = slash == std::string::npos ? std::string(1, '.')
                                        : path.substr(0, std::max<size_t>(slash, 1));
}

int OpenFolder(int from, const std::string& folder) {
    return OpenRetrying(folder.c_str(), O_PATH | O_DIRECTORY, from);
}

// Whether the name now leads to the file open on fd.
bool NameLeadsTo(const std::string& path, int fd) {
    struct stat named, open;
    return ::stat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// Takes the marks of a handle with this access and share mode.
void SetMarks(int fd, DWORD access, DWORD share) {
    if (access & GENERIC_READ)
        SetMark(fd, kHasRead);
    if (access & GENERIC_WRITE)
        SetMark(fd, kHasWrite);
    if (!(share & FILE_SHARE_READ))
        SetMark(fd, kDeniesRead);
    if (!(share & FILE_SHARE_WRITE))
        SetMark(fd, kDeniesWrite);
    if (!(share & FILE_SHARE_DELETE))
        SetMark(fd, kDeniesDelete);
}

// Whether no other handle's marks conflict with a handle of this access and share mode.
bool ShareAllows(int fd, DWORD access, DWORD share) {
    const bool reads = access & GENERIC_READ;
    const bool writes = access & GENERIC_WRITE;
    if (!reads && !writes)
        return true; // opens without data access take part in no sharing checks
    return !((reads && OthersHold(fd, kDeniesRead)) || (writes && OthersHold(fd, kDeniesWrite)) ||
             (!(share & FILE_SHARE_READ) && OthersHold(fd, kHasRead)) ||
             (!(share & FILE_SHARE_WRITE) && OthersHold(fd, kHasWrite)));
}

// Takes fd's share marks, then looks for a conflicting mark of another handle. Two
// handles opening at the same moment may both see the other and both fail; neither can
// succeed against a conflict. FALSE with ERROR_SHARING_VIOLATION on a conflict.
bool ClaimShare(int fd, DWORD access, DWORD share) {
    if (!(access & (GENERIC_READ | GENERIC_WRITE)))
        return true; // opens without data access take part in no sharing checks
    // A write-only descriptor cannot hold shared locks: such a handle leaves no marks
    // for others to see, but still respects theirs.
    SetMarks(fd, access, share);
    if (!ShareAllows(fd, access, share)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return false;
    }
    return true;
}

// A pipe or a device is opened without waiting for its other end: a pipe read with no
// writer reads as empty, and one written with no reader is refused at once. Once open, it
// is read and written at its peer's pace. fd is the open made (without waiting, with read
// access where writes were asked for); on a false answer it is closed and the error set.
bool OpenedForDevice(int& fd, const struct stat& info, const std::string& path, DWORD access) {
    if (S_ISFIFO(info.st_mode) && (access & GENERIC_WRITE)) {
        // Opened for reading as well, the pipe would have this handle for its reader.
        ::close(fd);
        fd = OpenRetrying(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) {
            SetLastError(errno == ENXIO ? ERROR_PIPE_NOT_CONNECTED : Win32ErrorFromErrno(errno));
            return false;
        }
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        SetErrorFromErrno(errno);
        ::close(fd);
        return false;
    }
    return true;
}

// Opens a name as the disposition asks; existed tells whether the file was there.
// -1 with errno.
int OpenAsAsked(const std::string& path, int mode, DWORD disposition, DWORD access, bool& existed) {
    existed = true;
    switch (disposition) {
        case CREATE_NEW:
            existed = false;
            return OpenRetrying(path.c_str(), mode | O_CREAT | O_EXCL);
        case CREATE_ALWAYS:
        case OPEN_ALWAYS: {
            // Opened without O_CREAT first, so the caller learns whether it was there.
            CNameEnd made;
            const int fd = OpenOrMake(path, mode, NewFileMode(), made);
            existed = made.folder < 0;
            return fd;
        }
        default: { // OPEN_EXISTING, TRUNCATE_EXISTING
            const int fd = OpenRetrying(path.c_str(), mode);
            if (fd < 0 && errno == EACCES && (mode & O_ACCMODE) == O_RDWR &&
                !(access & GENERIC_READ))
                return OpenRetrying(path.c_str(), (mode & ~O_ACCMODE) | O_WRONLY);
            return fd;
        }
    }
}

std::shared_ptr<CFileObject> LookupFile(HANDLE file) {
    return LookupKernelObjectAs<CFileObject>(file);
}

} // namespace

bool ClaimFileShare(int fd, DWORD access, DWORD share) {
    return ClaimShare(fd, access, share);
}

bool FileShareAllows(int fd, DWORD access, DWORD share) {
    return ShareAllows(fd, access, share);
}

void MarkFileShare(int fd, DWORD access, DWORD share) {
    if (access & (GENERIC_READ | GENERIC_WRITE))
        SetMarks(fd, access, share);
}

bool OwnerOnlyFileCreation() {
    return t_ownerOnly;
}

bool HoldLanding(int fd, bool alone) {
    struct flock lock = OneByte(alone ? F_WRLCK : F_RDLCK, kLandingLock);
    int result;
    do {
        result = ::fcntl(fd, F_OFD_SETLKW, &lock);
    } while (result != 0 && errno == EINTR);
    // A descriptor open for writing only cannot hold it shared: alone then.
    if (result != 0 && errno == EBADF && !alone)
        return HoldLanding(fd, true);
    return result == 0;
}

void ReleaseLanding(int fd) {
    struct flock lock = OneByte(F_UNLCK, kLandingLock);
    ::fcntl(fd, F_OFD_SETLK, &lock);
}

CNameEnd::~CNameEnd() {
    if (folder >= 0)
        ::close(folder);
}

CNameEnd::CNameEnd(CNameEnd&& other) noexcept
    : folder(std::exchange(other.folder, -1)), name(std::move(other.name)) {}

CNameEnd& CNameEnd::operator=(CNameEnd&& other) noexcept {
    if (this != &other) {
        if (folder >= 0)
            ::close(folder);
        folder = std::exchange(other.folder, -1);
        name = std::move(other.name);
    }
    return *this;
}

bool FindNameEnd(const std::string& path, CNameEnd& end) {
    constexpr int kMostLinks = 40; // as many as the system itself follows in one name
    std::string folder, name;
    SplitName(path, folder, name);
    int at = OpenFolder(AT_FDCWD, folder);
    for (int hop = 0; at >= 0 && hop <= kMostLinks; ++hop) {
        struct stat link;
        std::string to(PATH_MAX, '\0');
        const ssize_t length =
            ::fstatat(at, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode)
                ? ::readlinkat(at, name.c_str(), to.data(), to.size())
                : -1;
        if (length < 0) {
            // Not a link (or gone meanwhile): the name is the file.
            end = CNameEnd();
            end.folder = at;
            end.name = std::move(name);
            return true;
        }
        to.resize(size_t(length));
        SplitName(to, folder, name);
        // A relative link is read from the folder that holds it.
        const int next = OpenFolder(!to.empty() && to[0] == '/' ? AT_FDCWD : at, folder);
        ::close(at);
        at = next;
    }
    if (at >= 0) {
        ::close(at);
        errno = ELOOP;
    }
    return false;
}

int OpenOrMake(const std::string& path, int flags, mode_t mode, CNameEnd& made) {
    made = CNameEnd();
    int fd = OpenRetrying(path.c_str(), flags);
    if (fd >= 0 || errno != ENOENT)
        return fd;
    // Made where the name's links end: exclusively, so that the caller learns that it
    // made it, which an exclusive create of the name itself cannot do through a link.
    CNameEnd end;
    if (!FindNameEnd(path, end))
        return -1;
    do {
        fd = ::openat(end.folder, end.name.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
        made = std::move(end);
        return fd;
    }
    // Made by another meanwhile: opened as it is now.
    return errno == EEXIST ? OpenRetrying(path.c_str(), flags) : -1;
}

BOOL SetOwnerOnlyFileCreation(BOOL ownerOnly) {
    BOOL before = t_ownerOnly ? TRUE : FALSE;
    t_ownerOnly = ownerOnly != FALSE;
    return before;
}

HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE) {
    HANDLE device = INVALID_HANDLE_VALUE;
    if (OpenDeviceByName(fileName, desiredAccess, shareMode, creationDisposition,
                         flagsAndAttributes, device))
        return device;
    std::string path;
    if (!ToPosixPath(fileName, path))
        return INVALID_HANDLE_VALUE;
    if (creationDisposition < CREATE_NEW || creationDisposition > TRUNCATE_EXISTING ||
        (creationDisposition == TRUNCATE_EXISTING && !(desiredAccess & GENERIC_WRITE))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }

    bool truncates =
        creationDisposition == CREATE_ALWAYS || creationDisposition == TRUNCATE_EXISTING;
    // Read access is always asked of the system when it can be had: shared locks need
    // it. What the handle may do is checked by this layer against desiredAccess.
    int mode = (desiredAccess & GENERIC_WRITE) || truncates ? O_RDWR : O_RDONLY;
    // A pipe or device under the name must not keep the open waiting for its other end.
    mode |= O_NONBLOCK | O_NOCTTY;

    int fd = -1;
    bool existed = true;
    struct stat info;
    // A save that lands on the file between this open and its share marks has put another
    // file under the name: that one is opened instead (see HoldLanding).
    for (int attempt = 1;; ++attempt) {
        fd = OpenAsAsked(path, mode, creationDisposition, desiredAccess, existed);
        if (fd < 0) {
            SetOpenError(errno, path);
            return INVALID_HANDLE_VALUE;
        }
        if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
            ::close(fd);
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        if (!S_ISREG(info.st_mode)) {
            if (!OpenedForDevice(fd, info, path, desiredAccess))
                return INVALID_HANDLE_VALUE;
            if (!ClaimShare(fd, desiredAccess, shareMode)) {
                ::close(fd);
                return INVALID_HANDLE_VALUE;
            }
            break;
        }
        const bool held =
            (desiredAccess & (GENERIC_READ | GENERIC_WRITE)) && HoldLanding(fd, false);
        if (held && !NameLeadsTo(path, fd)) {
            ReleaseLanding(fd);
            ::close(fd);
            if (attempt == kOpenTries) {
                SetLastError(ERROR_SHARING_VIOLATION); // saves keep replacing the file
                return INVALID_HANDLE_VALUE;
            }
            continue;
        }
        bool opened = ClaimShare(fd, desiredAccess, shareMode);
        // Only now, when the sharing rules allow this handle, may existing data be cut; not
        // while a save writes the file where it is.
        if (opened && truncates && existed && ::ftruncate(fd, 0) != 0) {
            SetErrorFromErrno(errno);
            opened = false;
        }
        if (held)
            ReleaseLanding(fd);
        if (!opened) {
            ::close(fd);
            return INVALID_HANDLE_VALUE;
        }
        break;
    }
    if (flagsAndAttributes & FILE_FLAG_RANDOM_ACCESS)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    else if (flagsAndAttributes & FILE_FLAG_SEQUENTIAL_SCAN)
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    HANDLE handle =
        RegisterKernelObject(std::make_shared<CFileObject>(fd, desiredAccess, shareMode));
    bool reportsExisting =
        creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS;
    SetLastError(reportsExisting && existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

// A socket handle reads and writes through the socket layer.
static std::shared_ptr<CSocketObject> AsSocket(HANDLE handle) {
    return std::dynamic_pointer_cast<CSocketObject>(LookupKernelObject(handle));
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD bytesRead, LPOVERLAPPED overlapped) {
    if (std::shared_ptr<CSocketObject> socket = AsSocket(file))
        return iothread::ReadFile(socket, buffer, count, bytesRead, overlapped);
    BOOL deviceResult = FALSE;
    if (DeviceReadFile(file, buffer, count, bytesRead, overlapped, deviceResult))
        return deviceResult;
    if (bytesRead)
        *bytesRead = 0;
    std::shared_ptr<CFileObject> object = LookupFile(file);
    if (!object)
        return FALSE;
    if (overlapped) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!(object->m_access & GENERIC_READ)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    DWORD done = 0;
    while (done < count) {
        ssize_t n = ::read(object->m_fd, static_cast<char*>(buffer) + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            SetErrorFromErrno(errno);
            if (bytesRead)
                *bytesRead = done;
            return FALSE;
        }
        if (n == 0)
            break;
        done += static_cast<DWORD>(n);
    }
    if (bytesRead)
        *bytesRead = done;
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID data, DWORD count, LPDWORD bytesWritten,
               LPOVERLAPPED overlapped) {
    if (std::shared_ptr<CSocketObject> socket = AsSocket(file))
        return iothread::WriteFile(socket, data, count, bytesWritten, overlapped);
    BOOL deviceResult = FALSE;
    if (DeviceWriteFile(file, data, count, bytesWritten, overlapped, deviceResult))
        return deviceResult;
    if (bytesWritten)
        *bytesWritten = 0;
    std::shared_ptr<CFileObject> object = LookupFile(file);
    if (!object)
        return FALSE;
    if (overlapped) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!(object->m_access & GENERIC_WRITE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    DWORD done = 0;
    if (off_t limit = FileLengthLimit()) {
        // The test limit behaves as a full disk under the bytes past it: what fits is
        // written, then the write fails.
        off_t position = ::lseek(object->m_fd, 0, SEEK_CUR);
        if (position >= 0 && position + off_t(count) > limit) {
            off_t room = std::max<off_t>(0, limit - position);
            if (room > 0 && !WriteFile(file, data, static_cast<DWORD>(room), &done, nullptr))
                return FALSE;
            if (bytesWritten)
                *bytesWritten = done;
            SetLastError(ERROR_DISK_FULL);
            return FALSE;
        }
    }
    while (done < count) {
        ssize_t n = ::write(object->m_fd, static_cast<const char*>(data) + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            SetErrorFromErrno(errno);
            if (bytesWritten)
                *bytesWritten = done;
            return FALSE;
        }
        done += static_cast<DWORD>(n);
    }
    if (bytesWritten)
        *bytesWritten = done;
    return TRUE;
}

BOOL WriteFileAt(HANDLE file, ULONGLONG offset, LPCVOID data, DWORD count) {
    std::shared_ptr<CFileObject> object = LookupFile(file);
    if (!object)
        return FALSE;
    if (!(object->m_access & GENERIC_WRITE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (offset > ULONGLONG(INT64_MAX) - count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The test limit refuses bytes past it as a full disk would, before any is written.
    if (off_t limit = FileLengthLimit(); limit && off_t(offset + count) > limit) {
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    DWORD done = 0;
    while (done < count) {
        ssize_t n = ::pwrite(object->m_fd, static_cast<const char*>(data) + done, count - done,
                             static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            SetErrorFromErrno(errno);
            return FALSE;
        }
        done += static_cast<DWORD>(n);
    }
    return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD method) {
    std::shared_ptr<CFileObject> object = LookupFile(file);
    if (!object)
        return INVALID_SET_FILE_POINTER;
    LONGLONG move = distanceHigh
                        ? static_cast<LONGLONG>(
                              (static_cast<ULONGLONG>(static_cast<DWORD>(*distanceHigh)) << 32) |
                              static_cast<DWORD>(distance))
                        : static_cast<LONGLONG>(distance);
    LONGLONG origin;
    switch (method) {
        case FILE_BEGIN:
            origin = 0;
            break;
        case FILE_CURRENT:
            origin = ::lseek(object->m_fd, 0, SEEK_CUR);
            break;
        case FILE_END: {
            struct stat info;
            origin = ::fstat(object->m_fd, &info) == 0 ? info.st_size : -1;
            break;
        }
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_SET_FILE_POINTER;
    }
    if (origin < 0) {
        SetErrorFromErrno(errno);
        return INVALID_SET_FILE_POINTER;
    }
    LONGLONG target = origin + move;
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    if (!distanceHigh && target > 0xFFFFFFFFLL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (::lseek(object->m_fd, static_cast<off_t>(target), SEEK_SET) < 0) {
        SetErrorFromErrno(errno);
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh)
        *distanceHigh = static_cast<LONG>(static_cast<ULONGLONG>(target) >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(target);
}

BOOL SetEndOfFile(HANDLE file) {
    std::shared_ptr<CFileObject> object = LookupFile(file);
    if (!object)
        return FALSE;
    if (!(object->m_access & GENERIC_WRITE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    off_t position = ::lseek(object->m_fd, 0, SEEK_CUR);
    struct stat info;
    if (position < 0 || ::fstat(object->m_fd, &info) != 0) {
        SetErrorFromErrno(errno);
        return FALSE;
    }
    // Growth takes its space now, as Windows did; only shrinking is a plain truncation.
    int error = position > info.st_size ? ReserveFileLength(object->m_fd, position)
                : ::ftruncate(object->m_fd, position) != 0 ? errno
                                                           : 0;
    if (error != 0) {
        SetErrorFromErrno(error);
        return FALSE;
    }
    return TRUE;
}

namespace {
std::atomic<off_t> g_lengthLimit{0};
} // namespace

void SetFileLengthLimit(ULONGLONG bytes) {
    g_lengthLimit.store(static_cast<off_t>(std::min<ULONGLONG>(bytes, INT64_MAX)));
}

off_t FileLengthLimit() {
    return g_lengthLimit.load(std::memory_order_relaxed);
}

namespace {

// A short lengthening is written as zeros rather than allocated: the new bytes then lie in
// the file's cache at once, where a mapping that grows with the file finds them without
// reading unwritten space first. Written bytes have their space as surely as allocated ones.
constexpr off_t kWrittenLengthening = 1 << 20;
alignas(4096) const char kZeros[64 * 1024] = {};

int WriteZeros(int fd, off_t at, off_t bytes) {
    while (bytes > 0) {
        iovec parts[16];
        int count = 0;
        off_t batch = 0;
        for (; count < 16 && batch < bytes; ++count) {
            auto part = static_cast<size_t>(std::min<off_t>(sizeof kZeros, bytes - batch));
            parts[count] = {const_cast<char*>(kZeros), part};
            batch += static_cast<off_t>(part);
        }
        ssize_t written = ::pwritev(fd, parts, count, at);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return ENOSPC;
        at += written;
        bytes -= written;
    }
    return 0;
}

} // namespace

int ReserveFileLength(int fd, off_t length) {
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return errno;
    if (length <= info.st_size)
        return 0;
    off_t limit = FileLengthLimit();
    if (limit != 0 && length > limit)
        return ENOSPC;
    int error;
    if (length - info.st_size <= kWrittenLengthening) {
        error = WriteZeros(fd, info.st_size, length - info.st_size);
    } else {
        do {
            error = ::posix_fallocate(fd, info.st_size, length - info.st_size);
        } while (error == EINTR);
    }
    if (error != 0) {
        // A partial allocation may have lengthened the file; put the old length back.
        while (::ftruncate(fd, info.st_size) != 0 && errno == EINTR) {
        }
    }
    return error;
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
    std::shared_ptr<CFileObject> object = LookupFile(file);
    if (!object)
        return INVALID_FILE_SIZE;
    struct stat info;
    if (::fstat(object->m_fd, &info) != 0) {
        SetErrorFromErrno(errno);
        return INVALID_FILE_SIZE;
    }
    auto size = static_cast<ULONGLONG>(info.st_size);
    if (sizeHigh)
        *sizeHigh = static_cast<DWORD>(size >> 32);
    // A size whose low part looks like the failure value is told apart by the error.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

BOOL FlushFileBuffers(HANDLE file) {
    std::shared_ptr<CFileObject> object = LookupFile(file);
    if (!object)
        return FALSE;
    if (!(object->m_access & GENERIC_WRITE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (::fsync(object->m_fd) != 0) {
        SetErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL FlushFileData(HANDLE file) {
    std::shared_ptr<CFileObject> object = LookupFile(file);
    if (!object)
        return FALSE;
    if (!(object->m_access & GENERIC_WRITE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (::fdatasync(object->m_fd) != 0) {
        SetErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL SetFileTime(HANDLE file, const FILETIME*, const FILETIME* lastAccessTime,
                 const FILETIME* lastWriteTime) {
    std::shared_ptr<CFileObject> object = LookupFile(file);
    if (!object)
        return FALSE;
    if (!(object->m_access & GENERIC_WRITE)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    auto toTimespec = [](const FILETIME* time) {
        timespec ts{0, UTIME_OMIT};
        if (time) {
            const int64_t ticks = static_cast<int64_t>(
                (static_cast<uint64_t>(time->dwHighDateTime) << 32) | time->dwLowDateTime);
            ts.tv_sec = static_cast<time_t>(ticks / 10'000'000 - 11'644'473'600LL);
            ts.tv_nsec = static_cast<long>(ticks % 10'000'000 * 100);
        }
        return ts;
    };
    const timespec times[2] = {toTimespec(lastAccessTime), toTimespec(lastWriteTime)};
    if (::futimens(object->m_fd, times) != 0) {
        SetErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL DeleteFileA(LPCSTR fileName) {
    std::string path;
    if (!ToPosixPath(fileName, path))
        return FALSE;
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) {
        SetOpenError(errno, path);
        return FALSE;
    }
    // A directory, or a file marked read-only (no write permission for its owner), is
    // refused whoever asks, root included.
    if (S_ISDIR(info.st_mode) || (S_ISREG(info.st_mode) && !(info.st_mode & S_IWUSR))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A file we cannot open for reading carries no marks we could see; it goes as the
    // folder's permissions allow.
    int fd = S_ISREG(info.st_mode) ? OpenRetrying(path.c_str(), O_RDONLY) : -1;
    if (fd >= 0) {
        bool refused = OthersHold(fd, kDeniesDelete);
        ::close(fd);
        if (refused) {
            SetLastError(ERROR_SHARING_VIOLATION);
            return FALSE;
        }
    }
    if (::unlink(path.c_str()) != 0) {
        SetOpenError(errno, path);
        return FALSE;
    }
    return TRUE;
}
