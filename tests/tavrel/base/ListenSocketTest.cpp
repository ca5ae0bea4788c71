/*
 * Exercises the accept thread and the table of listening sockets it serves, over real loopback
 * connections. The fixture starts the thread, TestListener::Start registers a socket, and each
 * connection then reaches OnAccept on that thread, while the test waits on an atomic counter.
 * Failures arrive as a chained exception whose outer message names the failed operation and whose
 * inner one gives the cause; both are compared through their resource ids. Listeners are locals of
 * the test body, so they are gone before TearDown stops the thread.
 */
#include "tavrel/ListenSocket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tavrel/ChainedException.h"
#include "tavrel/ResourceStrings.h"
#include "tavrel/SocketApi.h"

namespace {

// Looking the expected text up by id keeps the wording of messages out of the tests.
std::string Text(UINT id) {
    return std::string(LoadResourceString(id));
}

// The message and the inner message of what action throws.
std::pair<std::string, std::string> Thrown(const std::function<void()>& action) {
    try {
        action();
    } catch (CException* e) {
        // For an exception of another type this is null and both texts stay empty, which matches
        // no expected pair.
        auto* chained = DYNAMIC_DOWNCAST(CChainedException, e);
        std::pair<std::string, std::string> result;
        if (chained) {
            result.first = std::string(chained->GetMessage());
            if (auto* inner = DYNAMIC_DOWNCAST(CChainedException, chained->GetInnerException()))
                result.second = std::string(inner->GetMessage());
        }
        // The messages were copied into strings above, because they must not be used once the
        // exception is deleted.
        e->Delete();
        return result;
    }
    return {"nothing thrown", ""};
}

// Polls up to 300 times, 10 ms apart, so a condition gets about three seconds before one last
// check.
bool WaitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 300; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

class TestListener : public XListenSocket {
public:
    void OnAccept(XSocket* accepted) override {
        // The handler owns the accepted socket, so it is closed on return, even if onAccept does
        // nothing with it.
        std::unique_ptr<XSocket> owned(accepted);
        if (onAccept)
            onAccept(*owned);
        // Counted after onAccept on purpose: a test that sees the new count may read what the
        // callback wrote, without a lock of its own.
        ++accepts;
    }

    // Creates, binds to 127.0.0.1 on a free port and registers.
    void Start() {
        // A failed ASSERT leaves Start but not the calling test; port then stays 0.
        ASSERT_TRUE(Create(AF_INET, SOCK_STREAM, IPPROTO_TCP, WSA_FLAG_OVERLAPPED, 0));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.S_un.S_addr = XSocketApi::inet_addr("127.0.0.1");
        BindAndListen(reinterpret_cast<sockaddr*>(&address), 5);
        // The address was bound with port 0, so the system picked a free one, which has to be read
        // back and turned into host byte order before a client can connect.
        GetLocalAddress(address);
        port = XSocketApi::ntohs(address.sin_port);
    }

    std::function<void(XSocket&)> onAccept;
    std::atomic<int> accepts{0};
    USHORT port = 0;
};

class ListenSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        // InitSockets reports success as a null pointer.
        ASSERT_EQ(XSocketApi::InitSockets(), nullptr);
        XSocketApi::CreateAcceptThread();
    }
    void TearDown() override { XSocketApi::TerminateAcceptThread(); }
};

TEST_F(ListenSocketTest, AcceptsConnectionsOnTheAcceptThread) {
    TestListener listener;
    listener.Start();
    std::string received;
    // Set after Start, which works because no client has connected yet and the callback cannot be
    // running.
    listener.onAccept = [&](XSocket& accepted) {
        // Handed over in blocking mode, with no event selection left.
        char buffer[8];
        DWORD got = 0;
        if (accepted.ReadSocket(buffer, sizeof buffer, got, 2000))
            received.assign(buffer, got);
    };
    // The second round shows that the listener stays registered after an accept.
    for (int i = 0; i < 2; ++i) {
        XSocket client;
        ASSERT_TRUE(client.ConnectTCPStream("127.0.0.1", listener.port, WSA_FLAG_OVERLAPPED, 0));
        ASSERT_TRUE(client.WriteSocket("hello", 5, 2000));
        ASSERT_TRUE(WaitFor([&] { return listener.accepts == i + 1; }));
        EXPECT_EQ(received, "hello");
    }
    // Closing unregisters it before its handle goes.
    listener.Close();
    EXPECT_EQ(Thrown([&] { XSocketApi::RevokeListenSocket(&listener); }),
              std::make_pair(Text(4135), Text(4110)));
}

TEST_F(ListenSocketTest, RegistrationLimitsAndDoubleRevocation) {
    std::vector<std::unique_ptr<TestListener>> listeners;
    // The table takes 63 sockets; one more is refused when it registers, not when it is created.
    for (int i = 0; i < 63; ++i) {
        listeners.push_back(std::make_unique<TestListener>());
        listeners.back()->Start();
    }
    TestListener extra;
    // These steps are done by hand instead of through Start, so that the exception comes from
    // BindAndListen inside Thrown.
    ASSERT_TRUE(extra.Create(AF_INET, SOCK_STREAM, IPPROTO_TCP, 0, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.S_un.S_addr = XSocketApi::inet_addr("127.0.0.1");
    EXPECT_EQ(Thrown([&] { extra.BindAndListen(reinterpret_cast<sockaddr*>(&address), 5); }),
              std::make_pair(Text(4109), Text(4174)));
    // Its flag stays clear: closing it revokes nothing.
    extra.Close();

    TestListener* first = listeners.front().get();
    XSocketApi::RevokeListenSocket(first);
    EXPECT_EQ(Thrown([&] { XSocketApi::RevokeListenSocket(first); }),
              std::make_pair(Text(4135), Text(4110)));
}

TEST_F(ListenSocketTest, ASocketRevokedFromAnotherHandlerIsNotAccepted) {
    TestListener a;
    a.Start();
    TestListener b;
    b.Start();
    XSocket early;
    a.onAccept = [&](XSocket&) {
        // A connection waits on b while the handler runs; then b is revoked.
        early.ConnectTCPStream("127.0.0.1", b.port, 0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Runs on the accept thread itself, so revoking must not wait for that thread to come
        // round.
        XSocketApi::RevokeListenSocket(&b);
    };
    XSocket client;
    ASSERT_TRUE(client.ConnectTCPStream("127.0.0.1", a.port, 0, 0));
    ASSERT_TRUE(WaitFor([&] { return a.accepts == 1; }));
    EXPECT_TRUE(early.IsOpen());
    // Something that must not happen cannot be waited for, so the thread gets 200 ms in which a
    // wrong accept would show.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(b.accepts, 0);
}

TEST_F(ListenSocketTest, OneThreadAndTerminationLetsEveryoneGo) {
    // SetUp has already started the thread; a second call has to be harmless, as does the second
    // termination below.
    XSocketApi::CreateAcceptThread();
    auto listener = std::make_unique<TestListener>();
    listener->Start();
    XSocketApi::TerminateAcceptThread();
    XSocketApi::TerminateAcceptThread();
    // The table was emptied: the socket is no longer registered anywhere...
    EXPECT_EQ(Thrown([&] { XSocketApi::RevokeListenSocket(listener.get()); }),
              std::make_pair(Text(4135), Text(4110)));
    // ...and destroying it needs nothing of the thread.
    listener.reset();

    TestListener late;
    ASSERT_TRUE(late.Create(AF_INET, SOCK_STREAM, IPPROTO_TCP, 0, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.S_un.S_addr = XSocketApi::inet_addr("127.0.0.1");
    // Without the thread, registration fails with a cause of its own, 4369, and not the 4174 of a
    // full table.
    EXPECT_EQ(Thrown([&] { late.BindAndListen(reinterpret_cast<sockaddr*>(&address), 5); }),
              std::make_pair(Text(4109), Text(4369)));
}

} // namespace
