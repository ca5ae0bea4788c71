/*
 * Checks how a wire text is replayed into a filter as an ordered series of calls: state, font,
 * characters and hard returns. The tests build a text through the creation operations, or a bare
 * paragraph, export it into a filter that logs the calls it gets as strings, and compare the log.
 * Some export the whole text; others give the export helper a filter through Initialise and then
 * pass it one paragraph. Failure codes and the lock held during an export are checked with the
 * same log.
 */
#include "kolvane/SWTextExportHelper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kolvane/FieldStore.h"
#include "kolvane/support/RecordingWireFilter.h"
#include "tavrel/FontDescriptor.h"

namespace {

using Calls = std::vector<std::string>;

// A text of paragraphs given as (text, bold) pairs.
void Build(CStandardWireText& text, const std::vector<std::pair<std::u16string, int>>& lines) {
    CFontDescriptor font;
    font.SetSize(12);
    font.AddFont("Arial");
    text.BeginTextCreation(font, 0);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text.WriteHardReturn();
        // Set after the hard return and before the string, so the characters of this line carry
        // it. An empty line has no character to carry it.
        text.SetBold(lines[i].second);
        text.WriteString(lines[i].first.c_str());
    }
    text.EndTextCreation(nullptr);
}

// True when another thread can take the text's lock within a few seconds.
bool LockIsFree(CStandardWireText& text) {
    // Shared with the detached thread, which may still be waiting for the lock when this function
    // gives up and returns false.
    auto taken = std::make_shared<std::promise<void>>();
    std::future<void> done = taken->get_future();
    std::thread([&text, taken] {
        text.EnterLock();
        text.LeaveLock();
        taken->set_value();
    }).detach();
    return done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
}

// Start of the log when the first character is bold and nothing else. All five states go out
// before the font, even those that are 0.
const Calls kFullState = {"bold 1", "underline 0", "italic 0", "inverse 0", "colour 0"};

} // namespace

TEST(WireTextExport, WholeTextSendsStateChangesOnly) {
    CStandardWireText text;
    Build(text, {{u"Ab", 1}, {u"cd", 0}});
    RecordingWireFilter filter;
    CFieldStore fields;
    EXPECT_TRUE(text.ExportToFilter(&filter, fields, nullptr).Success());
    Calls expected = kFullState;
    // Only bold differs between the paragraphs, so a single state call comes before c. The last
    // paragraph ends with a return as well.
    for (const char* call :
         {"font 12 1 Arial ", "char A", "char b", "return", "bold 0", "char c", "char d", "return"})
        expected.push_back(call);
    EXPECT_EQ(filter.calls, expected);
}

TEST(WireTextExport, EveryStateBitAndColourChange) {
    CStandardWireText text;
    CFontDescriptor font;
    font.SetSize(8);
    font.AddFont("Arial");
    text.BeginTextCreation(font, 0);
    text.SetColour(2);
    text.SetUnderline(1);
    text.WriteChar(u'a');
    text.SetSpecialState(1);
    text.WriteChar(u'b'); // the special state is never sent
    text.SetUnderline(0);
    text.SetItalic(1);
    text.SetInverse(1);
    text.SetColour(15);
    text.WriteChar(u'c');
    // EndTextCreation was not called: the export works from the characters and the font alone.
    RecordingWireFilter filter;
    ASSERT_TRUE(text.ExportWireText(&filter, nullptr).Success());
    // The states go out in a fixed order, not in the order of the setters: colour was set first
    // and is sent last. Before c four states have changed, and bold, still 0, is not repeated.
    EXPECT_EQ(filter.calls, (Calls{"bold 0", "underline 1", "italic 0", "inverse 0", "colour 2",
                                   "font 8 1 Arial ", "char a", "char b", "underline 0", "italic 1",
                                   "inverse 1", "colour 15", "char c", "return"}));
}

TEST(WireTextExport, EmptyParagraphsAndEmptyText) {
    CStandardWireText text;
    Build(text, {{u"a", 0}, {u"", 0}, {u"b", 0}});
    RecordingWireFilter filter;
    ASSERT_TRUE(text.ExportWireText(&filter, nullptr).Success());
    // The empty paragraph adds one return and no state call, so two returns stand between a and b.
    EXPECT_EQ(filter.calls,
              (Calls{"bold 0", "underline 0", "italic 0", "inverse 0", "colour 0",
                     "font 12 1 Arial ", "char a", "return", "return", "char b", "return"}));

    // Every paragraph empty: the state of 0.
    CStandardWireText blank;
    // Bold is on here, but no character carries it, so the export below starts with bold 0.
    Build(blank, {{u"", 1}});
    RecordingWireFilter second;
    ASSERT_TRUE(blank.ExportWireText(&second, nullptr).Success());
    EXPECT_EQ(second.calls, (Calls{"bold 0", "underline 0", "italic 0", "inverse 0", "colour 0",
                                   "font 12 1 Arial ", "return"}));
}

TEST(WireTextExport, AFailureAtAnyCallEndsTheExportWithItsCode) {
    CStandardWireText text;
    Build(text, {{u"Ab", 1}, {u"cd", 0}});
    RecordingWireFilter all;
    ASSERT_TRUE(text.ExportWireText(&all, nullptr).Success());
    // The clean run logs 13 calls; each index in turn is made to fail.
    for (size_t at = 0; at < all.calls.size(); ++at) {
        RecordingWireFilter filter;
        filter.failAt = static_cast<int>(at);
        filter.failCode = rcFontNotInstalled;
        resultCode result = text.ExportWireText(&filter, nullptr);
        EXPECT_EQ(result.GetCode(), rcFontNotInstalled) << at;
        // The failing call is logged too, hence the + 1: a failure at index 0 leaves a log of one
        // call, and nothing may follow it.
        EXPECT_EQ(filter.calls,
                  Calls(all.calls.begin(), all.calls.begin() + static_cast<long>(at) + 1))
            << at;
        // An early return has to release the lock as well. ASSERT stops the loop here, as each
        // further check of a held lock would wait five seconds.
        ASSERT_TRUE(LockIsFree(text)) << at;
    }
    // Code 159 lets the export go on.
    RecordingWireFilter passing;
    passing.failAt = 0;
    passing.failCode = rcMirrorCreationQueued;
    EXPECT_TRUE(text.ExportWireText(&passing, nullptr).Success());
    EXPECT_EQ(passing.calls, all.calls);
}

TEST(WireTextExport, HoldsTheDocumentLockThroughout) {
    // A filter that looks, at the font, whether another thread can take the lock.
    struct LookingFilter : RecordingWireFilter {
        CStandardWireText* text = nullptr;
        std::shared_future<void> taken;
        // Starts as true so that the test fails if the export never reaches SetFontDescriptor.
        bool wasFree = true;
        resultCode SetFontDescriptor(const CFontDescriptor& font) override {
            auto promise = std::make_shared<std::promise<void>>();
            taken = promise->get_future().share();
            // A local copy, so that the thread uses the text and the promise but not the filter.
            CStandardWireText* locked = text;
            std::thread([locked, promise] {
                locked->EnterLock();
                locked->LeaveLock();
                promise->set_value();
            }).detach();
            // A timeout is the expected outcome, so a passing run spends the full 200 milliseconds
            // here.
            wasFree = taken.wait_for(std::chrono::milliseconds(200)) == std::future_status::ready;
            return RecordingWireFilter::SetFontDescriptor(font);
        }
    };
    CStandardWireText text;
    Build(text, {{u"a", 0}});
    LookingFilter filter;
    filter.text = &text;
    ASSERT_TRUE(text.ExportWireText(&filter, nullptr).Success());
    EXPECT_FALSE(filter.wasFree);
    // Once the export is over, the other thread gets it.
    EXPECT_EQ(filter.taken.wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

TEST(WireTextExport, ParagraphRanges) {
    CSWTParagraph p;
    for (char16_t c : std::u16string(u"abc"))
        p.AddChar(c);
    // A return follows when the last index asked for is the paragraph's last one, here 2, even if
    // the range itself is empty, as in {3, 2}. A negative first index is clipped to 0.
    // ExportParaData does not send the full state first, so these plain characters give no state
    // calls.
    const struct {
        int first, last;
        Calls calls;
    } cases[] = {
        {0, 1, {"char a", "char b"}}, {1, 2, {"char b", "char c", "return"}},
        {2, 9, {"char c"}}, // only what exists; the range does not end at the last index
        {-4, 0, {"char a"}},          {3, 2, {"return"}},
    };
    for (const auto& c : cases) {
        RecordingWireFilter filter;
        CSWTextExportHelper helper;
        helper.Initialise(&filter, nullptr);
        ASSERT_TRUE(helper.ExportParaData(&p, c.first, c.last).Success());
        EXPECT_EQ(filter.calls, c.calls) << c.first << " " << c.last;
    }

    CSWTParagraph empty;
    RecordingWireFilter filter;
    CSWTextExportHelper helper;
    helper.Initialise(&filter, nullptr);
    // The same rule with size 0: the last index is -1, so the return is sent.
    ASSERT_TRUE(helper.ExportParaData(&empty, 0, -1).Success());
    EXPECT_EQ(filter.calls, Calls{"return"});
}

TEST(WireTextExport, SelectedCharacters) {
    CStandardWireText text;
    Build(text, {{u"abcd", 1}});
    CSWTParagraph* p = text.GetParagraph(0);
    p->SetSelected(1, 1);
    p->SetSelected(2, 1);

    RecordingWireFilter filter;
    CSWTextExportHelper helper;
    helper.Initialise(&filter, &text);
    // The selected export sends all five states before its first character, and no font call is
    // expected.
    ASSERT_TRUE(helper.ExportParaSelData(p, nullptr).Success());
    // The last character is not selected: no hard return.
    EXPECT_EQ(filter.calls, (Calls{"bold 1", "underline 0", "italic 0", "inverse 0", "colour 0",
                                   "char b", "char c"}));

    p->SetSelected(3, 1);
    filter.calls.clear();
    // The same helper sends the full state again: it does not rely on what an earlier call left in
    // the filter.
    ASSERT_TRUE(helper.ExportParaSelData(p, nullptr).Success());
    EXPECT_EQ(filter.calls, (Calls{"bold 1", "underline 0", "italic 0", "inverse 0", "colour 0",
                                   "char b", "char c", "char d", "return"}));

    // Nothing selected sends nothing; an empty paragraph sends its hard return.
    CSWTParagraph none;
    none.AddChar(u'x');
    filter.calls.clear();
    ASSERT_TRUE(helper.ExportParaSelData(&none, nullptr).Success());
    EXPECT_TRUE(filter.calls.empty());
    CSWTParagraph empty;
    ASSERT_TRUE(helper.ExportParaSelData(&empty, nullptr).Success());
    EXPECT_EQ(filter.calls, Calls{"return"});

    RecordingWireFilter failing;
    // Calls 0 to 4 are the states, so index 5 is the first character, b. With that call included
    // the log holds six.
    failing.failAt = 5;
    failing.failCode = rcBugCheck;
    CSWTextExportHelper second;
    second.Initialise(&failing, &text);
    EXPECT_EQ(second.ExportParaSelData(p, nullptr).GetCode(), rcBugCheck);
    EXPECT_EQ(failing.calls.size(), 6u);
}
