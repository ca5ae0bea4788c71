#pragma once

// Overlapped input and output and completion ports.
//
// Overlapped ReadFile and WriteFile are served on sockets only (files stay synchronous).
// An operation is tried at once; when it cannot finish, the call fails with
// ERROR_IO_PENDING and the layer's one I/O thread completes it later. Completion stores
// the result in the OVERLAPPED record, signals its event (when it has one) and, when the
// handle is associated with a completion port, queues a packet there. A packet is queued
// for every operation that succeeded at once or went pending; one that fails at once
// queues none, so its caller may free the record straight away.

#include "platform/Handle.h"
#include "platform/Types.h"

using ULONG_PTR = std::uintptr_t;
using PULONG_PTR = ULONG_PTR*;

inline constexpr DWORD ERROR_NETNAME_DELETED = 64;
inline constexpr DWORD ERROR_OPERATION_ABORTED = 995;
inline constexpr DWORD ERROR_IO_INCOMPLETE = 996;
inline constexpr DWORD ERROR_IO_PENDING = 997;
inline constexpr DWORD ERROR_NOT_FOUND = 1168;
inline constexpr DWORD ERROR_TIMEOUT = 1460;

// Internal holds the operation's state: STATUS_PENDING while it runs, then 0 or the
// Win32 error it ended with; InternalHigh the bytes transferred.
inline constexpr ULONG_PTR STATUS_PENDING = 0x103;

struct OVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;

// The result of an overlapped operation. With wait, blocks until it has completed;
// without, fails with ERROR_IO_INCOMPLETE while it runs. FALSE with the operation's
// error when it failed (ERROR_OPERATION_ABORTED when cancelled).
PLATFORM_API BOOL GetOverlappedResult(HANDLE file, LPOVERLAPPED overlapped,
                                      LPDWORD bytesTransferred, BOOL wait);

// Cancels the handle's pending operation that uses overlapped (all of them when null);
// each completes with ERROR_OPERATION_ABORTED. When CancelIoEx returns, the cancelled
// operations no longer touch their buffers. FALSE with ERROR_NOT_FOUND when none was
// pending.
PLATFORM_API BOOL CancelIoEx(HANDLE file, LPOVERLAPPED overlapped);

// With file INVALID_HANDLE_VALUE and no port: a new port (concurrency is accepted and
// not enforced). With a socket handle and a port: associates them with the key, returns
// the port. Other handles fail with ERROR_INVALID_PARAMETER.
PLATFORM_API HANDLE CreateIoCompletionPort(HANDLE file, HANDLE existingPort, ULONG_PTR key,
                                           DWORD concurrency);
// Takes the next packet. TRUE for a successful operation or a posted packet; FALSE with
// *overlapped set and the operation's error for a failed one; FALSE with *overlapped
// null and WAIT_TIMEOUT when nothing came in time, ERROR_INVALID_HANDLE for a port
// that is not (or no longer) open.
PLATFORM_API BOOL GetQueuedCompletionStatus(HANDLE port, LPDWORD bytes, PULONG_PTR key,
                                            LPOVERLAPPED* overlapped, DWORD milliseconds);
PLATFORM_API BOOL PostQueuedCompletionStatus(HANDLE port, DWORD bytes, ULONG_PTR key,
                                             LPOVERLAPPED overlapped);
