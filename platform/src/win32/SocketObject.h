#pragma once

// A socket as a kernel object, and the layer's one I/O thread that completes overlapped
// operations and serves event selection on sockets.

#include <memory>
#include <mutex>

#include "platform/Overlapped.h"
#include "win32/KernelObject.h"

class CPortObject;

class CSocketObject final : public CKernelObject {
public:
    explicit CSocketObject(int fd) : m_fd(fd) {}
    ~CSocketObject() override;

    const int m_fd;

    // The fields below are guarded by IoLock().
    bool m_nonBlocking = false;
    bool m_closed = false;
    HANDLE m_selectEvent = nullptr; // event of WSAEventSelect
    long m_selectMask = 0;
    bool m_acceptArmed = false; // FD_ACCEPT waits for the next connection
    long m_recordedEvents = 0;  // for WSAEnumNetworkEvents
    std::shared_ptr<CPortObject> m_port;
    ULONG_PTR m_key = 0;
};

namespace iothread {

std::mutex& IoLock();

// The socket behind a handle, or null with ERROR_INVALID_HANDLE.
std::shared_ptr<CSocketObject> LookupSocket(HANDLE handle);

// An overlapped read or write on a socket, with ReadFile's and WriteFile's contract.
BOOL StartIo(const std::shared_ptr<CSocketObject>& socket, bool write, void* buffer, DWORD count,
             LPDWORD transferred, LPOVERLAPPED overlapped);

// Cancels the socket's pending operations using overlapped (all when null); returns how
// many. Called without IoLock held.
int Cancel(CSocketObject* socket, LPOVERLAPPED overlapped);

// With IoLock held: watches the socket's event selection; tells the I/O thread that a
// selection changed.
void Watch(const std::shared_ptr<CSocketObject>& socket);
void SelectionChanged();

// ReadFile and WriteFile on a socket handle, with or without an overlapped record.
BOOL ReadFile(const std::shared_ptr<CSocketObject>& socket, LPVOID buffer, DWORD count,
              LPDWORD read, LPOVERLAPPED overlapped);
BOOL WriteFile(const std::shared_ptr<CSocketObject>& socket, LPCVOID data, DWORD count,
               LPDWORD written, LPOVERLAPPED overlapped);

// Associates a socket with a completion port.
BOOL Associate(const std::shared_ptr<CSocketObject>& socket, HANDLE port, ULONG_PTR key);

} // namespace iothread
