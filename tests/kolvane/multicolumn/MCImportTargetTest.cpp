/*
 * Replays lists of import calls into the target that CreateImportTarget returns, detaches the
 * finished document and compares its columns, line by line, with literal text. The fixture owns
 * the layout, the field store and the last document, and its helpers turn entries into strings of
 * codes. Many column widths are measured from sample text, so the screen, the font and the
 * ordering mode must be set before a width is asked for, and the layout before the import that
 * uses it. Later tests compare stored line sizes and indexes with ones measured or built afresh,
 * over long, random and overflowing input.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kolvane/FieldStore.h"
#include "kolvane/ImportTarget.h"
#include "kolvane/MCBreakSections.h"
#include "kolvane/MCScriptDraw.h"
#include "kolvane/MCTextSection.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/Presenter.h"
#include "kolvane/TextColourTable.h"
#include "kolvane/UserTextEvent.h"
#include "kolvane/support/ImportCallReplay.h"
#include "kolvane/support/MarkTexts.h"
#include "kolvane/support/MultiColumnDoubles.h"
#include "platform/HostSettings.h"
#include "support/MoreFonts.h"
#include "support/UnicodeManager.h"
#include "tavrel/ClusterBounds.h"
#include "tavrel/Timecode.h"

namespace {

using Op = ImportOp;

// Makes one WriteChar call per UTF-16 unit, so a character past the first plane becomes two calls,
// and control characters such as a carriage return go through unchanged.
std::vector<ImportCall> Chars(const std::u16string& text) {
    std::vector<ImportCall> calls;
    for (char16_t c : text)
        calls.push_back({Op::WriteChar, c});
    return calls;
}

// The left list is taken by value and appended to, so a chain of sums leaves its operands as they
// were and a shared list can be used several times in one chain.
std::vector<ImportCall> operator+(std::vector<ImportCall> a, const std::vector<ImportCall>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Writes the lines as C++ literals that can be compared with, or pasted into, the expected tables.
// Quotes, backslashes and units outside printable ASCII come out as escapes, so zero-width
// characters and marks stay visible in a failure message.
std::string Dump(const std::vector<std::u16string>& lines) {
    std::string out = "{";
    for (const std::u16string& line : lines) {
        out += "u\"";
        for (char16_t c : line) {
            if (c >= 0x20 && c < 0x7F && c != u'"' && c != u'\\') {
                out += static_cast<char>(c);
            } else {
                // An escape is a backslash, a u and four digits, as a unit never exceeds FFFF;
                // with the terminator that makes seven of the eight bytes.
                char buffer[8];
                snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(c));
                out += buffer;
            }
        }
        out += "\",\n";
    }
    return out + "}";
}

// A document imported into the default layout (columns 1, 2, 6 and 7; the script column 6
// double-spaced, 150 wide) unless a test changes the owner's layout first.
class MCImportTargetTest : public ::testing::Test {
protected:
    // Starts each test with the recording screen and bidirectional ordering off. Tests that need a
    // raster screen, another font or the ordering on switch afterwards, before they measure or
    // import.
    void SetUp() override {
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 800, 600});
        StartUnicodeManager(0);
        owner.presenters.CreateDefault(0, 180);
        owner.layout.SetDefaultFont("DejaVu Sans", 12, -1);
    }

    // Replays BeginText(100, 0x0809), the calls, EndText and Complete; keeps the document.
    void Import(const std::vector<ImportCall>& calls, bool endText = true) {
        // The target lives only for this call, while the document outlives it in doc. The scale of
        // 100 passed to BeginText leaves font sizes as written.
        std::unique_ptr<CImportTarget> target(
            CMultiColumnText::CreateImportTarget(&owner, &fields));
        std::vector<ImportCall> all = {{Op::Prepare}, {Op::BeginText, 100, 0x0809}};
        all = all + calls;
        if (endText)
            all.push_back({Op::EndText});
        all.push_back({Op::Complete});
        // A fatal assertion returns from Import alone, not from the test that called it, so the
        // test body then goes on with whatever doc and section held before.
        ASSERT_EQ(ReplayImportCalls(*target, all).GetCode(), rcSuccess);
        // DetachResult hands the document over to the caller. The reset deletes the document of
        // the previous import, which ends the life of the old section pointer and of item
        // references taken from it.
        doc.reset(static_cast<CMultiColumnText*>(target->DetachResult()));
        ASSERT_NE(doc, nullptr);
        section = static_cast<CMCTextSection*>(doc->GetSection(0));
    }
    // The entries of a column as their codes, "-" for a slot without an entry, up to the
    // last non-empty one; empty entries stay empty strings.
    std::vector<std::u16string> Column(int column) {
        std::vector<std::u16string> out;
        const int step = section->GetLineSpacing(column);
        size_t used = 0;
        for (int line = 0; line < section->GetColumn(column)->GetLineCount(); line += step) {
            const CMCEntry* entry = section->GetEntry(column, line);
            out.push_back(entry == nullptr ? u"-" : Codes(entry->GetArray()));
            if (entry != nullptr && !entry->IsEmpty())
                used = out.size();
        }
        out.resize(used);
        return out;
    }
    // Here line is a position in the section, not an index into what Column returns: the second
    // script line is 2 at double spacing. An entry must exist there, as the pointer is used
    // unchecked.
    const CMCItem& ItemAt(int column, int line, int index) {
        return section->GetEntry(column, line)->Item(index);
    }
    // Items carry only an index into the section's locales; the section turns it into the locale
    // identifier.
    WORD LocaleOf(const CMCItem& item) {
        return section->TranslateLocale(item.GetFlags().GetLocaleIndex());
    }
    // The width of a text in the script column's starting state, as the editor measures it.
    int Width(const std::u16string& text) {
        // Measures in a new empty document of the same owner, with the locale that Import uses, so
        // the result follows the owner's current default font. It also depends on the current
        // screen and ordering mode, which is why callers set those first. The document is declared
        // before the drawing object attached to it and so is destroyed after it.
        CMultiColumnText measured(&owner);
        measured.CreateEmpty(nullptr, u"", 0x0809);
        CMCSection* first = measured.GetSection(0);
        // Each unit becomes an item with the flags found at the top of the script column, the
        // state in which imported text starts before any Set call.
        __mc_item_flags state;
        first->GetStateAtTop(first->GetScriptColumn(), state, fields);
        CMCScriptDraw::Items items;
        for (char16_t c : text) {
            CMCItem item(state, static_cast<WCHAR>(c));
            items.Add(item);
        }
        CTextColourTable colours;
        colours.InitDefaultValues(1);
        CMCScriptDraw draw;
        draw.Initialise(colours, measured.GetControlFont(), -1);
        draw.AttachText(&measured);
        __mc_direction_state dir;
        return draw.Editor_CalcDataStringSize(items, 0, dir, 0).cx;
    }

    // Every entry of the script column has the size of its items measured whole, from the
    // direction the column's lines before it leave.
    void ExpectSizesOfWholeLines(int bidi, const std::string& label) {
        // The direction state is declared outside the loop and passed to each measurement in turn,
        // so lines must be measured from the top down; starting in the middle could give a
        // right-to-left line another size.
        CTextColourTable colours;
        colours.InitDefaultValues(1);
        CMCScriptDraw draw;
        draw.Initialise(colours, doc->GetControlFont(), -1);
        draw.AttachText(doc.get());
        __mc_direction_state dir;
        // The document is asked for a base direction only when ordering is on; with it off the
        // base is 0, as in Width.
        const int base = bidi ? doc->GetBaseDirection(6) : 0;
        const int step = section->GetLineSpacing(6);
        for (int line = 0; line < section->GetColumn(6)->GetLineCount(); line += step) {
            const CMCEntry* entry = section->GetEntry(6, line);
            // Missing and empty entries are skipped, and the direction state passes over them
            // unchanged.
            if (entry == nullptr || entry->IsEmpty())
                continue;
            EXPECT_EQ(entry->GetSize(),
                      draw.Editor_CalcDataStringSize(entry->GetArray(), 0, dir, base))
                << label << " line " << line << " bidi " << bidi << "\n"
                << Dump(Column(6));
        }
    }

    // Imports that cost the whole line per piece take minutes.
    void LongLinesAndLongRuns();

    // Members are destroyed from last to first, so the document goes before the fields, the owner
    // and the registry folder that were there when it was made.
    RegistryFolder registry;
    TestOwner owner;
    CFieldStore fields;
    std::unique_ptr<CMultiColumnText> doc;
    // Not owned: it points into doc and changes with each document the tests take over.
    CMCTextSection* section = nullptr;
};

} // namespace

TEST_F(MCImportTargetTest, IsTheRuntimeClassOfTheKind) {
    std::unique_ptr<CImportTarget> target(CMultiColumnText::CreateImportTarget(&owner, &fields));
    EXPECT_STREQ(target->GetRuntimeClass()->m_lpszClassName, "CImpTarget_MultiColumnScript");
    EXPECT_TRUE(target->IsKindOf(RUNTIME_CLASS(CImportTarget)));
}

TEST_F(MCImportTargetTest, NoTextGivesNoDocumentAndAnEmptyTextOneEmptySection) {
    // Without a BeginText call there is no document to detach, even though the field calls and
    // Complete succeed.
    std::unique_ptr<CImportTarget> target(CMultiColumnText::CreateImportTarget(&owner, &fields));
    ASSERT_EQ(ReplayImportCalls(*target,
                                {{Op::Prepare}, {Op::BeginFields}, {Op::EndFields}, {Op::Complete}})
                  .GetCode(),
              rcSuccess);
    EXPECT_EQ(target->DetachResult(), nullptr);

    // An empty list still replays BeginText and EndText, which is enough to make a document with
    // one text section. Its default locale is the one given to BeginText.
    Import({});
    EXPECT_EQ(doc->GetSectionCount(), 1);
    EXPECT_TRUE(doc->GetSection(0)->IsMCTextSection());
    EXPECT_EQ(doc->GetDefaultLocale(), 0x0809);
    for (int column : {1, 2, 6, 7})
        EXPECT_TRUE(Column(column).empty()) << column;
}

TEST_F(MCImportTargetTest, FieldWritesGoIntoTheStore) {
    std::unique_ptr<CImportTarget> target(CMultiColumnText::CreateImportTarget(&owner, &fields));
    // Field 12 is filled in advance so that the DeleteField call has something to remove; the last
    // lookup must then fail.
    fields.SetValue(12, 5);
    // No BeginText is needed for field writes. SetItemBreakState names no field: its value is read
    // back below from field 90.
    ASSERT_EQ(ReplayImportCalls(*target, {{Op::SetItemBreakState, 1},
                                          {Op::FieldInt, 3, 42},
                                          {Op::FieldText, 4, 0, u"slug"},
                                          {Op::FieldGuid, 5, 0x1234},
                                          {Op::FieldBytes, 6, 0, u"\x01\x02\x03"},
                                          {Op::FieldTimecode, 7, 0x01020304},
                                          {Op::DeleteField, 12}})
                  .GetCode(),
              rcSuccess);
    int value = 0;
    EXPECT_TRUE(fields.GetValue(90, value));
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(fields.GetValue(3, value));
    EXPECT_EQ(value, 42);
    StringW text;
    EXPECT_TRUE(fields.GetValue(4, text));
    EXPECT_EQ(std::u16string(text), u"slug");
    GUID guid{};
    EXPECT_TRUE(fields.GetValue(5, guid));
    EXPECT_EQ(guid.Data1, 0x1234u);
    CByteArray bytes;
    EXPECT_TRUE(fields.GetValue(6, bytes));
    EXPECT_EQ(bytes.GetSize(), 3);
    CTimecode timecode;
    EXPECT_TRUE(fields.GetValue(7, timecode));
    EXPECT_EQ(timecode.GetAsDWORD(), 0x01020304u);
    EXPECT_FALSE(fields.GetValue(12, value));

    // Without a store the writes are dropped.
    std::unique_ptr<CImportTarget> bare(CMultiColumnText::CreateImportTarget(&owner, nullptr));
    // With no store at all both calls must still answer success.
    EXPECT_EQ(
        ReplayImportCalls(*bare, {{Op::SetItemBreakState, 1}, {Op::DeleteField, 3}}).GetCode(),
        rcSuccess);
}

TEST_F(MCImportTargetTest, FontsAreScaledByTheTextsScale) {
    // A scale of 150 turns size 20 into 20 * 150 / 100 = 30, while a scale of 0 leaves the size at
    // 20.
    for (const auto& [scale, size] : std::vector<std::pair<int, int>>{{0, 20}, {150, 30}}) {
        std::unique_ptr<CImportTarget> target(
            CMultiColumnText::CreateImportTarget(&owner, &fields));
        ASSERT_EQ(
            ReplayImportCalls(*target, {{Op::BeginText, scale, 0x0809},
                                        {Op::SetFontDescriptor, 0, 0, u"20\n1\nDejaVu Sans\n"},
                                        {Op::WriteChar, u'a'},
                                        {Op::EndText},
                                        {Op::Complete}})
                .GetCode(),
            rcSuccess);
        doc.reset(static_cast<CMultiColumnText*>(target->DetachResult()));
        section = static_cast<CMCTextSection*>(doc->GetSection(0));
        CFontDescriptor font;
        // The item holds a font index, and the scaled size stands in the section's font table, so
        // the check goes through the table.
        ASSERT_TRUE(section->GetFontByIndex(ItemAt(6, 0, 0).GetFlags().GetFontIndex(), font));
        EXPECT_EQ(font.GetSize(), size) << scale;
    }
}

TEST_F(MCImportTargetTest, WordsShareALineWhileTheyFitAndWrapWhole) {
    Import(Chars(u"ab cd"));
    EXPECT_EQ(Column(6), (std::vector<std::u16string>{u"ab cd"}));

    // Only the first word fits: the second starts the next line, one spacing lower.
    owner.layout.SetColumnWidth(6, (Width(u"ab ") + Width(u"ab cd")) / 2);
    Import(Chars(u"ab cd"));
    EXPECT_EQ(Column(6), (std::vector<std::u16string>{u"ab ", u"cd"}));
    EXPECT_EQ(section->GetLineSpacing(6), 2);
    EXPECT_NE(section->GetEntry(6, 2), nullptr);
}

TEST_F(MCImportTargetTest, AWordWiderThanTheColumnIsSplitBetweenItems) {
    // The column holds four letters, so the ten-letter word cannot stay whole. The expected
    // minimum of four lines is the one with x and at least three pieces of the long word.
    owner.layout.SetColumnWidth(6, Width(u"abcd"));
    Import(Chars(u"x abcdefghij y"));
    const std::vector<std::u16string> lines = Column(6);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.front(), u"x ");
    std::u16string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
        joined += lines[i];
        const CMCEntry* entry = section->GetEntry(6, static_cast<int>(i) * 2);
        // A single item may be wider than the column, since it cannot be cut further; with two
        // items or more the stored width must fit. Joining the lines shows that no cut lost or
        // doubled a character.
        EXPECT_TRUE(entry->GetCharCount() < 2 || entry->GetSize().cx <= Width(u"abcd")) << i;
    }
    EXPECT_EQ(joined, u"x abcdefghij y");

    // Items each wider than the column stand alone, one to a line, and the import ends.
    owner.layout.SetColumnWidth(6, 1);
    Import(Chars(u"abc"));
    EXPECT_EQ(Column(6), (std::vector<std::u16string>{u"a", u"b", u"c"}));
}

// A character past the first plane is two items: a word cut to the column never parts them.
TEST_F(MCImportTargetTest, AWordCutToTheColumnKeepsCharactersPastTheFirstPlaneWhole) {
    // Seven pairs of an emoji and a letter make 21 units, so cuts at different widths fall before,
    // after and near surrogate pairs.
    std::u16string word;
    for (int i = 0; i < 7; ++i)
        word += u"\U0001F600a";
    for (int width : {1, Width(u"ab"), Width(u"abcd")}) {
        owner.layout.SetColumnWidth(6, width);
        Import(Chars(word));
        std::u16string joined;
        for (const std::u16string& line : Column(6)) {
            // The check for an empty line must be fatal, because front and back may not be called
            // on an empty string.
            ASSERT_FALSE(line.empty()) << width;
            // A line that began with a low surrogate or ended with a high one would show a pair
            // divided between two lines.
            EXPECT_FALSE(line.front() >= 0xDC00 && line.front() <= 0xDFFF) << width;
            EXPECT_FALSE(line.back() >= 0xD800 && line.back() <= 0xDBFF) << width;
            joined += line;
        }
        EXPECT_EQ(joined, word) << width;
    }
}

TEST_F(MCImportTargetTest, ALongParagraphFillsEveryLineAndTheIndexesFollow) {
    // Three words to a line.
    owner.layout.SetColumnWidth(6, (Width(u"word word word ") + Width(u"word word word word")) / 2);
    std::u16string text;
    for (int i = 0; i < 300; ++i)
        text += u"word ";
    // A copy of the line positions, the heights and the two totals, so that the values the import
    // left can be compared as a whole with those of a rebuild.
    struct Index {
        std::vector<std::pair<int, int>> lines; // position and height of each
        int sectionHeight = 0;
        int documentHeight = 0;
        bool operator==(const Index&) const = default;
    };
    auto index = [&] {
        Index out;
        for (int line = 0; line < section->GetLineCount(); ++line)
            out.lines.emplace_back(section->GetLinePos(line), section->GetLineHeight(line));
        out.sectionHeight = section->GetEditorHeight();
        out.documentHeight = doc->GetTotalHeight();
        return out;
    };
    // In the second pass the document is detached straight after EndText, so the indexes must
    // already be right then and cannot depend on Complete.
    for (bool complete : {true, false}) {
        std::unique_ptr<CImportTarget> target(
            CMultiColumnText::CreateImportTarget(&owner, &fields));
        std::vector<ImportCall> calls =
            std::vector<ImportCall>{{Op::Prepare}, {Op::BeginText, 100, 0x0809}} + Chars(text);
        calls.push_back({Op::EndText});
        if (complete)
            calls.push_back({Op::Complete});
        ASSERT_EQ(ReplayImportCalls(*target, calls).GetCode(), rcSuccess);
        doc.reset(static_cast<CMultiColumnText*>(target->DetachResult()));
        section = static_cast<CMCTextSection*>(doc->GetSection(0));
        EXPECT_EQ(Column(6), std::vector<std::u16string>(100, u"word word word ")) << complete;

        // The indexes are those a fresh build gives, with or without Complete.
        const Index imported = index();
        // The 100 script entries at a spacing of 2 cover 200 section lines. The last entry stands
        // at 99 * 2 = 198, which is why that line must have a height.
        EXPECT_EQ(imported.lines.size(), 200u) << complete;
        EXPECT_GT(imported.lines.back().first, imported.lines.front().first) << complete;
        EXPECT_GT(imported.lines[198].second, 0) << complete;
        // The document has a single section, so its total height is the height of that section.
        EXPECT_EQ(imported.documentHeight, imported.sectionHeight) << complete;
        // Rebuilds the indexes from the entries; if the import had left one out of date, the
        // second copy would differ from the first.
        section->UpdateIndex();
        EXPECT_EQ(index(), imported) << complete;
    }
}

namespace {

std::u16string Repeat(const std::u16string& piece, int times) {
    std::u16string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

} // namespace

// Runs of zero-width breaks, words, long words and groups of every shape: the lines these
// imports have always given.
TEST_F(MCImportTargetTest, RunsOfBreaksWordsAndGroupsKeepTheirLines) {
    // The width is measured while ordering is still off and then kept for both modes, so both
    // passes wrap in the same column.
    owner.layout.SetColumnWidth(6, Width(u"xxxxxxx"));
    const std::u16string x40(40, u'x');
    CUserTextEvent user;
    // The text of an event call is the unit F306 followed by the data the event object gives; the
    // column's codes show it as [F306] alone.
    std::u16string event(1, u'\xF306');
    event += static_cast<const WCHAR*>(user.GetData());
    struct Case {
        const char* name;
        // Replayed through Import when there is no format string. The counts can be checked by
        // hand: forty letters at seven a line give five full lines and one of five, with or
        // without zero-width breaks between them. In the mixed case the marker's line takes two of
        // the forty, five full lines take 35 and the last three share a line with what follows.
        std::vector<ImportCall> calls;
        // When set, this text goes to WriteScriptFormatString instead. A group that F300 opens and
        // nothing closes takes the rest of the string, so just [F300] shows in the column; a
        // second F300 closes the group, and the letters after it wrap as ordinary text.
        const char16_t* formatString;
        // Expected entries in the notation of Column, where units such as F300 stand in brackets.
        // Thirty zero-width breaks and two letters share one line, as the breaks take no room.
        std::vector<std::u16string> lines;
    } cases[] = {
        {"zero-width breaks",
         Chars(Repeat(u"x\u200B", 40)),
         nullptr,
         {u"x\u200Bx\u200Bx\u200Bx\u200Bx\u200Bx\u200Bx\u200B",
          u"x\u200Bx\u200Bx\u200Bx\u200Bx\u200Bx\u200Bx\u200B",
          u"x\u200Bx\u200Bx\u200Bx\u200Bx\u200Bx\u200Bx\u200B",
          u"x\u200Bx\u200Bx\u200Bx\u200Bx\u200Bx\u200Bx\u200B",
          u"x\u200Bx\u200Bx\u200Bx\u200Bx\u200Bx\u200Bx\u200B",
          u"x\u200Bx\u200Bx\u200Bx\u200Bx\u200B"}},
        {"words", Chars(Repeat(u"word ", 20)), nullptr, {u"word ", u"word ", u"word ", u"word ",
                                                         u"word ", u"word ", u"word ", u"word ",
                                                         u"word ", u"word ", u"word ", u"word ",
                                                         u"word ", u"word ", u"word ", u"word ",
                                                         u"word ", u"word ", u"word ", u"word "}},
        {"a long word",
         Chars(x40),
         nullptr,
         {u"xxxxxxx", u"xxxxxxx", u"xxxxxxx", u"xxxxxxx", u"xxxxxxx", u"xxxxx"}},
        {"codes among the letters",
         Chars(u"ab\uF001cd\uF300ef\uF304" + x40 + u" z"),
         nullptr,
         {u"ab[F001]cd[F300]ef", u"[F304]", u"xxxxxxx", u"xxxxxxx", u"xxxxxxx", u"xxxxxxx",
          u"xxxxxxx", u"xxxxx z"}},
        {"mixed",
         Chars(Repeat(u"ab\u200Bc ", 6)) +
             std::vector<ImportCall>{{Op::SetBold, 1}, {Op::WriteMarker}} +
             Chars(u"mm" + x40 + u"\u200Bmm-m") +
             std::vector<ImportCall>{{Op::WritePresenterName, 0, 0, u"Ann"},
                                     {Op::WriteEvent, 0, 0, event},
                                     {Op::SetBold, 0},
                                     {Op::WriteHardReturn}} +
             Chars(Repeat(u"\u200B", 30) + u"zz"),
         nullptr,
         {u"ab\u200Bc ab\u200B", u"c ab\u200Bc ", u"ab\u200Bc ab\u200B", u"c ab\u200Bc ",
          u"[F101]mmxx", u"xxxxxxx", u"xxxxxxx", u"xxxxxxx", u"xxxxxxx", u"xxxxxxx",
          u"xxx\u200Bmm-m", u"[F300]", u"[F306][F100]",
          u"\u200B\u200B\u200B\u200B\u200B\u200B\u200B\u200B\u200B\u200B\u200B\u200B\u200B\u200B"
          u"\u200B\u200B\u200B\u200B\u200B\u200B\u200B\u200B\u200B\u200B\u200B\u200B\u200B\u200B"
          u"\u200B\u200Bzz"}},
        {"a presenter group opened, a code, a long run",
         {},
         u"\uF300\uF001xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
         {u"[F300]"}},
        {"a presenter group closed by its own code",
         {},
         u"\uF300A\uF200X\uF300xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
         {u"[F300]", u"xxxxxxx", u"xxxxxxx", u"xxxxxxx", u"xxxxxxx", u"xxxxxxx", u"xxxxx"}},
    };
    // With bidirectional ordering on, these lines hold nothing it reorders.
    for (int bidi : {0, 1})
        for (const Case& c : cases) {
            // The mode is set anew for each case and before its import, as the lines are measured
            // while the import runs.
            StartUnicodeManager(bidi);
            if (c.formatString != nullptr) {
                // Import replays only call lists, so the format string is written to the target
                // directly, between the same BeginText and EndText.
                std::unique_ptr<CImportTarget> target(
                    CMultiColumnText::CreateImportTarget(&owner, &fields));
                ASSERT_TRUE(target->BeginText(100, 0x0809).Success());
                ASSERT_TRUE(target->WriteScriptFormatString(c.formatString).Success());
                ASSERT_TRUE(target->EndText().Success());
                ASSERT_TRUE(target->Complete().Success());
                doc.reset(static_cast<CMultiColumnText*>(target->DetachResult()));
                section = static_cast<CMCTextSection*>(doc->GetSection(0));
            } else {
                Import(c.calls);
            }
            const std::vector<std::u16string> lines = Column(6);
            EXPECT_EQ(lines, c.lines) << c.name << (bidi ? " (bidi)" : "") << "\n" << Dump(lines);
        }
}

// With bidirectional ordering on, lines that mix directions are measured as ordered; those
// that do not, as they stand: the lines these imports have always given.
TEST_F(MCImportTargetTest, MixedDirectionRunsKeepTheirLines) {
    // Ordering is switched on before the width is measured, so the column and the imported lines
    // are measured in the same mode.
    StartUnicodeManager(1);
    owner.layout.SetColumnWidth(6, Width(u"xxxxxxx"));
    const std::u16string x20(20, u'x');
    // The second case has 12 Hebrew and 24 Latin letters, each followed by a break: 36 letters at
    // seven a line give five full lines and one letter over. In the third the twenty letters at
    // the end are cut into 7, 7 and 6.
    const struct {
        std::u16string text;
        std::vector<std::u16string> lines;
    } cases[] = {
        {Repeat(u"ab \u05D0\u05D1 ", 6), std::vector<std::u16string>(6, u"ab \u05D0\u05D1 ")},
        {Repeat(u"\u05D0\u200Bx\u200B", 12) + Repeat(u"x\u200B", 12),
         {u"\u05D0\u200Bx\u200B\u05D0\u200Bx\u200B\u05D0\u200Bx\u200B\u05D0\u200B",
          u"x\u200B\u05D0\u200Bx\u200B\u05D0\u200Bx\u200B\u05D0\u200Bx\u200B",
          u"\u05D0\u200Bx\u200B\u05D0\u200Bx\u200B\u05D0\u200Bx\u200B\u05D0\u200B",
          u"x\u200B\u05D0\u200Bx\u200Bx\u200Bx\u200Bx\u200Bx\u200B",
          u"x\u200Bx\u200Bx\u200Bx\u200Bx\u200Bx\u200Bx\u200B", u"x\u200B"}},
        {u"\u0627\u0644 " + Repeat(u"word ", 6) + u"(1) \u05D0\u0301 " + x20,
         {u"\u0627\u0644 word ", u"word ", u"word ", u"word ", u"word ", u"word ",
          u"(1) \u05D0\u0301 ", u"xxxxxxx", u"xxxxxxx", u"xxxxxx"}},
    };
    for (const auto& c : cases) {
        Import(Chars(c.text));
        const std::vector<std::u16string> lines = Column(6);
        EXPECT_EQ(lines, c.lines) << Dump(lines);
    }
}

// A line that never fills takes each piece at the cost of the piece, not of the line; a
// run of thousands of letters fills line after line.
TEST_F(MCImportTargetTest, LongLinesAndLongRunsTakeEachPieceAtItsOwnCost) {
    // The starting width is kept here because the function called below leaves the column only
    // seven letters wide; without the reset in the loop the second pass would take that as its
    // normal width.
    const int width = owner.layout.GetWidth(6);
    for (int bidi : {0, 1}) {
        SCOPED_TRACE(bidi);
        StartUnicodeManager(bidi);
        owner.layout.SetColumnWidth(6, width);
        LongLinesAndLongRuns();
    }
}

// Runs its cases one after another on the same layout, so each group first sets the width or wrap
// count it needs. The checks compare lines only; a cost that grows with the line shows up as
// running time.
void MCImportTargetTest::LongLinesAndLongRuns() {
    const int width = owner.layout.GetWidth(6);
    const std::u16string breaks(20000, u'\u200B');
    // Zero-width breaks alone, after one right-to-left letter or Arabic-Indic digit, and
    // each followed by a direction mark, a joiner or a word joiner.
    for (const std::u16string& text :
         {breaks, u"\u05D0" + breaks, u"\u0661" + breaks, Repeat(u"\u200B\u200F", 10000),
          Repeat(u"\u200B\u200E", 10000), Repeat(u"\u200B\u200D", 10000),
          Repeat(u"\u200B\u2060", 10000)}) {
        // The breaks and the marks after them have no width, so the line never fills and each text
        // of some 20000 units must come back as one single entry.
        Import(Chars(text));
        EXPECT_EQ(Column(6), std::vector<std::u16string>{text});
    }

    // Runs cut line by line: right-to-left letters without a break, and separated by tabs;
    // a long word in a column that wraps at 40 characters.
    for (const std::u16string& text :
         {std::u16string(20000, u'\u05D0'), Repeat(u"\u05D0\t", 10000)}) {
        Import(Chars(text));
        const std::vector<std::u16string> lines = Column(6);
        std::u16string joined;
        for (const std::u16string& line : lines)
            joined += line;
        // Where the cuts fall is left open here. Over a hundred lines show that the run was cut,
        // and the equal length that nothing was dropped or written twice.
        EXPECT_GT(lines.size(), 100u);
        EXPECT_EQ(joined.size(), text.size());
    }
    owner.layout.SetWrapCharCount(6, 40);
    // 20000 letters at 40 a line give exactly 500 full lines.
    Import(Chars(std::u16string(20000, u'x')));
    EXPECT_EQ(Column(6), std::vector<std::u16string>(500, std::u16string(40, u'x')));
    // The wrap count must not stay at 40, or the next case could not keep its 20000 units on one
    // line.
    owner.layout.SetWrapCharCount(6, 0);
    owner.layout.SetColumnWidth(6, width);

    // Wide enough for 4000 words, so each word is joined to a line that keeps growing and never
    // wraps.
    owner.layout.SetColumnWidth(6, 10000000);
    const std::u16string words = Repeat(u"word ", 4000);
    Import(Chars(words));
    EXPECT_EQ(Column(6), std::vector<std::u16string>{words});

    owner.layout.SetColumnWidth(6, Width(u"xxxxxxx"));
    std::unique_ptr<CImportTarget> target(CMultiColumnText::CreateImportTarget(&owner, &fields));
    ASSERT_TRUE(target->BeginText(100, 0x0809).Success());
    // The group between the two F300 codes shows only as [F300] on a line of its own. The 3003
    // letters after it make 429 * 7, that is 429 full lines with no rest.
    ASSERT_TRUE(target
                    ->WriteScriptFormatString(
                        (u"\uF300A\uF200X\uF300" + std::u16string(3003, u'x')).c_str())
                    .Success());
    ASSERT_TRUE(target->EndText().Success());
    ASSERT_TRUE(target->Complete().Success());
    doc.reset(static_cast<CMultiColumnText*>(target->DetachResult()));
    section = static_cast<CMCTextSection*>(doc->GetSection(0));
    std::vector<std::u16string> lines{u"[F300]"};
    lines.insert(lines.end(), 429, u"xxxxxxx");
    EXPECT_EQ(Column(6), lines);
}

TEST_F(MCImportTargetTest, CarriageReturnEndsTheLine) {
    // A carriage return sent as a character and a WriteHardReturn call both leave the code F100,
    // which stays at the end of the line it closes.
    Import(Chars(u"ab\rcd") + std::vector<ImportCall>{{Op::WriteHardReturn}} + Chars(u"e"));
    EXPECT_EQ(Column(6), (std::vector<std::u16string>{u"ab[F100]", u"cd[F100]", u"e"}));
}

TEST_F(MCImportTargetTest, CharactersChooseTheLocaleOfTheirScript) {
    Import(Chars(u"\u05D0 ,.\u0627[1\u05D1a"));
    const struct {
        // Used only in failure messages: the walk below keeps its own counter, so the rows must
        // name every character of the text, in order and without gaps.
        int index;
        WORD locale;
    } cases[] = {
        {0, 1037}, // Hebrew letter
        {1, 1037}, // space keeps it
        {2, 1037}, // comma
        {3, 1037}, // full stop
        {4, 1025}, // Arabic letter
        {5, 2057}, // a sign between the alphabets counts as Latin
        {6, 2057}, // digit
        {7, 1037}, {8, 2057},
    };
    // The lines are joined first because the test does not fix where they break. The fatal
    // comparison also makes sure that the walk below finds all nine characters.
    std::u16string all;
    for (const std::u16string& line : Column(6))
        all += line;
    ASSERT_EQ(all, u"\u05D0 ,.\u0627[1\u05D1a");
    int line = 0;
    int index = 0;
    for (const auto& c : cases) {
        while (index >= section->GetEntry(6, line)->GetCharCount()) {
            index -= section->GetEntry(6, line)->GetCharCount();
            line += 2;
        }
        EXPECT_EQ(LocaleOf(ItemAt(6, line, index)), c.locale) << c.index;
        ++index;
    }
}

TEST_F(MCImportTargetTest, PresenterNameStandsOnItsOwnLineAndImposesLockedAttributes) {
    auto* anna = new CPresenter;
    anna->SetName(u"Anna");
    // The value 0x30 is 3 in the bits from the fourth up, which is the colour read back below.
    anna->SetAttributeBits(0x01 | 0x30); // bold, colour 3
    anna->SetFont(CFontDescriptor(u"16\n1\nDejaVu Serif\n"));
    owner.presenters.AddPresenter(anna);
    // Bold and colour are locked; italic and the font are not, so the test sees both sides of the
    // rule.
    owner.presenters.SetLocks(CPresLocks{presLockBold | presLockColour});

    // Bold off, colour 5 and italic on come after the second name, so they meet the locks that the
    // name has just put in force.
    Import(std::vector<ImportCall>{{Op::WritePresenterName, 0, 0, u"Anna"}} + Chars(u"ab ") +
           std::vector<ImportCall>{{Op::WritePresenterName, 0, 0, u"anna"},
                                   {Op::SetBold, 0},
                                   {Op::SetColour, 5},
                                   {Op::SetItalic, 1}} +
           Chars(u"cd"));
    EXPECT_EQ(Column(6), (std::vector<std::u16string>{u"[F300]ab ", u"[F300]cd"}));
    // The name keeps the state before it; the text after it has the presenter's locked
    // attributes, which Set calls no longer change, and the unlocked ones as set.
    EXPECT_FALSE(ItemAt(6, 0, 0).GetFlags().IsBold());
    EXPECT_EQ(std::u16string(ItemAt(6, 0, 0).GetString()), u"\xF300"
                                                           u"Anna");
    const __mc_item_flags after = ItemAt(6, 2, 1).GetFlags();
    EXPECT_TRUE(after.IsBold());
    EXPECT_EQ(after.GetColour(), 3);
    EXPECT_TRUE(after.IsItalic());
    // The presenter's font enters the table even though fonts are not locked.
    CFontDescriptor font;
    bool found = false;
    for (int i = 0; i < section->GetFontCount(); ++i)
        found = found || (section->GetFontByIndex(i, font) && font.GetSize() == 16);
    EXPECT_TRUE(found);

    // A name the table does not know, with no default either: written, state unchanged.
    owner.presenters = CPresenterTable();
    owner.presenters.SetLocks(CPresLocks{0});
    Import(std::vector<ImportCall>{{Op::SetBold, 1}, {Op::WritePresenterName, 0, 0, u"Nobody"}} +
           Chars(u"x"));
    EXPECT_EQ(Column(6), (std::vector<std::u16string>{u"[F300]x"}));
    // Bold was set before the name and must still hold after it, as an unknown name changes no
    // attribute.
    EXPECT_TRUE(ItemAt(6, 0, 1).GetFlags().IsBold());
}

TEST_F(MCImportTargetTest, ColumnsAreChosenByEnabledColumns) {
    // Enabled: 1, 2, 6 (script) and 7.
    const struct {
        Op op;
        // A relative number counts from the script column among the enabled ones: -1 is column 2,
        // 1 is column 7 and 0 is the script column itself. An index counts the enabled columns
        // from 0, so 3 is column 7. Numbers past either end change nothing, and here the script
        // column stays current.
        int n;
        int column;
    } cases[] = {
        {Op::SetColumnRelative, -1, 2}, {Op::SetColumnRelative, -2, 1},
        {Op::SetColumnRelative, -3, 6}, {Op::SetColumnRelative, 1, 7},
        {Op::SetColumnRelative, 2, 6},  {Op::SetColumnRelative, 0, 6},
        {Op::SetColumnIndex, 0, 1},     {Op::SetColumnIndex, 3, 7},
        {Op::SetColumnIndex, 4, 6},     {Op::SetColumnIndex, -1, 6},
    };
    for (const auto& c : cases) {
        Import(Chars(u"s") + std::vector<ImportCall>{{c.op, c.n}} + Chars(u"x"));
        // Collects the digit of each column whose last entry holds the x, so the comparison also
        // fails if the x went into two columns or none.
        std::u16string where;
        for (int column : {1, 2, 6, 7})
            if (!Column(column).empty() && Column(column).back().find(u'x') != std::u16string::npos)
                where += static_cast<char16_t>(u'0' + column);
        EXPECT_EQ(where, std::u16string(1, static_cast<char16_t>(u'0' + c.column))) << c.n;
    }
    // An edge reached first leaves the column that was current.
    Import(std::vector<ImportCall>{{Op::SetColumnRelative, 1}, {Op::SetColumnRelative, -3}} +
           Chars(u"x"));
    EXPECT_EQ(Column(7), (std::vector<std::u16string>{u"x"}));
}

TEST_F(MCImportTargetTest, AlignColumnsMovesEveryColumnToTheDeepestLine) {
    // With columns 1 and 7 off, only 2 and 6 are left to align, and a relative -1 still means
    // column 2.
    owner.layout.EnableColumn(1, 0);
    owner.layout.EnableColumn(7, 0);
    // Two returns at a spacing of 40 bring column 2 to 80, and three at 32 bring column 6 to 96,
    // the deepest. Column 2 can stand only at multiples of 40, so it goes to the first one not
    // above 96, which is 120.
    owner.layout.SetLineSpacing(2, 40);
    owner.layout.SetLineSpacing(6, 32);
    const std::vector<ImportCall> ret = {{Op::WriteHardReturn}};
    Import(std::vector<ImportCall>{{Op::SetColumnRelative, -1}} + Chars(u"a") + ret + ret +
           Chars(u"b") + std::vector<ImportCall>{{Op::SetColumnRelative, 0}} + ret + ret + ret +
           std::vector<ImportCall>{{Op::AlignColumns}} + Chars(u"y") +
           std::vector<ImportCall>{{Op::SetColumnRelative, -1}} + Chars(u"x"));
    // Column 2 was at 80 (spacing 40): now at 120, its last line closed with a return.
    EXPECT_EQ(Codes(section->GetEntry(2, 80)->GetArray()), u"b[F100]");
    // Must be fatal, since the next line reads through the entry.
    ASSERT_NE(section->GetEntry(2, 120), nullptr);
    EXPECT_EQ(Codes(section->GetEntry(2, 120)->GetArray()), u"x");
    // Column 6 was at 96 (spacing 32) and stays; its line above already had a return.
    EXPECT_EQ(Codes(section->GetEntry(6, 64)->GetArray()), u"[F100]");
    EXPECT_EQ(Codes(section->GetEntry(6, 96)->GetArray()), u"y");
}

TEST_F(MCImportTargetTest, MarkersAndEventsArePlacedAsRunsOfTheirOwn) {
    CUserTextEvent user;
    std::u16string event(1, u'\xF306');
    event += static_cast<const WCHAR*>(user.GetData());
    // The bitmap, the page break and the background colour are accepted but leave nothing in the
    // column, and the page break does not start a second section.
    Import(Chars(u"ab") + std::vector<ImportCall>{{Op::WriteMarker}} + Chars(u"cd") +
           std::vector<ImportCall>{{Op::WriteEvent, 0, 0, event},
                                   {Op::WriteBitmap},
                                   {Op::WritePageBreak},
                                   {Op::SetBGColour, 3}} +
           Chars(u"e"));
    // The marker begins a new line; the event shares the line.
    EXPECT_EQ(Column(6), (std::vector<std::u16string>{u"ab", u"[F101]cd[F306]e"}));
    EXPECT_EQ(doc->GetSectionCount(), 1);
}

TEST_F(MCImportTargetTest, CompleteWithoutEndTextKeepsThePendingWord) {
    // No space or return follows the last word, so it is still waiting when the calls end;
    // Complete has to put it on the line when EndText has not done so.
    Import(Chars(u"ab cd"), false);
    EXPECT_EQ(Column(6), (std::vector<std::u16string>{u"ab cd"}));
}

TEST_F(MCImportTargetTest, TextCallsWithoutADocumentChangeNothingAndAnswerABugCheck) {
    std::unique_ptr<CImportTarget> target(CMultiColumnText::CreateImportTarget(&owner, &fields));
    for (Op op : {Op::EndText, Op::SetBold, Op::SetUnderline, Op::SetItalic, Op::SetInverse,
                  Op::SetNotPrompted, Op::SetNotCaptioned, Op::SetLocale, Op::SetFontDescriptor,
                  Op::SetColour, Op::WriteChar, Op::WriteHardReturn, Op::WriteMarker,
                  Op::WritePresenterName, Op::SetColumnRelative, Op::SetColumnIndex}) {
        // One set of arguments serves all the calls: the number for those that take one, the font
        // descriptor text for those that read text. The same target is used throughout, so a
        // refused call must not alter the answer to the next.
        const resultCode r = ReplayImportCalls(*target, {{op, 1, 0, u"20\n1\nArial\n"}});
        EXPECT_EQ(r.GetCode(), rcBugCheck) << static_cast<int>(op);
    }
    std::u16string event(1, u'\xF306');
    // Tried apart from the loop because its text has to start with an event code.
    EXPECT_EQ(ReplayImportCalls(*target, {{Op::WriteEvent, 0, 0, event}}).GetCode(), rcBugCheck);
    // These two are the exception: with no document they have nothing to do and still answer
    // success.
    EXPECT_EQ(ReplayImportCalls(*target, {{Op::AlignColumns}, {Op::Complete}}).GetCode(),
              rcSuccess);
    EXPECT_EQ(target->DetachResult(), nullptr);
}

TEST_F(MCImportTargetTest, ASecondTextAndAnUndetachedDocumentLeaveNothingBehind) {
    // The sanitizer's leak check sees what would be left.
    std::unique_ptr<CImportTarget> target(CMultiColumnText::CreateImportTarget(&owner, nullptr));
    // The second BeginText comes while the first text has a word waiting and no EndText, and the
    // result is never detached, so the target has to free both documents itself.
    ASSERT_EQ(ReplayImportCalls(*target, std::vector<ImportCall>{{Op::BeginText, 100, 0}} +
                                             Chars(u"first words") +
                                             std::vector<ImportCall>{{Op::BeginText, 100, 0}} +
                                             Chars(u"second"))
                  .GetCode(),
              rcSuccess);
    target.reset();

    target.reset(CMultiColumnText::CreateImportTarget(&owner, &fields));
    ASSERT_EQ(ReplayImportCalls(
                  *target, std::vector<ImportCall>{{Op::BeginText, 100, 0}} + Chars(u"one") +
                               std::vector<ImportCall>{{Op::BeginText, 100, 0}} + Chars(u"two") +
                               std::vector<ImportCall>{{Op::EndText}, {Op::Complete}})
                  .GetCode(),
              rcSuccess);
    doc.reset(static_cast<CMultiColumnText*>(target->DetachResult()));
    section = static_cast<CMCTextSection*>(doc->GetSection(0));
    // Only the second text may remain; nothing of the first, not even its waiting word, may run
    // into it.
    EXPECT_EQ(Column(6), (std::vector<std::u16string>{u"two"}));
}

TEST_F(MCImportTargetTest, AnExportReplayedIntoTheTargetGivesTheSameScriptText) {
    owner.layout.SetColumnWidth(6, Width(u"several words"));
    Import(Chars(u"Several words that wrap over more than one line.\rNext paragraph here.") +
           std::vector<ImportCall>{{Op::SetColumnRelative, -1}} + Chars(u"camera two"));
    // Goes through all lines and skips those without an entry, so it needs no line spacing. Each
    // entry appends its text to the same string: wrapped lines join without a break, and a return
    // gives a carriage return and a line feed.
    auto scriptText = [](CMultiColumnText& text, int column) {
        StringW all;
        CMCSection* first = text.GetSection(0);
        for (int line = 0; line < first->GetLineCount(); ++line)
            if (const CMCEntry* entry = first->GetEntry(column, line))
                entry->GetAsSimpleString(all, 1);
        return std::u16string(all);
    };
    const std::u16string script = scriptText(*doc, 6);
    ASSERT_EQ(script, u"Several words that wrap over more than one line.\r\nNext paragraph here.");
    // Makes sure that the paragraphs really wrapped, as otherwise the export would not show that
    // soft line ends are kept out of the text.
    ASSERT_GT(Column(6).size(), 3u);

    // The same document is exported once as a whole and once per column, and both lists of calls
    // must rebuild the script text.
    for (int perColumn : {0, 1}) {
        ImportCallRecorder recorder;
        recorder.multiColumn = perColumn;
        recorder.dataPerColumn = perColumn;
        ASSERT_EQ(doc->ExportToFilter(&recorder, fields, nullptr).GetCode(), rcSuccess);
        std::unique_ptr<CImportTarget> target(
            CMultiColumnText::CreateImportTarget(&owner, &fields));
        // The calls that begin and end the text are added here around the recorded ones.
        std::vector<ImportCall> all = {{Op::BeginText, 100, 0x0809}};
        all = all + recorder.calls + std::vector<ImportCall>{{Op::EndText}, {Op::Complete}};
        ASSERT_EQ(ReplayImportCalls(*target, all).GetCode(), rcSuccess);
        std::unique_ptr<CMultiColumnText> back(
            static_cast<CMultiColumnText*>(target->DetachResult()));
        // Lines left empty come back as returns; the text itself is the same.
        std::u16string text = scriptText(*back, 6);
        // The length is tested first because the subtraction is unsigned and would wrap round on a
        // shorter string.
        while (text.size() >= 2 && text.compare(text.size() - 2, 2, u"\r\n") == 0)
            text.resize(text.size() - 2);
        EXPECT_EQ(text, script) << perColumn;
        if (perColumn) {
            // Only the first ten characters are compared, so returns that follow the text in this
            // column do not matter.
            EXPECT_EQ(scriptText(*back, 2).substr(0, 10), u"camera two");
        }
    }
}

// Every entry an import stores in the script column has the size of its items measured
// whole from the direction the column's lines before it leave, with the ordering on and
// off: joining items to a line measures only what the join can change.
TEST_F(MCImportTargetTest, StoredSizesAreThoseOfTheLinesMeasuredWhole) {
    static const char16_t kAlphabet[] =
        u"abcxyz \u05D0\u05D1\u05D2 \u0627\u0628\u0639\u0645 0123\u0661\u0662 \u0301\u05B7"
        u"\u064E\u200E\u200F\u200B\u200B\u200C\u200D\u2060()-,.";
    // The fixed seed makes the generator repeat its sequence, so the round in a failure message
    // can be run again. The lengths come from a standard distribution, whose results may differ
    // between library implementations.
    std::mt19937 random(94);
    for (int round = 0; round < 400; ++round) {
        // The first 200 rounds run on the recording screen and the rest on the raster one.
        // Ordering alternates with the round number, so both modes are tried on both screens.
        if (round == 200)
            SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 800, 600});
        const int bidi = round % 2;
        StartUnicodeManager(bidi);
        // Widths run from 40 to 339, from columns that cut words to ones that hold many.
        owner.layout.SetColumnWidth(6, 40 + static_cast<int>(random() % 300));
        std::vector<ImportCall> calls;
        const int length = std::uniform_int_distribution<int>(1, 60)(random);
        for (int i = 0; i < length; ++i) {
            // Changes of bold fall at random places, also inside words, so the items of one word
            // may differ in their attributes.
            if (random() % 8 == 0)
                calls.push_back({Op::SetBold, static_cast<int>(random() % 2)});
            // The array ends with a terminator that must not be drawn, hence the minus one. The
            // space and the zero-width break stand in it more than once and so come up more often.
            calls.push_back({Op::WriteChar, kAlphabet[random() % (std::size(kAlphabet) - 1)]});
        }
        Import(calls);
        ExpectSizesOfWholeLines(bidi, "round " + std::to_string(round));
    }
}

// Marks another face holds, seated on their bases as drawing seats them: a keycap on an
// Arabic letter that the system's own shaper gives its presentation form, enclosing marks
// after a joiner on the space before it. Every stored line measures as the line whole, and
// none but a line of one cluster is wider than the column, with the ordering off and on.
TEST_F(MCImportTargetTest, MarksFromAnotherFaceAreMeasuredOnTheirBases) {
    MoreFonts more = MoreMarkFaces();
    // The screen and the font are set before the loops, so all texts are wrapped and measured with
    // them.
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 800, 600});
    owner.layout.SetDefaultFont("Arial", 12, -1);
    for (const std::u16string& text : MarksFromAnotherFaceTexts())
        for (int bidi : {0, 1})
            for (int width : {20, 100}) {
                StartUnicodeManager(bidi);
                owner.layout.SetColumnWidth(6, width);
                Import(Chars(text));
                const std::string label = Dump({text}) + " width " + std::to_string(width);
                const int step = section->GetLineSpacing(6);
                for (int line = 0; line < section->GetColumn(6)->GetLineCount(); line += step) {
                    const CMCEntry* entry = section->GetEntry(6, line);
                    if (entry == nullptr)
                        continue;
                    // Clusters are found in plain UTF-16 text, so the units of the entry's items
                    // are put together again first.
                    std::u16string units;
                    for (const CMCItem& item : entry->GetArray())
                        units += static_cast<char16_t>(item.GetChar());
                    CClusterBounds clusters;
                    clusters.Read(units.data(), static_cast<int>(units.size()));
                    // A line wider than the column passes only if the first cluster ends where the
                    // line ends, as a cluster cannot be cut to fit.
                    EXPECT_TRUE(entry->GetSize().cx <= width ||
                                clusters.BoundAfter(0) == static_cast<int>(units.size()))
                        << label << " line " << line;
                }
                ExpectSizesOfWholeLines(bidi, label);
            }
}

// A word whose width passes the end of the int range, in the largest font, does not fit
// after a word on a line: the join's sum stops at the end of the range.
TEST_F(MCImportTargetTest, AJoinPastTheEndOfTheRangeDoesNotFit) {
    owner.layout.SetDefaultFont("DejaVu Sans", 4096, -1);
    owner.layout.SetColumnWidth(6, 100000);
    // The sum passes 2147483647 as soon as each of the 1100000 letters is wider than about 1952
    // units, which the letter m is at size 4096.
    const std::u16string text = u"a " + std::u16string(1100000, u'm');
    for (int bidi : {0, 1}) {
        StartUnicodeManager(bidi);
        Import(Chars(text));
        const std::vector<std::u16string> lines = Column(6);
        ASSERT_GT(lines.size(), 1u) << bidi;
        // A sum that wrapped round would look small or negative, and the long word would seem to
        // fit after the first one.
        EXPECT_EQ(lines.front(), u"a ") << bidi;
        const int step = section->GetLineSpacing(6);
        for (int line = 0; line < section->GetColumn(6)->GetLineCount(); line += step) {
            const CMCEntry* entry = section->GetEntry(6, line);
            // The pieces of the cut word are checked as well: a negative width would mean that a
            // stored size had passed the end of the range.
            ASSERT_TRUE(entry == nullptr || entry->GetSize().cx >= 0) << bidi << " line " << line;
        }
    }
}
