#include "tavrel/UniRender.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/Dc.h"
#include "platform/HostSettings.h"
#include "support/RegistryFolder.h"
#include "tavrel/ChainedException.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/UnicodeManager.h"
#include "support/UnicodeManager.h"

namespace {

std::string Utf8(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | c >> 12);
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
        {kAlefBetGimel + u" 123",
         {{10, 5, 4, "123", "DejaVu Sans", "OPAQUE"},
          {40, 5, 4, " ", "DejaVu Sans", "OPAQUE"},
          {50, 5, 4, Utf8(kAlefBetGimel), "DejaVu Sans", "OPAQUE"}}},
        {u"123 " + kAlefBetGimel,
         {{10, 5, 4, Utf8(kAlefBetGimel), "DejaVu Sans", "OPAQUE"},
          {40, 5, 4, " ", "DejaVu Sans", "OPAQUE"},
          {50, 5, 4, "123", "DejaVu Sans", "OPAQUE"}}},
        // Only letters, digits and spaces from left to right: as typed.
        {u"ab 12",
         {{10, 5, 4, "ab", "DejaVu Sans", "OPAQUE"},
          {30, 5, 4, " ", "DejaVu Sans", "OPAQUE"},
          {40, 5, 4, "12", "DejaVu Sans", "OPAQUE"}}},
    };
    for (const Case& c : cases) {
        render.DrawLogicalString(10, 5, ETO_CLIPPED, clip, c.logical.c_str(), -1, 0);
        EXPECT_EQ(Outputs(), c.drawn) << Utf8(c.logical);
        EXPECT_EQ(render.CalcLogicalStringSize(c.logical.c_str(), -1, 0),
                  CSize(static_cast<int>(c.logical.size()) * 10, 22));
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

TEST_F(UniRenderTest, EmptyTextFillsOnlyWhenAsked) {
    Build({"Arial"});
    CArray<int, int> none;
    render.DrawGlyphString(3, 4, ETO_CLIPPED | ETO_OPAQUE, clip, u"", none, 0, 0);
    EXPECT_EQ(Outputs(), (std::vector<Output>{{3, 4, 6, "", "System", "OPAQUE"}}));
    render.DrawGlyphString(3, 4, ETO_CLIPPED, clip, u"", none, 0, 0);
    render.DrawLogicalString(3, 4, ETO_CLIPPED, clip, u"", -1, 0);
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
        {hebrew + u" " + arabic,
         {{0, 0, 6, Utf8(arabic), "DejaVu Sans", "OPAQUE"},
          {20, 0, 4, Utf8(hebrew + u" "), "Arial", "OPAQUE"}}},
        {arabic + u" " + hebrew + u" " + arabic,
         {{0, 0, 6, Utf8(arabic), "DejaVu Sans", "OPAQUE"},
          {20, 0, 4, Utf8(u" " + hebrew + u" "), "Arial", "OPAQUE"},
          {60, 0, 4, Utf8(arabic), "DejaVu Sans", "OPAQUE"}}},
        {u"ab " + arabic,
         {{0, 0, 6, "ab ", "Arial", "OPAQUE"}, {30, 0, 4, Utf8(arabic), "DejaVu Sans", "OPAQUE"}}},
    };
    for (const Case& c : cases) {
        render.DrawLogicalString(0, 0, ETO_CLIPPED | ETO_OPAQUE, clip, c.logical.c_str(), -1, 0);
        EXPECT_EQ(Outputs(), c.drawn) << Utf8(c.logical);
    }
    manager->SetWindowsComplexLanguageHandling(0);
}

} // namespace
