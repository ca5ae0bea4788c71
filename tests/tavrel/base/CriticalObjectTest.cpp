/*
 * Tests the section that a CCriticalObject carries and the CCriticalLock guard that holds it for a
 * scope. Whether the section is held is judged from outside: a helper thread tries to enter, and
 * its future tells whether it got in within a set time. Account supplies locked methods that nest,
 * throw and run in parallel.
 */
#include "tavrel/CriticalObject.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Enters the object's section on another thread; the future is ready once it got in
// (and left again).
std::future<void> EnterElsewhere(CCriticalObject& object) {
    // A future from std::async waits for its task when destroyed, so the section must be released
    // before the future goes out of scope or the test hangs.
    return std::async(std::launch::async, [&object] {
        object.EnterLock();
        object.LeaveLock();
    });
}

class Account : public CCriticalObject {
public:
    void Deposit(int amount) {
        CCriticalLock lock(this);
        // Checked before the balance changes, so a rejected amount leaves m_balance as it was.
        Check(amount);
        m_balance += amount;
    }
    int Balance() {
        CCriticalLock lock(this);
        return m_balance;
    }

private:
    void Check(int amount) {
        CCriticalLock lock(this); // the section is re-entrant
        if (amount < 0)
            throw std::invalid_argument("negative");
    }
    int m_balance = 0;
};

} // namespace

TEST(CriticalObject, IsARuntimeClassThatCannotBeCreatedByName) {
    Account account;
    EXPECT_TRUE(account.IsKindOf(RUNTIME_CLASS(CCriticalObject)));
    EXPECT_TRUE(account.IsKindOf(RUNTIME_CLASS(CObject)));
    const CRuntimeClass* found = CRuntimeClass::FromName("CCriticalObject");
    ASSERT_EQ(found, RUNTIME_CLASS(CCriticalObject));
    EXPECT_EQ(found->m_pBaseClass, RUNTIME_CLASS(CObject));
    EXPECT_EQ(found->CreateObject(), nullptr);
}

TEST(CriticalObject, TheHoldingThreadLeavesAsOftenAsItEntered) {
    CCriticalObject object;
    object.EnterLock();
    object.EnterLock();
    object.LeaveLock();
    std::future<void> other = EnterElsewhere(object);
    // One of the two entries is still open here.
    EXPECT_EQ(other.wait_for(50ms), std::future_status::timeout);
    object.LeaveLock();
    EXPECT_EQ(other.wait_for(10s), std::future_status::ready);
}

TEST(CriticalObject, ALockIsLeftWhenAnExceptionPassesThrough) {
    Account account;
    EXPECT_THROW(account.Deposit(-1), std::invalid_argument);
    // The probe needs another thread, because this one could re-enter a section it had failed to
    // leave.
    EXPECT_EQ(EnterElsewhere(account).wait_for(10s), std::future_status::ready);

    CCriticalLock none(nullptr); // holds nothing, leaves nothing
}

TEST(CriticalObject, LockedOperationsExcludeEachOther) {
    Account account;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&account] {
            for (int i = 0; i < 5000; ++i)
                account.Deposit(1);
        });
    }
    for (std::thread& t : threads)
        t.join();
    // 4 threads times 5000 deposits of 1; a lost update would give less.
    EXPECT_EQ(account.Balance(), 20000);
}
