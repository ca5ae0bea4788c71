/*
 * Checks reference counting and interface lookup in zelComponent, and buffer ownership in
 * zelDataBlock. Sample registers its interfaces in its constructor and logs the end of its life
 * through g_events, which a test must point at its own vector before a Sample dies. Failed
 * assertions are fetched with TakeReports and compared as whole lists.
 */
#include <cstring>

#include "Support.h"

namespace {

class OstrelComponent : public StandInTest {};

// A log outside the object, since it must still be readable after the destructor has run.
std::vector<std::string>* g_events = nullptr;

class Sample : public zelComponent {
public:
    Sample() {
        // The counter passed here rises when a query hands this entry out.
        x_SetInterface("first", &m_a, &m_handedOut);
        x_SetInterface("second", &m_b, nullptr);
        x_SetInterface("first", &m_b, nullptr); // a second entry of the same name
    }
    ~Sample() override { g_events->push_back("destructor"); }
    void OnFinalRelease() override { g_events->push_back("final release"); }

    int m_a = 1;
    int m_b = 2;
    zelAtomic m_handedOut;
};

TEST_F(OstrelComponent, QueriesAndReleases) {
    std::vector<std::string> events;
    g_events = &events;
    auto* component = new Sample;
    // Starts non-null so that the failed query can be seen to leave it untouched.
    void* out = &events;
    EXPECT_FALSE(component->object_QueryInterface("third", &out));
    EXPECT_EQ(out, &events);
    EXPECT_TRUE(component->object_TestInterface("second"));
    EXPECT_TRUE(component->object_QueryInterface("first", &out));
    EXPECT_EQ(out, &component->m_a); // the first entry of that name
    EXPECT_EQ(component->m_handedOut.Read(), 1);

    // The count goes from 2 to 1 here, then to 2 and 1 again, and the last release brings it to 0
    // and destroys the object.
    component->object_Release(); // the query's reference
    EXPECT_TRUE(events.empty());
    component->object_AddRef();
    component->object_Release();
    component->object_Release(); // the creator's
    EXPECT_EQ(events, (std::vector<std::string>{"final release", "destructor"}));
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(OstrelComponent, DestroyingAReferencedComponentIsReported) {
    std::vector<std::string> events;
    g_events = &events;
    {
        // Going out of scope runs the destructor with the count still at 1, which trips the
        // assertion.
        Sample owned; // still holds its creator's reference when it ends
    }
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"m_refcount.Read() == 0"}));
    ASSERT_FALSE(m_reports.size());
}

TEST_F(OstrelComponent, DataBlocks) {
    zelDataBlock block;
    block.Create(0);
    EXPECT_EQ(block.Size(), 0u);
    zelDataBlock empty;
    zelDataBlock copy;
    // Copying an empty block gives a null pointer.
    copy.Copy(empty);
    EXPECT_EQ(copy.ptr(), nullptr);
    EXPECT_EQ(copy.Size(), 0u);

    block.AttachCopy("hello", 5);
    copy.Copy(block);
    ASSERT_EQ(copy.Size(), 5u);
    EXPECT_EQ(std::memcmp(copy.ptr(), "hello", 5), 0);
    EXPECT_NE(copy.ptr(), block.ptr());
    EXPECT_EQ(*static_cast<const char*>(copy.ptr_at(4)), 'o');
    // Offset 4 is the last valid one in 5 bytes; 5 yields null and one report.
    EXPECT_EQ(copy.ptr_at(5), nullptr);
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"offset < m_data.size"}));

    copy.Realloc(8);
    EXPECT_EQ(copy.Size(), 8u);
    EXPECT_EQ(std::memcmp(copy.ptr(), "hello", 5), 0);

    // The same allocation passes from copy to owner to thief without being copied, so the pointer
    // stays equal throughout.
    void* detached = copy.Detach();
    copy.Free(); // does not free the detached data
    EXPECT_EQ(copy.ptr(), nullptr);
    zelDataBlock owner;
    owner.Attach(detached, 8);
    zelDataBlock thief;
    thief.Steal(owner);
    EXPECT_EQ(thief.ptr(), detached);
    EXPECT_EQ(owner.ptr(), nullptr);
    EXPECT_EQ(owner.Size(), 0u);
}

} // namespace
