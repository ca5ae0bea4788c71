/*
 * Runs overlapped socket I/O and completion ports on top of non-blocking sockets. StartIo tries an
 * operation at once and queues it if the socket is not ready; a single background thread polls the
 * queued sockets, retries them and completes them. Completion fills the OVERLAPPED record, posts
 * to the socket's port and sets the event. One lock in State guards the operations, the selections
 * and the records' results, while each port has its own lock for its packets. The same thread also
 * signals accept events for watched sockets.
 */
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/LastError.h"
#include "platform/Overlapped.h"
#include "platform/Sync.h"
#include "win32/DeviceObject.h"
#include "win32/SocketObject.h"
#include "win32/SocketSys.h"

// A completion port: a queue of packets that any number of threads wait on.
class CPortObject final : public CKernelObject {
public:
    // An error of 0 means success; otherwise GetQueuedCompletionStatus fails with that code while
    // still handing out the other fields.
    struct Packet {
        DWORD bytes;
        ULONG_PTR key;
        LPOVERLAPPED overlapped;
        DWORD error;
    };

    void Post(const Packet& packet) {
        {
            std::lock_guard hold(m_lock);
            m_packets.push_back(packet);
        }
        // Notifying after the lock is released spares the woken thread from blocking on it. One
        // packet serves one waiter.
        m_arrived.notify_one();
    }

    // Packets leave in the order they came. The result is false only on timeout, and the predicate
    // lets a packet posted before the wait be taken at once.
    bool Take(Packet& packet, DWORD milliseconds) {
        std::unique_lock hold(m_lock);
        auto ready = [this] { return !m_packets.empty(); };
        if (milliseconds == INFINITE)
            m_arrived.wait(hold, ready);
        else if (!m_arrived.wait_for(hold, std::chrono::milliseconds(milliseconds), ready))
            return false;
        packet = m_packets.front();
        m_packets.pop_front();
        return true;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::deque<Packet> m_packets;
};

// Runs when the last shared reference goes. Queued operations and the current poll round hold
// references, so they delay this close.
CSocketObject::~CSocketObject() {
    ::close(m_fd);
}

namespace iothread {

namespace {

// The buffer and the OVERLAPPED record stay the caller's and must live until the operation
// completes. Once active is false the operation has been completed and must not be completed
// again.
struct Operation {
    std::shared_ptr<CSocketObject> socket;
    bool write;
    char* buffer;
    DWORD count;
    DWORD done = 0;
    LPOVERLAPPED overlapped;
    bool active = true;
};

struct State {
    std::mutex lock;
    std::condition_variable completed; // GetOverlappedResult waits here
    std::list<std::shared_ptr<Operation>> operations;
    // Weak, so that watching a socket does not keep it alive.
    std::vector<std::weak_ptr<CSocketObject>> selections;
    int wake = -1;
    bool started = false;
};

State& TheState() {
    static State* state = new State; // the I/O thread may outlive static destructors
    return *state;
}

// Makes poll return so that Run rebuilds its list. Several wakes before the thread reads the
// counter merge into one.
void Wake(State& s) {
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(s.wake, &one, sizeof one);
}

// Called with the lock held: the operation's result goes into its record, its event
// and its socket's port.
void Complete(State& s, Operation& op, DWORD error) {
    op.active = false;
    // Read before the packet is posted: after Post a thread waiting on the port may already have
    // taken the record back, so it is not touched again below.
    HANDLE event = op.overlapped->hEvent;
    op.overlapped->InternalHigh = op.done;
    op.overlapped->Internal = error;
    if (op.socket->m_port)
        op.socket->m_port->Post({op.done, op.socket->m_key, op.overlapped, error});
    if (event)
        SetEvent(event);
    s.completed.notify_all();
}

// One attempt at the operation; true when it has ended (result in error).
bool Attempt(Operation& op, DWORD& error) {
    int e = 0;
    if (op.write) {
        // A write ends only when all bytes are sent, and done survives between attempts. If 600 of
        // 1000 bytes go out before EAGAIN, the next attempt sends the 400 bytes from offset 600.
        while (op.done < op.count) {
            long n = socksys::Send(op.socket->m_fd, op.buffer + op.done, op.count - op.done, e);
            if (n < 0) {
                if (e == EAGAIN)
                    return false;
                error = socksys::FileErrorFromErrno(e);
                return true;
            }
            op.done += static_cast<DWORD>(n);
        }
        error = 0;
        return true;
    }
    // A read ends with the first successful receive, even one shorter than the buffer or of zero
    // bytes.
    long n = socksys::Recv(op.socket->m_fd, op.buffer, op.count, e);
    if (n < 0) {
        if (e == EAGAIN)
            return false;
        error = socksys::FileErrorFromErrno(e);
        return true;
    }
    op.done = static_cast<DWORD>(n);
    error = 0;
    return true;
}

void Run(State& s) {
    std::vector<pollfd> fds;
    std::vector<std::shared_ptr<Operation>> polledOps;
    std::vector<std::shared_ptr<CSocketObject>> polledSockets;
    for (;;) {
        // Slot 0 is the wake descriptor, followed by the operations and then the armed sockets.
        // The loops after poll rely on this order to match results to polledOps and polledSockets.
        fds.assign(1, pollfd{s.wake, POLLIN, 0});
        polledOps.clear();
        polledSockets.clear();
        {
            std::lock_guard hold(s.lock);
            for (auto& op : s.operations) {
                fds.push_back(
                    {op->socket->m_fd, static_cast<short>(op->write ? POLLOUT : POLLIN), 0});
                polledOps.push_back(op);
            }
            std::erase_if(s.selections, [](const std::weak_ptr<CSocketObject>& w) {
                auto socket = w.lock();
                return !socket || socket->m_closed || !socket->m_selectEvent;
            });
            for (auto& w : s.selections) {
                auto socket = w.lock();
                // A disarmed socket stays in the list but is not polled. Otherwise a connection
                // still waiting to be accepted would make poll return again and again.
                if (socket->m_acceptArmed) {
                    fds.push_back({socket->m_fd, POLLIN, 0});
                    polledSockets.push_back(socket);
                }
            }
        }
        // Polls without the lock, so other threads can start and cancel operations meanwhile. When
        // a signal interrupts it, the round starts over.
        if (::poll(fds.data(), fds.size(), -1) < 0)
            continue;
        std::lock_guard hold(s.lock);
        if (fds[0].revents) {
            std::uint64_t count;
            // Reading resets the counter; left unread, it would make every later poll return at
            // once.
            [[maybe_unused]] ssize_t n = ::read(s.wake, &count, sizeof count);
        }
        size_t i = 1;
        for (auto& op : polledOps) {
            // The index advances before any skip, to stay in step with the list. Cancel may have
            // completed the operation during poll, which the active flag shows.
            short revents = fds[i++].revents;
            if (!revents || !op->active)
                continue;
            DWORD error = 0;
            if (Attempt(*op, error)) {
                Complete(s, *op, error);
                s.operations.remove(op);
            }
        }
        for (auto& socket : polledSockets) {
            short revents = fds[i++].revents;
            // The socket's state is checked again because it may have changed while the lock was
            // released.
            if (!revents || socket->m_closed || !socket->m_acceptArmed || !socket->m_selectEvent)
                continue;
            // One signal per arming: the socket is polled again only once this flag is set again.
            socket->m_acceptArmed = false;
            socket->m_recordedEvents |= 0x08; // FD_ACCEPT
            SetEvent(socket->m_selectEvent);
        }
    }
}

// Called with the lock held.
void EnsureStarted(State& s) {
    if (s.started)
        return;
    // The descriptor must exist before the thread starts, since Run polls it from its first round.
    s.wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    std::thread([&s] { Run(s); }).detach();
    s.started = true;
}

} // namespace

std::mutex& IoLock() {
    return TheState().lock;
}

std::shared_ptr<CSocketObject> LookupSocket(HANDLE handle) {
    return LookupKernelObjectAs<CSocketObject>(handle);
}

// TRUE means done at once, FALSE with ERROR_IO_PENDING means queued, and FALSE with another error
// means it failed and no completion will follow.
BOOL StartIo(const std::shared_ptr<CSocketObject>& socket, bool write, void* buffer, DWORD count,
             LPDWORD transferred, LPOVERLAPPED overlapped) {
    State& s = TheState();
    auto op = std::make_shared<Operation>();
    op->socket = socket;
    op->write = write;
    op->buffer = static_cast<char*>(buffer);
    op->count = count;
    op->overlapped = overlapped;
    // Held from the closed check until the operation is queued, so neither Cancel nor the I/O
    // thread sees a half-started one.
    std::lock_guard hold(s.lock);
    if (socket->m_closed) {
        SetLastError(ERROR_OPERATION_ABORTED);
        return FALSE;
    }
    DWORD error = 0;
    if (Attempt(*op, error)) {
        if (error != 0) {
            // Failed at once: no packet, no event; the caller may free the record.
            overlapped->Internal = error;
            overlapped->InternalHigh = op->done;
            SetLastError(error);
            return FALSE;
        }
        if (transferred)
            *transferred = op->done;
        // Immediate success still posts a packet and sets the event, so a port's reader sees this
        // operation like a queued one.
        Complete(s, *op, 0);
        return TRUE;
    }
    overlapped->Internal = STATUS_PENDING;
    overlapped->InternalHigh = op->done;
    EnsureStarted(s);
    s.operations.push_back(op);
    // The thread may already be in poll with a list that lacks this operation.
    Wake(s);
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
}

// A null overlapped matches every queued operation of the socket. A partly sent write reports the
// bytes already gone along with the abort error.
int Cancel(CSocketObject* socket, LPOVERLAPPED overlapped) {
    State& s = TheState();
    std::lock_guard hold(s.lock);
    int cancelled = 0;
    for (auto it = s.operations.begin(); it != s.operations.end();) {
        Operation& op = **it;
        if (op.socket.get() == socket && (!overlapped || op.overlapped == overlapped)) {
            // Completed before the erase, because op refers to the list's element.
            Complete(s, op, ERROR_OPERATION_ABORTED);
            it = s.operations.erase(it);
            ++cancelled;
        } else {
            ++it;
        }
    }
    return cancelled;
}

void SelectionChanged() {
    // Called with the lock held by the caller.
    State& s = TheState();
    // Starting comes first because Wake writes to the descriptor it creates. The wake makes Run
    // read the selections afresh.
    EnsureStarted(s);
    Wake(s);
}

// Takes no lock itself; the caller must hold IoLock(), as Run walks this list under it.
void Watch(const std::shared_ptr<CSocketObject>& socket) {
    State& s = TheState();
    s.selections.push_back(socket);
}

BOOL Associate(const std::shared_ptr<CSocketObject>& socket, HANDLE port, ULONG_PTR key) {
    std::shared_ptr<CPortObject> object = LookupKernelObjectAs<CPortObject>(port);
    if (!object)
        return FALSE;
    std::lock_guard hold(TheState().lock);
    // Complete reads the port when an operation ends, so operations already queued also report to
    // the new one.
    socket->m_port = std::move(object);
    socket->m_key = key;
    return TRUE;
}

BOOL ReadFile(const std::shared_ptr<CSocketObject>& socket, LPVOID buffer, DWORD count,
              LPDWORD read, LPOVERLAPPED overlapped) {
    if (read)
        *read = 0;
    if (overlapped)
        return StartIo(socket, false, buffer, count, read, overlapped);
    // Without an OVERLAPPED record the call blocks: EAGAIN means no data yet, so it waits and
    // tries again. Zero bytes received count as success.
    for (;;) {
        int e = 0;
        long n = socksys::Recv(socket->m_fd, buffer, count, e);
        if (n >= 0) {
            if (read)
                *read = static_cast<DWORD>(n);
            return TRUE;
        }
        if (e != EAGAIN) {
            SetLastError(socksys::FileErrorFromErrno(e));
            return FALSE;
        }
        socksys::WaitReady(socket->m_fd, false, -1);
    }
}

BOOL WriteFile(const std::shared_ptr<CSocketObject>& socket, LPCVOID data, DWORD count,
               LPDWORD written, LPOVERLAPPED overlapped) {
    if (written)
        *written = 0;
    if (overlapped)
        return StartIo(socket, true, const_cast<void*>(data), count, written, overlapped);
    DWORD done = 0;
    // Returns only when everything is sent or an error occurs, and then written tells how much
    // went out. A count of 0 succeeds without sending.
    while (done < count) {
        int e = 0;
        long n =
            socksys::Send(socket->m_fd, static_cast<const char*>(data) + done, count - done, e);
        if (n >= 0) {
            done += static_cast<DWORD>(n);
            continue;
        }
        if (e != EAGAIN) {
            if (written)
                *written = done;
            SetLastError(socksys::FileErrorFromErrno(e));
            return FALSE;
        }
        socksys::WaitReady(socket->m_fd, true, -1);
    }
    if (written)
        *written = done;
    return TRUE;
}

} // namespace iothread

BOOL GetOverlappedResult(HANDLE file, LPOVERLAPPED overlapped, LPDWORD bytesTransferred,
                         BOOL wait) {
    BOOL deviceResult = FALSE;
    // Device objects get the first chance to answer; only what they decline is treated as a
    // socket.
    if (overlapped && DeviceOverlappedResult(file, overlapped, bytesTransferred, deviceResult))
        return deviceResult;
    if (!overlapped || !iothread::LookupSocket(file)) {
        if (overlapped)
            SetLastError(ERROR_INVALID_HANDLE);
        else
            SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto& s = iothread::TheState();
    std::unique_lock hold(s.lock);
    if (overlapped->Internal == STATUS_PENDING) {
        if (!wait) {
            SetLastError(ERROR_IO_INCOMPLETE);
            return FALSE;
        }
        // The wait releases the lock so the operation can be completed. Each waiter checks its own
        // record, which is why Complete notifies all of them.
        s.completed.wait(hold, [overlapped] { return overlapped->Internal != STATUS_PENDING; });
    }
    // The count is given even when the operation failed, for example after a cancelled partial
    // write.
    if (bytesTransferred)
        *bytesTransferred = static_cast<DWORD>(overlapped->InternalHigh);
    if (overlapped->Internal != 0) {
        SetLastError(static_cast<DWORD>(overlapped->Internal));
        return FALSE;
    }
    return TRUE;
}

BOOL CancelIoEx(HANDLE file, LPOVERLAPPED overlapped) {
    std::shared_ptr<CSocketObject> socket = iothread::LookupSocket(file);
    if (!socket)
        return FALSE;
    if (iothread::Cancel(socket.get(), overlapped) == 0) {
        SetLastError(ERROR_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

// INVALID_HANDLE_VALUE creates a new port; a socket handle is tied to existingPort instead, and
// that same handle is returned.
HANDLE CreateIoCompletionPort(HANDLE file, HANDLE existingPort, ULONG_PTR key, DWORD) {
    if (file == INVALID_HANDLE_VALUE) {
        if (existingPort) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        try {
            return RegisterKernelObject(std::make_shared<CPortObject>());
        } catch (const std::bad_alloc&) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    std::shared_ptr<CSocketObject> socket = iothread::LookupSocket(file);
    if (!socket) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!iothread::Associate(socket, existingPort, key))
        return nullptr;
    return existingPort;
}

BOOL GetQueuedCompletionStatus(HANDLE port, LPDWORD bytes, PULONG_PTR key, LPOVERLAPPED* overlapped,
                               DWORD milliseconds) {
    // Cleared first so the caller can tell two failures apart: null after a timeout, the record's
    // address when a packet carries a failed operation.
    if (overlapped)
        *overlapped = nullptr;
    std::shared_ptr<CPortObject> object = LookupKernelObjectAs<CPortObject>(port);
    if (!object || !bytes || !key || !overlapped) {
        if (object)
            SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CPortObject::Packet packet;
    if (!object->Take(packet, milliseconds)) {
        SetLastError(WAIT_TIMEOUT);
        return FALSE;
    }
    *bytes = packet.bytes;
    *key = packet.key;
    *overlapped = packet.overlapped;
    if (packet.error != 0) {
        SetLastError(packet.error);
        return FALSE;
    }
    return TRUE;
}

BOOL PostQueuedCompletionStatus(HANDLE port, DWORD bytes, ULONG_PTR key, LPOVERLAPPED overlapped) {
    std::shared_ptr<CPortObject> object = LookupKernelObjectAs<CPortObject>(port);
    if (!object)
        return FALSE;
    // The values pass through untouched and overlapped is not dereferenced, so it can be null or a
    // private marker. Error 0 makes the receiver return TRUE.
    object->Post({bytes, key, overlapped, 0});
    return TRUE;
}
