// The built-in "WS2_32.DLL": the Windows Sockets entry points the system uses, over the
// socket objects of this layer. This file sees only the Windows types; the POSIX calls
// are in SocketSys.cpp.

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Crt.h"
#include "platform/LastError.h"
#include "platform/Sync.h"
#include "platform/Winsock.h"
#include "platform/HostSettings.h"
#include "win32/BuiltinModules.h"
#include "win32/SocketObject.h"
#include "win32/SocketSys.h"

namespace {

// The module handle is the address of this marker.
char g_moduleMarker;
// The address is unique within the process, which is all IsWinsockModule needs to recognise the
// handle.
HMODULE ModuleHandle() {
    return reinterpret_cast<HMODULE>(&g_moduleMarker);
}

// What the setters at the end of this file change and the entry points read, all under `lock`. The
// two callbacks are copied out under the lock and called after it is released.
struct Settings {
    std::mutex lock;
    bool available = true;
    std::string missingEntry;
    int startupResult = 0;
    WinsockNameSpaceProvider provider;
    WinsockConnectFilter connectFilter;
};

Settings& TheSettings() {
    // A heap object that is not destroyed with the statics, so a thread still running at exit can
    // go on using the mutex.
    static Settings* settings = new Settings; // used until the process ends
    return *settings;
}

// Counts each WSAStartup call, including those that fail.
std::atomic<int> g_startupCount{0};
// Counts each WSALookupServiceBeginA call, including those refused for bad arguments.
std::atomic<int> g_lookupCount{0};
// Successful startups not yet matched by a cleanup. While it is zero, no socket can be created and
// no lookup begun.
std::atomic<int> g_started{0};

// Stores the code in the thread's ordinary last error, where ws_WSAGetLastError reads it. Invalid
// does the same for calls that return a SOCKET.
int Fail(int code) {
    SetLastError(static_cast<DWORD>(code));
    return SOCKET_ERROR;
}

SOCKET Invalid(int code) {
    SetLastError(static_cast<DWORD>(code));
    return INVALID_SOCKET;
}

HANDLE AsHandle(SOCKET s) {
    return reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(s));
}

// The shared pointer keeps the object alive for the whole call, even if another thread closes the
// handle meanwhile. A handle of some other kind of object fails the cast and is reported as
// WSAENOTSOCK, just like an unknown one.
std::shared_ptr<CSocketObject> Find(SOCKET s) {
    std::shared_ptr<CSocketObject> socket =
        std::dynamic_pointer_cast<CSocketObject>(LookupKernelObject(AsHandle(s)));
    if (!socket)
        SetLastError(WSAENOTSOCK);
    return socket;
}

// An event selection counts as non-blocking by itself. Takes IoLock on its own, and the answer is
// only a snapshot: accept, recv and send read it once and keep it for the whole call.
bool IsNonBlocking(const CSocketObject& socket) {
    std::lock_guard hold(iothread::IoLock());
    return socket.m_nonBlocking || socket.m_selectEvent;
}

// Only TCP over IPv4 is created; protocol 0 means TCP here. The SOCKET handed out is a kernel
// object handle, not the descriptor, so it must go through Find before any socksys call.
SOCKET NewSocket(int family, int type, int protocol) {
    if (g_started == 0)
        return Invalid(WSANOTINITIALISED);
    if (family != AF_INET)
        return Invalid(WSAEAFNOSUPPORT);
    if (type != SOCK_STREAM)
        return Invalid(WSAEPROTONOSUPPORT);
    if (protocol != 0 && protocol != IPPROTO_TCP)
        return Invalid(WSAEPROTONOSUPPORT);
    int error = 0;
    int fd = socksys::Create(type, protocol, error);
    if (fd < 0)
        return Invalid(socksys::WsaFromErrno(error));
    HANDLE handle = RegisterKernelObject(std::make_shared<CSocketObject>(fd));
    return static_cast<SOCKET>(reinterpret_cast<UINT_PTR>(handle));
}

// Copies the address first, so later code works on bytes the caller cannot change. The family is a
// 16-bit little-endian field, hence AF_INET in the first byte and zero in the second. `out` may be
// filled even when the result is false.
bool ReadAddress(const sockaddr* name, int length, unsigned char* out) {
    if (!name || length < socksys::kAddressLength)
        return false;
    std::memcpy(out, name, socksys::kAddressLength);
    return out[0] == AF_INET && out[1] == 0;
}

// `length` is the buffer size on entry and the size written on return.
int WriteAddress(const unsigned char* address, sockaddr* name, int* length) {
    if (!name || !length || *length < socksys::kAddressLength)
        return Fail(WSAEFAULT);
    std::memcpy(name, address, socksys::kAddressLength);
    *length = socksys::kAddressLength;
    return 0;
}

// Dotted IPv4 text, each part 0 to 255, optionally followed by ":port" when allowed.
bool ParseIPv4(const char* text, bool allowPort, ULONG& address, USHORT& port) {
    if (!text)
        return false;
    unsigned char bytes[4];
    const char* p = text;
    for (int i = 0; i < 4; ++i) {
        if (*p < '0' || *p > '9')
            return false;
        unsigned value = 0;
        int digits = 0;
        while (*p >= '0' && *p <= '9') {
            value = value * 10 + static_cast<unsigned>(*p++ - '0');
            // Checked after each digit, so the value cannot overflow: "256" fails on the value and
            // "0001" on the number of digits. Leading zeros do not mean octal; "010" is 10.
            if (++digits > 3 || value > 255)
                return false;
        }
        bytes[i] = static_cast<unsigned char>(value);
        // At the end of a text that is too short, such as "1.2.3", the terminator is not a dot, so
        // the function returns before reading past it.
        if (i < 3 && *p++ != '.')
            return false;
    }
    port = 0;
    if (*p == ':' && allowPort) {
        ++p;
        unsigned value = 0;
        int digits = 0;
        while (*p >= '0' && *p <= '9') {
            value = value * 10 + static_cast<unsigned>(*p++ - '0');
            if (++digits > 5 || value > 65535)
                return false;
        }
        // A colon with no digits after it is refused.
        if (digits == 0)
            return false;
        port = static_cast<USHORT>(value);
    }
    // Refuses trailing characters, and also the colon itself when no port is allowed.
    if (*p != 0)
        return false;
    std::memcpy(&address, bytes, 4);
    return true;
}

// The same swap serves both directions, host to network and back: port 80, 0x0050, becomes 0x5000.
USHORT Swap16(USHORT v) {
    return static_cast<USHORT>((v >> 8) | (v << 8));
}
// 0x7F000001 becomes 0x0100007F.
ULONG Swap32(ULONG v) {
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

// ---- the entry points ----

SOCKET ws_accept(SOCKET s, sockaddr* address, int* length) {
    std::shared_ptr<CSocketObject> socket = Find(s);
    if (!socket)
        return INVALID_SOCKET;
    // Tested before accepting: failing afterwards would lose a connection already taken from the
    // queue.
    if (address && (!length || *length < socksys::kAddressLength))
        return Invalid(WSAEFAULT);
    bool nonBlocking = IsNonBlocking(*socket);
    unsigned char peer[socksys::kAddressLength];
    int fd = -1;
    int error = 0;
    for (;;) {
        fd = socksys::Accept(socket->m_fd, peer, error);
        // EAGAIN on a blocking socket is the one case that waits and tries again; success, any
        // other error or a non-blocking socket ends the loop.
        if (fd >= 0 || error != EAGAIN || nonBlocking)
            break;
        socksys::WaitReady(socket->m_fd, false, -1);
        std::lock_guard hold(iothread::IoLock());
        // closesocket sets m_closed before its shutdown wakes this thread, so a wake-up caused by
        // closing ends the wait instead of starting another accept.
        if (socket->m_closed) {
            error = EBADF;
            break;
        }
    }
    auto accepted = fd >= 0 ? std::make_shared<CSocketObject>(fd) : nullptr;
    {
        // Every accept, whether a connection was waiting or not, re-arms FD_ACCEPT; the
        // new socket takes over the listening socket's event selection.
        std::lock_guard hold(iothread::IoLock());
        // A closed socket is not armed again, as closesocket has just cleared its selection.
        if (socket->m_selectEvent && (socket->m_selectMask & FD_ACCEPT) && !socket->m_closed) {
            socket->m_acceptArmed = true;
            iothread::SelectionChanged();
        }
        if (accepted) {
            accepted->m_selectEvent = socket->m_selectEvent;
            accepted->m_selectMask = socket->m_selectMask;
            accepted->m_nonBlocking = socket->m_nonBlocking;
        }
    }
    if (!accepted)
        return Invalid(socksys::WsaFromErrno(error));
    if (address)
        WriteAddress(peer, address, length);
    // Registered only after the inherited state is in place, so no other thread can reach the
    // socket through its handle before that.
    HANDLE handle = RegisterKernelObject(accepted);
    return static_cast<SOCKET>(reinterpret_cast<UINT_PTR>(handle));
}

int ws_bind(SOCKET s, const sockaddr* name, int length) {
    std::shared_ptr<CSocketObject> socket = Find(s);
    if (!socket)
        return SOCKET_ERROR;
    unsigned char address[socksys::kAddressLength];
    if (!ReadAddress(name, length, address))
        return Fail(WSAEFAULT);
    int error = 0;
    if (socksys::Bind(socket->m_fd, address, error) != 0)
        return Fail(socksys::WsaFromErrno(error));
    return 0;
}

int ws_closesocket(SOCKET s) {
    std::shared_ptr<CSocketObject> socket = Find(s);
    if (!socket)
        return SOCKET_ERROR;
    {
        // The flags are changed before the shutdown below, since a thread it wakes in ws_accept
        // looks at m_closed to learn why it woke.
        std::lock_guard hold(iothread::IoLock());
        socket->m_closed = true;
        socket->m_selectEvent = nullptr;
        socket->m_acceptArmed = false;
    }
    iothread::Cancel(socket.get(), nullptr);
    // Wakes any thread still blocked on it; the descriptor closes with the last user.
    socksys::Shutdown(socket->m_fd);
    // Gives up the handle only. A call still running holds its own reference from Find, so the
    // object outlives the handle until that call returns.
    CloseHandle(AsHandle(s));
    return 0;
}

// Common to connect and WSAConnect. Order matters: address check, then filter, then the system
// call, so a refused address never reaches the network.
int Connect(SOCKET s, const sockaddr* name, int length) {
    std::shared_ptr<CSocketObject> socket = Find(s);
    if (!socket)
        return SOCKET_ERROR;
    unsigned char address[socksys::kAddressLength];
    if (!ReadAddress(name, length, address))
        return Fail(WSAEFAULT);
    WinsockConnectFilter filter;
    {
        Settings& settings = TheSettings();
        std::lock_guard hold(settings.lock);
        // Copied so that the filter runs without the lock; the mutex is not recursive, and a
        // filter that called one of the setters would otherwise deadlock.
        filter = settings.connectFilter;
    }
    if (filter) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        if (!filter(Swap32(in->sin_addr.S_un.S_addr), Swap16(in->sin_port)))
            return Fail(WSAECONNREFUSED);
    }
    int error = 0;
    if (socksys::Connect(socket->m_fd, address, error) == 0)
        return 0;
    // EINPROGRESS means the attempt goes on in the background. A non-blocking caller is told
    // WSAEWOULDBLOCK; a blocking one waits below.
    if (error != EINPROGRESS)
        return Fail(socksys::WsaFromErrno(error));
    if (IsNonBlocking(*socket))
        return Fail(WSAEWOULDBLOCK);
    socksys::WaitReady(socket->m_fd, true, -1);
    // Readiness only says that the attempt has ended, so the outcome has to be fetched from the
    // socket's pending error.
    error = socksys::PendingError(socket->m_fd);
    return error == 0 ? 0 : Fail(socksys::WsaFromErrno(error));
}

int ws_connect(SOCKET s, const sockaddr* name, int length) {
    return Connect(s, name, length);
}

int ws_getpeername(SOCKET s, sockaddr* name, int* length) {
    std::shared_ptr<CSocketObject> socket = Find(s);
    if (!socket)
        return SOCKET_ERROR;
    unsigned char address[socksys::kAddressLength];
    int error = 0;
    if (socksys::PeerName(socket->m_fd, address, error) != 0)
        return Fail(socksys::WsaFromErrno(error));
    return WriteAddress(address, name, length);
}

int ws_getsockname(SOCKET s, sockaddr* name, int* length) {
    std::shared_ptr<CSocketObject> socket = Find(s);
    if (!socket)
        return SOCKET_ERROR;
    unsigned char address[socksys::kAddressLength];
    int error = 0;
    if (socksys::LocalName(socket->m_fd, address, error) != 0)
        return Fail(socksys::WsaFromErrno(error));
    return WriteAddress(address, name, length);
}

USHORT ws_htons(USHORT v) {
    return Swap16(v);
}

ULONG ws_inet_addr(const char* text) {
    ULONG address = 0;
    USHORT port = 0;
    return ParseIPv4(text, false, address, port) ? address : INADDR_NONE;
}

int ws_listen(SOCKET s, int backlog) {
    std::shared_ptr<CSocketObject> socket = Find(s);
    if (!socket)
        return SOCKET_ERROR;
    int error = 0;
    // SOMAXCONN is passed on as -1 instead of its Windows value.
    if (socksys::Listen(socket->m_fd, backlog == SOMAXCONN ? -1 : backlog, error) != 0)
        return Fail(socksys::WsaFromErrno(error));
    return 0;
}

USHORT ws_ntohs(USHORT v) {
    return Swap16(v);
}

int ws_recv(SOCKET s, char* buffer, int length, int flags) {
    std::shared_ptr<CSocketObject> socket = Find(s);
    if (!socket)
        return SOCKET_ERROR;
    // Flags such as MSG_PEEK are refused rather than ignored.
    if (flags != 0 || length < 0)
        return Fail(WSAEOPNOTSUPP);
    bool nonBlocking = IsNonBlocking(*socket);
    for (;;) {
        int error = 0;
        long n = socksys::Recv(socket->m_fd, buffer, static_cast<size_t>(length), error);
        // Returns with whatever has arrived, which may be less than asked for; 0 is passed on as
        // it is.
        if (n >= 0)
            return static_cast<int>(n);
        if (error != EAGAIN || nonBlocking)
            return Fail(socksys::WsaFromErrno(error));
        socksys::WaitReady(socket->m_fd, false, -1);
    }
}

int ws_send(SOCKET s, const char* buffer, int length, int flags) {
    std::shared_ptr<CSocketObject> socket = Find(s);
    if (!socket)
        return SOCKET_ERROR;
    if (flags != 0 || length < 0)
        return Fail(WSAEOPNOTSUPP);
    bool nonBlocking = IsNonBlocking(*socket);
    int done = 0;
    // On a blocking socket the loop runs until everything is sent, where recv returns after the
    // first data. A length of 0 returns 0 without a system call.
    while (done < length) {
        int error = 0;
        long n =
            socksys::Send(socket->m_fd, buffer + done, static_cast<size_t>(length - done), error);
        if (n >= 0) {
            done += static_cast<int>(n);
            continue;
        }
        if (error != EAGAIN)
            return Fail(socksys::WsaFromErrno(error));
        // Bytes already taken must be reported, or the caller would send them twice: with 300 of
        // 1000 sent it gets 300, and WSAEWOULDBLOCK only when nothing went out.
        if (nonBlocking)
            return done > 0 ? done : Fail(WSAEWOULDBLOCK);
        socksys::WaitReady(socket->m_fd, true, -1);
    }
    return done;
}

int ws_setsockopt(SOCKET s, int level, int name, const char* value, int length) {
    std::shared_ptr<CSocketObject> socket = Find(s);
    if (!socket)
        return SOCKET_ERROR;
    if (!value || length < 1)
        return Fail(WSAEFAULT);
    int on = 0;
    // Accepts an option value shorter than an int. The rest of `on` is already zero, so a single
    // byte of 1 reads as 1.
    std::memcpy(&on, value, static_cast<size_t>(length < 4 ? length : 4));
    int error = 0;
    int rc;
    if (level == IPPROTO_TCP && name == TCP_NODELAY)
        rc = socksys::SetNoDelay(socket->m_fd, on != 0, error);
    else if (level == SOL_SOCKET && name == SO_REUSEADDR)
        rc = socksys::SetReuseAddress(socket->m_fd, on != 0, error);
    else
        return Fail(WSAENOPROTOOPT);
    return rc == 0 ? 0 : Fail(socksys::WsaFromErrno(error));
}

SOCKET ws_socket(int family, int type, int protocol) {
    return NewSocket(family, type, protocol);
}

int ws_WSACleanup() {
    // Compare and swap keeps the count from dropping below zero. If two threads race for a count
    // of 1, one takes it to 0; the other's failed exchange reloads 0 into `started`, the loop ends
    // and it gets WSANOTINITIALISED.
    int started = g_started.load();
    while (started > 0 && !g_started.compare_exchange_weak(started, started - 1)) {
    }
    return started > 0 ? 0 : Fail(WSANOTINITIALISED);
}

int ws_WSAConnect(SOCKET s, const sockaddr* name, int length, LPWSABUF callerData,
                  LPWSABUF calleeData, LPQOS sqos, LPQOS gqos) {
    if (callerData || calleeData || sqos || gqos)
        return Fail(WSAEOPNOTSUPP);
    return Connect(s, name, length);
}

int ws_WSAEventSelect(SOCKET s, WSAEVENT event, long mask) {
    std::shared_ptr<CSocketObject> socket = Find(s);
    if (!socket)
        return SOCKET_ERROR;
    if (mask & ~FD_ACCEPT)
        return Fail(WSAEOPNOTSUPP); // only FD_ACCEPT is served
    if (mask != 0 && !event)
        return Fail(WSAEINVAL);
    std::lock_guard hold(iothread::IoLock());
    // A zero mask cancels the selection but leaves m_nonBlocking set. To block again, the caller
    // follows up with FIONBIO 0, which ws_WSAIoctl accepts only once the selection is gone.
    if (mask == 0) {
        socket->m_selectEvent = nullptr;
        socket->m_selectMask = 0;
        socket->m_acceptArmed = false;
    } else {
        socket->m_selectEvent = event;
        socket->m_selectMask = mask;
        socket->m_acceptArmed = true;
        // As on Windows: a socket with an event selection does not block.
        socket->m_nonBlocking = true;
        iothread::Watch(socket);
    }
    // Events recorded under the former selection are dropped, whether it is replaced or cancelled.
    socket->m_recordedEvents = 0;
    iothread::SelectionChanged();
    return 0;
}

int ws_WSAGetLastError() {
    return static_cast<int>(GetLastError());
}

// The socket only has to be valid; the swap does not depend on it.
int ws_WSAHtons(SOCKET s, USHORT v, USHORT* out) {
    if (!Find(s))
        return SOCKET_ERROR;
    if (!out)
        return Fail(WSAEFAULT);
    *out = Swap16(v);
    return 0;
}

int ws_WSAHtonl(SOCKET s, ULONG v, ULONG* out) {
    if (!Find(s))
        return SOCKET_ERROR;
    if (!out)
        return Fail(WSAEFAULT);
    *out = Swap32(v);
    return 0;
}

int ws_WSAIoctl(SOCKET s, DWORD code, LPVOID in, DWORD inLength, LPVOID, DWORD, LPDWORD returned,
                LPWSAOVERLAPPED overlapped, LPWSAOVERLAPPED_COMPLETION_ROUTINE routine) {
    std::shared_ptr<CSocketObject> socket = Find(s);
    if (!socket)
        return SOCKET_ERROR;
    if (overlapped || routine)
        return Fail(WSAEOPNOTSUPP);
    // FIONBIO is the only code served. It changes just m_nonBlocking, which accept, connect, recv
    // and send consult through IsNonBlocking; no call is made on the descriptor here.
    if (code != FIONBIO)
        return Fail(WSAEINVAL);
    if (!in || inLength < sizeof(ULONG))
        return Fail(WSAEFAULT);
    ULONG value = 0;
    std::memcpy(&value, in, sizeof value);
    std::lock_guard hold(iothread::IoLock());
    // Blocking mode needs the event selection cancelled first, as on Windows.
    if (value == 0 && socket->m_selectEvent)
        return Fail(WSAEINVAL);
    socket->m_nonBlocking = value != 0;
    if (returned)
        *returned = 0;
    return 0;
}

// A running lookup: its records, handed out one at a time.
class CLookupObject final : public CKernelObject {
public:
    std::vector<WinsockServiceRecord> records;
    // Index of the record to hand out next. It moves on only after a record is fully copied, so a
    // call that failed for lack of room can be repeated.
    size_t next = 0;
    // This and the class id below are taken from the query and repeated in each result.
    DWORD nameSpace = 0;
    GUID serviceClass{};
    bool hasClass = false;
};

int ws_WSALookupServiceEnd(HANDLE lookup) {
    // The type is checked first, so the handle of a socket or an event passed by mistake is not
    // closed.
    if (!LookupKernelObjectAs<CLookupObject>(lookup))
        return Fail(static_cast<int>(ERROR_INVALID_HANDLE));
    CloseHandle(lookup);
    return 0;
}

int ws_WSANtohs(SOCKET s, USHORT v, USHORT* out) {
    // Swapping is its own inverse, so the network-to-host calls reuse the host-to-network ones.
    return ws_WSAHtons(s, v, out);
}

int ws_WSANtohl(SOCKET s, ULONG v, ULONG* out) {
    return ws_WSAHtonl(s, v, out);
}

int ws_WSARemoveServiceClass(GUID*) {
    return Fail(WSAEOPNOTSUPP);
}

int ws_WSAStartup(WORD version, LPWSADATA data) {
    ++g_startupCount;
    int result;
    {
        Settings& settings = TheSettings();
        std::lock_guard hold(settings.lock);
        result = settings.startupResult;
    }
    // Results are returned directly and not stored as the last error. A forced failure leaves
    // `data` untouched and g_started unchanged.
    if (result != 0)
        return result;
    if (!data)
        return WSAEFAULT;
    std::memset(data, 0, sizeof *data);
    data->wVersion = 0x0002;
    data->wHighVersion = 0x0202;
    std::strcpy(data->szDescription, "Windows Sockets over POSIX");
    std::strcpy(data->szSystemStatus, "Running");
    // The low byte is the major version: 0x0202 passes and 0x0101 is refused. `data` is already
    // filled by then, so a refused caller can still read which versions are offered.
    if ((version & 0xFF) < 2)
        return WSAVERNOTSUPPORTED;
    ++g_started;
    return 0;
}

int ws_WSAEnumNetworkEvents(SOCKET s, WSAEVENT event, LPWSANETWORKEVENTS events) {
    std::shared_ptr<CSocketObject> socket = Find(s);
    if (!socket)
        return SOCKET_ERROR;
    if (!events)
        return Fail(WSAEFAULT);
    // Reading the events, clearing them and resetting the event object happen under one hold of
    // IoLock, so code that takes the lock sees all of it done or none. Each recorded event is
    // therefore reported once.
    std::lock_guard hold(iothread::IoLock());
    std::memset(events, 0, sizeof *events);
    events->lNetworkEvents = socket->m_recordedEvents;
    socket->m_recordedEvents = 0;
    if (event)
        ResetEvent(event);
    return 0;
}

DWORD ws_WSAWaitForMultipleEvents(DWORD count, const WSAEVENT* events, BOOL waitAll, DWORD timeout,
                                  BOOL) {
    // Events made by ws_WSACreateEvent are ordinary event handles, so the general wait serves
    // them. The last argument is ignored.
    return WaitForMultipleObjects(count, events, waitAll, timeout);
}

WSAEVENT ws_WSACreateEvent() {
    // Manual-reset and not signalled at first, so it stays signalled until reset, as
    // ws_WSAEnumNetworkEvents does when given the event.
    return CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

BOOL ws_WSACloseEvent(WSAEVENT event) {
    return CloseHandle(event);
}

int ws_WSAAddressToStringA(LPSOCKADDR address, DWORD length, LPWSAPROTOCOL_INFOA info, LPSTR text,
                           LPDWORD textLength) {
    unsigned char bytes[socksys::kAddressLength];
    if (info || !ReadAddress(address, static_cast<int>(length), bytes))
        return Fail(WSAEINVAL);
    if (!textLength)
        return Fail(WSAEFAULT);
    const auto* in = reinterpret_cast<const sockaddr_in*>(bytes);
    const BYTE* a = &in->sin_addr.S_un.S_un_b.s_b1;
    char out[32];
    int n = std::snprintf(out, sizeof out, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
    // Port 0 is left out, so the text is then the bare address; ws_WSAStringToAddressA reads such
    // text back as port 0.
    if (in->sin_port != 0)
        n += std::snprintf(out + n, sizeof out - static_cast<size_t>(n), ":%u",
                           Swap16(in->sin_port));
    DWORD needed = static_cast<DWORD>(n) + 1;
    // A null text is a way to ask for the size: the call fails with WSAEFAULT but reports the
    // bytes needed, terminator included.
    if (!text || *textLength < needed) {
        *textLength = needed;
        return Fail(WSAEFAULT);
    }
    std::memcpy(text, out, needed);
    *textLength = needed;
    return 0;
}

int ws_WSAEnumNameSpaceProvidersA(LPDWORD, LPWSANAMESPACE_INFOA) {
    return Fail(WSAEOPNOTSUPP);
}

int ws_WSAEnumProtocolsA(int*, LPWSAPROTOCOL_INFOA, LPDWORD) {
    return Fail(WSAEOPNOTSUPP);
}

int ws_WSAInstallServiceClassA(LPWSASERVICECLASSINFOA) {
    return Fail(WSAEOPNOTSUPP);
}

// {0002A800-0000-0000-C000-000000000046}: the host-name service class.
constexpr GUID kHostNameClass = {0x0002A800, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Resolves host names and nothing else; any other service class is not found. A returned code
// other than 0 goes to the caller as the socket error.
int BuiltinLookup(const WSAQUERYSETA& query, std::vector<WinsockServiceRecord>& records) {
    if (!query.lpServiceClassId || !(*query.lpServiceClassId == kHostNameClass) ||
        !query.lpszServiceInstanceName)
        return WSASERVICE_NOT_FOUND;
    // One family other than IPv4 or unspecified in the list refuses the whole query, even if IPv4
    // is listed too. An absent list sets no limit.
    for (DWORD i = 0; i < query.dwNumberOfProtocols && query.lpafpProtocols; ++i) {
        int family = query.lpafpProtocols[i].iAddressFamily;
        if (family != AF_INET && family != AF_UNSPEC)
            return WSASERVICE_NOT_FOUND;
    }
    std::vector<std::uint32_t> addresses;
    std::string canonical;
    int rc = socksys::ResolveIPv4(query.lpszServiceInstanceName, addresses, canonical);
    if (rc != 0)
        return rc;
    // One record that carries every address.
    WinsockServiceRecord record;
    record.name = canonical;
    for (std::uint32_t a : addresses) {
        // Only family and address are set, so the port is zero and left for the caller to fill in
        // before connecting.
        sockaddr_in in{};
        in.sin_family = AF_INET;
        in.sin_addr.S_un.S_addr = a;
        const auto* p = reinterpret_cast<const BYTE*>(&in);
        record.addresses.push_back({SOCK_STREAM, IPPROTO_TCP, std::vector<BYTE>(p, p + sizeof in)});
    }
    records.push_back(std::move(record));
    return 0;
}

int ws_WSALookupServiceBeginA(LPWSAQUERYSETA query, DWORD, HANDLE* lookup) {
    ++g_lookupCount;
    if (!query || !lookup || query->dwSize < sizeof(WSAQUERYSETA))
        return Fail(WSAEFAULT);
    if (g_started == 0)
        return Fail(WSANOTINITIALISED);
    WinsockNameSpaceProvider provider;
    {
        Settings& settings = TheSettings();
        std::lock_guard hold(settings.lock);
        // Copied so that the lookup, which may be slow or call a setter, runs without holding the
        // settings lock.
        provider = settings.provider;
    }
    auto object = std::make_shared<CLookupObject>();
    // All records are gathered here, before the handle exists; ws_WSALookupServiceNextA only hands
    // them out. An installed provider replaces the built-in lookup entirely, with no falling back
    // when it fails.
    int rc = provider ? provider(*query, object->records) : BuiltinLookup(*query, object->records);
    if (rc != 0)
        return Fail(rc);
    object->nameSpace = query->dwNameSpace;
    if (query->lpServiceClassId) {
        object->serviceClass = *query->lpServiceClassId;
        object->hasClass = true;
    }
    *lookup = RegisterKernelObject(object);
    return 0;
}

// Rounds up to a multiple of 8, so that structures holding pointers are aligned within the result
// buffer: 9 gives 16, while 8 stays 8.
size_t Align(size_t n) {
    return (n + 7) & ~size_t(7);
}

int ws_WSALookupServiceNextA(HANDLE lookup, DWORD, LPDWORD length, LPWSAQUERYSETA results) {
    std::shared_ptr<CLookupObject> object = LookupKernelObjectAs<CLookupObject>(lookup);
    if (!object)
        return Fail(static_cast<int>(ERROR_INVALID_HANDLE));
    if (!length)
        return Fail(WSAEFAULT);
    // The normal end of the walk; a lookup that found no records gets it on the first call.
    if (object->next >= object->records.size())
        return Fail(WSA_E_NO_MORE);
    const WinsockServiceRecord& record = object->records[object->next];
    // The record, then the class id, the address entries, each address and the name.
    size_t size = Align(sizeof(WSAQUERYSETA)) + Align(sizeof(GUID)) +
                  Align(record.addresses.size() * sizeof(CSADDR_INFO));
    // These sums must follow the same order and rounding as the copying below, where `at` advances
    // by the same steps. The name comes last and needs no rounding.
    for (const auto& a : record.addresses)
        size += Align(a.remote.size());
    size += record.name.size() + 1;
    // Reports the size needed and leaves `next` alone, so the caller can retry with a larger
    // buffer and get the same record.
    if (size > 0xFFFFFFFFu || !results || *length < size) {
        *length = static_cast<DWORD>(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size);
        return Fail(WSAEFAULT);
    }
    auto* base = reinterpret_cast<BYTE*>(results);
    // Clearing the whole span leaves the fields not set below null or zero.
    std::memset(base, 0, size);
    size_t at = Align(sizeof(WSAQUERYSETA));
    results->dwSize = sizeof(WSAQUERYSETA);
    results->dwNameSpace = object->nameSpace;
    if (object->hasClass) {
        std::memcpy(base + at, &object->serviceClass, sizeof(GUID));
        results->lpServiceClassId = reinterpret_cast<GUID*>(base + at);
    }
    // The room for the class id is skipped even when there is none, as the size above counted it
    // regardless.
    at += Align(sizeof(GUID));
    auto* entries = reinterpret_cast<CSADDR_INFO*>(base + at);
    at += Align(record.addresses.size() * sizeof(CSADDR_INFO));
    for (size_t i = 0; i < record.addresses.size(); ++i) {
        const auto& a = record.addresses[i];
        std::memcpy(base + at, a.remote.data(), a.remote.size());
        // The pointers lead into the caller's own buffer, so copying the buffer elsewhere would
        // leave them aimed at the old place.
        entries[i].RemoteAddr.lpSockaddr = reinterpret_cast<LPSOCKADDR>(base + at);
        entries[i].RemoteAddr.iSockaddrLength = static_cast<int>(a.remote.size());
        entries[i].iSocketType = a.socketType;
        entries[i].iProtocol = a.protocol;
        at += Align(a.remote.size());
    }
    results->dwNumberOfCsAddrs = static_cast<DWORD>(record.addresses.size());
    results->lpcsaBuffer = record.addresses.empty() ? nullptr : entries;
    std::memcpy(base + at, record.name.c_str(), record.name.size() + 1);
    results->lpszServiceInstanceName = reinterpret_cast<LPSTR>(base + at);
    ++object->next;
    return 0;
}

int ws_WSASetServiceA(LPWSAQUERYSETA, WSAESETSERVICEOP, DWORD) {
    return Fail(WSAEOPNOTSUPP);
}

SOCKET ws_WSASocketA(int family, int type, int protocol, LPWSAPROTOCOL_INFOA info, GROUP group,
                     DWORD) {
    // Sharing another process's socket and socket groups are not supported; the flags in the last
    // parameter are ignored.
    if (info || group != 0)
        return Invalid(WSAEINVAL);
    return NewSocket(family, type, protocol);
}

int ws_WSAStringToAddressA(LPSTR text, int family, LPWSAPROTOCOL_INFOA info, LPSOCKADDR address,
                           int* length) {
    if (family != AF_INET || info)
        return Fail(WSAEINVAL);
    if (!length)
        return Fail(WSAEFAULT);
    // Here a short buffer is answered with the size required, before the text is looked at.
    if (!address || *length < socksys::kAddressLength) {
        *length = socksys::kAddressLength;
        return Fail(WSAEFAULT);
    }
    ULONG a = 0;
    USHORT port = 0;
    if (!ParseIPv4(text, true, a, port))
        return Fail(WSAEINVAL);
    sockaddr_in in{};
    in.sin_family = AF_INET;
    // ParseIPv4 gives the port in host order but the address already in network order, so only the
    // port is swapped.
    in.sin_port = Swap16(port);
    in.sin_addr.S_un.S_addr = a;
    std::memcpy(address, &in, sizeof in);
    *length = socksys::kAddressLength;
    return 0;
}

struct Entry {
    const char* name;
    FARPROC proc;
};

// Through the one function type every other converts to without complaint.
template <class F> FARPROC Proc(F f) {
    // The pointer carries no type information, so whoever gets it must cast it back to the entry's
    // real signature before calling.
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(f));
}

// The table WinsockProcAddress searches; an entry point without a row here cannot be found by
// name.
const Entry kEntries[] = {
    {"accept", Proc(ws_accept)},
    {"bind", Proc(ws_bind)},
    {"closesocket", Proc(ws_closesocket)},
    {"connect", Proc(ws_connect)},
    {"getpeername", Proc(ws_getpeername)},
    {"getsockname", Proc(ws_getsockname)},
    {"htons", Proc(ws_htons)},
    {"inet_addr", Proc(ws_inet_addr)},
    {"listen", Proc(ws_listen)},
    {"ntohs", Proc(ws_ntohs)},
    {"recv", Proc(ws_recv)},
    {"send", Proc(ws_send)},
    {"setsockopt", Proc(ws_setsockopt)},
    {"socket", Proc(ws_socket)},
    {"WSACleanup", Proc(ws_WSACleanup)},
    {"WSAConnect", Proc(ws_WSAConnect)},
    {"WSAEventSelect", Proc(ws_WSAEventSelect)},
    {"WSAGetLastError", Proc(ws_WSAGetLastError)},
    {"WSAHtons", Proc(ws_WSAHtons)},
    {"WSAHtonl", Proc(ws_WSAHtonl)},
    {"WSAIoctl", Proc(ws_WSAIoctl)},
    {"WSALookupServiceEnd", Proc(ws_WSALookupServiceEnd)},
    {"WSANtohs", Proc(ws_WSANtohs)},
    {"WSANtohl", Proc(ws_WSANtohl)},
    {"WSARemoveServiceClass", Proc(ws_WSARemoveServiceClass)},
    {"WSAStartup", Proc(ws_WSAStartup)},
    {"WSAEnumNetworkEvents", Proc(ws_WSAEnumNetworkEvents)},
    {"WSAWaitForMultipleEvents", Proc(ws_WSAWaitForMultipleEvents)},
    {"WSACreateEvent", Proc(ws_WSACreateEvent)},
    {"WSACloseEvent", Proc(ws_WSACloseEvent)},
    {"WSAAddressToStringA", Proc(ws_WSAAddressToStringA)},
    {"WSAEnumNameSpaceProvidersA", Proc(ws_WSAEnumNameSpaceProvidersA)},
    {"WSAEnumProtocolsA", Proc(ws_WSAEnumProtocolsA)},
    {"WSAInstallServiceClassA", Proc(ws_WSAInstallServiceClassA)},
    {"WSALookupServiceBeginA", Proc(ws_WSALookupServiceBeginA)},
    {"WSALookupServiceNextA", Proc(ws_WSALookupServiceNextA)},
    {"WSASetServiceA", Proc(ws_WSASetServiceA)},
    {"WSASocketA", Proc(ws_WSASocketA)},
    {"WSAStringToAddressA", Proc(ws_WSAStringToAddressA)},
};

} // namespace

// The result says whether the name is this module's, and `module` whether it can be loaded. True
// with a null module means the built-in library is set as unavailable; false means the name
// belongs to something else.
bool FindWinsockModule(LPCSTR name, HMODULE& module) {
    module = nullptr;
    if (!name || _stricmp(name, "WS2_32.DLL") != 0)
        return false;
    Settings& settings = TheSettings();
    std::lock_guard hold(settings.lock);
    if (settings.available)
        module = ModuleHandle();
    return true;
}

bool IsWinsockModule(HMODULE module) {
    return module == ModuleHandle();
}

FARPROC WinsockProcAddress(HMODULE, LPCSTR name) {
    if (name) {
        Settings& settings = TheSettings();
        std::lock_guard hold(settings.lock);
        for (const Entry& e : kEntries)
            if (std::strcmp(e.name, name) == 0 && settings.missingEntry != name)
                return e.proc;
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

void SetWinsockModuleAvailable(bool available) {
    Settings& settings = TheSettings();
    std::lock_guard hold(settings.lock);
    settings.available = available;
}

void SetWinsockEntryMissing(const char* name) {
    Settings& settings = TheSettings();
    std::lock_guard hold(settings.lock);
    // Holds one name at a time, so a new call replaces the earlier one. Only later lookups are
    // affected; a pointer already handed out still works.
    settings.missingEntry = name ? name : "";
}

void SetWinsockStartupResult(int code) {
    Settings& settings = TheSettings();
    std::lock_guard hold(settings.lock);
    // A code other than 0 makes each later ws_WSAStartup return it; 0 restores normal startup.
    settings.startupResult = code;
}

int GetWinsockStartupCount() {
    return g_startupCount;
}

int GetWinsockLookupCount() {
    return g_lookupCount;
}

void SetWinsockNameSpaceProvider(WinsockNameSpaceProvider provider) {
    Settings& settings = TheSettings();
    std::lock_guard hold(settings.lock);
    // An empty provider brings back BuiltinLookup. A lookup already running keeps the copy it
    // took.
    settings.provider = std::move(provider);
}

void SetWinsockConnectFilter(WinsockConnectFilter filter) {
    Settings& settings = TheSettings();
    std::lock_guard hold(settings.lock);
    // Applies to connects that start afterwards; established connections are not examined again.
    // An empty filter lets each address through.
    settings.connectFilter = std::move(filter);
}
