#pragma once

// Extended attributes for tests that check a file keeps them: an access list in its stored
// form, and an attribute read back.

#include <sys/xattr.h>

#include <cstdint>
#include <string>

// An access list that gives user 1234 reading and writing, in its stored form.
inline std::string AccessListForOneUser() {
    std::string bytes;
    auto put = [&](uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes += char(value >> (8 * i));
    };
    put(2, 4); // version
    const struct {
        uint16_t tag, perm;
        uint32_t id;
    } entries[] = {{0x01, 6, ~0u}, {0x02, 6, 1234}, {0x04, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 0, ~0u}};
    for (const auto& entry : entries) {
        put(entry.tag, 2);
        put(entry.perm, 2);
        put(entry.id, 4);
    }
    return bytes;
}

// The attribute's value, or "(none)".
inline std::string AttributeOf(const std::string& path, const char* name) {
    char value[256];
    const ssize_t length = ::getxattr(path.c_str(), name, value, sizeof value);
    return length < 0 ? "(none)" : std::string(value, size_t(length));
}

// Gives a file a user attribute and the access list above; false where the file system
// takes neither.
inline bool GiveAttributes(const std::string& path) {
    const std::string list = AccessListForOneUser();
    return ::setxattr(path.c_str(), "user.note", "kept", 4, 0) == 0 &&
           ::setxattr(path.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) == 0;
}
