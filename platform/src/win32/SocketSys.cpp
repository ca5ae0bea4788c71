/*
 * Wraps the system's IPv4 socket calls behind plain integers and byte arrays, with addresses in
 * the Windows layout. Most calls return 0, a descriptor or a byte count, or -1 with the errno
 * value in error, which WsaFromErrno or FileErrorFromErrno then translates. Sockets from Create
 * and Accept never block, so a caller that wants to wait uses WaitReady and then repeats the call.
 * PendingError returns an errno value directly, while ResolveIPv4 returns Winsock codes that need
 * no translation. No state is kept between calls.
 */
#include "win32/SocketSys.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace socksys {

namespace {

sockaddr_in ToPosix(const unsigned char* address) {
    sockaddr_in in{};
    // Port and address are in network byte order on both sides and can be copied as they are; only
    // the family needs setting.
    std::memcpy(&in, address, kAddressLength);
    in.sin_family = AF_INET;
    return in;
}

void FromPosix(const sockaddr_in& in, unsigned char* address) {
    std::memcpy(address, &in, kAddressLength);
    // The family as a little-endian 16-bit 2, as Windows lays it out.
    address[0] = 2;
    address[1] = 0;
}

// Must directly follow the failed call, before anything else can overwrite errno.
int Fail(int& error) {
    error = errno;
    return -1;
}

} // namespace

int WsaFromErrno(int error) {
    switch (error) {
        case EINTR:
            return 10004;
        case EACCES:
        case EPERM:
            return 10013;
        case EFAULT:
            return 10014;
        case EINVAL:
            return 10022;
        case EMFILE:
        case ENFILE:
            return 10024;
        case EAGAIN:
            return 10035;
        case EINPROGRESS:
            return 10035; // a connect under way, as Windows reports it
        case EALREADY:
            return 10037;
        case ENOTSOCK:
        case EBADF:
            return 10038;
        case EMSGSIZE:
            return 10040;
        case EPROTONOSUPPORT:
            return 10043;
        case EOPNOTSUPP:
            return 10045;
        case EAFNOSUPPORT:
            return 10047;
        case EADDRINUSE:
            return 10048;
        case EADDRNOTAVAIL:
            return 10049;
        case ENETDOWN:
            return 10050;
        case ENETUNREACH:
            return 10051;
        case ECONNABORTED:
            return 10053;
        case ECONNRESET:
        // Sending on a connection that is already broken gives EPIPE here; callers see it as a
        // reset, like ECONNRESET.
        case EPIPE:
            return 10054;
        case ENOBUFS:
        case ENOMEM:
            return 10055;
        case EISCONN:
            return 10056;
        case ENOTCONN:
            return 10057;
        case ESHUTDOWN:
            return 10058;
        case ETIMEDOUT:
            return 10060;
        case ECONNREFUSED:
            return 10061;
        case EHOSTUNREACH:
            return 10065;
        // Errors without an entry share the code of EINVAL, among them the ESOCKTNOSUPPORT that
        // Create sets for an unknown type.
        default:
            return 10022;
    }
}

// For callers that expect file errors: the four ways to lose a connection become one code, and the
// rest keep their Winsock number, so ETIMEDOUT gives 10060.
std::uint32_t FileErrorFromErrno(int error) {
    switch (error) {
        case ECONNRESET:
        case EPIPE:
        case ECONNABORTED:
        case ENOTCONN:
            return 64; // the network name is no longer available
        default:
            return static_cast<std::uint32_t>(WsaFromErrno(error));
    }
}

int Create(int type, int protocol, int& error) {
    // Types 1 and 2 are mapped by name rather than passed through, since the system's own numbers
    // differ between architectures.
    int posixType = type == 1 ? SOCK_STREAM : type == 2 ? SOCK_DGRAM : -1;
    if (posixType < 0) {
        error = ESOCKTNOSUPPORT;
        return -1;
    }
    // Both flags are set as the socket is made, so no other thread can fork and exec in between
    // and leak the descriptor to a child.
    int fd = ::socket(AF_INET, posixType | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
    return fd < 0 ? Fail(error) : fd;
}

int Connect(int fd, const unsigned char* address, int& error) {
    sockaddr_in in = ToPosix(address);
    // The socket does not block, so a TCP connect normally returns -1 with EINPROGRESS. The
    // outcome comes later: wait until the socket is writable, then ask PendingError.
    return ::connect(fd, reinterpret_cast<sockaddr*>(&in), sizeof in) == 0 ? 0 : Fail(error);
}

// Reading SO_ERROR also clears it, so a second call returns 0 even after a failed connect; keep
// the first answer.
int PendingError(int fd) {
    int value = 0;
    socklen_t length = sizeof value;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &value, &length) != 0)
        return errno;
    return value;
}

int Bind(int fd, const unsigned char* address, int& error) {
    sockaddr_in in = ToPosix(address);
    return ::bind(fd, reinterpret_cast<sockaddr*>(&in), sizeof in) == 0 ? 0 : Fail(error);
}

int Listen(int fd, int backlog, int& error) {
    // A negative backlog asks for the system's maximum.
    return ::listen(fd, backlog < 0 ? SOMAXCONN : backlog) == 0 ? 0 : Fail(error);
}

int Accept(int fd, unsigned char* address, int& error) {
    sockaddr_in in{};
    socklen_t length = sizeof in;
    // Linux does not pass the listener's non-blocking mode on to accepted sockets, so the flags
    // are given again here.
    int accepted =
        ::accept4(fd, reinterpret_cast<sockaddr*>(&in), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (accepted < 0)
        return Fail(error);
    // The peer's address is optional; pass null to leave it out.
    if (address)
        FromPosix(in, address);
    return accepted;
}

long Recv(int fd, void* buffer, std::size_t count, int& error) {
    for (;;) {
        ssize_t n = ::recv(fd, buffer, count, 0);
        // On a stream, 0 for a nonzero count means that the peer has finished sending. It is a
        // result, not an error.
        if (n >= 0)
            return n;
        // Only an interrupted call is repeated; EAGAIN goes back to the caller, who decides
        // whether to wait.
        if (errno != EINTR)
            return Fail(error);
    }
}

long Send(int fd, const void* buffer, std::size_t count, int& error) {
    for (;;) {
        // Without MSG_NOSIGNAL, a send to a closed connection would raise SIGPIPE, which ends the
        // process by default. The count returned may be less than asked for, and the caller sends
        // the rest.
        ssize_t n = ::send(fd, buffer, count, MSG_NOSIGNAL);
        if (n >= 0)
            return n;
        if (errno != EINTR)
            return Fail(error);
    }
}

int LocalName(int fd, unsigned char* address, int& error) {
    sockaddr_in in{};
    socklen_t length = sizeof in;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&in), &length) != 0)
        return Fail(error);
    FromPosix(in, address);
    return 0;
}

int PeerName(int fd, unsigned char* address, int& error) {
    sockaddr_in in{};
    socklen_t length = sizeof in;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&in), &length) != 0)
        return Fail(error);
    FromPosix(in, address);
    return 0;
}

int SetNoDelay(int fd, bool on, int& error) {
    int value = on ? 1 : 0;
    return ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value) == 0 ? 0 : Fail(error);
}

int SetReuseAddress(int fd, bool on, int& error) {
    int value = on ? 1 : 0;
    return ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &value, sizeof value) == 0 ? 0 : Fail(error);
}

void Shutdown(int fd) {
    // Receiving only: that wakes readers and accepts, and leaves the close itself (a FIN,
    // or a reset when data was left unread) to the descriptor's last user.
    ::shutdown(fd, SHUT_RD);
}

// True means that the next call should not block, not that it will succeed: poll also wakes for
// errors and hang-ups. A negative time waits without limit, and 0 only looks.
bool WaitReady(int fd, bool write, int milliseconds) {
    pollfd p{fd, static_cast<short>(write ? POLLOUT : POLLIN), 0};
    for (;;) {
        int n = ::poll(&p, 1, milliseconds);
        if (n > 0)
            return true;
        if (n == 0)
            return false;
        if (errno != EINTR)
            return true; // let the call itself report the error
    }
}

int ResolveIPv4(const char* name, std::vector<std::uint32_t>& addresses, std::string& canonical) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps getaddrinfo from listing each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* result = nullptr;
    int rc = ::getaddrinfo(name, nullptr, &hints, &result);
    // A temporary failure and a lack of memory keep their own codes; every other failure is
    // reported as 11001.
    if (rc != 0)
        return rc == EAI_AGAIN ? 11002 : rc == EAI_MEMORY ? 10055 : 11001;
    for (addrinfo* a = result; a; a = a->ai_next) {
        if (a->ai_family != AF_INET || !a->ai_addr)
            continue;
        // Stays in network byte order, as the system delivers it.
        std::uint32_t value = reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
        bool seen = false;
        // Compares with everything in the list, including what the caller had put there, and keeps
        // the resolver's order.
        for (std::uint32_t v : addresses)
            seen = seen || v == value;
        if (!seen)
            addresses.push_back(value);
    }
    // The canonical name belongs to the result list, so it is copied before the list is freed.
    // Without one, the name asked for stands in.
    canonical = result->ai_canonname ? result->ai_canonname : name;
    ::freeaddrinfo(result);
    return addresses.empty() ? 11004 : 0;
}

} // namespace socksys
