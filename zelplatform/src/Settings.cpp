/*
 * Derives folders and a storage limit from environment variables, with built-in defaults. An unset
 * variable counts as an empty one, so callers test only for empty text. Nothing is cached: each
 * call reads the environment again.
 */
#include <cerrno>
#include <cstdlib>

#include "ZelPlatform.h"

namespace zelplatform {
namespace {

std::string Setting(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

std::string SystemConfigDir() {
    std::string folder = Setting("ZEL_SYSTEM_CONFIG_DIR");
    return folder.empty() ? "/etc/zel" : folder;
}

std::string UserConfigDir() {
    std::string folder = Setting("ZEL_USER_CONFIG_DIR");
    if (!folder.empty())
        return folder;
    // Without either folder variable, HOME=/home/x gives /home/x/.config/zel, and no HOME gives
    // ./.config/zel.
    std::string base = Setting("XDG_CONFIG_HOME");
    if (base.empty()) {
        std::string home = Setting("HOME");
        base = (home.empty() ? std::string(".") : home) + "/.config";
    }
    return base + "/zel";
}

std::string StringTableDir() {
    std::string folder = Setting("ZEL_STRING_TABLE_DIR");
    return folder.empty() ? "/usr/share/zel/strings" : folder;
}

std::uint64_t StorageLimit() {
    constexpr std::uint64_t kDefault = 256ull << 20;
    std::string text = Setting("ZEL_STORAGE_LIMIT");
    if (text.empty())
        return kDefault;
    // strtoull sets errno on overflow but does not clear it on success.
    errno = 0;
    char* end = nullptr;
    unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    // The whole text must be a number: "64k" stops at the k and gives the default.
    if (errno != 0 || end == text.c_str() || *end != 0)
        return kDefault;
    return value;
}

} // namespace zelplatform
