// The resource exception that the docking classes throw when a dock bar cannot be made.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/Docking.h"

TEST(ResourceException, IsThrownNewAndTellsWhatFailed) {
    try {
        AfxThrowResourceException();
        FAIL() << "nothing thrown";
    } catch (CException* e) {
        ASSERT_TRUE(e->IsKindOf(RUNTIME_CLASS(CResourceException)));
        auto* resource = static_cast<CResourceException*>(e);
        EXPECT_EQ(resource->CResourceException::GetRuntimeClass(),
                  RUNTIME_CLASS(CResourceException));
        char text[64];
        EXPECT_TRUE(resource->CResourceException::GetErrorMessage(text, sizeof text));
        EXPECT_STREQ(text, "A required resource was unavailable.");
        // Cut to the buffer, never past it.
        char small[5];
        e->GetErrorMessage(small, sizeof small);
        EXPECT_EQ(std::strlen(small), 4u);
        e->Delete();
    }
}
