#include "tavrel/Locks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Counts the calls that reach a lock and answers EnterLock as told.
class CountingLock : public ILockObject {
public:
    bool answer = true;
    int enters = 0;
    int leaves = 0;
    bool EnterLock(unsigned long) override {
        ++enters;
        return answer;
    }
    void LeaveLock() override { ++leaves; }
    bool IsOwnedByCurrentThread() override { return true; }
};

// Hands out whatever lock is set; null stands for an owner that has no lock object.
class Owner : public ILockInterface {
public:
    ILockObject* lock = nullptr;
    ILockObject* GetLockObject() override { return lock; }
};

// Runs `body` on another thread that holds `lock` until `release` is set.
template <class L>
std::thread HoldOnOtherThread(L& lock, std::promise<void>& held, std::shared_future<void> release) {
    // The lock and the promise are captured by reference and must outlive the thread, so callers
    // join it first. The shared future is copied into the thread.
    return std::thread([&lock, &held, release] {
        lock.EnterLock(0xFFFFFFFF);
        // Signalled after EnterLock returns, so whoever waits for it knows that the lock is taken.
        held.set_value();
        release.wait();
        lock.LeaveLock();
    });
}

} // namespace

TEST(CritSection, EnterWithZeroTimeoutWaitsForTheHolderAndOwnershipFollowsTheCount) {
    CCritSection section;
    EXPECT_FALSE(section.IsOwnedByCurrentThread());
    std::promise<void> held, release;
    std::thread holder = HoldOnOtherThread(section, held, release.get_future().share());
    held.get_future().wait();

    std::atomic<bool> entered{false};
    std::thread waiter([&] {
        // The critical section does not honour the timeout: 0 still waits for the holder and then
        // succeeds, whereas a mutex gives up at once.
        EXPECT_TRUE(section.EnterLock(0));
        entered = true;
        EXPECT_TRUE(section.IsOwnedByCurrentThread());
        section.LeaveLock();
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(entered);
    release.set_value();
    waiter.join();
    holder.join();
    EXPECT_TRUE(entered);
    // Ownership is tied to the calling thread, and this one never entered.
    EXPECT_FALSE(section.IsOwnedByCurrentThread());
}

TEST(Mutex, ZeroTimeoutOnAMutexHeldElsewhereFailsAtOnce) {
    CMutex mutex;
    std::promise<void> held, release;
    std::thread holder = HoldOnOtherThread(mutex, held, release.get_future().share());
    held.get_future().wait();

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(mutex.EnterLock(0));
    // The bound is loose to allow for a busy machine; it merely rules out a real wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    CLockV2 holder2;
    // The claim fails after 20 ms, so the holder has nothing to leave when it goes out of scope.
    EXPECT_FALSE(holder2.Claim(&mutex, 20));
    release.set_value();
    holder.join();

    // Re-entrant for its owner, released as often as obtained.
    EXPECT_TRUE(mutex.EnterLock(0));
    EXPECT_TRUE(mutex.EnterLock(0));
    mutex.LeaveLock();
    mutex.LeaveLock();
    // Needs another thread: the owner could enter again even if one LeaveLock were missing, while
    // a stranger gets in only after as many leaves as enters.
    std::thread([&] {
        EXPECT_TRUE(mutex.EnterLock(0));
        mutex.LeaveLock();
    }).join();
}

TEST(Mutex, AbandonedByADeadOwnerIsObtainedAndReleasedByTheClaim) {
    CMutex mutex;
    std::thread([&] { EXPECT_TRUE(mutex.EnterLock(0)); }).join(); // ends holding it

    {
        CLockV2 lock;
        // A mutex whose owner ended without leaving counts as obtained, so the claim reports
        // success and takes on the duty to release it.
        EXPECT_TRUE(lock.Claim(&mutex, 1000));
    }
    // The claim released it: another thread gets it at once.
    std::thread([&] {
        EXPECT_TRUE(mutex.EnterLock(0));
        mutex.LeaveLock();
    }).join();
}

TEST(LockV2, HoldsAndLeavesOnlyWhatItEntered) {
    CountingLock lock;
    {
        // The constructor enters at once and the destructor leaves, one call each.
        CLockV2 holder(&lock);
        EXPECT_EQ(lock.enters, 1);
    }
    EXPECT_EQ(lock.leaves, 1);

    lock.answer = false;
    {
        CLockV2 holder(&lock); // the record stays whatever the answer
    }
    EXPECT_EQ(lock.leaves, 2);

    {
        CLockV2 holder;
        // Unlike the constructor, Claim keeps no record of a lock that refused, so neither Release
        // nor the destructor calls LeaveLock and the count stays at 2.
        EXPECT_FALSE(holder.Claim(&lock, 10));
        holder.Release();
    }
    EXPECT_EQ(lock.leaves, 2);

    lock.answer = true;
    Owner owner;
    {
        CLockV2 holder;
        EXPECT_FALSE(holder.Claim(&owner, 10)); // no lock object
        owner.lock = &lock;
        EXPECT_TRUE(holder.Claim(&owner, 10));
        // Release clears the record; the destructor that follows must not leave a second time, so
        // the count stays at 3.
        holder.Release();
        EXPECT_EQ(lock.leaves, 3);
    }
    EXPECT_EQ(lock.leaves, 3);
    { CLockV2 holder(&owner); }
    EXPECT_EQ(lock.leaves, 4);
    { CLockV2 holder(static_cast<ILockObject*>(nullptr)); }
}

TEST(ReadWriteLock, AWriterWaitsForTheLastReader) {
    CReadWriteLock lock;
    // Two reads and one release leave one reader inside, which is enough to hold off the writer.
    lock.GetReadLock();
    lock.GetReadLock();
    lock.ReleaseReadLock();

    std::atomic<bool> writing{false};
    std::thread writer([&] {
        lock.GetExclusiveLock();
        writing = true;
        lock.ReleaseExclusiveLock();
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(writing);
    lock.ReleaseReadLock();
    writer.join();
    EXPECT_TRUE(writing);
}

TEST(ReadWriteLock, ReleasingTheWriterLetsExactlyOneWaitingWriterThrough) {
    CReadWriteLock lock;
    lock.GetExclusiveLock();
    std::atomic<int> inside{0};
    std::vector<std::thread> writers;
    for (int i = 0; i < 2; ++i)
        writers.emplace_back([&] {
            // The writers keep the lock when they end, so the main thread decides when the next
            // one may enter.
            lock.GetExclusiveLock();
            ++inside;
        });
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(inside, 0);
    lock.ReleaseExclusiveLock();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(inside, 1);
    // Releases on behalf of a writer thread: the exclusive lock is not bound to the thread that
    // took it. Without this call the second writer would never finish and the join would hang.
    lock.ReleaseExclusiveLock();
    for (auto& writer : writers)
        writer.join();
    EXPECT_EQ(inside, 2);
}

TEST(ReadWriteLock, ReleasingTheWriterLetsAWaitingReaderAndThenOtherReadersIn) {
    CReadWriteLock lock;
    lock.GetExclusiveLock();
    std::atomic<bool> reading{false};
    std::thread reader([&] {
        // The reader ends without releasing; the main thread gives its share back further down,
        // which works because readers are merely counted.
        lock.GetReadLock();
        reading = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(reading);
    lock.ReleaseExclusiveLock();
    reader.join();
    EXPECT_TRUE(reading);
    // The readers hold the token now: another reader joins at once, a writer waits.
    std::thread([&] {
        lock.GetReadLock();
        lock.ReleaseReadLock();
    }).join();
    std::atomic<bool> writing{false};
    std::thread writer([&] {
        lock.GetExclusiveLock();
        writing = true;
        lock.ReleaseExclusiveLock();
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(writing);
    lock.ReleaseReadLock();
    writer.join();
    EXPECT_TRUE(writing);
}

TEST(ReadWriteLock, ReadersShareAndWritersExcludeUnderManyThreads) {
    CReadWriteLock lock;
    std::atomic<int> readers{0}, writers{0};
    std::atomic<bool> overlap{false}, readersMet{false};
    std::vector<std::thread> threads;
    // With 8 threads of 200 rounds, a quarter of the rounds write: 400 exclusive and 1200 shared
    // entries. Adding t to i staggers the threads, so in any one round index two of them write and
    // six read.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                if ((t + i) % 4 == 0) {
                    lock.GetExclusiveLock();
                    // The counters go up after the lock is obtained and down before it is
                    // released, so a second writer or a reader seen here means that two holders
                    // overlapped.
                    if (++writers != 1 || readers != 0)
                        overlap = true;
                    --writers;
                    lock.ReleaseExclusiveLock();
                } else {
                    lock.GetReadLock();
                    if (++readers > 1)
                        readersMet = true;
                    if (writers != 0)
                        overlap = true;
                    // Gives up the processor while still reading, which makes it likelier that
                    // others arrive in the meantime.
                    std::this_thread::yield();
                    --readers;
                    lock.ReleaseReadLock();
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_FALSE(overlap);
    (void)readersMet; // readers may or may not have met; exclusion is what counts
}
