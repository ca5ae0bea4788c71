#pragma once

#include <unistd.h>

#include "win32/KernelObject.h"
#include "platform/Types.h"

// One open file: the descriptor and the access it was opened for. Closing the descriptor
// drops its share-mode locks. File mappings hold a reference, so the descriptor outlives
// the file handle while a mapping needs it.
class CFileObject : public CKernelObject {
public:
    CFileObject(int fd, DWORD access) : m_fd(fd), m_access(access) {}
    ~CFileObject() override { ::close(m_fd); }

    int m_fd;
    DWORD m_access;
};

// Lengthens a file to length bytes with the space reserved (zeros written for up to 1 MB,
// posix_fallocate beyond), so a full disk shows here and not later as SIGBUS through a
// mapping or as a short write. On failure the file keeps its old length and the errno
// value is returned; 0 on success.
int ReserveFileLength(int fd, off_t length);

// The test limit of SetFileLengthLimit (0: none); a write or lengthening past it fails
// with ENOSPC as on a full disk.
off_t FileLengthLimit();
