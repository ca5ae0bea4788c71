#include "kolvane/PromptText.h"

#include <gtest/gtest.h>

#include <memory>

#include "kolvane/TextColourTable.h"
#include "kolvane/support/TextDoubles.h"
#include "kolvane/support/TextEventDoubles.h"

TEST(PromptText, KindIsUsedAndDeletedThroughTheBase) {
    int destroyed = 0;
    std::unique_ptr<CPromptText> prompt(new CTestPromptText({10, 20, 30}, &destroyed));
    EXPECT_TRUE(prompt->IsKindOf(RUNTIME_CLASS(CPromptText)));

    CTextColourTable colours;
    colours.InitDefaultValues(1);
    prompt->Prepare(0, &colours);
    EXPECT_EQ(static_cast<CTestPromptText*>(prompt.get())->m_colours, &colours);
    EXPECT_EQ(prompt->GetHeight(), 60);
    EXPECT_EQ(prompt->GetLineCount(), 3);
    EXPECT_EQ(prompt->GetPromptTextLineNumberFromScanLine(15), 1);
    EXPECT_EQ(prompt->GetNormalTextLineNumber(45), 2u);

    int scanLine = -7;
    EXPECT_EQ(prompt->GetScanlineFromLineNumber(1, scanLine), 1);
    EXPECT_EQ(scanLine, 20);
    // These are the nearest numbers outside the three lines; a refused line must leave the output
    // as it was.
    for (int line : {-1, 3}) {
        scanLine = -7;
        EXPECT_EQ(prompt->GetScanlineFromLineNumber(line, scanLine), 0);
        EXPECT_EQ(scanLine, -7);
    }
    EXPECT_EQ(prompt->GetAutomationTriggerPos(0, 5), ~0ull);
    ULONGLONG first = 77;
    EXPECT_EQ(prompt->GetFirstAutomationTriggerPos(first), 0);
    EXPECT_EQ(first, 77u);

    CTextEventList markers;
    // The list starts with one event, so a count of 0 proves the call empties it.
    markers.AddEvent(1, new CCountingTextEvent);
    prompt->GetExtMarkerList(markers);
    EXPECT_EQ(markers.GetCount(), 0);

    prompt.reset();
    EXPECT_EQ(destroyed, 1);
}
