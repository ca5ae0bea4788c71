#pragma once

// A real FTP server for the client's tests: Debian's pyftpdlib run by /usr/bin/python3,
// serving a folder on 127.0.0.1 for one user with a password, on a port of the system's
// choice. It reports each closed session, and is stopped by its process id.

#include <string>
#include <sys/types.h>

class FtpPeer {
public:
    FtpPeer(const std::string& root, const std::string& user, const std::string& password);
    ~FtpPeer();

    FtpPeer(const FtpPeer&) = delete;
    FtpPeer& operator=(const FtpPeer&) = delete;

    // 0 when the server did not start (no python3 or no pyftpdlib).
    unsigned short Port() const { return m_port; }
    // Waits for the next line the server prints ("closed" for each ended session).
    std::string NextLine(int milliseconds);

private:
    pid_t m_pid = -1;
    int m_output = -1;
    unsigned short m_port = 0;
    std::string m_pending;
};
