/*
 * Stores service records as registry values under one key per service and reads them back. OpenKey
 * turns a service name into a key that the read and write functions then take, and the caller
 * closes it. Numbers pass through GetLE and PutLE, so the stored bytes do not depend on the
 * machine's own byte order. Readers check type and size and give an empty result or a default
 * status for anything else. ProcessStartTime stands apart: it asks /proc, not the registry.
 */
#include "win32/ServiceDatabase.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <fstream>
#include <sstream>

#include "platform/LastError.h"

namespace servicedb {

namespace {
// Seven fields of four bytes each: 7 * 4 = 28.
constexpr DWORD kStatusSize = 28;

// Registry numbers are stored little-endian, as the system kept them.
ULONGLONG GetLE(const BYTE* in, int count) {
    ULONGLONG value = 0;
    // Starts at the highest byte, so each shift makes room for the next lower one: 10 27 00 00
    // (hex) becomes 0x2710, which is 10000.
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | in[i];
    return value;
}
void PutLE(BYTE* out, ULONGLONG value, int count) {
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<BYTE>(value >> (8 * i));
}

std::string KeyPath(const std::string& name) {
    std::string path = kServicesPath;
    path += '\\';
    path += name;
    return path;
}
} // namespace

LONG OpenKey(const std::string& name, bool write, HKEY& key) {
    key = nullptr;
    // A separator in the name would lead to some other key below or beside the services, so it is
    // refused before any path is built; key is already null then.
    if (name.empty() || name.find_first_of("\\/") != std::string::npos)
        return ERROR_INVALID_NAME;
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, KeyPath(name).c_str(), 0,
                         write ? KEY_READ | KEY_WRITE : KEY_READ, &key);
}

std::optional<DWORD> ReadDword(HKEY key, const char* name) {
    DWORD type = 0;
    BYTE bytes[4];
    DWORD size = sizeof bytes;
    // size goes in as the buffer's room and comes back as the value's length: a longer value fails
    // the query, and a shorter one is caught by the size check, so bytes is never used half
    // filled.
    if (RegQueryValueExA(key, name, nullptr, &type, bytes, &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != 4)
        return std::nullopt;
    return static_cast<DWORD>(GetLE(bytes, 4));
}

std::optional<ULONGLONG> ReadQword(HKEY key, const char* name) {
    DWORD type = 0;
    BYTE bytes[8];
    DWORD size = sizeof bytes;
    if (RegQueryValueExA(key, name, nullptr, &type, bytes, &size) != ERROR_SUCCESS ||
        type != REG_QWORD || size != 8)
        return std::nullopt;
    return GetLE(bytes, 8);
}

LONG WriteDword(HKEY key, const char* name, DWORD value) {
    BYTE bytes[4];
    PutLE(bytes, value, 4);
    return RegSetValueExA(key, name, 0, REG_DWORD, bytes, sizeof bytes);
}

LONG WriteQword(HKEY key, const char* name, ULONGLONG value) {
    BYTE bytes[8];
    PutLE(bytes, value, 8);
    return RegSetValueExA(key, name, 0, REG_QWORD, bytes, sizeof bytes);
}

SERVICE_STATUS ReadStoredStatus(HKEY key) {
    SERVICE_STATUS status = {SERVICE_WIN32_OWN_PROCESS, SERVICE_STOPPED, 0, 0, 0, 0, 0};
    DWORD type = 0;
    BYTE bytes[kStatusSize];
    DWORD size = sizeof bytes;
    if (RegQueryValueExA(key, "Status", nullptr, &type, bytes, &size) != ERROR_SUCCESS ||
        type != REG_BINARY || size != kStatusSize)
        return status;
    DWORD* fields[] = {&status.dwServiceType,
                       &status.dwCurrentState,
                       &status.dwControlsAccepted,
                       &status.dwWin32ExitCode,
                       &status.dwServiceSpecificExitCode,
                       &status.dwCheckPoint,
                       &status.dwWaitHint};
    // Field i sits at offset 4 * i, so dwWaitHint (i = 6) comes from bytes 24 to 27. The order of
    // the list is the stored format and must match the one in WriteStatus.
    for (size_t i = 0; i < std::size(fields); ++i)
        *fields[i] = static_cast<DWORD>(GetLE(bytes + 4 * i, 4));
    return status;
}

LONG WriteStatus(HKEY key, const SERVICE_STATUS& status) {
    const DWORD fields[] = {status.dwServiceType,
                            status.dwCurrentState,
                            status.dwControlsAccepted,
                            status.dwWin32ExitCode,
                            status.dwServiceSpecificExitCode,
                            status.dwCheckPoint,
                            status.dwWaitHint};
    BYTE bytes[kStatusSize];
    for (size_t i = 0; i < std::size(fields); ++i)
        PutLE(bytes + 4 * i, fields[i], 4);
    // All seven fields go out in a single value, so a concurrent reader gets either the previous
    // report or this one.
    return RegSetValueExA(key, "Status", 0, REG_BINARY, bytes, sizeof bytes);
}

std::optional<ULONGLONG> ProcessStartTime(int pid) {
    if (pid <= 0)
        return std::nullopt;
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(file, line))
        return std::nullopt;
    // The command name is in parentheses and may hold blanks: fields count from after it.
    size_t close = line.rfind(')');
    // The search runs from the right because the command name may itself contain a closing
    // parenthesis.
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    rest >> state;
    // A zombie or dead process still has a stat file but no longer runs, so it counts as gone.
    if (state == "Z" || state == "X")
        return std::nullopt;
    std::string field;
    // State is field 3; the start time is field 22.
    for (int i = 4; i <= 22; ++i)
        if (!(rest >> field))
            return std::nullopt;
    try {
        // stoull throws on text that is no number or is too large; both become an empty result.
        return std::stoull(field);
    } catch (...) {
        return std::nullopt;
    }
}

// Does not check the name as OpenKey does, so pass one that OpenKey has accepted.
LONG DeleteKey(const std::string& name) {
    return RegDeleteKeyA(HKEY_LOCAL_MACHINE, KeyPath(name).c_str());
}

DWORD ErrorOf(LONG result) {
    return static_cast<DWORD>(result);
}

} // namespace servicedb
