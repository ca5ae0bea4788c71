/*
 * Gives a program the numbers, record layouts and function-pointer types it needs to drive a
 * socket module found at run time. A caller converts each address it looks up to the matching
 * alias in ws2, then passes these constants and records through it. Name resolution is a sequence
 * of three calls: WSALookupServiceBeginA takes a WSAQUERYSETA and writes a handle,
 * WSALookupServiceNextA uses that handle to fill a result record, and WSALookupServiceEnd closes
 * it.
 */
#pragma once

// Windows Sockets 2 types and values, as the system's socket code uses them. The calls
// themselves are not linked: a program loads "WS2_32.DLL" with LoadLibraryA and takes
// each entry point with GetProcAddress, which answers from the layer's own table (ELF
// symbols of these names would clash with the C library's). Behind them stand POSIX
// sockets, IPv4 only; values are translated at that edge and errors are reported as the
// WSA codes below through WSAGetLastError.

#include "platform/Overlapped.h"
#include "platform/Types.h"

using SOCKET = unsigned int;
// SOCKET is unsigned, so a test such as s < 0 is never true; a failed socket or accept has to be
// compared with this value, 0xFFFFFFFF.
inline constexpr SOCKET INVALID_SOCKET = ~0u;
inline constexpr int SOCKET_ERROR = -1;

using GROUP = unsigned int;
using WSAEVENT = HANDLE;
using LPWSAOVERLAPPED = OVERLAPPED*;
using LPWSAOVERLAPPED_COMPLETION_ROUTINE = void (*)(DWORD error, DWORD bytes,
                                                    LPWSAOVERLAPPED overlapped, DWORD flags);

// The C library's socket headers define macros and structs with these same names, so a source file
// cannot include them together with this header.
inline constexpr int AF_UNSPEC = 0;
inline constexpr int AF_INET = 2;
inline constexpr int AF_IPX = 6;
inline constexpr int SOCK_STREAM = 1;
inline constexpr int SOCK_DGRAM = 2;
inline constexpr int IPPROTO_TCP = 6;
inline constexpr int NSPROTO_SPX = 1256;
inline constexpr int NSPROTO_SPXII = 1257;
// The option numbers are the Windows ones. Linux commonly has 1 for SOL_SOCKET and 2 for
// SO_REUSEADDR, so they cannot go to a POSIX setsockopt untranslated.
inline constexpr int SOL_SOCKET = 0xFFFF;
inline constexpr int SO_REUSEADDR = 0x0004;
inline constexpr int TCP_NODELAY = 0x0001;
inline constexpr DWORD WSA_FLAG_OVERLAPPED = 0x01;
inline constexpr ULONG INADDR_ANY = 0;
inline constexpr ULONG INADDR_NONE = 0xFFFFFFFF;
inline constexpr int SOMAXCONN = 0x7FFFFFFF;

// Control codes of WSAIoctl.
inline constexpr DWORD FIONBIO = 0x8004667E;

// Network events of WSAEventSelect. The layer serves FD_ACCEPT; accept re-arms it.
inline constexpr long FD_READ = 0x01;
inline constexpr long FD_WRITE = 0x02;
inline constexpr long FD_OOB = 0x04;
inline constexpr long FD_ACCEPT = 0x08;
inline constexpr long FD_CONNECT = 0x10;
inline constexpr long FD_CLOSE = 0x20;
// The length of iErrorCode in WSANETWORKEVENTS, not a count of the flags above, which use bits 0
// to 5.
inline constexpr int FD_MAX_EVENTS = 10;

// Results of WSAWaitForMultipleEvents.
inline constexpr DWORD WSA_WAIT_EVENT_0 = 0;
inline constexpr DWORD WSA_WAIT_TIMEOUT = 0x102;
// Shares its value with WSA_INFINITE, but this one is a result and the other a timeout argument.
// Test for it and for WSA_WAIT_TIMEOUT before taking the result minus WSA_WAIT_EVENT_0 as an event
// index.
inline constexpr DWORD WSA_WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD WSA_INFINITE = 0xFFFFFFFF;

// Error codes.
inline constexpr int WSAEINTR = 10004;
inline constexpr int WSAEACCES = 10013;
inline constexpr int WSAEFAULT = 10014;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEMFILE = 10024;
// In Windows Sockets a non-blocking connect that is still under way fails with this code, where
// POSIX gives EINPROGRESS.
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAEINPROGRESS = 10036;
inline constexpr int WSAEALREADY = 10037;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAEMSGSIZE = 10040;
inline constexpr int WSAEPROTONOSUPPORT = 10043;
inline constexpr int WSAEOPNOTSUPP = 10045;
inline constexpr int WSAEAFNOSUPPORT = 10047;
inline constexpr int WSAEADDRINUSE = 10048;
inline constexpr int WSAEADDRNOTAVAIL = 10049;
inline constexpr int WSAENETDOWN = 10050;
inline constexpr int WSAENETUNREACH = 10051;
inline constexpr int WSAECONNABORTED = 10053;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOBUFS = 10055;
inline constexpr int WSAEISCONN = 10056;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAESHUTDOWN = 10058;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAEHOSTUNREACH = 10065;
inline constexpr int WSASYSNOTREADY = 10091;
inline constexpr int WSAVERNOTSUPPORTED = 10092;
inline constexpr int WSANOTINITIALISED = 10093;
// In Windows Sockets this is how WSALookupServiceNextA says that no results are left, so a reading
// loop treats it as the normal end.
inline constexpr int WSA_E_NO_MORE = 10110;
inline constexpr int WSASERVICE_NOT_FOUND = 10108;
inline constexpr int WSAHOST_NOT_FOUND = 11001;
inline constexpr int WSATRY_AGAIN = 11002;
inline constexpr int WSANO_DATA = 11004;

// Control flags of the name-service lookup.
inline constexpr DWORD LUP_RETURN_NAME = 0x0010;
inline constexpr DWORD LUP_RETURN_TYPE = 0x0020;
inline constexpr DWORD LUP_RETURN_ADDR = 0x0100;
// A value for dwNameSpace in WSAQUERYSETA, not a control flag. Being zero, it is what a cleared
// record already holds.
inline constexpr DWORD NS_ALL = 0;

struct in_addr {
    union {
        struct {
            BYTE s_b1, s_b2, s_b3, s_b4;
        } S_un_b;
        ULONG S_addr;
    } S_un;
};

// The generic form that the calls take. The family comes first here and in sockaddr_in, so code
// can read it before it picks the record to cast to.
struct sockaddr {
    USHORT sa_family;
    char sa_data[14];
};
using LPSOCKADDR = sockaddr*;

struct sockaddr_in {
    short sin_family;
    // Port 80 is stored as the bytes 0x00 0x50, which a little-endian host reads as 20480; convert
    // with htons and ntohs.
    USHORT sin_port;  // network order
    in_addr sin_addr; // network order
    // Padding that brings the 8 bytes before it up to the 16 of sockaddr.
    char sin_zero[8];
};

struct SOCKET_ADDRESS {
    LPSOCKADDR lpSockaddr;
    int iSockaddrLength;
};

// One way to reach a service: the type and protocol suit the socket call, LocalAddr a bind and
// RemoteAddr a connect.
struct CSADDR_INFO {
    SOCKET_ADDRESS LocalAddr;
    SOCKET_ADDRESS RemoteAddr;
    int iSocketType;
    int iProtocol;
};
using LPCSADDR_INFO = CSADDR_INFO*;

struct AFPROTOCOLS {
    int iAddressFamily;
    int iProtocol;
};
using LPAFPROTOCOLS = AFPROTOCOLS*;

struct BLOB {
    ULONG cbSize;
    BYTE* pBlobData;
};

enum WSAECOMPARATOR { COMP_EQUAL = 0, COMP_NOTLESS };
struct WSAVERSION {
    DWORD dwVersion;
    WSAECOMPARATOR ecHow;
};

// The query and result record of the name-service lookup, with this platform's sizes.
struct WSAQUERYSETA {
    // Set by the caller to sizeof(WSAQUERYSETA). The record holds pointers, so its size depends on
    // the build and must not be written as a fixed number.
    DWORD dwSize;
    // In a Windows Sockets result, the strings and arrays these pointers lead to lie in the
    // caller's own buffer behind the record. The buffer must therefore be larger than the record,
    // and the pointers are good only as long as it is.
    LPSTR lpszServiceInstanceName;
    GUID* lpServiceClassId;
    WSAVERSION* lpVersion;
    LPSTR lpszComment;
    DWORD dwNameSpace;
    GUID* lpNSProviderId;
    LPSTR lpszContext;
    DWORD dwNumberOfProtocols;
    AFPROTOCOLS* lpafpProtocols;
    LPSTR lpszQueryString;
    // Number of entries in lpcsaBuffer; one name can have several addresses.
    DWORD dwNumberOfCsAddrs;
    CSADDR_INFO* lpcsaBuffer;
    DWORD dwOutputFlags;
    BLOB* lpBlob;
};
using LPWSAQUERYSETA = WSAQUERYSETA*;

struct WSADATA {
    // The major version is in the low byte and the minor in the high byte, so 2.2 is 0x0202 but
    // 2.1 is 0x0102.
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[257];
    char szSystemStatus[129];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
};
using LPWSADATA = WSADATA*;

struct WSANETWORKEVENTS {
    long lNetworkEvents;
    // Indexed by the bit number of the event, not by its flag: FD_ACCEPT is 0x08, bit 3, so its
    // error is iErrorCode[3]. An entry has meaning only when its bit is set in lNetworkEvents.
    int iErrorCode[FD_MAX_EVENTS];
};
using LPWSANETWORKEVENTS = WSANETWORKEVENTS*;

// Records the layer accepts only as null pointers (no protocol choice, quality of
// service or connect data is served).
struct WSAPROTOCOL_INFOA;
using LPWSAPROTOCOL_INFOA = WSAPROTOCOL_INFOA*;
// The length comes before the pointer, the reverse of the POSIX iovec.
struct WSABUF {
    ULONG len;
    char* buf;
};
using LPWSABUF = WSABUF*;
struct QOS;
using LPQOS = QOS*;
struct WSANAMESPACE_INFOA;
using LPWSANAMESPACE_INFOA = WSANAMESPACE_INFOA*;
struct WSASERVICECLASSINFOA;
using LPWSASERVICECLASSINFOA = WSASERVICECLASSINFOA*;
enum WSAESETSERVICEOP { RNRSERVICE_REGISTER = 0, RNRSERVICE_DEREGISTER, RNRSERVICE_DELETE };
inline constexpr int WSAENOPROTOOPT = 10042;

// The entry points' types, as GetProcAddress hands them out.
namespace ws2 {
using accept_t = SOCKET (*)(SOCKET, sockaddr*, int*);
using bind_t = int (*)(SOCKET, const sockaddr*, int);
using closesocket_t = int (*)(SOCKET);
using connect_t = int (*)(SOCKET, const sockaddr*, int);
using getpeername_t = int (*)(SOCKET, sockaddr*, int*);
using getsockname_t = int (*)(SOCKET, sockaddr*, int*);
using htons_t = USHORT (*)(USHORT);
using inet_addr_t = ULONG (*)(const char*);
using listen_t = int (*)(SOCKET, int);
using ntohs_t = USHORT (*)(USHORT);
using recv_t = int (*)(SOCKET, char*, int, int);
using send_t = int (*)(SOCKET, const char*, int, int);
using setsockopt_t = int (*)(SOCKET, int, int, const char*, int);
using socket_t = SOCKET (*)(int, int, int);
using WSACleanup_t = int (*)();
using WSAConnect_t = int (*)(SOCKET, const sockaddr*, int, LPWSABUF, LPWSABUF, LPQOS, LPQOS);
using WSAEventSelect_t = int (*)(SOCKET, WSAEVENT, long);
using WSAGetLastError_t = int (*)();
using WSAHtons_t = int (*)(SOCKET, USHORT, USHORT*);
using WSAHtonl_t = int (*)(SOCKET, ULONG, ULONG*);
using WSAIoctl_t = int (*)(SOCKET, DWORD, LPVOID, DWORD, LPVOID, DWORD, LPDWORD, LPWSAOVERLAPPED,
                           LPWSAOVERLAPPED_COMPLETION_ROUTINE);
using WSALookupServiceEnd_t = int (*)(HANDLE);
using WSANtohs_t = int (*)(SOCKET, USHORT, USHORT*);
using WSANtohl_t = int (*)(SOCKET, ULONG, ULONG*);
using WSARemoveServiceClass_t = int (*)(GUID*);
using WSAStartup_t = int (*)(WORD, LPWSADATA);
using WSAEnumNetworkEvents_t = int (*)(SOCKET, WSAEVENT, LPWSANETWORKEVENTS);
using WSAWaitForMultipleEvents_t = DWORD (*)(DWORD, const WSAEVENT*, BOOL, DWORD, BOOL);
using WSACreateEvent_t = WSAEVENT (*)();
using WSACloseEvent_t = BOOL (*)(WSAEVENT);
using WSAAddressToStringA_t = int (*)(LPSOCKADDR, DWORD, LPWSAPROTOCOL_INFOA, LPSTR, LPDWORD);
using WSAEnumNameSpaceProvidersA_t = int (*)(LPDWORD, LPWSANAMESPACE_INFOA);
using WSAEnumProtocolsA_t = int (*)(int*, LPWSAPROTOCOL_INFOA, LPDWORD);
using WSAInstallServiceClassA_t = int (*)(LPWSASERVICECLASSINFOA);
using WSALookupServiceBeginA_t = int (*)(LPWSAQUERYSETA, DWORD, HANDLE*);
using WSALookupServiceNextA_t = int (*)(HANDLE, DWORD, LPDWORD, LPWSAQUERYSETA);
using WSASetServiceA_t = int (*)(LPWSAQUERYSETA, WSAESETSERVICEOP, DWORD);
using WSASocketA_t = SOCKET (*)(int, int, int, LPWSAPROTOCOL_INFOA, GROUP, DWORD);
using WSAStringToAddressA_t = int (*)(LPSTR, int, LPWSAPROTOCOL_INFOA, LPSOCKADDR, int*);
} // namespace ws2
