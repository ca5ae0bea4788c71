/*
 * Starts a Python FTP server as a child process and talks to it through a pipe on its standard
 * output. The first line printed is the port, which the constructor waits for; later lines report
 * ended sessions and are fetched with NextLine. The destructor stops the child and reaps it.
 */
#include "tavrel/support/FtpPeer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

extern char** environ;

namespace {

// With -c the arguments start at sys.argv[1]: folder, user, password. Output to a pipe is
// buffered, so without flush=True the port would not arrive while the server runs.
const char kScript[] = R"(
import sys, logging
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
logging.basicConfig(level=logging.CRITICAL)
authorizer = DummyAuthorizer()
authorizer.add_user(sys.argv[2], sys.argv[3], sys.argv[1], perm="elradfmw")
class Handler(FTPHandler):
    def on_disconnect(self):
        print("closed", flush=True)
Handler.authorizer = authorizer
Handler.auth_failed_timeout = 0
server = FTPServer(("127.0.0.1", 0), Handler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever()
)";

} // namespace

FtpPeer::FtpPeer(const std::string& root, const std::string& user, const std::string& password) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    std::vector<char*> argv = {const_cast<char*>("/usr/bin/python3"),
                               const_cast<char*>("-c"),
                               const_cast<char*>(kScript),
                               const_cast<char*>(root.c_str()),
                               const_cast<char*>(user.c_str()),
                               const_cast<char*>(password.c_str()),
                               nullptr};
    // A failed spawn leaves the pid unspecified, so it is set to a value the destructor ignores.
    if (posix_spawn(&m_pid, "/usr/bin/python3", &actions, nullptr, argv.data(), environ) != 0)
        m_pid = -1;
    // The write end closed next must not stay open here, or read would never report the end once
    // the child exits.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    m_output = pipeFds[0];
    if (m_pid < 0)
        return;
    // A timeout or early exit gives an empty line, which atoi turns into port 0.
    std::string first = NextLine(10000);
    m_port = static_cast<unsigned short>(std::atoi(first.c_str()));
}

FtpPeer::~FtpPeer() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
    if (m_output >= 0)
        ::close(m_output);
}

// One read may bring several lines; the rest waits in m_pending. The time limit applies to each
// wait, not to the whole call.
std::string FtpPeer::NextLine(int milliseconds) {
    for (;;) {
        size_t end = m_pending.find('\n');
        if (end != std::string::npos) {
            std::string line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            return line;
        }
        pollfd p{m_output, POLLIN, 0};
        if (m_output < 0 || ::poll(&p, 1, milliseconds) <= 0)
            return std::string();
        char buffer[256];
        ssize_t n = ::read(m_output, buffer, sizeof buffer);
        if (n <= 0)
            return std::string();
        m_pending.append(buffer, static_cast<size_t>(n));
    }
}
