#pragma once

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

// A new file, private to its maker, that is to replace the file at path (a name of the
// system, links not yet followed) whole when committed (CommitReplacementFile). The path
// form of CreateReplacementFileA, for the layer's own writers.
HANDLE CreateReplacementFor(const std::string& path, DWORD access, DWORD share);

// Lengthens a file to length bytes with the space reserved (zeros written for up to 1 MB,
// posix_fallocate beyond), so a full disk shows here and not later as SIGBUS through a
// mapping or as a short write. On failure the file keeps its old length and the errno
// value is returned; 0 on success.
int ReserveFileLength(int fd, off_t length);

// The test limit of SetFileLengthLimit (0: none); a write or lengthening past it fails
// with ENOSPC as on a full disk.
off_t FileLengthLimit();
