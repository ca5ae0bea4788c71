/*
 * Checks what a multi-column script document yields from its entries: caption and clip fields,
 * closed-caption pieces, search hit marks, padded text, word lists and script tokens. The tests
 * fill slots addressed by section, column and line through a script builder, sometimes edit an
 * entry's items directly, then call the document and compare the result as UTF-16 text. Field
 * values take a longer path: the document calculates them into a recording sink, which is then
 * read by field number. Several calls move a cursor or counter passed by reference, so the steps
 * in those tests depend on their order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kolvane/AudioClipTextEvent.h"
#include "kolvane/FieldStore.h"
#include "kolvane/MCTextSection.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/support/MCScriptBuilder.h"
#include "kolvane/support/RecordingFieldSink.h"
#include "support/RegistryFolder.h"

namespace {

// Column numbers for the builder and the cursors. kRight lies beyond kScript, which lets the
// caption test show that columns on both sides of the script are read.
constexpr int kShot = 1, kCamera = 2, kScript = 6, kRight = 7;
constexpr DWORD kNotCaptioned = 1u << 6, kNotPrompted = 1u << 7;

// Copies by stored length rather than up to a terminator, so an embedded null would still show in
// a comparison.
std::u16string U(const StringW& s) {
    return std::u16string(static_cast<const WCHAR*>(s), static_cast<size_t>(s.GetLength()));
}

// Builds one control in the builder's brace notation. Profile and style take a line each, then
// come fixed time lines and the values, one D= line per value. Strap, Name and two D= lines read
// back in field 515 as "Strap, Name: Ann Lee, Reporter At: 10:00 For: 5 ".
std::u16string Caption(const std::u16string& profile, const std::u16string& style,
                       const std::u16string& values) {
    return u"{F305" + profile + u"\n" + style + u"\n@=10:00\nF=5\n" + values + u"}";
}

// The clip's data needs the 0xF309 character in front of it to go into an entry as an item.
StringW AudioClip(const std::u16string& name) {
    CAudioClipTextEvent clip;
    clip.InitNewEvent();
    clip.SetConfigData(name.c_str(), u"", u"", u"", u"");
    return StringW(WCHAR(0xF309), 1) + clip.GetData();
}

// A text section whose padded text the test can refuse.
class RefusingSection : public CMCTextSection {
public:
    RefusingSection(CMultiColumnText* doc, const CMCLayout& layout) : CMCTextSection(doc, layout) {}
    // Adds its text before returning 0, so the document gets both partial output and a refusal
    // from the same call.
    int GetAsPaddedStringAndMatchAC(StringW& out, const WCHAR*, bool&, int) override {
        out += u"<refused>";
        return 0;
    }
};

class MultiColumnTextCaptionsTest : public ::testing::Test {
protected:
    // Each call recalculates into a new sink, so a value from an earlier script can't satisfy a
    // later check.
    std::u16string Field(int id) {
        RecordingFieldSink sink;
        b.doc.CalculateFields(fields, &sink);
        return sink.Value(id);
    }
    // The entry at the slot from the notation, every item with the flags.
    void PutFlagged(int section, int line, const std::u16string& text, DWORD flags) {
        // Replaces whatever the slot held. The entry is changed behind the builder's back, so the
        // section's index is refreshed afterwards.
        CMCEntry* entry = b.Section(section).GetEntryCreate(kScript, line);
        *entry = MakeEntry(text, flags);
        b.Section(section).UpdateIndex();
    }
    void Append(int section, int line, const std::u16string& text, DWORD flags = 0) {
        // Adds behind the existing items, which lets one line mix flags: "n", then "ot" not
        // captioned, then "e".
        CMCEntry* entry = b.Section(section).GetEntryCreate(kScript, line);
        entry->AppendData(MakeEntry(text, flags).GetArray());
    }

    RegistryFolder registry;
    // Declared before the builder that keeps its address: members are built in this order and
    // destroyed in reverse.
    TestOwner owner;
    MCScriptBuilder b{&owner};
    CFieldStore fields;
};

TEST_F(MultiColumnTextCaptionsTest, OutWordsAreTheLastSixWords) {
    b.AddSection();
    b.Put(0, kScript, 0, u"the end.");
    EXPECT_EQ(Field(458), u"the end ");
    // Nine words, of which the last six remain. The comma and full stop are dropped, and each word
    // is followed by a space, the last one too.
    b.Put(0, kScript, 0, u"one two three four five six seven, the end.");
    EXPECT_EQ(Field(458), u"four five six seven the end ");
}

TEST_F(MultiColumnTextCaptionsTest, CaptionsColumnByColumnWithoutTheScriptColumn) {
    b.AddSection();
    b.AddSection();
    b.Put(0, kShot, 0, Caption(u"Strap", u"Name", u"D=Ann Lee\nD=Reporter"));
    b.Put(0, kScript, 0, Caption(u"Never", u"Shown", u"D=x"));
    b.Put(0, kRight, 0, Caption(u"Right", u"Side", u"D=r"));
    // Two captions in one entry, with a plain character between them that must not reach the
    // field. This column is right of kShot, yet its captions come after Strap's, so within a
    // section lines are walked before columns. The second has no values and keeps its colon.
    b.Put(0, kCamera, 1,
          Caption(u"Two", u"Cams", u"D=a\nD=b") + u"x" + Caption(u"Three", u"More", u""));
    b.Put(1, kShot, 0, Caption(u"Later", u"Section", u"D=z"));
    const std::u16string at = u" At: 10:00 For: 5 ";
    EXPECT_EQ(Field(515), u"Later, Section: z" + at +    // later sections first
                              u"\nRight, Side: r" + at + // then right to left
                              u"\nStrap, Name: Ann Lee, Reporter" + at + u"\nTwo, Cams: a, b" +
                              at + // the next line
                              u"\nThree, More: " + at);
}

TEST_F(MultiColumnTextCaptionsTest, AtMostTenCaptionsAndTenClips) {
    // The two limits differ at exactly ten: captions already show the notice there, while clips
    // show it only from the eleventh.
    struct Case {
        int count;
        bool notice;
    } cases[] = {{9, false}, {10, true}, {11, true}};
    for (const Case& c : cases) {
        // A new document for each count, so lines from the previous case don't add to the totals.
        TestOwner o;
        MCScriptBuilder d(&o);
        d.AddSection();
        for (int i = 0; i < c.count; ++i) {
            // The letter tells the rows apart: row 9, the tenth, is "j" and row 10 is "k".
            d.Put(0, kShot, i, Caption(u"P", u"S", u"D=" + std::u16string(1, u'a' + i)));
            CMCEntry* entry = d.Section(0).GetEntryCreate(kScript, i);
            entry->InsertItem(0, __mc_item_flags(),
                              static_cast<const WCHAR*>(AudioClip(std::u16string(1, u'a' + i))));
            d.Section(0).UpdateIndex();
        }
        RecordingFieldSink sink;
        d.doc.CalculateFields(fields, &sink);
        const std::u16string captions = sink.Value(515);
        const std::u16string notice = u"\n< Too many to display >";
        // The size test comes first because the subtraction is unsigned: with text shorter than
        // the notice it would wrap, and compare would throw.
        EXPECT_EQ(captions.size() >= notice.size() &&
                      captions.compare(captions.size() - notice.size(), notice.size(), notice) == 0,
                  c.notice)
            << c.count;
        EXPECT_EQ(captions.find(u"P, S: j") != std::u16string::npos, c.count >= 10) << c.count;
        EXPECT_EQ(captions.find(u"P, S: k"), std::u16string::npos) << c.count;

        std::u16string clips;
        // Clips end with a newline each, so the notice follows directly without one of its own.
        for (int i = 0; i < c.count && i < 10; ++i)
            clips += std::u16string(1, u'a' + i) + u"\n";
        if (c.count > 10)
            clips += u"< Too many to display >";
        EXPECT_EQ(sink.Value(279), clips) << c.count;
    }
}

TEST_F(MultiColumnTextCaptionsTest, ClosedCaptionPieces) {
    b.AddSection();
    b.AddSection();
    // Offsets count items, and a control is one item. "Hello" fills 0 to 4 and the hard return is
    // 5, so the first piece ends at 6, past the return.
    b.Put(0, kScript, 0, u"Hello[F100]");
    // The presenter change is item 2. It ends the piece "ab" and is passed over, so the next piece
    // starts at 3.
    b.Put(0, kScript, 1, u"ab{F300Ann}cd");
    b.Put(0, kScript, 2, u"{F300Bob}xy[F100]");
    PutFlagged(1, 0, u"hidden", kNotPrompted);
    Append(1, 0, u"[F100]");
    b.Put(1, kScript, 1, u"n");
    Append(1, 1, u"ot", kNotCaptioned);
    Append(1, 1, u"e[F100]", 0);
    Append(1, 1, u"[F100]", kNotCaptioned);
    // Running out of text leaves the section at this value, which is 3 for two sections.
    const int end = b.doc.GetSectionCount() + 1;
    struct Step {
        int maxChars;
        std::u16string text;
        CMCCursor next; // section, line and offset; column unused
    } steps[] = {
        {0, u"Hello", {0, 0, 0, 6}},
        {0, u"ab", {0, 0, 1, 3}},
        {0, u"cd", {0, 0, 2, 0}}, // presenter change first on a line after counted text
        {0, u"", {0, 0, 2, 1}},
        {1, u"x", {0, 0, 2, 2}}, // the limit reached
        {0, u"y", {0, 0, 2, 4}},
        {0, u"ne", {1, 0, 1, 5}},     // not-prompted line does not end; not-captioned counted
        {2, u"", {end, 0, 0, 0}},     // the not-captioned hard return does not end it
        {0, u"", {end + 1, 0, 0, 0}}, // from past the end: one past the start
    };
    // Carried from step to step: each piece starts where the last one stopped, so one wrong
    // position also fails the steps after it.
    int section = 0, line = 0, offset = 0;
    for (const Step& s : steps) {
        const StringW text =
            b.doc.GetTarvoClosedCaptionString(s.maxChars, section, line, offset, 0);
        EXPECT_EQ(U(text), s.text) << U(text).size();
        EXPECT_EQ(CMCCursor(section, 0, line, offset), s.next) << U(text).size();
    }
    // Negative and outside positions.
    section = -3, line = -1, offset = -9;
    // Negative positions act like the start of the document.
    EXPECT_EQ(U(b.doc.GetTarvoClosedCaptionString(0, section, line, offset, 0)), u"Hello");
    for (CMCCursor outside :
         {CMCCursor(0, 0, 99, 0), CMCCursor(0, 0, 0, 99), CMCCursor(7, 0, 0, 0)}) {
        section = outside.section, line = outside.line, offset = outside.offset;
        const StringW text = b.doc.GetTarvoClosedCaptionString(0, section, line, offset, 0);
        // Only the section is bounded for these starts. The highest start is 7, and a start past
        // the end moves on by one, hence 8.
        EXPECT_LE(section, 8);
    }
    section = 9, line = 0, offset = 0;
    EXPECT_EQ(U(b.doc.GetTarvoClosedCaptionString(0, section, line, offset, 0)), u"");
    EXPECT_EQ(section, 10);
}

TEST_F(MultiColumnTextCaptionsTest, ClosedCaptionColourDigits) {
    b.AddSection();
    b.Put(0, kScript, 0, u"a");
    Append(0, 0, u"b", 1u << 8);
    Append(0, 0, u"c", 5u << 8);
    int section = 0, line = 0, offset = 0;
    // The last argument turns the colour marks on. Values 0 and 1 in the bits from 8 up give "1"
    // and "2", while 5 gives the character 0x000E. The literal is split because "c" is a hex digit
    // and would be read as part of the escape.
    EXPECT_EQ(U(b.doc.GetTarvoClosedCaptionString(0, section, line, offset, 1)), u"1a2b\x000E"
                                                                                 u"c");
}

TEST_F(MultiColumnTextCaptionsTest, HitMarks) {
    b.AddSection();
    b.AddSection();
    b.Put(0, kScript, 0, u"abc[F100]");
    b.Put(1, kScript, 0, u"{F305x}de");
    // One character per item of the section's first script line, "x" for a hit, so "abc[F100]"
    // gives four.
    const auto hits = [&](int s) {
        std::u16string marks;
        for (const CMCItem& item : b.Section(s).GetEntry(kScript, 0)->GetArray())
            marks += item.GetFlags().IsSearchHit() ? u'x' : u'.';
        return marks;
    };
    // Items 2 to 4 are asked for but the entry ends at 3. The whole call is ignored rather than
    // cut short, as the dots below show.
    b.doc.MarkHit(CMCCursor(0, kScript, 0, 2), 3); // one item past the end
    b.doc.MarkHit(CMCCursor(0, kScript, 0, 1), 0);
    b.doc.MarkHit(CMCCursor(0, kScript, 5, 0), 1);
    b.doc.MarkHit(CMCCursor(0, 99, 0, 0), 1);
    b.doc.MarkHit(CMCCursor(5, kScript, 0, 0), 1);
    b.doc.MarkHit(CMCCursor(0, kScript, 0, 4), 1);
    EXPECT_EQ(hits(0), u"....");
    b.doc.MarkHit(CMCCursor(0, kScript, 0, 1), 2);
    // The count covers all three items, but a mark that starts on a control stays on that control.
    b.doc.MarkHit(CMCCursor(1, kScript, 0, 0), 3); // a control alone
    EXPECT_EQ(hits(0), u".xx.");
    EXPECT_EQ(hits(1), u"x..");

    CMCCursor at(1, kScript, 0, 1); // after the last hit: wraps to the first
    EXPECT_EQ(b.doc.FindNextHitWord(at), 1);
    EXPECT_EQ(at, CMCCursor(0, kScript, 0, 1));
    at = CMCCursor(0, kScript, 0, 0);
    EXPECT_EQ(b.doc.FindPreviousHitWord(at), 1); // wraps to the last
    EXPECT_EQ(at, CMCCursor(1, kScript, 0, 0));

    TestOwner o;
    MCScriptBuilder none(&o);
    none.AddSection();
    none.Put(0, kScript, 0, u"plain");
    // With no hits the wrapping search must still come to an end, from outside the script column
    // as well as inside it. The loop copies each cursor because the searches take one they can
    // change.
    for (CMCCursor from : {CMCCursor(0, 0, 0, 0), CMCCursor(0, kScript, 0, 2)}) {
        EXPECT_EQ(none.doc.FindNextHitWord(from), 0);
        EXPECT_EQ(none.doc.FindPreviousHitWord(from), 0);
    }
}

TEST_F(MultiColumnTextCaptionsTest, PaddedTextStopsAtARefusingSection) {
    b.AddSection();
    b.Put(0, kScript, 0, u"one");
    b.doc.AppendSection(new RefusingSection(&b.doc, SingleSpacedLayout()));
    b.AddSection();
    b.Put(2, kScript, 0, u"three");
    StringW text = u"old";
    bool found = false;
    // The refusal becomes the document's own result. Text from before the refusing section stays,
    // later sections aren't reached, and the caller's old text is gone.
    EXPECT_EQ(b.doc.GetAsPaddedStringAndMatchAC(text, u"x", found, 0), 0);
    EXPECT_NE(U(text).find(u"one"), std::u16string::npos);
    EXPECT_EQ(U(text).find(u"three"), std::u16string::npos);
    EXPECT_EQ(U(text).find(u"old"), std::u16string::npos);

    TestOwner o;
    CMultiColumnText empty(&o);
    // No sections counts as success, and the output is still cleared.
    EXPECT_EQ(empty.GetAsPaddedStringAndMatchAC(text, u"x", found, 0), 1);
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(MultiColumnTextCaptionsTest, IndexAndArchiveWords) {
    b.AddSection();
    b.AddSection();
    b.Put(0, kScript, 0, u"Good evening");
    b.Put(1, kScript, 0, u"news");
    CArray<StringW, const WCHAR*> words;
    words.Add(u"stale");
    // Replaces the list, so "stale" is gone and three words remain.
    b.doc.GetIndexWordList(words);
    ASSERT_EQ(words.GetSize(), 3);
    EXPECT_EQ(U(words[0]), u"Good");
    EXPECT_EQ(U(words[2]), u"news");
    CArray<CMCCursor, CMCCursor&> positions;
    b.doc.GenerateArchiveWordList(words, positions); // appended
    ASSERT_EQ(words.GetSize(), 6);
    ASSERT_EQ(positions.GetSize(), 3);
    // Positions started empty while the words already held three, so the two arrays don't line up:
    // position 2 belongs to word 5, the second "news".
    EXPECT_EQ(positions[2].section, 1);
}

TEST_F(MultiColumnTextCaptionsTest, ScriptTokens) {
    b.AddSection();
    b.Put(0, kScript, 0, u"  Good evening ");
    b.Put(0, kScript, 1, u"");
    b.Put(0, kScript, 2, u"Here is the news");
    b.AddSection();
    b.Put(1, kScript, 0, u"ignored");
    CArray<StringW, const WCHAR*> unused;
    int number = 5;
    // The number is raised by the token count, 5 + 6 = 11. Only the first section counts, and
    // neither its blank line nor the outer spaces add a token. The array passed in stays empty;
    // the tokens are fetched from the document by the next call.
    EXPECT_EQ(b.doc.BuildNaloScriptTokenList(number, unused), 1);
    EXPECT_EQ(number, 11);
    EXPECT_EQ(unused.GetSize(), 0);
    CArray<StringW, const WCHAR*> tokens;
    tokens.Add(u"stale");
    b.doc.GetNaloScriptTokenArray(tokens);
    std::vector<std::u16string> got;
    for (INT_PTR i = 0; i < tokens.GetSize(); ++i)
        got.push_back(U(tokens[i]));
    EXPECT_EQ(got,
              (std::vector<std::u16string>{u"Good", u"evening", u"Here", u"is", u"the", u"news"}));

    // A character the ANSI code page lacks arrives as it would in 8-bit text.
    b.Put(0, kScript, 0, u"\x4E2D");
    // Empties the other filled line, leaving the single character as the only token. The list is
    // built again before it is fetched, since the script has changed.
    b.Put(0, kScript, 2, u"");
    number = 0;
    b.doc.BuildNaloScriptTokenList(number, unused);
    b.doc.GetNaloScriptTokenArray(tokens);
    ASSERT_EQ(tokens.GetSize(), 1);
    EXPECT_EQ(U(tokens[0]), u"?");

    // All-empty first section, and no sections.
    b.Put(0, kScript, 0, u"   ");
    // A section without words still raises the number by one, from -1 to 0, though its token list
    // is empty. A document without sections does the same below, from 3 to 4.
    number = -1;
    b.doc.BuildNaloScriptTokenList(number, unused);
    EXPECT_EQ(number, 0);
    b.doc.GetNaloScriptTokenArray(tokens);
    EXPECT_EQ(tokens.GetSize(), 0);
    TestOwner o;
    CMultiColumnText empty(&o);
    number = 3;
    EXPECT_EQ(empty.BuildNaloScriptTokenList(number, unused), 1);
    EXPECT_EQ(number, 4);
}

} // namespace
