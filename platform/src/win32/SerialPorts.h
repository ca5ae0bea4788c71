#pragma once

// The serial layer's part in opening devices by name.

#include "platform/Types.h"

// True when name is "\\.\COMn"; result is then the port's handle, or
// INVALID_HANDLE_VALUE with the last error set.
bool OpenSerialByName(const char* name, DWORD access, DWORD share, DWORD disposition,
                      HANDLE& result);
