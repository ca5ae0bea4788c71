// The assignment text: its record, print lines, export, word count, and the import target
// that builds it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kolvane/AssignmentText.h"
#include "kolvane/AssignmentTextOwnerInterface.h"
#include "kolvane/CGTextEvent.h"
#include "kolvane/FieldStore.h"
#include "kolvane/ImpTarget_AssignmentText.h"
#include "kolvane/TR55TextEvent.h"
#include "kolvane/support/LoggingExportFilter.h"
#include "kolvane/support/RecordStreams.h"
#include "platform/Dc.h"
#include "platform/HostSettings.h"
#include "support/RegistryFolder.h"
#include "support/UnicodeManager.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/RegistryKey.h"
#include "tavrel/UniRender.h"

namespace {

using Lines_t = std::vector<std::u16string>;

// An owner whose one operation does nothing. Only its address matters here: it is compared with
// the owner that a copied text reports.
class Host : public CAssignmentTextOwnerInterface {
public:
    void HostOperation() override {}
};

// Sets up what laying out print lines needs: a recording screen, the Unicode manager and a
// renderer attached to a memory DC. The font makes each character 10 units wide, so a width of 30
// holds three characters, and the expected lines below follow from that.
class AssignmentTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 800, 600});
        manager = StartUnicodeManager(0);
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        // 10 units a character.
        render.CreateFromDescriptor(CFontDescriptor(u"20\n1\nArial\n"), 0, 0, 0);
        render.AttachDC(dc);
    }
    void TearDown() override {
        // TearDown runs before the members are destroyed, so the renderer lets go of the DC while
        // both still exist.
        render.DetachDC();
        manager->SetBIDIEnabled(0);
    }

    // Lays the data out in a new text, then reads lines by rising index until GetPrintLine answers
    // 0. The lines read are checked against GetPrintLinesCount, so the two ways of finding the end
    // must agree. A mismatch is recorded as a failure, but the lines are still returned.
    Lines_t Print(const char16_t* data, int width, int expandTabs = 0, int tabSpaces = 0) {
        CAssignmentText text;
        text.SetData(data);
        text.PreparePrintLines(width, render, expandTabs, tabSpaces);
        Lines_t lines;
        StringW line;
        for (int i = 0; text.GetPrintLine(i, line); ++i)
            lines.push_back(Str(line));
        EXPECT_EQ(static_cast<int>(lines.size()), text.GetPrintLinesCount());
        return lines;
    }

    // Stores the correction in the registry. Call it before Print, which builds and lays out a new
    // text each time; a second call in the same test replaces the value.
    static void SetCorrection(unsigned int value) {
        CRegistryKey key;
        key.Create(HKEY_LOCAL_MACHINE, "Software\\Brevant\\Ravlin\\Editors\\Assignment Text");
        key.SetValue("Print Scale Fix", value);
    }

    RegistryFolder registry;
    CUnicodeManager* manager = nullptr;
    CDC dc;
    CUniRender render;
};

TEST_F(AssignmentTextTest, PrintLinesBreakAtWords) {
    // Five characters of 10 units fill the 50 exactly, and an exact fit stays on one line.
    EXPECT_EQ(Print(u"ab cd", 50), (Lines_t{u"ab cd"}));
    // The blank that began the second word goes at the start of its line.
    EXPECT_EQ(Print(u"ab cd", 20), (Lines_t{u"ab", u"cd"}));
    // Tabs: five blanks mid-line, four at a line start (one dropped), none expanded when
    // they end a word.
    EXPECT_EQ(Print(u"ab\tcd", 200, 1, 4), (Lines_t{u"ab     cd"}));
    EXPECT_EQ(Print(u"\tcd", 200, 1, 4), (Lines_t{u"    cd"}));
    // Mid-line a tab gives one blank more than tabSpaces: 4 gives five, and 0 still gives one, so
    // the two words stay apart.
    EXPECT_EQ(Print(u"ab\tcd", 200, 1, 0), (Lines_t{u"ab cd"}));
    // With expandTabs off the tab is kept as a character and the 4 has no effect.
    EXPECT_EQ(Print(u"ab\tcd", 200, 0, 4), (Lines_t{u"ab\tcd"}));
    // A word too wide is cut into pieces that fit.
    EXPECT_EQ(Print(u"abcdefgh", 30), (Lines_t{u"abc", u"def", u"gh"}));
    // Line ends: none after a last CR LF, an empty line between two.
    EXPECT_EQ(Print(u"ab\r\ncd\r\n", 200), (Lines_t{u"ab", u"cd"}));
    EXPECT_EQ(Print(u"ab\r\n\r\ncd", 200), (Lines_t{u"ab", u"", u"cd"}));
    // A carriage return at the very end stops there.
    EXPECT_EQ(Print(u"ab\r", 200), (Lines_t{u"ab"}));
    // Empty data gives no line at all, unlike the empty line that stands between two line ends.
    EXPECT_TRUE(Print(u"", 200).empty());
}

TEST_F(AssignmentTextTest, PrintLinesNarrowerThanACharacterEnd) {
    // Each character alone on its line: this took the same character again without end.
    for (int width : {5, 0, -7})
        EXPECT_EQ(Print(u"ab c", width), (Lines_t{u"a", u"b", u"c"})) << width;
    // Each tab ends up as a line of a single blank; the other blanks of its expansion do not spill
    // onto further lines.
    EXPECT_EQ(Print(u"\t\tx", 0, 1, 4), (Lines_t{u" ", u" ", u"x"}));
}

TEST_F(AssignmentTextTest, PrintScaleFixNarrowsEveryFit) {
    SetCorrection(10);
    // The correction comes off the width before a fit is decided: 50 less 10 leaves 40, too little
    // for five characters, while 60 less 10 leaves exactly 50. Below, 40 less 10 cuts the long
    // word into threes.
    EXPECT_EQ(Print(u"ab cd", 50), (Lines_t{u"ab", u"cd"}));
    EXPECT_EQ(Print(u"ab cd", 60), (Lines_t{u"ab cd"}));
    EXPECT_EQ(Print(u"abcdefgh", 40), (Lines_t{u"abc", u"def", u"gh"}));
    // A huge correction leaves one character a line.
    SetCorrection(0xFFFFFFFFu);
    // Taken as a signed -1, this correction would widen 500 to 501 and keep both characters
    // together. The expected split shows it counts as a very large amount.
    EXPECT_EQ(Print(u"ab", 500), (Lines_t{u"a", u"b"}));
}

TEST_F(AssignmentTextTest, PrintLineRange) {
    CAssignmentText text;
    text.SetData(u"ab\r\ncd");
    StringW line(u"kept");
    // SetData alone makes no print lines; until PreparePrintLines has run, even index 0 is out of
    // range.
    EXPECT_EQ(text.GetPrintLine(0, line), 0);
    text.PreparePrintLines(200, render, 0, 0);
    EXPECT_EQ(text.GetPrintLinesCount(), 2);
    EXPECT_EQ(text.GetPrintLine(-1, line), 0);
    EXPECT_EQ(text.GetPrintLine(2, line), 0);
    // The refused calls must leave the caller's string untouched, so it still holds its first
    // value.
    EXPECT_EQ(line, StringW(u"kept"));
    EXPECT_EQ(text.GetPrintLine(1, line), 1);
    EXPECT_EQ(line, StringW(u"cd"));
}

TEST_F(AssignmentTextTest, StreamRecord) {
    CAssignmentText text;
    text.SetData(u"Hi");
    // The locale: read back from a record that sets it.
    Bytes record = {0x00, 0x01, 0x00, 0x00, 0x02, 0x01, 0x00, 0x00,
                    0x09, 0x04, 0x02, 0x00, 0x48, 0x00, 0x69, 0x00};
    // Bytes 8 and 9 hold the locale, low byte first (09 04 is 0x0409), the next two the character
    // count, 2, and then come the UTF-16 units of the text. Writing the text again must give the
    // same bytes.
    ASSERT_EQ(ReadError(record, [&](CStream& s) { text.ReadStream(s); }), "");
    EXPECT_EQ(text.GetDefaultLocale(), 0x0409);
    EXPECT_EQ(Written([&](CStream& s) { text.WriteStream(s); }), record);

    Bytes newer = record;
    // Byte 0 is the minor version and byte 1 the major, so this turns 1.00 into 1.01, just above
    // the highest version accepted.
    newer[0] = 0x01;
    EXPECT_EQ(ReadError(newer, [&](CStream& s) { text.ReadStream(s); }),
              "Invalid object version found.  Object=[Assignment Text], version found=1.01, max "
              "supported version=1.00");
    // Every proper prefix must be refused, from no bytes at all to a record short of its last
    // byte. A new target each time keeps one failed read from affecting the next.
    for (size_t n = 0; n < record.size(); ++n) {
        CAssignmentText target;
        EXPECT_NE(ReadError(Bytes(record.begin(), record.begin() + static_cast<long>(n)),
                            [&](CStream& s) { target.ReadStream(s); }),
                  "")
            << n;
    }
    EXPECT_EQ(text.GetTypeNameIDS(), 5306u);
    const GUID id = text.GetClassID();
    EXPECT_EQ(id.Data1, 0x919413D0u);
    EXPECT_EQ(id.Data4[7], 0x54);
}

TEST_F(AssignmentTextTest, ARefusedReadLeavesTheTextAsItWas) {
    CAssignmentText source;
    source.SetData(u"A line\r\nand another");
    Bytes record = Written([&](CStream& s) { source.WriteStream(s); });
    // A locale other than the 0x0409 the target starts with, so a read that stored the locale and
    // then failed would show in the bytes written afterwards.
    record[8] = 0x0D; // locale 0x040D
    record[9] = 0x04;
    // Every cut of the record, and FFFFFFFF at every offset (a locale of FFFF with a text
    // count of FFFF among them).
    std::vector<Bytes> variants;
    for (size_t n = 0; n < record.size(); ++n)
        variants.emplace_back(record.begin(), record.begin() + static_cast<long>(n));
    for (size_t at = 0; at < record.size(); ++at) {
        Bytes b = record;
        for (size_t i = at; i < at + 4 && i < b.size(); ++i)
            b[i] = 0xFF;
        variants.push_back(b);
    }
    int refused = 0;
    for (size_t v = 0; v < variants.size(); ++v) {
        CAssignmentText target;
        const Bytes kept = {
            0x00, 0x01, 0x00, 0x00, 0x02, 0x01, 0x00, 0x00, 0x09, 0x04,
            0x04, 0x00, 0x6B, 0x00, 0x65, 0x00, 0x70, 0x00, 0x74, 0x00}; // locale 0x0409, "kept"
        ASSERT_EQ(ReadError(kept, [&](CStream& s) { target.ReadStream(s); }), "");
        // Some damaged records can still be read, since overwritten characters are only different
        // characters. Those replace the text rightly and are passed over.
        if (ReadError(variants[v], [&](CStream& s) { target.ReadStream(s); }).empty())
            continue;
        ++refused;
        EXPECT_EQ(Written([&](CStream& s) { target.WriteStream(s); }), kept) << "variant " << v;
    }
    // The record is 50 bytes, giving 50 cuts and 50 overwritten copies. More than 50 refusals
    // means that at least one overwritten copy was refused too, so the check above was not limited
    // to cuts.
    EXPECT_GT(refused, static_cast<int>(record.size()));
}

TEST_F(AssignmentTextTest, CopiesOwnerAndWordCount) {
    Host host;
    CAssignmentText text(&host);
    text.SetData(u"one two  three");
    text.PreparePrintLines(500, render, 0, 0);
    std::unique_ptr<CTextObject> copy(text.CreateCopy());
    auto* assignment = dynamic_cast<CAssignmentText*>(copy.get());
    ASSERT_NE(assignment, nullptr);
    EXPECT_EQ(assignment->GetOwnerInterface(), &host);
    // Print lines are not copied: the source was laid out just before, yet the copy has none until
    // PreparePrintLines is called on it.
    EXPECT_EQ(assignment->GetPrintLinesCount(), 0);
    EXPECT_EQ(assignment->GetData(), StringW(u"one two  three"));
    int count = 0;
    text.GetWordCount(count);
    // The double blank adds no empty word. In the next case a line end with no blank beside it
    // does not part two words, so the count is 1.
    EXPECT_EQ(count, 3);
    text.SetData(u"one\r\ntwo");
    text.GetWordCount(count);
    EXPECT_EQ(count, 1);
    text.SetData(u"  ");
    text.GetWordCount(count);
    EXPECT_EQ(count, 0);
    text.ChangeOwnerInterface(nullptr);
    EXPECT_EQ(text.GetOwnerInterface(), nullptr);
    CFieldStore fields;
    EXPECT_EQ(text.CalculateFieldsDirect(fields), 0);
    EXPECT_EQ(text.CanExportToFilter(), 1);
}

TEST_F(AssignmentTextTest, ExportsLinesAsScriptText) {
    CAssignmentText text;
    text.SetData(u"a\r\nb");
    LoggingExportFilter filter;
    CFieldStore fields;
    ASSERT_TRUE(text.ExportToFilter(&filter, fields, nullptr).Success());
    EXPECT_EQ(filter.calls,
              (std::vector<std::string>{"WriteChar(a)", "WriteHardReturn()", "WriteChar(b)"}));
    // A carriage return at the end ends the text.
    filter.calls.clear();
    text.SetData(u"a\r");
    ASSERT_TRUE(text.ExportToFilter(&filter, fields, nullptr).Success());
    EXPECT_EQ(filter.calls, (std::vector<std::string>{"WriteChar(a)", "WriteHardReturn()"}));
    // A failing call ends the export with its result, and the lock is free again.
    filter.calls.clear();
    text.SetData(u"a\r\nb");
    // The call at index 1 of the cleared log is the first to fail: WriteChar(a) succeeds,
    // WriteHardReturn is logged and fails, and b is never sent.
    filter.answerFrom = 1;
    filter.answerCode = rcSilentFail;
    EXPECT_EQ(text.ExportToFilter(&filter, fields, nullptr).GetCode(), rcSilentFail);
    EXPECT_EQ(filter.calls, (std::vector<std::string>{"WriteChar(a)", "WriteHardReturn()"}));
    { CCriticalLock lock(&text); }
    filter.calls.clear();
    filter.answerFrom = -1;
    // A host's whole path.
    text.SetData(u"xy");
    fields.SetValue(3, u"Slug");
    ASSERT_TRUE(filter.DoStandardExport(fields, &text, nullptr, 0).Success());
    // Stops the test here on a short log, because front() and back() on an empty vector are
    // undefined.
    ASSERT_GE(filter.calls.size(), 4u);
    EXPECT_EQ(filter.calls.front().rfind("Prepare(", 0), 0u);
    EXPECT_EQ(filter.calls.back(), "Complete()");
    const std::vector<std::string> chars = {"WriteChar(x)", "WriteChar(y)", "EndText()"};
    // Looks for the three calls as an unbroken run, leaving open which field calls the filter
    // makes around them.
    EXPECT_NE(std::search(filter.calls.begin(), filter.calls.end(), chars.begin(), chars.end()),
              filter.calls.end());
}

// Follows the order a reader uses: Prepare, the fields, BeginText, the content, EndText, Complete,
// then DetachResult. Styles, the presenter name, events, markers and column calls are accepted but
// leave nothing in the text.
TEST_F(AssignmentTextTest, ImportTargetBuildsPlainText) {
    CFieldStore fields;
    std::unique_ptr<CImportTarget> target(CAssignmentText::CreateImportTarget(&fields));
    target->Prepare(nullptr, 0);
    target->BeginFields();
    target->SetItemBreakState(1);
    target->WriteField(3, u"Slug");
    target->WriteField(4, 7);
    target->DeleteField(4);
    target->EndFields();
    EXPECT_TRUE(target->BeginText(100, 0x0409).Success());
    target->SetBold(1);
    target->SetFontDescriptor(CFontDescriptor(u"20\n1\nArial\n"));
    target->WriteChar(u'a');
    target->WritePresenterName(u"Ann");
    CTR55TextEvent stand;
    target->WriteTR55Code(stand);
    CCGTextEvent cg;
    target->WriteCapGenEvent(cg);
    target->WriteMarker();
    target->SetColumnRelative(1);
    target->AlignColumns();
    // A carriage return on its own is stored as CR LF, just as WriteHardReturn stores it, which
    // gives both line ends in the expected text.
    target->WriteChar(13);
    target->WriteString(u"b");
    target->WriteHardReturn();
    EXPECT_TRUE(target->EndText().Success());
    target->Complete();
    std::unique_ptr<CTextObject> result(target->DetachResult());
    // Detaching hands the text to the caller once; a second call gives null, so the text cannot
    // get two owners.
    EXPECT_EQ(target->DetachResult(), nullptr);
    auto* text = dynamic_cast<CAssignmentText*>(result.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetData(), StringW(u"a\r\nb\r\n"));
    StringW slug;
    EXPECT_TRUE(fields.GetValue(3, slug));
    EXPECT_EQ(slug, StringW(u"Slug"));
    int value = 0;
    EXPECT_FALSE(fields.GetValue(4, value));
    EXPECT_FALSE(fields.GetValue(90, value));

    // Undetached texts go with the target; EndText before BeginText does nothing.
    std::unique_ptr<CImportTarget> other(CAssignmentText::CreateImportTarget(nullptr));
    EXPECT_TRUE(other->EndText().Success());
    // With no field store behind the target, writing a field must still be harmless.
    other->WriteField(3, 1);
    other->BeginText(0, 0);
    other->BeginText(0, 0);
    other->WriteString(u"left");
    other->EndText();
}

} // namespace
