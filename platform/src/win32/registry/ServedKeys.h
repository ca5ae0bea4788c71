#pragma once

// Keys the registry serves from the layer's own knowledge instead of a hive, read-only:
// HKEY_LOCAL_MACHINE "Hardware\DeviceMap\SerialComm", the COM map as one "COMn" text per
// port. Their handles are numbers of their own, never those of hive keys.

#include "platform/Registry.h"

namespace registry {

// Whether root and path name a served key (the path compared without regard to case).
bool IsServedKey(HKEY root, LPCSTR path);
// A handle to the served key; ERROR_ACCESS_DENIED when write rights are asked for.
LONG OpenServedKey(REGSAM access, PHKEY result);
bool IsServedHandle(HKEY key);
LONG CloseServedKey(HKEY key);
LONG QueryServedValue(LPCSTR name, LPDWORD type, LPBYTE data, LPDWORD size);
LONG EnumServedValue(DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD type, LPBYTE data,
                     LPDWORD size);
// How many values, the longest name and the largest value.
void ServedKeyInfo(DWORD& values, DWORD& longestName, DWORD& largest);

} // namespace registry
