/*
 * Serves one registry key whose values are built from the host's COM port map. A caller matches
 * root and path with IsServedKey, gets a number from OpenServedKey and returns it through
 * CloseServedKey; g_open, guarded by g_lock, holds the numbers still open. The value functions
 * take no handle and rebuild the list through Values at each call, so an index can mean another
 * port if the map changes between calls.
 */
#include "win32/registry/ServedKeys.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/HostSettings.h"
#include "platform/LastError.h"

namespace registry {

namespace {

// One of these bits is enough to refuse an open, so KEY_ALL_ACCESS, which contains them, is
// refused too.
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK;

std::mutex g_lock;
std::set<std::uintptr_t> g_open;

// The values: "\Device\Serial<i>" = "COM<n>", in the order of the port numbers.
std::vector<std::pair<std::string, std::string>> Values() {
    std::vector<std::pair<std::string, std::string>> values;
    int index = 0;
    for (const auto& [number, device] : GetComPortMap()) {
        std::string name = "\\Device\\Serial";
        // Counts entries, not port numbers: ports 3 and 7 give Serial0 = COM3 and Serial1 = COM7.
        name += std::to_string(index++);
        std::string text = "COM";
        text += std::to_string(number);
        values.emplace_back(std::move(name), std::move(text));
    }
    return values;
}

LONG Answer(const std::string& text, LPDWORD type, LPBYTE data, LPDWORD size) {
    if (type)
        *type = REG_SZ;
    DWORD needed = static_cast<DWORD>(text.size() + 1);
    if (data) {
        // With a buffer, size must not be null. Null data skips this check and just reports the
        // size, 5 for "COM3" with its zero.
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        std::memcpy(data, text.c_str(), needed);
    }
    if (size)
        *size = needed;
    return ERROR_SUCCESS;
}

} // namespace

// Changed under the lock.
std::atomic<std::uintptr_t> g_nextServedHandle{kFirstServedHandle};

bool IsServedKey(HKEY root, LPCSTR path) {
    if (root != HKEY_LOCAL_MACHINE || !path)
        return false;
    std::string text = path;
    while (!text.empty() && text.back() == '\\')
        text.pop_back();
    return strcasecmp(text.c_str(), "Hardware\\DeviceMap\\SerialComm") == 0;
}

LONG OpenServedKey(REGSAM access, PHKEY result) {
    if (access & kWriteRights)
        return ERROR_ACCESS_DENIED;
    std::lock_guard hold(g_lock);
    // Numbers only go up, so a closed handle's number does not come back for a later open. Relaxed
    // order is enough because g_open, read under the lock, decides.
    std::uintptr_t handle = g_nextServedHandle.fetch_add(1, std::memory_order_relaxed);
    g_open.insert(handle);
    *result = reinterpret_cast<HKEY>(handle);
    return ERROR_SUCCESS;
}

bool IsOpenServedHandle(HKEY key) {
    std::lock_guard hold(g_lock);
    return g_open.count(reinterpret_cast<std::uintptr_t>(key)) != 0;
}

LONG CloseServedKey(HKEY key) {
    std::lock_guard hold(g_lock);
    return g_open.erase(reinterpret_cast<std::uintptr_t>(key)) ? ERROR_SUCCESS
                                                               : ERROR_INVALID_HANDLE;
}

LONG QueryServedValue(LPCSTR name, LPDWORD type, LPBYTE data, LPDWORD size) {
    for (const auto& [valueName, text] : Values())
        if (name && strcasecmp(name, valueName.c_str()) == 0)
            return Answer(text, type, data, size);
    return ERROR_FILE_NOT_FOUND;
}

LONG EnumServedValue(DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD type, LPBYTE data,
                     LPDWORD size) {
    auto values = Values();
    if (index >= values.size())
        return ERROR_NO_MORE_ITEMS;
    const auto& [valueName, text] = values[index];
    // On entry nameSize counts the terminating zero, on return it does not: "\Device\Serial0"
    // needs 16 and reports 15.
    if (valueName.size() + 1 > *nameSize)
        return ERROR_MORE_DATA;
    std::memcpy(name, valueName.c_str(), valueName.size() + 1);
    *nameSize = static_cast<DWORD>(valueName.size());
    return Answer(text, type, data, size);
}

void ServedKeyInfo(DWORD& count, DWORD& longestName, DWORD& largest) {
    auto values = Values();
    count = static_cast<DWORD>(values.size());
    longestName = 0;
    largest = 0;
    for (const auto& [name, text] : values) {
        // Excludes the zero, unlike the data size below.
        longestName = std::max(longestName, static_cast<DWORD>(name.size()));
        largest = std::max(largest, static_cast<DWORD>(text.size() + 1));
    }
}

} // namespace registry
