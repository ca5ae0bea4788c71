#pragma once

// One Windows Sockets stream socket: created and connected over TCP/IP (to a dotted
// address or a host name found through the name service), accepted from a listening
// socket, and read and written as an overlapped handle with time-outs.

#include "platform/CString.h"
#include "platform/Object.h"
#include "platform/Winsock.h"
#include "tavrel/Export.h"

class TAVREL_API XSocket : public CObject {
    DECLARE_DYNAMIC(XSocket)
public:
    XSocket();
    explicit XSocket(SOCKET socket);
    ~XSocket() override;

    XSocket(const XSocket&) = delete;
    XSocket& operator=(const XSocket&) = delete;

    BOOL IsOpen() const { return m_hSocket != INVALID_SOCKET; }
    operator void*() const;
    operator unsigned int() const { return m_hSocket; }
    SOCKET Detach();
    HANDLE DetachHandle();
    // OnClose, then closesocket; the handle becomes INVALID_SOCKET.
    void Close();

    BOOL Create(int family, int type, int protocol, DWORD flags, int noDelay);
    BOOL Create(const CSADDR_INFO& address, DWORD flags, int noDelay);
    BOOL Connect(const SOCKET_ADDRESS& address);
    BOOL Connect(const sockaddr* address);
    BOOL ConnectTCPStream(const char* host, USHORT port, DWORD flags, int noDelay);
    BOOL ConnectTCPStream(sockaddr_in address, DWORD flags, int noDelay);
    // SPX is not served by this platform: FALSE once the name's records have been walked.
    BOOL ConnectSPXStream(const char* host, USHORT sapType, USHORT protocol, DWORD flags);
    // A new socket owning the accepted connection (the caller deletes it), or null.
    XSocket* Accept();

    // These throw CChainedException on failure.
    void WSAEventSelect(WSAEVENT event, long networkEvents);
    void WSAIoctl(DWORD code, LPVOID in, DWORD inLength, LPVOID out, DWORD outLength,
                  LPDWORD returned, LPWSAOVERLAPPED overlapped,
                  LPWSAOVERLAPPED_COMPLETION_ROUTINE routine);
    int WSAEnumNetworkEvents(WSAEVENT event, LPWSANETWORKEVENTS events);
    USHORT WSAHtons(USHORT value);

    void GetLocalAddress(sockaddr_in& address);
    CString GetRemoteAddressAsString();

    // Time-outs in milliseconds; -1 waits without limit.
    BOOL WriteSocket(const void* buffer, DWORD length, DWORD timeout);
    BOOL ReadSocket(void* buffer, DWORD length, DWORD& bytesRead, DWORD timeout);

protected:
    virtual void OnClose();

private:
    BOOL FinishPending(OVERLAPPED& overlapped, HANDLE event, DWORD& transferred, DWORD timeout);

    SOCKET m_hSocket;
    HANDLE m_hReadEvent;
    HANDLE m_hWriteEvent;
};
