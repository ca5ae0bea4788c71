#pragma once

// A listening socket whose connections the process's accept thread accepts; a host
// derives from it and receives each connection in OnAccept, on the accept thread.

#include "tavrel/Socket.h"

class TAVREL_API XListenSocket : public XSocket {
    DECLARE_DYNAMIC(XListenSocket)
public:
    XListenSocket();
    ~XListenSocket() override;

    // bind, listen and registration with the accept thread; throws CChainedException.
    void BindAndListen(sockaddr* address, int backlog);

    // Takes ownership of the accepted socket. Runs on the accept thread with its lock held.
    virtual void OnAccept(XSocket* accepted) = 0;

protected:
    void OnClose() override;

private:
    friend class XSocketApi;
    BOOL m_bRegistered;
};
