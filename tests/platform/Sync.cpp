/*
 * Drives events through the handle calls: create, set, wait, reset and close. The state passes
 * through the waits themselves, since a successful wait on an automatic event also clears it, so
 * many checks depend on what the wait before them took or left. Refusals are told by the return
 * value together with GetLastError.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/LastError.h"
#include "platform/Sync.h"

namespace {

using namespace std::chrono_literals;

TEST(PlatformHandles, ClosedAndMadeUpHandlesAreRefused) {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_TRUE(CloseHandle(event));
    // Clears the last error so that an old code cannot pass for the one expected.
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(event));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    for (HANDLE bad :
         {HANDLE(nullptr), INVALID_HANDLE_VALUE, reinterpret_cast<HANDLE>(0x1234567)}) {
        SetLastError(0);
        EXPECT_FALSE(SetEvent(bad));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_EQ(WaitForSingleObject(bad, 0), WAIT_FAILED);
        EXPECT_FALSE(CloseHandle(bad));
    }
    // A new event never gets the closed one's handle.
    HANDLE next = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    EXPECT_NE(next, event);
    EXPECT_FALSE(SetEvent(event));
    CloseHandle(next);
}

TEST(PlatformEvents, ManualAndAutomaticReset) {
    // The second argument chooses manual reset and the third the starting state, so both events
    // begin set. The first wait clears the automatic one; the manual one stays set until
    // ResetEvent.
    HANDLE manual = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    HANDLE automatic = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(ResetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 10), WAIT_TIMEOUT);

    SetLastError(0);
    EXPECT_EQ(CreateEventW(nullptr, TRUE, FALSE, u"named"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    CloseHandle(manual);
    CloseHandle(automatic);
}

TEST(PlatformEvents, WaitForMultipleObjects) {
    HANDLE events[3];
    for (HANDLE& event : events)
        event = CreateEventW(nullptr, FALSE, FALSE, nullptr);

    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_TIMEOUT);
    // Set in the order 2, 1, yet the wait reports 1 first: the index decides, not the time of
    // setting. It clears just that one, which leaves 2 for the next wait.
    SetEvent(events[2]);
    SetEvent(events[1]);
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1); // the lowest
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 2);

    // Wait-all takes nothing until every object is signalled.
    SetEvent(events[0]);
    SetEvent(events[1]);
    EXPECT_EQ(WaitForMultipleObjects(3, events, TRUE, 0), WAIT_TIMEOUT);
    // This wait itself clears events[0], hence the SetEvent that follows; events[1] is still set
    // from before.
    EXPECT_EQ(WaitForSingleObject(events[0], 0), WAIT_OBJECT_0); // still set
    SetEvent(events[0]);
    std::thread setter([&] {
        std::this_thread::sleep_for(10ms);
        SetEvent(events[2]);
    });
    EXPECT_EQ(WaitForMultipleObjects(3, events, TRUE, INFINITE), WAIT_OBJECT_0);
    setter.join();
    EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_TIMEOUT); // all taken

    HANDLE twice[2] = {events[0], events[0]};
    EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(WaitForMultipleObjects(0, events, FALSE, 0), WAIT_FAILED);
    HANDLE many[MAXIMUM_WAIT_OBJECTS + 1] = {};
    // The handles are null, but the error is about the parameter, so the count is judged before
    // the handles.
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, many, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    for (HANDLE event : events)
        CloseHandle(event);
}

TEST(PlatformEvents, AutoResetEventReleasesOneWaiterPerSet) {
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::atomic<int> passed{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            if (WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0)
                ++passed;
        });
    for (int i = 1; i <= 3; ++i) {
        SetEvent(event);
        // Waits up to about two seconds for the waiter to get through before the next set. Setting
        // an event that is still set adds nothing, so two quick sets could release one thread and
        // leave another waiting forever in join.
        for (int k = 0; k < 2000 && passed.load() < i; ++k)
            std::this_thread::sleep_for(1ms);
        EXPECT_EQ(passed.load(), i);
    }
    for (auto& waiter : waiters)
        waiter.join();
    CloseHandle(event);
}

} // namespace
