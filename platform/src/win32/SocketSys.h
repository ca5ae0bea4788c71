#pragma once

// The POSIX side of the socket layer. Kept apart from the Windows Sockets types so the
// two sets of names never meet in one source file; addresses cross as the 16 bytes of
// an IPv4 socket address (family, port and address in network order, zeros), which
// both sides lay out alike. Every descriptor is non-blocking; waiting is done by poll.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace socksys {

inline constexpr int kAddressLength = 16;

// The WSA code for an errno value.
int WsaFromErrno(int error);
// The Win32 code a failed ReadFile or WriteFile on a socket reports.
std::uint32_t FileErrorFromErrno(int error);

// Each returns -1 with errno's value in error on failure.
int Create(int type, int protocol, int& error);
int Connect(int fd, const unsigned char* address, int& error);
int PendingError(int fd);
int Bind(int fd, const unsigned char* address, int& error);
int Listen(int fd, int backlog, int& error);
int Accept(int fd, unsigned char* address, int& error);
long Recv(int fd, void* buffer, std::size_t count, int& error);
long Send(int fd, const void* buffer, std::size_t count, int& error);
int LocalName(int fd, unsigned char* address, int& error);
int PeerName(int fd, unsigned char* address, int& error);
int SetNoDelay(int fd, bool on, int& error);
int SetReuseAddress(int fd, bool on, int& error);
// Ends receiving so a thread blocked on the socket wakes up.
void Shutdown(int fd);
// Waits until the descriptor can be read (or written), or for the time given (-1 without
// limit); false on time-out.
bool WaitReady(int fd, bool write, int milliseconds);

// The IPv4 addresses of a host name (network order) and its canonical name; 0 or a WSA
// code.
int ResolveIPv4(const char* name, std::vector<std::uint32_t>& addresses, std::string& canonical);

} // namespace socksys
