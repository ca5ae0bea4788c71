/*
 * Tests the text that is drawn on the prompter, built from a single-column document. Each test but
 * one small check gets its text from a helper that fills a document, initialises a prompt text
 * from it and prepares it for drawing. Drawing goes to a memory DC whose log of calls is read back
 * as a list of positions and strings, so rendering is checked without pixels. The rest checks line
 * geometry, padding, speech tokens and lookups by index or text, with the answers for empty texts
 * and indexes out of range.
 */
#include "kolvane/SingleColumnPromptText.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kolvane/SingleColumnText.h"
#include "kolvane/TextColourTable.h"
#include "platform/Dc.h"
#include "kolvane/support/RecordStreams.h"
#include "kolvane/support/SingleColumnDoubles.h"

namespace {

class SingleColumnPromptTextTest : public SingleColumnFixture {
protected:
    void SetUp() override {
        SingleColumnFixture::SetUp();
        colours.InitDefaultValues(0);
        // A fatal failure here keeps the test body from running, so no test draws without a DC.
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    }

    // A prompt text of the lines (wide enough that none is wrapped), prepared to draw.
    std::unique_ptr<CSingleColumnPromptText> Prompt(const std::vector<std::u16string>& lines,
                                                    float spacing = 0, int extra = 0) {
        // Held by the fixture so that tests can still read or change the source after this
        // returns. A second call in the same test replaces it.
        document = std::make_unique<CSingleColumnText>(&owner);
        Fill(*document, lines, 100000);
        auto prompt = std::make_unique<CSingleColumnPromptText>();
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which this function's
        // return type does not allow.
        EXPECT_TRUE(prompt->Initialise(document.get(), fields, owner.table, 0, 0, 0, spacing, extra)
                        .Success());
        prompt->Prepare(0, &colours);
        return prompt;
    }

    // "x,y text" of the runs of text drawn, in order; of the passes that draw the same
    // text (edges, then the text), the first, at the line's own y.
    std::vector<std::string> Runs() {
        std::vector<std::string> out;
        std::string previous;
        for (const std::string& line : GetDrawingLog(dc.GetSafeHdc())) {
            if (line.rfind("ExtTextOutW ", 0) != 0)
                continue;
            const size_t at = line.find(' ');
            const size_t position = line.find(' ', at + 1);
            const size_t quote = line.find('"');
            const size_t end = line.find('"', quote + 1);
            const std::string text = line.substr(quote + 1, end - quote - 1);
            if (!text.empty() && text != previous)
                out.push_back(line.substr(at + 1, position - at - 1) + " " + text);
            // Set for empty strings too, so an empty run between two equal texts makes both count.
            // Two neighbouring runs of the same text come out as one, wherever they stand; tests
            // therefore give adjacent lines different texts.
            previous = text;
        }
        // Emptied so that the next call returns just what is drawn after this one.
        ClearDrawingLog(dc.GetSafeHdc());
        return out;
    }

    std::unique_ptr<CSingleColumnText> document;
    CTextColourTable colours;
    CDC dc;
};

TEST_F(SingleColumnPromptTextTest, InitialisingCopiesAndScales) {
    auto prompt = Prompt({u"012345678\uF100",
                          u"abcdefghij"
                          u"abcdefghij"
                          u"abcdefghi\uF100",
                          u"abcdefghij"
                          u"abcdefghi\uF001\uF2011033\uF201\uF100"},
                         1.5f);
    // Counts 10 (with its hard return), 30 and 20: the average rises 5, 17, 18.
    EXPECT_EQ(prompt->GetAverageCharacterCount(), 18);
    const int cy = document->GetLine(0)->GetSize().cy;
    ASSERT_GT(cy, 0);
    EXPECT_EQ(prompt->GetLine(0)->GetLineSpacing(), 1);
    EXPECT_EQ(prompt->GetLine(1)->GetHeight(), cy);
    // Each line takes its own height and a gap of 2, and the spacing scales the sum. The line
    // heights above and below stay unscaled and without the gap.
    EXPECT_EQ(prompt->GetHeight(), static_cast<int>(3 * (cy + 2) * 1.5));
    EXPECT_EQ(prompt->GetAverageLineHeight(), cy);
    // The prompt works on its own copy.
    document->DeleteLine(0);
    EXPECT_EQ(prompt->GetLineCount(), 3);
    EXPECT_EQ(prompt->GetLine(3), nullptr);
    EXPECT_EQ(prompt->GetLine(-1), nullptr);

    const int middle = static_cast<int>(2 * (cy + 2) * 1.5) + (cy + 2) / 2;
    EXPECT_EQ(prompt->GetPromptTextOffset(2, -1), middle);
    EXPECT_EQ(prompt->GetPromptTextOffset(99, -1), middle);
    // The line is taken from the low 32 bits: all ones there gives the middle of the first line,
    // and the 7 in the high half changes nothing.
    EXPECT_EQ(prompt->GetPromptTextOffset((ULONGLONG{7} << 32) | 0xFFFFFFFFu, -1), (cy + 2) / 2);
    // One scan line past the end still answers the last line.
    EXPECT_EQ(prompt->GetPromptTextLineNumberFromScanLine(prompt->GetHeight()), 2);
    EXPECT_EQ(prompt->GetNormalTextLineNumber(-1), ~ULONGLONG{0});
}

TEST_F(SingleColumnPromptTextTest, AnEmptyTextAnswersWithoutLines) {
    auto prompt = Prompt({});
    EXPECT_EQ(prompt->GetLineCount(), 0);
    EXPECT_EQ(prompt->GetAverageLineHeight(), 0);
    EXPECT_EQ(prompt->GetPromptTextOffset(0, 0), 0);
    EXPECT_EQ(prompt->GetLastMarkerScanLine(), -1);
    // Start values that differ from the expected ones, to show that a failed call overwrites both
    // outputs.
    int height = 5;
    CString text("x");
    EXPECT_EQ(prompt->GetLineHeightPlusText(0, height, text), 0);
    EXPECT_EQ(height, -1);
    EXPECT_EQ(text.GetLength(), 0);
    prompt->RenderData(0, 100, dc.GetSafeHdc(), 0, 0, 500, 0, 1);
    EXPECT_TRUE(Runs().empty());

    CSingleColumnPromptText uninitialised;
    EXPECT_EQ(uninitialised.GetHeight(), 0);
    EXPECT_EQ(uninitialised.GetLineHeightPlusText(0, height, text), 0);
}

TEST_F(SingleColumnPromptTextTest, PaddingFillerForEachJustification) {
    auto wide = Prompt(
        {u"0123456789012345678\uF100", u"abc\uF100", u"abc\uF100", u"abc\uF100", u"abcdef\uF100"});
    // Only a count above the average so far moves it: 20 gives 10, and the later counts of 4 and 7
    // are passed over. Averaging them in as well would end at 5.
    ASSERT_EQ(wide->GetAverageCharacterCount(), 10);
    wide->GetLine(2)->SetJustifyMode(SCTEntry::JUSTIFY_RIGHT);
    wide->GetLine(3)->SetJustifyMode(SCTEntry::JUSTIFY_CENTRE);
    wide->GetLine(4)->SetJustifyMode(SCTEntry::JUSTIFY_CENTRE);
    const std::u16string on = u"\uF00B", off = u"\uF00A";
    // The hard return counts as a character, so the filler is 10 - 4 = 6 long.
    EXPECT_EQ(Str(wide->PaddedLineText(1, 1)), u"abc\uF100" + on + u"hhhhhh" + off);
    EXPECT_EQ(Str(wide->PaddedLineText(1, 0)), u"abc\uF100");
    EXPECT_EQ(Str(wide->PaddedLineText(2, 1)), on + u"hhhhhh" + off + u"abc\uF100");
    // Each side of a centred line gets half the average less the whole count: 5 - 4 = 1. For the
    // next line that is 5 - 7 = -2.
    EXPECT_EQ(Str(wide->PaddedLineText(3, 1)), on + u"h" + off + u"abc\uF100" + on + u"h" + off);
    // A negative count still writes both codes.
    EXPECT_EQ(Str(wide->PaddedLineText(4, 1)), on + off + u"abcdef\uF100" + on + off);
    // With 20 characters against an average of 10 the line comes back bare, without even the
    // codes.
    EXPECT_EQ(Str(wide->PaddedLineText(0, 1)), u"0123456789012345678\uF100");
}

TEST_F(SingleColumnPromptTextTest, RendersTheLinesOfAWindow) {
    auto prompt = Prompt({u"aa\uF100", u"bb\uF100", u"cc\uF100", u"dd\uF100"});
    const int cy = prompt->GetLine(0)->GetSize().cy;
    const int step = cy + 2;
    // From inside line 1 to inside line 2, drawn 100 scan lines down at x 7.
    prompt->RenderData(step + 3, step, dc.GetSafeHdc(), 7, 100, 600, 0, 0);
    const std::string y1 = std::to_string(step - (step + 3) + 100);
    const std::string y2 = std::to_string(2 * step - (step + 3) + 100);
    std::vector<std::string> runs = Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].substr(0, runs[0].find(' ')), "7," + y1);
    EXPECT_NE(runs[0].find("bb"), std::string::npos);
    EXPECT_EQ(runs[1].substr(0, runs[1].find(' ')), "7," + y2);
    EXPECT_NE(runs[1].find("cc"), std::string::npos);

    // A window above the text starts at line 0; monitor mode draws the same lines.
    prompt->RenderData(-50, 60, dc.GetSafeHdc(), 0, 0, 600, 1, 0);
    runs = Runs();
    ASSERT_FALSE(runs.empty());
    EXPECT_NE(runs[0].find("aa"), std::string::npos);

    // Right and centred lines: their x from the width measured in mode 1 (20: the hard
    // return takes no room there) and the inset of 4.
    prompt->GetLine(0)->SetJustifyMode(SCTEntry::JUSTIFY_RIGHT);
    prompt->GetLine(1)->SetJustifyMode(SCTEntry::JUSTIFY_CENTRE);
    prompt->RenderData(0, step, dc.GetSafeHdc(), 10, 0, 600, 0, 0);
    runs = Runs();
    ASSERT_EQ(runs.size(), 2u);
    const int cx = 20;
    // Right: 10 + 600 - 20 - 4 = 586. Centred: 10 + 300 - 10 - 4 = 296.
    EXPECT_EQ(runs[0].substr(0, runs[0].find(',')), std::to_string(10 + 600 - cx - 4));
    EXPECT_EQ(runs[1].substr(0, runs[1].find(',')), std::to_string(10 + 300 - cx / 2 - 4));
}

TEST_F(SingleColumnPromptTextTest, SpeechTokens) {
    auto prompt = Prompt({u"Hello there\uF100", u"\uF100"});
    int index = 0;
    CStringArray unused;
    EXPECT_EQ(prompt->BuildNaloSpeechTokenList(index, unused), 1);
    EXPECT_EQ(index, 2);
    CStringArray tokens;
    prompt->GetNaloTokenArray(tokens);
    ASSERT_EQ(tokens.GetSize(), 2);
    EXPECT_STREQ(tokens[0], "Hello");
    EXPECT_STREQ(tokens[1], "there");
    int first = 0, last = 0;
    EXPECT_EQ(prompt->GetLineStartEndToken(0, first, last), 1);
    EXPECT_EQ(std::make_pair(first, last), std::make_pair(1, 2));
    EXPECT_EQ(prompt->GetLineStartEndToken(1, first, last), 1);
    EXPECT_EQ(std::make_pair(first, last), std::make_pair(2, 2));
    EXPECT_EQ(prompt->GetLineStartEndToken(2, first, last), 0);
    EXPECT_EQ(std::make_pair(first, last), std::make_pair(-1, -1));
    int line = 9;
    // No token has the number 0, so the answer is -1. Token 2 is in the ranges of both lines, and
    // the first of them is answered.
    prompt->GetLineFromToken(line, 0);
    EXPECT_EQ(line, -1);
    prompt->GetLineFromToken(line, 2);
    EXPECT_EQ(line, 0);
}

TEST_F(SingleColumnPromptTextTest, SpeechTextLeavesOutWhatIsNotSpoken) {
    auto prompt = Prompt({u"a\uF00Bb\uF00Ac\uF00Dd\uF100e\uF00C f\uF300Ann\uF300\uF101g\uF100"});
    EXPECT_STREQ(prompt->ProcessString(0), "ac\r fg");
}

TEST_F(SingleColumnPromptTextTest, LineHeightFromTextComparesBytes) {
    auto prompt = Prompt({u"abc\uF100", u"Abc"});
    const int cy = prompt->GetLine(1)->GetSize().cy;
    int height = 0;
    EXPECT_EQ(prompt->GetLineHeightFromText(height, CString("Abc")), 1);
    EXPECT_EQ(height, cy + 2);
    // Case must match, and so must the whole line: the prefix "Ab" finds nothing either.
    EXPECT_EQ(prompt->GetLineHeightFromText(height, CString("ABC")), 0);
    EXPECT_EQ(prompt->GetLineHeightFromText(height, CString("Ab")), 0);
    CString text;
    EXPECT_EQ(prompt->GetLineHeightPlusText(1, height, text), 1);
    EXPECT_STREQ(text, "Abc");
}

} // namespace
