/*
 * Checks how a section's script column becomes runs of items for the prompt text, and how events
 * in the column beside it add triggers. A recording prompt takes the place of the real one: it
 * keeps each run and counts the font and locale look-ups, which it still passes on so that the
 * tables fill as usual. The tests write columns in a short text notation, call AddToPromptText on
 * the section and compare the recorded runs. The trigger letter is passed by reference, so each
 * call starts from a letter and leaves the next one behind.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kolvane/MCBreakSections.h"
#include "kolvane/MCTextSection.h"
#include "kolvane/MultiColumnPromptText.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/support/MultiColumnDoubles.h"
#include "kolvane/support/RecordStreams.h"
#include "support/RegistryFolder.h"

namespace {

// What the section hands to the prompt text: every run and every table look-up.
class RecordingPrompt : public CMultiColumnPromptText {
public:
    struct Call {
        std::u16string codes;
        int line;
        int section;
        int alignment;
        int spacing;
    };
    void AddData(CMCItemArray& items, int alignment, int section, int line, int spacing) override {
        // The codes and the copy must be taken before RemoveAll, which empties the caller's own
        // array. The base class is not called, so runs are only recorded here.
        calls.push_back({Codes(items), line, section, alignment, spacing});
        runs.push_back(items);
        items.RemoveAll();
    }
    int MapFont(const CFontDescriptor& font) override {
        // Counted before it is passed on, so repeated look-ups of the same font show up even
        // though they add no entry to the table.
        ++fontLookups;
        return CMultiColumnPromptText::MapFont(font);
    }
    int GetLocaleEntry(WORD locale) override {
        ++localeLookups;
        return CMultiColumnPromptText::GetLocaleEntry(locale);
    }
    std::vector<Call> calls;
    std::vector<CMCItemArray> runs;
    int fontLookups = 0;
    int localeLookups = 0;
};

CFontDescriptor Font(int size) {
    CFontDescriptor font;
    font.AddFont("DejaVu Sans");
    // Only the size differs between the fonts of these tests, which is enough to give each its own
    // index in a section.
    font.SetSize(size);
    return font;
}

// The layout with columns 0 and 1 (the script column), both single-spaced.
CMCLayout ScriptInColumnOne() {
    CMCLayout layout;
    layout.CreateDefault();
    for (int c = 0; c < 8; ++c)
        layout.EnableColumn(c, c <= 1);
    layout.SetLineSpacing(0, 1);
    layout.SetLineSpacing(1, 1);
    layout.SetColumnWidth(0, 40);
    layout.SetColumnWidth(1, 200);
    // The script column is only read from a record: patch it in front of the final font.
    Bytes bytes = Written([&](CStream& s) { layout.WriteStream(s); });
    const Bytes font = Written([&](CStream& s) { layout.GetRawUnicodeFont().WriteStream(s); });
    // This is the first of the four bytes in front of the font, which is written last. The patch
    // relies on that order: a field added to the record between or after these two would shift it
    // to the wrong byte.
    const size_t at = bytes.size() - font.size() - 4;
    bytes[at] = 1;
    CMCLayout patched;
    // The stream reads from the byte buffer, which therefore has to stay alive and unchanged until
    // ReadStream is done.
    CMemoryStream stream(bytes.data(), static_cast<int>(bytes.size()));
    patched.ReadStream(stream);
    return patched;
}

// A slot: "" none, "-" an empty entry, "#" before the text a locked entry; in the text
// "~" makes the next item not prompted (the MakeEntry notation otherwise).
CMCEntry* Slot(const std::u16string& slot) {
    // No entry and an entry without items are different inputs: the first leaves a null pointer in
    // the column, the second a real but empty entry.
    if (slot.empty())
        return nullptr;
    auto* entry = new CMCEntry;
    if (slot == u"-")
        return entry;
    std::u16string text = slot;
    // The lock mark counts only as the first character and is removed before the text is parsed.
    const bool locked = text[0] == u'#';
    if (locked)
        text.erase(0, 1);
    bool hide = false;
    std::u16string piece;
    // Appends the collected piece with the current hide setting and starts a new one. It has to
    // run before hide changes, or the flag would spread to items on the wrong side of the mark.
    auto flush = [&]() {
        const CMCEntry part = MakeEntry(piece, hide ? MC_ITEM_NOT_PROMPTED : 0);
        for (const CMCItem& item : part.GetArray())
            entry->InsertItem(entry->GetCharCount(), item);
        piece.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'~') {
            flush();
            hide = true;
            // the next item alone: a control in its notation, or one character
            size_t end = i + 2;
            // A bracket control is six characters long, so it ends at i + 7. In "c~[F101]d" the
            // mark is at 1, end becomes 8 and the piece is "[F101]".
            if (text[i + 1] == u'[')
                end = i + 7;
            else if (text[i + 1] == u'{')
                end = text.find(u'}', i) + 1;
            piece = text.substr(i + 1, end - i - 1);
            flush();
            hide = false;
            // One less than end, because the loop's own increment moves on to the first character
            // after the hidden item.
            i = end - 1;
        } else {
            piece += text[i];
        }
    }
    // Whatever follows the last hidden item, or the whole text if there is none, is still waiting
    // in piece.
    flush();
    entry->SetLockState(locked ? 1 : 0);
    return entry;
}

void Fill(CMCTextSection& section, int column, const std::vector<std::u16string>& slots) {
    // The section is reused for all cases of a table, so the entries of the previous case are
    // removed first. An empty slot list leaves the column without lines.
    CMCColumn* target = section.GetColumn(column);
    while (target->GetLineCount() > 0)
        target->RemoveEntry(0);
    for (const std::u16string& slot : slots)
        target->AppendEntry(Slot(slot));
}

class MCTextSectionPromptTest : public ::testing::Test {
protected:
    // Three text sections, so that the last is section 2; each has font 0 of size 20.
    void SetUp() override {
        const CMCLayout layout = ScriptInColumnOne();
        for (int i = 0; i < 3; ++i) {
            auto* section = new CMCTextSection(&document, layout);
            // Both tables start with one entry, so items with default flags refer to font 0 and
            // locale 0, and further entries start at index 1.
            section->MapFont(Font(20));
            section->GetLocaleEntry(0x0409);
            document.AppendSection(section);
        }
        document.UpdateIndex();
        section = static_cast<CMCTextSection*>(document.GetSection(2));
    }

    RegistryFolder registry;
    TestOwner owner;
    // Declared after owner because it keeps company with its address: members are destroyed in
    // reverse order, so the document goes first.
    CMultiColumnText document{&owner};
    CMCTextSection* section = nullptr;
};

} // namespace

TEST_F(MCTextSectionPromptTest, LinesBecomeRuns) {
    struct Case {
        const char* name;
        std::vector<std::u16string> script;
        std::vector<std::u16string> beside; // column 0
        // Only an event with F305 gives a trigger; those with F306 and F308 leave both the run and
        // the letter alone. A locked event waits for the F102 in the script and is placed there.
        // Without one it adds no trigger, yet still uses up its letter.
        int breakAtFullStops;
        int limitBlankLines;
        // The letter given to the first trigger; 0 switches triggers off, and it stays 0
        // afterwards.
        unsigned short letter;
        std::vector<std::pair<int, std::u16string>> runs; // line, codes
        unsigned short letterAfter;
    } cases[] = {
        {"two sentences", {u"Hello. World"}, {}, 1, 0, 0, {{0, u"Hello.[F100]"}, {0, u"World"}}, 0},
        {"a decimal point and a final stop",
         {u"It is 3.5 now."},
         {},
         1,
         0,
         0,
         {{0, u"It is 3.5 now."}},
         0},
        {"a stop before a last space", {u"End. "}, {}, 1, 0, 0, {{0, u"End. "}}, 0},
        {"stops kept without the option",
         {u"Hello. World"},
         {},
         0,
         0,
         0,
         {{0, u"Hello. World"}},
         0},
        {"blank lines limited to one",
         {u"[F100]", u"", u"[F100]", u"-", u"[F100]", u"x[F100]", u"[F100]"},
         {},
         0,
         1,
         0,
         {{0, u"[F100]"}, {5, u"x[F100]"}, {6, u"[F100]"}},
         0},
        {"blank lines without the limit",
         {u"[F100]", u"[F100]"},
         {},
         0,
         0,
         0,
         {{0, u"[F100]"}, {1, u"[F100]"}},
         0},
        {"a CG event beside line 6",
         {u"-", u"-", u"-", u"-", u"-", u"-", u"Go"},
         {u"", u"", u"", u"", u"", u"", u"abc{F305cg}"},
         0,
         0,
         65,
         {{6, u"[F323]Go"}},
         66},
        {"a user event", {u"Go"}, {u"{F306user}"}, 0, 0, 65, {{0, u"Go"}}, 65},
        {"a VTR event", {u"Go"}, {u"{F308vtr}"}, 0, 0, 65, {{0, u"Go"}}, 65},
        {"a locked event without a shot lock in the script",
         {u"Go"},
         {u"#{F305cg}"},
         0,
         0,
         65,
         {{0, u"Go"}},
         66},
        {"a locked event after the shot lock",
         {u"a[F102]Go"},
         {u"#{F305cg}"},
         0,
         0,
         70,
         {{0, u"a [F323]Go"}},
         71},
        {"not prompted items vanish, the shot lock is a space",
         {u"a~b[F102]c~[F101]d"},
         {},
         0,
         0,
         0,
         {{0, u"a cd"}},
         0},
        {"no triggers with letter 0", {u"Go"}, {u"{F305cg}"}, 0, 0, 0, {{0, u"Go"}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(*section, 1, c.script);
        Fill(*section, 0, c.beside);
        RecordingPrompt prompt;
        // A copy, because the call changes it and the case's own value is the input.
        unsigned short letter = c.letter;
        const resultCode result = section->AddToPromptText(&prompt, 100, letter, c.limitBlankLines,
                                                           1, c.breakAtFullStops);
        EXPECT_EQ(result.GetCode(), rcSuccess);
        std::vector<std::pair<int, std::u16string>> runs;
        for (const RecordingPrompt::Call& call : prompt.calls) {
            runs.emplace_back(call.line, call.codes);
            EXPECT_EQ(call.section, 2);
            EXPECT_EQ(call.spacing, 1);
        }
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(letter, c.letterAfter);
    }
}

TEST_F(MCTextSectionPromptTest, TriggerItemNamesTheEventAndTheLine) {
    Fill(*section, 1, {u"-", u"-", u"-", u"-", u"-", u"-", u"Go"});
    Fill(*section, 0, {u"", u"", u"", u"", u"", u"", u"abc{F305cg}"});
    RecordingPrompt prompt;
    unsigned short letter = 65;
    ASSERT_TRUE(section->AddToPromptText(&prompt, 100, letter, 0, 0, 0).Success());
    ASSERT_EQ(prompt.runs.size(), 1u);
    const CMCItem& trigger = prompt.runs[0][0];
    ASSERT_TRUE(trigger.IsString());
    EXPECT_EQ(std::u16string(trigger.GetString()), u"\xF323"
                                                   u"3\n131078\n\xF305\nA");
    EXPECT_TRUE(trigger.IsControl());
}

TEST_F(MCTextSectionPromptTest, FontsAndLocalesAreTranslatedOncePerCall) {
    // Section fonts 0 (20), 1 (15) and 2 (unused); locales 0 (0x0409) and 1 (0x040D).
    ASSERT_EQ(section->MapFont(Font(15)), 1);
    // No item uses this font, so it must not reach the prompt: the font count below is 2, not 3.
    ASSERT_EQ(section->MapFont(Font(40)), 2);
    ASSERT_EQ(section->GetLocaleEntry(0x040D), 1);
    __mc_item_flags f1;
    f1.SetFontIndex(1);
    f1.SetLocaleIndex(1);
    __mc_item_flags f1High;
    f1High.SetFontIndex(1);
    f1High.SetLocaleIndex(9); // past the table: the last entry
    f1High.SetSearchHit(true);
    Fill(*section, 1, {u"ab", u"cd", u"ef"});
    for (int line = 0; line < 3; ++line) {
        CMCEntry* entry = section->GetEntry(1, line);
        entry->Item(0).SetFlags(line == 2 ? f1High : f1);
    }
    RecordingPrompt prompt;
    unsigned short letter = 0;
    // At 150 percent, size 20 becomes 30 and size 15 becomes 22.5.
    ASSERT_TRUE(section->AddToPromptText(&prompt, 150, letter, 0, 0, 0).Success());
    // The base font and locale, then font 1 and locale 1 once each.
    EXPECT_EQ(prompt.fontLookups, 3);
    EXPECT_EQ(prompt.localeLookups, 3);
    ASSERT_EQ(prompt.GetFontCount(), 2);
    CFontDescriptor font;
    ASSERT_EQ(prompt.GetFontByIndex(0, font), 1);
    EXPECT_EQ(font.GetSize(), 30);
    ASSERT_EQ(prompt.GetFontByIndex(1, font), 1);
    EXPECT_EQ(font.GetSize(), 23); // 22.5 rounded
    EXPECT_EQ(prompt.TranslateLocale(0), 0x0409);
    EXPECT_EQ(prompt.TranslateLocale(1), 0x040D);
    ASSERT_EQ(prompt.runs.size(), 3u);
    for (const CMCItemArray& run : prompt.runs) {
        EXPECT_EQ(run[0].GetFlags().GetFontIndex(), 1);
        // This includes the last line, whose locale index 9 was brought down to the table's last
        // entry. Its search hit flag is gone as well.
        EXPECT_EQ(run[0].GetFlags().GetLocaleIndex(), 1);
        EXPECT_FALSE(run[0].GetFlags().IsSearchHit());
        EXPECT_EQ(run[1].GetFlags().GetFontIndex(), 0);
    }
}

TEST_F(MCTextSectionPromptTest, SectionWithoutLocalesTakesTheDocumentDefault) {
    auto* bare = new CMCTextSection(&document, ScriptInColumnOne());
    bare->MapFont(Font(20));
    document.AppendSection(bare);
    document.UpdateIndex();
    Fill(*bare, 1, {u"ab"});
    __mc_item_flags flags;
    // There is no locale table to look in, so even index 5 ends up as entry 0, the document's
    // default.
    flags.SetLocaleIndex(5);
    bare->GetEntry(1, 0)->Item(0).SetFlags(flags);
    RecordingPrompt prompt;
    unsigned short letter = 0;
    ASSERT_TRUE(bare->AddToPromptText(&prompt, 100, letter, 0, 0, 0).Success());
    ASSERT_EQ(prompt.GetLocaleCount(), 1);
    EXPECT_EQ(prompt.TranslateLocale(0), document.GetDefaultLocale());
    EXPECT_EQ(prompt.runs[0][0].GetFlags().GetLocaleIndex(), 0);
}

TEST_F(MCTextSectionPromptTest, FailuresAreBugChecks) {
    // A font index outside the table: the earlier lines stay added.
    Fill(*section, 1, {u"ok", u"bad", u"late"});
    __mc_item_flags outside;
    outside.SetFontIndex(7);
    // Only the second item of "bad" is wrong, but the line is not added in part, and "late" is
    // never reached.
    section->GetEntry(1, 1)->Item(1).SetFlags(outside);
    RecordingPrompt prompt;
    unsigned short letter = 0;
    const resultCode result = section->AddToPromptText(&prompt, 100, letter, 0, 0, 0);
    EXPECT_EQ(result.GetCode(), rcBugCheck);
    ASSERT_EQ(prompt.calls.size(), 1u);
    EXPECT_EQ(prompt.calls[0].codes, u"ok");

    // A section without a script column adds nothing.
    CMCTextSection reader(&document);
    RecordingPrompt empty;
    EXPECT_EQ(reader.AddToPromptText(&empty, 100, letter, 0, 0, 0).GetCode(), rcBugCheck);
    EXPECT_TRUE(empty.calls.empty());
}

TEST_F(MCTextSectionPromptTest, BreakSectionsAddOneHardReturn) {
    CMCPageBreakSection page(&document);
    CMCSectionBreakSection cut(&document);
    page.SetSectionNumber(4);
    RecordingPrompt prompt;
    unsigned short letter = 65;
    EXPECT_TRUE(page.AddToPromptText(&prompt, 100, letter, 1, 0, 1).Success());
    EXPECT_TRUE(cut.AddToPromptText(&prompt, 100, letter, 1, 0, 1).Success());
    ASSERT_EQ(prompt.calls.size(), 2u);
    EXPECT_EQ(prompt.calls[0].codes, u"[F100]");
    EXPECT_EQ(prompt.calls[0].section, 4);
    EXPECT_EQ(prompt.calls[0].line, 0);
    EXPECT_EQ(letter, 65);
}
