#include "kolvane/MultiColumnPromptText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "kolvane/FieldStore.h"
#include "kolvane/MCBreakSections.h"
#include "kolvane/MCScriptDraw.h"
#include "kolvane/MCTextSection.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/TextColourTable.h"
#include "kolvane/TextEventList.h"
#include "kolvane/support/MultiColumnDoubles.h"
#include "kolvane/support/RecordStreams.h"
#include "platform/Dc.h"
#include "platform/HostSettings.h"
#include "support/RegistryFolder.h"
#include "support/UnicodeManager.h"

namespace {

using Script = std::vector<std::u16string>;

CFontDescriptor Font(int size, const char* face = "DejaVu Sans") {
    CFontDescriptor font;
    font.AddFont(face);
    font.SetSize(size);
    return font;
}

std::vector<std::u16string> Lines(CMultiColumnPromptText& prompt) {
    std::vector<std::u16string> out;
    for (int i = 0; i < prompt.GetLineCount(); ++i) {
        const CMCEntry* entry = prompt.GetEntry(i);
        out.push_back(entry != nullptr ? Codes(entry->GetArray()) : u"<none>");
    }
    return out;
}

ULONGLONG Pos(int section, int line) {
    return (static_cast<ULONGLONG>(section) << 32) | static_cast<DWORD>(line);
}

// Prompt texts built from documents of text sections (the two-column layout: column 3
// beside the script column 6, both single-spaced; font 0 of size 20, which the recording
// screen measures 10 wide a character and 22 high a line), on a recording screen.
class MultiColumnPromptTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 800, 600});
        StartUnicodeManager(0);
        layout.CreateTwoColumnDefault();
    }

    // Each section: its script lines, and the column-3 slots beside them.
    CMultiColumnText& Document(const std::vector<Script>& sections,
                               const std::vector<Script>& beside = {},
                               const char* face = "DejaVu Sans") {
        doc = std::make_unique<CMultiColumnText>(&owner);
        doc->CreateEmptyText(&layout, u"test", 0x0409);
        doc->ResetControlFont(20, "DejaVu Sans");
        for (size_t s = 1; s < sections.size(); ++s)
            doc->AppendSection(new CMCTextSection(doc.get(), layout));
        for (size_t s = 0; s < sections.size(); ++s) {
            auto* section = static_cast<CMCTextSection*>(doc->GetSection(static_cast<int>(s)));
            section->MapFont(Font(20, face));
            Fill(section->GetColumn(6), sections[s]);
            if (s < beside.size())
                Fill(section->GetColumn(3), beside[s]);
        }
        doc->UpdateIndex();
        return *doc;
    }
    static void Fill(CMCColumn* column, const Script& slots) {
        while (column->GetLineCount() > 0)
            column->RemoveEntry(0);
        for (const std::u16string& slot : slots)
            column->AppendEntry(slot.empty()   ? nullptr
                                : slot == u"-" ? new CMCEntry
                                               : new CMCEntry(MakeEntry(slot)));
    }
    std::unique_ptr<CMultiColumnPromptText> Build(int width, int triggers = 0, int override = 0) {
        CPromptText* out = nullptr;
        const resultCode result = doc->CreatePromptText(out, 100, width, fields, triggers, 0, 0, 0,
                                                        override, "Override", 30);
        EXPECT_TRUE(result.Success());
        std::unique_ptr<CMultiColumnPromptText> prompt(static_cast<CMultiColumnPromptText*>(out));
        if (prompt)
            prompt->Prepare(0, &colours);
        return prompt;
    }

    RegistryFolder registry;
    TestOwner owner;
    CMCLayout layout;
    CFieldStore fields;
    CTextColourTable colours;
    std::unique_ptr<CMultiColumnText> doc;
};

} // namespace

// ---- Building and wrapping.

TEST_F(MultiColumnPromptTextTest, ParagraphsAndLineStarts) {
    Document({{u"Hello world[F100]", u"-", u"Second one[F100]"}});
    auto prompt = Build(720);
    EXPECT_EQ(Lines(*prompt),
              (std::vector<std::u16string>{u"Hello world[F100]", u"Second one[F100]"}));
    ASSERT_EQ(prompt->GetLineStartCount(), 3);
    EXPECT_EQ(prompt->GetLineStart(0), 0u);
    EXPECT_EQ(prompt->GetLineStart(1), Pos(0, 2));
    EXPECT_EQ(prompt->GetLineStart(2), Pos(0, 2));
    EXPECT_EQ(prompt->GetLineStartWord(1), 0);
    EXPECT_EQ(prompt->GetLineStartWord(2), 2);
    EXPECT_EQ(prompt->GetLineStart(9), 0u);
    // A run of one script line's continuation lines joins its paragraph.
    Document({{u"aaa ", u"bbb[F100]"}});
    EXPECT_EQ(Lines(*Build(720)), (std::vector<std::u16string>{u"aaa bbb[F100]"}));
}

TEST_F(MultiColumnPromptTextTest, WrapsAtBreakOpportunitiesOnly) {
    // 10 units a character: "aaa bbb " is 80 wide.
    Document({{u"aaa bbb cc-dd eee[F100]"}});
    auto prompt = Build(85);
    EXPECT_EQ(Lines(*prompt), (std::vector<std::u16string>{u"aaa bbb ", u"cc-dd ", u"eee[F100]"}));
    EXPECT_EQ(prompt->GetLineStart(1), Pos(0, 0));
    EXPECT_EQ(prompt->GetLineStartWord(1), 2);
    EXPECT_EQ(prompt->GetLineStartWord(2), 4);
    for (int i = 0; i < prompt->GetLineCount(); ++i)
        EXPECT_LE(prompt->GetEntry(i)->GetSize().cx, 85);

    // An item wider than the prompt stays alone on its line; a longer word is cut
    // between its letters.
    Document({{u"ab"}});
    prompt = Build(5);
    EXPECT_EQ(Lines(*prompt), (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_GT(prompt->GetEntry(0)->GetSize().cx, 5);
    Document({{u"x abcdefgh y"}});
    EXPECT_EQ(Lines(*Build(45)), (std::vector<std::u16string>{u"x ", u"abcd", u"efgh", u" y"}));
}

// A word cut between its characters is never cut inside one past U+FFFF, when the prompt
// text is built and when it is wrapped again: on the raster back end, where a lone first
// unit (the face's box) is narrower than the emoji (the linked face's), x and two emoji
// and that unit just fit.
TEST_F(MultiColumnPromptTextTest, CutsNoCharacterPastTheFirstPlane) {
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 800, 600});
    const std::u16string e = u"\U0001F600";
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CFont font;
    ASSERT_TRUE(font.CreateFont(20, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"));
    CFont* before = dc.SelectObject(&font);
    auto width = [&](const std::u16string& text) {
        SIZE size{};
        GetTextExtentPoint32W(dc.GetSafeHdc(), text.c_str(), static_cast<int>(text.size()), &size);
        return static_cast<int>(size.cx);
    };
    const int fits = width(u"x" + e + e + e.substr(0, 1));
    ASSERT_LT(fits, width(u"x" + e + e + e));
    dc.SelectObject(before);

    Document({{u"x" + e + e + e + e + e}}, {}, "Arial");
    const std::vector<std::u16string> cut = {u"x" + e + e, e + e + e};
    auto prompt = Build(fits);
    EXPECT_EQ(Lines(*prompt), cut);
    prompt->SetNewPromptWidth(720);
    ASSERT_EQ(prompt->GetLineCount(), 1);
    prompt->SetNewPromptWidth(fits);
    EXPECT_EQ(Lines(*prompt), cut);
    // One character wider than the prompt stays whole on a line of its own.
    Document({{e + e}}, {}, "Arial");
    EXPECT_EQ(Lines(*Build(5)), (std::vector<std::u16string>{e, e}));
}

// Nor inside a cluster: an emoji keeps its skin tone and a family its members, at every
// width, when the prompt text is built and when it is wrapped again; a cluster wider than
// the prompt stays whole on a line of its own.
TEST_F(MultiColumnPromptTextTest, CutsNoCluster) {
    const std::u16string thumb = u"\U0001F44D\U0001F3FF";
    const std::u16string family = u"\U0001F468\u200D\U0001F469\u200D\U0001F467";
    const std::u16string text = u"x" + thumb + thumb + family + thumb + u"\u05D0\u05B7\u05B8";
    // Where the character break iterator lets a line end.
    std::vector<bool> bound(text.size() + 1, false);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    ASSERT_TRUE(U_SUCCESS(status));
    const icu::UnicodeString units(text.data(), static_cast<int32_t>(text.size()));
    it->setText(units);
    for (int32_t p = it->first(); p != icu::BreakIterator::DONE; p = it->next())
        bound[static_cast<size_t>(p)] = true;
    auto check = [&](CMultiColumnPromptText& prompt, int width) {
        std::u16string joined;
        for (const std::u16string& line : Lines(prompt)) {
            joined += line;
            EXPECT_TRUE(joined.size() <= text.size() && bound[joined.size()])
                << "width " << width << ": a line ends at unit " << joined.size();
        }
        EXPECT_TRUE(joined == text) << "width " << width;
    };
    Document({{text}});
    for (int width : {5, 15, 25, 35, 45, 55}) {
        auto prompt = Build(width);
        check(*prompt, width);
        prompt->SetNewPromptWidth(720);
        prompt->SetNewPromptWidth(width);
        check(*prompt, width);
    }
}

// A word too long for a line is cut by a search over its clusters, read once, not by
// taking a cluster at a time off its end and measuring the rest again: the items measured
// to build the prompt text, and to wrap it again at a width that needs more lines, grow with
// the word's length (a line's length times a log of it a line), at a wide prompt and a
// narrow one alike.
TEST_F(MultiColumnPromptTextTest, MeasuresALongWordInProportionToItsLength) {
    struct Work {
        double built;
        double wrapped;
    };
    auto perLetter = [&](int letters, int width) {
        Document({{std::u16string(static_cast<size_t>(letters), u'm')}});
        const long long before = CMCScriptDraw::GetItemsMeasured();
        auto prompt = Build(width);
        const long long built = CMCScriptDraw::GetItemsMeasured();
        EXPECT_EQ(prompt->GetLineCount(), (letters + width / 10 - 1) / (width / 10));
        prompt->SetNewPromptWidth(width / 2);
        const long long wrapped = CMCScriptDraw::GetItemsMeasured();
        EXPECT_EQ(prompt->GetEntry(0)->GetCharCount(), width / 20);
        return Work{static_cast<double>(built - before) / letters,
                    static_cast<double>(wrapped - built) / letters};
    };
    for (int width : {720, 45}) {
        SCOPED_TRACE(width);
        const Work small = perLetter(2000, width);
        const Work large = perLetter(20000, width);
        EXPECT_LE(large.built, 2 * small.built);
        EXPECT_LE(large.wrapped, 2 * small.wrapped);
        // Measures of about a line each, twice the halvings of a line's letters a letter.
        EXPECT_LE(large.built, 24);
        EXPECT_LE(large.wrapped, 24);
    }
}

TEST_F(MultiColumnPromptTextTest, AutomationTriggersRunAcrossSections) {
    Document({{u"one", u"two"}, {u"three"}}, {{u"", u"{F305cg}"}, {u"{F303x}"}});
    auto off = Build(720, 0);
    EXPECT_EQ(Lines(*off), (std::vector<std::u16string>{u"onetwothree"}));
    ULONGLONG position = 7;
    EXPECT_EQ(off->GetFirstAutomationTriggerPos(position), 0);
    EXPECT_EQ(position, 7u);

    auto on = Build(720, 1);
    // The trigger items move to the front of their line, in order.
    ASSERT_EQ(Lines(*on), (std::vector<std::u16string>{u"[F323][F323]onetwothree"}));
    EXPECT_EQ(std::u16string(on->GetEntry(0)->Item(0).GetString()), u"\xF323"
                                                                    u"196608\n1\n\xF305\nA");
    EXPECT_EQ(std::u16string(on->GetEntry(0)->Item(1).GetString()), u"\xF323"
                                                                    u"196608\n65536\n\xF303\nB");
    EXPECT_EQ(on->GetAutomationTriggerCount(0), 2);
    EXPECT_EQ(on->GetAutomationTriggerPos(0, 0), (ULONGLONG(1) << 32) | (3u << 16));
    EXPECT_EQ(on->GetAutomationTriggerPos(0, 1), (ULONGLONG(65536) << 32) | (3u << 16));
    EXPECT_EQ(on->GetAutomationTriggerPos(0, 2), ~0ULL);
    EXPECT_EQ(on->GetAutomationTriggerPos(0, -1), ~0ULL);
    EXPECT_EQ(on->GetAutomationTriggerPos(1, 0), ~0ULL);
    EXPECT_EQ(on->GetAutomationTriggerCount(1), 0);
    ASSERT_EQ(on->GetFirstAutomationTriggerPos(position), 1);
    EXPECT_EQ(position, (ULONGLONG(1) << 32) | (3u << 16));
}

TEST_F(MultiColumnPromptTextTest, TriggersLeadTheLinesTheyLandIn) {
    // Five events beside lines that wrap at several widths: wherever a trigger lands, the
    // line counts it and holds it in front of its text, and none is lost.
    Document({{u"aa bb cc dd", u"ee ff", u"gg hh ii[F100]"}, {u"jj kk", u"ll mm nn oo"}},
             {{u"{F305a}", u"{F307e}", u"{F305b}"}, {u"{F305c}", u"{F305d}"}});
    for (const int width : {720, 95, 55, 25}) {
        SCOPED_TRACE(width);
        auto prompt = Build(width, 1);
        int total = 0;
        for (int line = 0; line < prompt->GetLineCount(); ++line) {
            const CMCEntry* entry = prompt->GetEntry(line);
            ASSERT_NE(entry, nullptr);
            int leading = 0;
            for (int i = 0; i < entry->GetCharCount(); ++i) {
                const CMCItem& item = entry->Item(i);
                const bool trigger = item.IsString() && item.GetCode() == 0xF323;
                EXPECT_FALSE(trigger && i != leading) << "line " << line << " item " << i;
                if (trigger)
                    ++leading;
            }
            EXPECT_EQ(prompt->GetAutomationTriggerCount(line), leading) << "line " << line;
            total += leading;
        }
        EXPECT_EQ(total, 5);
    }
}

TEST_F(MultiColumnPromptTextTest, AFailedBuildKeepsItsLinesAsCommittedWithoutTriggers) {
    // The first section's triggers land after "aa " and "bb ", and its first line is
    // committed before the second section fails.
    Document({{u"aa ", u"bb ", u"cc[F100]", u"dd"}, {u"bad"}},
             {{u"", u"{F305x}", u"{F305y}", u""}});
    doc->GetEntry(1, 6, 0)->Item(0).SetFlags(__mc_item_flags(9u << 19));
    CMultiColumnPromptText prompt;
    EXPECT_EQ(prompt.Initialise(doc.get(), 100, 720, fields, 1, 0, 0, 0, 0, "", 0).GetCode(),
              rcBugCheck);
    ASSERT_NE(prompt.GetEntry(0), nullptr);
    EXPECT_EQ(Codes(prompt.GetEntry(0)->GetArray()), u"aa [F323]bb [F323]cc[F100]");
    EXPECT_EQ(prompt.GetEntry(1), nullptr);
    EXPECT_EQ(prompt.GetAutomationTriggerCount(0), 0);
    ULONGLONG position = 7;
    EXPECT_EQ(prompt.GetFirstAutomationTriggerPos(position), 0);

    // Built whole, the same line leads with its triggers.
    doc->GetEntry(1, 6, 0)->Item(0).SetFlags(__mc_item_flags());
    auto built = Build(720, 1);
    EXPECT_EQ(Lines(*built),
              (std::vector<std::u16string>{u"[F323][F323]aa bb cc[F100]", u"ddbad"}));
    EXPECT_EQ(built->GetAutomationTriggerCount(0), 2);
}

TEST_F(MultiColumnPromptTextTest, LinesOfAnEarlierPromptTextComeBackNew) {
    // Lines are built again from storage an earlier prompt text gave up: whatever was done
    // to its lines, the new ones are as if made afresh.
    Document({{u"aa bb cc dd ee[F100]", u"ff gg[F100]"}});
    std::vector<std::u16string> first;
    {
        auto prompt = Build(45);
        first = Lines(*prompt);
        for (int line = 0; line < prompt->GetLineCount(); ++line) {
            CMCEntry* entry = prompt->GetEntry(line);
            entry->SetLockState(1);
            entry->SetAlignment(3);
            entry->InsertItem(0, __mc_item_flags(MC_ITEM_BOLD), u'x');
        }
    }
    auto again = Build(45);
    EXPECT_EQ(Lines(*again), first);
    for (int line = 0; line < again->GetLineCount(); ++line) {
        const CMCEntry* entry = again->GetEntry(line);
        EXPECT_FALSE(entry->IsLocked());
        EXPECT_EQ(entry->GetAlignment(), 0);
        EXPECT_GT(entry->GetSize().cx, 0);
        EXPECT_TRUE(entry->NeedsThaiProcessing());
    }
}

TEST_F(MultiColumnPromptTextTest, SectionsAlternatingBaseFontsKeepTheirSlots) {
    Document({{u"a"}, {u"b"}, {u"c"}, {u"d"}});
    // Sections 1 and 3 have a larger base font.
    for (const int s : {1, 3})
        doc->GetSection(s)->SetEditorFont(30, nullptr);
    auto prompt = Build(720);
    ASSERT_EQ(prompt->GetFontCount(), 2);
    const CMCEntry* line = prompt->GetEntry(0);
    ASSERT_EQ(Codes(line->GetArray()), u"abcd");
    const int expected[] = {0, 1, 0, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(line->Item(i).GetFlags().GetFontIndex(), expected[i]) << i;
    EXPECT_EQ(prompt->FontAt(0)->GetSize(), 20);
    EXPECT_EQ(prompt->FontAt(1)->GetSize(), 30);
}

TEST_F(MultiColumnPromptTextTest, MalformedTriggerFieldsGiveNoPosition) {
    const std::vector<std::u16string> texts = {
        u"3\n131078\n\xF305",                  // three fields
        u"3\n131078\n\xF305\nA\nB",            // five
        u"3x\n131078\n\xF305\nA",              // not a number
        u"3\n99999999999999999999\n\xF305\nA", // past 32 bits
        u"\n131078\n\xF305\nA",                // empty
    };
    Document({{u"x"}});
    for (const std::u16string& text : texts) {
        // Lines written in as the script column holds them: the trigger item as a complex
        // control of the script line.
        Fill(static_cast<CMCTextSection*>(doc->GetSection(0))->GetColumn(6),
             {u"{F323" + text + u"}go"});
        auto prompt = Build(720);
        ASSERT_EQ(prompt->GetAutomationTriggerCount(0), 1);
        EXPECT_EQ(prompt->GetAutomationTriggerPos(0, 0), ~0ULL);
    }
    Fill(static_cast<CMCTextSection*>(doc->GetSection(0))->GetColumn(6),
         {u"{F323-1\n5\n\xF305\nA}go"});
    EXPECT_EQ(Build(720)->GetAutomationTriggerPos(0, 0), (ULONGLONG(5) << 32) | 0xFFFFFFFFu);
}

TEST_F(MultiColumnPromptTextTest, LocaleAndFontTablesAreBounded) {
    CMultiColumnPromptText prompt;
    for (int i = 1; i <= 64; ++i)
        ASSERT_EQ(prompt.GetLocaleEntry(static_cast<WORD>(0x400 + i)), i - 1);
    EXPECT_EQ(prompt.GetLocaleEntry(0x0999), 0);
    EXPECT_EQ(prompt.GetLocaleEntry(0x0401), 0);
    EXPECT_EQ(prompt.GetLocaleEntry(0x0440), 63);
    EXPECT_EQ(prompt.GetLocaleCount(), 64);
    EXPECT_EQ(prompt.TranslateLocale(63), 0x0440);
    EXPECT_EQ(prompt.TranslateLocale(64), 0);
    for (int i = 1; i <= 128; ++i)
        ASSERT_EQ(prompt.MapFont(Font(i)), i - 1);
    EXPECT_EQ(prompt.MapFont(Font(200)), 0);
    EXPECT_EQ(prompt.MapFont(Font(128)), 127);
    EXPECT_EQ(prompt.GetFontCount(), 128);
    CFontDescriptor font;
    EXPECT_EQ(prompt.GetFontByIndex(128, font), 0);
    EXPECT_EQ(prompt.GetFontByIndex(-1, font), 0);

    // With the override font every font is the one override font.
    Document({{u"ab"}});
    static_cast<CMCTextSection*>(doc->GetSection(0))->MapFont(Font(30));
    doc->GetEntry(0, 6, 0)->Item(1).SetFlags(__mc_item_flags(1u << 19));
    auto overridden = Build(720, 0, 1);
    ASSERT_EQ(overridden->GetFontCount(), 1);
    ASSERT_EQ(overridden->GetFontByIndex(0, font), 1);
    EXPECT_EQ(font.GetFont(0), CString("Override"));
    EXPECT_EQ(font.GetSize(), 30);
    EXPECT_EQ(Build(720)->GetFontCount(), 2);
}

TEST_F(MultiColumnPromptTextTest, LineHeightsAndGeometry) {
    Document({{u"ab[F100]", u"cd"}});
    auto prompt = Build(720);
    ASSERT_EQ(prompt->GetLineCount(), 2);
    const int measured = prompt->GetEntry(0)->GetSize().cy;
    EXPECT_GT(measured, 0);
    EXPECT_EQ(prompt->GetLineHeight(0), measured + 2);
    EXPECT_EQ(prompt->GetLineHeight(5), 14);
    prompt->Prepare(3, &colours);
    EXPECT_EQ(prompt->GetLineHeight(0), 3 + measured + 2);
    EXPECT_EQ(prompt->GetLineHeight(-1), 3 + 14);
    EXPECT_EQ(prompt->GetHeight(), 2 * (3 + measured + 2));
    EXPECT_EQ(prompt->GetAverageLineHeight(), 3 + measured + 2);
    int last = 1;
    prompt->InsertEntry(1, last);
    EXPECT_EQ(last, 2);
    prompt->ReCalculate();
    EXPECT_EQ(prompt->GetLineHeight(1), 3 + 14);
    EXPECT_EQ(prompt->GetHeight(), 2 * (3 + measured + 2) + 3 + 14);
    CMultiColumnPromptText empty;
    EXPECT_EQ(empty.GetAverageLineHeight(), 0);
    EXPECT_EQ(empty.GetHeight(), 0);
}

TEST_F(MultiColumnPromptTextTest, NewPromptWidthRewrapsTheLines) {
    Document({{u"aaa bbb ccc ", u"[F101]ddd[F100]"}});
    auto prompt = Build(720);
    const std::vector<std::u16string> wide = {u"aaa bbb ccc ", u"[F101]ddd[F100]"};
    ASSERT_EQ(Lines(*prompt), wide);
    const int height = prompt->GetHeight();
    prompt->SetNewPromptWidth(720);
    EXPECT_EQ(Lines(*prompt), wide);
    EXPECT_EQ(prompt->GetHeight(), height);

    // The trailing chunk moves to a new line, as the next line starts with a marker.
    prompt->SetNewPromptWidth(85);
    EXPECT_EQ(Lines(*prompt),
              (std::vector<std::u16string>{u"aaa bbb ", u"ccc ", u"[F101]ddd[F100]"}));
    EXPECT_EQ(prompt->GetLineCount(), 3);
    EXPECT_GT(prompt->GetHeight(), height);
    // Narrower still: chunks move into the following line; wider again: lines merge.
    prompt->SetNewPromptWidth(45);
    EXPECT_EQ(Lines(*prompt),
              (std::vector<std::u16string>{u"aaa ", u"bbb ", u"ccc ", u"[F101]ddd[F100]"}));
    prompt->SetNewPromptWidth(720);
    EXPECT_EQ(Lines(*prompt), wide);
    // The line starts keep the first wrap's values.
    EXPECT_EQ(prompt->GetLineStartCount(), 3);

    // A word wider than the prompt is cut into lines of what fits, its last one taking the
    // words after it, and a paragraph after a hard return keeps lines of its own.
    Document({{u"abcdefghijk bb[F100]", u"cc dd"}});
    const std::vector<std::u16string> narrow = {u"abcd",     u"efgh", u"ijk ",
                                                u"bb[F100]", u"cc ",  u"dd"};
    EXPECT_EQ(Lines(*Build(45)), narrow);
    prompt = Build(720);
    prompt->SetNewPromptWidth(45);
    EXPECT_EQ(Lines(*prompt), narrow);
    prompt->SetNewPromptWidth(720);
    EXPECT_EQ(Lines(*prompt), (std::vector<std::u16string>{u"abcdefghijk bb[F100]", u"cc dd"}));
}

TEST_F(MultiColumnPromptTextTest, CreatePromptTextHandsOutOrDeletes) {
    // A section whose item names a font outside its table fails the whole build.
    Document({{u"ok"}, {u"bad"}});
    doc->GetEntry(1, 6, 0)->Item(0).SetFlags(__mc_item_flags(9u << 19));
    CPromptText* out = reinterpret_cast<CPromptText*>(0x1);
    const resultCode result = doc->CreatePromptText(out, 100, 720, fields, 0, 0, 0, 0, 0, "", 0);
    EXPECT_EQ(result.GetCode(), rcBugCheck);
    EXPECT_EQ(out, reinterpret_cast<CPromptText*>(0x1));
    // Break sections add an empty line each.
    Document({{u"ab"}, {u"cd"}});
    doc->InsertSection(new CMCPageBreakSection(doc.get()), 1);
    doc->UpdateIndex();
    auto prompt = Build(720);
    EXPECT_EQ(Lines(*prompt), (std::vector<std::u16string>{u"ab[F100]", u"cd"}));
    EXPECT_EQ(prompt->GetLineStart(1), Pos(2, 0));
}

// ---- Rendering and queries.

TEST_F(MultiColumnPromptTextTest, ScanLinesAndPositions) {
    Document({{u"aa[F100]", u"bb[F100]", u"-", u"cc dd[F100]"}, {u"ee[F100]"}});
    auto prompt = Build(35);
    ASSERT_EQ(Lines(*prompt), (std::vector<std::u16string>{u"aa[F100]", u"bb[F100]", u"cc ",
                                                           u"dd[F100]", u"ee[F100]"}));
    const int h = prompt->GetLineHeight(0);
    // The top of a line belongs to the line above; scan line 0 to line 0.
    EXPECT_EQ(prompt->GetPromptTextLineNumberFromScanLine(0), 0);
    EXPECT_EQ(prompt->GetPromptTextLineNumberFromScanLine(h), 0);
    EXPECT_EQ(prompt->GetPromptTextLineNumberFromScanLine(h + 1), 1);
    EXPECT_EQ(prompt->GetPromptTextLineNumberFromScanLine(100 * h), 4);
    int scan = -5;
    EXPECT_EQ(prompt->GetScanlineFromLineNumber(2, scan), 1);
    EXPECT_EQ(scan, 2 * h + h / 2);
    EXPECT_EQ(prompt->GetScanlineFromLineNumber(5, scan), 0);
    EXPECT_EQ(scan, 2 * h + h / 2);
    EXPECT_EQ(prompt->GetNormalTextLineNumber(3 * h + 1), Pos(0, 3));
    EXPECT_EQ(prompt->GetNormalWordNumber(3 * h + 1), 1);
    EXPECT_EQ(prompt->GetNormalTextLineNumber(4 * h + 1), Pos(1, 0));

    // Positions: the word picks among the lines of one script line; a script line that
    // starts no prompt line falls back to the one above in the same section.
    EXPECT_EQ(prompt->GetPromptTextOffset(Pos(0, 3), -1), 3 * h + h / 2);
    EXPECT_EQ(prompt->GetPromptTextOffset(Pos(0, 3), 1), 3 * h + h / 2);
    EXPECT_EQ(prompt->GetPromptTextOffset(Pos(0, 3), 0), 2 * h + h / 2);
    EXPECT_EQ(prompt->GetPromptTextOffset(Pos(0, 2), 0), h + h / 2);
    EXPECT_EQ(prompt->GetPromptTextOffset(Pos(0, 40), 0), 3 * h + h / 2);
    EXPECT_EQ(prompt->GetPromptTextOffset(Pos(1, 0), 0), 4 * h + h / 2);
    EXPECT_EQ(prompt->GetPromptTextOffset(Pos(1, 5), 0), 4 * h + h / 2);
    EXPECT_EQ(prompt->GetPromptTextOffset(Pos(3, 5), 0), 0);
    EXPECT_EQ(prompt->GetPromptTextOffset(Pos(0, 0), 0), h / 2);
}

TEST_F(MultiColumnPromptTextTest, MarkersAndLineCodes) {
    CMultiColumnPromptText prompt;
    const Script lines = {u"[F101]a", u"b", u"{F301L1}c[F101]", u"d", u"[F101]e{F301L2}"};
    for (const std::u16string& line : lines)
        prompt.AddEntry(new CMCEntry(MakeEntry(line)));
    int last = 0;
    prompt.InsertEntry(5, last);
    prompt.ReCalculate();
    const int h = 14;
    struct Row {
        int scan;
        int previous;
        int next;
    } rows[] = {
        {0, 0, 2 * h}, // line 0 holds a marker, but line 0 never answers
        {h + 1, 0, 2 * h},
        {2 * h, 0, 4 * h}, // scan line 2h is still line 1; next looks after line 2
        {2 * h + 1, 2 * h, 4 * h},
        {3 * h + 1, 2 * h, 4 * h},
        {4 * h + 1, 4 * h, -1},
        {6 * h, 4 * h, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scan);
        EXPECT_EQ(prompt.GetPreviousMarkerScanLine(row.scan), row.previous);
        EXPECT_EQ(prompt.GetNextMarkerScanLine(row.scan), row.next);
    }
    EXPECT_EQ(prompt.GetLastMarkerScanLine(), 4 * h);
    struct Code {
        int line;
        const char16_t* code;
    } codes[] = {{0, nullptr}, {2, u"\xF301L1"}, {4, u"\xF301L2"}, {5, nullptr}, {9, nullptr}};
    for (const Code& c : codes) {
        const WCHAR* code = prompt.GetLineCode(c.line);
        if (c.code == nullptr)
            EXPECT_EQ(code, nullptr) << c.line;
        else
            EXPECT_EQ(std::u16string(code), c.code) << c.line;
    }
    CMultiColumnPromptText none;
    EXPECT_EQ(none.GetLastMarkerScanLine(), 0);
    EXPECT_EQ(none.GetNextMarkerScanLine(0), -1);
}

TEST_F(MultiColumnPromptTextTest, CaptionTexts) {
    CMultiColumnPromptText prompt;
    CMCEntry first = MakeEntry(u"Ab");
    __mc_item_flags grey;
    grey.SetColour(2);
    grey.SetNotCaptioned(true);
    first.InsertItem(2, grey, u'c');
    __mc_item_flags odd;
    odd.SetColour(9);
    first.InsertItem(3, odd, u'd');
    first.InsertItem(4, __mc_item_flags(), static_cast<WCHAR>(0x0009));
    prompt.AddEntry(new CMCEntry(first));
    prompt.AddEntry(new CMCEntry(MakeEntry(u"{F305x}e[F100]fg[F100]")));
    prompt.ReCalculate();

    EXPECT_EQ(Str(prompt.GetPromptCaptionText(0, 1)), u"1A1b3\x000E"
                                                      u"d");
    EXPECT_EQ(Str(prompt.GetPromptCaptionText(0, 0)), u"Abd");
    EXPECT_EQ(Str(prompt.GetPromptCaptionText(2, 1)), u"");
    EXPECT_EQ(prompt.LineContainsNotCaptionedText(0), 1);
    EXPECT_EQ(prompt.LineContainsNotCaptionedText(1), 0);

    // Over all lines: A b c d | e ^ f g ^ (caption characters 1 to 7).
    struct Row {
        int from, to, stop, colours;
        std::u16string text;
    } rows[] = {
        {3, 4, 0, 0, u"d"}, // c is counted, but not captioned
        {3, 4, 0, 1,
         u"3\x000E"
         u"d"},
        {2, 6, 0, 0, u"bdef"},
        {3, 99, 1, 0, u"de"}, // up to the first hard return
        {6, 7, 1, 0, u""},    // a hard return before "from" ends it too
        {1, 1, 1, 0, u"Abde"},
        {8, 9, 0, 0, u""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Str(prompt.GetTarvoPromptCaptionText(row.from, row.to, row.stop, row.colours)),
                  row.text)
            << row.from << "-" << row.to;

    // Two letters, a hard return, two letters, a hard return.
    CMultiColumnPromptText counted;
    counted.AddEntry(new CMCEntry(MakeEntry(u"ab[F100]cd[F100]")));
    EXPECT_EQ(counted.GetCharOffsetToNextHardReturn(3), 2);
    EXPECT_EQ(counted.GetCharOffsetToNextHardReturn(1), 2);
    EXPECT_EQ(counted.GetCharOffsetToNextHardReturn(2), 1);
    EXPECT_EQ(counted.GetCharOffsetToNextHardReturn(5), 0);
    // Six letters, a to f.
    CMultiColumnPromptText six;
    six.AddEntry(new CMCEntry(MakeEntry(u"abcdef")));
    EXPECT_EQ(Str(six.GetTarvoPromptCaptionText(3, 4, 0, 0)), u"cd");
    CMultiColumnPromptText stopped;
    stopped.AddEntry(new CMCEntry(MakeEntry(u"ab[F100]cdef")));
    EXPECT_EQ(Str(stopped.GetTarvoPromptCaptionText(3, 4, 1, 0)), u"");
    EXPECT_EQ(Str(stopped.GetTarvoPromptCaptionText(3, 99, 1, 0)), u"");
    CMultiColumnPromptText nothing;
    EXPECT_EQ(Str(nothing.GetTarvoPromptCaptionText(1, 9, 0, 1)), u"");
}

TEST_F(MultiColumnPromptTextTest, LineTexts) {
    CMultiColumnPromptText prompt;
    prompt.AddEntry(new CMCEntry(MakeEntry(u"ab[F100]")));
    prompt.AddEntry(new CMCEntry(MakeEntry(u"c{F305x}d")));
    prompt.AddEntry(new CMCEntry(MakeEntry(u"last")));
    prompt.Prepare(2, nullptr);
    int height = 0;
    CString text("old");
    EXPECT_EQ(prompt.GetLineHeightPlusText(1, height, text), 1);
    EXPECT_EQ(text.str(), "c d");
    EXPECT_EQ(height, 2 + 14);
    EXPECT_EQ(prompt.GetLineHeightPlusText(3, height, text), 0);
    EXPECT_EQ(height, -1);
    EXPECT_TRUE(text.IsEmpty());
    height = 0;
    EXPECT_EQ(prompt.GetLineHeightFromText(height, CString("c d")), 1);
    EXPECT_EQ(height, 16);
    EXPECT_EQ(prompt.GetLineHeightFromText(height, CString("last")), 1);
    EXPECT_EQ(prompt.GetLineHeightFromText(height, CString("none")), 0);
    CMultiColumnPromptText single;
    single.AddEntry(new CMCEntry(MakeEntry(u"ab")));
    single.ReCalculate();
    EXPECT_EQ(single.GetLineHeightFromText(height, CString("ab")), 0);
    CTextEventList markers;
    prompt.GetExtMarkerList(markers);
}

TEST_F(MultiColumnPromptTextTest, SpeechTokens) {
    CMultiColumnPromptText prompt;
    prompt.AddEntry(new CMCEntry(MakeEntry(u" two  words ")));
    prompt.AddEntry(new CMCEntry(MakeEntry(u"[F100]")));
    prompt.AddEntry(new CMCEntry(MakeEntry(u"one")));
    prompt.ReCalculate();
    int first = 9;
    int last = 9;
    EXPECT_EQ(prompt.GetLineStartEndToken(0, first, last), 0); // no ranges yet
    EXPECT_EQ(first, 9);
    int token = 0;
    CStringArray unused;
    EXPECT_EQ(prompt.BuildNaloSpeechTokenList(token, unused), 1);
    EXPECT_EQ(token, 3);
    CStringArray tokens;
    prompt.GetNaloTokenArray(tokens);
    ASSERT_EQ(tokens.GetSize(), 3);
    EXPECT_EQ(tokens[0].str(), "two");
    EXPECT_EQ(tokens[1].str(), "words");
    EXPECT_EQ(tokens[2].str(), "one");
    const std::pair<int, int> ranges[] = {{1, 2}, {2, 2}, {3, 3}};
    for (int line = 0; line < 3; ++line) {
        ASSERT_EQ(prompt.GetLineStartEndToken(line, first, last), 1);
        EXPECT_EQ(std::make_pair(first, last), ranges[line]) << line;
    }
    EXPECT_EQ(prompt.GetLineStartEndToken(3, first, last), 0);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(last, -1);
    int line = 7;
    prompt.GetLineFromToken(line, 2);
    EXPECT_EQ(line, 0);
    prompt.GetLineFromToken(line, 3);
    EXPECT_EQ(line, 2);
    prompt.GetLineFromToken(line, 0);
    EXPECT_EQ(line, -1);
    prompt.GetLineFromToken(line, 4);
    EXPECT_EQ(line, -1);
    CMultiColumnPromptText none;
    none.GetLineFromToken(line = 5, 1);
    EXPECT_EQ(line, -1);
}

TEST_F(MultiColumnPromptTextTest, SpeechTokensCutAndJoin) {
    // The line whose number is a script row that ended in a hyphen joins its words that
    // a space ends onto the last token; its last word stays a token of its own.
    Document({{u"aa[F100]", u"bb cc-"}});
    auto prompt = Build(720);
    ASSERT_EQ(Lines(*prompt), (std::vector<std::u16string>{u"aa[F100]", u"bb cc-"}));
    int token = 0;
    CStringArray tokens;
    prompt->BuildNaloSpeechTokenList(token, tokens);
    prompt->GetNaloTokenArray(tokens);
    ASSERT_EQ(tokens.GetSize(), 2);
    EXPECT_EQ(tokens[0].str(), "aabb");
    EXPECT_EQ(tokens[1].str(), "cc-");
    EXPECT_EQ(token, 3);
    // A second build numbers on from the token given.
    token = 10;
    prompt->BuildNaloSpeechTokenList(token, tokens);
    int first = 0;
    int last = 0;
    ASSERT_EQ(prompt->GetLineStartEndToken(1, first, last), 1);
    EXPECT_EQ(std::make_pair(first, last), std::make_pair(2, 3)); // the first build's ranges
    prompt->GetNaloTokenArray(tokens);
    EXPECT_EQ(tokens.GetSize(), 5);
    EXPECT_EQ(token, 13);

    CMultiColumnPromptText cut;
    CMCEntry line = MakeEntry(u"say this");
    __mc_item_flags hidden;
    hidden.SetNotCaptioned(true);
    line.Item(4).SetFlags(hidden);
    cut.AddEntry(new CMCEntry(line));
    token = 0;
    cut.BuildNaloSpeechTokenList(token, tokens);
    cut.GetNaloTokenArray(tokens);
    ASSERT_EQ(tokens.GetSize(), 1);
    EXPECT_EQ(tokens[0].str(), "say");
}

TEST_F(MultiColumnPromptTextTest, RenderDataDrawsTheWindow) {
    Document({{u"aa[F100]", u"bb[F100]", u"[F100]", u"dd[F100]"}});
    auto prompt = Build(720);
    const int h = prompt->GetLineHeight(0);
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    auto texts = [&]() {
        std::vector<std::string> out;
        for (const std::string& line : GetDrawingLog(dc.GetSafeHdc()))
            if (line.rfind("ExtTextOutW", 0) == 0)
                out.push_back(line.substr(0, line.find(" shown")));
        ClearDrawingLog(dc.GetSafeHdc());
        return out;
    };
    // A window from 5 scan lines into line 1 over one and a half lines: lines 1 and 2,
    // line 1 drawn from 5 rows above the window's row 100.
    prompt->RenderData(h + 5, h + h / 2, dc.GetSafeHdc(), 10, 100, 300, 0, 0);
    std::vector<std::string> drawn = texts();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn[0].substr(0, drawn[0].find(" options")), "ExtTextOutW 10,95");
    bool sawB = false;
    for (const std::string& line : drawn) {
        EXPECT_EQ(line.find("\"aa\""), std::string::npos) << line;
        EXPECT_EQ(line.find("\"dd\""), std::string::npos) << line;
        sawB = sawB || line.find("\"bb\"") != std::string::npos;
    }
    EXPECT_TRUE(sawB);

    // The software prompter pads short lines to the typical item count only with pad 1.
    prompt->RenderData(2 * h + 1, h - 1, dc.GetSafeHdc(), 0, 0, 300, 1, 0);
    const std::vector<std::string> plain = GetDrawingLog(dc.GetSafeHdc());
    ClearDrawingLog(dc.GetSafeHdc());
    prompt->RenderData(2 * h + 1, h - 1, dc.GetSafeHdc(), 0, 0, 300, 1, 1);
    const std::vector<std::string> padded = GetDrawingLog(dc.GetSafeHdc());
    ClearDrawingLog(dc.GetSafeHdc());
    EXPECT_EQ(prompt->GetTypicalItemCount(), 2);
    EXPECT_GT(padded.size(), plain.size());
}
