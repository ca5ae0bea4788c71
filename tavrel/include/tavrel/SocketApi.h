#pragma once

// The Windows Sockets binding of the library: the socket library is loaded by name when a
// host asks for it and every entry point the library uses is bound into a public static
// pointer of the same name. Also the process's one accept thread, which accepts the
// connections of every registered listening socket.

#include "platform/Collections.h"
#include "platform/CriticalSection.h"
#include "platform/Exception.h"
#include "platform/Module.h"
#include "platform/Winsock.h"
#include "tavrel/Export.h"

class XListenSocket;

class TAVREL_API XSocketApi {
public:
    XSocketApi() = delete;

    // Binds and starts Windows Sockets once; null on success, otherwise the exception that
    // stopped it (the caller deletes it). Any thread may call it.
    static CException* InitSockets();
    // Ends Windows Sockets for the whole process when it was started.
    static void ShutdownSockets();
    static int IsInitialised();

    static ws2::accept_t accept;
    static ws2::bind_t bind;
    static ws2::closesocket_t closesocket;
    static ws2::connect_t connect;
    static ws2::getpeername_t getpeername;
    static ws2::getsockname_t getsockname;
    static ws2::htons_t htons;
    static ws2::inet_addr_t inet_addr;
    static ws2::listen_t listen;
    static ws2::ntohs_t ntohs;
    static ws2::recv_t recv;
    static ws2::send_t send;
    static ws2::setsockopt_t setsockopt;
    static ws2::socket_t socket;
    static ws2::WSAConnect_t WSAConnect;
    static ws2::WSAEventSelect_t WSAEventSelect;
    static ws2::WSAGetLastError_t WSAGetLastError;
    static ws2::WSAHtons_t WSAHtons;
    static ws2::WSAHtonl_t WSAHtonl;
    static ws2::WSAIoctl_t WSAIoctl;
    static ws2::WSALookupServiceEnd_t WSALookupServiceEnd;
    static ws2::WSANtohs_t WSANtohs;
    static ws2::WSANtohl_t WSANtohl;
    static ws2::WSARemoveServiceClass_t WSARemoveServiceClass;
    static ws2::WSAEnumNetworkEvents_t WSAEnumNetworkEvents;
    static ws2::WSAWaitForMultipleEvents_t WSAWaitForMultipleEvents;
    static ws2::WSACreateEvent_t WSACreateEvent;
    static ws2::WSACloseEvent_t WSACloseEvent;
    static ws2::WSAAddressToStringA_t WSAAddressToStringA;
    static ws2::WSAEnumNameSpaceProvidersA_t WSAEnumNameSpaceProvidersA;
    static ws2::WSAEnumProtocolsA_t WSAEnumProtocolsA;
    static ws2::WSAInstallServiceClassA_t WSAInstallServiceClassA;
    static ws2::WSALookupServiceBeginA_t WSALookupServiceBeginA;
    static ws2::WSALookupServiceNextA_t WSALookupServiceNextA;
    static ws2::WSASetServiceA_t WSASetServiceA;
    static ws2::WSASocketA_t WSASocketA;
    static ws2::WSAStringToAddressA_t WSAStringToAddressA;

    // The accept thread. Registering and revoking need it running; terminating it
    // unregisters every socket still in the table.
    static void CreateAcceptThread();
    static void TerminateAcceptThread();
    static void RegisterListenSocket(XListenSocket* socket);
    static void RevokeListenSocket(XListenSocket* socket);

    struct AcceptEntry {
        HANDLE m_hEvent;
        XListenSocket* m_pSocket;
    };

private:
    friend class XListenSocket;

    static ws2::WSAStartup_t WSAStartup;
    static ws2::WSACleanup_t WSACleanup;

    static FARPROC GetProc(HMODULE module, const char* name);
    static UINT AcceptThread(void* parameter);
    static void DoAccept(XListenSocket* socket);

    static int m_bInitDone;
    static CArray<AcceptEntry*, AcceptEntry*> m_acceptTable;
    // Lives as long as the process, so a socket closed after the thread has ended still
    // finds it.
    static CRITICAL_SECTION m_acceptCrit;
    static HANDLE m_hAcceptThread;
    static HANDLE m_hAcceptEvent;
    static BOOL m_bTerminateAccept;
};
