/*
 * Runs a scripted server on one background thread: it sends the prepared control bytes at once,
 * then the same payload to each data connection it serves, without interpreting what the client
 * sends. A caller uses Start, then SetScript before the client connects, and WaitForSessionEnd
 * after it disconnects. The lock guards the script and the session flag; the ports are set before
 * the thread starts.
 */
#include "FtpFuzzServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace ftpfuzz {

namespace {

std::mutex g_lock;
std::condition_variable g_changed;
std::string g_control;
std::string g_data;
bool g_sessionOpen = false;
int g_controlListener = -1;
int g_dataListener = -1;
std::uint16_t g_controlPort = 0;
std::uint16_t g_dataPort = 0;

// The address leaves the port at zero, so the system picks a free one, and getsockname then
// reports which.
int Listen(std::uint16_t& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd, 16);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// A send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a connection closed
// by the client into an error return instead of a signal that would kill the process.
void SendAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

void Session(int control) {
    std::string script;
    std::string data;
    {
        // The script is copied so that the lock is not held during network waits.
        std::lock_guard hold(g_lock);
        script = g_control;
        data = g_data;
    }
    // The port is split into high and low byte: 50000 becomes "195,80", as 195 * 256 + 80 = 50000.
    std::string address =
        "127,0,0,1," + std::to_string(g_dataPort / 256) + "," + std::to_string(g_dataPort % 256);
    std::string played;
    for (char c : script) {
        if (c == '@')
            played += address;
        else
            played += c;
    }
    SendAll(control, played);
    ::shutdown(control, SHUT_WR);
    // Serve data connections until the client closes the control connection.
    for (;;) {
        // Five seconds without activity on either socket also end the session.
        pollfd fds[2] = {{control, POLLIN, 0}, {g_dataListener, POLLIN, 0}};
        if (::poll(fds, 2, 5000) <= 0)
            break;
        if (fds[1].revents & POLLIN) {
            int fd = ::accept4(g_dataListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                SendAll(fd, data);
                ::close(fd);
            }
        }
        if (fds[0].revents) {
            // Commands are read only to empty the socket and to notice the close.
            char buffer[4096];
            if (::recv(control, buffer, sizeof buffer, 0) <= 0)
                break;
        }
    }
    ::close(control);
}

void Run() {
    for (;;) {
        int control = ::accept4(g_controlListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (control < 0)
            continue;
        Session(control);
        // A data connection the client made but the session never served goes too.
        pollfd p{g_dataListener, POLLIN, 0};
        // The zero timeout takes only connections already waiting. This comes before the session
        // is marked as ended, so that none is left for the next input.
        while (::poll(&p, 1, 0) > 0) {
            int fd = ::accept4(g_dataListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                break;
            ::close(fd);
        }
        std::lock_guard hold(g_lock);
        g_sessionOpen = false;
        g_changed.notify_all();
    }
}

} // namespace

std::uint16_t Start() {
    std::lock_guard hold(g_lock);
    if (g_controlListener < 0) {
        g_controlListener = Listen(g_controlPort);
        g_dataListener = Listen(g_dataPort);
        std::thread(Run).detach();
    }
    return g_controlPort;
}

std::uint16_t DataPort() {
    return g_dataPort;
}

void SetScript(const std::string& control, const std::string& data) {
    std::lock_guard hold(g_lock);
    g_control = control;
    g_data = data;
    // Set here and not on accept, so a wait that begins before the server thread has accepted the
    // client does not return early.
    g_sessionOpen = true;
}

void WaitForSessionEnd() {
    std::unique_lock hold(g_lock);
    g_changed.wait_for(hold, std::chrono::seconds(10), [] { return !g_sessionOpen; });
}

} // namespace ftpfuzz
