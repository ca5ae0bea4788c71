#pragma once

// Settings a host or a test makes on the built-in Windows Sockets module (Winsock.h).

#include <functional>
#include <string>
#include <vector>

#include "platform/Winsock.h"

// Whether LoadLibraryA("WS2_32.DLL") finds the module (default true); without it the
// load fails with ERROR_MOD_NOT_FOUND.
PLATFORM_API void SetWinsockModuleAvailable(bool available);
// Leaves one entry point out of the module's table (null: none), so GetProcAddress of
// that name fails with ERROR_PROC_NOT_FOUND.
PLATFORM_API void SetWinsockEntryMissing(const char* name);
// WSAStartup returns this code instead of starting (0: it starts).
PLATFORM_API void SetWinsockStartupResult(int code);
// How often WSAStartup and WSALookupServiceBeginA have been called in this process.
PLATFORM_API int GetWinsockStartupCount();
PLATFORM_API int GetWinsockLookupCount();

// A name-space provider answers lookups in place of the built-in one (which serves the
// host-name service class over IPv4). It receives the query and fills the records, one
// per result; it returns 0 or a WSA code, which the lookup's start reports.
struct WinsockServiceRecord {
    struct Address {
        int socketType;
        int protocol;
        std::vector<BYTE> remote; // the socket address, as the lookup returns it
    };
    std::string name;
    std::vector<Address> addresses;
};
using WinsockNameSpaceProvider =
    std::function<int(const WSAQUERYSETA& query, std::vector<WinsockServiceRecord>& records)>;
// An empty provider gives the built-in one back.
PLATFORM_API void SetWinsockNameSpaceProvider(WinsockNameSpaceProvider provider);

// Decides which connects may go ahead (address and port in host order); a refused one
// fails with WSAECONNREFUSED. Empty: every connect goes ahead.
using WinsockConnectFilter = std::function<bool(DWORD address, WORD port)>;
PLATFORM_API void SetWinsockConnectFilter(WinsockConnectFilter filter);
