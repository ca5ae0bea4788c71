/*
 * Checks when a CRefCountObject is destroyed. Counted writes its events into a Counts outside the
 * object, so they can still be read once the object is gone. A new object already holds one
 * reference, and the Release that gives up the last one calls OnLastRelease before the object is
 * deleted or kept.
 */
#include "tavrel/RefCountObject.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct Counts {
    int lastReleases = 0;
    int destroyed = 0;
};

class Counted : public CRefCountObject {
public:
    Counted(Counts& counts, bool revive) : m_counts(counts), m_revive(revive) {}
    ~Counted() override { ++m_counts.destroyed; }
    void OnLastRelease() override {
        ++m_counts.lastReleases;
        // Taking a reference here brings the count back to 1 and the object survives; clearing the
        // flag lets the next last release destroy it.
        if (m_revive) {
            m_revive = false;
            AddRef();
        }
    }

private:
    Counts& m_counts;
    bool m_revive;
};

TEST(RefCountObject, LastReleaseDestroysUnlessRevived) {
    Counts counts;
    auto* plain = new Counted(counts, false);
    plain->AddRef();
    plain->Release();
    EXPECT_EQ(counts.lastReleases, 0);
    plain->Release();
    EXPECT_EQ(counts.lastReleases, 1);
    EXPECT_EQ(counts.destroyed, 1);

    Counts revived;
    auto* kept = new Counted(revived, true);
    kept->Release();
    EXPECT_EQ(revived.lastReleases, 1);
    EXPECT_EQ(revived.destroyed, 0);
    EXPECT_EQ(kept->GetRefCount(), 1);
    kept->Release();
    EXPECT_EQ(revived.destroyed, 1);
}

TEST(RefCountObject, ExactlyOneReleaseSeesTheEnd) {
    Counts counts;
    auto* object = new Counted(counts, false);
    constexpr int kThreads = 8, kEach = 1000;
    // With the initial reference this makes 8001. The threads give back 8000, so one is left for
    // the Release after the joins.
    for (int i = 0; i < kThreads * kEach; ++i)
        object->AddRef();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([object] {
            for (int i = 0; i < kEach; ++i)
                object->Release();
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counts.lastReleases, 0);
    object->Release();
    EXPECT_EQ(counts.lastReleases, 1);
    EXPECT_EQ(counts.destroyed, 1);
}

} // namespace
