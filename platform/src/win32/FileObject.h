#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "win32/KernelObject.h"
#include "platform/Types.h"

struct CReplacement;

// One open file: the descriptor and the access it was opened for. Closing the descriptor
// drops its share-mode locks. File mappings hold a reference, so the descriptor outlives
// the file handle while a mapping needs it. A replacement (CreateReplacementFileA) also
// knows the file it is to replace; closed before it is committed, it leaves nothing.
class CFileObject : public CKernelObject {
public:
    CFileObject(int fd, DWORD access, DWORD share = 0);
    ~CFileObject() override;

    int m_fd;
    DWORD m_access;
    DWORD m_share;
    std::unique_ptr<CReplacement> m_replacement;
};

// A lock of one byte of a file (type F_RDLCK, F_WRLCK or F_UNLCK), for fcntl: the layer's
// marks and locks lie far beyond any file's data, one byte each.
inline struct flock OneByte(short type, off_t at) {
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = at;
    lock.l_len = 1;
    return lock;
}

// Takes the share marks of a handle with this access and share mode on fd; FALSE with
// ERROR_SHARING_VIOLATION where another handle's marks conflict.
bool ClaimFileShare(int fd, DWORD access, DWORD share);
// Takes the marks without looking for conflicts: for a handle that moves to a file its
// owner already holds.
void MarkFileShare(int fd, DWORD access, DWORD share);
// Whether a handle with access and share could open the file fd is on as far as the
// other handles open on it go; takes no marks of its own.
bool FileShareAllows(int fd, DWORD access, DWORD share);
// Whether files made anew on this thread are their owner's alone (SetOwnerOnlyFileCreation).
bool OwnerOnlyFileCreation();

// The lock a save lands on a file under (its share check, and the rename over the file or
// the write where it is), held through a descriptor of that file: alone by the save, shared
// by an open while it takes its share marks, so that neither misses the other. Waits while
// another holds it in a way that excludes this one (a descriptor open for writing only
// holds it alone); false where the file system keeps no such locks.
bool HoldLanding(int fd, bool alone);
void ReleaseLanding(int fd);

// Where a name leads: the folder that holds the file at the end of the name's links, open
// as a descriptor, and the file's name there (which may not exist yet). The name is looked
// up from the working folder as the system looks it up, never through a full path rebuilt
// from it.
struct CNameEnd {
    CNameEnd() = default;
    ~CNameEnd();
    CNameEnd(CNameEnd&& other) noexcept;
    CNameEnd& operator=(CNameEnd&& other) noexcept;

    int folder = -1;
    std::string name;
};
// false with errno where a folder on the way is missing or barred or the links go round.
bool FindNameEnd(const std::string& path, CNameEnd& end);

// Opens the file a name stands for with flags (no O_CREAT), or makes it with mode where
// there is none: at the end of the name's links, as the system's own create does. made
// tells where it was made, and is left empty where the file was there. A file made or
// removed under the name meanwhile is opened as it is or reported; never loops. -1 with
// errno.
int OpenOrMake(const std::string& path, int flags, mode_t mode, CNameEnd& made);

// A new file, private to its maker, that is to replace the file at path (a name of the
// system, links not yet followed) whole when committed (CommitReplacementFile). The path
// form of CreateReplacementFileA, for the layer's own writers. holder, where given, is a
// handle of the caller's own open on that file: its share mode does not stand in the way.
HANDLE CreateReplacementFor(const std::string& path, DWORD access, DWORD share,
                            HANDLE holder = nullptr);

// Lengthens a file to length bytes with the space reserved (zeros written for up to 1 MB,
// posix_fallocate beyond), so a full disk shows here and not later as SIGBUS through a
// mapping or as a short write. On failure the file keeps its old length and the errno
// value is returned; 0 on success.
int ReserveFileLength(int fd, off_t length);

// The test limit of SetFileLengthLimit (0: none); a write or lengthening past it fails
// with ENOSPC as on a full disk.
off_t FileLengthLimit();
