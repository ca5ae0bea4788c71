/*
 * Checks that the library registers only for its own build number and that its strings can be
 * loaded by id alone, with each wire-up call counted as a further link on the resource module.
 */
#include "kolvane/Registration.h"

#include <gtest/gtest.h>

#include "platform/Resources.h"
#include "support/MessageBoxRecorder.h"
#include "kolvane/support/RecordingProgressSink.h"
#include "tavrel/ResourceStrings.h"

TEST(Registration, AcceptsOnlyItsOwnBuild) {
    MessageBoxRecorder boxes;
    EXPECT_EQ(RegisterKolvaneObjects(nullptr, 1891), 1);
    RecordingProgressSink sink;
    EXPECT_EQ(RegisterKolvaneObjects(&sink, 1891), 1);
    EXPECT_TRUE(sink.boxes.empty());
    EXPECT_EQ(RegisterKolvaneObjects(&sink, 1890), 0);
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0], "Fatal: The KOLVANE library is from a different build to the rest "
                             "of the software.  Reinstall from your original disks.|0");
    // Without a sink the refusal shows only in the return value; it must not fall back to a
    // message box.
    EXPECT_EQ(RegisterKolvaneObjects(nullptr, 0), 0);
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST(Registration, StringsFoundAtLoadAndEachWireUpAddsALink) {
    HINSTANCE module = GetResourceModule("kolvane");
    ASSERT_NE(module, nullptr);
    EXPECT_FALSE(LoadResourceString(5138).IsEmpty());
    EXPECT_EQ(LoadResourceString(22001).str(), "Item Title");
    // Loading has already made at least one link, so the count is compared with this base instead
    // of a fixed number.
    const int links = GetResourceModuleLinkCount(module);
    EXPECT_GE(links, 1);
    WireUp_Kolvane();
    WireUp_Kolvane();
    EXPECT_EQ(GetResourceModuleLinkCount(module), links + 2);
    EXPECT_EQ(LoadResourceString(22001).str(), "Item Title");
}
