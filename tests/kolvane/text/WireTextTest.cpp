/*
 * Checks a wire text and its paragraphs: how characters and formatting are packed, how the text is
 * indexed, searched and marked, and how it is written to and read from a stream. Most tests build
 * a text through the creation operations; EndTextCreation then derives the words and their
 * positions, which the hit tests refer to by number. Records are compared byte by byte, and the
 * damage tests patch a known record at fixed offsets, so a change of the stream layout moves those
 * offsets too.
 */
#include "kolvane/StandardWireText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kolvane/FieldStore.h"
#include "kolvane/TextEventList.h"
#include "kolvane/support/RecordStreams.h"
#include "kolvane/support/ScriptedFontReplaceSink.h"
#include "platform/Object.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/UnicodeCharTypes.h"
#include "tavrel/UnicodeManager.h"

namespace {

CFontDescriptor Font(int size, const char* face) {
    CFontDescriptor font;
    font.SetSize(size);
    font.AddFont(face);
    return font;
}

// Built through the creation operations: each line of the text is one WriteString, a
// hard return between lines.
void Build(CStandardWireText& text, const std::vector<std::u16string>& lines,
           CFieldStore* fields = nullptr) {
    text.BeginTextCreation(Font(12, "Arial"), 0);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text.WriteHardReturn();
        text.WriteString(lines[i].c_str());
    }
    text.EndTextCreation(fields);
}

std::u16string Units(const CSWTParagraph* paragraph) {
    std::u16string out;
    // The mask drops formatting, selection and hit bits, so only the character codes are compared.
    for (int i = 0; i < paragraph->GetSize(); ++i)
        out.push_back(static_cast<char16_t>(paragraph->GetChar(i) & swtCharCode));
    return out;
}

std::vector<std::u16string> Paragraphs(const CStandardWireText& text) {
    std::vector<std::u16string> out;
    for (int p = 0; p < text.GetNumberOfParagraphs(); ++p)
        out.push_back(Units(text.GetParagraph(p)));
    return out;
}

std::vector<std::u16string> Words(CStandardWireText& text) {
    CArray<StringW, const WCHAR*> words;
    text.WireGetIndexWordList(words);
    std::vector<std::u16string> out;
    for (const StringW& w : words)
        out.push_back(Str(w));
    return out;
}

Bytes Record(CWireTextObject& text) {
    return Written([&](CStream& s) { text.WriteStream(s); });
}

std::vector<std::u16string> Lines(const StringW& joined) {
    std::vector<std::u16string> out;
    std::u16string all = Str(joined);
    size_t start = 0;
    // Each newline ends one entry. What follows the last newline is added after the loop, so an
    // empty string gives one empty entry.
    for (size_t end; (end = all.find(u'\n', start)) != std::u16string::npos; start = end + 1)
        out.push_back(all.substr(start, end - start));
    out.push_back(all.substr(start));
    return out;
}

// The golden text: font 12 Arial, "H" and "i" in one paragraph.
const Bytes kHiRecord = {0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00,
                         0x05, 0x00, 0x41, 0x00, 0x72, 0x00, 0x69, 0x00, 0x61, 0x00, 0x6C, 0x00,
                         0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x48, 0x00, 0x00, 0x00,
                         0x69, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x48, 0x00,
                         0x69, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                         0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

} // namespace

TEST(WireTextObject, DocumentOperationsMapOntoTheWireOnes) {
    CStandardWireText text;
    Build(text, {u"Hello, world."});
    // The calls below go through the base class, as document code would make them, so the
    // overrides are what is tested.
    CTextObject& base = text;

    EXPECT_EQ(base.GetClassID(), CStandardWireText::kClassId);
    EXPECT_EQ(base.GetTypeNameIDS(), 5130u);
    EXPECT_EQ(base.GetExportFontScaleFactor(), 100);
    EXPECT_EQ(base.CanExportToFilter(), 1);
    EXPECT_EQ(base.GetBaseDirection(1), 0);
    EXPECT_EQ(base.GetDefaultLocale(), 0);

    // Nothing of a wire text was ever in the older container format.
    EXPECT_EQ(ReadError(kHiRecord,
                        [&](CStream& s) {
                            base.ReadStreamVer13(s);
                            EXPECT_EQ(s.GetCurrentPos(), 0u);
                        }),
              "");

    CTextEventList events;
    base.GetAutomationEvents(events);
    EXPECT_EQ(events.GetCount(), 0);

    CArray<StringW, const WCHAR*> words;
    // A leftover entry shows that the list is replaced, not added to: two words are expected, not
    // three.
    words.Add(u"stale");
    base.GetIndexWordList(words);
    ASSERT_EQ(words.GetSize(), 2);
    EXPECT_EQ(Str(words[0]), u"Hello");

    CArray<StringW, const WCHAR*> tokens;
    tokens.Add(u"x");
    // Both arguments start with values of their own, so the -1 and the emptied array must come
    // from the call.
    int position = 7;
    EXPECT_EQ(base.BuildNaloScriptTokenList(position, tokens), 0);
    EXPECT_EQ(position, -1);
    EXPECT_EQ(tokens.GetSize(), 0);

    CFieldStore fields;
    EXPECT_EQ(base.CalculateFields(fields, nullptr), 0);
    EXPECT_EQ(fields.GetFieldCount(), 0);
    // A wire text does not support this operation. It answers with a failure whose extra data
    // names the place in its first three lines, so moving the code that raises it can change the
    // third line.
    resultCode check = base.CalculateForChangedField(fields, 10);
    EXPECT_EQ(check.GetCode(), rcBugCheck);
    EXPECT_FALSE(check.Success());
    std::vector<std::u16string> lines = Lines(check.GetExtraData());
    // Guards the indexing below; further lines are allowed.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], u"CWireTextObject::CalculateForChangedField");
    EXPECT_EQ(lines[1], u"Kolvane\\WireTextObject");
    EXPECT_EQ(lines[2], u"145");

    // A copy through the base is a standard wire text of its own with the same record.
    std::unique_ptr<CTextObject> copy(base.CreateCopy());
    ASSERT_TRUE(copy->IsKindOf(RUNTIME_CLASS(CStandardWireText)));
    EXPECT_EQ(Written([&](CStream& s) { copy->WriteStream(s); }), Record(text));

    // Runtime creation by class.
    std::unique_ptr<CObject> made(RUNTIME_CLASS(CStandardWireText)->CreateObject());
    // A view of the object that made owns. A text created this way has no paragraph at all,
    // whereas BeginTextCreation starts one.
    auto* fresh = dynamic_cast<CStandardWireText*>(made.get());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetNumberOfParagraphs(), 0);
    EXPECT_EQ(fresh->IsRightAligned(), 0);
}

TEST(WireTextObject, WriteStringCallsWriteCharPerUnit) {
    CStandardWireText text;
    text.BeginTextCreation(Font(12, "Arial"), 0);
    text.WriteString(u"");
    text.WriteString(nullptr);
    // Neither an empty nor a null string adds a character. The one empty paragraph comes from
    // BeginTextCreation.
    EXPECT_EQ(Paragraphs(text), (std::vector<std::u16string>{u""}));
    // The carriage return goes through WriteChar like any other unit and so starts a new
    // paragraph.
    text.WriteString(u"ab\rc");
    EXPECT_EQ(Paragraphs(text), (std::vector<std::u16string>{u"ab", u"c"}));
}

TEST(StandardWireText, CreationSplitsAtCarriageReturnsOnly) {
    CStandardWireText text;
    text.BeginTextCreation(Font(10, "Arial"), 1);
    for (char16_t c : std::u16string(u"ab\r\nc"))
        text.WriteChar(c);
    // The line feed does not split: it stays as the first character of the second paragraph.
    EXPECT_EQ(Paragraphs(text), (std::vector<std::u16string>{u"ab", u"\nc"}));
    EXPECT_EQ(text.IsRightAligned(), 1);
    EXPECT_EQ(text.GetParagraph(2), nullptr);
    EXPECT_EQ(text.GetParagraph(-1), nullptr);
}

TEST(StandardWireText, CharactersCarryTheCurrentState) {
    CStandardWireText text;
    text.BeginTextCreation(Font(10, "Arial"), 0);
    text.SetBold(3); // the low bit counts
    text.SetItalic(1);
    text.SetColour(0x1A);
    text.SetSpecialState(5);
    text.WriteChar(u'a');
    // The low bit of 2 is 0, so this turns italic off.
    text.SetItalic(2);
    text.SetUnderline(1);
    text.SetInverse(1);
    text.SetColour(3);
    text.SetSpecialState(0);
    text.WriteChar(u'b');
    text.SetBold(0);
    text.SetUnderline(0);
    text.SetInverse(0);
    text.WriteChar(u'c');
    CSWTParagraph* p = text.GetParagraph(0);
    // The special state fills the top three bits: 5 << 29 is 0xA0000000. The colour keeps its low
    // four bits at bit 20, so 0x1A leaves 0x00A00000. Italic is 0x00040000 and bold 0x00010000.
    EXPECT_EQ(p->GetChar(0), 0xA0000000u | 0x00A00000u | 0x00040000u | 0x00010000u | u'a');
    // 0x000B0000 is bold, underline and inverse together, without the italic bit 0x00040000.
    // Colour 3 gives 0x00300000, and special state 0 leaves the top bits clear.
    EXPECT_EQ(p->GetChar(1), 0x00300000u | 0x000B0000u | u'b');
    EXPECT_EQ(p->GetChar(2), 0x00300000u | u'c');
    // An index outside the paragraph reads as 0 on either side.
    EXPECT_EQ(p->GetChar(3), 0u);
    EXPECT_EQ(p->GetChar(-1), 0u);

    // A new creation starts from a clear state.
    text.SetBold(1);
    text.BeginTextCreation(Font(10, "Arial"), 0);
    text.WriteChar(u'd');
    // Index 1, because a second BeginTextCreation adds a paragraph after the existing one instead
    // of emptying the text. The plain code shows that bold was cleared.
    EXPECT_EQ(text.GetParagraph(1)->GetChar(0), static_cast<_swtChar>(u'd'));
}

TEST(StandardWireText, WriteCharBeforeBeginStartsAParagraph) {
    CStandardWireText text;
    text.WriteChar(u'x');
    text.WriteChar(u'y');
    // The first character opened the paragraph and the second joined it.
    EXPECT_EQ(Paragraphs(text), (std::vector<std::u16string>{u"xy"}));
    // Without a field store the words are rebuilt and no field is set.
    text.EndTextCreation(nullptr);
    EXPECT_EQ(Words(text), (std::vector<std::u16string>{u"xy"}));
}

TEST(StandardWireText, IndexWordsSplitAtSpacesAndPunctuation) {
    CStandardWireText text;
    CFieldStore fields;
    Build(text, {u"Hello, world.", u"", u"one\ttwo"}, &fields);
    EXPECT_EQ(Words(text), (std::vector<std::u16string>{u"Hello", u"world", u"one", u"two"}));
    int count = 0;
    // EndTextCreation stores the number of index words in field 10 of the store it is given.
    EXPECT_TRUE(fields.GetValue(10, count));
    EXPECT_EQ(count, 4);

    // Positions, as the stream carries them: paragraph, offset, length.
    Bytes b = Record(text);
    // Counted from the end of the record: the last 4 bytes are the right-aligned flag, before them
    // come four positions of 12 bytes, and before those their 4-byte count.
    const size_t positions = b.size() - 4 - 4 - 4 * 12;
    Bytes expected;
    PutU32(expected, 4);
    // The second triple is world: paragraph 0, offset 7 after the comma and the space, length 5.
    // The empty paragraph yields no word but still counts, so one and two lie in paragraph 2.
    for (uint32_t v : {0u, 0u, 5u, 0u, 7u, 5u, 2u, 0u, 3u, 2u, 4u, 3u})
        PutU32(expected, v);
    PutU32(expected, 0);
    EXPECT_EQ(Bytes(b.begin() + static_cast<long>(positions), b.end()), expected);

    // A space unit written in a special state belongs to its word.
    CStandardWireText special;
    special.BeginTextCreation(Font(10, "Arial"), 0);
    special.WriteString(u"ab");
    special.SetSpecialState(1);
    special.WriteChar(u' ');
    special.SetSpecialState(0);
    special.WriteString(u"cd ef");
    special.EndTextCreation(nullptr);
    // The special space at offset 2 joins ab and cd; the ordinary one at offset 5 splits.
    // IsCharSpace below makes the same distinction, and an offset past the end is no space.
    EXPECT_EQ(Words(special), (std::vector<std::u16string>{u"ab cd", u"ef"}));
    EXPECT_FALSE(special.GetParagraph(0)->IsCharSpace(2));
    EXPECT_TRUE(special.GetParagraph(0)->IsCharSpace(5));
    EXPECT_FALSE(special.GetParagraph(0)->IsCharSpace(99));
}

TEST(StandardWireText, ParagraphSearch) {
    CStandardWireText text;
    Build(text, {u"abc"});
    const CSWTParagraph* p = text.GetParagraph(0);
    // A negative start counts as 0. An empty search text matches at the start itself as long as a
    // character stands there: start 1 gives 1, start 3 is past abc and gives -1.
    const struct {
        int start;
        const char16_t* search;
        int matchCase;
        int found;
    } cases[] = {
        {0, u"bc", 1, 1},  {0, u"BC", 0, 1},    {0, u"BC", 1, -1}, {0, u"c", 1, 2},
        {2, u"bc", 1, -1}, {0, u"cd", 1, -1},   {-5, u"ab", 1, 0}, {1, u"", 1, 1},
        {3, u"", 1, -1},   {0, u"abcd", 1, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(p->FindString(c.start, c.search, c.matchCase), c.found)
            << c.start << " "
            << std::string(c.search, c.search + std::char_traits<char16_t>::length(c.search));

    CSWTParagraph empty;
    EXPECT_EQ(empty.FindString(0, u"", 1), -1);
    EXPECT_EQ(empty.FindStringPattern(0, u"*"), 0);
}

// The paragraph search as plainly stated: every offset compared unit by unit.
int PlainFind(const std::u16string& units, int start, const std::u16string& text, bool matchCase) {
    // In an empty paragraph even the empty text is not found.
    if (units.empty())
        return -1;
    // The wanted text is upper-cased once here, the paragraph's units one at a time in the lambda
    // below, so a search without case compares upper case with upper case.
    StringW wanted(text.c_str());
    if (!matchCase)
        wanted.MakeUpper();
    auto unit = [&](size_t i) {
        return matchCase ? units[i] : CUnicodeCharTypes::MakeUpper(units[i]);
    };
    const int length = static_cast<int>(units.size());
    for (int p = std::max(start, 0); p < length; ++p) {
        int k = 0;
        while (k < wanted.GetLength() && p + k < length &&
               unit(static_cast<size_t>(p + k)) == wanted[k])
            ++k;
        if (k == wanted.GetLength())
            return p;
        // The units matched up to the paragraph's end and the wanted text is still longer. Later
        // offsets have even fewer units left, so none of them can match.
        if (p + k == length)
            return -1;
    }
    return -1;
}

TEST(StandardWireText, ParagraphSearchAgreesWithThePlainSearch) {
    // Long paragraphs, so matches fall inside and across blocks of eight; units outside
    // ASCII that upper-case onto ASCII letters, formatting bits on every unit.
    const std::u16string alphabet = u"abAB s\u017F\u0131\u00E9\u00C9xS";
    const std::u16string searches[] = {u"ab",     u"AB",           u"S",  u"I",
                                       u"\u00C9", u"ba s",         u"x",  u"\u017F",
                                       u"",       u"bbbbbbbbbbbb", u"Sx", u"AbA"};
    // A fixed seed gives the same paragraphs on every run, so a reported round can be repeated.
    uint32_t seed = 12345;
    for (int round = 0; round < 40; ++round) {
        std::u16string units;
        // Lengths run in steps of three from 0 to 60, then wrap: round 21 gives 63 % 61 = 2.
        const int length = round * 3 % 61;
        for (int i = 0; i < length; ++i) {
            // Unsigned arithmetic wraps by definition. The high half picks the letter, as the low
            // bits of such a generator repeat after short periods.
            seed = seed * 1103515245u + 12345u;
            units.push_back(alphabet[(seed >> 16) % alphabet.size()]);
        }
        CSWTParagraph p;
        // Colours 0 to 4 and bold on each third unit must not affect the comparison, with or
        // without case.
        for (size_t i = 0; i < units.size(); ++i)
            p.AddChar(units[i] | (static_cast<_swtChar>(i % 5) << 20) |
                      (i % 3 == 0 ? _swtChar{swtCharBold} : _swtChar{0}));
        for (const std::u16string& search : searches) {
            for (int matchCase = 0; matchCase < 2; ++matchCase) {
                // Starts one before the paragraph and goes past its end, so clipping and starts
                // out of range are compared too.
                for (int start = -1; start <= length + 1; ++start)
                    ASSERT_EQ(p.FindString(start, search.c_str(), matchCase),
                              PlainFind(units, start, search, matchCase != 0))
                        << round << " " << start << " " << matchCase;
            }
        }
    }
}

TEST(StandardWireText, WholeTextSearch) {
    CStandardWireText text;
    Build(text, {u"ab", u"", u"cde"});
    // Positions run on through the whole text, and neither paragraph ends nor empty paragraphs
    // take one up: ab is 0 and 1, cde is 2 to 4. So d is at 3, and 5 is beyond the text.
    const struct {
        int start;
        const char16_t* search;
        int found;
    } cases[] = {
        {0, u"d", 3},   // the second paragraph's second character
        {1, u"b", 1},   // a start on a paragraph's last character searches it
        {5, u"e", -1},  // beyond the text
        {-3, u"a", 0},  // a negative start searches from 0
        {0, u"bc", -1}, // nothing matches across paragraphs
        {2, u"c", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text.FindString(c.start, c.search, 1), c.found) << c.start;
    EXPECT_EQ(text.FindString(0, u"CD", 0), 2);
    EXPECT_EQ(text.FindString(0, u"CD", 1), -1);

    // The pattern search answers 1 for a match, 0 for none and -1 for a start outside the text,
    // not a position. It ignores case here, as C* matches cde.
    EXPECT_EQ(text.FindStringPattern(0, u"c?e"), 1);
    EXPECT_EQ(text.FindStringPattern(0, u"C*"), 1);
    EXPECT_EQ(text.FindStringPattern(3, u"cd"), 0); // the match begins before the start
    EXPECT_EQ(text.FindStringPattern(0, u"x*"), 0);
    EXPECT_EQ(text.FindStringPattern(5, u"*"), -1);

    CStandardWireText empty;
    // A text without characters has no position 0, so even this start is outside it.
    EXPECT_EQ(empty.FindString(0, u"a", 1), -1);
    EXPECT_EQ(empty.FindStringPattern(0, u"*"), -1);
}

TEST(StandardWireText, HitsAreMarkedAndWalked) {
    CStandardWireText text;
    Build(text, {u"alpha beta", u"gamma"});
    // Hit numbers are word indexes plus the base given with them. With base 10, 12 is gamma, 10 is
    // alpha and 11 is beta.
    CArray<int, int> hits;
    for (int h : {12, 10, 11})
        hits.Add(h);
    text.MarkHitsInText(hits, 10);

    std::string marks;
    for (int p = 0; p < 2; ++p) {
        for (int i = 0; i < text.GetParagraph(p)->GetSize(); ++i)
            marks += text.GetParagraph(p)->IsCharFindHit(i) ? '1' : '0';
        marks += '|';
    }
    // The space between alpha and beta belongs to no word, so it stays unmarked.
    EXPECT_EQ(marks, "1111101111|11111|");

    // Walking follows the order of the hits array.
    int paragraph = 0, offset = -1;
    // A hit must lie after the given position, not at it; offset -1 lets a word at offset 0
    // qualify.
    ASSERT_EQ(text.FindNextHit(paragraph, offset, 10), 1);
    EXPECT_EQ(paragraph, 1);
    EXPECT_EQ(offset, 0);
    paragraph = 0;
    offset = 0;
    ASSERT_EQ(text.FindNextHit(paragraph, offset, 10), 1);
    EXPECT_EQ(paragraph, 1); // 12 comes first in the array
    paragraph = 1;
    offset = 0;
    // Gamma at offset 0 is the current position and nothing lies after it, so the walk returns 0
    // and leaves the position as it was.
    EXPECT_EQ(text.FindNextHit(paragraph, offset, 10), 0);
    EXPECT_EQ(paragraph, 1);
    ASSERT_EQ(text.FindPrevHit(paragraph, offset, 10), 1);
    EXPECT_EQ(paragraph, 0);
    // Offset 6 is beta, hit 11: last in the array and also the nearest one before gamma.
    EXPECT_EQ(offset, 6);
    // With another base every hit is out of range.
    EXPECT_EQ(text.FindPrevHit(paragraph, offset, 100), 0);

    // Out-of-range hits are dropped from the array; marks made before stay.
    CArray<int, int> some;
    for (int h : {5, 0, 1})
        some.Add(h);
    CStandardWireText two;
    Build(two, {u"one two"});
    // The text has words 0 and 1 only, so 5 is dropped and the walk below meets just the other
    // two.
    two.MarkHitsInText(some, 0);
    paragraph = 0;
    offset = -1;
    ASSERT_EQ(two.FindNextHit(paragraph, offset, 0), 1);
    EXPECT_EQ(offset, 0);
    // The position is both input and output, so repeating the call goes on from the hit just
    // found.
    ASSERT_EQ(two.FindNextHit(paragraph, offset, 0), 1);
    EXPECT_EQ(offset, 4);
    EXPECT_EQ(two.FindNextHit(paragraph, offset, 0), 0);

    CStandardWireText none;
    EXPECT_EQ(none.FindNextHit(paragraph, offset, 0), 0);
    EXPECT_EQ(none.FindPrevHit(paragraph, offset, 0), 0);
}

TEST(StandardWireText, WordIndexOfAPosition) {
    CStandardWireText text;
    Build(text, {u"ab  c,d", u"e"});
    // Spaces alone separate words here.
    const int expected[] = {0, 0, 0, 1, 1, 1, 1, 2, -1};
    for (int position = 0; position < 9; ++position)
        EXPECT_EQ(text.ReturnWordIndexForDremedia(position), expected[position]) << position;
    EXPECT_EQ(text.ReturnWordIndexForDremedia(-1), -1);
}

TEST(StandardWireText, GoldenRecord) {
    CStandardWireText text;
    text.BeginTextCreation(Font(12, "Arial"), 0);
    text.WriteChar(u'H');
    text.WriteChar(u'i');
    text.EndTextCreation(nullptr);
    EXPECT_EQ(Record(text), kHiRecord);

    CStandardWireText back;
    ASSERT_EQ(ReadError(kHiRecord, [&](CStream& s) { back.ReadStream(s); }), "");
    EXPECT_EQ(Paragraphs(back), (std::vector<std::u16string>{u"Hi"}));
    // The combined string holds the size, the number of faces and then the face, each ended by a
    // newline.
    EXPECT_EQ(back.GetFont().GetCombinedString(), CString("12\n1\nArial\n"));
    EXPECT_EQ(Record(back), kHiRecord);

    // Selection and find-hit bits travel as they stand; the copy starts without hits.
    CArray<int, int> hits;
    hits.Add(0);
    back.MarkHitsInText(hits, 0);
    back.GetParagraph(0)->SetSelected(1, 1);
    std::unique_ptr<CWireTextObject> copy(back.CloneWireText());
    Bytes marked = Record(*copy);
    // The first character starts at byte 32 and takes four bytes, lowest first, so + 3 is its top
    // byte. Bit 0x01 there is the find-hit mark and 0x02 the selection; the second character, at
    // byte 36, has both.
    EXPECT_EQ(marked[32 + 3], 0x01);
    EXPECT_EQ(marked[36 + 3], 0x03);
    int paragraph = 0, offset = -1;
    // The marks are part of the copied characters, but the hits array behind the walk is not
    // copied.
    EXPECT_EQ(copy->FindNextHit(paragraph, offset, 0), 0);
    // The low bit of 2 is 0, so this clears the selection.
    back.GetParagraph(0)->SetSelected(1, 2);
    EXPECT_EQ(back.GetParagraph(0)->GetChar(1) & swtCharSelected, 0u);
}

TEST(StandardWireText, VersionsRead) {
    // Version 256 carries no right-aligned flag.
    Bytes old(kHiRecord.begin(), kHiRecord.end() - 4);
    // The version is stored low byte first: 01 01 is 257, and a low byte of 0 makes it 256. The 4
    // bytes cut off above are the flag that this version lacks.
    old[0] = 0x00;
    CStandardWireText text;
    // Right-aligned beforehand, so the 0 below shows that reading an old record resets the flag
    // rather than keeping it.
    text.BeginTextCreation(Font(12, "Arial"), 1);
    ASSERT_EQ(ReadError(old, [&](CStream& s) { text.ReadStream(s); }), "");
    EXPECT_EQ(text.IsRightAligned(), 0);
    EXPECT_EQ(Paragraphs(text), (std::vector<std::u16string>{u"Hi"}));

    // These give versions 258 and 511, both above the supported 257.
    for (uint8_t low : {0x02, 0xFF}) {
        Bytes newer = kHiRecord;
        newer[0] = low;
        EXPECT_NE(ReadError(newer, [&](CStream& s) { text.ReadStream(s); }), "");
    }
    Bytes v258 = kHiRecord;
    v258[0] = 0x02;
    // The message shows the high byte, a point and the low byte as two digits: 258 is 0x0102,
    // hence 1.02.
    EXPECT_EQ(ReadError(v258, [&](CStream& s) { text.ReadStream(s); }),
              "Invalid object version found.  Object=[CStandardWireText], version found=1.02, "
              "max supported version=1.01");
}

TEST(StandardWireText, ReadingReplacesTheWholeText) {
    CStandardWireText text;
    Build(text, {u"one two three", u"four"});
    CArray<int, int> hits;
    hits.Add(1);
    text.MarkHitsInText(hits, 0);
    ASSERT_EQ(ReadError(kHiRecord, [&](CStream& s) { text.ReadStream(s); }), "");
    EXPECT_EQ(Record(text), kHiRecord);
    // A start before the first paragraph would find a hit left over from the old text.
    int paragraph = -1, offset = -1;
    EXPECT_EQ(text.FindNextHit(paragraph, offset, 0), 0);
}

TEST(StandardWireText, DamagedRecordsFailCleanly) {
    // Every truncated prefix fails and leaves the text as it was.
    CStandardWireText source;
    Build(source, {u"Some words", u"", u"more"});
    const Bytes full = Record(source);
    CStandardWireText target;
    Build(target, {u"kept"});
    const Bytes before = Record(target);
    // Runs from the empty prefix to one byte short of the whole record.
    for (size_t n = 0; n < full.size(); ++n) {
        Bytes prefix(full.begin(), full.begin() + static_cast<long>(n));
        EXPECT_NE(ReadError(prefix, [&](CStream& s) { target.ReadStream(s); }), "") << n;
        // The target must not change until a record has been read completely; a reader that filled
        // it field by field would fail at some length.
        ASSERT_EQ(Record(target), before) << n;
    }

    // Counts of 0xFFFFFFFF, for the paragraphs, the characters, the words and the
    // positions, are refused before anything is made for them.
    const size_t paragraphCount = 24, charCount = 28, wordCount = 40, positionCount = 50;
    for (size_t at : {paragraphCount, charCount, wordCount, positionCount}) {
        // A fresh copy each time, so the one patched count is the sole cause of the refusal.
        Bytes bad = kHiRecord;
        for (size_t i = 0; i < 4; ++i)
            bad[at + i] = 0xFF;
        EXPECT_NE(ReadError(bad, [&](CStream& s) { target.ReadStream(s); }), "") << at;
        EXPECT_EQ(Record(target), before) << at;
    }
}

TEST(StandardWireText, PositionsFromStreamsStayInsideTheirParagraphs) {
    // "Hi" with its one position replaced: past the paragraph's end, negative, in a
    // paragraph that does not exist, and overflowing.
    const struct {
        int32_t paragraph, offset, length;
        // Expected hit marks of H and i. The word's range is clipped to the paragraph: offset -5
        // with length 6 ends after index 0 and marks only H.
        const char* marks;
        // 1 if both walks reach the hit. That needs a start inside an existing paragraph, so
        // offset -5 gives 0 although H is marked, and offset 2 is already past the end. Adding
        // 0x7FFFFFFF to offset 1 would overflow an int, so that length must be handled without the
        // plain sum.
        int walks;
    } cases[] = {
        {0, 1, 1000, "01", 1},       {0, -5, 6, "10", 0}, {3, 0, 2, "00", 0},
        {0, 1, 0x7FFFFFFF, "01", 1}, {0, 2, 5, "00", 0},  {-1, 0, 2, "00", 0},
    };
    for (const auto& c : cases) {
        Bytes b = kHiRecord;
        Bytes position;
        PutU32(position, static_cast<uint32_t>(c.paragraph));
        PutU32(position, static_cast<uint32_t>(c.offset));
        PutU32(position, static_cast<uint32_t>(c.length));
        // The one position begins at byte 54, right after the 4-byte count at 50.
        std::copy(position.begin(), position.end(), b.begin() + 54);
        CStandardWireText text;
        ASSERT_EQ(ReadError(b, [&](CStream& s) { text.ReadStream(s); }), "");
        // Kept as the stream gave them.
        EXPECT_EQ(Record(text), b);
        CArray<int, int> hits;
        hits.Add(0);
        text.MarkHitsInText(hits, 0);
        std::string marks;
        for (int i = 0; i < 2; ++i)
            marks += text.GetParagraph(0)->IsCharFindHit(i) ? '1' : '0';
        EXPECT_EQ(marks, c.marks) << c.paragraph << " " << c.offset;
        // Starts before all paragraphs here and after them below, so only the validity of the
        // stored position decides the result.
        int paragraph = -1, offset = -1;
        EXPECT_EQ(text.FindNextHit(paragraph, offset, 0), c.walks) << c.offset;
        paragraph = 100;
        EXPECT_EQ(text.FindPrevHit(paragraph, offset, 0), c.walks) << c.offset;
    }
}

TEST(StandardWireText, ParagraphOperationsOutsideTheParagraph) {
    CSWTParagraph p;
    for (char16_t c : std::u16string(u"abc"))
        p.AddChar(c);
    CArray<_swtChar, _swtChar> out;
    // The range is cut to the paragraph, not moved into it: start -1 with count 2 covers -1 and 0
    // and gives just a. The output array is reused, so each call also has to drop the earlier
    // contents.
    const struct {
        int start, count;
        std::u16string chars;
    } cases[] = {{1, 2, u"bc"}, {0, 0, u""}, {2, 9, u"c"},
                 {-1, 2, u"a"}, {5, 1, u""}, {1, -1, u""}};
    for (const auto& c : cases) {
        p.GetChars(out, c.start, c.count);
        std::u16string got;
        for (_swtChar ch : out)
            got.push_back(static_cast<char16_t>(ch));
        EXPECT_EQ(got, c.chars) << c.start << " " << c.count;
    }
    // Both indexes lie outside the paragraph and change nothing; the bytes below carry no
    // selection or hit bit.
    p.SetSelected(7, 1);
    p.SetAsFindHit(-1);
    EXPECT_EQ(p.IsCharFindHit(3), 0);
    EXPECT_EQ(Written([&](CStream& s) { p.WriteStream(s); }),
              (Bytes{3, 0, 0, 0, 'a', 0, 0, 0, 'b', 0, 0, 0, 'c', 0, 0, 0}));

    CSWTParagraph copy(p);
    EXPECT_EQ(copy.GetSize(), 3);
    Bytes two = {2, 0, 0, 0, 'x', 0, 0, 0, 'y', 0, 0, 0};
    // Reading replaces the copied characters instead of adding to them, and the original keeps its
    // three, so the two share no storage.
    ASSERT_EQ(ReadError(two, [&](CStream& s) { copy.ReadStream(s, 0); }), "");
    EXPECT_EQ(copy.GetSize(), 2);
    EXPECT_EQ(copy.GetChar(1), static_cast<_swtChar>('y'));
    EXPECT_EQ(p.GetSize(), 3);
}

TEST(StandardWireText, ValidationReplacesMissingFacesThroughTheSink) {
    try {
        CUnicodeManager::Initialise(0);
    } catch (CException* e) { // the settings key; the fonts are there all the same
        // The exception is caught as a pointer, so the handler has to release it.
        e->Delete();
    }
    CStandardWireText text;
    text.BeginTextCreation(Font(12, "No Such Face"), 0);
    text.WriteString(u"x");
    text.EndTextCreation(nullptr);

    // Without a sink nothing may be replaced: code 19.
    int changed = 0;
    CFieldStore fields;
    // The refusal leaves the text with its missing face, which is what the second call then works
    // on.
    EXPECT_EQ(text.ValidateData(nullptr, nullptr, 0, changed, fields, 0).GetCode(),
              rcFontNotInstalled);
    EXPECT_EQ(changed, 0);

    // Through the document operation, replacement allowed; the progress sink is not used.
    ScriptedFontReplaceSink sink({{rcSuccess, "Arial"}});
    EXPECT_TRUE(text.ValidateData(&sink, nullptr, 0, changed, fields, 0).Success());
    EXPECT_EQ(changed, 1);
    // One missing face leads to one question, asked with the face's name. The scripted answer
    // replaces that name, and the size of 12 stays.
    EXPECT_EQ(sink.questions, std::vector<std::string>{"No Such Face"});
    EXPECT_EQ(text.GetFont().GetCombinedString(), CString("12\n1\nArial\n"));
}
