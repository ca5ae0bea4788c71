#include "tavrel/UniRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/Dc.h"
#include "platform/HostSettings.h"
#include "support/RegistryFolder.h"
#include "support/MoreFonts.h"
#include "support/RasterCanvas.h"
#include "support/TempFolder.h"
#include "tavrel/BidiReorder.h"
#include "tavrel/ChainedException.h"
#include "tavrel/ClusterBounds.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/StringW.h"
#include "tavrel/UnicodeManager.h"
#include "support/UnicodeManager.h"

namespace {

// As the drawing log writes text: a surrogate without its partner as U+FFFD.
std::string Utf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | c >> 18);
            out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// One text output of the log.
struct Output {
    int x;
    int y;
    unsigned options;
    std::string text;
    std::string face;
    std::string mode;
    bool operator==(const Output&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Output& o) {
    return out << o.x << "," << o.y << " 0x" << std::hex << o.options << std::dec << " \"" << o.text
               << "\" " << o.face << " " << o.mode;
}

class UniRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 800, 600});
        manager = StartUnicodeManager(1);
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    }
    void TearDown() override { manager->SetBIDIEnabled(0); }

    void Build(std::initializer_list<const char*> faces, int size = 20) {
        CFontDescriptor font;
        font.SetSize(size);
        for (const char* face : faces)
            font.AddFont(face);
        render.CreateFromDescriptor(font, 0, 0, 0);
        render.AttachDC(dc);
        ClearDrawingLog(dc);
    }

    // The text outputs since the last call.
    std::vector<Output> Outputs() {
        static const std::regex line(
            R"re(ExtTextOutW (-?\d+),(-?\d+) options=0x([0-9A-Fa-f]+) rect=\S+ "(.*)" shown ".*" font\("([^"]*)".* (OPAQUE|TRANSPARENT)$)re");
        std::vector<Output> outputs;
        for (const std::string& entry : GetDrawingLog(dc)) {
            std::smatch m;
            if (std::regex_match(entry, m, line))
                outputs.push_back({std::stoi(m[1]), std::stoi(m[2]),
                                   static_cast<unsigned>(std::stoul(m[3], nullptr, 16)), m[4], m[5],
                                   m[6]});
        }
        ClearDrawingLog(dc);
        return outputs;
    }

    RegistryFolder registry;
    CUnicodeManager* manager = nullptr;
    CDC dc;
    CUniRender render;
    const CRect clip{0, 0, 400, 30};
};

const std::u16string kAlefBetGimel = u"\u05D0\u05D1\u05D2";

TEST_F(UniRenderTest, LogicalTextIsReorderedAndDrawnRunByRun) {
    Build({"DejaVu Sans"}); // one face for both scripts, advance 10
    struct Case {
        std::u16string logical;
        std::vector<Output> drawn;
    } cases[] = {
        // Drawn without ink, the recording's words never leave their boxes: runs that only
        // spaces separate go out together with the background too.
        {kAlefBetGimel + u" 123",
         {{10, 5, 4, "123 ", "DejaVu Sans", "OPAQUE"},
          {50, 5, 4, Utf8(kAlefBetGimel), "DejaVu Sans", "OPAQUE"}}},
        {u"123 " + kAlefBetGimel,
         {{10, 5, 4, Utf8(kAlefBetGimel), "DejaVu Sans", "OPAQUE"},
          {40, 5, 4, " ", "DejaVu Sans", "OPAQUE"},
          {50, 5, 4, "123", "DejaVu Sans", "OPAQUE"}}},
        // Only letters, digits and spaces from left to right: as typed.
        {u"ab 12", {{10, 5, 4, "ab 12", "DejaVu Sans", "OPAQUE"}}},
    };
    for (const Case& c : cases) {
        render.DrawLogicalString(10, 5, ETO_CLIPPED, clip, c.logical.c_str(), -1, 0);
        EXPECT_EQ(Outputs(), c.drawn) << Utf8(c.logical);
        EXPECT_EQ(render.CalcLogicalStringSize(c.logical.c_str(), -1, 0),
                  CSize(static_cast<int>(c.logical.size()) * 10, 22));
    }
}

// Without a background the runs of one face and level that only spaces separate go out in
// one call: right-to-left ones in reading order, the spaces around them on their own.
TEST_F(UniRenderTest, RunsWithoutABackgroundAreJoinedAcrossSpaces) {
    Build({"DejaVu Sans"});
    SetBkMode(dc, TRANSPARENT);
    const std::u16string alefBet = u"\u05D0\u05D1";
    const std::u16string gimelDalet = u"\u05D2\u05D3";
    struct Case {
        std::u16string logical;
        std::vector<Output> drawn;
    } cases[] = {
        {u"ab 12", {{10, 5, 4, "ab 12", "DejaVu Sans", "TRANSPARENT"}}},
        {kAlefBetGimel + u" 123",
         {{10, 5, 4, "123 ", "DejaVu Sans", "TRANSPARENT"},
          {50, 5, 4, Utf8(kAlefBetGimel), "DejaVu Sans", "TRANSPARENT"}}},
        {alefBet + u" " + gimelDalet,
         {{10, 5, 4, Utf8(alefBet + u" " + gimelDalet), "DejaVu Sans", "TRANSPARENT"}}},
        // A number between right-to-left words stays left to right within them.
        {alefBet + u" 12 " + gimelDalet,
         {{10, 5, 4, Utf8(alefBet + u" 12 " + gimelDalet), "DejaVu Sans", "TRANSPARENT"}}},
        // A space after right-to-left letters goes with what follows it, not with them; a
        // stop against a word goes with the word, as a piece of its own.
        {u"ab " + alefBet + u" " + gimelDalet + u" cd.",
         {{10, 5, 4, "ab ", "DejaVu Sans", "TRANSPARENT"},
          {40, 5, 4, Utf8(alefBet + u" " + gimelDalet), "DejaVu Sans", "TRANSPARENT"},
          {90, 5, 4, " cd.", "DejaVu Sans", "TRANSPARENT"}}},
        // Runs drawn on their own, and their marks, come after the joined ones.
        {u"ab cd \u0628\u064E\u0633",
         {{10, 5, 4, "ab cd ", "DejaVu Sans", "TRANSPARENT"},
          {70, 5, 0x1004, Utf8(u"\uFEB2\uFE91"), "DejaVu Sans", "TRANSPARENT"},
          {80, 5, 0x1004, Utf8(u"\u064E"), "DejaVu Sans", "TRANSPARENT"}}},
    };
    for (const Case& c : cases) {
        render.DrawLogicalString(10, 5, ETO_CLIPPED, clip, c.logical.c_str(), -1, 0);
        EXPECT_EQ(Outputs(), c.drawn) << Utf8(c.logical);
    }
    // A scaled context draws run by run: joined, the measured widths might not add up.
    SetMapMode(dc, MM_ANISOTROPIC);
    ClearDrawingLog(dc);
    render.DrawLogicalString(10, 5, ETO_CLIPPED, clip, u"ab 12", -1, 0);
    EXPECT_EQ(Outputs().size(), 3u);
    SetMapMode(dc, MM_TEXT);
    SetBkMode(dc, OPAQUE);
}

// The same pixels whether the runs go out together or one by one (a scaled context at 1:1
// draws them one by one), with a background or without.
TEST_F(UniRenderTest, JoinedRunsDrawTheSamePixels) {
    const std::u16string lines[] = {
        u"The council voted 7 to 2 on Tuesday night to approve the new budget.",
        u"\u05D4\u05DE\u05D5\u05E2\u05E6\u05D4 \u05D4\u05E6\u05D1\u05D9\u05E2\u05D4 "
        u"\u05D4\u05DC\u05D9\u05DC\u05D4 \u05D1\u05E2\u05D3 \u05D4\u05EA\u05E7\u05E6\u05D9\u05D1.",
        u"Reuters: \u05D4\u05DE\u05D5\u05E2\u05E6\u05D4 \u05D0\u05D9\u05E9\u05E8\u05D4 7 "
        u"\u05DE\u05EA\u05D5\u05DA 9 plans at 10:30, \u05D0\u05DE\u05E8 the mayor today.",
        // Words whose ink reaches into the box of the stop or the space after them.
        u"Off. Kirk: for(ref) at 10:30, work\u00E9f; after-r/k? yes! 7f.",
    };
    struct Font {
        const char* face;
        int size;
        int italic;
    } fonts[] = {{"DejaVu Sans", 24, 0}, {"DejaVu Sans", 15, 1}, {"Arial", 19, 0}};
    for (int mode : {TRANSPARENT, OPAQUE})
        for (const Font& f : fonts)
            for (const std::u16string& line : lines) {
                SCOPED_TRACE(std::string(f.face) + " " + std::to_string(f.size) + " " +
                             std::to_string(mode) + " " + Utf8(line));
                std::vector<DWORD> drawn[2];
                for (int pass = 0; pass < 2; ++pass) {
                    RasterCanvas canvas(1000, 40);
                    SetBkMode(canvas.Handle(), mode);
                    SetBkColor(canvas.Handle(), RGB(224, 232, 255));
                    if (pass == 1)
                        SetMapMode(canvas.Handle(), MM_ANISOTROPIC);
                    CFontDescriptor font;
                    font.SetSize(f.size);
                    font.AddFont(f.face);
                    CUniRender raster;
                    raster.CreateFromDescriptor(font, 0, 0, f.italic);
                    raster.AttachDC(canvas.Handle());
                    raster.DrawLogicalString(2, 4, ETO_CLIPPED, CRect(0, 0, 1000, 40), line.c_str(),
                                             -1, 0);
                    raster.DetachDC();
                    drawn[pass] = canvas.Pixels();
                }
                EXPECT_NE(std::count(drawn[0].begin(), drawn[0].end(), 0xFFFFFFu),
                          static_cast<std::ptrdiff_t>(drawn[0].size()));
                EXPECT_TRUE(drawn[0] == drawn[1]);
            }
}

TEST_F(UniRenderTest, RunsByFontMarksAndTheFill) {
    Build({"Arial", "DejaVu Sans"}); // Arabic only in the second
    const std::u16string text = u"abc\u0628\u064E\u0633";
    render.DrawLogicalString(0, 0, ETO_CLIPPED | ETO_OPAQUE, clip, text.c_str(), -1, 0);
    // Shaped and reordered: final seen, then initial beh with its fatha drawn over it,
    // transparently and without the fill, where the seen ends.
    EXPECT_EQ(Outputs(), (std::vector<Output>{
                             {0, 0, 6, "abc", "Arial", "OPAQUE"},
                             {30, 0, 0x1004, Utf8(u"\uFEB2\uFE91"), "DejaVu Sans", "OPAQUE"},
                             {40, 0, 0x1004, Utf8(u"\u064E"), "DejaVu Sans", "TRANSPARENT"},
                         }));
    EXPECT_EQ(render.CalcLogicalStringSize(text.c_str(), -1, 0), CSize(50, 22));

    // Without bidirectional support marks are plain glyphs and nothing is reordered.
    manager->SetBIDIEnabled(0);
    const WCHAR glyphs[] = {u'a', 0x0628, 0x064E, 0};
    CArray<int, int> none;
    render.DrawGlyphString(0, 0, ETO_CLIPPED, clip, glyphs, none, -1, 0);
    EXPECT_EQ(Outputs(), (std::vector<Output>{
                             {0, 0, 4, "a", "Arial", "OPAQUE"},
                             {10, 0, 4, Utf8(u"\u0628\u064E"), "DejaVu Sans", "OPAQUE"},
                         }));
    EXPECT_EQ(render.CalcGlyphStringSize(glyphs, -1, 0), CSize(20, 22)); // the mark adds nothing
}

// Laid out in display order with Arabic letters of its face, a Hebrew letter's point goes out
// before the letter, where the face draws it over the letter after it; on its own the word
// goes out in reading order, which the platform shapes.
TEST_F(UniRenderTest, PointsOfALaidOutRunGoBeforeTheirLetters) {
    Build({"DejaVu Sans"});
    const std::u16string pointed = u"\u05D0\u05B0\u05D1 \u0628";
    render.DrawLogicalString(0, 0, ETO_CLIPPED, clip, pointed.c_str(), -1, 0);
    EXPECT_EQ(Outputs(), (std::vector<Output>{{0, 0, 0x1004, Utf8(u"\uFE8F \u05D1\u05B0\u05D0"),
                                               "DejaVu Sans", "OPAQUE"}}));
    render.DrawLogicalString(0, 0, ETO_CLIPPED, clip, pointed.c_str(), 3, 0);
    EXPECT_EQ(Outputs(), (std::vector<Output>{
                             {0, 0, 4, Utf8(u"\u05D0\u05B0\u05D1"), "DejaVu Sans", "OPAQUE"}}));
}

TEST_F(UniRenderTest, EmptyTextFillsOnlyWhenAsked) {
    Build({"Arial"});
    CArray<int, int> none;
    render.DrawGlyphString(3, 4, ETO_CLIPPED | ETO_OPAQUE, clip, u"", none, 0, 0);
    EXPECT_EQ(Outputs(), (std::vector<Output>{{3, 4, 6, "", "System", "OPAQUE"}}));
    render.DrawGlyphString(3, 4, ETO_CLIPPED, clip, u"", none, 0, 0);
    render.DrawLogicalString(3, 4, ETO_CLIPPED, clip, u"", -1, 0);
    EXPECT_TRUE(Outputs().empty());
    // Nothing to show but a joiner: the fill all the same.
    render.DrawGlyphString(3, 4, ETO_CLIPPED | ETO_OPAQUE, clip, u"\u200C", none, 1, 0);
    EXPECT_EQ(Outputs(), (std::vector<Output>{{3, 4, 6, "", "System", "OPAQUE"}}));
    render.DrawGlyphString(3, 4, ETO_CLIPPED, clip, u"\u200D", none, 1, 0);
    EXPECT_TRUE(Outputs().empty());
    EXPECT_EQ(render.CalcLogicalStringSize(u"", 0, 0), CSize(0, 0));
    EXPECT_EQ(render.CalcGlyphStringSize(u"abc", 0, 0), CSize(0, 0));
}

// Glyphs: two Urdu display glyphs that stand for U+0626 U+06CC each, then an Arabic letter
// in the second font.
TEST_F(UniRenderTest, UrduGlyphsGrowTheClassArray) {
    Build({"Arial", "DejaVu Sans"});
    const WCHAR glyphs[] = {0xE358, 0xE358, 0x0628, 0};
    constexpr int R = 1, L = 0;
    struct Case {
        std::vector<int> classes;
        std::vector<int> grown;
        std::u16string drawn;
    } cases[] = {
        {{}, {}, u"\u0626\u06CC\u0626\u06CC"},
        {{R}, {R, R}, u"\u06CC\u0626\u0626\u06CC"},
        {{R, L}, {R, R, L, L}, u"\u06CC\u0626\u0626\u06CC"},
        {{R, R, R}, {R, R, R, R, R}, u"\u06CC\u0626\u06CC\u0626"},
    };
    for (const Case& c : cases) {
        CArray<int, int> classes;
        for (int type : c.classes)
            classes.Add(type);
        render.DrawGlyphString(0, 0, ETO_CLIPPED, clip, glyphs, classes, 3, 1);
        std::vector<int> grown(classes.GetData(), classes.GetData() + classes.GetSize());
        EXPECT_EQ(grown, c.grown);
        // Four characters of 10 and 2 more each, then the Arabic letter.
        EXPECT_EQ(Outputs(), (std::vector<Output>{
                                 {0, 0, 4, Utf8(c.drawn), "Arial", "OPAQUE"},
                                 {48, 0, 0x1004, Utf8(u"\u0628"), "DejaVu Sans", "OPAQUE"},
                             }));
    }
    EXPECT_EQ(render.CalcGlyphStringSize(glyphs, 3, 1), CSize(58, 22));
    EXPECT_EQ(render.CalcGlyphStringSize(glyphs, 3, 0), CSize(50, 22));
}

TEST_F(UniRenderTest, FontLimitsAndFailures) {
    CUniRender fonts;
    for (int i = 0; i < 16; ++i)
        fonts.AddFont(i % 2 ? "arial" : "DejaVu Sans");
    struct Case {
        const char* face;
        const char* message;
    } cases[] = {
        {"Arial", "[UniRender] Too many fonts added to object"},
    };
    for (const Case& c : cases) {
        try {
            fonts.AddFont(c.face);
            ADD_FAILURE();
        } catch (CChainedException* e) {
            EXPECT_STREQ(e->GetMessage(), c.message);
            EXPECT_EQ(e->GetInnerException(), nullptr);
            e->Delete();
        }
    }
    EXPECT_EQ(fonts.GetFontCount(), 16);

    CUniRender one;
    try {
        one.AddFont("Tahoma");
        ADD_FAILURE();
    } catch (CChainedException* e) {
        EXPECT_STREQ(e->GetMessage(),
                     "[UniRender] Font \"Tahoma\" is not supported on this machine.");
        e->Delete();
    }
    EXPECT_EQ(one.GetFontCount(), 0);

    one.AddFont("Arial");
    one.AddFont("DejaVu Sans");
    one.Create(16, 0, 0, 0);
    EXPECT_EQ(one.GetHeight(), 16);
    FailNextGdiCreation(GdiCreation::Font, 8);
    try {
        one.Create(30, 1, 0, 0);
        ADD_FAILURE();
    } catch (CChainedException* e) {
        EXPECT_STREQ(e->GetMessage(), "[UniRender] CreateFont() call failed.");
        EXPECT_NE(e->GetInnerException(), nullptr);
        e->Delete();
    }
    EXPECT_EQ(one.GetHeight(), 16); // the height as it was

    one.Create(24, 0, 0, 0);
    FailNextGdiCreation(GdiCreation::CompatibleDC, 8);
    try {
        one.GetHeight();
        ADD_FAILURE();
    } catch (CChainedException* e) {
        EXPECT_STREQ(e->GetMessage(), "Create Compatible DC call failed.");
        EXPECT_NE(e->GetInnerException(), nullptr);
        e->Delete();
    }
    EXPECT_EQ(one.GetHeight(), 24);
    one.Reset();
    one.Create(24, 0, 0, 0);
    EXPECT_EQ(one.GetHeight(), 0);
}

TEST_F(UniRenderTest, HeightsAndTheContextsFont) {
    CFont own;
    ASSERT_TRUE(own.CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial"));
    CFont* before = dc.SelectObject(&own);
    Build({"Arial"}, 16);
    render.DetachDC();
    EXPECT_TRUE(GetDrawingLog(dc).empty()); // nothing selected, nothing put back
    render.AttachDC(dc);
    EXPECT_EQ(render.CalcGlyphStringSize(u"abc", -1, 0), CSize(24, 18));
    render.DrawLogicalString(0, 0, ETO_CLIPPED, clip, u"abc", 3, 0);
    render.DetachDC();
    std::vector<std::string> log = GetDrawingLog(dc);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "SelectObject font(\"Arial\",16,400,0,0)"); // selected once
    EXPECT_EQ(log.back(), "SelectObject font(\"Arial\",12,400,0,0)");
    EXPECT_EQ(dc.SelectObject(before), &own);

    CFontDescriptor larger;
    larger.SetSize(30);
    larger.AddFont("Arial");
    EXPECT_EQ(render.GetHeight(), 16);
    render.CreateFromDescriptor(larger, 1, 0, 0);
    EXPECT_EQ(render.GetHeight(), 30);
}

TEST_F(UniRenderTest, ComplexLanguageHandlingLeavesTheTextAlone) {
    Build({"DejaVu Sans"});
    manager->SetWindowsComplexLanguageHandling(1);
    const std::u16string text = kAlefBetGimel + u" 1\u0628";
    render.DrawLogicalString(0, 0, ETO_CLIPPED, clip, text.c_str(), -1, 0);
    EXPECT_EQ(Outputs(), (std::vector<Output>{{0, 0, 4, Utf8(text), "DejaVu Sans", "OPAQUE"}}));
    manager->SetWindowsComplexLanguageHandling(0);
}

TEST_F(UniRenderTest, ComplexLanguageHandlingPlacesTheFacesRunsInDisplayOrder) {
    Build({"Arial", "DejaVu Sans"}); // Hebrew and Latin in the first, Arabic in the second
    manager->SetWindowsComplexLanguageHandling(1);
    const std::u16string hebrew = u"\u05D0\u05D1";
    const std::u16string arabic = u"\u062C\u062F";
    struct Case {
        std::u16string logical;
        std::vector<Output> drawn; // each run's text as typed: the platform orders within it
    } cases[] = {
        // Right-to-left pieces go out in reading order, the spaces at their ends on their
        // own: handed over with them, the platform would draw those on the wrong side.
        {hebrew + u" " + arabic,
         {{0, 0, 6, Utf8(arabic), "DejaVu Sans", "OPAQUE"},
          {20, 0, 4, " ", "Arial", "OPAQUE"},
          {30, 0, 4, Utf8(hebrew), "Arial", "OPAQUE"}}},
        {arabic + u" " + hebrew + u" " + arabic,
         {{0, 0, 6, Utf8(arabic), "DejaVu Sans", "OPAQUE"},
          {20, 0, 4, " ", "Arial", "OPAQUE"},
          {30, 0, 4, Utf8(hebrew), "Arial", "OPAQUE"},
          {50, 0, 4, " ", "Arial", "OPAQUE"},
          {60, 0, 4, Utf8(arabic), "DejaVu Sans", "OPAQUE"}}},
        {u"ab " + arabic,
         {{0, 0, 6, "ab ", "Arial", "OPAQUE"}, {30, 0, 4, Utf8(arabic), "DejaVu Sans", "OPAQUE"}}},
        // A mark stays with its letter: one the table makes left to right after the last
        // Hebrew letter, and one of the other face's script.
        {u"ab " + hebrew + u"\u0301 " + arabic,
         {{0, 0, 6, "ab ", "Arial", "OPAQUE"},
          {30, 0, 4, Utf8(hebrew + u"\u0301"), "Arial", "OPAQUE"},
          {50, 0, 4, " ", "Arial", "OPAQUE"},
          {60, 0, 4, Utf8(arabic), "DejaVu Sans", "OPAQUE"}}},
        {u"ab " + hebrew + u"\u064E x",
         {{0, 0, 6, "ab ", "Arial", "OPAQUE"},
          {30, 0, 4, Utf8(hebrew + u"\u064E"), "Arial", "OPAQUE"},
          {50, 0, 4, " x", "Arial", "OPAQUE"}}},
    };
    for (const Case& c : cases) {
        render.DrawLogicalString(0, 0, ETO_CLIPPED | ETO_OPAQUE, clip, c.logical.c_str(), -1, 0);
        EXPECT_EQ(Outputs(), c.drawn) << Utf8(c.logical);
    }
    manager->SetWindowsComplexLanguageHandling(0);
}

const std::u16string kMarhaba = u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0643\u0645";
const std::u16string kSalam = u"\u0633\u0644\u0627\u0645";
const std::u16string kNamaste = u"\u0928\u092E\u0938\u094D\u0924\u0947";

// A right-to-left line with left-to-right text of other faces: every face's piece holds
// letters of one direction, and the pieces stand in the line's display order.
TEST_F(UniRenderTest, ComplexLanguageHandlingKeepsEachPieceOneDirection) {
    Build({"Noto Sans Arabic", "DejaVu Sans", "Lohit Devanagari"}); // Latin in the first
    manager->SetWindowsComplexLanguageHandling(1);
    const std::u16string shalom = u"\u05E9\u05DC\u05D5\u05DD";
    const std::u16string olam = u"\u05E2\u05D5\u05DC\u05DD";
    struct Case {
        std::u16string logical;
        std::vector<Output> drawn;
    } cases[] = {
        {kMarhaba + u" hello " + kNamaste + u" " + kSalam,
         {{0, 0, 6, Utf8(kSalam), "Noto Sans Arabic", "OPAQUE"},
          {40, 0, 4, " ", "Noto Sans Arabic", "OPAQUE"},
          {50, 0, 4, "hello ", "Noto Sans Arabic", "OPAQUE"},
          {110, 0, 4, Utf8(kNamaste), "Lohit Devanagari", "OPAQUE"}, // two marks of no width
          {150, 0, 4, " ", "Noto Sans Arabic", "OPAQUE"},
          {160, 0, 4, Utf8(kMarhaba), "Noto Sans Arabic", "OPAQUE"}}},
        {shalom + u" " + kNamaste + u" " + olam,
         {{0, 0, 6, Utf8(olam), "DejaVu Sans", "OPAQUE"},
          {40, 0, 4, " ", "Noto Sans Arabic", "OPAQUE"},
          {50, 0, 4, Utf8(kNamaste), "Lohit Devanagari", "OPAQUE"},
          {90, 0, 4, " ", "Noto Sans Arabic", "OPAQUE"},
          {100, 0, 4, Utf8(shalom), "DejaVu Sans", "OPAQUE"}}},
    };
    for (const Case& c : cases) {
        render.DrawLogicalString(0, 0, ETO_CLIPPED | ETO_OPAQUE, clip, c.logical.c_str(), -1, 0);
        EXPECT_EQ(Outputs(), c.drawn) << Utf8(c.logical);
    }
    manager->SetWindowsComplexLanguageHandling(0);
}

// Stretches of inked columns (gaps of 3 or more blank columns between them) on a white
// canvas, left to right, with their first and last inked rows.
struct Ink {
    int left;
    int right;
    int top;
    int bottom;
};

std::vector<Ink> InkStretches(const RasterCanvas& canvas) {
    const std::vector<DWORD> pixels = canvas.Pixels();
    std::vector<Ink> stretches;
    for (int x = 0; x < canvas.Width(); ++x)
        for (int y = 0; y < canvas.Height(); ++y) {
            if (pixels[static_cast<size_t>(y * canvas.Width() + x)] == 0xFFFFFFu)
                continue;
            if (stretches.empty() || x - stretches.back().right > 3)
                stretches.push_back(Ink{x, x, y, y});
            Ink& ink = stretches.back();
            ink.right = x;
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    return stretches;
}

// A renderer of the faces on a raster canvas, drawing without a background.
struct RasterLine {
    RasterLine(std::initializer_list<const char*> faces, int size, int width = 500, int height = 80)
        : canvas(width, height) {
        SetBkMode(canvas.Handle(), TRANSPARENT);
        font.SetSize(size);
        for (const char* face : faces)
            font.AddFont(face);
        render.CreateFromDescriptor(font, 0, 0, 0);
        render.AttachDC(canvas.Handle());
    }
    ~RasterLine() { render.DetachDC(); }
    void Draw(int x, const std::u16string& text) {
        render.DrawLogicalString(x, 4, ETO_CLIPPED, Clip(), text.c_str(),
                                 static_cast<int>(text.size()), 0);
    }
    CRect Clip() const { return CRect(0, 0, canvas.Width(), canvas.Height()); }

    RasterCanvas canvas;
    CFontDescriptor font;
    CUniRender render;
};

// The raster line looks as its pieces of one face each, drawn one after the other in the
// order they are shown.
TEST_F(UniRenderTest, ComplexLanguageHandlingDrawsTheLinesPiecesInDisplayOrder) {
    manager->SetWindowsComplexLanguageHandling(1);
    const std::initializer_list<const char*> faces = {"Noto Sans Arabic", "DejaVu Sans",
                                                      "Lohit Devanagari"};
    const std::u16string whole = kMarhaba + u" hello " + kNamaste + u" " + kSalam;
    RasterLine line(faces, 24);
    line.Draw(2, whole);
    RasterLine pieces(faces, 24);
    int x = 2;
    for (const std::u16string& piece :
         {kSalam, std::u16string(u" hello "), kNamaste, std::u16string(u" "), kMarhaba}) {
        pieces.Draw(x, piece);
        x += pieces.render.CalcLogicalStringSize(piece.c_str(), -1, 0).cx;
    }
    EXPECT_GE(InkStretches(line.canvas).size(), 4u);
    EXPECT_TRUE(line.canvas.Pixels() == pieces.canvas.Pixels());
    // Measured as drawn.
    EXPECT_EQ(line.render.CalcLogicalStringSize(whole.c_str(), -1, 0).cx, x - 2);
    manager->SetWindowsComplexLanguageHandling(0);
}

// Latin letters of one face and Arabic letters of another, whose ascents differ: both on
// one baseline, within the line's height, in both ways of laying text out.
TEST_F(UniRenderTest, FacesOfOneLineShareOneBaseline) {
    const std::u16string text = u"xxxx \u0627 \u0627 xxxx";
    const std::initializer_list<const char*> faces = {"Arial", "Noto Sans Arabic"};
    constexpr int kSize = 40;
    for (int complex : {0, 1}) {
        SCOPED_TRACE(complex);
        manager->SetWindowsComplexLanguageHandling(complex);
        RasterLine line(faces, kSize);
        line.Draw(2, text);
        int ascent = 0;
        int descent = 0;
        for (const char* face : faces) {
            CFont font;
            ASSERT_TRUE(font.CreateFont(kSize, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, face));
            CFont* before = line.canvas.Dc().SelectObject(&font);
            TEXTMETRICA metrics{};
            ASSERT_TRUE(GetTextMetricsA(line.canvas.Handle(), &metrics));
            line.canvas.Dc().SelectObject(before);
            ascent = std::max(ascent, static_cast<int>(metrics.tmAscent));
            descent = std::max(descent, static_cast<int>(metrics.tmDescent));
        }
        ASSERT_NE(ascent + descent, kSize); // the faces' ascents differ
        EXPECT_EQ(line.render.CalcLogicalStringSize(text.c_str(), -1, 0).cy, ascent + descent + 2);
        const std::vector<Ink> ink = InkStretches(line.canvas);
        ASSERT_EQ(ink.size(), 4u);
        for (const Ink& word : ink) {
            EXPECT_NEAR(word.bottom, ink.front().bottom, 1) << word.left;
            EXPECT_GE(word.top, 4);
            EXPECT_LT(word.bottom, 4 + ascent + descent);
        }
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 800, 600}); // GetHeight's context
        EXPECT_EQ(line.render.GetHeight(), ascent + descent);
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 800, 600});
    }
    manager->SetWindowsComplexLanguageHandling(0);
}

// Characters shown as nothing draw nothing and take no room where the shaped glyphs go out
// one by one: the word with a non-joiner looks as its glyphs without it.
TEST_F(UniRenderTest, NonJoinerIsShownAsNothing) {
    const std::u16string words[] = {
        u"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645",
        u"\u06A9\u062A\u0627\u0628\u200C\u0647\u0627",
    };
    for (const std::u16string& word : words) {
        SCOPED_TRACE(Utf8(word));
        BidiReordering reordering;
        BidiReorder(word.c_str(), static_cast<int>(word.size()), reordering);
        reordering.text.push_back(0);
        StringW glyphs;
        manager->ConvertToGlyphs(reordering.text.data(), static_cast<int>(word.size()), glyphs);
        std::u16string without(static_cast<const WCHAR*>(glyphs),
                               static_cast<size_t>(glyphs.GetLength()));
        ASSERT_EQ(std::erase(without, u'\u200C'), 1u);

        RasterLine line({"Noto Sans Arabic"}, 30, 200, 60);
        line.Draw(4, word);
        RasterLine expected({"Noto Sans Arabic"}, 30, 200, 60);
        CArray<int, int> classes;
        expected.render.DrawGlyphString(4, 4, ETO_CLIPPED, expected.Clip(), without.c_str(),
                                        classes, static_cast<int>(without.size()), 0);
        EXPECT_FALSE(InkStretches(line.canvas).empty());
        EXPECT_TRUE(line.canvas.Pixels() == expected.canvas.Pixels());
        EXPECT_EQ(line.render.CalcLogicalStringSize(word.c_str(), -1, 0).cx,
                  expected.render.CalcGlyphStringSize(without.c_str(), -1, 0).cx);
    }
    // Alone, in every way of laying text out.
    const std::u16string nothing = u"\u200C\u200D\u200E\u00AD\uFEFF";
    struct Mode {
        int bidi;
        int complex;
    } modes[] = {{1, 0}, {0, 0}, {1, 1}};
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.bidi * 2 + mode.complex);
        manager->SetBIDIEnabled(mode.bidi);
        manager->SetWindowsComplexLanguageHandling(mode.complex);
        RasterLine line({"Noto Sans Arabic", "DejaVu Sans"}, 30, 200, 60);
        line.Draw(4, nothing);
        EXPECT_TRUE(InkStretches(line.canvas).empty());
        EXPECT_EQ(line.render.CalcLogicalStringSize(nothing.c_str(), -1, 0).cx, 0);
    }
    manager->SetWindowsComplexLanguageHandling(0);
}

// A character past U+FFFF is one character at any level: drawn whole by one output, in its
// units' order, and measured as the platform measures it alone. A surrogate without its
// partner stays a character of its own.
TEST_F(UniRenderTest, CharactersPastTheFirstPlaneAreOneCharacter) {
    Build({"DejaVu Sans"}); // advance 10 a code point
    const std::u16string grinning = u"\U0001F600";
    const std::u16string bold = u"\U0001D400";
    struct Case {
        std::u16string logical;
        std::vector<std::string> texts; // of the outputs, left to right
    } cases[] = {
        {grinning + u" word", {Utf8(grinning), " ", "word"}},
        {kAlefBetGimel + u" " + grinning, {Utf8(grinning), " ", Utf8(kAlefBetGimel)}},
        // A mathematical letter is left to right, as the Latin letter after it.
        {kAlefBetGimel + bold + u"x", {Utf8(bold), "x", Utf8(kAlefBetGimel)}},
        {u"a\xD83D b\xDE00", {"a", "\xEF\xBF\xBD", " ", "b", "\xEF\xBF\xBD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.logical));
        render.DrawLogicalString(10, 5, ETO_CLIPPED, clip, c.logical.c_str(), -1, 0);
        std::vector<std::string> texts;
        std::vector<int> xs;
        for (const Output& o : Outputs()) {
            texts.push_back(o.text);
            xs.push_back(o.x);
        }
        // Joined pieces may go out together: compare the text shown left to right.
        std::string shown;
        for (const std::string& text : texts)
            shown += text;
        std::string expected;
        for (const std::string& text : c.texts)
            expected += text;
        EXPECT_EQ(shown, expected);
        EXPECT_TRUE(std::is_sorted(xs.begin(), xs.end()));
        // One advance a code point.
        int points = 0;
        for (size_t i = 0; i < c.logical.size(); ++i)
            points += i == 0 || !(c.logical[i - 1] >= 0xD800 && c.logical[i - 1] < 0xDC00 &&
                                  c.logical[i] >= 0xDC00 && c.logical[i] < 0xE000);
        EXPECT_EQ(render.CalcLogicalStringSize(c.logical.c_str(), -1, 0).cx, points * 10);
    }
}

// What a reader takes for one character goes to one output whole, and a word of one script
// and direction in one output, so that the platform can seat a keycap on its digit and join
// letters past U+FFFF (Adlam). Default ignorables (the emoji selector, the joiner) are
// dropped as anywhere else.
TEST_F(UniRenderTest, ClustersAndWordsPastTheFirstPlaneGoOutWhole) {
    manager->SetBIDIEnabled(1);
    Build({"DejaVu Sans"});
    const std::u16string adlam = u"\U0001E900\U0001E901\U0001E902";
    struct Case {
        std::u16string logical;
        std::vector<std::u16string> whole; // each within one output
    } cases[] = {
        {u"1\uFE0F\u20E3 2\uFE0F\u20E3 #\uFE0F\u20E3, hearts",
         {u"1\u20E3", u"2\u20E3", u"#\u20E3"}},
        {u"x " + adlam + u" y", {adlam}},
        {u"ok \U0001F44D\U0001F3FD", {u"\U0001F44D\U0001F3FD"}},
        {u"\U0001F468\u200D\U0001F469\u200D\U0001F467 a", {u"\U0001F468\U0001F469\U0001F467"}},
        {kAlefBetGimel + u" e\u0301\u20DD", {u"e\u0301\u20DD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.logical));
        for (UINT options : {UINT(ETO_CLIPPED), UINT(ETO_CLIPPED | ETO_OPAQUE)}) {
            render.DrawLogicalString(10, 5, options, clip, c.logical.c_str(), -1, 0);
            const std::vector<Output> outputs = Outputs();
            for (const std::u16string& whole : c.whole) {
                const bool found =
                    std::any_of(outputs.begin(), outputs.end(), [&](const Output& o) {
                        return o.text.find(Utf8(whole)) != std::string::npos;
                    });
                std::string all;
                for (const Output& o : outputs)
                    all += "[" + o.text + "]";
                EXPECT_TRUE(found) << Utf8(whole) << " in " << all;
            }
        }
    }
}

// On the raster back end, bidirectional support draws what the platform draws when it gets
// the line in one call, as it does with that support off: a keycap from another face sits
// on its digit and an Adlam word joins.
TEST_F(UniRenderTest, KeycapsSitOnTheirDigitsAndAdlamJoins) {
    MoreFonts more({"/usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf",
                    "/usr/share/fonts/truetype/noto/NotoSansAdlam-Regular.ttf"});
    for (const std::u16string& text :
         {std::u16string(u"1\u20E3 2\u20E3 #\u20E3, hearts"),
          std::u16string(u"\U0001E922\U0001E923\U0001E924\U0001E925")}) {
        SCOPED_TRACE(Utf8(text));
        std::vector<DWORD> drawn[2];
        for (int bidi : {0, 1}) {
            manager->SetBIDIEnabled(bidi);
            RasterLine line({"Arial"}, 28);
            line.Draw(4, text);
            EXPECT_FALSE(InkStretches(line.canvas).empty());
            drawn[bidi] = line.canvas.Pixels();
        }
        EXPECT_TRUE(drawn[0] == drawn[1]);
    }
}

// A mark another face holds measures as it is drawn, on its base: a keycap on its digit or
// on an Arabic letter, enclosing circles after a joiner on the space before it. The line
// ends within its measured width, and its words drawn one after the other, each at the
// measured width of those before it, measure as the line and look as it drawn whole (but
// for Arabic words, which the platform orders among themselves when it gets them together).
TEST_F(UniRenderTest, MarksFromAnotherFaceMeasureAsTheyAreDrawn) {
    MoreFonts more = MoreMarkFaces();
    struct Line {
        std::vector<std::u16string> words;
        bool ordered; // by the platform when drawn whole
    } lines[] = {
        {{u"1\uFE0F\u20E3 ", u"2\uFE0F\u20E3 ", u"#\uFE0F\u20E3, ", u"hearts"}, false},
        {{u"x", u" \u200D" + std::u16string(7, u'\u20DD'), u"\u6587 ", u"x"}, false},
        {{u"\u0627\u20E3 ", u"\u0627\u064B\u20E3\u20E3( ", u"\u0628\u20E3"}, true},
    };
    // The first face holds the digits and the Arabic letters but not the marks.
    const std::initializer_list<const char*> faces = {"Noto Sans Arabic", "DejaVu Sans"};
    for (const Line& l : lines)
        for (int bidi : {0, 1}) {
            std::u16string whole;
            for (const std::u16string& word : l.words)
                whole += word;
            SCOPED_TRACE(Utf8(whole) + " " + std::to_string(bidi));
            manager->SetBIDIEnabled(bidi);
            RasterLine line(faces, 28);
            line.Draw(4, whole);
            const int measured = line.render.CalcLogicalStringSize(whole.c_str(), -1, 0).cx;
            const std::vector<Ink> ink = InkStretches(line.canvas);
            ASSERT_FALSE(ink.empty());
            EXPECT_GE(ink.front().left, 4);
            EXPECT_LT(ink.back().right, 4 + measured);
            EXPECT_GT(ink.back().right, 4 + measured - 28);
            RasterLine pieces(faces, 28);
            int x = 4;
            for (const std::u16string& word : l.words) {
                pieces.Draw(x, word);
                x += pieces.render.CalcLogicalStringSize(word.c_str(), -1, 0).cx;
            }
            EXPECT_EQ(x - 4, measured);
            if (!l.ordered) {
                EXPECT_TRUE(line.canvas.Pixels() == pieces.canvas.Pixels());
            }
        }
}

// On a right-to-left level a keycap, a Hebrew letter with a mark another face holds and
// joined emoji stay whole: the line looks as its characters drawn one by one in display order,
// each at the measured width of those before it, and measures as they do.
TEST_F(UniRenderTest, ClustersOnARightToLeftLevelAreDrawnWhole) {
    MoreFonts more({"/usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf"});
    manager->SetBIDIEnabled(1);
    // In display order; the line holds them the other way round.
    const std::u16string shown[] = {u"\u05D2",
                                    u" ",
                                    u"\U0001F468\u200D\U0001F469",
                                    u" ",
                                    u"\u05D1\u20E3",
                                    u" ",
                                    u"#\uFE0F\u20E3",
                                    u" ",
                                    u"\u05D0"};
    std::u16string whole;
    for (const std::u16string& character : shown)
        whole = character + whole;
    const std::initializer_list<const char*> faces = {"Arial"};
    RasterLine line(faces, 28);
    line.Draw(4, whole);
    RasterLine apart(faces, 28);
    int x = 4;
    for (const std::u16string& character : shown) {
        apart.Draw(x, character);
        x += apart.render.CalcLogicalStringSize(character.c_str(), -1, 0).cx;
    }
    EXPECT_EQ(line.render.CalcLogicalStringSize(whole.c_str(), -1, 0).cx, x - 4);
    EXPECT_TRUE(line.canvas.Pixels() == apart.canvas.Pixels());
    manager->SetBIDIEnabled(0);
}

// Measuring asks where the clusters are only where a unit of another face may end a run: a
// text whose units one face holds is measured without reading them, a keycap whose mark
// another face holds is read (the ordering, which reads the text's clusters where a level
// changes next to a mark, is off).
TEST_F(UniRenderTest, MeasuringReadsClustersOnlyWhereTheFaceChanges) {
    MoreFonts more({"/usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf"});
    manager->SetBIDIEnabled(0);
    RasterLine line({"Noto Sans Arabic", "DejaVu Sans"}, 28);
    struct Case {
        std::u16string text;
        bool read;
    } cases[] = {
        {u"plain words", false},
        {u"\u0628\u064A\u062A \u0628\u064A\u062A", false},
        {u"1\uFE0F\u20E3 hearts", true},
    };
    for (const Case& c : cases) {
        const long long before = CClusterBounds::GetUnitsRead();
        EXPECT_GT(line.render.CalcLogicalStringSize(c.text.c_str(), -1, 0).cx, 0);
        EXPECT_EQ(CClusterBounds::GetUnitsRead() - before,
                  c.read ? static_cast<long long>(c.text.size()) : 0)
            << Utf8(c.text);
    }
}

// Under the platform's complex-language handling, where the pieces of several faces go out
// in display order and right-to-left ones in reading order, too: Hebrew takes the second
// face, Arabic and the emoji the first.
TEST_F(UniRenderTest, CharactersPastTheFirstPlaneAreWholeUnderComplexLanguageHandling) {
    manager->SetWindowsComplexLanguageHandling(1);
    Build({"Noto Sans Arabic", "DejaVu Sans"});
    const std::u16string grin = u"\U0001F600";
    for (const std::u16string& text :
         {u"\u05D0 \u0627" + grin + u"\u0628", u"abc \u0627" + grin + u"\u0628 \u05D0",
          grin + u" \u05D0 abc"}) {
        SCOPED_TRACE(Utf8(text));
        render.DrawLogicalString(10, 5, ETO_CLIPPED, clip, text.c_str(), -1, 0);
        std::string shown;
        for (const Output& o : Outputs())
            shown += o.text;
        EXPECT_EQ(shown.find("\xEF\xBF\xBD"), std::string::npos) << shown;
        EXPECT_NE(shown.find(Utf8(grin)), std::string::npos) << shown;
    }
    manager->SetWindowsComplexLanguageHandling(0);
}

// On the raster back end the glyph text of a character past U+FFFF measures and draws
// the same at levels 0 and 1: its own glyph, as wide as the platform makes it alone.
TEST_F(UniRenderTest, CharactersPastTheFirstPlaneMeasureAlikeAtEveryLevel) {
    for (const std::u16string text : {u"\U0001D400", u"\U0001F600", u"\U0001F468"}) {
        SCOPED_TRACE(Utf8(text));
        std::vector<DWORD> drawn[2];
        int widths[2] = {0, 0};
        for (int level : {0, 1}) {
            BidiReordering reordering;
            BidiReorder(text.c_str(), static_cast<int>(text.size()), reordering, level);
            reordering.text.push_back(0);
            EXPECT_EQ(std::u16string(reordering.text.data()), text);
            StringW glyphs;
            manager->ConvertToGlyphs(reordering.text.data(), static_cast<int>(text.size()), glyphs);
            RasterLine line({"DejaVu Sans"}, 36, 100, 60);
            widths[level] = line.render.CalcGlyphStringSize(glyphs, glyphs.GetLength(), 0).cx;
            CArray<int, int> classes;
            line.render.DrawGlyphString(4, 4, ETO_CLIPPED, line.Clip(), glyphs, classes,
                                        glyphs.GetLength(), 0);
            drawn[level] = line.canvas.Pixels();
            SIZE alone{};
            CFont font;
            ASSERT_TRUE(
                font.CreateFont(36, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans"));
            CFont* before = line.canvas.Dc().SelectObject(&font);
            GetTextExtentPoint32W(line.canvas.Handle(), text.c_str(), 2, &alone);
            line.canvas.Dc().SelectObject(before);
            EXPECT_EQ(widths[level], alone.cx) << level;
            EXPECT_FALSE(InkStretches(line.canvas).empty());
        }
        EXPECT_EQ(widths[0], widths[1]);
        EXPECT_TRUE(drawn[0] == drawn[1]);
    }
}

} // namespace
