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
