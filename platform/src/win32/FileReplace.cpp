// Saves that land whole: every writer of the layer that replaces a file goes through here.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/DriveMap.h"
#include "platform/File.h"
#include "platform/LastError.h"

#include "win32/FileObject.h"
#include "win32/LastErrorInternal.h"

// What a replacement knows of the file it is to replace.
struct CReplacement {
    std::string target;    // the file the name stands for, links followed
    std::string folder;    // its folder, with the closing '/', or empty for the working folder
    std::string prefix;    // the hidden names of this name's saves in that folder, less a slot
    std::string temp;      // the new file's hidden name while it has one
    bool nameless = false; // made without a name: it is given one only to be renamed
    bool inPlace = false;  // held apart from the folder: the old file is written where it is
    DWORD madeError = ERROR_FILE_NOT_FOUND; // why no new file could be made in the folder

    // The new file's hidden name goes while its maker still holds it, so that it can never
    // be another save's.
    void Abandon() {
        if (!temp.empty())
            ::unlink(temp.c_str());
        temp.clear();
    }
};

CFileObject::CFileObject(int fd, DWORD access, DWORD share)
    : m_fd(fd), m_access(access), m_share(share) {}

CFileObject::~CFileObject() {
    if (m_replacement)
        m_replacement->Abandon();
    ::close(m_fd);
}

namespace {

// A save's hidden names: a few slots per name, so that saves of one name at once each have
// one, and a save that looks at every slot finds whatever another left behind.
constexpr int kSlots = 16;
// The byte a save holds locked on its new file while it lives, beyond the share marks.
constexpr off_t kSavingMark = (off_t(1) << 62) + 16;
constexpr size_t kCopyChunk = 1 << 16;
// The system's codes for a device that could not be read or written.
constexpr DWORD kReadFault = 30;
constexpr DWORD kWriteFault = 29;

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool WantOfPermission(int error) {
    return error == EACCES || error == EPERM;
}

// The code for a new file that could not be made: a missing folder is a missing path.
DWORD MadeError(int error) {
    return error == ENOENT || error == ENOTDIR ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(error);
}

// Locks the saving mark of fd's file for this descriptor alone; false where another holds it.
bool HoldSaving(int fd) {
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kSavingMark;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Whether path names the file open on fd.
bool Names(const std::string& path, int fd) {
    struct stat named, open;
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// The file a name stands for: the name itself, or, where it is a link, the file at the end
// of its links, whether that file is there yet or not. false with errno where the links
// go round.
bool FollowLinks(std::string& path) {
    constexpr int kMostLinks = 40; // as many as the system itself follows in one name
    for (int hop = 0; hop <= kMostLinks; ++hop) {
        struct stat link;
        if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
            return true;
        std::string to(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), to.data(), to.size());
        if (length < 0)
            return true; // gone meanwhile: the name is the file
        to.resize(static_cast<size_t>(length));
        // A relative link is read from the folder that holds it.
        if (to.empty() || to[0] != '/')
            to.insert(0, path, 0, path.rfind('/') + 1);
        path = std::move(to);
    }
    errno = ELOOP;
    return false;
}

// The hidden names of a file's saves, less their slot number: short enough for any name
// the folder takes, cut between characters.
std::string SavePrefix(const std::string& base) {
    constexpr size_t kLongestBase = NAME_MAX - sizeof(".~save-") - 2;
    size_t length = std::min(base.size(), kLongestBase);
    while (length > 0 && length < base.size() &&
           (static_cast<unsigned char>(base[length]) & 0xC0) == 0x80)
        --length;
    std::string prefix(1, '.');
    prefix.append(base, 0, length);
    prefix.append(".~save-");
    return prefix;
}

// Removes what saves of this name left behind when their process ended: a hidden name whose
// saving mark nobody holds. A live save's is never touched.
void SweepLeftovers(const CReplacement& r) {
    for (int slot = 0; slot < kSlots; ++slot) {
        const std::string path = r.folder + r.prefix + std::to_string(slot);
        const int fd = OpenRetrying(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat info;
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && HoldSaving(fd) && Names(path, fd))
            ::unlink(path.c_str());
        ::close(fd);
    }
}

// A new file under the first free hidden name, its saving mark held; -1 with errno.
int MakeNamedFile(CReplacement& r) {
    for (int slot = 0; slot < kSlots; ++slot) {
        const std::string path = r.folder + r.prefix + std::to_string(slot);
        const int fd = OpenRetrying(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        // A save sweeping at this moment took it for a leftover: another name then.
        if (!HoldSaving(fd) || !Names(path, fd)) {
            ::close(fd);
            continue;
        }
        r.temp = path;
        return fd;
    }
    errno = EWOULDBLOCK; // every slot held by a live save
    return -1;
}

// Gives a nameless new file the first free hidden name; false with errno.
bool NameFile(CReplacement& r, int fd) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int slot = 0; slot < kSlots; ++slot) {
        const std::string path = r.folder + r.prefix + std::to_string(slot);
        int result = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
        if (result != 0 && errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0)
            result = ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);
        if (result == 0) {
            r.temp = path;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    errno = EWOULDBLOCK; // every slot held by a live save
    return false;
}

// The permissions a new file takes: the process's file-creation mask read (setting it to
// read it would race with files other threads make), from a file its owner's alone where
// the thread asks for that.
mode_t NewFileMode() {
    mode_t mask = 077; // kept private where the mask cannot be read
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned value = 0;
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value);
                break;
            }
        std::fclose(status);
    }
    return (OwnerOnlyFileCreation() ? 0600 : 0666) & ~mask;
}

// The extended attributes of a file, names and values; false with errno.
bool ReadAttributeNames(int fd, std::vector<std::string>& names) {
    std::vector<char> list(1024);
    for (;;) {
        const ssize_t length = ::flistxattr(fd, list.data(), list.size());
        if (length >= 0) {
            for (size_t at = 0; at < size_t(length);) {
                names.emplace_back(list.data() + at);
                at += names.back().size() + 1;
            }
            return true;
        }
        if (errno == ENOTSUP)
            return true; // a file system without them
        if (errno != ERANGE)
            return false;
        list.resize(list.size() * 4);
    }
}

bool ReadAttribute(int fd, const std::string& name, std::vector<char>& value) {
    value.resize(256);
    for (;;) {
        const ssize_t length = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (length >= 0) {
            value.resize(size_t(length));
            return true;
        }
        if (errno != ERANGE)
            return false;
        value.resize(value.size() * 4);
    }
}

// Gives the new file the old one's extended attributes, access-control entries among them,
// and takes away an access list the new one had from its folder where the old had none.
// false with errno where one cannot be given.
bool CopyAttributes(int from, int to) {
    std::vector<std::string> names;
    if (!ReadAttributeNames(from, names))
        return false;
    std::vector<char> value, present;
    for (const std::string& name : names) {
        if (!ReadAttribute(from, name, value)) {
            if (errno == ENODATA)
                continue; // gone meanwhile
            return false;
        }
        if (ReadAttribute(to, name, present) && present == value)
            continue;
        if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0)
            return false;
    }
    constexpr const char* kAccessList = "system.posix_acl_access";
    if (std::find(names.begin(), names.end(), kAccessList) == names.end() &&
        ::fremovexattr(to, kAccessList) != 0 && errno != ENODATA && errno != ENOTSUP)
        return false;
    return true;
}

// Makes a renamed file's new name last through a power cut. A folder this process may not
// read cannot be synced; the name then lasts as the system keeps it.
DWORD SyncFolder(const std::string& folder) {
    const int fd = OpenRetrying(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return ERROR_SUCCESS;
    // A file system that syncs no folders says so with EINVAL.
    const DWORD error =
        ::fsync(fd) == 0 || errno == EINVAL ? ERROR_SUCCESS : Win32ErrorFromErrno(errno);
    ::close(fd);
    return error;
}

// Reserves room for length bytes from the start of a file of size bytes: over its bytes
// too, which may lie in holes or on a disk that writes anew, where the file system can;
// past them at least. 0, or the errno value with the file as it was.
int Reserve(int fd, off_t length, off_t size) {
    if (const off_t limit = FileLengthLimit(); limit && length > limit)
        return ENOSPC;
    if (length == 0)
        return 0;
    int error;
    do {
        error = ::fallocate(fd, 0, 0, length) == 0 ? 0 : errno;
    } while (error == EINTR);
    if (error == EOPNOTSUPP)
        return ReserveFileLength(fd, length);
    // A partial reservation may have lengthened the file; put the old length back.
    if (error != 0 && length > size)
        while (::ftruncate(fd, size) != 0 && errno == EINTR) {
        }
    return error;
}

// Writes the new file's bytes over the old file where it is, once room for all of them is
// reserved; then the new file's times. ERROR_SUCCESS or the reason it failed.
DWORD WriteInPlace(int from, int to, const struct stat& old) {
    struct stat made;
    if (::fstat(from, &made) != 0)
        return Win32ErrorFromErrno(errno);
    if (const int error = Reserve(to, made.st_size, old.st_size))
        return Win32ErrorFromErrno(error);
    std::vector<char> chunk(kCopyChunk);
    for (off_t at = 0; at < made.st_size;) {
        const ssize_t got = ::pread(from, chunk.data(), chunk.size(), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got < 0 ? Win32ErrorFromErrno(errno) : kReadFault;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::pwrite(to, chunk.data() + done, size_t(got - done), at + done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                return put < 0 ? Win32ErrorFromErrno(errno) : kWriteFault;
            done += put;
        }
        at += got;
    }
    if (::ftruncate(to, made.st_size) != 0)
        return Win32ErrorFromErrno(errno);
    const timespec times[2] = {made.st_atim, made.st_mtim};
    ::futimens(to, times);
    return ::fsync(to) == 0 ? ERROR_SUCCESS : Win32ErrorFromErrno(errno);
}

// Gives the new file the old one's owner, group, extended attributes and permissions, in
// that order: a change of owner may take the set-id bits, and an access list sets
// permission bits. inPlace is set where the owner or an attribute cannot be kept.
DWORD KeepWhatTheOldFileHad(int made, int old, const struct stat& info, bool& inPlace) {
    struct stat now;
    if (::fstat(made, &now) != 0)
        return Win32ErrorFromErrno(errno);
    if ((now.st_uid != info.st_uid || now.st_gid != info.st_gid) &&
        ::fchown(made, info.st_uid, info.st_gid) != 0) {
        inPlace = WantOfPermission(errno);
        return inPlace ? ERROR_SUCCESS : Win32ErrorFromErrno(errno);
    }
    if (!CopyAttributes(old, made)) {
        inPlace = WantOfPermission(errno) || errno == ENOTSUP;
        return inPlace ? ERROR_SUCCESS : Win32ErrorFromErrno(errno);
    }
    return ::fchmod(made, info.st_mode & 07777) == 0 ? ERROR_SUCCESS : Win32ErrorFromErrno(errno);
}

// The commit: ERROR_SUCCESS with fd the descriptor the handle holds from now on (the new
// file's, or the old file's where it was written in place), or the reason it failed.
DWORD Commit(CReplacement& r, int made, int& fd) {
    fd = made;
    // The old file is looked at and, where it comes to that, written through one
    // descriptor: a link or another file put under the name meanwhile is never followed.
    int old = OpenRetrying(r.target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (old < 0 && errno == EACCES)
        old = OpenRetrying(r.target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (old < 0 && errno != ENOENT)
        return errno == ELOOP ? ERROR_ACCESS_DENIED : Win32ErrorFromErrno(errno);
    struct stat info = {};
    if (old >= 0 && ::fstat(old, &info) != 0) {
        const DWORD error = Win32ErrorFromErrno(errno);
        ::close(old);
        return error;
    }
    auto failed = [&](DWORD error) {
        if (old >= 0)
            ::close(old);
        return error;
    };
    if (old >= 0 && (!S_ISREG(info.st_mode) || !(info.st_mode & S_IWUSR)))
        return failed(ERROR_ACCESS_DENIED);
    if (old < 0 && r.inPlace)
        return failed(r.madeError); // neither a new file nor the old one to write

    bool inPlace = r.inPlace || (old >= 0 && info.st_nlink > 1);
    DWORD error = ERROR_SUCCESS;
    if (!inPlace) {
        error = old >= 0 ? KeepWhatTheOldFileHad(made, old, info, inPlace)
                : ::fchmod(made, NewFileMode()) == 0 ? ERROR_SUCCESS
                                                     : Win32ErrorFromErrno(errno);
    }
    if (error == ERROR_SUCCESS && !inPlace) {
        if (::fsync(made) != 0)
            error = Win32ErrorFromErrno(errno);
        else if (r.nameless && !NameFile(r, made))
            error = Win32ErrorFromErrno(errno);
        else if (::rename(r.temp.c_str(), r.target.c_str()) != 0) {
            // A name that cannot be renamed over (a file mounted there) is written in place.
            inPlace = errno == EBUSY && old >= 0;
            error = inPlace ? ERROR_SUCCESS : Win32ErrorFromErrno(errno);
            r.Abandon();
        } else {
            r.temp.clear();
            error = SyncFolder(r.folder);
        }
    }
    if (error != ERROR_SUCCESS || !inPlace)
        return failed(error);
    error = WriteInPlace(made, old, info);
    if (error != ERROR_SUCCESS)
        return failed(error);
    fd = old;
    return ERROR_SUCCESS;
}

} // namespace

HANDLE CreateReplacementFor(const std::string& path, DWORD access, DWORD share) {
    auto r = std::make_unique<CReplacement>();
    // Held as a full name: a change of the working folder before the commit cannot move it.
    if (!path.empty() && path[0] != '/') {
        char folder[PATH_MAX];
        if (::getcwd(folder, sizeof folder) != nullptr)
            r->target = std::string(folder) + "/";
    }
    r->target += path;
    if (!FollowLinks(r->target)) {
        SetLastError(Win32ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    struct stat info;
    const bool exists = ::stat(r->target.c_str(), &info) == 0;
    if (!exists && errno != ENOENT) {
        SetLastError(MadeError(errno));
        return INVALID_HANDLE_VALUE;
    }
    // What a replacement could not write where it is, or may not replace, is refused now.
    if (exists && (!S_ISREG(info.st_mode) || !(info.st_mode & S_IWUSR) ||
                   ::faccessat(AT_FDCWD, r->target.c_str(), W_OK, AT_EACCESS) != 0)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    const size_t slash = r->target.rfind('/');
    r->folder = slash == std::string::npos ? std::string() : r->target.substr(0, slash + 1);
    r->prefix = SavePrefix(r->target.substr(r->folder.size()));
    SweepLeftovers(*r);

    int fd = -1;
    // A file with other names is written where it is, so that they all keep it.
    if (!exists || info.st_nlink == 1) {
        fd = OpenRetrying(r->folder.empty() ? "." : r->folder.c_str(), O_TMPFILE | O_RDWR, 0600);
        if (fd >= 0 && HoldSaving(fd)) {
            r->nameless = true;
        } else if (fd >= 0 || errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
            if (fd >= 0)
                ::close(fd);
            fd = MakeNamedFile(*r);
        }
        if (fd < 0) {
            const int error = errno;
            if (!exists || !WantOfPermission(error)) {
                SetLastError(MadeError(error));
                return INVALID_HANDLE_VALUE;
            }
            r->madeError = MadeError(error);
        }
    }
    if (fd < 0) {
        // Held in memory until it is written over the old file.
        fd = ::memfd_create("replacement", MFD_CLOEXEC);
        if (fd < 0) {
            SetLastError(Win32ErrorFromErrno(errno));
            return INVALID_HANDLE_VALUE;
        }
        r->inPlace = true;
    }
    ClaimFileShare(fd, access, share); // nobody else can see the new file
    auto object = std::make_shared<CFileObject>(fd, access, share);
    object->m_replacement = std::move(r);
    HANDLE handle = RegisterKernelObject(object);
    SetLastError(exists ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

HANDLE CreateReplacementFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode) {
    std::string path;
    if (!fileName || !*fileName) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    if (!MapPathName(fileName, path))
        return INVALID_HANDLE_VALUE;
    // A file another handle holds with a share mode that this one's open would break is
    // not replaced under it either, as it would not be rewritten.
    const int old = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (old >= 0) {
        const bool allowed = FileShareAllows(old, desiredAccess, shareMode);
        ::close(old);
        if (!allowed) {
            SetLastError(ERROR_SHARING_VIOLATION);
            return INVALID_HANDLE_VALUE;
        }
    }
    return CreateReplacementFor(path, desiredAccess, shareMode);
}

BOOL CommitReplacementFile(HANDLE replacement) {
    std::shared_ptr<CFileObject> object = LookupKernelObjectAs<CFileObject>(replacement);
    if (!object)
        return FALSE;
    if (!object->m_replacement) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int fd = object->m_fd;
    const DWORD error = Commit(*object->m_replacement, object->m_fd, fd);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    if (fd != object->m_fd) {
        // Written where the old file is: the handle moves there, with its marks.
        object->m_replacement->Abandon();
        MarkFileShare(fd, object->m_access, object->m_share);
        ::close(object->m_fd);
        object->m_fd = fd;
    }
    object->m_replacement.reset();
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
