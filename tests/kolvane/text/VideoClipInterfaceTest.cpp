/*
 * Checks that a clip sink is registered with at most one clip interface at a time and takes itself
 * off when revoked, moved or destroyed. The interface double logs each add and remove with the
 * sink's address, so the tests compare whole call sequences.
 */
#include "kolvane/VideoClipInterface.h"

#include <gtest/gtest.h>

#include <memory>

#include "kolvane/support/ClipDoubles.h"

using Calls = std::vector<std::pair<std::string, CVideoClipAdviseSink*>>;

TEST(VideoClipAdviseSink, RegisterRevokeAndDestroy) {
    CTableClipInterface clips;
    { CCountingClipSink idle; } // never registered: nothing is called
    EXPECT_TRUE(clips.m_calls.empty());

    auto sink = std::make_unique<CCountingClipSink>();
    // The address is kept because the log is still compared after the sink is gone; it is never
    // dereferenced then.
    CVideoClipAdviseSink* raw = sink.get();
    sink->Register(&clips);
    EXPECT_EQ(sink->GetRegisteredInterface(), &clips);
    clips.NotifyModified(4);
    EXPECT_EQ(sink->m_modified, 1);
    sink->Revoke();
    sink->Revoke();
    EXPECT_EQ(sink->GetRegisteredInterface(), nullptr);
    EXPECT_EQ(clips.m_calls, (Calls{{"add", raw}, {"remove", raw}}));

    sink->Register(&clips);
    sink.reset(); // a registered sink leaves on its way out, once
    EXPECT_EQ(clips.m_calls, (Calls{{"add", raw}, {"remove", raw}, {"add", raw}, {"remove", raw}}));
    EXPECT_TRUE(clips.m_sinks.empty());
}

TEST(VideoClipAdviseSink, RegisteringAgainLeavesTheFirstInterface) {
    CTableClipInterface first, second;
    CCountingClipSink sink;
    sink.Register(&first);
    sink.Register(&second);
    EXPECT_EQ(first.m_calls, (Calls{{"add", &sink}, {"remove", &sink}}));
    EXPECT_EQ(second.m_calls, (Calls{{"add", &sink}}));
    // The first interface no longer holds the sink, so of these two notifications just the second
    // one counts.
    first.NotifyModified(1);
    second.NotifyModified(2);
    EXPECT_EQ(sink.m_modified, 1);
    sink.RevokeIfRegistered();
    EXPECT_TRUE(second.m_sinks.empty());
}
