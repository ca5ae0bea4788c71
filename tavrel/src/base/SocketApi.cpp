/*
 * Loads WS2_32.DLL at run time, binds the function pointers through which the socket classes call
 * Winsock, and runs one thread that accepts connections for registered listening sockets.
 * InitSockets has to succeed before a pointer is used, and CreateAcceptThread before
 * RegisterListenSocket. Registering and revoking edit m_acceptTable under m_acceptCrit and signal
 * m_hAcceptEvent, which makes AcceptThread rebuild its wait list. A listener with a waiting
 * connection goes to DoAccept, which passes the new socket to the listener's OnAccept.
 * TerminateAcceptThread stops the thread and empties the table.
 */
#include "tavrel/SocketApi.h"

#include <mutex>

#include "platform/LastError.h"
#include "platform/Sync.h"
#include "tavrel/ChainedException.h"
#include "tavrel/ListenSocket.h"
#include "tavrel/SystemFunctions.h"
#include "TavrelStrings.h"

namespace {

// WaitForMultipleObjects takes at most 64 handles, and the wake event needs one of them, which
// leaves 63 for listeners.
constexpr int kMaxListenSockets = 63;

// Any thread's Connect may start the sockets, so the start is serialised.
std::mutex& InitLock() {
    // Allocated and never deleted, so the mutex still exists for calls made while static objects
    // are being destroyed.
    static std::mutex* lock = new std::mutex;
    return *lock;
}

template <class T> void Bind(T& pointer, FARPROC proc) {
    // The step through void (*)() avoids compiler warnings about casting between unlike function
    // types.
    pointer = reinterpret_cast<T>(reinterpret_cast<void (*)()>(proc));
}

} // namespace

int XSocketApi::m_bInitDone = 0;
// These pointers are null until InitSockets binds them, so nothing may be called through them
// earlier.
ws2::accept_t XSocketApi::accept = nullptr;
ws2::bind_t XSocketApi::bind = nullptr;
ws2::closesocket_t XSocketApi::closesocket = nullptr;
ws2::connect_t XSocketApi::connect = nullptr;
ws2::getpeername_t XSocketApi::getpeername = nullptr;
ws2::getsockname_t XSocketApi::getsockname = nullptr;
ws2::htons_t XSocketApi::htons = nullptr;
ws2::inet_addr_t XSocketApi::inet_addr = nullptr;
ws2::listen_t XSocketApi::listen = nullptr;
ws2::ntohs_t XSocketApi::ntohs = nullptr;
ws2::recv_t XSocketApi::recv = nullptr;
ws2::send_t XSocketApi::send = nullptr;
ws2::setsockopt_t XSocketApi::setsockopt = nullptr;
ws2::socket_t XSocketApi::socket = nullptr;
ws2::WSACleanup_t XSocketApi::WSACleanup = nullptr;
ws2::WSAConnect_t XSocketApi::WSAConnect = nullptr;
ws2::WSAEventSelect_t XSocketApi::WSAEventSelect = nullptr;
ws2::WSAGetLastError_t XSocketApi::WSAGetLastError = nullptr;
ws2::WSAHtons_t XSocketApi::WSAHtons = nullptr;
ws2::WSAHtonl_t XSocketApi::WSAHtonl = nullptr;
ws2::WSAIoctl_t XSocketApi::WSAIoctl = nullptr;
ws2::WSALookupServiceEnd_t XSocketApi::WSALookupServiceEnd = nullptr;
ws2::WSANtohs_t XSocketApi::WSANtohs = nullptr;
ws2::WSANtohl_t XSocketApi::WSANtohl = nullptr;
ws2::WSARemoveServiceClass_t XSocketApi::WSARemoveServiceClass = nullptr;
ws2::WSAStartup_t XSocketApi::WSAStartup = nullptr;
ws2::WSAEnumNetworkEvents_t XSocketApi::WSAEnumNetworkEvents = nullptr;
ws2::WSAWaitForMultipleEvents_t XSocketApi::WSAWaitForMultipleEvents = nullptr;
ws2::WSACreateEvent_t XSocketApi::WSACreateEvent = nullptr;
ws2::WSACloseEvent_t XSocketApi::WSACloseEvent = nullptr;
ws2::WSAAddressToStringA_t XSocketApi::WSAAddressToStringA = nullptr;
ws2::WSAEnumNameSpaceProvidersA_t XSocketApi::WSAEnumNameSpaceProvidersA = nullptr;
ws2::WSAEnumProtocolsA_t XSocketApi::WSAEnumProtocolsA = nullptr;
ws2::WSAInstallServiceClassA_t XSocketApi::WSAInstallServiceClassA = nullptr;
ws2::WSALookupServiceBeginA_t XSocketApi::WSALookupServiceBeginA = nullptr;
ws2::WSALookupServiceNextA_t XSocketApi::WSALookupServiceNextA = nullptr;
ws2::WSASetServiceA_t XSocketApi::WSASetServiceA = nullptr;
ws2::WSASocketA_t XSocketApi::WSASocketA = nullptr;
ws2::WSAStringToAddressA_t XSocketApi::WSAStringToAddressA = nullptr;

// RegisterListenSocket allocates the entries; RevokeListenSocket or TerminateAcceptThread deletes
// them. An entry owns its event but only borrows its socket, so a listener must be revoked before
// it is destroyed while the thread runs.
CArray<XSocketApi::AcceptEntry*, XSocketApi::AcceptEntry*> XSocketApi::m_acceptTable;
CRITICAL_SECTION XSocketApi::m_acceptCrit;
HANDLE XSocketApi::m_hAcceptThread = nullptr;
HANDLE XSocketApi::m_hAcceptEvent = nullptr;
BOOL XSocketApi::m_bTerminateAccept = FALSE;

// Throws instead of returning null, so one missing entry point makes the whole of InitSockets
// fail.
FARPROC XSocketApi::GetProc(HMODULE module, const char* name) {
    FARPROC proc = GetProcAddress(module, name);
    if (!proc)
        ThrowChainedException(nullptr, IDS_SOCKET_ENTRY_MISSING, name);
    return proc;
}

// Returns null on success, also when the sockets were already started, and otherwise the caught
// exception, which then belongs to the caller. Errors are returned rather than thrown.
CException* XSocketApi::InitSockets() {
    std::lock_guard hold(InitLock());
    if (m_bInitDone)
        return nullptr;
    try {
        HMODULE module = LoadLibraryA("WS2_32.DLL");
        if (!module)
            ThrowChainedException(GetLastErrorException(), IDS_SOCKET_LOAD_FAILED);
        Bind(accept, GetProc(module, "accept"));
        Bind(bind, GetProc(module, "bind"));
        Bind(closesocket, GetProc(module, "closesocket"));
        Bind(connect, GetProc(module, "connect"));
        Bind(getpeername, GetProc(module, "getpeername"));
        Bind(getsockname, GetProc(module, "getsockname"));
        Bind(htons, GetProc(module, "htons"));
        Bind(inet_addr, GetProc(module, "inet_addr"));
        Bind(listen, GetProc(module, "listen"));
        Bind(ntohs, GetProc(module, "ntohs"));
        Bind(recv, GetProc(module, "recv"));
        Bind(send, GetProc(module, "send"));
        Bind(setsockopt, GetProc(module, "setsockopt"));
        Bind(socket, GetProc(module, "socket"));
        Bind(WSACleanup, GetProc(module, "WSACleanup"));
        Bind(WSAConnect, GetProc(module, "WSAConnect"));
        Bind(WSAEventSelect, GetProc(module, "WSAEventSelect"));
        Bind(WSAGetLastError, GetProc(module, "WSAGetLastError"));
        Bind(WSAHtons, GetProc(module, "WSAHtons"));
        Bind(WSAHtonl, GetProc(module, "WSAHtonl"));
        Bind(WSAIoctl, GetProc(module, "WSAIoctl"));
        Bind(WSALookupServiceEnd, GetProc(module, "WSALookupServiceEnd"));
        Bind(WSANtohs, GetProc(module, "WSANtohs"));
        Bind(WSANtohl, GetProc(module, "WSANtohl"));
        Bind(WSARemoveServiceClass, GetProc(module, "WSARemoveServiceClass"));
        Bind(WSAStartup, GetProc(module, "WSAStartup"));
        Bind(WSAEnumNetworkEvents, GetProc(module, "WSAEnumNetworkEvents"));
        Bind(WSAWaitForMultipleEvents, GetProc(module, "WSAWaitForMultipleEvents"));
        Bind(WSACreateEvent, GetProc(module, "WSACreateEvent"));
        Bind(WSACloseEvent, GetProc(module, "WSACloseEvent"));
        Bind(WSAAddressToStringA, GetProc(module, "WSAAddressToStringA"));
        Bind(WSAEnumNameSpaceProvidersA, GetProc(module, "WSAEnumNameSpaceProvidersA"));
        Bind(WSAEnumProtocolsA, GetProc(module, "WSAEnumProtocolsA"));
        Bind(WSAInstallServiceClassA, GetProc(module, "WSAInstallServiceClassA"));
        Bind(WSALookupServiceBeginA, GetProc(module, "WSALookupServiceBeginA"));
        Bind(WSALookupServiceNextA, GetProc(module, "WSALookupServiceNextA"));
        Bind(WSASetServiceA, GetProc(module, "WSASetServiceA"));
        Bind(WSASocketA, GetProc(module, "WSASocketA"));
        Bind(WSAStringToAddressA, GetProc(module, "WSAStringToAddressA"));

        WSADATA data;
        // The low byte is the major version, so 0x0002 requests Winsock 2.0. WSAStartup returns
        // its error code directly, which is why result and not the last error goes into the
        // exception.
        int result = WSAStartup(0x0002, &data);
        if (result != 0)
            ThrowChainedException(GetLastErrorException(static_cast<DWORD>(result)),
                                  IDS_SOCKET_STARTUP_FAILED);
        // Set last, so after a failure at any step the next call goes through the whole start
        // again.
        m_bInitDone = 1;
        return nullptr;
    } catch (CException* e) {
        return e;
    }
}

void XSocketApi::ShutdownSockets() {
    std::lock_guard hold(InitLock());
    if (!m_bInitDone)
        return;
    // Balances the single WSAStartup that m_bInitDone let through. The pointers stay bound, but
    // sockets need a new InitSockets before they work again.
    WSACleanup();
    m_bInitDone = 0;
}

int XSocketApi::IsInitialised() {
    return m_bInitDone;
}

// ---- the accept thread ----

namespace {

// Holds the critical section for a scope, so it is also released when an exception leaves that
// scope. The thread that owns it can enter again, which lets OnAccept, called with the lock held,
// register or revoke sockets.
class CAcceptLock {
public:
    explicit CAcceptLock(CRITICAL_SECTION& crit) : m_crit(crit) { EnterCriticalSection(&m_crit); }
    ~CAcceptLock() { LeaveCriticalSection(&m_crit); }
    CAcceptLock(const CAcceptLock&) = delete;
    CAcceptLock& operator=(const CAcceptLock&) = delete;

private:
    CRITICAL_SECTION& m_crit;
};

} // namespace

void XSocketApi::CreateAcceptThread() {
    CAcceptLock hold(m_acceptCrit);
    // A second call while the thread exists does nothing.
    if (m_hAcceptThread)
        return;
    try {
        // The wake event, like the lock, is made once and kept for the process.
        if (!m_hAcceptEvent)
            m_hAcceptEvent = scCreateEvent(nullptr, FALSE, FALSE, nullptr);
        // An earlier TerminateAcceptThread leaves this TRUE, and a new thread would then return at
        // once.
        m_bTerminateAccept = FALSE;
        // Started suspended so the thread object cannot end and delete itself before
        // its handle has been duplicated.
        CWinThread* thread = scBeginThread(AcceptThread, nullptr, THREAD_PRIORITY_NORMAL, 0,
                                           CREATE_SUSPENDED, nullptr);
        try {
            // The thread object closes its own handle when it ends. The duplicate stays valid, so
            // TerminateAcceptThread can wait on it.
            m_hAcceptThread = scDuplicateHandle(thread->m_hThread);
        } catch (CException*) {
            m_bTerminateAccept = TRUE; // the thread ends as soon as it runs
            thread->ResumeThread();
            throw;
        }
        thread->ResumeThread();
    } catch (CException* e) {
        ThrowChainedException(e, IDS_SOCKET_ACCEPT_THREAD_FAILED);
    }
}

void XSocketApi::TerminateAcceptThread() {
    HANDLE thread;
    {
        CAcceptLock hold(m_acceptCrit);
        if (!m_hAcceptThread)
            return;
        thread = m_hAcceptThread;
        // Set before the event is signalled, so the awakened thread finds the flag and returns. It
        // must not be the accept thread itself that calls this, for instance from OnAccept, since
        // it would wait for its own end.
        m_bTerminateAccept = TRUE;
        SetEvent(m_hAcceptEvent);
    }
    // Without the lock: the thread takes it for every connection it accepts.
    WaitForSingleObject(thread, INFINITE);
    CAcceptLock hold(m_acceptCrit);
    CloseHandle(thread);
    // Null again, so CreateAcceptThread can start a new thread and RegisterListenSocket refuses
    // sockets until then.
    m_hAcceptThread = nullptr;
    // The sockets still registered are let go: their selection cancelled, their event
    // closed and their flag cleared, so closing one later needs nothing of the thread.
    for (AcceptEntry* entry : m_acceptTable) {
        if (entry->m_pSocket->IsOpen())
            WSAEventSelect(static_cast<SOCKET>(*entry->m_pSocket), nullptr, 0);
        CloseHandle(entry->m_hEvent);
        entry->m_pSocket->m_bRegistered = FALSE;
        delete entry;
    }
    m_acceptTable.RemoveAll();
}

void XSocketApi::RegisterListenSocket(XListenSocket* socket) {
    CAcceptLock hold(m_acceptCrit);
    try {
        if (!m_hAcceptThread)
            ThrowChainedException(nullptr, IDS_SOCKET_ACCEPT_THREAD_NOT_RUNNING);
        // With 62 entries one more still fits; with 63 the table is full and the call throws.
        if (m_acceptTable.GetSize() >= kMaxListenSockets)
            ThrowChainedException(nullptr, IDS_SOCKET_TOO_MANY_LISTENERS);
        HANDLE event = scCreateEvent(nullptr, FALSE, FALSE, nullptr);
        try {
            // If the selection fails, the event is closed and nothing has been added to the table.
            socket->WSAEventSelect(event, FD_ACCEPT);
        } catch (CException*) {
            CloseHandle(event);
            throw;
        }
        m_acceptTable.Add(new AcceptEntry{event, socket});
        // The thread is waiting on a list built earlier; waking it makes it include the new event.
        SetEvent(m_hAcceptEvent);
    } catch (CException* e) {
        ThrowChainedException(e, IDS_SOCKET_REGISTER_FAILED);
    }
}

void XSocketApi::RevokeListenSocket(XListenSocket* socket) {
    CAcceptLock hold(m_acceptCrit);
    try {
        INT_PTR index = 0;
        while (index < m_acceptTable.GetSize() && m_acceptTable[index]->m_pSocket != socket)
            ++index;
        if (index == m_acceptTable.GetSize())
            ThrowChainedException(nullptr, IDS_SOCKET_NOT_REGISTERED);
        AcceptEntry* entry = m_acceptTable[index];
        // The entry leaves the table before the selection is cancelled, so the socket counts as
        // revoked even if the cancellation throws. The event is closed and the thread awakened on
        // both paths.
        m_acceptTable.RemoveAt(index);
        HANDLE event = entry->m_hEvent;
        delete entry;
        try {
            socket->WSAEventSelect(nullptr, 0);
        } catch (CException*) {
            CloseHandle(event);
            if (m_hAcceptEvent)
                SetEvent(m_hAcceptEvent);
            throw;
        }
        CloseHandle(event);
        SetEvent(m_hAcceptEvent);
    } catch (CException* e) {
        ThrowChainedException(e, IDS_SOCKET_REVOKE_FAILED);
    }
}

UINT XSocketApi::AcceptThread(void*) {
    // Slot 0 is the wake event and the listeners follow in table order: with two of them count
    // becomes 3, and a result of WAIT_OBJECT_0 + 2 stands for the second.
    HANDLE waits[kMaxListenSockets + 1];
    for (;;) {
        DWORD count = 1;
        {
            // The handles are copied under the lock, but the wait runs without it; otherwise no
            // other thread could register, revoke or terminate while the thread is idle.
            CAcceptLock hold(m_acceptCrit);
            if (m_bTerminateAccept)
                return 0;
            waits[0] = m_hAcceptEvent;
            for (AcceptEntry* entry : m_acceptTable)
                waits[count++] = entry->m_hEvent;
        }
        DWORD result = WaitForMultipleObjects(count, waits, FALSE, INFINITE);
        // When several handles are signalled the lowest index is reported, so a wake-up or a
        // termination comes before waiting connections.
        if (result == WAIT_OBJECT_0) {
            CAcceptLock hold(m_acceptCrit);
            if (m_bTerminateAccept)
                return 0;
            continue;
        }
        if (result > WAIT_OBJECT_0 && result < WAIT_OBJECT_0 + count) {
            CAcceptLock hold(m_acceptCrit);
            // A socket revoked meanwhile is no longer in the table and is not accepted.
            HANDLE ready = waits[result - WAIT_OBJECT_0];
            for (AcceptEntry* entry : m_acceptTable) {
                if (entry->m_hEvent == ready) {
                    // Runs with the lock held, so a slow OnAccept holds up registering and
                    // revoking. The break right after it means that OnAccept may change the table
                    // without disturbing this loop.
                    DoAccept(entry->m_pSocket);
                    break;
                }
            }
        }
        // A failed wait (an event closed by a revocation meanwhile): build the list anew.
    }
}

// Accepts one connection per signal. If more are waiting, Winsock sets the listener's event again
// after the accept, and the thread comes back for them.
void XSocketApi::DoAccept(XListenSocket* socket) {
    XSocket* accepted = nullptr;
    try {
        accepted = socket->Accept();
        if (!accepted)
            return;
        // An accepted socket inherits the listener's event selection and its non-blocking mode.
        // The selection has to be cancelled first, because FIONBIO cannot make a socket blocking
        // while one is active.
        accepted->WSAEventSelect(nullptr, 0);
        DWORD blocking = 0;
        DWORD returned = 0;
        accepted->WSAIoctl(FIONBIO, &blocking, sizeof blocking, nullptr, 0, &returned, nullptr,
                           nullptr);
        XSocket* handed = accepted;
        accepted = nullptr; // OnAccept owns it from here on
        socket->OnAccept(handed);
    } catch (CException* e) {
        // The new connection is not left open behind the failure.
        delete accepted;
        // The exception ends here, so one failed connection does not stop the thread that serves
        // the other listeners.
        e->Delete();
    }
}
