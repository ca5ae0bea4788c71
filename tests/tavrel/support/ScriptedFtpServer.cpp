/*
 * Plays an FTP server on the loopback address whose answers a test can replace command by command.
 * A single thread accepts one client at a time, splits its input into lines and runs the handler
 * stored for the command word. Handlers run on that thread and use Send, AnswerPasv and the data
 * methods, so a transfer needs a PASV before it. m_lock guards what the test's thread shares with
 * it: the handlers, the transcript, the stored upload and the stopping and closed flags.
 */
#include "tavrel/support/ScriptedFtpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

constexpr int kTimeoutMs = 5000;

// The port stays 0, so the system picks a free one, which PortOf then reads back.
int Listen() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd, 8);
    return fd;
}

unsigned short PortOf(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// A hang-up also counts as ready, so the recv that follows gets to see the end of the connection.
bool Ready(int fd, int milliseconds) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, milliseconds) > 0;
}

// After five seconds a blocked send or recv fails, so a silent client cannot hold the thread for
// good.
void SetTimeouts(int fd) {
    timeval tv{kTimeoutMs / 1000, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// A send may take just part of the text, hence the loop. MSG_NOSIGNAL turns a write to a closed
// connection into an error instead of a signal that would end the test program.
void SendAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

} // namespace

ScriptedFtpServer::ScriptedFtpServer(std::string banner) : m_banner(std::move(banner)) {
    m_listener = Listen();
    m_port = PortOf(m_listener);
    // The text is captured by value because the handler outlives the constructor's call.
    auto reply = [](const std::string& text) {
        return [text](ScriptedFtpServer& s, const std::string&) { s.Send(text); };
    };
    On("USER", reply("331 Password required\r\n"));
    On("PASS", reply("230 Logged in\r\n"));
    On("TYPE", reply("200 Type set\r\n"));
    On("PASV", [](ScriptedFtpServer& s, const std::string&) { s.AnswerPasv(); });
    On("CWD", reply("250 Directory changed\r\n"));
    On("MKD", reply("257 Created\r\n"));
    On("RMD", reply("250 Removed\r\n"));
    On("DELE", reply("250 Deleted\r\n"));
    On("NOOP", reply("200 NOOP ok\r\n"));
    On("SITE", reply("200 SITE ok\r\n"));
    auto list = [](ScriptedFtpServer& s, const std::string&) {
        s.Send("150 Here comes the listing\r\n");
        s.SendData(s.listing);
        s.Send("226 Listing sent\r\n");
    };
    On("LIST", list);
    On("NLST", list);
    On("RETR", [](ScriptedFtpServer& s, const std::string&) {
        s.Send("150 Opening data connection\r\n");
        s.SendData(s.file);
        s.Send("226 Transfer complete\r\n");
    });
    On("STOR", [](ScriptedFtpServer& s, const std::string&) {
        s.Send("150 Ready to receive\r\n");
        // Receiving can take seconds, so the lock is taken only to store the result. That happens
        // before the 226, so a client that has read the reply finds its upload in Stored.
        std::string data = s.ReceiveData();
        {
            std::lock_guard hold(s.m_lock);
            s.m_stored = data;
        }
        s.Send("226 Stored\r\n");
    });
    // The thread starts last, once the listener and the default handlers are in place.
    m_thread = std::thread([this] { Run(); });
}

ScriptedFtpServer::~ScriptedFtpServer() {
    {
        std::lock_guard hold(m_lock);
        m_stopping = true;
    }
    ::shutdown(m_listener, SHUT_RDWR);
    // The descriptors are closed after the join, because the thread may use them until it ends.
    m_thread.join();
    ::close(m_listener);
    if (m_dataListener >= 0)
        ::close(m_dataListener);
}

// Serve looks commands up in upper case, so a name with small letters would never be found. An
// existing handler is replaced.
void ScriptedFtpServer::On(const std::string& command, Handler handler) {
    std::lock_guard hold(m_lock);
    m_handlers[command] = std::move(handler);
}

std::string ScriptedFtpServer::Stored() {
    std::lock_guard hold(m_lock);
    return m_stored;
}

std::vector<std::string> ScriptedFtpServer::Transcript() {
    std::lock_guard hold(m_lock);
    return m_transcript;
}

// Returns at once if the session has already ended, and false when the time runs out.
bool ScriptedFtpServer::WaitForClose(int milliseconds) {
    std::unique_lock hold(m_lock);
    return m_changed.wait_for(hold, std::chrono::milliseconds(milliseconds),
                              [this] { return m_closed; });
}

void ScriptedFtpServer::Send(const std::string& text) {
    SendAll(m_control, text);
}

// The stop flag is checked before each character, so the destructor waits for about one pause
// rather than for the whole text.
void ScriptedFtpServer::Drip(const std::string& text, int milliseconds) {
    for (char c : text) {
        {
            std::lock_guard hold(m_lock);
            if (m_stopping)
                return;
        }
        if (::send(m_control, &c, 1, MSG_NOSIGNAL) != 1)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}

// Reads until the client has been silent for the given time. What it takes does not reach Serve,
// so it is neither run as a command nor put in the transcript.
std::string ScriptedFtpServer::ReadControl(int milliseconds) {
    std::string got;
    char buffer[256];
    while (Ready(m_control, milliseconds)) {
        ssize_t n = ::recv(m_control, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        got.append(buffer, static_cast<size_t>(n));
    }
    return got;
}

// The port goes out as two numbers: 50000 becomes 195,80, since 195 * 256 + 80 is 50000. The
// socket is listening before the reply leaves, so the client can connect at once.
void ScriptedFtpServer::AnswerPasv(const std::string& announced) {
    if (m_dataListener >= 0)
        ::close(m_dataListener);
    m_dataListener = Listen();
    unsigned short port = PortOf(m_dataListener);
    Send("227 Entering Passive Mode (" + announced + "," + std::to_string(port / 256) + "," +
         std::to_string(port % 256) + ")\r\n");
}

// A listener serves one data connection and is then closed. If no client comes within five seconds
// it stays open until the next PASV or the destructor.
int ScriptedFtpServer::AcceptData() {
    if (m_dataListener < 0 || !Ready(m_dataListener, kTimeoutMs))
        return -1;
    int fd = ::accept4(m_dataListener, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(m_dataListener);
    m_dataListener = -1;
    if (fd >= 0)
        SetTimeouts(fd);
    return fd;
}

void ScriptedFtpServer::SendData(const std::string& bytes, bool reset) {
    int fd = AcceptData();
    if (fd < 0)
        return;
    SendAll(fd, bytes);
    if (reset) {
        // Lingering for zero seconds makes close reset the connection, so the client sees an error
        // instead of a normal end of data.
        linger hard{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    ::close(fd);
}

std::string ScriptedFtpServer::ReceiveData() {
    int fd = AcceptData();
    std::string got;
    if (fd < 0)
        return got;
    char buffer[65536];
    for (;;) {
        // In stream mode the client marks the end of the upload by closing, which recv reports as
        // 0. An error or timeout ends the loop as well and keeps what has arrived.
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        got.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return got;
}

void ScriptedFtpServer::SendEndless(char fill, size_t limit) {
    int fd = AcceptData();
    if (fd < 0)
        return;
    // Data goes out in blocks of 4096, so the total can pass the limit: 5000 leads to 8192 bytes
    // if the client takes them all.
    std::string block(4096, fill);
    size_t sent = 0;
    while (sent < limit) {
        ssize_t n = ::send(fd, block.data(), block.size(), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<size_t>(n);
    }
    ::close(fd);
}

void ScriptedFtpServer::Run() {
    for (;;) {
        {
            std::lock_guard hold(m_lock);
            if (m_stopping)
                return;
        }
        // The short wait brings the loop back to the stop flag about ten times a second.
        if (!Ready(m_listener, 100))
            continue;
        int control = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (control < 0)
            return;
        Serve(control);
    }
}

void ScriptedFtpServer::Serve(int control) {
    SetTimeouts(control);
    m_control = control;
    {
        std::lock_guard hold(m_lock);
        // Reset for each session, so that WaitForClose does not answer for an earlier client.
        m_closed = false;
    }
    if (bannerDrip > 0)
        Drip(m_banner, bannerDrip);
    else
        Send(m_banner);
    std::string pending;
    char buffer[512];
    bool open = true;
    while (open) {
        size_t end;
        // One recv may hold several commands or part of one. From "NOOP\r\nPA" the first is run
        // and "PA" waits for the rest.
        while ((end = pending.find("\r\n")) != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 2);
            // A line such as "cwd Sub" gives the word CWD and the argument "Sub"; a line without a
            // space is all word and leaves the argument empty. The transcript keeps the line as it
            // was sent.
            std::string word = line.substr(0, line.find(' '));
            for (char& c : word)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            std::string argument = line.size() > word.size() ? line.substr(word.size() + 1) : "";
            // The handler is copied under the lock and called after its release, since the STOR
            // handler takes the same lock itself.
            Handler handler;
            {
                std::lock_guard hold(m_lock);
                m_transcript.push_back(line);
                auto found = m_handlers.find(word);
                if (found != m_handlers.end())
                    handler = found->second;
            }
            if (handler)
                handler(*this, argument);
            else
                Send("502 Command not implemented\r\n");
        }
        // Waits for more while the test runs; the client closing ends the session.
        bool stopping = false;
        while (!Ready(control, 100)) {
            std::lock_guard hold(m_lock);
            if (m_stopping) {
                stopping = true;
                break;
            }
        }
        if (stopping)
            break;
        ssize_t n = ::recv(control, buffer, sizeof buffer, 0);
        if (n <= 0)
            open = false;
        else
            pending.append(buffer, static_cast<size_t>(n));
    }
    ::close(control);
    m_control = -1;
    std::lock_guard hold(m_lock);
    // Set after the socket is closed, so a true answer from WaitForClose means the connection is
    // really gone.
    m_closed = true;
    m_changed.notify_all();
}
