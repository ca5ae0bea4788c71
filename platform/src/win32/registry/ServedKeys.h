#pragma once

// Keys the registry serves from the layer's own knowledge instead of a hive, read-only:
// HKEY_LOCAL_MACHINE "Hardware\DeviceMap\SerialComm", the COM map as one "COMn" text per
// port. Their handles are numbers of their own, never those of hive keys.

#include <atomic>
#include <cstdint>

#include "platform/Registry.h"

namespace registry {

// Whether root and path name a served key (the path compared without regard to case).
bool IsServedKey(HKEY root, LPCSTR path);
// A handle to the served key; ERROR_ACCESS_DENIED when write rights are asked for.
LONG OpenServedKey(REGSAM access, PHKEY result);
// Served handles are numbered from kFirstServedHandle up to (not with) g_nextServedHandle;
// the registry's own lie above 2^32 or at the predefined roots, so most calls tell them
// apart without a lock.
inline constexpr std::uintptr_t kFirstServedHandle = 0x5E000000;
extern std::atomic<std::uintptr_t> g_nextServedHandle;
bool IsOpenServedHandle(HKEY key);
inline bool IsServedHandle(HKEY key) {
    auto value = reinterpret_cast<std::uintptr_t>(key);
    return value >= kFirstServedHandle &&
           value < g_nextServedHandle.load(std::memory_order_relaxed) && IsOpenServedHandle(key);
}
LONG CloseServedKey(HKEY key);
LONG QueryServedValue(LPCSTR name, LPDWORD type, LPBYTE data, LPDWORD size);
LONG EnumServedValue(DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD type, LPBYTE data,
                     LPDWORD size);
// How many values, the longest name and the largest value.
void ServedKeyInfo(DWORD& values, DWORD& longestName, DWORD& largest);

} // namespace registry
