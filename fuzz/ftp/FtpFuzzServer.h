#pragma once

// The server side of the FTP harness: it plays the input's bytes as the server. Kept
// apart from the client's source so the system's socket names and the POSIX ones never
// meet.

#include <cstdint>
#include <string>

namespace ftpfuzz {

// Starts the server thread once; returns the control port.
std::uint16_t Start();
std::uint16_t DataPort();
// What the next session plays: the control bytes (every "@" becomes the data
// listener's "127,0,0,1,p1,p2") and the bytes each data connection gets.
void SetScript(const std::string& control, const std::string& data);
// Waits until the session the client just ended has been wound up on the server's side.
void WaitForSessionEnd();

} // namespace ftpfuzz
