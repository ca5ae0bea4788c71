/*
 * Passes one mutex between threads to check who may take or release it, and what its owner's exit
 * leaves behind.
 */
#include "platform/Mutex.h"

#include <gtest/gtest.h>

#include <thread>

TEST(PlatformMutex, OwnershipReleaseAndAbandonment) {
    HANDLE mutex = CreateMutexA(nullptr, TRUE, nullptr);
    ASSERT_NE(mutex, nullptr);
    std::thread([&] {
        EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT);
        EXPECT_FALSE(ReleaseMutex(mutex));
        EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    }).join();
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex));

    // This thread ends still owning the mutex, so the next wait gets ownership but reports it
    // abandoned.
    std::thread([&] { EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); }).join();
    EXPECT_EQ(WaitForSingleObject(mutex, 1000), WAIT_ABANDONED_0);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); // re-entrant, no longer abandoned
    // One release for each of the two waits above.
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(CloseHandle(mutex));
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, "named"), nullptr);
}
