/*
 * Wraps one Winsock socket and adds name lookup for outgoing connections and reads and writes with
 * a timeout. The ConnectTCPStream and ConnectSPXStream methods obtain an address, run Create and
 * then Connect, and close the socket again if connecting fails. ReadSocket and WriteSocket use the
 * socket as a file handle for overlapped I/O and leave pending operations to FinishPending.
 * Winsock is reached through the function pointers of XSocketApi, so its InitSockets must have
 * succeeded first.
 */
#include "tavrel/Socket.h"

#include <cctype>
#include <cstring>

#include "platform/File.h"
#include "platform/LastError.h"
#include "platform/Sync.h"
#include "tavrel/ChainedException.h"
#include "tavrel/ServiceQuery.h"
#include "tavrel/SocketApi.h"
#include "tavrel/SystemFunctions.h"
#include "TavrelStrings.h"

IMPLEMENT_DYNAMIC(XSocket, CObject)

namespace {

// {0002A800-0000-0000-C000-000000000046}
GUID HostNameServiceClass() {
    return GUID{0x0002A800, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
}

// Lets a socket go where a file HANDLE is expected. INVALID_SOCKET has all bits set and so turns
// into INVALID_HANDLE_VALUE.
HANDLE AsHandle(SOCKET s) {
    return reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(s));
}

} // namespace

XSocket::XSocket() : m_hSocket(INVALID_SOCKET), m_hReadEvent(nullptr), m_hWriteEvent(nullptr) {}

// Takes ownership: the destructor closes the socket unless Detach has removed it.
XSocket::XSocket(SOCKET socket)
    : m_hSocket(socket), m_hReadEvent(nullptr), m_hWriteEvent(nullptr) {}

XSocket::~XSocket() {
    // Only this class's part of Close: a derived class has already gone.
    if (m_hSocket != INVALID_SOCKET) {
        XSocketApi::closesocket(m_hSocket);
        m_hSocket = INVALID_SOCKET;
    }
    // The events are closed only here. Close keeps them, so an object that is opened again reuses
    // them.
    if (m_hReadEvent)
        CloseHandle(m_hReadEvent);
    if (m_hWriteEvent)
        CloseHandle(m_hWriteEvent);
}

// This conversion is what allows *this to be passed straight to ReadFile, WriteFile, CancelIoEx
// and GetOverlappedResult.
XSocket::operator void*() const {
    return AsHandle(m_hSocket);
}

// The caller becomes the owner. With m_hSocket reset, the destructor has nothing to close, and
// OnClose is not called.
SOCKET XSocket::Detach() {
    SOCKET s = m_hSocket;
    m_hSocket = INVALID_SOCKET;
    return s;
}

HANDLE XSocket::DetachHandle() {
    return AsHandle(Detach());
}

void XSocket::Close() {
    // The hook runs first, while m_hSocket still names the open socket.
    OnClose();
    XSocketApi::closesocket(m_hSocket);
    m_hSocket = INVALID_SOCKET;
}

void XSocket::OnClose() {}

// Overwrites m_hSocket, so a socket held before must be closed or detached first. The flags go
// unchanged to WSASocketA; ReadSocket and WriteSocket need WSA_FLAG_OVERLAPPED among them for
// their timeouts to work.
BOOL XSocket::Create(int family, int type, int protocol, DWORD flags, int noDelay) {
    m_hSocket = XSocketApi::WSASocketA(family, type, protocol, nullptr, 0, flags);
    if (m_hSocket == INVALID_SOCKET)
        return FALSE;
    // TCP_NODELAY is set for AF_INET only; for other families noDelay has no effect. If the option
    // cannot be set, the new socket is closed, so FALSE leaves none behind.
    if (noDelay && family == AF_INET) {
        int on = 1;
        if (XSocketApi::setsockopt(m_hSocket, IPPROTO_TCP, TCP_NODELAY,
                                   reinterpret_cast<const char*>(&on), sizeof on) != 0) {
            Close();
            return FALSE;
        }
    }
    return TRUE;
}

BOOL XSocket::Create(const CSADDR_INFO& address, DWORD flags, int noDelay) {
    // The remote address decides the family, then the local one. With neither, AF_UNSPEC leaves
    // the choice to the type and protocol.
    const sockaddr* from = address.RemoteAddr.lpSockaddr ? address.RemoteAddr.lpSockaddr
                                                         : address.LocalAddr.lpSockaddr;
    int family = from ? from->sa_family : AF_UNSPEC;
    return Create(family, address.iSocketType, address.iProtocol, flags, noDelay);
}

BOOL XSocket::Connect(const SOCKET_ADDRESS& address) {
    return XSocketApi::WSAConnect(m_hSocket, address.lpSockaddr, address.iSockaddrLength, nullptr,
                                  nullptr, nullptr, nullptr) == 0;
}

BOOL XSocket::Connect(const sockaddr* address) {
    // 16 is the size of a sockaddr_in, so this overload is for IPv4 addresses.
    return XSocketApi::WSAConnect(m_hSocket, address, 16, nullptr, nullptr, nullptr, nullptr) == 0;
}

BOOL XSocket::ConnectTCPStream(const char* host, USHORT port, DWORD flags, int noDelay) {
    if (!host)
        return FALSE;
    if (std::isdigit(static_cast<unsigned char>(host[0]))) {
        sockaddr_in address{};
        int length = sizeof address;
        if (XSocketApi::WSAStringToAddressA(const_cast<LPSTR>(host), AF_INET, nullptr,
                                            reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return FALSE;
        // Set after parsing, so the port argument replaces a port written in the string.
        address.sin_port = XSocketApi::htons(port);
        return ConnectTCPStream(address, flags, noDelay);
    }
    GUID serviceClass = HostNameServiceClass();
    AFPROTOCOLS protocol{AF_INET, IPPROTO_TCP};
    XServiceQuery query;
    WSAQUERYSETA* record = nullptr;
    if (!query.StartQuery(host, &serviceClass, NS_ALL, nullptr, nullptr, &protocol,
                          LUP_RETURN_ADDR) ||
        !query.GetNextRecord(record) || record->dwNumberOfCsAddrs == 0 || !record->lpcsaBuffer)
        return FALSE;
    // Only the first address of the first record is tried. This copies the entry, not the address
    // it points to.
    CSADDR_INFO entry = record->lpcsaBuffer[0];
    query.EndQuery();
    // Create takes type and protocol from the entry, so both are forced to TCP whatever the name
    // service reported.
    entry.iSocketType = SOCK_STREAM;
    entry.iProtocol = IPPROTO_TCP;
    // The entry points into the query's buffer, which lives until this call returns.
    if (!entry.RemoteAddr.lpSockaddr || entry.RemoteAddr.iSockaddrLength < 16)
        return FALSE;
    // Written into the query's buffer, where Connect reads it through the same pointer. The length
    // test above guarantees a whole sockaddr_in there.
    reinterpret_cast<sockaddr_in*>(entry.RemoteAddr.lpSockaddr)->sin_port = XSocketApi::htons(port);
    if (!Create(entry, flags, noDelay))
        return FALSE;
    if (!Connect(entry.RemoteAddr)) {
        Close();
        return FALSE;
    }
    return TRUE;
}

BOOL XSocket::ConnectTCPStream(sockaddr_in address, DWORD flags, int noDelay) {
    if (!Create(AF_INET, SOCK_STREAM, IPPROTO_TCP, flags, noDelay))
        return FALSE;
    if (!Connect(reinterpret_cast<const sockaddr*>(&address))) {
        Close();
        return FALSE;
    }
    return TRUE;
}

BOOL XSocket::ConnectSPXStream(const char* host, USHORT sapType, USHORT protocol, DWORD flags) {
    // The SAP type fills the low 16 bits of the first GUID field: sapType 0x0004 gives 0x000B0004.
    GUID serviceClass{0x000B0000u | sapType, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    AFPROTOCOLS protocols{AF_IPX, NSPROTO_SPX};
    XServiceQuery query;
    if (!query.StartQuery(host, &serviceClass, NS_ALL, nullptr, nullptr, &protocols,
                          LUP_RETURN_ADDR))
        return FALSE;
    CSADDR_INFO entry{};
    bool found = false;
    WSAQUERYSETA* record = nullptr;
    // Testing found first matters: another GetNextRecord would overwrite the buffer that the
    // copied entry still points into.
    while (!found && query.GetNextRecord(record)) {
        for (DWORD i = 0; i < record->dwNumberOfCsAddrs && record->lpcsaBuffer; ++i) {
            if (record->lpcsaBuffer[i].iSocketType == SOCK_STREAM) {
                entry = record->lpcsaBuffer[i];
                found = true;
                break;
            }
        }
    }
    query.EndQuery();
    if (!found)
        return FALSE;
    entry.iProtocol = protocol;
    // No SPX transport on this platform: Create fails for the IPX family.
    if (!Create(entry, flags, 0))
        return FALSE;
    if (!Connect(entry.RemoteAddr)) {
        Close();
        return FALSE;
    }
    return TRUE;
}

// The peer's address is not requested; GetRemoteAddressAsString can supply it later. The caller
// owns the returned object, and null means that accept failed.
XSocket* XSocket::Accept() {
    SOCKET accepted = XSocketApi::accept(m_hSocket, nullptr, nullptr);
    if (accepted == INVALID_SOCKET)
        return nullptr;
    return new XSocket(accepted);
}

void XSocket::WSAEventSelect(WSAEVENT event, long networkEvents) {
    if (XSocketApi::WSAEventSelect(m_hSocket, event, networkEvents) != 0)
        ThrowChainedException(GetLastErrorException(), IDS_SOCKET_EVENT_SELECT_FAILED);
}

void XSocket::WSAIoctl(DWORD code, LPVOID in, DWORD inLength, LPVOID out, DWORD outLength,
                       LPDWORD returned, LPWSAOVERLAPPED overlapped,
                       LPWSAOVERLAPPED_COMPLETION_ROUTINE routine) {
    if (XSocketApi::WSAIoctl(m_hSocket, code, in, inLength, out, outLength, returned, overlapped,
                             routine) != 0)
        ThrowChainedException(GetLastErrorException(), IDS_SOCKET_IOCTL_FAILED);
}

int XSocket::WSAEnumNetworkEvents(WSAEVENT event, LPWSANETWORKEVENTS events) {
    return XSocketApi::WSAEnumNetworkEvents(m_hSocket, event, events);
}

USHORT XSocket::WSAHtons(USHORT value) {
    // Stays 0 if the conversion fails without writing a result, so a failure looks like the value
    // 0.
    USHORT result = 0;
    XSocketApi::WSAHtons(m_hSocket, value, &result);
    return result;
}

void XSocket::GetLocalAddress(sockaddr_in& address) {
    int length = sizeof address;
    if (XSocketApi::getsockname(m_hSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw GetLastErrorException();
}

CString XSocket::GetRemoteAddressAsString() {
    sockaddr_in address{};
    int length = sizeof address;
    CString text;
    if (XSocketApi::getpeername(m_hSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        text.Format("(cannot get peer name, code %d)", XSocketApi::WSAGetLastError());
        return text;
    }
    char buffer[256];
    DWORD size = sizeof buffer;
    if (XSocketApi::WSAAddressToStringA(reinterpret_cast<sockaddr*>(&address), sizeof address,
                                        nullptr, buffer, &size) == 0)
        text = buffer;
    return text;
}

// An operation that went pending: wait for it, and when the wait gives up, cancel it and
// wait for the cancellation, so the record and the buffer are never touched after the
// call returns. One that completed meanwhile gives its result.
BOOL XSocket::FinishPending(OVERLAPPED& overlapped, HANDLE event, DWORD& transferred,
                            DWORD timeout) {
    DWORD wait = WaitForSingleObject(event, timeout);
    if (wait == WAIT_OBJECT_0)
        return GetOverlappedResult(*this, &overlapped, &transferred, TRUE);
    CancelIoEx(*this, &overlapped);
    BOOL done = GetOverlappedResult(*this, &overlapped, &transferred, TRUE);
    // After a timeout the cancelled operation would report that it was aborted; ERROR_TIMEOUT
    // tells the caller the real cause. An operation that finished before the cancellation took
    // hold still counts as a success.
    if (!done)
        SetLastError(wait == WAIT_TIMEOUT ? ERROR_TIMEOUT : GetLastError());
    return done;
}

// Sends the whole buffer, in several writes if need be: of 1000 bytes, a first write of 600 leaves
// 400 for the next round. The timeout applies to each write, not to the total. On FALSE a part may
// already have been sent, and its size is not reported. A length of 0 succeeds without writing.
BOOL XSocket::WriteSocket(const void* buffer, DWORD length, DWORD timeout) {
    if (!m_hWriteEvent) {
        // Manual-reset, so it stays signalled for both the wait in FinishPending and
        // GetOverlappedResult. Reads have their own event, so one read and one write can be
        // pending together, but not two of a kind.
        m_hWriteEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (!m_hWriteEvent)
            return FALSE;
    }
    const BYTE* at = static_cast<const BYTE*>(buffer);
    while (length > 0) {
        OVERLAPPED overlapped{};
        overlapped.hEvent = m_hWriteEvent;
        ResetEvent(m_hWriteEvent);
        DWORD written = 0;
        if (!WriteFile(*this, at, length, &written, &overlapped)) {
            if (GetLastError() != ERROR_IO_PENDING)
                return FALSE;
            if (!FinishPending(overlapped, m_hWriteEvent, written, timeout))
                return FALSE;
        }
        // Zero progress would repeat the loop forever, and a count above length would wrap the
        // unsigned subtraction below.
        if (written == 0 || written > length)
            return FALSE;
        at += written;
        length -= written;
    }
    return TRUE;
}

// Makes a single read, so it may return fewer bytes than length; a caller that needs an exact
// amount has to loop. TRUE with bytesRead 0 for a non-zero length means that the peer has closed
// its side of a stream.
BOOL XSocket::ReadSocket(void* buffer, DWORD length, DWORD& bytesRead, DWORD timeout) {
    bytesRead = 0;
    if (!m_hReadEvent) {
        m_hReadEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (!m_hReadEvent)
            return FALSE;
    }
    OVERLAPPED overlapped{};
    overlapped.hEvent = m_hReadEvent;
    ResetEvent(m_hReadEvent);
    if (ReadFile(*this, buffer, length, &bytesRead, &overlapped))
        return TRUE;
    if (GetLastError() != ERROR_IO_PENDING)
        return FALSE;
    return FinishPending(overlapped, m_hReadEvent, bytesRead, timeout);
}
