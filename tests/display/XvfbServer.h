#pragma once

// A private X server for a test or a benchmark: Xvfb on a display number it picks itself
// (-displayfd), without TCP, one screen of the given size. Every wait is bounded; the
// server goes with the object, and with the process should that die first.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

class XvfbServer {
public:
    explicit XvfbServer(const std::string& screen) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            m_error = "pipe failed";
            return;
        }
        const std::string fd = std::to_string(fds[1]);
        m_pid = fork();
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            fcntl(fds[1], F_SETFD, 0);
            int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, 1);
                dup2(null, 2);
            }
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                   screen.c_str(), "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (m_pid < 0) {
            close(fds[0]);
            m_error = "fork failed";
            return;
        }
        // The server writes its display number once it listens.
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 200) <= 0)
                continue;
            char c = 0;
            if (read(fds[0], &c, 1) != 1)
                break;
            if (c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            m_error = "Xvfb did not start (is it installed? scripts/setup installs it)";
            Stop();
            return;
        }
        m_name = ":" + number;
    }

    ~XvfbServer() { Stop(); }

    bool Running() const { return !m_name.empty(); }
    const std::string& Name() const { return m_name; }
    const std::string& Error() const { return m_error; }

private:
    void Stop() {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

    pid_t m_pid = -1;
    std::string m_name;
    std::string m_error;
};
