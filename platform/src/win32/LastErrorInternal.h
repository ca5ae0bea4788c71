#pragma once

#include "platform/LastError.h"

// The Win32 code that stands for a POSIX errno value.
DWORD Win32ErrorFromErrno(int error);
