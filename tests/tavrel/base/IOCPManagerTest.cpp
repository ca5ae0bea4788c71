/*
 * Checks that worker threads take packets from a completion port and call the function stored in
 * the record that each packet names. A manager is initialised first, then a handle is associated
 * with its port, and only then is overlapped I/O started on it. Success goes to the completion
 * function with the byte count, failure to the error function with the error code. The functions
 * run on a worker thread, so the tests wait for an event before they look at the result or let the
 * record go.
 */
#include "tavrel/IOCPManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/File.h"
#include "platform/LastError.h"
#include "platform/Sync.h"
#include "tavrel/SocketApi.h"

namespace {

// A connected pair of sockets on 127.0.0.1.
struct SocketPair {
    SocketPair() {
        EXPECT_EQ(XSocketApi::InitSockets(), nullptr);
        SOCKET listener = XSocketApi::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // The port stays 0, so the system picks a free one. getsockname below reads it back for
        // the connect.
        address.sin_addr.S_un.S_addr = XSocketApi::inet_addr("127.0.0.1");
        XSocketApi::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        XSocketApi::listen(listener, 1);
        int length = sizeof address;
        XSocketApi::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        client = XSocketApi::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        // Returns before accept is called, because the listener's queue completes the connection.
        // That lets one thread play both sides.
        EXPECT_EQ(
            XSocketApi::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        server = XSocketApi::accept(listener, nullptr, nullptr);
        XSocketApi::closesocket(listener);
    }
    ~SocketPair() {
        if (client != INVALID_SOCKET)
            XSocketApi::closesocket(client);
        if (server != INVALID_SOCKET)
            XSocketApi::closesocket(server);
    }
    // ReadFile, WriteFile and the manager take a HANDLE, so the socket is cast by way of an
    // integer of pointer size.
    HANDLE Client() const { return reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(client)); }

    SOCKET client = INVALID_SOCKET;
    // A test that closes a side itself must set it back to INVALID_SOCKET, or the destructor would
    // close the same number again.
    SOCKET server = INVALID_SOCKET;
};

// A record that tells how it ended.
struct Record {
    // Has to stay the first member: the functions below get a pointer to it and cast that back to
    // the whole record.
    sIOCPOverlapped io{};
    // Written on a worker thread and read by the test, hence atomic.
    std::atomic<int> completions{0};
    std::atomic<int> errors{0};
    std::atomic<DWORD> value{0};
    // A manual-reset event, so it stays set even if the completion comes before the wait.
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    char buffer[64] = {};

    Record() {
        io.m_pfnCompletion = [](sIOCPOverlapped* r, DWORD bytes) {
            auto* self = reinterpret_cast<Record*>(r);
            // The value and the count are stored before the event is set, so they are in place
            // once Wait returns.
            self->value = bytes;
            ++self->completions;
            SetEvent(self->done);
        };
        io.m_pfnError = [](sIOCPOverlapped* r, DWORD error) {
            auto* self = reinterpret_cast<Record*>(r);
            self->value = error;
            ++self->errors;
            SetEvent(self->done);
        };
    }
    ~Record() { CloseHandle(done); }
    // Call it before the record goes out of scope, since the worker writes into the record until
    // the event is set.
    bool Wait() { return WaitForSingleObject(done, 3000) == WAIT_OBJECT_0; }
};

TEST(IOCPManagerTest, WorkerCountsAndShutdown) {
    CIOCPManager many;
    // 100 workers are asked for and 64 are started, the most the manager allows.
    many.Initialise(100, 0);
    EXPECT_EQ(many.GetWorkerCount(), 64);
    many.Shutdown();
    EXPECT_EQ(many.GetPort(), nullptr);
    // A second Shutdown must do nothing, as the port is already gone.
    many.Shutdown();

    CIOCPManager none;
    // With no workers the port is still created, and Shutdown must not wait for a thread that
    // never existed.
    none.Initialise(0, 0);
    EXPECT_NE(none.GetPort(), nullptr);
    EXPECT_EQ(none.GetWorkerCount(), 0);
    none.Shutdown();
    EXPECT_EQ(none.GetPort(), nullptr);
}

TEST(IOCPManagerTest, CompletionsAndResetsReachTheirFunctions) {
    SocketPair pair;
    CIOCPManager manager;
    manager.Initialise(2, 0);
    manager.AssociateHandle(pair.Client());

    Record read;
    DWORD got = 0;
    // Nothing has been sent yet, so the read stays pending. FALSE with ERROR_IO_PENDING means that
    // a packet will follow and the record must stay alive.
    EXPECT_FALSE(
        ReadFile(pair.Client(), read.buffer, sizeof read.buffer, &got, &read.io.m_overlapped));
    EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
    ASSERT_EQ(XSocketApi::send(pair.server, "12345", 5, 0), 5);
    ASSERT_TRUE(read.Wait());
    EXPECT_EQ(read.completions, 1);
    EXPECT_EQ(read.value, 5u);
    EXPECT_EQ(std::string(read.buffer, 5), "12345");

    // One that succeeds at once is reported through the port too.
    Record write;
    EXPECT_TRUE(WriteFile(pair.Client(), "ab", 2, &got, &write.io.m_overlapped));
    ASSERT_TRUE(write.Wait());
    EXPECT_EQ(write.completions, 1);
    EXPECT_EQ(write.value, 2u);

    // The peer closes with unread data: a reset.
    Record reset;
    EXPECT_FALSE(
        ReadFile(pair.Client(), reset.buffer, sizeof reset.buffer, &got, &reset.io.m_overlapped));
    // The "ab" written above was never read on this side. That turns the close into a reset, which
    // the pending read reports through the error function.
    XSocketApi::closesocket(pair.server);
    pair.server = INVALID_SOCKET;
    ASSERT_TRUE(reset.Wait());
    EXPECT_EQ(reset.errors, 1);
    EXPECT_EQ(reset.value, ERROR_NETNAME_DELETED);
    manager.Shutdown();
}

TEST(IOCPManagerTest, AnImmediateFailureQueuesNothing) {
    ASSERT_EQ(XSocketApi::InitSockets(), nullptr);
    SOCKET unconnected = XSocketApi::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    HANDLE handle = reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(unconnected));
    CIOCPManager manager;
    manager.Initialise(1, 0);
    manager.AssociateHandle(handle);
    // On the heap, so that it can be freed right after the failed call, before the manager shuts
    // down.
    auto* record = new Record;
    DWORD got = 0;
    EXPECT_FALSE(
        ReadFile(handle, record->buffer, sizeof record->buffer, &got, &record->io.m_overlapped));
    EXPECT_NE(GetLastError(), ERROR_IO_PENDING);
    // The caller may free the record at once: no packet will name it.
    delete record;
    Record later;
    // There is one worker and packets come out in order, so one queued for the deleted record
    // would be met before this one. The 7 stands in for a byte count and must arrive as the value.
    PostQueuedCompletionStatus(manager.GetPort(), 7, 1, &later.io.m_overlapped);
    ASSERT_TRUE(later.Wait());
    EXPECT_EQ(later.value, 7u);
    manager.Shutdown();
    XSocketApi::closesocket(unconnected);
}

TEST(IOCPManagerTest, APacketWithoutARecordIsIgnored) {
    CIOCPManager manager;
    manager.Initialise(1, 0);
    // A null record leaves the worker no function to call. With a single worker, the next packet
    // is handled only if that thread survived this one.
    PostQueuedCompletionStatus(manager.GetPort(), 0, 42, nullptr);
    Record record;
    PostQueuedCompletionStatus(manager.GetPort(), 3, 42, &record.io.m_overlapped);
    ASSERT_TRUE(record.Wait());
    EXPECT_EQ(record.completions, 1);
}

struct SelfDeleting {
    // First member for the same reason as in Record: the completion function casts its address
    // back.
    sIOCPOverlapped io{};
    CIOCPManager* manager = nullptr;
    HANDLE done = nullptr;
};

TEST(IOCPManagerTest, AManagerMayBeDeletedInItsOwnCompletionFunction) {
    SelfDeleting record;
    record.done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    record.manager = new CIOCPManager;
    // With four workers the other three are waiting on the port while one of them deletes the
    // manager.
    record.manager->Initialise(4, 0);
    record.io.m_pfnCompletion = [](sIOCPOverlapped* r, DWORD) {
        auto* self = reinterpret_cast<SelfDeleting*>(r);
        // Runs on one of the manager's own workers, so the destructor cannot wait for that thread
        // to end. The record belongs to the test and stays valid, which is why the event can still
        // be set afterwards.
        delete self->manager;
        SetEvent(self->done);
    };
    PostQueuedCompletionStatus(record.manager->GetPort(), 0, 1, &record.io.m_overlapped);
    EXPECT_EQ(WaitForSingleObject(record.done, 3000), WAIT_OBJECT_0);
    CloseHandle(record.done);
    // Give the worker time to end on its own; the sanitizer checks it touches nothing freed.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

} // namespace
