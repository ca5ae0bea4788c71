/*
 * Puts a socket into the listening state and registers it with XSocketApi once bind and listen
 * have succeeded. m_bRegistered records that a revoke is due, and OnClose, also run by the
 * destructor, attempts it at most once per registration.
 */
#include "tavrel/ListenSocket.h"

#include "tavrel/ChainedException.h"
#include "tavrel/SocketApi.h"
#include "TavrelStrings.h"

IMPLEMENT_DYNAMIC(XListenSocket, XSocket)

XListenSocket::XListenSocket() : m_bRegistered(FALSE) {}

XListenSocket::~XListenSocket() {
    OnClose();
}

void XListenSocket::BindAndListen(sockaddr* address, int backlog) {
    if (XSocketApi::bind(*this, address, 16) != 0)
        ThrowChainedException(GetLastErrorException(), IDS_SOCKET_BIND_FAILED);
    if (XSocketApi::listen(*this, backlog) != 0)
        ThrowChainedException(GetLastErrorException(), IDS_SOCKET_LISTEN_FAILED);
    XSocketApi::RegisterListenSocket(this);
    m_bRegistered = TRUE;
}

void XListenSocket::OnClose() {
    // The flag is read under the accept lock: ending the accept thread clears it there.
    EnterCriticalSection(&XSocketApi::m_acceptCrit);
    if (m_bRegistered) {
        m_bRegistered = FALSE;
        // The destructor comes through here, so an exception from the revoke must not get out.
        try {
            XSocketApi::RevokeListenSocket(this);
        } catch (CException* e) {
            e->Delete();
        }
    }
    LeaveCriticalSection(&XSocketApi::m_acceptCrit);
    XSocket::OnClose();
}
