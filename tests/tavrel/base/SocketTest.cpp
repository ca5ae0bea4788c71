/*
 * Tests the socket layer from the bottom up: starting and stopping the library, then connections,
 * then name service queries. SocketApiTest begins each test with the library shut down and forces
 * start failures, while SocketTest starts it first and works with real sockets on the loopback
 * address. Process-wide hooks replace the connect decision and the name service answers, so each
 * fixture clears its hooks in TearDown. Failures arrive in three ways: as FALSE, as a returned
 * exception or as a thrown one, and the test must delete the exceptions it receives.
 */
#include "tavrel/Socket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "platform/LastError.h"
#include "platform/Overlapped.h"
#include "platform/HostSettings.h"
#include "tavrel/ChainedException.h"
#include "tavrel/ResourceStrings.h"
#include "tavrel/ServiceQuery.h"
#include "tavrel/SocketApi.h"

namespace {

// Expected messages are loaded by number from the string resources, so a change of wording there
// does not break the tests.
std::string Text(UINT id) {
    return std::string(LoadResourceString(id));
}

// Gives an empty text for an exception of another class, so a comparison fails instead of
// crashing.
std::string Message(CException* e) {
    auto* chained = DYNAMIC_DOWNCAST(CChainedException, e);
    return chained ? std::string(chained->GetMessage()) : std::string();
}

std::string InnerMessage(CException* e) {
    auto* chained = DYNAMIC_DOWNCAST(CChainedException, e);
    return chained && chained->GetInnerException() ? Message(chained->GetInnerException())
                                                   : std::string();
}

// Starts the sockets afresh with a setting in force, and puts everything back after.
class SocketApiTest : public ::testing::Test {
protected:
    // The library stays started for the whole process, so a test must first undo what earlier ones
    // left.
    void SetUp() override { XSocketApi::ShutdownSockets(); }
    void TearDown() override {
        SetWinsockModuleAvailable(true);
        SetWinsockEntryMissing(nullptr);
        SetWinsockStartupResult(0);
    }
};

TEST_F(SocketApiTest, StartsOnceAndShutsDownForEveryone) {
    // SetUp has already shut the library down, so this also shows that a repeated shutdown does no
    // harm.
    XSocketApi::ShutdownSockets();
    EXPECT_EQ(XSocketApi::IsInitialised(), 0);
    // Counted from here, because other tests in the same process may have started the library
    // before.
    int before = GetWinsockStartupCount();
    EXPECT_EQ(XSocketApi::InitSockets(), nullptr);
    EXPECT_EQ(XSocketApi::InitSockets(), nullptr);
    EXPECT_EQ(GetWinsockStartupCount(), before + 1);
    EXPECT_EQ(XSocketApi::IsInitialised(), 1);
    // One shutdown ends two InitSockets calls: the calls are not counted against each other.
    XSocketApi::ShutdownSockets();
    EXPECT_EQ(XSocketApi::IsInitialised(), 0);
}

TEST_F(SocketApiTest, FailuresComeBackAsExceptions) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, as the lambdas below capture nothing.
        void (*setting)();
        std::string message;
        std::string inner;
    };
    const Case cases[] = {
        {"no module", [] { SetWinsockModuleAvailable(false); }, Text(4170),
         std::string(GetSystemErrorString(126))},
        {"no entry", [] { SetWinsockEntryMissing("WSAIoctl"); },
         "[Socket] Call to GetProcAddress() failed for function \"WSAIoctl\"", ""},
        {"no start", [] { SetWinsockStartupResult(WSASYSNOTREADY); }, Text(4171),
         std::string(GetSystemErrorString(WSASYSNOTREADY))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setting();
        // InitSockets returns its exception instead of throwing it. Null means success, and the
        // caller deletes anything else.
        CException* e = XSocketApi::InitSockets();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(Message(e), c.message);
        EXPECT_EQ(InnerMessage(e), c.inner);
        e->Delete();
        EXPECT_EQ(XSocketApi::IsInitialised(), 0);
        // Called by hand to lift this case's setting; otherwise the second start would fail in the
        // same way.
        TearDown();
        // A later start begins again.
        EXPECT_EQ(XSocketApi::InitSockets(), nullptr);
        XSocketApi::ShutdownSockets();
    }
}

class SocketTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(XSocketApi::InitSockets(), nullptr); }
    void TearDown() override {
        SetWinsockConnectFilter(nullptr);
        // SpxNamesAreWalkedButNeverConnected installs a provider that refers to its local
        // variables, so it must not stay in place after that test.
        SetWinsockNameSpaceProvider(nullptr);
    }

    // A listening socket on 127.0.0.1 in blocking mode, and its port.
    SOCKET Listen(USHORT& port) {
        SOCKET s = XSocketApi::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        // The port is left at zero, which lets the system pick a free one. getsockname then reads
        // back the choice, in network byte order.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.S_un.S_addr = XSocketApi::inet_addr("127.0.0.1");
        EXPECT_EQ(XSocketApi::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(XSocketApi::listen(s, 5), 0);
        int length = sizeof address;
        XSocketApi::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
        port = XSocketApi::ntohs(address.sin_port);
        return s;
    }
};

TEST_F(SocketTest, ConnectsReadsAndWritesWithTimeouts) {
    USHORT port = 0;
    SOCKET listener = Listen(port);
    XSocket client;
    ASSERT_TRUE(client.ConnectTCPStream("127.0.0.1", port, WSA_FLAG_OVERLAPPED, 1));
    // One thread is enough here: the system completes the connection in the listen queue before
    // accept is called.
    SOCKET server = XSocketApi::accept(listener, nullptr, nullptr);
    ASSERT_NE(server, INVALID_SOCKET);
    EXPECT_EQ(std::string(client.GetRemoteAddressAsString()), "127.0.0.1:" + std::to_string(port));

    // A read that times out leaves the buffer as it was; the next read gets every byte.
    char buffer[16];
    std::memset(buffer, 0x5A, sizeof buffer);
    DWORD got = 99;
    EXPECT_FALSE(client.ReadSocket(buffer, sizeof buffer, got, 50));
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    for (char c : buffer)
        ASSERT_EQ(c, 0x5A);
    ASSERT_EQ(XSocketApi::send(server, "0123456789", 10, 0), 10);
    // The buffer has room for 16 bytes but only 10 were sent, so the read must return with what is
    // there instead of waiting to be filled.
    ASSERT_TRUE(client.ReadSocket(buffer, sizeof buffer, got, 2000));
    EXPECT_EQ(std::string(buffer, got), "0123456789");

    EXPECT_TRUE(client.WriteSocket("", 0, 0));
    // One megabyte may exceed what the system buffers, so a second thread has to empty the other
    // end while WriteSocket runs.
    std::string big(1 << 20, 'w');
    std::string received;
    std::thread reader([&] {
        while (received.size() < big.size()) {
            char block[65536];
            int n = XSocketApi::recv(server, block, sizeof block, 0);
            if (n <= 0)
                return;
            received.append(block, static_cast<size_t>(n));
        }
    });
    EXPECT_TRUE(client.WriteSocket(big.data(), static_cast<DWORD>(big.size()), 5000));
    // received belongs to the reader thread until it is joined.
    reader.join();
    EXPECT_EQ(received, big);

    // The peer closing gives a successful read of no bytes.
    XSocketApi::closesocket(server);
    ASSERT_TRUE(client.ReadSocket(buffer, sizeof buffer, got, 2000));
    EXPECT_EQ(got, 0u);
    XSocketApi::closesocket(listener);
}

TEST_F(SocketTest, ConnectFailuresLeaveTheSocketClosed) {
    USHORT port = 0;
    SOCKET listener = Listen(port);
    // The port was free a moment ago and now has no listener, so the connection is refused.
    XSocketApi::closesocket(listener);
    XSocket client;
    EXPECT_FALSE(client.ConnectTCPStream("127.0.0.1", port, WSA_FLAG_OVERLAPPED, 0));
    EXPECT_FALSE(client.IsOpen());

    // Texts that begin with a digit are addresses or nothing: no name lookup.
    int lookups = GetWinsockLookupCount();
    // In turn: too few parts, too many parts, a part above 255, a letter after a full address, and
    // a name that merely starts with a digit.
    for (const char* host : {"1.2.3", "1.2.3.4.5", "256.1.1.1", "127.0.0.1x", "9host"}) {
        SCOPED_TRACE(host);
        EXPECT_FALSE(client.ConnectTCPStream(host, 21, 0, 0));
        EXPECT_FALSE(client.IsOpen());
    }
    EXPECT_EQ(GetWinsockLookupCount(), lookups);

    // Refuses every connection. The listener below is real, so the failure can only come from this
    // filter.
    SetWinsockConnectFilter([](DWORD, WORD) { return false; });
    USHORT open = 0;
    SOCKET other = Listen(open);
    EXPECT_FALSE(client.ConnectTCPStream("127.0.0.1", open, 0, 0));
    EXPECT_FALSE(client.IsOpen());
    XSocketApi::closesocket(other);
}

TEST_F(SocketTest, HostNamesAreLookedUp) {
    USHORT port = 0;
    SOCKET listener = Listen(port);
    int lookups = GetWinsockLookupCount();
    XSocket client;
    ASSERT_TRUE(client.ConnectTCPStream("localhost", port, WSA_FLAG_OVERLAPPED, 0));
    EXPECT_EQ(GetWinsockLookupCount(), lookups + 1);
    XSocket missing;
    // The .invalid domain is reserved and never resolves, so the failure does not depend on the
    // network.
    EXPECT_FALSE(missing.ConnectTCPStream("no-such-host.invalid", port, 0, 0));
    EXPECT_FALSE(missing.IsOpen());
    XSocketApi::closesocket(listener);
}

TEST_F(SocketTest, DetachGivesTheHandleAway) {
    XSocket socket;
    ASSERT_TRUE(socket.Create(AF_INET, SOCK_STREAM, IPPROTO_TCP, 0, 1));
    SOCKET handle = socket.Detach();
    EXPECT_FALSE(socket.IsOpen());
    // 10038 is WSAENOTSOCK. Asking for the remote address as text puts the error into the text,
    // while GetLocalAddress below throws.
    EXPECT_EQ(std::string(socket.GetRemoteAddressAsString()), "(cannot get peer name, code 10038)");
    // Still open: the object closed nothing.
    EXPECT_EQ(XSocketApi::closesocket(handle), 0);
    sockaddr_in address{};
    bool thrown = false;
    try {
        socket.GetLocalAddress(address);
    } catch (CException* e) {
        thrown = true;
        e->Delete();
    }
    EXPECT_TRUE(thrown);
}

TEST_F(SocketTest, EventSelectAndIoctlFailuresThrow) {
    XSocket socket;
    ASSERT_TRUE(socket.Create(AF_INET, SOCK_STREAM, IPPROTO_TCP, 0, 0));
    // FAIL leaves the test when nothing is thrown. The exceptions are thrown as pointers, so the
    // handler has to delete them.
    try {
        socket.WSAIoctl(0x12345678, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr);
        FAIL();
    } catch (CException* e) {
        EXPECT_EQ(Message(e), Text(4168));
        EXPECT_EQ(InnerMessage(e), std::string(GetSystemErrorString(WSAEINVAL)));
        e->Delete();
    }
    // Without a socket the next call has nothing to work on and must throw.
    socket.Close();
    try {
        socket.WSAEventSelect(nullptr, 0);
        FAIL();
    } catch (CException* e) {
        EXPECT_EQ(Message(e), Text(4167));
        e->Delete();
    }
}

TEST_F(SocketTest, SpxNamesAreWalkedButNeverConnected) {
    int calls = 0;
    GUID asked{};
    AFPROTOCOLS protocol{};
    // The provider sees this variable by reference, so setting it later changes the answer to the
    // second query.
    bool withStream = false;
    SetWinsockNameSpaceProvider(
        [&](const WSAQUERYSETA& query, std::vector<WinsockServiceRecord>& records) {
            ++calls;
            asked = *query.lpServiceClassId;
            protocol = query.lpafpProtocols[0];
            // A datagram entry alone offers nothing for a stream connection, so the first attempt
            // fails although the name is found.
            WinsockServiceRecord datagram{"server", {{SOCK_DGRAM, 1256, std::vector<BYTE>(14, 0)}}};
            datagram.addresses[0].remote[0] = AF_IPX;
            records.push_back(datagram);
            if (withStream) {
                WinsockServiceRecord stream = datagram;
                stream.addresses[0].socketType = SOCK_STREAM;
                records.push_back(stream);
            }
            return 0;
        });
    XSocket socket;
    EXPECT_FALSE(socket.ConnectSPXStream("server", 0x0123, NSPROTO_SPXII, 0));
    EXPECT_FALSE(socket.IsOpen());
    EXPECT_EQ(calls, 1);
    // The service type 0x0123 fills the low 16 bits of Data1, below the fixed 0x000B.
    EXPECT_EQ(asked.Data1, 0x000B0123u);
    EXPECT_EQ(asked.Data4[7], 0x46);
    EXPECT_EQ(protocol.iAddressFamily, AF_IPX);
    // The caller asked for NSPROTO_SPXII, yet the query names NSPROTO_SPX.
    EXPECT_EQ(protocol.iProtocol, NSPROTO_SPX);
    // A stream entry is found, but this platform carries no SPX.
    withStream = true;
    EXPECT_FALSE(socket.ConnectSPXStream("server", 0x0123, NSPROTO_SPX, 0));
    EXPECT_FALSE(socket.IsOpen());
    EXPECT_EQ(calls, 2);
}

TEST_F(SocketTest, ServiceQueryHandsOutRecordsThatFitItsBuffer) {
    SetWinsockNameSpaceProvider(
        [](const WSAQUERYSETA&, std::vector<WinsockServiceRecord>& records) {
            records.push_back({"first", {}});
            // The long name alone makes this record too large. The one after it is there to show
            // that the query does not skip ahead to a smaller record.
            records.push_back({std::string(3000, 'x'), {}});
            records.push_back({"third", {}});
            return 0;
        });
    GUID anyClass{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    XServiceQuery query;
    ASSERT_TRUE(query.StartQuery("name", &anyClass, NS_ALL, nullptr, nullptr, nullptr, 0));
    WSAQUERYSETA* record = nullptr;
    ASSERT_TRUE(query.GetNextRecord(record));
    EXPECT_STREQ(record->lpszServiceInstanceName, "first");
    // Larger than the buffer: not returned.
    EXPECT_FALSE(query.GetNextRecord(record));
    query.EndQuery();
    // An ended query gives no record, and the call is still allowed.
    EXPECT_FALSE(query.GetNextRecord(record));

    SetWinsockNameSpaceProvider(nullptr);
    // With no provider set, nobody answers for this class and the query cannot even start.
    EXPECT_FALSE(query.StartQuery("name", &anyClass, NS_ALL, nullptr, nullptr, nullptr, 0));
}

TEST_F(SocketTest, HostNameLookupGivesOneRecordWithItsAddresses) {
    GUID hostName{0x0002A800, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    AFPROTOCOLS protocol{AF_INET, IPPROTO_TCP};
    XServiceQuery query;
    // No provider is set here either, but host names are answered without one.
    ASSERT_TRUE(query.StartQuery("localhost", &hostName, NS_ALL, nullptr, nullptr, &protocol,
                                 LUP_RETURN_ADDR));
    WSAQUERYSETA* record = nullptr;
    ASSERT_TRUE(query.GetNextRecord(record));
    ASSERT_GE(record->dwNumberOfCsAddrs, 1u);
    const CSADDR_INFO& entry = record->lpcsaBuffer[0];
    EXPECT_EQ(entry.iSocketType, SOCK_STREAM);
    char text[64];
    DWORD size = sizeof text;
    ASSERT_EQ(XSocketApi::WSAAddressToStringA(entry.RemoteAddr.lpSockaddr,
                                              entry.RemoteAddr.iSockaddrLength, nullptr, text,
                                              &size),
              0);
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix and accepts any loopback address, with or without a port.
    EXPECT_EQ(std::string(text).rfind("127.", 0), 0u) << text;
    // However many addresses the host has, they all come in the one record.
    EXPECT_FALSE(query.GetNextRecord(record));
}

} // namespace
