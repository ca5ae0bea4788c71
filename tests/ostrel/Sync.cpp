#include <atomic>
#include <chrono>
#include <thread>

#include "Support.h"

namespace {

using namespace std::chrono_literals;

class OstrelSync : public StandInTest {};

// Waits (briefly, in steps) until `done` holds; false if it never does.
template <class F> bool Eventually(F done) {
    for (int i = 0; i < 2000 && !done(); ++i)
        std::this_thread::sleep_for(1ms);
    // Asked once more so that a change during the last sleep still counts; `done` must therefore
    // give the same answer when called again after success.
    return done();
}

TEST(OstrelAtomic, InterlockedOperations) {
    zelAtomic value;
    EXPECT_EQ(value.Read(), 0);
    value.Set(5);
    EXPECT_TRUE(value.CompareAndExchange(5, 7));
    EXPECT_EQ(value.Read(), 7);
    value.Set(6);
    EXPECT_FALSE(value.CompareAndExchange(5, 7));
    EXPECT_EQ(value.Read(), 6);
    value.Set(2);
    // From 2 the first call leaves 1 and the second reaches 0; the three steps below then end at
    // 1.
    EXPECT_FALSE(value.DecrementAndTestZero());
    EXPECT_TRUE(value.DecrementAndTestZero());
    value.Increment();
    value.Increment();
    value.Decrement();
    EXPECT_EQ(value.Read(), 1);
}

TEST_F(OstrelSync, FastMutexIsRecursiveAndExcludesOtherThreads) {
    zelFastMutex mutex;
    mutex.Lock();
    EXPECT_TRUE(mutex.TryLock()); // the owner may enter again
    bool other = true;
    // Tried from another thread because the owner would simply enter again.
    std::thread([&] { other = mutex.TryLock(); }).join();
    EXPECT_FALSE(other);
    // Two entries need two exits before another thread can get in.
    mutex.Unlock();
    mutex.Unlock();
    std::thread([&] {
        other = mutex.TryLock();
        if (other)
            mutex.Unlock();
    }).join();
    EXPECT_TRUE(other);
}

TEST_F(OstrelSync, AutoLockReportsMisuseAndGoesOn) {
    zelFastMutex first;
    zelFastMutex second;
    {
        zelAutoLockFastMutex idle; // holds nothing: its end does nothing
    }
    {
        zelAutoLockFastMutex hold(&first);
        hold.Lock(&second); // reported; the first is let go
        bool firstFree = false;
        std::thread([&] {
            firstFree = first.TryLock();
            if (firstFree)
                first.Unlock();
        }).join();
        EXPECT_TRUE(firstFree);
        hold.Unlock();
        hold.Unlock(); // reported; nothing more
    }
    // The first expression comes from locking while already holding, the second from unlocking
    // with nothing held.
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"m_mutex == NULL", "m_mutex != NULL"}));
    ASSERT_TRUE(second.TryLock()); // left by the holder
    second.Unlock();
}

TEST_F(OstrelSync, GateLetsEveryWaiterThroughUntilClosed) {
    zelGate gate;
    std::atomic<int> passed{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            gate.Wait();
            ++passed;
        });
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(passed.load(), 0);
    gate.Open();
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(passed.load(), 4);
    gate.Wait(); // stays open
    gate.Close();
    std::thread late([&] {
        gate.Wait();
        ++passed;
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(passed.load(), 4);
    gate.Open();
    late.join();
    EXPECT_EQ(passed.load(), 5);
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(OstrelSync, TriggerReleasesOneWaiterPerSet) {
    zelTrigger trigger;
    std::atomic<int> passed{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            trigger.Wait();
            ++passed;
        });
    std::this_thread::sleep_for(20ms);
    trigger.Set();
    EXPECT_TRUE(Eventually([&] { return passed.load() == 1; }));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(passed.load(), 1);
    // Both must count: with one lost, a waiter would stay blocked and its join would hang.
    trigger.Set();
    trigger.Set();
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(passed.load(), 3);

    zelTrigger set(true);
    set.Wait(); // passes once, and the trigger resets itself
    std::atomic<bool> second{false};
    std::thread waiter([&] {
        set.Wait();
        second = true;
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(second.load());
    set.Set();
    waiter.join();
    EXPECT_TRUE(TakeReports().empty());
}

} // namespace
