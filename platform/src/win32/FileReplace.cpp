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
    CNameEnd target;       // the file the name stands for, links followed: its folder and name
    std::string prefix;    // the hidden names of this name's saves in that folder, less a slot
    std::string temp;      // the new file's hidden name there while it has one
    bool nameless = false; // made without a name: it is given one only to be renamed
    bool inPlace = false;  // held apart from the folder: the old file is written where it is
    DWORD madeError = ERROR_FILE_NOT_FOUND; // why no new file could be made in the folder
    HANDLE holder = nullptr; // the caller's own handle on the file, whose share mode is its own

    // The new file's hidden name goes while its maker still holds it, so that it can never
    // be another save's.
    void Abandon() {
        if (!temp.empty())
            ::unlinkat(target.folder, temp.c_str(), 0);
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

// How often a commit looks again for the file under the name when other saves keep
// landing on it first.
constexpr int kLandingTries = 16;

int OpenRetrying(int folder, const char* name, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::openat(folder, name, flags | O_CLOEXEC, mode);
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
    struct flock lock = OneByte(F_WRLCK, kSavingMark);
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Whether the name in the folder is the file open on fd.
bool Names(int folder, const std::string& name, int fd) {
    struct stat named, open;
    return ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstat(fd, &open) == 0 && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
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
    const int folder = r.target.folder;
    for (int slot = 0; slot < kSlots; ++slot) {
        const std::string name = r.prefix + std::to_string(slot);
        const int fd =
            OpenRetrying(folder, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat info;
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && HoldSaving(fd) &&
            Names(folder, name, fd))
            ::unlinkat(folder, name.c_str(), 0);
        ::close(fd);
    }
}

// A new file in the save's folder with mode as a create gives it there, its saving mark
// held: nameless where the file system makes such files, else under the first free hidden
// name (set in name, left empty for a nameless one). -1 with errno.
int MakeFile(const CReplacement& r, mode_t mode, std::string& name) {
    const int folder = r.target.folder;
    name.clear();
    int fd = OpenRetrying(folder, ".", O_TMPFILE | O_RDWR, mode);
    if (fd >= 0 && HoldSaving(fd))
        return fd;
    if (fd >= 0)
        ::close(fd);
    else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return -1;
    for (int slot = 0; slot < kSlots; ++slot) {
        const std::string hidden = r.prefix + std::to_string(slot);
        fd = OpenRetrying(folder, hidden.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        // A save sweeping at this moment took it for a leftover: another name then.
        if (!HoldSaving(fd) || !Names(folder, hidden, fd)) {
            ::close(fd);
            continue;
        }
        name = hidden;
        return fd;
    }
    errno = EWOULDBLOCK; // every slot held by a live save
    return -1;
}

// Links a nameless file under name in the save's folder; false with errno (EEXIST where the
// name is taken).
bool LinkNameless(const CReplacement& r, int fd, const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const int folder = r.target.folder;
    int result = ::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW);
    if (result != 0 && errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0)
        result = ::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH);
    return result == 0;
}

// Gives a nameless new file the first free hidden name; false with errno.
bool NameFile(CReplacement& r, int fd) {
    for (int slot = 0; slot < kSlots; ++slot) {
        const std::string hidden = r.prefix + std::to_string(slot);
        if (LinkNameless(r, fd, hidden)) {
            r.temp = hidden;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    errno = EWOULDBLOCK; // every slot held by a live save
    return false;
}

// Puts the new file under the name where no file is there; false with errno (EEXIST where
// a file came under the name meanwhile).
bool PlaceNewFile(CReplacement& r, int made) {
    const int folder = r.target.folder;
    const char* name = r.target.name.c_str();
    if (r.nameless)
        return LinkNameless(r, made, name);
    if (::renameat2(folder, r.temp.c_str(), folder, name, RENAME_NOREPLACE) == 0) {
        r.temp.clear();
        return true;
    }
    // A file system that cannot rename without replacing links the name instead.
    if (errno != EINVAL || ::linkat(folder, r.temp.c_str(), folder, name, 0) != 0)
        return false;
    r.Abandon();
    return true;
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
DWORD SyncFolder(const CReplacement& r) {
    const int fd = OpenRetrying(r.target.folder, ".", O_RDONLY | O_DIRECTORY);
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

// Gives a new file what an ordinary create in its folder gives one: the permissions the
// file-creation mask leaves, or those the folder's default access list makes, with that
// list. A file made there for the asking shows what they are.
DWORD GiveWhatACreateGives(const CReplacement& r, int made) {
    std::string name;
    const int probe = MakeFile(r, OwnerOnlyFileCreation() ? 0600 : 0666, name);
    if (probe < 0)
        return Win32ErrorFromErrno(errno);
    if (!name.empty())
        ::unlinkat(r.target.folder, name.c_str(), 0);
    struct stat info;
    bool notAll = false;
    DWORD error = ::fstat(probe, &info) == 0 ? KeepWhatTheOldFileHad(made, probe, info, notAll)
                                             : Win32ErrorFromErrno(errno);
    if (error == ERROR_SUCCESS && notAll && ::fchmod(made, info.st_mode & 07777) != 0)
        error = Win32ErrorFromErrno(errno);
    ::close(probe);
    return error;
}

// Whether a save with this access and share may land on the file open on fd as far as the
// handles open on it go (as an open of the file with them would), the caller's own handle
// on it apart.
bool SaveAllowed(const CReplacement& r, int fd, DWORD access, DWORD share) {
    int asker = fd;
    if (std::shared_ptr<CFileObject> holder =
            r.holder ? LookupKernelObjectAs<CFileObject>(r.holder) : nullptr) {
        struct stat held, open;
        if (::fstat(holder->m_fd, &held) == 0 && ::fstat(fd, &open) == 0 &&
            held.st_dev == open.st_dev && held.st_ino == open.st_ino)
            asker = holder->m_fd; // sees every handle's marks but its own
    }
    return FileShareAllows(asker, access, share);
}

// The commit: ERROR_SUCCESS with fd the descriptor the handle holds from now on (the new
// file's, or the old file's where it was written in place), or the reason it failed. It
// lands under the old file's landing lock: the share rule is checked, and the file renamed
// over or written where it is, while no other save lands on it and no open takes its marks.
DWORD Commit(CReplacement& r, int made, DWORD access, DWORD share, int& fd) {
    fd = made;
    const int folder = r.target.folder;
    const char* name = r.target.name.c_str();
    for (int attempt = 0; attempt < kLandingTries; ++attempt) {
        // The old file is looked at and, where it comes to that, written through one
        // descriptor: a link or another file put under the name meanwhile is never followed.
        int old = OpenRetrying(folder, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (old < 0 && errno == EACCES)
            old = OpenRetrying(folder, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (old < 0 && errno != ENOENT)
            return errno == ELOOP ? ERROR_ACCESS_DENIED : Win32ErrorFromErrno(errno);
        if (old < 0) {
            if (r.inPlace)
                return r.madeError; // neither a new file nor the old one to write
            DWORD error = GiveWhatACreateGives(r, made);
            if (error == ERROR_SUCCESS && ::fsync(made) != 0)
                error = Win32ErrorFromErrno(errno);
            if (error != ERROR_SUCCESS)
                return error;
            if (PlaceNewFile(r, made))
                return SyncFolder(r);
            if (errno == EEXIST)
                continue; // a file came under the name meanwhile: replaced as any other
            return Win32ErrorFromErrno(errno);
        }
        auto failed = [old](DWORD error) {
            ::close(old); // lets the landing lock go
            return error;
        };
        // A file system that keeps no locks (as the share marks, then) lands without one.
        HoldLanding(old, true);
        if (!Names(folder, r.target.name, old)) {
            ::close(old);
            continue; // another save landed first
        }
        struct stat info;
        if (::fstat(old, &info) != 0)
            return failed(Win32ErrorFromErrno(errno));
        if (!S_ISREG(info.st_mode) || !(info.st_mode & S_IWUSR))
            return failed(ERROR_ACCESS_DENIED);
        if (!SaveAllowed(r, old, access, share))
            return failed(ERROR_SHARING_VIOLATION);

        bool inPlace = r.inPlace || info.st_nlink > 1;
        DWORD error = ERROR_SUCCESS;
        if (!inPlace)
            error = KeepWhatTheOldFileHad(made, old, info, inPlace);
        if (error == ERROR_SUCCESS && !inPlace) {
            if (::fsync(made) != 0)
                error = Win32ErrorFromErrno(errno);
            else if (r.nameless && !NameFile(r, made))
                error = Win32ErrorFromErrno(errno);
            else if (::renameat(folder, r.temp.c_str(), folder, name) != 0) {
                // A name that cannot be renamed over (a file mounted there) is written in place.
                inPlace = errno == EBUSY;
                error = inPlace ? ERROR_SUCCESS : Win32ErrorFromErrno(errno);
                r.Abandon();
            } else {
                r.temp.clear();
                error = SyncFolder(r);
            }
        }
        if (error != ERROR_SUCCESS || !inPlace)
            return failed(error);
        // The handle's marks go on first, so that an open that waited for the lock meets
        // them, and no save or open sees the file half written.
        MarkFileShare(old, access, share);
        error = WriteInPlace(made, old, info);
        if (error != ERROR_SUCCESS)
            return failed(error);
        ReleaseLanding(old);
        fd = old;
        return ERROR_SUCCESS;
    }
    return ERROR_SHARING_VIOLATION; // other saves kept landing on the file first
}

} // namespace

HANDLE CreateReplacementFor(const std::string& path, DWORD access, DWORD share, HANDLE holder) {
    auto r = std::make_unique<CReplacement>();
    r->holder = holder;
    // Held by its folder's descriptor: a change of the working folder before the commit
    // cannot move it, and the working folder's full path plays no part.
    if (!FindNameEnd(path, r->target)) {
        SetLastError(MadeError(errno));
        return INVALID_HANDLE_VALUE;
    }
    const int folder = r->target.folder;
    const char* name = r->target.name.c_str();
    struct stat info;
    const bool exists = ::fstatat(folder, name, &info, 0) == 0;
    if (!exists && errno != ENOENT) {
        SetLastError(MadeError(errno));
        return INVALID_HANDLE_VALUE;
    }
    // What a replacement could not write where it is, or may not replace, is refused now;
    // so is a file that handles open on it would keep from this save at its commit.
    if (exists && (!S_ISREG(info.st_mode) || !(info.st_mode & S_IWUSR) ||
                   ::faccessat(folder, name, W_OK, AT_EACCESS) != 0)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    if (const int old = exists ? OpenRetrying(folder, name, O_RDONLY | O_NONBLOCK | O_NOCTTY) : -1;
        old >= 0) {
        const bool allowed = SaveAllowed(*r, old, access, share);
        ::close(old);
        if (!allowed) {
            SetLastError(ERROR_SHARING_VIOLATION);
            return INVALID_HANDLE_VALUE;
        }
    }
    r->prefix = SavePrefix(r->target.name);
    SweepLeftovers(*r);

    int fd = -1;
    // A file with other names is written where it is, so that they all keep it.
    if (!exists || info.st_nlink == 1) {
        fd = MakeFile(*r, 0600, r->temp);
        r->nameless = fd >= 0 && r->temp.empty();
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
    const DWORD error =
        Commit(*object->m_replacement, object->m_fd, object->m_access, object->m_share, fd);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    if (fd != object->m_fd) {
        // Written where the old file is: the handle moves there, with its marks.
        object->m_replacement->Abandon();
        ::close(object->m_fd);
        object->m_fd = fd;
    }
    object->m_replacement.reset();
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
