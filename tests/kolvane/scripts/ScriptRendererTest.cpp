/*
 * Checks a script renderer by what it measures and by the drawing calls it leaves in a recorded
 * device context. The fixture wires a renderer to presenter and colour tables, a context and a
 * starting state. The tests feed it strings in which private-use characters stand for attributes,
 * markers and grouped objects, then compare sizes, caret offsets, resulting states or log lines
 * with exact values. The log, the armed font failures and the bidirectional switch live outside
 * the renderer, so tests clear or reset them between steps. The last test replaces the recording
 * context with a raster canvas and looks at real pixels.
 */
#include "kolvane/ScriptRenderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kolvane/PresenterTable.h"
#include "kolvane/Presenter.h"
#include "kolvane/SCEditorRenderer.h"
#include "kolvane/TextColourTable.h"
#include "platform/Dc.h"
#include "platform/HostSettings.h"
#include "support/RegistryFolder.h"
#include "support/UnicodeManager.h"
#include "tavrel/text/support/RasterCanvas.h"
#include "tavrel/FontDescriptor.h"

namespace {

// In the recording context a character of this font is half the size wide: size 20 gives 10 units
// and size 10 gives 5. The expected widths below rest on that.
CFontDescriptor Font(int size) {
    CFontDescriptor font;
    font.SetSize(size);
    font.AddFont("DejaVu Sans");
    return font;
}

// A recording context and a renderer whose state font has characters 10 wide (height 20);
// the default font (names and labels) is the same unless a test says otherwise.
class ScriptRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The recording back end is chosen before the context is created, so that dc keeps the log
        // that Log() and GetDrawingLog() read.
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 800, 600});
        // Set before the assertion below, because gtest runs TearDown even after a fatal failure
        // in SetUp, and TearDown uses this pointer.
        manager = StartUnicodeManager(0);
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        colours.InitDefaultValues(0);
        state.SetFont(Font(20));
        renderer.Initialise(&presenters, &colours, Font(20));
        renderer.AttachDC(dc.GetSafeHdc());
    }
    void TearDown() override {
        renderer.DetachDC();
        // The switch belongs to the manager, not to the renderer, and some tests end with it on.
        // Resetting it keeps the logical-order widths of the next test from gaining the
        // bidirectional allowance.
        manager->SetBIDIEnabled(0);
    }
    void Bidi(int on) { manager->SetBIDIEnabled(on); }

    // Measures from the fixture's plain state, so rows of a table don't influence one another. The
    // base is the paragraph direction, 0 unless given.
    CSize Size(eScriptDrawMode mode, const std::u16string& text, int base = 0) {
        return renderer.CalcStringSize(mode, state, StringW(text.c_str()), base);
    }

    // Returns the log lines that start with one of the prefixes, in log order, then empties the
    // whole log, including the lines it left out. A second call therefore sees just what was drawn
    // since, and Log({}) serves as a plain clear.
    std::vector<std::string> Log(std::initializer_list<const char*> prefixes) {
        std::vector<std::string> out;
        for (const std::string& line : GetDrawingLog(dc.GetSafeHdc()))
            for (const char* prefix : prefixes)
                if (line.rfind(prefix, 0) == 0)
                    out.push_back(line);
        ClearDrawingLog(dc.GetSafeHdc());
        return out;
    }

    // Members are destroyed in reverse order, so the renderer goes before the context and the
    // tables whose addresses it was given. Keep it declared after them.
    RegistryFolder registry;
    CUnicodeManager* manager = nullptr;
    CDC dc;
    CTextColourTable colours;
    CPresenterTable presenters;
    CScriptState state;
    CScriptRenderer renderer;
};

TEST_F(ScriptRendererTest, MeasuresRunsInBothOrders) {
    EXPECT_EQ(Size(sdmPromptEditor, u""), CSize(0, 0));
    const int height = Size(sdmPromptEditor, u"X").cy;
    ASSERT_GT(height, 0);
    EXPECT_EQ(Size(sdmPromptEditor, u"abc"), CSize(30, height));
    // The bold code has no width, but it splits the text into two runs: 10 + 10 = 20.
    EXPECT_EQ(Size(sdmPromptEditor, u"a\uF001b"), CSize(20, height));
    Bidi(1);
    // Whole lines: every run 4 wider.
    EXPECT_EQ(Size(sdmPromptEditor, u"abc").cx, 34);
    // Two runs, each with its own allowance: (10 + 4) + (10 + 4) = 28, against 30 + 4 = 34 for the
    // single run above. The empty string below has no run and so no allowance.
    EXPECT_EQ(Size(sdmPromptEditor, u"a\uF001b").cx, 28);
    EXPECT_EQ(Size(sdmPromptEditor, u"").cx, 0);

    // The state ends with the line's attributes, its direction state untouched.
    CScriptState s(state);
    // Values that differ from the defaults, so that a measurement overwriting the direction state
    // would show.
    s.GetDirectionState() = {2, 1};
    renderer.CalcStringSizeApply(sdmPromptEditor, s, StringW(u"\uF001x\uF00F"), 0);
    EXPECT_EQ(s.GetFlags(), SCRIPT_STATE_BOLD | (1u << SCRIPT_STATE_COLOUR_SHIFT));
    EXPECT_EQ(s.GetDirectionState().level, 2);
    EXPECT_EQ(s.GetDirectionState().override, 1);
}

// Table of one code or object per row, measured in several modes. The last two rows use modes
// outside the range and expect an empty size even for plain letters.
TEST_F(ScriptRendererTest, SizesOfCodesByMode) {
    const int height = Size(sdmPromptEditor, u"X").cy;
    const int nameHeight = height; // the default font is the state font here
    struct Row {
        eScriptDrawMode mode;
        std::u16string text;
        CSize size;
    };
    // In these groups the second line is the label that gets measured: "Deck" adds 4 x 10 = 40 to
    // the bitmap's width and "Cam" adds 3 x 10 = 30. The id and the trailing line add nothing.
    const std::u16string point = u"\uF302id\nDeck\nz\uF302";
    const std::u16string stand = u"\uF303id\nCam\uF303";
    // A presenter name takes 10 units across whatever its length, as "Annabel Lee" and "Ann" show,
    // while its height follows the default font plus a margin that depends on the mode. Marks that
    // have a width in the editor shrink to 0 across on the prompter but may keep a height, whereas
    // the U+F302 event keeps its full cell there.
    const std::vector<Row> rows = {
        {sdmPromptEditor, u"\uF100", {height / 2, height}},
        {sdmMultiColumnEditor, u"\uF100", {height / 2, height}},
        {sdmPromptOutput, u"\uF100", {0, height}},
        {sdmPromptEditor, u"\uF101", {70, 70}},
        {sdmMultiColumnEditor, u"\uF101", {16, 16}},
        {sdmPromptMonitor, u"\uF101", {0, 72}},
        {sdmPromptEditor, u"\uF102", {10, height}},
        {sdmPromptOutput, u"\uF103", {0, 60}},
        {sdmPromptEditor, u"\uF104", {70, 70}},
        {sdmPromptEditorNoBlockMarkers, u"\uF104", {0, 72}},
        {sdmMultiColumnEditor, u"\uF104", {0, 72}},
        {sdmPromptEditor, u"\uF105\uF106", {0, 0}},
        {sdmPromptEditor, u"\uF300Annabel Lee\uF300", {10, nameHeight + 20}},
        {sdmMultiColumnEditor, u"\uF300Ann\uF300", {10, nameHeight + 8}},
        {sdmPromptOutput, u"\uF300Ann\uF300", {10, nameHeight + 20}},
        {sdmPromptEditor, point, {70 + 40, 70}},
        {sdmPromptOutput, point, {70 + 40, 70}},
        {sdmMultiColumnEditor, point, {16 + 40, std::max(16, height)}},
        {sdmPromptEditor, stand, {70 + 30, 70}},
        {sdmMultiColumnEditor, stand, {16 + 30, std::max(16, height)}},
        {sdmPromptEditor, u"\uF312x\uF312", {25, 38}},
        {sdmPromptOutput, u"\uF312x\uF312", {0, 38}},
        {sdmPromptEditor, u"\uF107\uF013\uF301x\uF301\uF3FFx\uF3FF", {0, 0}},
        {static_cast<eScriptDrawMode>(5), u"abc", {0, 0}},
        {static_cast<eScriptDrawMode>(-1), u"abc", {0, 0}},
    };
    // The same sizes are expected with the ordering on, so the 4-unit allowance of text runs must
    // not reach codes, names or labels.
    for (int bidi = 0; bidi < 2; ++bidi) {
        Bidi(bidi);
        // The row must stay a reference: the failure message gets its index by subtracting the
        // start of the vector from the row's address.
        for (const Row& row : rows)
            EXPECT_EQ(Size(row.mode, row.text), row.size)
                << "mode " << row.mode << " row " << (&row - rows.data()) << " bidi " << bidi;
    }
}

// Covers both halves of the set-up separately: a renderer with neither part, one with a context
// but no tables, and one with tables but no context. Each must return zeros or draw nothing.
TEST_F(ScriptRendererTest, NothingIsMeasuredOrDrawnWithoutSetUp) {
    for (int bidi = 0; bidi < 2; ++bidi) {
        Bidi(bidi);
        CScriptRenderer bare;
        const StringW text(u"ab\uF101c");
        EXPECT_EQ(bare.CalcStringSize(sdmPromptEditor, state, text, 0), CSize(0, 0));
        EXPECT_EQ(bare.CalcXCoord(sdmPromptEditor, state, text, 2, 0), 0);
        EXPECT_EQ(bare.FindXCoord(sdmPromptEditor, state, text, 15, 0), 0);
        bare.AttachDC(dc.GetSafeHdc()); // a context, but never initialised
        // Empties the log so that the check after Draw speaks for this renderer and this pass of
        // the loop alone.
        ClearDrawingLog(dc.GetSafeHdc());
        CScriptState s(state);
        bare.Draw(sdmPromptOutput, 0, 0, CRect(0, 0, 100, 30), s, text, 0);
        EXPECT_EQ(bare.CalcStringSize(sdmPromptEditor, state, text, 0), CSize(0, 0));
        EXPECT_TRUE(GetDrawingLog(dc.GetSafeHdc()).empty());
        bare.DetachDC();

        CScriptRenderer noContext;
        noContext.Initialise(&presenters, &colours, Font(20));
        EXPECT_EQ(noContext.CalcStringSize(sdmPromptEditor, state, text, 0), CSize(0, 0));
        noContext.Draw(sdmPromptEditor, 0, 0, CRect(0, 0, 100, 30), s, text, 0);
    }
    // A mode outside 0-4 draws nothing, but state application still works.
    CScriptState s(state);
    renderer.Draw(static_cast<eScriptDrawMode>(9), 0, 0, CRect(0, 0, 100, 30), s, StringW(u"a"), 0);
    EXPECT_TRUE(GetDrawingLog(dc.GetSafeHdc()).empty());
    // Applying codes to a state needs no drawing, so the mode that Draw refuses still turns bold
    // on here.
    renderer.ApplyEmbeddedStates(static_cast<eScriptDrawMode>(9), s, StringW(u"\uF001"));
    EXPECT_EQ(s.GetFlags(), SCRIPT_STATE_BOLD);
}

// CalcXCoord turns a text position into an x offset and FindXCoord goes the other way. The two
// orders differ at exact boundaries, so each is checked on its own.
TEST_F(ScriptRendererTest, CaretPositionsAndXOffsets) {
    const StringW abc(u"abc");
    // Logical order: a prefix exactly x wide is not chosen (strict).
    EXPECT_EQ(renderer.CalcXCoord(sdmPromptEditor, state, abc, 2, 0), 20);
    // The prefixes of "abc" are 0, 10, 20 and 30 wide, and the longest one narrower than x wins:
    // 10 gives position 0, 11 gives 1 and 500 gives 3.
    EXPECT_EQ(renderer.FindXCoord(sdmPromptEditor, state, abc, 10, 0), 0);
    EXPECT_EQ(renderer.FindXCoord(sdmPromptEditor, state, abc, 11, 0), 1);
    EXPECT_EQ(renderer.FindXCoord(sdmPromptEditor, state, abc, 500, 0), 3);
    // Hostile positions stay inside the text.
    EXPECT_EQ(renderer.CalcXCoord(sdmPromptEditor, state, abc, -4, 0), 0);
    EXPECT_EQ(renderer.CalcXCoord(sdmPromptEditor, state, abc, 99, 0), 30);
    EXPECT_EQ(renderer.FindXCoord(sdmPromptEditor, state, abc, -40, 0), 0);

    Bidi(1);
    // With bidirectional support the item beginning exactly at x is chosen.
    EXPECT_EQ(renderer.FindXCoord(sdmPromptEditor, state, abc, 10, 0), 1);
    EXPECT_EQ(renderer.FindXCoord(sdmPromptEditor, state, abc, 0, 0), 0);
    EXPECT_EQ(renderer.FindXCoord(sdmPromptEditor, state, abc, 500, 0), 3);
    EXPECT_EQ(renderer.FindXCoord(sdmPromptEditor, state, StringW(u""), 5, 0), 0);
    EXPECT_EQ(renderer.CalcXCoord(sdmPromptEditor, state, StringW(u""), 0, 0), 0);
    EXPECT_EQ(renderer.CalcXCoord(sdmPromptEditor, state, abc, 1, 0), 10);
    EXPECT_EQ(renderer.CalcXCoord(sdmPromptEditor, state, abc, -4, 0), 0);
    EXPECT_EQ(renderer.CalcXCoord(sdmPromptEditor, state, abc, 99, 0),
              renderer.CalcXCoord(sdmPromptEditor, state, abc, 3, 0));
    // Bounded from below only: the test leaves open whether the caret at the line's end includes
    // the allowance of the run.
    EXPECT_GE(renderer.CalcXCoord(sdmPromptEditor, state, abc, 3, 0), 30);

    // a, a presenter name, x: the caret before x is item 2, past the name's 10 units.
    const StringW named(u"a\uF300Ann\uF300x");
    // Positions count UTF-16 units, and the name with its two codes fills units 1 to 5, so "x" is
    // unit 6 at 10 + 10 = 20. Going back, an offset of 10 gives unit 1, the opening code, and 25
    // falls within "x".
    EXPECT_EQ(renderer.CalcXCoord(sdmPromptEditor, state, named, 6, 0), 20);
    EXPECT_EQ(renderer.FindXCoord(sdmPromptEditor, state, named, 10, 0), 1);
    EXPECT_EQ(renderer.FindXCoord(sdmPromptEditor, state, named, 25, 0), 6);

    // A character past U+FFFF is one place wide, with and without bidirectional support.
    const StringW grin(u"a\U0001F600b");
    for (int bidi : {1, 0}) {
        Bidi(bidi);
        EXPECT_EQ(renderer.CalcXCoord(sdmPromptEditor, state, grin, 2, 0),
                  renderer.CalcXCoord(sdmPromptEditor, state, grin, 1, 0));
        // Steps through every offset across the three places, 30 units or 34 with the allowance,
        // and a little beyond.
        for (int x = 0; x < 40; ++x)
            EXPECT_NE(renderer.FindXCoord(sdmPromptEditor, state, grin, x, 0), 2) << x;
    }
    // The loop above ends with the ordering off, and the right-to-left checks need it on.
    Bidi(1);

    // Right-to-left letters: the caret goes to the right edge of the item.
    const StringW hebrew(u"\u05D0\u05D1");
    // Two letters make 20 + 4 = 24, and the first one stands rightmost, so its caret is at 24. The
    // second lies to its left, with its right edge at 10.
    EXPECT_EQ(renderer.CalcXCoord(sdmPromptEditor, state, hebrew, 0, 0), 24); // a whole line
    EXPECT_EQ(renderer.CalcXCoord(sdmPromptEditor, state, hebrew, 1, 0), 10);
}

// The editor modes show an attribute through its own background colour. The two prompter modes
// instead hide unprompted text by giving it the background colour, and take the edge colour from
// the requested edge type.
TEST_F(ScriptRendererTest, ColoursOfTheActiveState) {
    struct Row {
        eScriptDrawMode mode;
        DWORD flags;
        ePromptEdgeType edge;
        COLORREF text;
        COLORREF back;
    };
    // The colour index is stored in the upper part of the flag word, so it is shifted into place
    // and can be combined with the attribute bits.
    const DWORD colour2 = 2u << SCRIPT_STATE_COLOUR_SHIFT;
    const COLORREF bg = colours.GetBackground();
    const std::vector<Row> rows = {
        {sdmPromptEditor, colour2, petText, colours.GetText(2), bg},
        {sdmPromptEditor, SCRIPT_STATE_NOT_PROMPTED, petText, colours.GetText(0),
         colours.GetNotPromptedColour()},
        {sdmMultiColumnEditor, SCRIPT_STATE_NOT_CAPTIONED, petText, colours.GetText(0),
         colours.GetNotCaptionedColour()},
        {sdmPromptEditor, SCRIPT_STATE_INVERSE | colour2, petText, bg, colours.GetText(2)},
        {sdmPromptEditorNoBlockMarkers, SCRIPT_STATE_INVERSE | SCRIPT_STATE_SELECTION, petText, bg,
         colours.GetSelectionColour()},
        {sdmPromptOutput, colour2, petLeadingEdge, colours.GetLeadingEdge(2), bg},
        {sdmPromptOutput, colour2, petText, colours.GetText(2), bg},
        {sdmPromptMonitor, colour2, petTrailingEdge, colours.GetTrailingEdge(2), bg},
        {sdmPromptOutput, SCRIPT_STATE_NOT_PROMPTED | colour2, petLeadingEdge, bg, bg},
        {sdmPromptOutput, SCRIPT_STATE_INVERSE | colour2, petText, bg, colours.GetText(2)},
        {sdmPromptMonitor, SCRIPT_STATE_NOT_CAPTIONED | colour2, petText, bg, colours.GetText(2)},
    };
    for (const Row& row : rows) {
        CScriptState s(state);
        s.SetFlags(row.flags);
        ClearDrawingLog(dc.GetSafeHdc());
        renderer.SetActiveState(row.mode, s, row.edge);
        char text[32], back[32];
        // A COLORREF holds red in its lowest byte, while the log prints red first. The macros put
        // the bytes into the log's order.
        snprintf(text, sizeof text, "SetTextColor #%02X%02X%02X", GetRValue(row.text),
                 GetGValue(row.text), GetBValue(row.text));
        snprintf(back, sizeof back, "SetBkColor #%02X%02X%02X", GetRValue(row.back),
                 GetGValue(row.back), GetBValue(row.back));
        // Comparing the whole list also fixes the order and the number of calls: the text colour
        // once, then the background once.
        EXPECT_EQ(Log({"SetTextColor", "SetBkColor"}), (std::vector<std::string>{text, back}))
            << "row " << (&row - rows.data());
    }
}

// Width shows which font is in use: "abc" is 30 in the state's font of size 20 and 15 in the
// default font of size 10. An armed creation failure shows whether a font was made.
TEST_F(ScriptRendererTest, FontsAreMadeOnlyWhenTheStateKeyChanges) {
    CScriptRenderer small;
    small.Initialise(&presenters, &colours, Font(10)); // 5 units a character
    small.AttachDC(dc.GetSafeHdc());
    const StringW abc(u"abc");
    // Makes the state's font before the failure is armed, so that the later measurements can be
    // answered from the fonts already held.
    EXPECT_EQ(small.CalcStringSize(sdmPromptEditor, state, abc, 0).cx, 30);
    // Colours only: no font is made, so the armed failure waits for the next creation.
    FailNextGdiCreation(GdiCreation::Font, 8);
    CScriptState coloured(state);
    coloured.SetFlags(3u << SCRIPT_STATE_COLOUR_SHIFT);
    small.SetActiveState(sdmPromptEditor, coloured, petText);
    EXPECT_EQ(small.CalcStringSize(sdmPromptEditor, coloured, abc, 0).cx, 30);
    // The same context again keeps its fonts: the failure still waits.
    small.DetachDC();
    small.AttachDC(dc.GetSafeHdc());
    EXPECT_EQ(small.CalcStringSize(sdmPromptEditor, state, abc, 0).cx, 30);
    // Another context makes the font again: that creation fails and the default font serves.
    CDC other;
    ASSERT_TRUE(other.CreateCompatibleDC(nullptr));
    small.AttachDC(other.GetSafeHdc());
    // 3 x 5 = 15: the failed creation used up the armed failure, and the renderer fell back to the
    // default font rather than measuring nothing.
    EXPECT_EQ(small.CalcStringSize(sdmPromptEditor, state, abc, 0).cx, 15);
    // Bold changes the key: a new font, made this time.
    CScriptState bold(state);
    bold.SetFlags(SCRIPT_STATE_BOLD);
    EXPECT_EQ(small.CalcStringSize(sdmPromptEditor, bold, abc, 0).cx, 30);
    // The second context is declared after this renderer and so is destroyed before it. Detaching
    // here keeps the renderer from outliving a context it still holds.
    small.DetachDC();
}

// Fonts of all the styles on a line must stay available at once. If just the latest were kept,
// each switch of style would create one again and use up the armed failure.
TEST_F(ScriptRendererTest, LinesSwitchingStylesReuseTheirFonts) {
    // Bold, italic and plain in one line, measured and drawn again and again.
    const StringW line(u"one \uF001two\uF000 three \uF005four\uF004 five");
    const CSize first = renderer.CalcStringSize(sdmPromptEditor, state, line, 0);
    CScriptState drawn(state);
    // The first measurement and the first drawing both happen before the failure is armed, so
    // whatever fonts either needs exist by then.
    renderer.Draw(sdmPromptOutput, 0, 0, CRect(0, 0, 800, 40), drawn, line, 0);
    Log({});
    // Every style has its font: an armed failure is left for the next creation.
    FailNextGdiCreation(GdiCreation::Font, 8);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(renderer.CalcStringSize(sdmPromptEditor, state, line, 0), first);
        CScriptState again(state);
        renderer.Draw(sdmPromptOutput, 0, 0, CRect(0, 0, 800, 40), again, line, 0);
    }
    // A direct creation probes the armed failure: a null result means the failure was still
    // waiting, so the loop above created no font.
    HFONT made = CreateFontA(20, 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 0, 0, "DejaVu Sans");
    EXPECT_EQ(made, nullptr);
    if (made)
        DeleteObject(made);
    // New tables make the fonts again: the first takes the failure, and the default font
    // (the same face here) measures as before.
    renderer.Initialise(&presenters, &colours, Font(20));
    FailNextGdiCreation(GdiCreation::Font, 8);
    EXPECT_EQ(renderer.CalcStringSize(sdmPromptEditor, state, line, 0), first);
    // The same probe with the opposite result: after Initialise the measurement had to create
    // fonts and took the failure, so this creation succeeds.
    made = CreateFontA(20, 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 0, 0, "DejaVu Sans");
    EXPECT_NE(made, nullptr);
    if (made)
        DeleteObject(made);
    FailNextGdiCreation(GdiCreation::Font, 0);
}

// Both tables give out entries in order of first use, return the old entry for a known value, and
// overwrite their last entry once full instead of growing.
TEST_F(ScriptRendererTest, LocaleAndFontTablesKeepTheirBounds) {
    for (int i = 1; i <= 64; ++i)
        EXPECT_EQ(renderer.GetLocaleEntry(static_cast<WORD>(1000 + i)), i - 1);
    EXPECT_EQ(renderer.GetLocaleEntry(1064), 63);
    // Locales 1001 to 1064 fill entries 0 to 63. The newcomer replaces 1064 in entry 63, as the
    // translation back to 2000 shows, and the count stays at 64.
    EXPECT_EQ(renderer.GetLocaleEntry(2000), 63); // the 65th takes the last entry
    EXPECT_EQ(renderer.TranslateLocale(63), 2000);
    EXPECT_EQ(renderer.GetLocaleEntry(1001), 0);
    EXPECT_EQ(renderer.GetLocaleCount(), 64);

    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(renderer.MapFont(Font(100 + i)), i);
    EXPECT_EQ(renderer.MapFont(Font(500)), 127); // the 129th takes the last entry
    // Index 127 was given out for size 227 and now yields size 500, so an index kept from before
    // the overflow may come to mean another font.
    EXPECT_EQ(renderer.MapFont(127).GetSize(), 500);
    EXPECT_EQ(renderer.MapFont(Font(100)), 0);
    EXPECT_EQ(renderer.GetFontCount(), 128);
}

// A code is dropped when the state already has what it sets. The state passed in must still end up
// with the attributes of the whole text.
TEST_F(ScriptRendererTest, RemovesFormattingThatChangesNothing) {
    struct Row {
        std::u16string text;
        std::u16string keep;
        std::u16string expected;
        DWORD flags;
    };
    const std::vector<Row> rows = {
        {u"\uF001\uF001x", u"", u"\uF001x", SCRIPT_STATE_BOLD},
        {u"\uF000x", u"", u"x", 0},
        {u"\uF001\uF106\uF001x", u"\uF001", u"\uF001\uF106\uF001x", SCRIPT_STATE_BOLD},
        {u"\uF001\uF106\uF001x", u"", u"\uF001\uF106x", SCRIPT_STATE_BOLD},
        {u"\uF001\uF001\uF106x", u"\uF001", u"\uF001\uF106x", SCRIPT_STATE_BOLD},
        {u"\uF20112\uF201\uF20112\uF201a", u"", u"\uF20112\uF201a", 0},
        {u"\uF050\uF2FFq\uF2FFa", u"", u"\uF050\uF2FFq\uF2FFa", 0}, // unknown codes stay
    };
    for (const Row& row : rows) {
        StringW text(row.text.c_str());
        CScriptState s(state);
        // Edits the text in place and carries the state to its end, so both arguments are checked
        // afterwards.
        renderer.RemoveRedundantFormatting(sdmPromptEditor, text, s, StringW(row.keep.c_str()));
        EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(text)), row.expected)
            << "row " << (&row - rows.data());
        EXPECT_EQ(s.GetFlags(), row.flags);
    }
}

TEST_F(ScriptRendererTest, PresenterNamesApplyTheLockedAttributes) {
    // Handed to the table below and not deleted in this test.
    CPresenter* ann = new CPresenter;
    ann->SetName(u"Ann");
    ann->SetAttributeBits(presAttrBold | presAttrItalic | (3u << presAttrColourShift));
    ann->SetFont(Font(30));
    presenters.AddPresenter(ann);
    CPresLocks locks;
    // Italic is set on the presenter but left unlocked, so it must not appear in the result.
    // Underline comes from the starting state and must survive, because no lock covers it.
    locks.m_bits = presLockBold | presLockColour | presLockFont;
    presenters.SetLocks(locks);

    CScriptState s(state);
    s.SetFlags(SCRIPT_STATE_UNDERLINE);
    renderer.ApplyEmbeddedStates(sdmPromptEditor, s, StringW(u"\uF300Ann\uF300"));
    EXPECT_EQ(s.GetFlags(),
              SCRIPT_STATE_UNDERLINE | SCRIPT_STATE_BOLD | (3u << SCRIPT_STATE_COLOUR_SHIFT));
    EXPECT_EQ(s.GetFont().GetSize(), 30);
    // No such presenter and no default: nothing changes.
    CScriptState t(state);
    // The direct route by name, without the group codes that ApplyEmbeddedStates reads above.
    renderer.ApplyPresTableStates(sdmPromptEditor, t, u"Bob");
    EXPECT_EQ(t.GetFlags(), 0u);
}

TEST_F(ScriptRendererTest, EditorRendererKeepsItsContextAsTheScriptRendererDoes) {
    CSCEditorRenderer editor;
    EXPECT_EQ(editor.GetDC(), nullptr);
    editor.Initialise(&presenters, &colours, Font(20));
    EXPECT_EQ(editor.GetColourTable(), &colours);
    EXPECT_EQ(editor.GetPresenterTable(), &presenters);
    EXPECT_EQ(editor.GetDefaultFont().GetSize(), 20);
    EXPECT_EQ(editor.GetDefaultRenderer().GetFontCount(), 1);
    // An arbitrary value and not a real context: attaching must only store it, and no font may be
    // active until something is measured or drawn.
    editor.AttachDC(reinterpret_cast<HDC>(0x10));
    EXPECT_EQ(editor.GetDC(), reinterpret_cast<HDC>(0x10));
    EXPECT_FALSE(editor.IsFontActive());
    editor.DetachDC();
    EXPECT_EQ(editor.GetDC(), nullptr);
}

// The text outputs: position, options, rectangle, text and colours.
std::vector<std::string> Outputs(const std::vector<std::string>& log) {
    std::vector<std::string> out;
    for (const std::string& line : log)
        if (line.rfind("ExtTextOut", 0) == 0) {
            const size_t shown = line.find(" shown");
            const size_t colour = line.find(" color=");
            // Leaves out the part between " shown" and " color=" and keeps 25 characters of
            // colours, the length of " color=#FFFFFF bk=#FFFFFF". An output line without " color="
            // would make substr throw.
            out.push_back(line.substr(0, shown) + line.substr(colour, 25));
        }
    return out;
}

// Each run is drawn at y 0 and y 2 in the edge colours and then at y 1 in the text colour, so the
// text ends up on top. Only the first pass has the opaque option (0x2) beside clipping (0x4); an
// opaque later pass would erase the ones before it.
TEST_F(ScriptRendererTest, PromptOutputDrawsEachRunThreeTimes) {
    CScriptState s(state);
    renderer.Draw(sdmPromptOutput, 5, 0, CRect(0, 0, 100, 30), s, StringW(u"ab\uF001c"), 0);
    const std::string lead = "color=#FFFFFF bk=#FFFFFF"; // the default edges are white
    EXPECT_EQ(Outputs(GetDrawingLog(dc.GetSafeHdc())),
              (std::vector<std::string>{
                  // The left fill, in the starting state's background.
                  "ExtTextOutA 0,0 options=0x6 rect=0,0,5,30 \"\" color=#000000 bk=#FFFFFF",
                  "ExtTextOutW 5,0 options=0x6 rect=5,0,25,30 \"ab\" " + lead,
                  "ExtTextOutW 5,2 options=0x4 rect=5,0,25,30 \"ab\" " + lead,
                  "ExtTextOutW 5,1 options=0x4 rect=5,0,25,30 \"ab\" color=#000000 bk=#FFFFFF",
                  // The last run 4 wider.
                  "ExtTextOutW 25,0 options=0x6 rect=25,0,39,30 \"c\" " + lead,
                  "ExtTextOutW 25,2 options=0x4 rect=25,0,39,30 \"c\" " + lead,
                  "ExtTextOutW 25,1 options=0x4 rect=25,0,39,30 \"c\" color=#000000 bk=#FFFFFF",
                  // The right fill, without bidirectional support.
                  "ExtTextOutW 39,0 options=0x6 rect=39,0,100,30 \"\" color=#000000 bk=#FFFFFF"}));
    // The state continues into the next line.
    EXPECT_EQ(s.GetFlags(), SCRIPT_STATE_BOLD);
}

TEST_F(ScriptRendererTest, HardReturnsFollowTheParagraphDirection) {
    struct Row {
        int bidi;
        int base;
        int flag;
        std::vector<std::string> shapes;
    };
    // The "a" fills 0 to 10 and the return sign the next 10 units, half the height of 20. In a
    // left-to-right paragraph the stem is at x 19 and the arrow's tip at 12; mirrored, they are at
    // 10 and 18. A base of 1 mirrors the sign only with the ordering on, and a flag of 0 leaves it
    // out.
    const std::vector<Row> rows = {
        {0,
         1,
         1,
         {"Polyline (19,2) (19,15) (15,15)", "Polygon (15,12) (15,18) (12,15)"}}, // never mirrored
        {1, 0, 1, {"Polyline (19,2) (19,15) (15,15)", "Polygon (15,12) (15,18) (12,15)"}},
        {1, 1, 1, {"Polyline (10,2) (10,15) (15,15)", "Polygon (15,12) (15,18) (18,15)"}},
        {1, 1, 0, {}},
    };
    for (const Row& row : rows) {
        Bidi(row.bidi);
        renderer.SetParam_DrawHardReturnChars(row.flag);
        CScriptState s(state);
        ClearDrawingLog(dc.GetSafeHdc());
        renderer.Draw(sdmPromptEditor, 0, 0, CRect(0, 0, 100, 30), s, StringW(u"a\uF100"),
                      row.base);
        std::vector<std::string> shapes;
        for (const std::string& line : Log({"Polyline", "Polygon"}))
            shapes.push_back(line.substr(0, line.find(" pen")));
        EXPECT_EQ(shapes, row.shapes) << "row " << (&row - rows.data());
    }
    // Every pen and brush selected is put back.
    renderer.SetParam_DrawHardReturnChars(1);
    CScriptState s(state);
    renderer.Draw(sdmPromptEditor, 0, 0, CRect(0, 0, 100, 30), s, StringW(u"a\uF100"), 0);
    const std::vector<std::string> selections = Log({"SelectObject pen", "SelectObject brush"});
    // The two last entries are read below, so the test must stop here if there are fewer. They
    // should be the black pen and white brush that a new context starts with.
    ASSERT_GE(selections.size(), 2u);
    EXPECT_EQ(selections[selections.size() - 2], "SelectObject pen(0,1,#000000)");
    EXPECT_EQ(selections.back(), "SelectObject brush(#FFFFFF)");
}

// The cells follow one another in text order: "a" to 10, the marker to 80, the block marker to
// 150, the external marker to 175, the event to 285 and the shot lock to 295. The presenter box
// breaks the row: it is 30 + 2 x 10 = 50 wide and is pulled left to 240-290, over cells already
// drawn.
TEST_F(ScriptRendererTest, ControlsAndObjectsDrawTheirCells) {
    CScriptState s(state);
    s.SetFlags(SCRIPT_STATE_BOLD);
    const StringW line(u"a\uF101\uF104\uF312x\uF312\uF302id\nDeck\uF302\uF102\uF300Ann\uF300");
    renderer.Draw(sdmPromptEditor, 0, 0, CRect(0, 0, 300, 80), s, line, 0);
    std::vector<std::string> shapes;
    // A missing marker gives npos, the largest value, so the minimum picks whichever marker the
    // line has. With neither, the whole line is kept.
    for (const std::string& l :
         Log({"ExtTextOut", "StretchDIBits", "RoundRect", "MoveToEx", "LineTo"}))
        shapes.push_back(l.substr(0, std::min(l.find(" shown"), l.find(" pen"))));
    EXPECT_EQ(shapes, (std::vector<std::string>{
                          "ExtTextOutW 0,0 options=0x6 rect=0,0,10,80 \"a\"",
                          // The marker and block marker: 70 wide cells, bitmaps centred vertically.
                          "ExtTextOutA 10,0 options=0x6 rect=10,0,80,80 \"\"",
                          "StretchDIBits 10,5,70,70 from 0,0,70,70 70x70x32",
                          "ExtTextOutA 80,0 options=0x6 rect=80,0,150,80 \"\"",
                          "StretchDIBits 80,5,70,70 from 0,0,70,70 70x70x32",
                          // The external marker at the top of its cell.
                          "ExtTextOutA 150,0 options=0x6 rect=150,0,175,80 \"\"",
                          "StretchDIBits 150,0,25,38 from 0,0,25,38 25x38x32",
                          // The event: its label inverse beside the bitmap.
                          "ExtTextOutW 245,0 options=0x6 rect=175,0,285,80 \"Deck\"",
                          "StretchDIBits 175,5,70,70 from 0,0,70,70 70x70x32",
                          // The shot lock underlines the line up to it.
                          "ExtTextOutA 285,0 options=0x6 rect=285,0,295,80 \"\"", "MoveToEx 294,0",
                          "LineTo 285,79 from 294,0", "LineTo 0,79 from 285,79",
                          // The presenter box moved to end 10 before the right edge.
                          "RoundRect 240,0,290,80 20,20",
                          "ExtTextOutW 250,10 options=0x4 rect=250,10,280,70 \"Ann\"",
                          "ExtTextOutW 290,0 options=0x6 rect=290,0,300,80 \"\""}));

    // The prompter draws none of the editor's marks, only the event.
    s.SetFlags(0);
    // The marks before the event are 0 wide in this mode, so its bitmap starts at 10, right after
    // the "a", instead of at 175.
    renderer.Draw(sdmPromptMonitor, 0, 0, CRect(0, 0, 300, 80), s, line, 0);
    EXPECT_EQ(Log({"StretchDIBits"}),
              (std::vector<std::string>{"StretchDIBits 10,5,70,70 from 0,0,70,70 70x70x32"}));
}

TEST_F(ScriptRendererTest, NotPromptedTextIsInvisibleOnThePrompter) {
    for (eScriptDrawMode mode : {sdmPromptOutput, sdmPromptMonitor}) {
        CScriptState s(state);
        renderer.Draw(mode, 0, 0, CRect(0, 0, 100, 30), s, StringW(u"\uF00Bab\uF00Ac"), 0);
        std::vector<std::string> outputs;
        // Only the outputs of "ab" are collected, the text between the codes that switch prompting
        // off and on again; the "c" after them is not examined.
        for (const std::string& o : Outputs(GetDrawingLog(dc.GetSafeHdc())))
            if (o.find("\"ab\"") != std::string::npos)
                outputs.push_back(o.substr(o.find("color=")));
        ClearDrawingLog(dc.GetSafeHdc());
        // Prompt output draws the run three times and the monitor once. All of those passes must
        // be hidden, since a single edge in another colour would reveal the text.
        ASSERT_EQ(outputs.size(), mode == sdmPromptOutput ? 3u : 1u);
        for (const std::string& o : outputs)
            EXPECT_EQ(o, "color=#FFFFFF bk=#FFFFFF");
    }
}

TEST_F(ScriptRendererTest, PromptOutputEdgesReachThePixels) {
    COLORREF dib[16] = {};
    dib[0] = RGB(0, 0, 0);       // background
    dib[1] = RGB(255, 255, 255); // text
    dib[6] = RGB(255, 0, 0);     // leading edge
    dib[11] = RGB(0, 0, 255);    // trailing edge
    // Four clearly different colours replace the defaults, whose edges are white on white and
    // could not be told apart in the pixels.
    colours.InitialiseFromPromptDibColourTable(dib);
    RasterCanvas canvas(120, 40);
    renderer.AttachDC(canvas.Handle());
    CScriptState s(state);
    renderer.Draw(sdmPromptOutput, 0, 0, CRect(0, 0, 120, 40), s, StringW(u"WWW"), 0);
    bool red = false, blue = false, white = false;
    for (DWORD pixel : canvas.Pixels()) {
        // Edge pixels may be blended with the background at the glyphs' borders.
        const DWORD r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
        // The flags gather over all pixels, so one clear match is enough. The thresholds accept a
        // tinted pixel but not white or black.
        red |= r > 128 && g < 64 && b < 64;
        blue |= b > 128 && r < 64 && g < 64;
        // Text is compared exactly, because the inside of a stroke drawn last has no blending.
        white |= pixel == PixelOf(RGB(255, 255, 255));
    }
    EXPECT_TRUE(red);
    EXPECT_TRUE(blue);

    EXPECT_TRUE(white);
    EXPECT_EQ(canvas.Pixel(110, 2), PixelOf(RGB(0, 0, 0))); // the rest of the line
    // The canvas is local and the renderer is a member that outlives it, so it is detached here.
    // TearDown then detaches once more.
    renderer.DetachDC();
}

} // namespace
