/*
 * Checks how script lines are drawn and measured, mostly by comparing the calls that a recording
 * context has logged with literal coordinates. The fixture sets up a document, fonts, colours and
 * a drawer; a probe reaches the drawer's private steps, and helpers turn marked-up text into
 * items, read the log and empty it. Since reading consumes the log, a test draws first and then
 * asks once for the lines it wants. With font 0 a character is 10 wide and a line of text 22 high,
 * and the expected numbers build on that. Later tests switch to a raster back end where real glyph
 * widths or pixels matter, and use counting doubles for the graphics plug-in.
 */
#include "kolvane/MCScriptDraw.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kolvane/AudioClipTextEvent.h"
#include "kolvane/CGTextEvent.h"
#include "kolvane/MCSection.h"
#include "kolvane/MOSTextEvent.h"
#include "kolvane/UserTextEvent.h"
#include "kolvane/VTRTextEvent.h"
#include "kolvane/VideoClipTextEvent.h"
#include "kolvane/support/RecordDoubles.h"
#include "kolvane/MCTextSection.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/TextColourTable.h"
#include "kolvane/support/MultiColumnDoubles.h"
#include "platform/Dc.h"
#include "platform/HostSettings.h"
#include "support/TempFolder.h"
#include "support/UnicodeManager.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/UniRender.h"
#include "tavrel/text/support/RasterCanvas.h"

// The tests' view of the drawer's private operations.
class CMCScriptDrawProbe {
public:
    using Items = CMCScriptDraw::Items;
    // Keeps a reference, so the drawer must outlive the probe. Calls act on the drawer itself: the
    // state that Activate sets is still in force for a later DrawSimple or ComplexSize.
    explicit CMCScriptDrawProbe(CMCScriptDraw& draw) : d(draw) {}

    // The tests pass raw flag bits. The colour index starts at bit 8, so 0x300 is colour 3; the
    // locale index starts at bit 13 and the font index at bit 19, so 1u << 19 is font 1. A false
    // result means the state could not be set, as with a font index outside the section's table.
    bool Activate(int target, DWORD flags, int section) {
        __mc_item_flags f(flags);
        return d.ActivateState(target, f, section);
    }
    void PromptColour(DWORD flags, int pass) {
        d.ActivatePromptColour(__mc_item_flags(flags), pass);
    }
    CUniRender* Output() const { return d.m_output.get(); }
    CUniRender* Measuring() const { return d.m_measuring.get(); }
    int MappedLineWidth(int w) { return d.MappedLineWidth(w); }
    // endsBoxed works in both directions: it enters as whether the line before ended in a
    // highlight box and leaves as whether this line does. The direction state is new for each
    // call, so nothing carries over from one line to the next, and the section is 0.
    void DrawLine(int target, int x, const CRect& text, const CRect& entry, Items& items,
                  int& endsBoxed, int nextStartsBoxed, int lineSpacing = 1, int common = 0,
                  int baseDir = 0) {
        __mc_direction_state dir;
        d.DrawDataString(target, x, text, entry, items, 0, dir, baseDir, endsBoxed, nextStartsBoxed,
                         lineSpacing, common, target == 2 ? 1 : 0);
    }
    // The same rectangle serves as text and entry area. items may grow during the call, up to
    // minimum, so the caller sees the fill items afterwards.
    void DrawSoftware(int x, const CRect& rect, Items& items, int minimum) {
        __mc_direction_state dir;
        d.DrawDataString_SoftwarePrompt(x, rect, rect, items, 0, dir, 0, minimum);
    }
    // The items go in by reference and may come back in another order. A test that measures the
    // same text again builds new items first.
    CSize Measure(int target, Items& items, int section = 0) {
        __mc_direction_state dir;
        return d.CalcDataStringSize(target, items, section, dir, 0);
    }
    // The size as the line's display order gives it: the items are always ordered first.
    CSize MeasureOrdered(int target, Items items, int section, __mc_direction_state& dir,
                         int baseDir) {
        // Takes the items by value, so the ordering works on a copy and the caller can go on with
        // the typing order. dir belongs to the caller, who can compare the state handed on to the
        // next line.
        return d.CalcDataStringSize(target, items, section, dir, baseDir);
    }
    CSize SimpleSize(int target, WCHAR code) { return d.CalcSizeSimpleControl(target, code); }
    CSize ComplexSize(int target, const std::u16string& s) {
        return d.CalcSizeComplexControl(target, s.c_str());
    }
    // The drawer moves x by what it has drawn, and the moved value is returned. A result equal to
    // the x passed in therefore means that the control took no room.
    int DrawSimple(int target, WCHAR code, int x, const CRect& text, const CRect& entry,
                   int baseDir = 0) {
        d.DrawSimpleControl(target, code, x, text, entry, baseDir, 0);
        return x;
    }
    int DrawComplex(int target, const std::u16string& s, int x, const CRect& text) {
        d.DrawComplexControl(target, s.c_str(), x, text, text, 0);
        return x;
    }
    void SetLockedLine(int on) { d.m_lockedLine = on; }
    int InSelection(const CMCCursor& c, int mode, const CMCCursor& s, const CMCCursor& e,
                    unsigned char mask) {
        return d.InSelection(c, mode, s, e, mask);
    }
    void HitUnderline(int x, int y, int w) { d.DrawHitUnderline(x, y, w); }
    unsigned AudioIcon(int target, const GUID& clip) { return d.AudioClipIcon(target, clip); }
    std::vector<std::u16string> GraphicLines(const std::u16string& data) {
        CArray<StringW, const WCHAR*> lines;
        d.GetDorvGraphicLines(data.c_str(), lines);
        std::vector<std::u16string> out;
        for (const StringW& line : lines)
            out.emplace_back(static_cast<const WCHAR*>(line));
        return out;
    }

    CMCScriptDraw& d;
};

namespace {

using Items = CMCScriptDraw::Items;

CFontDescriptor Font(int size) {
    CFontDescriptor font;
    font.SetSize(size);
    font.AddFont("DejaVu Sans");
    return font;
}

// A COLORREF holds red in its lowest byte, while the log writes red first: RGB(1, 2, 3) is the
// number 0x030201 and comes out as "#010203".
std::string Hex(COLORREF c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF,
                  (c >> 16) & 0xFF);
    return buffer;
}

class PromptFonts : public CMCPromptFontSource {
public:
    // Knows one font, index 0. For other indexes it answers 0 and leaves out untouched.
    int GetFontByIndex(int index, CFontDescriptor& out) const override {
        if (index != 0)
            return 0;
        out = Font(20);
        return 1;
    }
};

// The text is marked up as MakeEntry reads it: [F100] becomes a simple control and {F300Ann} a
// single item with its data. So "ab{F308data}cd" gives five items, not twelve or more. The flags
// are passed on for the whole text.
Items ItemsOf(const std::u16string& text, DWORD flags = 0) {
    const CMCEntry entry = MakeEntry(text, flags);
    Items items;
    for (const CMCItem& item : entry.GetArray()) {
        CMCItem copy(item);
        items.Add(copy);
    }
    return items;
}

// A recording context, a document of one text section (font 0: 20 high, characters 10
// wide) and a drawer on both.
class MCScriptDrawTest : public ::testing::Test {
protected:
    // The screen settings come first, because the context made below follows the back end they
    // choose. The two manager settings are put to known values since they change colours and
    // heights. MapFont answers the index of the font in the section's table, and the tests rely on
    // 20 being 0 and 18 being 1. The log is cleared last, so that a test starts without the calls
    // made while attaching.
    void SetUp() override {
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 800, 600});
        manager = StartUnicodeManager(0);
        manager->SetUnderlineSelectEnabled(0);
        manager->SetExtraLineHeight(0);
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        colours.InitDefaultValues(0);
        doc = std::make_unique<CMultiColumnText>(&owner);
        doc->CreateEmptyText(&owner.layout, u"test", 0x0409);
        section = doc->GetSection(0);
        section->SetEditorFont(20, "DejaVu Sans");
        ASSERT_EQ(section->MapFont(Font(20)), 0);
        ASSERT_EQ(section->MapFont(Font(18)), 1); // text 20 high
        draw.Initialise(colours, Font(20), -1);
        draw.AttachText(doc.get());
        draw.AttachPromptText(&prompt);
        draw.AttachCameraCardElement(Font(20));
        draw.AttachDC(dc.GetSafeHdc());
        ClearDrawingLog(dc.GetSafeHdc());
    }
    // The drawer lets go of the context while that still exists. The manager's switches are reset
    // because tests change them and the manager is not the fixture's own.
    void TearDown() override {
        draw.DetachDC();
        manager->SetBIDIEnabled(0);
        manager->SetUnderlineSelectEnabled(0);
    }

    // Returns the lines that begin with one of the prefixes and then clears the whole log,
    // including lines that did not match. A second question about the same drawing finds nothing,
    // so a test that needs two kinds of line asks for both at once. Log({}) is used just to empty
    // the log. "ExtTextOut" also matches "ExtTextOutW", and a line that fits two prefixes would be
    // listed twice.
    std::vector<std::string> Log(std::initializer_list<const char*> prefixes) {
        std::vector<std::string> out;
        for (const std::string& line : GetDrawingLog(dc.GetSafeHdc()))
            for (const char* prefix : prefixes)
                if (line.rfind(prefix, 0) == 0)
                    out.push_back(line);
        ClearDrawingLog(dc.GetSafeHdc());
        return out;
    }
    // Lines without their font, pens and shown text.
    std::vector<std::string> Shapes(std::initializer_list<const char*> prefixes) {
        // Each line is cut at the first of its extras, which leaves the call and its coordinates,
        // such as "LineTo 40,19 from 0,19". Like Log, it empties the log.
        std::vector<std::string> out;
        for (std::string line : Log(prefixes)) {
            for (const char* cut : {" shown", " pen(", " font("})
                if (const size_t at = line.find(cut); at != std::string::npos)
                    line = line.substr(0, at);
            out.push_back(line);
        }
        return out;
    }
    // The context's colours, pen and brush as the next calls would use them.
    std::string DcState() {
        // Makes two small calls and reads the state from their log lines: the rectangle shows pen
        // and brush, the empty text shows the colours. The 25 characters are " color=#RRGGBB" (14)
        // and " bk=#RRGGBB" (11). The log is cleared on the way, so lines of a drawing under test
        // must be fetched before this is called.
        dc.Rectangle(0, 0, 1, 1);
        dc.ExtTextOut(0, 0, 0, nullptr, u"", 0, nullptr);
        const std::vector<std::string> log = GetDrawingLog(dc.GetSafeHdc());
        ClearDrawingLog(dc.GetSafeHdc());
        if (log.size() < 2)
            return "?";
        const std::string& rect = log[log.size() - 2];
        const std::string& text = log.back();
        return rect.substr(rect.find(" pen(")) + text.substr(text.find(" color="), 25);
    }
    // Gives "color=#RRGGBB bk=#RRGGBB"; the tests take the text colour alone with substr(6, 7). If
    // the state could not be read, the "?" of DcState passes through unchanged.
    std::string Colours() {
        const std::string s = DcState();
        return s.substr(s.find(" color=") + 1);
    }
    // Writes into the section's own entry, adding lines to the column if needed, and replaces what
    // the entry held. The pointer stays the section's, and callers use it to set an alignment or a
    // lock.
    CMCEntry* Entry(int column, int line, const std::u16string& text, DWORD flags = 0) {
        CMCEntry* entry = section->GetEntryCreate(column, line);
        *entry = MakeEntry(text, flags);
        return entry;
    }

    RegistryFolder registry;
    TestOwner owner;
    CUnicodeManager* manager = nullptr;
    CDC dc;
    CTextColourTable colours;
    std::unique_ptr<CMultiColumnText> doc;
    CMCSection* section = nullptr;
    PromptFonts prompt;
    // Declared after the context, the colour table, the document and the prompt fonts it is
    // attached to. Members are destroyed in reverse order, so the drawer goes before them; moving
    // it up would turn that round.
    CMCScriptDraw draw;
    CMCScriptDrawProbe probe{draw};
};

// ---- Set-up and states.

TEST_F(MCScriptDrawTest, RenderersAreMadeOnlyForFontChanges) {
    // Renderers are compared by address. That works because the drawer keeps those it has made:
    // the plain pair is still there after the bold one was created, and coming back to the plain
    // style yields the same two pointers.
    ASSERT_TRUE(probe.Activate(mcdtEditor, 0, 0));
    CUniRender* output = probe.Output();
    CUniRender* measuring = probe.Measuring();
    ASSERT_NE(output, nullptr);
    ASSERT_NE(measuring, nullptr);
    // Colour and selection alone keep both.
    ASSERT_TRUE(probe.Activate(mcdtEditor, 0x300, 0));
    ASSERT_TRUE(probe.Activate(mcdtEditor, 0x300 | MC_ITEM_SELECTED | MC_ITEM_INVERSE, 0));
    EXPECT_EQ(probe.Output(), output);
    EXPECT_EQ(probe.Measuring(), measuring);
    // Bold makes both again.
    ASSERT_TRUE(probe.Activate(mcdtEditor, MC_ITEM_BOLD, 0));
    EXPECT_NE(probe.Output(), output);
    EXPECT_NE(probe.Measuring(), measuring);
    CUniRender* const plainOutput = output;
    CUniRender* const plainMeasuring = measuring;
    output = probe.Output();
    measuring = probe.Measuring();
    // Another section with the same font and style keeps both renderers, and a style
    // coming back finds its own.
    doc->AppendSection(section->CreateClone(doc.get()));
    // Section 1 is a clone with the same font table, so the bold state leads to the same font and
    // style. The renderers depend on these and not on the section number.
    ASSERT_TRUE(probe.Activate(mcdtEditor, MC_ITEM_BOLD, 1));
    EXPECT_EQ(probe.Output(), output);
    EXPECT_EQ(probe.Measuring(), measuring);
    ASSERT_TRUE(probe.Activate(mcdtEditor, 0, 1));
    EXPECT_EQ(probe.Output(), plainOutput);
    EXPECT_EQ(probe.Measuring(), plainMeasuring);
    // Another font is another renderer.
    ASSERT_TRUE(probe.Activate(mcdtEditor, 1u << 19, 1));
    EXPECT_NE(probe.Output(), plainOutput);
    EXPECT_NE(probe.Output(), output);
    EXPECT_NE(probe.Measuring(), plainMeasuring);
    EXPECT_NE(probe.Measuring(), measuring);
    ASSERT_TRUE(probe.Activate(mcdtEditor, MC_ITEM_BOLD, 1));
    // The fonts the new renderers select are the bold ones.
    Items items = ItemsOf(u"ab", MC_ITEM_BOLD);
    // The renderer selects its font when it draws, so a line is drawn before the log is searched.
    // 700 is the weight of a bold font.
    int ends = 0;
    probe.DrawLine(mcdtEditor, 0, CRect(0, 0, 200, 20), CRect(0, 0, 200, 20), items, ends, 0);
    const std::vector<std::string> fonts = Log({"SelectObject font"});
    ASSERT_FALSE(fonts.empty());
    EXPECT_NE(fonts[0].find(",700,"), std::string::npos) << fonts[0];

    // A font index outside the section's table stops the line.
    EXPECT_FALSE(probe.Activate(mcdtEditor, 90u << 19, 0));
    Items unknown = ItemsOf(u"ab", 90u << 19);
    probe.DrawLine(mcdtEditor, 0, CRect(0, 0, 200, 20), CRect(0, 0, 200, 20), unknown, ends, 0);
    EXPECT_TRUE(Log({"ExtTextOut"}).empty());
    // Measuring answers the end allowance then.
    EXPECT_EQ(probe.Measure(mcdtEditorLayout, unknown), CSize(8, 0));
}

TEST_F(MCScriptDrawTest, MeasuringWithoutAContextLeavesColoursAlone) {
    CMCScriptDraw layout;
    layout.Initialise(colours, Font(20), -1);
    layout.AttachText(doc.get());
    // Without a context there is no output renderer, just the measuring one. The width is three
    // characters of 10 and 8 more for the line's end, the height is the font's 20 and 2. The
    // fixture's own context must show the same colours before and after.
    CMCScriptDrawProbe p(layout);
    const std::string before = Colours();
    ASSERT_TRUE(p.Activate(mcdtEditorLayout, MC_ITEM_INVERSE, 0));
    EXPECT_EQ(p.Output(), nullptr);
    EXPECT_NE(p.Measuring(), nullptr);
    Items items = ItemsOf(u"abc[F100]");
    EXPECT_EQ(p.Measure(mcdtEditorLayout, items), CSize(30 + 8, 22));
    EXPECT_EQ(Colours(), before);
}

// Each row activates one state and reads the colours back from the context. The rows with two or
// more bits show which one wins: not-prompted goes before not-captioned, and a style-guide word
// that is also inverse is drawn as inverse on the camera-card target. On both prompter targets a
// not-captioned item is inverted, whereas the editor gives it a background colour of its own.
TEST_F(MCScriptDrawTest, BackgroundAndTextColoursByTargetAndBits) {
    const std::string back = Hex(colours.GetBackground());
    const std::string text3 = Hex(colours.GetText(3));
    const std::string sel = Hex(colours.GetSelectionColour());
    const std::string notPrompted = Hex(colours.GetNotPromptedColour());
    const std::string notCaptioned = Hex(colours.GetNotCaptionedColour());
    const std::string styleGuide = Hex(colours.GetStyleGuideWordColour());
    struct Row {
        int target;
        DWORD bits;
        std::string text;
        std::string bk;
    };
    const DWORD c3 = 0x300;
    const std::vector<Row> rows = {
        {mcdtEditor, c3, text3, back},
        {mcdtEditor, c3 | MC_ITEM_SELECTED, text3, sel},
        {mcdtEditor, c3 | MC_ITEM_NOT_PROMPTED, text3, notPrompted},
        {mcdtEditor, c3 | MC_ITEM_NOT_CAPTIONED, text3, notCaptioned},
        {mcdtPromptOutput, c3 | MC_ITEM_NOT_CAPTIONED, back, text3},
        {mcdtSoftwarePrompt, c3 | MC_ITEM_NOT_CAPTIONED, back, text3},
        {mcdtPrint, c3 | MC_ITEM_INVERSE, back, text3},
        {mcdtPromptOutput, c3 | MC_ITEM_INVERSE, back, text3},
        {mcdtEditor, c3 | MC_ITEM_STYLE_GUIDE_WORD, styleGuide, back},
        {mcdtCameraCardPrint, c3 | MC_ITEM_STYLE_GUIDE_WORD | MC_ITEM_INVERSE, back, text3},
        // Selection wins over everything for the background.
        {mcdtEditor, c3 | MC_ITEM_SELECTED | MC_ITEM_NOT_PROMPTED | MC_ITEM_INVERSE, back, sel},
        {mcdtEditor, c3 | MC_ITEM_NOT_PROMPTED | MC_ITEM_NOT_CAPTIONED, text3, notPrompted},
    };
    for (const Row& row : rows) {
        ASSERT_TRUE(probe.Activate(row.target, row.bits, 0));
        EXPECT_EQ(Colours(), "color=" + row.text + " bk=" + row.bk)
            << "row " << (&row - rows.data());
    }
    // Underline-select mode keeps the background of a selection.
    manager->SetUnderlineSelectEnabled(1);
    ASSERT_TRUE(probe.Activate(mcdtEditor, c3 | MC_ITEM_SELECTED, 0));
    EXPECT_EQ(Colours(), "color=" + text3 + " bk=" + back);
    // Style-guide words in the text colour when they are not underlined.
    draw.SetParam_UnderlineStyleGuideWords(0);
    ASSERT_TRUE(probe.Activate(mcdtEditor, c3 | MC_ITEM_STYLE_GUIDE_WORD, 0));
    EXPECT_EQ(Colours(), "color=" + text3 + " bk=" + back);
}

// Pass 0 sets the leading edge, pass 1 the text and pass 2 the trailing edge, with colour index 2
// taken from 0x200. A spelling error gets the background colour as text colour, and so the odd
// background 1,2,3 is set first: it can't be mistaken for a colour of the table.
TEST_F(MCScriptDrawTest, PromptColourPasses) {
    ASSERT_TRUE(probe.Activate(mcdtPromptOutput, 0x200, 0));
    dc.SetBkColor(RGB(1, 2, 3));
    const struct {
        DWORD bits;
        int pass;
        std::string colour;
    } rows[] = {
        {0x200, 0, Hex(colours.GetLeadingEdge(2))},
        {0x200, 1, Hex(colours.GetText(2))},
        {0x200, 2, Hex(colours.GetTrailingEdge(2))},
        {0x200 | MC_ITEM_SPELLING_ERROR, 1, "#010203"}, // invisible
    };
    for (const auto& row : rows) {
        // A colour that none of the passes would set. If the call left the text colour alone,
        // 9,9,9 would still be there, which is just what the inverse and not-captioned items below
        // must show.
        dc.SetTextColor(RGB(9, 9, 9));
        probe.PromptColour(row.bits, row.pass);
        EXPECT_EQ(Colours().substr(6, 7), row.colour) << row.pass;
    }
    // Inverse and not-captioned items keep their colours.
    for (DWORD bits : {MC_ITEM_INVERSE, MC_ITEM_NOT_CAPTIONED}) {
        dc.SetTextColor(RGB(9, 9, 9));
        probe.PromptColour(bits, 0);
        EXPECT_EQ(Colours().substr(6, 7), "#090909");
    }
}

// Changing the table affects the text colour at the next activation, but the pen for the cut line
// still has the shot-lock colour of the table given to Initialise. The ASSERT makes sure that the
// two tables differ in the text colour, without which the first check would prove nothing.
TEST_F(MCScriptDrawTest, PensKeepTheirColoursAfterSetColourTable) {
    CTextColourTable other;
    other.InitDefaultValues(1);
    ASSERT_NE(other.GetText(0), colours.GetText(0));
    draw.SetColourTable(other);
    ASSERT_TRUE(probe.Activate(mcdtEditor, 0, 0));
    EXPECT_EQ(Colours().substr(6, 7), Hex(other.GetText(0)));
    probe.DrawSimple(mcdtEditor, 0xF102, 50, CRect(0, 0, 100, 20), CRect(0, 0, 100, 20));
    const std::vector<std::string> lines = Log({"LineTo"});
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("pen(0,1," + Hex(colours.GetShotLockColour()) + ")"), std::string::npos)
        << lines[0];
}

TEST_F(MCScriptDrawTest, MappedLineWidthIsAtLeastOneDevicePixel) {
    EXPECT_EQ(probe.MappedLineWidth(2), 2);
    EXPECT_EQ(probe.MappedLineWidth(0), 1);
    // Ten logical units now make one device pixel. A width of 1 would be a tenth of a pixel and is
    // raised to 10, while 30 is three pixels and stays. The mapping mode is put back at the end of
    // the test.
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(10, 10);
    dc.SetViewportExt(1, 1);
    EXPECT_EQ(probe.MappedLineWidth(1), 10);
    EXPECT_EQ(probe.MappedLineWidth(30), 30);
    dc.SetMapMode(MM_TEXT);
}

// ---- Data strings.

TEST_F(MCScriptDrawTest, OneStateIsOneRunEightWiderAtTheLineEnd) {
    // The line starts at 20 in a text area from 10. First the gap from 10 to 20 is filled, then
    // the run is drawn, then the rest from 58, which is 20 + 3 * 10 + 8. The run's own rectangle
    // already reaches to 248, two short of the entry's right edge at 250. Option 2 fills the
    // rectangle, option 4 clips to it, and 6 does both.
    Items items = ItemsOf(u"abc");
    int ends = 0;
    probe.DrawLine(mcdtEditor, 20, CRect(10, 0, 200, 20), CRect(0, 0, 250, 20), items, ends, 0);
    EXPECT_EQ(Shapes({"ExtTextOut"}),
              (std::vector<std::string>{"ExtTextOutW 10,0 options=0x2 rect=10,0,20,20 \"\"",
                                        "ExtTextOutW 20,0 options=0x6 rect=20,0,248,20 \"abc\"",
                                        "ExtTextOutW 58,0 options=0x2 rect=58,0,248,20 \"\""}));
}

TEST_F(MCScriptDrawTest, RunBoundaries) {
    // Locales: 0 English (US), 1 English (UK), 2 French, 3 English (US) again.
    section->GetLocaleEntry(0x0409);
    section->GetLocaleEntry(0x0809);
    section->GetLocaleEntry(0x040C);
    // Asking for a locale that the table already holds answers its index, so us is 0 again.
    const int us = section->GetLocaleEntry(0x0409);
    const int uk = section->GetLocaleEntry(0x0809);
    const int fr = section->GetLocaleEntry(0x040C);
    auto loc = [](int i) { return static_cast<DWORD>(i) << 13; };
    struct Row {
        DWORD first;
        DWORD second;
        int underlineSelect;
        size_t runs;
    };
    // Two locales share a run if their primary language, the low ten bits of the identifier, is
    // the same: 0x0409 and 0x0809 both give 9, 0x040C gives 12. In underline-select mode a change
    // of selection alone no longer splits a run, but bold still does. Locale index 40 isn't in the
    // table and ends the run rather than being looked up.
    const std::vector<Row> rows = {
        {loc(us), loc(uk), 0, 1},                    // same primary language
        {loc(us), loc(fr), 0, 2},                    // another language
        {loc(us), loc(us) | MC_ITEM_SELECTED, 0, 2}, // selection
        {loc(us), loc(us) | MC_ITEM_SELECTED, 1, 1}, // selection, underline-select mode
        {loc(us), loc(us) | MC_ITEM_BOLD, 1, 2},     // anything else
        {loc(us), loc(40), 0, 2},                    // past the table: the run ends
    };
    for (const Row& row : rows) {
        manager->SetUnderlineSelectEnabled(row.underlineSelect);
        Items items = ItemsOf(u"ab", row.first);
        Items more = ItemsOf(u"cd", row.second);
        for (CMCItem& item : more)
            items.Add(item);
        int ends = 0;
        probe.DrawLine(mcdtEditor, 0, CRect(0, 0, 200, 20), CRect(0, 0, 200, 20), items, ends, 0);
        // Counts text outputs only; the fills before and after the runs are logged with an empty
        // string and are left out.
        size_t runs = 0;
        for (const std::string& line : Shapes({"ExtTextOutW"}))
            runs += line.find("\"\"") == std::string::npos;
        EXPECT_EQ(runs, row.runs) << "row " << (&row - rows.data());
    }
    // The same locale entry twice in the table is a different index of one identifier.
    EXPECT_EQ(us, 0);
}

// Leading edge, trailing edge and text are drawn in this order at 5, 7 and 6, so the text lies on
// top and an edge shows on either side. The first pass alone fills the rectangle (option 6); if
// the later ones did so too, they would wipe out the edge beneath. The rectangle ends at 33, which
// is 5 + 20 + 8.
TEST_F(MCScriptDrawTest, PrompterRunsDrawInThreePasses) {
    Items items = ItemsOf(u"ab");
    int ends = 0;
    probe.DrawLine(mcdtPromptOutput, 5, CRect(0, 0, 100, 30), CRect(0, 0, 100, 30), items, ends, 0);
    const std::string lead = Hex(colours.GetLeadingEdge(0));
    const std::string trail = Hex(colours.GetTrailingEdge(0));
    const std::string text = Hex(colours.GetText(0));
    std::vector<std::string> outputs;
    for (const std::string& line : Log({"ExtTextOutW"})) {
        const size_t colour = line.find(" color=");
        outputs.push_back(line.substr(0, line.find(" shown")) + line.substr(colour, 14));
    }
    EXPECT_EQ(outputs, (std::vector<std::string>{
                           "ExtTextOutW 0,0 options=0x2 rect=0,0,5,30 \"\" color=" + text,
                           "ExtTextOutW 5,0 options=0x6 rect=5,0,33,30 \"ab\" color=" + lead,
                           "ExtTextOutW 7,0 options=0x4 rect=5,0,33,30 \"ab\" color=" + trail,
                           "ExtTextOutW 6,0 options=0x4 rect=5,0,33,30 \"ab\" color=" + text,
                           "ExtTextOutW 33,0 options=0x2 rect=33,0,100,30 \"\" color=" + text}));
}

// A highlight box may run over several lines, and each line draws just its part. What a line
// leaves open depends on whether the line before ended boxed and whether the next one starts
// boxed; common is the shared width that lets the sides meet.
TEST_F(MCScriptDrawTest, HighlightBoxAcrossThreeLines) {
    const DWORD boxed = MC_ITEM_BOXED;
    const int common = 100;
    // Draws one boxed "ab" between the given neighbours and returns the outline. ends is set on
    // the way in and read by the caller on the way out.
    auto line = [&](int previousEnded, int nextStarts, int& ends) {
        Items items = ItemsOf(u"ab", boxed);
        ends = previousEnded;
        probe.DrawLine(mcdtEditor, 10, CRect(10, 0, 300, 20), CRect(0, 0, 300, 20), items, ends,
                       nextStarts, 1, common);
        std::vector<std::string> out;
        for (const std::string& s : Shapes({"Polyline", "MoveToEx", "LineTo"}))
            out.push_back(s);
        return out;
    };
    // Box left 12, right 12 + 100 - 8 = 104, widened by 4, sides at 12 and 106.
    int ends = 0;
    // The first line has a top and two sides and is open below. The middle line draws just the
    // sides, the last one closes the bottom. Both begin at y = -20, one cell height above their
    // own cell, so the sides join those of the line before.
    EXPECT_EQ(line(0, 1, ends),
              (std::vector<std::string>{"Polyline (106,20) (106,0) (12,0) (12,20)"}));
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(line(1, 1, ends),
              (std::vector<std::string>{"MoveToEx 12,-20", "LineTo 12,20 from 12,-20",
                                        "MoveToEx 106,-20", "LineTo 106,20 from 106,-20"}));
    EXPECT_EQ(line(1, 0, ends),
              (std::vector<std::string>{"Polyline (12,-20) (12,20) (106,20) (106,-20)"}));
    EXPECT_EQ(ends, 1);

    // A box in the middle of a line is closed on all sides and the line does not end boxed.
    Items items = ItemsOf(u"a");
    Items mid = ItemsOf(u"bc", boxed);
    for (CMCItem& item : mid)
        items.Add(item);
    Items tail = ItemsOf(u"d");
    items.Add(tail[0]);
    ends = 1;
    // "bc" stands from 20 to 40 and its box from 22 to 46. Both neighbours are said to be boxed,
    // yet the outline is closed with five points, because the box touches neither end of the line.
    // For the same reason ends goes from 1 to 0.
    probe.DrawLine(mcdtEditor, 10, CRect(10, 0, 300, 20), CRect(0, 0, 300, 20), items, ends, 1);
    EXPECT_EQ(Shapes({"Polyline"}),
              (std::vector<std::string>{"Polyline (22,0) (22,20) (46,20) (46,0) (22,0)"}));
    EXPECT_EQ(ends, 0);

    // A boxed word before a final hard return ends the line boxed.
    Items word = ItemsOf(u"ab[F100]", boxed);
    ends = 0;
    probe.DrawLine(mcdtEditor, 10, CRect(10, 0, 300, 20), CRect(0, 0, 300, 20), word, ends, 0);
    EXPECT_EQ(ends, 1);
}

// Two items are given and four are asked for, so two "h" items are added. Their spelling-error
// flag makes the text colour equal to the background, as the "hh" output shows. They still form a
// run of their own, from 20 to 48 (two characters and the end allowance of 8), and the remaining
// fill starts at 48. Unlike the prompter output, the text is drawn once, one pixel to the right
// and with no edges.
TEST_F(MCScriptDrawTest, SoftwarePrompterFillsWithInvisibleItems) {
    Items items = ItemsOf(u"ab");
    probe.DrawSoftware(0, CRect(0, 0, 200, 30), items, 4);
    ASSERT_EQ(items.GetSize(), 4);
    EXPECT_EQ(items[3].GetChar(), u'h');
    EXPECT_TRUE(items[3].GetFlags().IsSpellingError());
    std::vector<std::string> outputs;
    for (const std::string& line : Log({"ExtTextOutW"})) {
        const size_t colour = line.find(" color=");
        outputs.push_back(line.substr(0, line.find(" shown")) + line.substr(colour, 25));
    }
    const std::string text = Hex(colours.GetText(0));
    const std::string back = Hex(colours.GetBackground());
    EXPECT_EQ(
        outputs,
        (std::vector<std::string>{
            "ExtTextOutW 1,0 options=0x4 rect=0,0,20,30 \"ab\" color=" + text + " bk=" + back,
            "ExtTextOutW 21,0 options=0x4 rect=20,0,48,30 \"hh\" color=" + back + " bk=" + back,
            "ExtTextOutW 48,0 options=0x2 rect=48,0,200,30 \"\" color=" + back + " bk=" + back}));
}

TEST_F(MCScriptDrawTest, UnderlineSelectionBarSpansRuns) {
    // Bold splits the line between b and c, but the selection goes across that split. The bar must
    // come out as one piece from 10 to 30, two pixels high from 18 to 20, and not as one bar for
    // each run.
    manager->SetUnderlineSelectEnabled(1);
    // "ab" bold, then "cd" plain: selected from b to c.
    Items items = ItemsOf(u"a", MC_ITEM_BOLD);
    Items b = ItemsOf(u"b", MC_ITEM_BOLD | MC_ITEM_SELECTED);
    Items c = ItemsOf(u"c", MC_ITEM_SELECTED);
    Items d = ItemsOf(u"d");
    items.Add(b[0]);
    items.Add(c[0]);
    items.Add(d[0]);
    int ends = 0;
    probe.DrawLine(mcdtEditor, 0, CRect(0, 0, 200, 20), CRect(0, 0, 200, 20), items, ends, 0);
    std::vector<std::string> bars;
    // Picks the bar out of the text outputs by its colour and by a rectangle that has 18 as its
    // top edge.
    for (const std::string& s : Log({"ExtTextOut"}))
        if (s.find(Hex(colours.GetSelectionColour())) != std::string::npos &&
            s.find("rect=") != std::string::npos && s.find(",18,") != std::string::npos)
            bars.push_back(s.substr(0, s.find(" \"")));
    EXPECT_EQ(bars, (std::vector<std::string>{"ExtTextOutW 10,18 options=0x2 rect=10,18,30,20"}));
}

// ---- Controls.

TEST_F(MCScriptDrawTest, HardReturnArrowFollowsTheBaseDirection) {
    // The base direction counts only while bidirectional text is enabled: the first row asks for
    // right-to-left with the switch off and still gets the left-to-right arrow. The tip lies at x
    // = 4 in one form and at x = 16 in the other. Font 1 is active here, whose text is 20 high,
    // and the drawing moves x by 20.
    struct Row {
        int bidi;
        int base;
        std::vector<std::string> shapes;
    };
    const std::vector<std::string> ltr = {"Polyline (16,4) (16,14) (10,14)",
                                          "Polygon (10,8) (4,14) (10,20)"};
    const std::vector<Row> rows = {
        {0, 1, ltr},
        {1, 0, ltr},
        {1, 1, {"Polyline (0,4) (0,14) (10,14)", "Polygon (10,8) (16,14) (10,20)"}},
    };
    for (const Row& row : rows) {
        manager->SetBIDIEnabled(row.bidi);
        ASSERT_TRUE(probe.Activate(mcdtEditor, 1u << 19, 0));
        // Removes what the activation has logged, so that just the arrow's shapes are compared.
        ClearDrawingLog(dc.GetSafeHdc());
        const int x = probe.DrawSimple(mcdtEditor, 0xF100, 0, CRect(0, 0, 100, 20),
                                       CRect(0, 0, 100, 20), row.base);
        EXPECT_EQ(x, 20);
        EXPECT_EQ(Shapes({"Polyline", "Polygon"}), row.shapes) << "row " << (&row - rows.data());
    }
    // Not drawn on the other targets, nor when switched off.
    draw.SetParam_DrawHardReturnChars(0);
    probe.DrawSimple(mcdtEditor, 0xF100, 0, CRect(0, 0, 100, 20), CRect(0, 0, 100, 20));
    draw.SetParam_DrawHardReturnChars(1);
    probe.DrawSimple(mcdtPrint, 0xF100, 0, CRect(0, 0, 100, 20), CRect(0, 0, 100, 20));
    EXPECT_TRUE(Log({"Polyline"}).empty());
}

TEST_F(MCScriptDrawTest, ControlSizesByTarget) {
    const std::vector<int> targets = {0, 2, 3, 4, 5, 6};
    struct Row {
        std::u16string control;   // one character: a simple control
        std::vector<CSize> sizes; // per target in the order above
    };
    const CSize zero(0, 0);
    // Text of font 20 measures 22 high (the font's height and 2).
    const int h = 22;
    // Some widths traced: for F304 the icon's 16 and "Cam" with 30 make 46, or 70 + 30 = 100 where
    // the large bitmap is used, whose 70 is then the height too. F320 is 40 wide on the last
    // target, four characters. The width of 1 for F320 and F322 belongs to controls that, when
    // drawn in the editor, take the rest of the line.
    const std::vector<Row> rows = {
        {u"\uF100", {{0, h}, {0, h}, {0, h}, {0, h}, {0, h}, {0, h}}},
        {u"\uF101", {{16, 16}, {0, h}, {0, h}, {0, h}, {16, 16}, {16, 16}}},
        {u"\uF102", {{10, h}, {10, h}, {10, h}, {10, h}, {10, h}, {10, h}}},
        {u"\uF104", {zero, zero, zero, zero, zero, zero}},
        {u"\uF106", {zero, zero, zero, zero, zero, zero}},
        {u"\uF300Ann",
         {{50, h + 4}, {50, h + 4}, {50, h + 4}, {50, h + 4}, {50, h + 4}, {50, h + 4}}},
        {u"\uF302\u000112", {{20, h}, {20, h}, {20, h}, {20, h}, {20, h}, {20, h}}},
        {u"\uF320A\nBB\nC", {{1, h + 4}, {1, h + 4}, {20, h}, {1, h + 4}, {1, h + 4}, {40, h}}},
        {u"\uF322N\nTT", {{1, h + 2}, {1, h + 2}, {20, h}, {1, h + 2}, {1, h + 2}, {20, h}}},
        {u"\uF323xx\uF305qM", {zero, {10, h}, zero, {10, h}, zero, zero}},
        {u"\uF304p\nCam\n1A", {{46, h}, {100, 70}, {46, h}, {100, 70}, {46, h}, {46, h}}},
        {u"\uF303p\nCam", {{16, 16}, {70, 70}, {16, 16}, {70, 70}, {16, 16}, {16, 16}}},
        // Events: the icon's width; the height of the (here empty) display line and 4.
        {u"\uF305cg", {{16, 4}, {16, 4}, {16, 4}, {16, 4}, {16, 4}, {16, 4}}},
        {u"\uF311mos", {{16, 4}, {16, 4}, {16, 4}, {16, 4}, {16, 4}, {16, 4}}},
    };
    for (const Row& row : rows)
        for (size_t t = 0; t < targets.size(); ++t) {
            // Sizes depend on the active state, so it is set anew for each target. A control
            // string of one character has no data and goes through the simple form.
            ASSERT_TRUE(probe.Activate(targets[t], 0, 0));
            const CSize size = row.control.size() == 1
                                   ? probe.SimpleSize(targets[t], row.control[0])
                                   : probe.ComplexSize(targets[t], row.control);
            EXPECT_EQ(size, row.sizes[t])
                << "row " << (&row - rows.data()) << " target " << targets[t];
        }
}

TEST_F(MCScriptDrawTest, ShotLockCutLine) {
    ASSERT_TRUE(probe.Activate(mcdtEditor, 0, 0));
    // Dashed: 10 every 15 from the entry's left edge, the last piece |x - s| long ending at x.
    probe.DrawSimple(mcdtEditor, 0xF102, 37, CRect(0, 0, 100, 20), CRect(0, 0, 100, 20));
    // The first line is the slanted stroke in the control's own cell, from 47 to 37. The others
    // are the cut line: pieces from 0, 15 and 30, the last one shortened to end at 37.
    EXPECT_EQ(Shapes({"LineTo"}),
              (std::vector<std::string>{"LineTo 37,19 from 47,1", "LineTo 10,19 from 0,19",
                                        "LineTo 25,19 from 15,19", "LineTo 37,19 from 30,19"}));
    // At x = 41 the next piece would start at 45, past the end. Its length is |41 - 45| = 4,
    // measured back from x, so it goes from 37 to 41 and overlaps the piece from 30 to 40.
    probe.DrawSimple(mcdtEditor, 0xF102, 41, CRect(0, 0, 100, 20), CRect(0, 0, 100, 20));
    EXPECT_EQ(Shapes({"LineTo"}).back(), "LineTo 41,19 from 37,19"); // s = 45 lies past x
    // Solid on a locked line, or with dashes off.
    probe.SetLockedLine(1);
    probe.DrawSimple(mcdtEditor, 0xF102, 37, CRect(0, 0, 100, 20), CRect(0, 0, 100, 20));
    EXPECT_EQ(Shapes({"LineTo"}).back(), "LineTo 37,19 from 0,19");
    probe.SetLockedLine(0);
    draw.SetParam_CutLinesDashed(0);
    probe.DrawSimple(mcdtEditor, 0xF102, 37, CRect(0, 0, 100, 20), CRect(0, 0, 100, 20));
    EXPECT_EQ(Shapes({"LineTo"}).size(), 2u);
    // Nothing on the camera-card target.
    EXPECT_EQ(probe.DrawSimple(mcdtCameraCardPrint, 0xF102, 37, CRect(0, 0, 100, 20),
                               CRect(0, 0, 100, 20)),
              37);
    EXPECT_TRUE(Log({"LineTo"}).empty());
}

// The marker moves x by one character, from 5 to 15, whatever the kind, even for kinds without a
// bitmap and for a code that is no event at all. The large bitmap comes with F303 and F309, the
// small one with F305 and F311.
TEST_F(MCScriptDrawTest, AutomationTextMarkerBitmapsByKind) {
    ASSERT_TRUE(probe.Activate(mcdtPromptOutput, 0, 0));
    const struct {
        WCHAR kind;
        std::string bitmap;
    } rows[] = {
        {0xF303, "70x70"}, {0xF304, ""}, {0xF305, "16x16"}, {0xF309, "70x70"},
        {0xF311, "16x16"}, {0xF312, ""}, {0x0041, ""},
    };
    for (const auto& row : rows) {
        const std::u16string marker = std::u16string(u"\uF323x") + row.kind + u"qM";
        EXPECT_EQ(probe.DrawComplex(mcdtPromptOutput, marker, 5, CRect(0, 0, 100, 30)), 15);
        const std::vector<std::string> blits = Log({"SetDIBitsToDevice", "StretchDIBits"});
        if (row.bitmap.empty()) {
            EXPECT_TRUE(blits.empty()) << std::hex << static_cast<int>(row.kind);
        } else {
            ASSERT_EQ(blits.size(), 1u) << std::hex << static_cast<int>(row.kind);
            // At the cell's top-left, unscaled.
            EXPECT_EQ(blits[0].rfind("SetDIBitsToDevice 5,0,", 0), 0u) << blits[0];
            EXPECT_NE(blits[0].find(row.bitmap), std::string::npos) << blits[0];
        }
    }
    // Other targets neither draw nor move.
    EXPECT_EQ(probe.DrawComplex(mcdtEditor, u"\uF323x\uF305qM", 5, CRect(0, 0, 100, 30)), 5);
    EXPECT_TRUE(Log({"ExtTextOut", "SetDIBitsToDevice"}).empty());
}

// Hiding word breaks silences F104 but not F105, and neither of them moves x. In the list below,
// the camera code is split into two literals because \1 followed directly by 12 would be read as
// the single octal escape \112, the letter J.
TEST_F(MCScriptDrawTest, WordBreaksAndTheRestOfTheLineControls) {
    ASSERT_TRUE(probe.Activate(mcdtEditor, 0, 0));
    const CRect r(0, 0, 300, 20);
    draw.SetParam_HideWordBreaks(1);
    EXPECT_EQ(probe.DrawSimple(mcdtEditor, 0xF104, 10, r, r), 10);
    EXPECT_TRUE(Log({"LineTo"}).empty());
    EXPECT_EQ(probe.DrawSimple(mcdtEditor, 0xF105, 10, r, r), 10);
    EXPECT_EQ(Log({"LineTo"}).size(), 1u);
    // Presenter names and camera codes take the rest of the line.
    for (const std::u16string& c :
         {std::u16string(u"\uF300Ann"),
          std::u16string(u"\uF302\1"
                         u"12"),
          std::u16string(u"\uF320a\nb\nc"), std::u16string(u"\uF322n\nt")})
        EXPECT_EQ(probe.DrawComplex(mcdtEditor, c, 10, r), 300);
    // A camera card on the printer is boxed only with the camera-card controls on.
    Log({});
    // The same card is drawn twice, before and after the switch. Each Log call empties the log, so
    // the second check sees the second drawing alone.
    probe.DrawComplex(mcdtPrint, u"\uF320a\nb\nc", 10, r);
    EXPECT_TRUE(Log({"Rectangle"}).empty());
    draw.SetParam_CameraCardControls(1);
    probe.DrawComplex(mcdtPrint, u"\uF320a\nb\nc", 10, r);
    EXPECT_EQ(Log({"Rectangle"}).size(), 1u);
}

// ---- Entries, breaks, selection.

TEST_F(MCScriptDrawTest, InSelectionByModeAndPosition) {
    const CMCCursor start(0, 6, 2, 3), end(1, 6, 1, 0);
    struct Row {
        CMCCursor cursor;
        int mode;
        unsigned char mask;
        int in;
    };
    const std::vector<Row> rows = {
        {{0, 6, 2, 0}, 0, 0xFF, 0}, {{0, 6, 2, 0}, 1, 0, 1},    {{0, 6, 1, 9}, 1, 0, 0},
        {{0, 6, 50, 0}, 1, 0, 1},   {{1, 6, 0, 0}, 1, 0, 1},    {{1, 6, 2, 0}, 1, 0, 0},
        {{0, 2, 2, 0}, 1, 0xFF, 0}, {{0, 2, 2, 0}, 2, 0x04, 1}, {{0, 2, 2, 0}, 2, 0x40, 0},
        {{0, 6, 2, 0}, 2, 0x40, 1}, {{2, 6, 0, 0}, 2, 0x40, 0}, {{0, 6, 2, 0}, 3, 0xFF, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(probe.InSelection(row.cursor, row.mode, start, end, row.mask), row.in)
            << "row " << (&row - rows.data());
}

TEST_F(MCScriptDrawTest, EditorEntries) {
    __mc_direction_state dir;
    int ends = 0, next = 0;
    const CRect cell(0, 0, 300, 20);
    const std::string sel = Hex(colours.GetSelectionColour());
    const std::string back = Hex(colours.GetBackground());
    // A missing entry in a selected line: the selection colour between the borders.
    draw.Editor_DrawTextEntry(CMCCursor(0, 6, 5, 0), cell, 1, CMCCursor(0, 6, 0, 0),
                              CMCCursor(0, 6, 9, 0), 0, dir, 0, ends, next, 1, 0);
    std::vector<std::string> fills;
    // Keeps the call with its rectangle and adds the 11 characters of " bk=#RRGGBB". The first two
    // outputs are the borders; index 2 is the area between them, from 15 to 298 - 45 = 253.
    for (const std::string& s : Log({"ExtTextOut"}))
        fills.push_back(s.substr(0, s.find(" \"")) + s.substr(s.find(" bk="), 11));
    EXPECT_EQ(fills[2], "ExtTextOutW 15,0 options=0x2 rect=15,0,253,20 bk=" + sel);
    manager->SetUnderlineSelectEnabled(1);
    draw.Editor_DrawTextEntry(CMCCursor(0, 6, 5, 0), cell, 1, CMCCursor(0, 6, 0, 0),
                              CMCCursor(0, 6, 9, 0), 0, dir, 0, ends, next, 1, 0);
    EXPECT_NE(Log({"ExtTextOut"})[2].find("bk=" + back), std::string::npos);
    manager->SetUnderlineSelectEnabled(0);

    // A right-aligned entry: 45 pixels of border on the left, 15 on the right.
    Entry(6, 0, u"ab")->SetAlignment(2);
    // Right alignment swaps the borders, so the text area ends at 298 - 15 = 283. "ab" needs 20
    // and the end allowance 8, which puts its start at 255.
    draw.Editor_DrawTextEntry(CMCCursor(0, 6, 0, 0), cell, 0, CMCCursor(), CMCCursor(), 0, dir, 0,
                              ends, next, 1, 0);
    const std::vector<std::string> outputs = Shapes({"ExtTextOut"});
    EXPECT_EQ(outputs[0], "ExtTextOutW 0,0 options=0x2 rect=0,0,45,20 \"\"");
    EXPECT_EQ(outputs[1], "ExtTextOutW 283,0 options=0x2 rect=283,0,298,20 \"\"");
    // Text ends at 283 with the end allowance: 283 - 28.
    EXPECT_EQ(outputs[4], "ExtTextOutW 255,0 options=0x6 rect=255,0,298,20 \"ab\"");

    // A VTR event takes the selection to the line's end.
    CMCEntry* vtr = Entry(6, 1, u"ab{F308data}cd");
    ASSERT_EQ(vtr->GetCharCount(), 5);
    // The selection covers offset 1 to 2, the "b" alone. "cd" stands after the event and must
    // still have the selection colour.
    draw.Editor_DrawTextEntry(CMCCursor(0, 6, 1, 0), cell, 1, CMCCursor(0, 6, 1, 1),
                              CMCCursor(0, 6, 1, 2), 0, dir, 0, ends, next, 1, 0);
    std::vector<std::string> texts;
    // Four characters are taken from the opening quote on. For a one-letter text that includes the
    // blank behind the closing quote, which is why "a" and "b" are expected with two blanks before
    // bk= and "cd" with one.
    for (const std::string& s : Log({"ExtTextOutW"}))
        if (s.find("\"\"") == std::string::npos)
            texts.push_back(s.substr(s.find(" \"") + 1, 4) + s.substr(s.find(" bk="), 11));
    EXPECT_EQ(texts, (std::vector<std::string>{"\"a\"  bk=" + back, "\"b\"  bk=" + sel,
                                               "\"cd\" bk=" + sel}));
}

TEST_F(MCScriptDrawTest, LockedEntriesDrawCutLines) {
    __mc_direction_state dir;
    int ends = 0, next = 0;
    const CRect cell(0, 0, 40, 20);
    // Column 1 locks the line; column 6 holds a locked entry on another line too.
    Entry(1, 0, u"x")->SetLockState(1);
    Entry(6, 1, u"y")->SetLockState(1);
    draw.Editor_DrawTextEntry(CMCCursor(0, 1, 0, 0), cell, 0, CMCCursor(), CMCCursor(), 0, dir, 0,
                              ends, next, 1, 0);
    EXPECT_EQ(Shapes({"LineTo"}), (std::vector<std::string>{"LineTo 40,19 from 0,19"}));
    draw.Editor_DrawTextEntry(CMCCursor(0, 6, 1, 0), cell, 0, CMCCursor(), CMCCursor(), 0, dir, 0,
                              ends, next, 1, 0);
    EXPECT_EQ(Shapes({"LineTo"}),
              (std::vector<std::string>{"LineTo 10,19 from 0,19", "LineTo 25,19 from 15,19",
                                        "LineTo 40,19 from 30,19"}));
}

TEST_F(MCScriptDrawTest, BreakBarsAndUnderlines) {
    draw.Editor_DrawHardPageBreak(CRect(0, 0, 8, 20));
    EXPECT_EQ(Shapes({"LineTo"}),
              (std::vector<std::string>{"LineTo 8,9 from 0,9", "LineTo 8,11 from 0,11"}));
    // The label is drawn even in a bar of 30, although its 13 characters need 130. The bar's
    // pieces are 35 long every 40: in a width of 100 they start at 0 and 40, and one from 80 would
    // end at 115 and is left out.
    draw.Editor_DrawSectionBreak(CRect(0, 0, 30, 20));
    const std::vector<std::string> bar = Shapes({"LineTo", "ExtTextOutW"});
    ASSERT_EQ(bar.size(), 2u);
    EXPECT_EQ(bar[1].substr(bar[1].find('"')), "\"Section Break\"");
    draw.Editor_DrawSectionBreak(CRect(0, 0, 100, 20));
    EXPECT_EQ(Shapes({"LineTo"}),
              (std::vector<std::string>{"LineTo 35,9 from 0,9", "LineTo 75,9 from 40,9"}));
    draw.Editor_DrawHardPageBreak(CRect(0, 0, 300, 20));
    const std::vector<std::string> label = Shapes({"ExtTextOutW"});
    ASSERT_EQ(label.size(), 2u);
    // 15 characters of 10 pixels, centred.
    EXPECT_EQ(label[1], "ExtTextOutW 75,0 options=0x4 rect=75,0,225,20 \"Hard Page Break\"");

    // Dots of 2 every 4 pixels: 10 to 12, then 14 to 16, which is cut off at 10 + 5 = 15.
    probe.HitUnderline(10, 18, 5);
    EXPECT_EQ(Shapes({"LineTo"}),
              (std::vector<std::string>{"LineTo 12,18 from 10,18", "LineTo 15,18 from 14,18"}));
}

TEST_F(MCScriptDrawTest, PrompterEntriesAndEmptyCells) {
    __mc_direction_state dir;
    // This entry is in no document, so its size is set by hand; the right-aligned start is worked
    // out from a width of 20.
    CMCEntry entry = MakeEntry(u"ab");
    entry.SetAlignment(2);
    entry.SetSize(CSize(20, 20));
    draw.Prompt_DrawTextEntry(&entry, CRect(0, 0, 100, 30), dir, 0);
    const std::vector<std::string> out = Shapes({"ExtTextOutW"});
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[1].substr(0, 18), "ExtTextOutW 72,0 o"); // 100 - 20 - 8
    draw.Prompt_DrawTextEntry(nullptr, CRect(0, 0, 100, 30), dir, 0);
    EXPECT_EQ(Shapes({"ExtTextOut"}),
              (std::vector<std::string>{"ExtTextOutW 0,0 options=0x2 rect=0,0,100,30 \"\""}));
    // The software prompter draws a missing line as a hard return and its fill.
    draw.SoftwarePrompt_DrawTextEntry(nullptr, CRect(0, 0, 100, 30), dir, 0, 0);
    EXPECT_EQ(Shapes({"ExtTextOut"}),
              (std::vector<std::string>{"ExtTextOutW 0,0 options=0x2 rect=0,0,100,30 \"\""}));
}

// ---- Caret positions.

TEST_F(MCScriptDrawTest, CaretPositionsLeftToRight) {
    // The items are built anew for each question, because finding a position may reorder them.
    // Offset 3 is valid as the place behind the last character, 4 is not.
    __mc_direction_state dir;
    for (int offset = 0; offset <= 3; ++offset) {
        Items items = ItemsOf(u"abc");
        EXPECT_EQ(draw.XPosFromOffset(items, offset, 0, dir, 0), offset * 10) << offset;
    }
    // Offsets outside the line answer 0.
    for (int offset : {-1, 4, 1000}) {
        Items items = ItemsOf(u"abc");
        EXPECT_EQ(draw.XPosFromOffset(items, offset, 0, dir, 0), 0);
    }
    const struct {
        int x;
        int offset;
    } rows[] = {{0, 0}, {9, 0}, {10, 1}, {25, 2}, {37, 2}, {38, -1}, {500, -1}};
    for (const auto& row : rows) {
        Items items = ItemsOf(u"abc");
        EXPECT_EQ(draw.OffsetFromXPos(items, row.x, 0, dir, 0), row.offset) << row.x;
    }
    Items empty;
    EXPECT_EQ(draw.XPosFromOffset(empty, 0, 0, dir, 0), 0);
    EXPECT_EQ(draw.OffsetFromXPos(empty, 10, 0, dir, 0), 0);

    // A character past U+FFFF is one place wide: no caret between its units.
    const std::u16string grin = u"a\U0001F600b";
    for (int offset = 0; offset <= 4; ++offset) {
        Items items = ItemsOf(grin);
        // The line has four units and three characters. Offset 2 lies between the two halves of
        // the second character and answers the same place as offset 1; the loop below checks that
        // no x ever leads back to offset 2.
        const int places[] = {0, 10, 10, 20, 30};
        EXPECT_EQ(draw.XPosFromOffset(items, offset, 0, dir, 0), places[offset]) << offset;
    }
    for (int x = 0; x < 30; ++x) {
        Items items = ItemsOf(grin);
        EXPECT_NE(draw.OffsetFromXPos(items, x, 0, dir, 0), 2) << x;
    }

    // The cursor forms add the left border; a missing entry answers 0.
    Entry(6, 0, u"abc");
    // The left border is 15, so offset 2 is at 35, and a click at 40 falls 25 into the text, on
    // the third character. A click at 3 lies in the border and answers the first offset.
    EXPECT_EQ(draw.XPosFromOffset(CMCCursor(0, 6, 0, 0), 2, 150, dir, 0), 15 + 20);
    EXPECT_EQ(draw.OffsetFromXPos(CMCCursor(0, 6, 0, 0), 15 + 25, 150, dir, 0), 2);
    EXPECT_EQ(draw.OffsetFromXPos(CMCCursor(0, 6, 0, 0), 3, 150, dir, 0), 0);
    EXPECT_EQ(draw.XPosFromOffset(CMCCursor(0, 6, 9, 0), 2, 150, dir, 0), 0);
    EXPECT_EQ(draw.CalcLinesLength(CMCCursor(0, 6, 0, 0), dir, 0), 38);
    EXPECT_EQ(draw.CalcLinesLength(CMCCursor(0, 6, 9, 0), dir, 0), 0);
}

TEST_F(MCScriptDrawTest, CaretPositionsInAHebrewLine) {
    // "ab " then two Hebrew letters: shown a b space BET ALEF.
    const std::u16string line = u"ab \u05D0\u05D1";
    __mc_direction_state dir;
    // Shown from the left: a, b, blank, BET from 30 to 40, ALEF from 40 to 50. The caret before a
    // right-to-left letter stands at its right edge, so ALEF (offset 3) answers 50 and BET (offset
    // 4) answers 40. With the switch off, the letters stay in typing order and the caret is 10
    // times the offset.
    const struct {
        int bidi;
        int offset;
        int x;
    } rows[] = {
        {1, 0, 0}, {1, 2, 20}, {1, 3, 50}, {1, 4, 40},
        {0, 0, 0}, {0, 3, 30}, {0, 4, 40}, {0, 5, 50}, // prefix widths
    };
    for (const auto& row : rows) {
        manager->SetBIDIEnabled(row.bidi);
        Items items = ItemsOf(line);
        EXPECT_EQ(draw.XPosFromOffset(items, row.offset, 0, dir, 0), row.x)
            << "bidi " << row.bidi << " offset " << row.offset;
    }
    manager->SetBIDIEnabled(1);
    Items items = ItemsOf(line);
    EXPECT_EQ(draw.OffsetFromXPos(items, 45, 0, dir, 0), 3); // ALEF is shown last
    Items again = ItemsOf(line);
    EXPECT_EQ(draw.OffsetFromXPos(again, 35, 0, dir, 0), 4);
}

TEST_F(MCScriptDrawTest, BoxedLineQueries) {
    // Three lines: boxed with a hard return at the end, plain, and boxed without a return. The
    // last two questions name a line and a section that don't exist and must answer 0.
    Entry(6, 0, u"ab[F100]", MC_ITEM_BOXED);
    Entry(6, 1, u"ab");
    Entry(6, 2, u"a", MC_ITEM_BOXED);
    EXPECT_EQ(draw.LineStartsBoxed(CMCCursor(0, 6, 0, 0)), 1);
    EXPECT_EQ(draw.LineEndsBoxed(CMCCursor(0, 6, 0, 0)), 1);
    EXPECT_EQ(draw.LineEndsBoxed(CMCCursor(0, 6, 1, 0)), 0);
    EXPECT_EQ(draw.LineStartsBoxed(CMCCursor(0, 6, 1, 0)), 0);
    EXPECT_EQ(draw.LineEndsBoxed(CMCCursor(0, 6, 2, 0)), 1);
    EXPECT_EQ(draw.LineEndsBoxed(CMCCursor(0, 6, 9, 0)), 0);
    EXPECT_EQ(draw.LineEndsBoxed(CMCCursor(7, 6, 0, 0)), 0);
}

// ---- The context's state.

TEST_F(MCScriptDrawTest, DrawingLeavesTheContextAsItFoundIt) {
    // An unusual pen, brush and pair of colours, so that a drawing routine that merely put back
    // some default would be noticed.
    CPen pen(PS_SOLID, 3, RGB(1, 2, 3));
    CBrush brush(RGB(4, 5, 6));
    dc.SelectObject(&pen);
    dc.SelectObject(&brush);
    dc.SetTextColor(RGB(7, 8, 9));
    dc.SetBkColor(RGB(10, 11, 12));
    const std::string before = DcState();
    Entry(1, 0, u"x")->SetLockState(1);
    // Packs as much as possible into one line: box, search hit, spelling error, lock, hard return,
    // presenter name, camera card and camera information. Each brings its own pens or colours that
    // have to be undone.
    Entry(6, 0, u"a[F100]b{F300Ann}{F320a\nb\nc}{F322n\nt}",
          MC_ITEM_BOXED | MC_ITEM_SEARCH_HIT | MC_ITEM_SPELLING_ERROR)
        ->SetLockState(1);
    __mc_direction_state dir;
    int ends = 0, next = 0;
    const CRect cell(0, 0, 400, 20);
    CMCEntry prompterLine = MakeEntry(u"ab{F323x\uF305qM}[F102]");
    const std::vector<std::function<void()>> calls = {
        [&] {
            draw.Editor_DrawTextEntry(CMCCursor(0, 6, 0, 0), cell, 1, CMCCursor(0, 6, 0, 1),
                                      CMCCursor(0, 6, 0, 2), 0, dir, 0, ends, next, 2, 0);
        },
        [&] { draw.Print_DrawTextEntry(CMCCursor(0, 6, 0, 0), cell, dir, 0, ends, next, 1, 50); },
        [&] { draw.Prompt_DrawTextEntry(&prompterLine, cell, dir, 0); },
        [&] { draw.SoftwarePrompt_DrawTextEntry(&prompterLine, cell, dir, 0, 9); },
        [&] { draw.Print_DrawCameraCardEntry(&prompterLine, cell, dir, 0); },
        [&] { draw.Print_DrawEmptyEntry(cell, 1, CMCCursor(0, 6, 0, 0)); },
        [&] { draw.Editor_DrawHardPageBreak(cell); },
        [&] { draw.Editor_DrawSectionBreak(cell); },
        [&] { draw.Editor_DrawPageBreak(cell, 100); },
        [&] { draw.Editor_DrawUnusedArea(cell); },
        [&] { draw.Print_DrawBorder(cell); },
        [&] { draw.Print_DrawCameraCardString(u"card", cell); },
    };
    // The state is compared with the one from before the first call. If a call leaves something
    // behind, later ones may fail as well, so the lowest index reported is the place to look.
    for (size_t i = 0; i < calls.size(); ++i) {
        calls[i]();
        EXPECT_EQ(DcState(), before) << "call " << i;
    }
}

TEST_F(MCScriptDrawTest, AFontThatCannotBeMadeStopsTheLine) {
    dc.SetTextColor(RGB(7, 8, 9));
    dc.SetBkColor(RGB(10, 11, 12));
    const std::string before = DcState();
    // Italic has not been used in this test, so no finished renderer exists and drawing has to
    // create fonts, which is where the failure strikes.
    Entry(6, 0, u"ab", MC_ITEM_ITALIC);
    __mc_direction_state dir;
    int ends = 0, next = 0;
    // Font creations now fail up to eight times. The count is set back to 0 right after the
    // drawing, before other code needs a font. Fills may still be logged; what must not appear is
    // the text "ab", and the colours, pen and brush must be restored on this path too.
    FailNextGdiCreation(GdiCreation::Font, 8);
    draw.Editor_DrawTextEntry(CMCCursor(0, 6, 0, 0), CRect(0, 0, 200, 20), 0, CMCCursor(),
                              CMCCursor(), 0, dir, 0, ends, next, 1, 0);
    FailNextGdiCreation(GdiCreation::Font, 0);
    for (const std::string& line : Shapes({"ExtTextOutW"}))
        EXPECT_EQ(line.find("\"ab\""), std::string::npos) << line;
    EXPECT_EQ(DcState(), before);
}

// ---- On the raster back end.

TEST_F(MCScriptDrawTest, RasterEditorCellAndPrompterLine) {
    COLORREF dib[16] = {};
    dib[0] = RGB(0, 0, 0);       // background
    dib[1] = RGB(255, 255, 255); // text
    dib[6] = RGB(255, 0, 0);     // leading edge
    dib[11] = RGB(0, 0, 255);    // trailing edge
    CTextColourTable prompter;
    prompter.InitialiseFromPromptDibColourTable(dib);

    // The editor cell: text in the text colour, the end line at the right.
    RasterCanvas editor(200, 24);
    // Replaces the fixture's context by the canvas. The test attaches the fixture's own again at
    // its end, because the canvas is gone by the time TearDown runs.
    draw.AttachDC(editor.Handle());
    Entry(6, 0, u"WWW");
    __mc_direction_state dir;
    int ends = 0, next = 0;
    draw.Editor_DrawTextEntry(CMCCursor(0, 6, 0, 0), CRect(0, 0, 200, 24), 0, CMCCursor(),
                              CMCCursor(), 0, dir, 0, ends, next, 1, 0);
    EXPECT_EQ(editor.Pixel(199, 10), PixelOf(colours.GetEndLineColour()));
    int text = 0;
    // Looks along one row through the text, starting at the left border of 15, and asks for at
    // least one pixel in the pure text colour. More would depend on the shape of the glyphs.
    for (int x = 15; x < 60; ++x)
        text += editor.Pixel(x, 12) == PixelOf(colours.GetText(0));
    EXPECT_GT(text, 0);

    // The prompter line: leading edge left of a glyph, trailing edge right of it.
    CMCScriptDraw prompt;
    prompt.Initialise(prompter, Font(30), -1);
    PromptFonts fonts;
    prompt.AttachPromptText(&fonts);
    RasterCanvas line(160, 40);
    prompt.AttachDC(line.Handle());
    CMCEntry entry = MakeEntry(u"WWW");
    prompt.Prompt_DrawTextEntry(&entry, CRect(0, 0, 160, 40), dir, 0);
    bool leadingFirst = false, trailingLast = false;
    // Finds the outermost lit pixels of each row; the background is 0. A canvas pixel has red in
    // bits 16 to 23 and blue in the lowest byte, so red on the left is the leading edge and blue
    // on the right the trailing edge. The limits of 128 and 64 leave room for blended pixels, and
    // one fitting row is enough.
    for (int y = 0; y < 40; ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < 160; ++x)
            if (line.Pixel(x, y) != 0) {
                if (first < 0)
                    first = x;
                last = x;
            }
        if (first < 0)
            continue;
        const DWORD a = line.Pixel(first, y), b = line.Pixel(last, y);
        leadingFirst |= (a >> 16 & 0xFF) > 128 && (a & 0xFF) < 64;
        trailingLast |= (b & 0xFF) > 128 && (b >> 16 & 0xFF) < 64;
    }
    EXPECT_TRUE(leadingFirst);
    EXPECT_TRUE(trailingLast);
    prompt.DetachDC();
    draw.AttachDC(dc.GetSafeHdc());
}

} // namespace

// ---- Measuring without ordering and by character widths.

namespace {

// Items of pieces of text, each in its flags (text as MakeEntry reads it).
CMCEntry LineOf(const std::vector<std::pair<std::u16string, DWORD>>& pieces) {
    CMCEntry line;
    for (const auto& [text, flags] : pieces)
        line.AppendData(MakeEntry(text, flags).GetArray());
    return line;
}

// Character items of text as it stands.
Items PlainItems(const std::u16string& text, DWORD flags) {
    // Goes around MakeEntry on purpose: brackets and braces in the text stay plain characters,
    // which the printable range and "[y] {z}" need.
    Items items;
    for (char16_t c : text) {
        CMCItem item(__mc_item_flags(flags), static_cast<WCHAR>(c));
        items.Add(item);
    }
    return items;
}

} // namespace

TEST_F(MCScriptDrawTest, LinesMeasureAsTheirDisplayOrderGivesThem) {
    // A drawer without a context (plain text is then measured in typing order) and one
    // with a context (only lines the ordering leaves alone skip it) against the ordered
    // measurement, for size and the direction state handed on.
    CMCScriptDraw layout;
    layout.Initialise(colours, Font(20), -1);
    layout.AttachText(doc.get());
    layout.AttachPromptText(&prompt);
    const std::vector<std::vector<std::pair<std::u16string, DWORD>>> lines = {
        {{u"plain words ", 0}, {u"bold", MC_ITEM_BOLD}, {u" and ", 0x300}, {u"more", 0}},
        {{u"(bracketed) text ", 0}},
        {{u"\u05E9\u05DC\u05D5\u05DD abc ", 0}, {u"\u05D7\u05D3\u05E9", MC_ITEM_BOLD}},
        {{u"12 apples, 3.5 pears", 0}},
        {{u"{F300Anna}text ", 0}, {u"end[F100]", 0}},
        {{u"boxed", MC_ITEM_BOXED}, {u" not", 0}},
        {{u"{F321\u0002\u0001}after", 0}},
        {{u"sel", MC_ITEM_SELECTED}, {u"ected", 0}},
        {{u"x", 90u << 19}},
        {{u"ab", 0}, {u"cd", 1u << 19}},
        {{u"\u0661 \u0662 [F100]", 0}},
        {{u"[F101]\u0661 \u0662", 0}},
        {{u"[F101]abc \u05E9 (d) [F100]", 0}},
        {{u"[F101]abc def[F100]", 0}},
        {{u"abc[F101] def", MC_ITEM_BOLD}},
        {{u"[F101]abc def", 0}},
        {{u"abc def[F100]", MC_ITEM_BOLD}},
        // Letters, spaces and controls alone, where the item shown last is found from the
        // levels: neutrals leading, trailing, side by side and on their own.
        {{u"[F100]", 0}},
        {{u"[F101] [F101]", 0}},
        {{u"  ab  [F100]", 0}},
        {{u"ab [F101] [F101]cd  ", 0}},
        {{u"{F300Anna}[F101]ab", 0}, {u"c [F100]", MC_ITEM_BOLD}},
        {{u"a[F101]b[F101] ", 0}},
    };
    // Pairs of level and override as an earlier line might hand them on, so lines are not just
    // measured from a neutral start.
    const __mc_direction_state starts[] = {{0, 0}, {1, 0}, {0, 1}, {0, 2}, {124, 0}};
    for (int bidi : {1, 0}) {
        manager->SetBIDIEnabled(bidi);
        for (size_t l = 0; l < lines.size(); ++l) {
            const CMCEntry line = LineOf(lines[l]);
            Items items;
            for (const CMCItem& item : line.GetArray()) {
                CMCItem copy(item);
                items.Add(copy);
            }
            for (int base : {0, 1})
                for (const __mc_direction_state& start : starts)
                    for (CMCScriptDraw* drawer : {&layout, &draw})
                        for (int target : {int(mcdtEditorLayout), int(mcdtPromptOutput)}) {
                            SCOPED_TRACE(testing::Message()
                                         << "bidi " << bidi << " line " << l << " base " << base
                                         << " start " << start.level << "/" << start.override
                                         << " context " << (drawer == &draw) << " target "
                                         << target);
                            // Both ways of measuring start from their own copy of the same state.
                            // The size must agree, and so must the state afterwards, since the
                            // next line starts from it.
                            __mc_direction_state fast = start;
                            __mc_direction_state ordered = start;
                            const CSize size = target == mcdtEditorLayout
                                                   ? drawer->Editor_CalcDataStringSize(
                                                         line.GetArray(), 0, fast, base)
                                                   : drawer->Prompt_CalcDataStringSize(
                                                         line.GetArray(), fast, base);
                            CMCScriptDrawProbe reference(*drawer);
                            EXPECT_EQ(size,
                                      reference.MeasureOrdered(target, items, 0, ordered, base));
                            EXPECT_EQ(fast.level, ordered.level);
                            EXPECT_EQ(fast.override, ordered.override);
                            // In two parts, as word wrap joins a line and a chunk.
                            const CMCItemArray& all = line.GetArray();
                            CMCItemArray head;
                            CMCItemArray tail;
                            // The first half goes to head, the rest to tail. For a line of a
                            // single item, head is empty, so that joining case is covered as well.
                            for (INT_PTR i = 0; i < all.GetSize(); ++i)
                                (i < all.GetSize() / 2 ? head : tail).Add(all[i]);
                            __mc_direction_state parts = start;
                            EXPECT_EQ(
                                target == mcdtEditorLayout
                                    ? drawer->Editor_CalcDataStringSize(head, tail, 0, parts, base)
                                    : drawer->Prompt_CalcDataStringSize(head, tail, parts, base),
                                size);
                            EXPECT_EQ(parts.level, ordered.level);
                        }
        }
    }
}

TEST_F(MCScriptDrawTest, RunsMeasuredWholeFollowTheSwitchesTheRendererReads) {
    // A drawer that has measured right-to-left and joining words measures them again as a
    // new drawer does once the direction or complex-script switches change: in runs of two
    // states, and in one (whose ordered measure the drawer keeps whole).
    const SCREEN_SETTINGS previous = GetScreen();
    // The raster back end is set before the drawers are made, because they create their measuring
    // context on the screen in force at that time.
    SCREEN_SETTINGS raster = previous;
    raster.backEnd = ScreenBackEnd::Raster;
    SetScreen(raster);
    const CMCEntry lines[] = {
        LineOf({{u"\u0645\u0631\u062D\u0628\u0627 \u05E9\u05DC\u05D5\u05DD ", 0},
                {u"\u0633\u0644\u0627\u0645", MC_ITEM_BOLD}}),
        LineOf({{u"\u0644\u0627 \u05E9\u05DC\u05D5\u05DD \u0644\u0627", 0}}),
    };
    CMCScriptDraw kept;
    kept.Initialise(colours, Font(20), -1);
    kept.AttachText(doc.get());
    kept.AttachPromptText(&prompt);
    const int complexBefore = manager->WindowsComplexLanguageHandlingEnabled();
    const struct {
        int bidi;
        int complex;
    } rows[] = {{1, 0}, {0, 0}, {1, 1}, {0, 1}, {1, 0}};
    // One drawer lives through all five settings while a new one is made for each. If the first
    // kept a measure from earlier settings, the two would disagree. The last row repeats the
    // first, so a return to settings already seen is tested too.
    for (const auto& row : rows) {
        manager->SetBIDIEnabled(row.bidi);
        manager->SetWindowsComplexLanguageHandling(row.complex);
        CMCScriptDraw fresh;
        fresh.Initialise(colours, Font(20), -1);
        fresh.AttachText(doc.get());
        fresh.AttachPromptText(&prompt);
        for (const CMCEntry& line : lines)
            for (int base : {0, 1}) {
                SCOPED_TRACE(testing::Message() << "bidi " << row.bidi << " complex " << row.complex
                                                << " base " << base << " line " << (&line - lines));
                __mc_direction_state keptDir;
                __mc_direction_state freshDir;
                EXPECT_EQ(kept.Editor_CalcDataStringSize(line.GetArray(), 0, keptDir, base),
                          fresh.Editor_CalcDataStringSize(line.GetArray(), 0, freshDir, base));
                // The direction state left by the editor measure goes into the prompter measure,
                // for both drawers alike, so a difference in the first would also show in the
                // second.
                EXPECT_EQ(kept.Prompt_CalcDataStringSize(line.GetArray(), keptDir, base),
                          fresh.Prompt_CalcDataStringSize(line.GetArray(), freshDir, base));
                EXPECT_EQ(keptDir.level, freshDir.level);
            }
    }
    manager->SetWindowsComplexLanguageHandling(complexBefore);
    SetScreen(previous);
}

TEST_F(MCScriptDrawTest, PlainTextMeasuresTheSumOfItsCharactersOnRaster) {
    // Measuring adds up character widths on an unscaled context: the platform lays the
    // whole text out to the same size, also where a typesetter would kern or join.
    const SCREEN_SETTINGS previous = GetScreen();
    SCREEN_SETTINGS raster = previous;
    raster.backEnd = ScreenBackEnd::Raster;
    SetScreen(raster);
    CMCScriptDraw layout;
    // The measuring context is made here, under the raster settings, and stays raster when the
    // previous screen comes back on the next line.
    layout.Initialise(colours, Font(20), -1); // its measuring context is a raster one
    SetScreen(previous);
    layout.AttachText(doc.get());
    CMCScriptDrawProbe p(layout);
    RasterCanvas canvas(400, 40);
    std::u16string printable;
    for (char16_t c = 0x20; c <= 0x7E; ++c)
        printable += c;
    const std::u16string texts[] = {
        printable,
        u"The quick brown fox jumps over the lazy dog.",
        u"AVAWAY To Ta Yo LT ff fi fl ffi",
        u"1,234.56 -- (x) [y] {z} 'q' \"w\"",
        u"  two  spaces  ",
    };
    // The three styles are passed to the renderer as bold, underline and italic, in this order,
    // and have to match the flags on the items.
    for (DWORD flags : {DWORD(0), MC_ITEM_BOLD, MC_ITEM_ITALIC | MC_ITEM_UNDERLINE}) {
        CUniRender whole;
        whole.CreateFromDescriptor(Font(20), (flags & MC_ITEM_BOLD) != 0,
                                   (flags & MC_ITEM_UNDERLINE) != 0, (flags & MC_ITEM_ITALIC) != 0);
        whole.AttachDC(canvas.Handle());
        for (const std::u16string& text : texts) {
            SCOPED_TRACE(testing::Message() << "flags " << flags << " text " << text.size());
            const CSize expected =
                whole.CalcLogicalStringSize(text.c_str(), static_cast<int>(text.size()), 0);
            // A renderer that measured nothing would make both sides 0 and the comparison
            // worthless.
            ASSERT_GT(expected.cx, 0);
            Items items = PlainItems(text, flags);
            // The pass before has left the canvas attached. Detaching brings back the state in
            // which the drawer measures without a context, where the editor layout adds no end
            // allowance.
            layout.DetachDC();
            EXPECT_EQ(p.Measure(mcdtEditorLayout, items), expected);
            // On the context, the end allowance of an editor line comes on top.
            items = PlainItems(text, flags);
            layout.AttachDC(canvas.Handle());
            EXPECT_EQ(p.Measure(mcdtEditor, items), CSize(expected.cx + 8, expected.cy));
        }
        whole.DetachDC();
    }
    layout.DetachDC();
}

TEST_F(MCScriptDrawTest, WidthsFollowTheFontCatalogue) {
    // A drawer that has measured keeps its renderers and widths; once the configuration
    // is set anew, the same face name opens another face, and the drawer measures as a
    // renderer made now does.
    const SCREEN_SETTINGS previous = GetScreen();
    SCREEN_SETTINGS raster = previous;
    raster.backEnd = ScreenBackEnd::Raster;
    SetScreen(raster);
    CMCScriptDraw layout;
    layout.Initialise(colours, Font(20), -1);
    SetScreen(previous);
    layout.AttachText(doc.get());
    CMCScriptDrawProbe p(layout);
    RasterCanvas canvas(400, 40);
    const std::u16string text = u"Wide words, and more of them";
    // The sizes in the measuring state, on the canvas and of a label in the base font.
    auto measured = [&] {
        // Three sizes by three routes: without a context, as a label in the base font, and on the
        // canvas, where 8 is added for the line's end. The new renderer below returns its one size
        // in the same three forms, so the vectors can be compared as a whole.
        std::vector<CSize> sizes;
        layout.DetachDC();
        Items items = PlainItems(text, 0);
        sizes.push_back(p.Measure(mcdtEditorLayout, items));
        sizes.push_back(layout.Editor_CalcRawUnicodeSize(text.c_str(), -1));
        layout.AttachDC(canvas.Handle());
        items = PlainItems(text, 0);
        sizes.push_back(p.Measure(mcdtEditor, items));
        layout.DetachDC();
        return sizes;
    };
    auto fresh = [&] {
        CUniRender whole;
        whole.CreateFromDescriptor(Font(20), 0, 0, 0);
        whole.AttachDC(canvas.Handle());
        const CSize size = whole.CalcLogicalStringSize(text.c_str(), -1, 0);
        whole.DetachDC();
        return std::vector<CSize>{size, size, CSize(size.cx + 8, size.cy)};
    };
    const std::vector<CSize> before = measured();
    ASSERT_EQ(before, fresh());

    // A configuration whose only face is a serif one, which then stands for every name.
    const char* config = std::getenv("RAVLIN_FONT_CONFIG");
    ASSERT_NE(config, nullptr);
    TempFolder folder;
    // The temporary configuration knows one directory with a link to a single serif face, and it
    // has a cache directory of its own, so nothing outside the folder is written.
    std::filesystem::create_directory(folder / "files");
    std::filesystem::create_symlink(std::filesystem::path(config).parent_path() / "files" /
                                        "LiberationSerif-Regular.ttf",
                                    folder / "files/LiberationSerif-Regular.ttf");
    TempFolder::WriteText(folder / "fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>" +
                                                     (folder / "files") + "</dir><cachedir>" +
                                                     (folder / "cache") +
                                                     "</cachedir></fontconfig>\n");
    SetFontConfigurationFile((folder / "fonts.conf").c_str());
    const std::vector<CSize> serif = fresh();
    // Makes sure that the face has really changed; otherwise the next check would also pass with
    // the old widths.
    EXPECT_NE(serif[0], before[0]);
    EXPECT_EQ(measured(), serif);

    // Back to the usual configuration before the folder is removed at the end of the test. The old
    // sizes must return, too.
    SetFontConfigurationFile(nullptr);
    EXPECT_EQ(measured(), before);
}

// ---- Automation events and the graphics plug-in.

namespace {

// An item is its code followed by the event's data as one string. The data is held in a variable
// first, so the pointer taken from it stays valid while the result is built.
template <class Event> std::u16string EventItem(WCHAR code, Event& event) {
    const StringW data = event.GetData();
    return std::u16string(1, code) + static_cast<const WCHAR*>(data);
}

std::u16string CGItem() {
    CCGTextEvent cg;
    cg.InitNewEvent(u"Deko", u"Lower third");
    cg.GetFieldDataArray().Add(u"Joe");
    cg.GetFieldDataArray().Add(u"Reporter");
    return EventItem(0xF305, cg);
}

std::u16string UserItem() {
    CUserTextEvent user;
    user.InitNewEvent(u"Box", u"Style");
    user.GetFieldDataArray().Add(u"one");
    user.GetFieldDataArray().Add(u"two");
    return EventItem(0xF306, user);
}

std::u16string AudioItem(const WCHAR* name) {
    CAudioClipTextEvent clip;
    clip.InitNewEvent();
    clip.SetConfigData(name, u"", u"00:00:01.000", u"00:00:02.000", u"out");
    return EventItem(0xF309, clip);
}

std::u16string MOSItem() {
    CMOSTextEvent mos;
    mos.InitNewEvent();
    mos.SetConfigData(u"name", u"summary", u"<item></item>");
    return EventItem(0xF311, mos);
}

// Reports the status it is given for every clip.
class StatusOwner : public TestOwner {
public:
    // The number is cast as it stands, so a test can also report values such as 7 or -1 that the
    // drawer has no icon for.
    void GetClipStatus(GUID, eAudioClipEventStatus* out) override {
        *out = static_cast<eAudioClipEventStatus>(status);
    }
    LONG status = 0;
};

// The search for the end starts behind the opening mark, so both marks may be the same, as with a
// pair of quotes. Without an opening mark the answer is empty, without a closing one it is the
// rest of the line.
std::string Between(const std::string& line, const std::string& from, const std::string& to) {
    const size_t a = line.find(from);
    if (a == std::string::npos)
        return "";
    const size_t b = line.find(to, a + from.size());
    return line.substr(a + from.size(),
                       b == std::string::npos ? std::string::npos : b - a - from.size());
}

} // namespace

TEST_F(MCScriptDrawTest, EventBoxesKeepTheirIconBlock) {
    ASSERT_TRUE(probe.Activate(mcdtEditor, 0, 0));
    const CRect r(10, 0, 300, 30);
    draw.SetParam_AutomationIcons(0);
    struct Row {
        std::u16string item;
        int boxLeft;
    };
    // With icons switched off, the boxes of the user and MOS events still start at 10 + 16 = 26
    // and keep the icon's place free. The other two use that place and start at 10.
    const std::vector<Row> rows = {
        {CGItem(), 10}, {UserItem(), 26}, {MOSItem(), 26}, {AudioItem(u"clip"), 10}};
    draw.SetParam_VerboseAutomationControls(1); // the audio clip as a box too
    for (const Row& row : rows) {
        EXPECT_EQ(probe.DrawComplex(mcdtEditor, row.item, 10, r), 300);
        // The box, and no icon.
        const std::vector<std::string> boxes = Shapes({"Rectangle", "StretchDIBits"});
        ASSERT_EQ(boxes.size(), 1u) << (&row - rows.data());
        EXPECT_EQ(boxes[0], "Rectangle " + std::to_string(row.boxLeft) + ",0,300,30");
    }
    // With icons the block holds the icon, drawn last.
    draw.SetParam_AutomationIcons(1);
    probe.DrawComplex(mcdtEditor, CGItem(), 10, r);
    const std::vector<std::string> log = Shapes({"Rectangle", "StretchDIBits", "FillRect"});
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.front(), "Rectangle 26,0,300,30");
    // The icon is checked as the last call. Drawn earlier, it could be covered by the box or its
    // fill.
    EXPECT_EQ(log.back().rfind("StretchDIBits 10,", 0), 0u) << log.back();
}

// A stored layout may give its fonts any size. Measured in the largest, lines of several
// runs, boxes, line-end allowances and controls stop at the end of the int range.
TEST_F(MCScriptDrawTest, SizesInAFontOfAbsurdSizeStopAtTheEndOfTheRange) {
    __mc_item_flags absurd;
    // Mapping the font adds it to the section's table; its index then travels in the flag bits of
    // the items, and in is used for the lines and for the activation below.
    absurd.SetFontIndex(section->MapFont(Font(INT_MIN)));
    const DWORD in = absurd.value;
    draw.Initialise(colours, Font(INT_MIN), -1); // labels and names
    auto join = [](Items a, const Items& b) {
        for (const CMCItem& item : b) {
            CMCItem copy(item);
            a.Add(copy);
        }
        return a;
    };
    const struct {
        const char* what;
        int target;
        Items items;
    } lines[] = {
        {"two runs", mcdtEditorLayout, join(ItemsOf(u"ab", in), ItemsOf(u"cd", in | MC_ITEM_BOLD))},
        {"text and a control", mcdtEditorLayout, ItemsOf(u"ab[F102]", in)},
        {"a boxed run", mcdtEditorLayout, ItemsOf(u"abc", in | MC_ITEM_BOXED)},
        {"the end allowance", mcdtEditor, ItemsOf(u"abc", in)},
        {"a control last", mcdtEditor, ItemsOf(u"{F300Ann}", in)},
    };
    for (const auto& line : lines) {
        Items items = line.items;
        // Widths are added with a stop at INT_MAX. Plain int addition would overflow, which is
        // undefined and in practice tends to give a negative width.
        EXPECT_EQ(probe.Measure(line.target, items).cx, INT_MAX) << line.what;
    }
    ASSERT_TRUE(probe.Activate(mcdtEditorLayout, in, 0));
    // The height reaches the limit in each row, the width only where text stands in it. Camera
    // information and camera cards keep their width of 1, as in the table of control sizes.
    const struct {
        std::u16string control;
        CSize size;
    } controls[] = {
        {u"\uF300Ann", {INT_MAX, INT_MAX}},        // presenter name
        {u"\uF322N\nTT", {1, INT_MAX}},            // camera information
        {u"\uF320A\nBB\nC", {1, INT_MAX}},         // camera card
        {u"\uF304p\nCam\n1A", {INT_MAX, INT_MAX}}, // robotic stand: icon and comment
        {AudioItem(u"clip"), {INT_MAX, INT_MAX}},  // audio clip: icon and name
    };
    draw.SetParam_VerboseAutomationControls(0);
    for (const auto& control : controls)
        EXPECT_EQ(probe.ComplexSize(mcdtEditorLayout, control.control), control.size)
            << (&control - controls);
    // Event boxes of several lines: an event's own, a graphic's from the plug-in.
    CountingPluginCore core;
    CountingControlEngine engine(core);
    engine.m_lines = {u"first", u"second", u"third"};
    draw.AttachSIPlugin(&core, &engine);
    draw.SetParam_VerboseAutomationControls(1);
    for (const std::u16string& item : {CGItem(), std::u16string(u"\uF3100000002A")})
        EXPECT_EQ(probe.ComplexSize(mcdtEditorLayout, item), CSize(16, INT_MAX))
            << std::hex << static_cast<int>(item[0]);
    draw.DetachSIPlugin();
    // Without a context a line of plain text and controls on a right-to-left level is
    // summed item by item, the allowance after the control shown last included.
    manager->SetBIDIEnabled(1);
    // Without the context, the drawer takes the route that adds up the items one by one. Base
    // direction 1 gives the right-to-left level, and the control is the item shown last.
    draw.DetachDC();
    __mc_direction_state dir;
    EXPECT_EQ(draw.Editor_CalcDataStringSize(MakeEntry(u"{F300Ann}", in).GetArray(), 0, dir, 1).cx,
              INT_MAX);
}

TEST_F(MCScriptDrawTest, VerboseFormsChangeSomeKindsOnly) {
    CountingPluginCore core;
    CountingControlEngine engine(core);
    engine.m_lines = {u"first", u"second", u"third"};
    draw.AttachSIPlugin(&core, &engine);
    ASSERT_TRUE(probe.Activate(mcdtEditor, 0, 0));
    CVTRTextEvent vtr;
    vtr.SetData(u"TAPE1\n1\n0\n00:00:00:00\n00:00:10:00\n");
    CVideoClipTextEvent video;
    video.SetConfigData(1, u"clip", CTimecode(), CTimecode());
    // changes says whether the verbose form has another height than the brief one. It does for
    // five of the seven kinds; video clips and MOS events look the same either way.
    const struct {
        std::u16string item;
        bool changes;
    } rows[] = {
        {CGItem(), true},           {UserItem(), true},        {EventItem(0xF308, vtr), true},
        {AudioItem(u"clip"), true}, {u"\uF3100000002A", true}, {EventItem(0xF307, video), false},
        {MOSItem(), false},
    };
    const int h = 22;
    for (const auto& row : rows) {
        draw.SetParam_VerboseAutomationControls(0);
        const CSize brief = probe.ComplexSize(mcdtEditor, row.item);
        draw.SetParam_VerboseAutomationControls(1);
        const CSize verbose = probe.ComplexSize(mcdtEditor, row.item);
        EXPECT_EQ(verbose.cy != brief.cy, row.changes) << std::hex << static_cast<int>(row.item[0]);
        // A brief audio clip is its icon and name side by side.
        const bool audio = row.item[0] == 0xF309;
        // The brief audio clip is the icon's 16 and four characters of 10, with the height of the
        // text. The other kinds keep an icon's width and are 22 + 4 high.
        EXPECT_EQ(brief, audio ? CSize(16 + 40, h) : CSize(16, h + 4))
            << std::hex << static_cast<int>(row.item[0]);
        // Drawn lines follow the measure.
        Log({});
        probe.DrawComplex(mcdtEditor, row.item, 0, CRect(0, 0, 300, 200));
        const size_t texts = Log({"ExtTextOut"}).size();
        EXPECT_EQ(texts > 2, row.changes)
            << std::hex << static_cast<int>(row.item[0]) << " " << texts;
    }
    // Each record that the plug-in handed out for display has been given back, over measuring and
    // drawing in both forms.
    EXPECT_EQ(engine.m_freeCalls, engine.m_displayCalls);
    draw.DetachSIPlugin();
}

TEST_F(MCScriptDrawTest, GraphicsLinesFromThePlugIn) {
    using Lines = std::vector<std::u16string>;
    EXPECT_EQ(probe.GraphicLines(u"00000001"), (Lines{u"<<No SIPlugin>>"}));
    CountingPluginCore core;
    CountingControlEngine engine(core);
    draw.AttachSIPlugin(&core, &engine);
    // The plug-in is attached but has no lines yet, which gives another placeholder than having no
    // plug-in at all.
    EXPECT_EQ(probe.GraphicLines(u"00000001"), (Lines{u"<<Graphic Event no data>>"}));
    EXPECT_EQ(engine.m_lastData, u"00000001");
    engine.m_lines = {u"a", u"b", u"c", u"d", u"e"};
    EXPECT_EQ(probe.GraphicLines(u"x"), (Lines{u"a", u"b", u"c", u"d", u"e"}));
    // A failure shows the error's message; a record handed out with it still goes back.
    engine.m_fail = true;
    engine.m_recordOnFailure = true;
    const Lines failed = probe.GraphicLines(u"x");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_NE(failed[0].find(u"Graphics server is down"), std::u16string::npos);
    engine.m_recordOnFailure = false;
    EXPECT_EQ(probe.GraphicLines(u"x").size(), 1u);
    // The question asked before attaching never reached the engine; the four after it did. Three
    // of these handed out a record, including the one without lines and the first failure, so
    // three are freed. The second failure had none, and freeing one anyway would count as a stray.
    EXPECT_EQ(engine.m_displayCalls, 4);
    EXPECT_EQ(engine.m_freeCalls, 3);
    EXPECT_TRUE(engine.m_live.empty());
    EXPECT_EQ(engine.m_strayFrees, 0);
    EXPECT_EQ(core.m_made, core.m_freed);

    // Three lines or more: the third to the last, then the second.
    engine.m_fail = false;
    engine.m_lines = {u"first", u"second", u"third"};
    ASSERT_TRUE(probe.Activate(mcdtEditor, 0, 0));
    auto shown = [&]() {
        std::vector<std::string> out;
        for (const std::string& line : Log({"ExtTextOut"})) {
            const std::string text = Between(line, "\"", "\"");
            if (!text.empty())
                out.push_back(text);
        }
        return out;
    };
    draw.SetParam_VerboseAutomationControls(1);
    Log({});
    // With three lines the first is not shown at all: the third comes on top and the second below
    // it. The brief form stops after the third. With just two lines they appear in their own
    // order.
    probe.DrawComplex(mcdtEditor, u"\uF310x", 0, CRect(0, 0, 300, 100));
    EXPECT_EQ(shown(), (std::vector<std::string>{"third", "second"}));
    draw.SetParam_VerboseAutomationControls(0);
    probe.DrawComplex(mcdtEditor, u"\uF310x", 0, CRect(0, 0, 300, 100));
    EXPECT_EQ(shown(), (std::vector<std::string>{"third"}));
    engine.m_lines = {u"first", u"second"};
    draw.SetParam_VerboseAutomationControls(1);
    probe.DrawComplex(mcdtEditor, u"\uF310x", 0, CRect(0, 0, 300, 100));
    EXPECT_EQ(shown(), (std::vector<std::string>{"first", "second"}));
    draw.DetachSIPlugin();
}

TEST_F(MCScriptDrawTest, PlugInReferencesAreCountedBackToZero) {
    CountingPluginCore core;
    CountingControlEngine engine(core);
    {
        CMCScriptDraw other;
        // Attaching the same pair again must not add a second reference, and a second detach must
        // not release one too many. The pair attached last is left for the destructor to release,
        // which the checks after the block confirm.
        other.AttachSIPlugin(&core, &engine);
        other.AttachSIPlugin(&core, &engine);
        EXPECT_EQ(core.m_refs, 1);
        EXPECT_EQ(engine.m_refs, 1);
        // A null interface changes nothing.
        other.AttachSIPlugin(nullptr, &engine);
        other.AttachSIPlugin(&core, nullptr);
        EXPECT_EQ(core.m_refs, 1);
        EXPECT_EQ(engine.m_refs, 1);
        other.DetachSIPlugin();
        EXPECT_EQ(core.m_refs, 0);
        EXPECT_EQ(engine.m_refs, 0);
        other.DetachSIPlugin();
        EXPECT_EQ(core.m_refs, 0);
        other.AttachSIPlugin(&core, &engine);
    }
    EXPECT_EQ(core.m_refs, 0);
    EXPECT_EQ(engine.m_refs, 0);
}

TEST_F(MCScriptDrawTest, AudioClipIconsAndColours) {
    StatusOwner statuses;
    doc->ChangeOwnerInterface(&statuses);
    const GUID clip{};
    const struct {
        LONG status;
        unsigned icon;
    } rows[] = {{0, 12052}, {1, 12053}, {2, 12051}, {3, 12054}, {7, 12001}, {-1, 12001}};
    // Editor, layout and print follow the clip's status, and an unknown status such as 7 or -1
    // falls back to 12001. The two prompter targets and the camera-card target keep one icon
    // whatever the status is.
    for (const auto& row : rows) {
        statuses.status = row.status;
        for (int target : {mcdtEditorLayout, mcdtEditor, mcdtPrint})
            EXPECT_EQ(probe.AudioIcon(target, clip), row.icon) << row.status << " " << target;
        EXPECT_EQ(probe.AudioIcon(mcdtPromptOutput, clip), 12056u);
        EXPECT_EQ(probe.AudioIcon(mcdtSoftwarePrompt, clip), 12056u);
        EXPECT_EQ(probe.AudioIcon(mcdtCameraCardPrint, clip), 12052u);
    }
    // In live mode the editor no longer follows the status: 1 gave 12053 before and gives 12001
    // now. The prompter's icon stays.
    draw.SetLiveAudioTXMode(1);
    statuses.status = 1;
    EXPECT_EQ(probe.AudioIcon(mcdtEditor, clip), 12001u);
    EXPECT_EQ(probe.AudioIcon(mcdtPromptOutput, clip), 12056u);

    // Brief: the name after the icon, inverted unless live.
    ASSERT_TRUE(probe.Activate(mcdtEditor, 0, 0));
    const std::string text0 = Hex(colours.GetText(0));
    const std::string back = Hex(colours.GetBackground());
    const std::u16string item = AudioItem(u"Clip");
    // From 5 the icon takes 16 and the name 40, which makes 61. The name starts at 21, but its
    // rectangle goes back to 5 and so covers the icon's place as well.
    EXPECT_EQ(probe.DrawComplex(mcdtEditor, item, 5, CRect(5, 0, 300, 30)), 5 + 16 + 40);
    std::vector<std::string> texts = Log({"ExtTextOut"});
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind("ExtTextOutW 21,0 options=0x6 rect=5,0,61,30 \"Clip\"", 0), 0u)
        << texts[0];
    EXPECT_NE(texts[0].find("color=" + text0 + " bk=" + back), std::string::npos) << texts[0];
    draw.SetLiveAudioTXMode(0);
    probe.DrawComplex(mcdtEditor, item, 5, CRect(5, 0, 300, 30));
    texts = Log({"ExtTextOut"});
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("color=" + back + " bk=" + text0), std::string::npos) << texts[0];
    // The document goes back to the fixture's owner, because the local one is destroyed when this
    // test ends.
    doc->ChangeOwnerInterface(&owner);
}

TEST_F(MCScriptDrawTest, AudioClipClicks) {
    CAudioClipTextEvent clip;
    // Skips the item's code, since the event takes just the data. The temporary string lives until
    // the end of this statement, long enough for the call.
    clip.SetData(AudioItem(u"Clip").c_str() + 1);
    const CPoint origin(100, 50);
    // Right of the 16-pixel icon: the name.
    EXPECT_EQ(draw.IsAudioClipRequestEditOrCommand(CPoint(116, 55), origin), 0);
    EXPECT_NE(draw.IsAudioClipRequestEditOrCommand(CPoint(117, 55), origin), 0);
    // Inside the brief box: 16 + 40 wide, 22 high.
    EXPECT_NE(draw.IsValidAudioClipRequest(CPoint(101, 71), origin, &clip), 0);
    EXPECT_EQ(draw.IsValidAudioClipRequest(CPoint(100, 60), origin, &clip), 0);
    EXPECT_EQ(draw.IsValidAudioClipRequest(CPoint(156, 60), origin, &clip), 0);
    EXPECT_EQ(draw.IsValidAudioClipRequest(CPoint(120, 72), origin, &clip), 0);
    EXPECT_NE(draw.IsValidAudioClipRequest(CPoint(155, 60), origin, &clip), 0);
    // Verbose: the box is as high as all its lines.
    draw.SetParam_VerboseAutomationControls(1);
    EXPECT_NE(draw.IsValidAudioClipRequest(CPoint(101, 80), origin, &clip), 0);
}
