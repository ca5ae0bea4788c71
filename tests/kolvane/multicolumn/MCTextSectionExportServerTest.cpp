/*
 * Checks what a script document gives out as text: export server lines in basic and extended mode,
 * MOS paragraphs, compatibility lines in a code page, and plain text. The tests build entries with
 * Put, Append and PutItem, then call one of the document's generators. Export runs the export
 * server one and leaves its two arrays in leftSide and scriptLines. Extended mode comes from a
 * registry value, which must be written before the export it is meant for.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Registry.h"
#include "kolvane/CGTextEvent.h"
#include "kolvane/MCBreakSections.h"
#include "kolvane/MCTextSection.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/VTRTextEvent.h"
#include "kolvane/support/MCScriptBuilder.h"
#include "support/RegistryFolder.h"
#include "tavrel/RegistryKey.h"

namespace {

constexpr int kShot = 1, kCamera = 2, kScript = 6;
using Lines = std::vector<std::u16string>;

std::u16string Repeated(const std::u16string& piece, int times) {
    std::u16string s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

std::u16string U(const StringW& s) {
    return std::u16string(static_cast<const WCHAR*>(s), static_cast<size_t>(s.GetLength()));
}

Lines ToLines(const CArray<StringW, const WCHAR*>& list) {
    Lines out;
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        out.push_back(U(list[i]));
    return out;
}

std::vector<std::string> ToBytes(const CArray<StringA, const char*>& list) {
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        out.emplace_back(static_cast<const char*>(list[i]),
                         static_cast<size_t>(list[i].GetLength()));
    return out;
}

// The first unit gives the item's kind and the event's own data follows it; ExportOf steps over
// that unit with + 1.
StringW CaptionItem() {
    CCGTextEvent cg;
    cg.InitNewEvent(u"Strap", u"Name");
    cg.SetAtAndFor(u"10", u"5");
    return StringW(WCHAR(0xF305), 1) + cg.GetData();
}

StringW VTRItem() {
    CVTRTextEvent vtr;
    vtr.InitNewEvent();
    return StringW(WCHAR(0xF308), 1) + vtr.GetData();
}

// The expected text comes from the event class itself, so the tests check where an event's string
// lands, not how it is worded. withTimings has no effect for a VTR event.
template <class Event> std::u16string ExportOf(const StringW& item, int withTimings) {
    Event event;
    event.SetData(static_cast<const WCHAR*>(item) + 1);
    if constexpr (std::is_same_v<Event, CCGTextEvent>)
        return U(event.MakeExportServerString(withTimings));
    else
        return U(event.MakeExportServerString());
}

// A text section that cannot give its plain text.
class RefusingSection : public CMCTextSection {
public:
    RefusingSection(CMultiColumnText* doc, const CMCLayout& layout) : CMCTextSection(doc, layout) {}
    // The marker goes in before the 0 is returned, so the test can see how far the document got.
    int AppendSimpleString(StringW& text) override {
        text += u"<refused>";
        return 0;
    }
};

class MCTextSectionExportServerTest : public ::testing::Test {
protected:
    void SetExtended(int on) {
        CRegistryKey key;
        key.Create(HKEY_LOCAL_MACHINE, "Software\\Brevant\\Ravlin Unicode Export Server");
        key.SetValue("Extended Mode", on);
    }
    void Put(int line, const std::u16string& text, DWORD flags, int column = kScript) {
        *b.Section(0).GetEntryCreate(column, line) = MakeEntry(text, flags);
        b.Section(0).UpdateIndex();
    }
    // Adds a run with its own flags behind the present items. Unlike Put it does not update the
    // index, and the tests call it after a Put on the same line.
    void Append(int line, const std::u16string& text, DWORD flags, int column = kScript) {
        b.Section(0).GetEntryCreate(column, line)->AppendData(MakeEntry(text, flags).GetArray());
    }
    void PutItem(int column, int line, const StringW& item) {
        CMCEntry* entry = b.Section(0).GetEntryCreate(column, line);
        entry->Empty();
        entry->InsertItem(0, __mc_item_flags(), static_cast<const WCHAR*>(item));
        b.Section(0).UpdateIndex();
    }
    // Both arrays start with a stale string, so a generator that did not empty them first would
    // fail the comparisons.
    void Export(int withTimings = 0) {
        CArray<StringW, const WCHAR*> left, lines;
        left.Add(u"stale");
        lines.Add(u"stale");
        b.doc.GenerateExportServerData(left, lines, withTimings, nullptr);
        leftSide = ToLines(left);
        scriptLines = ToLines(lines);
    }

    // Members are built in this order and destroyed in reverse, so the registry folder outlives
    // the document, and owner exists before b takes its address.
    RegistryFolder registry;
    TestOwner owner;
    MCScriptBuilder b{&owner};
    Lines leftSide, scriptLines;
};

TEST_F(MCTextSectionExportServerTest, InBandStyleCodes) {
    b.AddSection();
    Put(0, u"Hi", MC_ITEM_BOLD);
    Append(0, u"[F100]", MC_ITEM_BOLD);
    Put(1, u"x", 0);
    // A colour's code is U+F00E plus its number, which sits from bit 8 up: 3 gives U+F011 and 15
    // gives U+F01D.
    struct Case {
        DWORD flags;
        std::u16string codes;
    } cases[] = {
        {MC_ITEM_UNDERLINE, u"\xF003"},
        {MC_ITEM_ITALIC, u"\xF005"},
        {MC_ITEM_INVERSE, u"\xF007"},
        {MC_ITEM_NOT_PROMPTED, u"\xF00B"},
        {MC_ITEM_NOT_CAPTIONED, u"\xF00D"},
        {3u << 8, u"\xF011"},
        {MC_ITEM_BOLD | MC_ITEM_NOT_CAPTIONED | (15u << 8), u"\xF001\xF00D\xF01D"},
    };
    for (const Case& c : cases) {
        Put(2, u"y", c.flags);
        Append(2, u"z", 0);
        Export();
        ASSERT_EQ(scriptLines.size(), 3u);
        EXPECT_EQ(scriptLines[0], u"\xF001Hi\r");
        EXPECT_EQ(scriptLines[1], u"\xF000x");
        // Off codes mirror the on codes one lower, colour back to U+F00E.
        std::u16string off;
        for (char16_t code : c.codes)
            off += code >= 0xF00E ? u'\xF00E' : static_cast<char16_t>(code - 1);
        EXPECT_EQ(scriptLines[2], c.codes + u"y" + off + u"z") << std::hex << c.flags;
    }
    EXPECT_TRUE(leftSide.empty());
}

// leftSide runs parallel to the script lines, with an empty string where nothing stands beside
// one. Basic mode leaves the camera column out; extended mode adds it, behind the shot entry and a
// line feed when a line has both.
TEST_F(MCTextSectionExportServerTest, LeftSideBesideItsScriptLine) {
    b.AddSection();
    for (int line = 0; line < 4; ++line)
        Put(line, std::u16string(1, u'a' + line), 0);
    const StringW cg = CaptionItem();
    PutItem(kShot, 3, cg);
    PutItem(kCamera, 1, VTRItem());
    Put(2, u"x[F101]y", 0, kCamera);
    Export(1);
    EXPECT_EQ(scriptLines, (Lines{u"a", u"b", u"c", u"d"}));
    EXPECT_EQ(leftSide, (Lines{u"", u"", u"", ExportOf<CCGTextEvent>(cg, 1)}));

    SetExtended(1);
    PutItem(kCamera, 3, VTRItem());
    Export(0);
    EXPECT_EQ(leftSide, (Lines{u"", ExportOf<CVTRTextEvent>(VTRItem(), 0), u"x\xF013y",
                               ExportOf<CCGTextEvent>(cg, 0) + u"\n" +
                                   ExportOf<CVTRTextEvent>(VTRItem(), 0)}));

    // A left side beside an empty script slot: that slot gives a space and a return.
    Put(5, u"late", 0, kCamera);
    Export();
    ASSERT_EQ(scriptLines.size(), 6u);
    EXPECT_EQ(scriptLines[4], u" \r");
    EXPECT_EQ(scriptLines[5], u" \r");
    EXPECT_EQ(leftSide[5], u"late");
}

TEST_F(MCTextSectionExportServerTest, TrailingLeftSideGetsALine) {
    CMCLayout layout = SingleSpacedLayout();
    layout.SetLineSpacing(kScript, 2);
    b.AddSection(layout);
    Put(0, u"a", 0);
    Put(2, u"b", 0);
    Put(3, u"cue", 0, kCamera); // beside no script line, after the last one
    SetExtended(1);
    Export();
    EXPECT_EQ(scriptLines, (Lines{u"a", u"b", u" \r"}));
    EXPECT_EQ(leftSide, (Lines{u"", u"", u"cue"}));
}

TEST_F(MCTextSectionExportServerTest, BracketedControls) {
    b.AddSection();
    Put(0, u"{F300Ann}a", 0);
    Put(1, u"{F320Card\nCam 1\nmore\n}", 0);
    Put(2, u"{F320bare}[F101][F103][F104][F100][F100]", 0);
    Put(3, u"{F322top\nrest}", 0);
    Export();
    EXPECT_EQ(scriptLines, (Lines{u"\xF300"
                                  u"Ann\xF300\ra",
                                  u"", u"\r", u""}));
    SetExtended(1);
    Export();
    // In F320 the first two line feeds become U+0001 and a later one stays. Text without a line
    // feed, like "bare", goes behind two empty fields.
    EXPECT_EQ(scriptLines, (Lines{u"\xF300"
                                  u"Ann\xF300\ra",
                                  u"\xF320"
                                  u"Card\x0001"
                                  u"Cam 1\x0001more\n\xF320\r",
                                  u"\xF320\x0001\x0001"
                                  u"bare\xF320\r\xF013\xF014\xF015\r",
                                  u"\xF322top\x0001rest\xF322\r"}));
}

TEST_F(MCTextSectionExportServerTest, MosParagraphs) {
    b.AddSection();
    Put(0, u"one ", 0);
    Append(0, u"two[F100]", MC_ITEM_ITALIC);
    Put(1, u"<b>&", MC_ITEM_BOLD | MC_ITEM_NOT_PROMPTED);
    Append(1, u"{F300Ann}x", 0);
    const StringW cg = CaptionItem();
    PutItem(kShot, 1, cg);
    PutItem(kCamera, 1, u"\xF311<mos/>");
    CArray<StringW, const WCHAR*> left, paragraphs, media;
    media.Add(u"kept");
    b.doc.GenerateMosExportServerData(left, paragraphs, 0, media);
    EXPECT_EQ(ToLines(paragraphs), (Lines{u"one <i>two</i>", u"<b><pi><b>&</pi></b>",
                                          u"\xF300"
                                          u"Ann",
                                          u"x"}));
    // The left side counts the two script lines, not the four paragraphs. media keeps the entry it
    // came with and gains one.
    ASSERT_EQ(left.GetSize(), 2);
    EXPECT_EQ(U(left[0]), u"");
    EXPECT_EQ(ToLines(media).size(), 2u);
}

TEST_F(MCTextSectionExportServerTest, CompatibilityLines) {
    b.AddSection();
    Put(0, u"a", 0);
    Append(0, u"bc", MC_ITEM_NOT_PROMPTED);
    Append(0, u"d", MC_ITEM_NOT_CAPTIONED);
    Append(0, u"e[F100]", 0);
    Put(1, u"{F300Ann}", 0);
    const StringW cg = CaptionItem();
    PutItem(kShot, 1, cg);
    CArray<StringA, const char*> left, lines;
    b.doc.GenerateGZXCompatibilityData(1252, left, lines);
    EXPECT_EQ(ToBytes(lines), (std::vector<std::string>{"a\x03"
                                                        "bc\x05\x08"
                                                        "d\x05"
                                                        "e\r\n",
                                                        "((Ann))\r\n"}));
    CCGTextEvent event;
    event.SetData(static_cast<const WCHAR*>(cg) + 1);
    ASSERT_EQ(left.GetSize(), 2);
    EXPECT_EQ(std::string(static_cast<const char*>(left[1])),
              std::string(StringA(static_cast<const WCHAR*>(event.MakeGZXExportString()))));
}

// The limit is 1024 bytes, and the cut moves back to a whole cluster. Code page 932 gives 1 + 511
// * 2 = 1023, UTF-8 gives 2 + 340 * 3 = 1022.
TEST_F(MCTextSectionExportServerTest, LongCompatibilityLineCutAtAWholeCluster) {
    b.AddSection();
    struct Case {
        unsigned codePage;
        std::u16string text;
        size_t bytes;
    } cases[] = {
        {1252, std::u16string(1030, u'a'), 1024},
        {932, u"a" + std::u16string(600, u'\x3042'), 1023}, // two bytes each
        // A letter keeps its mark: three bytes each, and the last letter whose mark does
        // not fit goes with it.
        {65001, u"ab" + Repeated(u"e\u0301", 400), 1022},
    };
    for (const Case& c : cases) {
        Put(0, c.text, 0);
        CArray<StringA, const char*> left, lines;
        b.doc.GenerateGZXCompatibilityData(c.codePage, left, lines);
        ASSERT_EQ(lines.GetSize(), 1);
        EXPECT_EQ(static_cast<size_t>(lines[0].GetLength()), c.bytes) << c.codePage;
    }
}

TEST_F(MCTextSectionExportServerTest, SimpleTextOfTheScript) {
    b.AddSection();
    Put(0, u"one[F100]", 0);
    Put(2, u"three", 0);
    b.doc.AppendSection(new CMCPageBreakSection(&b.doc));
    StringW text = u"old";
    EXPECT_EQ(b.doc.GetAsSimpleString(text), 1);
    EXPECT_EQ(U(text), u"one\r\n\r\nthree\r\n");

    b.doc.AppendSection(new RefusingSection(&b.doc, SingleSpacedLayout()));
    b.AddSection();
    b.Put(3, kScript, 0, u"never");
    // The failure ends the walk: the text gathered so far stays in the argument and section 3 is
    // not reached.
    EXPECT_EQ(b.doc.GetAsSimpleString(text), 0);
    EXPECT_EQ(U(text), u"one\r\n\r\nthree\r\n<refused>");
}

} // namespace
