/*
 * Turns drive-letter names into POSIX paths through one process-wide table of 26 folders, a slot
 * per letter, whatever its case. SetDriveMapping fills or clears a slot and MapPathName reads it,
 * both under the same lock. A letter with an empty slot makes the lookup fail, while a name
 * without a drive skips the table and only has its encoding and separators changed.
 */
#include "platform/DriveMap.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "platform/HostSettings.h"
#include "platform/LastError.h"
#include "win32/CodePageInternal.h"

namespace {

struct DriveState {
    std::mutex lock;
    std::array<std::string, 26> folders;
};

DriveState& State() {
    // Never deleted, so the table outlives static destructors that may still map names.
    static DriveState* state = new DriveState;
    return *state;
}

int DriveIndex(char c) {
    if (c >= 'a' && c <= 'z')
        return c - 'a';
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    return -1;
}

} // namespace

BOOL SetDriveMapping(char drive, LPCSTR folder) {
    int index = DriveIndex(drive);
    if (index < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DriveState& s = State();
    std::lock_guard guard(s.lock);
    s.folders[static_cast<size_t>(index)] =
        folder ? platform_internal::AnsiNameToSystem(folder) : std::string();
    return TRUE;
}

// With C mapped to /data, "C:a\b" and "C:\a\b" both give /data/a/b.
BOOL MapPathName(LPCSTR name, std::string& path) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    std::string rest(name);
    path.clear();
    if (rest.size() >= 2 && rest[1] == ':' && DriveIndex(rest[0]) >= 0) {
        DriveState& s = State();
        std::lock_guard guard(s.lock);
        const std::string& folder = s.folders[static_cast<size_t>(DriveIndex(rest[0]))];
        if (folder.empty()) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return FALSE;
        }
        path = folder;
        rest.erase(0, 2);
        // "X:name" is relative to the drive's folder as well.
        if (!rest.empty() && rest[0] != '\\' && rest[0] != '/')
            path += '/';
    }
    // Converted before the separators are changed: in a double-byte page "\" may be the
    // second byte of a character.
    std::string local = platform_internal::AnsiNameToSystem(rest);
    std::replace(local.begin(), local.end(), '\\', '/');
    path += local;
    return TRUE;
}
