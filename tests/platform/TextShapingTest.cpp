// Long runs of marks and characters shown as nothing on the raster back end: the text is
// shaped in pieces there, which must not show in what it measures or draws.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/Dc.h"
#include "platform/HostSettings.h"
#include "platform/TextGlyphs.h"
#include "support/MoreFonts.h"
#include "support/TempFolder.h"

namespace {

// A raster context with a font of the face selected.
class Shaper {
public:
    Shaper(const char* face, int height) {
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 800, 600});
        EXPECT_TRUE(m_dc.CreateCompatibleDC(nullptr));
        EXPECT_TRUE(m_bitmap.CreateCompatibleBitmap(&m_dc, kWidth, kHeight));
        m_oldBitmap = m_dc.SelectObject(&m_bitmap);
        Clear();
        EXPECT_TRUE(m_font.Attach(
            CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face)));
        m_oldFont = m_dc.SelectObject(&m_font);
    }
    ~Shaper() {
        m_dc.SelectObject(m_oldFont);
        m_dc.SelectObject(m_oldBitmap);
    }

    int Width(const std::u16string& text) {
        return m_dc.GetTextExtent(text.c_str(), static_cast<int>(text.size())).cx;
    }
    std::vector<DrawnGlyph> Drawn(const std::u16string& text, int x = 2, UINT options = 0) {
        m_dc.ExtTextOut(x, 4, options, nullptr, text.c_str(), static_cast<UINT>(text.size()),
                        nullptr);
        return GetLastDrawnGlyphs(m_dc);
    }
    void Clear() {
        RECT all{0, 0, kWidth, kHeight};
        FillRect(m_dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    // 0x00RRGGBB, top row first.
    std::vector<DWORD> Pixels() {
        BITMAPINFO info{};
        info.bmiHeader = {40, kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        std::vector<DWORD> pixels(static_cast<size_t>(kWidth * kHeight));
        EXPECT_EQ(GetDIBits(m_dc, m_bitmap, 0, kHeight, pixels.data(), &info, DIB_RGB_COLORS),
                  kHeight);
        return pixels;
    }
    // Whether each column holds a pixel that is not white.
    std::vector<bool> InkedColumns() {
        const std::vector<DWORD> pixels = Pixels();
        std::vector<bool> inked(kWidth, false);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if ((pixels[static_cast<size_t>(y * kWidth + x)] & 0xFFFFFF) != 0xFFFFFF)
                    inked[static_cast<size_t>(x)] = true;
        return inked;
    }

    static constexpr int kWidth = 400;
    static constexpr int kHeight = 60;

private:
    CDC m_dc;
    CBitmap m_bitmap;
    CFont m_font;
    CBitmap* m_oldBitmap = nullptr;
    CFont* m_oldFont = nullptr;
};

std::u16string Repeated(const std::u16string& piece, size_t count) {
    std::u16string text;
    for (size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

// However many marks or characters shown as nothing stand between two letters, the letters
// join, form their ligature or keep their base as with one of them there: the marks take no
// room, and the first and last are shaped as one text would shape them.
TEST(TextShaping, LettersJoinAndCombineAcrossAnyRunOfMarks) {
    struct Case {
        const char* name;
        const char* face;
        std::u16string before;
        std::u16string mark;
        std::u16string after;
    } cases[] = {
        {"beh fathas beh", "DejaVu Sans", u"\u0628", u"\u064E", u"\u0628"},
        {"beh fathas beh (Noto)", "Noto Sans Arabic", u"\u0628", u"\u064E", u"\u0628"},
        {"lam fathas alef", "DejaVu Sans", u"\u0644", u"\u064E", u"\u0627"},
        {"lam fathas alef (Noto)", "Noto Naskh Arabic", u"\u0644", u"\u064E", u"\u0627"},
        {"beh selectors beh", "DejaVu Sans", u"\u0628", u"\uFE00", u"\u0628"},
        {"beh soft hyphens beh", "DejaVu Sans", u"\u0628", u"\u00AD", u"\u0628"},
        {"beh fathas and a joiner beh", "DejaVu Sans", u"\u0628", u"\u064E\u200D", u"\u0628"},
        // Nothing joins across the non-joiner, however far from the first letter it is.
        {"beh fathas non-joiner beh", "DejaVu Sans", u"\u0628", u"\u064E", u"\u200C\u0628"},
        {"ka u-signs", "Noto Sans Devanagari", u"\u0915", u"\u0941", u""},
        {"ka u-signs ka", "Noto Sans Devanagari", u"\u0915", u"\u0941", u"\u0915"},
    };
    for (const Case& c : cases)
        for (int height : {-20, 36}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(height));
            Shaper shaper(c.face, height);
            const int one = shaper.Width(c.before + c.mark + c.after);
            EXPECT_GT(one, 0);
            for (size_t count : {64, 65, 70, 129, 1000})
                EXPECT_EQ(shaper.Width(c.before + Repeated(c.mark, count) + c.after), one) << count;
        }
}

// A mark that far from its base draws as itself: no dotted circle stands in for a base
// where the text was cut, whatever the marks' own shaping shows nearer to it.
TEST(TextShaping, NoDottedCircleInALongRunOfMarks) {
    Shaper shaper("Noto Sans Devanagari", 30);
    const std::vector<DrawnGlyph> circle = shaper.Drawn(u"\u25CC");
    ASSERT_EQ(circle.size(), 1U);
    auto circles = [&](const std::vector<DrawnGlyph>& glyphs) {
        return std::count_if(glyphs.begin(), glyphs.end(), [&](const DrawnGlyph& glyph) {
            return glyph.file == circle[0].file && glyph.index == circle[0].index;
        });
    };
    for (const char16_t* mark : {u"\u0941", u"\u0902", u"\u093C"}) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(mark)));
        const std::vector<DrawnGlyph> near = shaper.Drawn(u"\u0915" + Repeated(mark, 64));
        const std::vector<DrawnGlyph> far = shaper.Drawn(u"\u0915" + Repeated(mark, 300));
        EXPECT_EQ(far.size(), near.size() + 236);
        EXPECT_EQ(circles(far), circles(near));
    }
}

// A text measured after a longer one it begins measures as its own shaping, also where it
// ends among marks shaped apart from the letters around them. The texts are past the
// length of those kept whole, so that the longer one's shaping answers where it may be cut.
TEST(TextShaping, ATextThatBeginsALongerOneMeasuresAsItsOwnShapingAmongLongRuns) {
    {
        Shaper shaper("DejaVu Sans", -20);
        const std::u16string text =
            std::u16string(1030, u'n') + u"\u0628" + Repeated(u"\u064E", 80) + u"\u0628\u0644" +
            Repeated(u"\u064E", 66) + u"\u0627 \u0915" + Repeated(u"\u0941", 70) +
            u"\u0915 \u05D0" + Repeated(u"\u05B7\u200B", 40) + u"\u05D1";
        std::vector<int> alone;
        for (size_t length = 1031; length < text.size(); ++length)
            alone.push_back(shaper.Width(text.substr(0, length)));
        shaper.Width(text);
        for (size_t length = 1031; length < text.size(); ++length)
            ASSERT_EQ(shaper.Width(text.substr(0, length)), alone[length - 1031]) << length;
    }
}

// A mark that only a linked face holds, on a letter of the font's own face: the linked
// face places it where its base ends, over what follows, unless the mark is seated on its
// base. It sits there, the base's box as wide as the mark's ink where that is wider, and
// the text measures what is drawn: shaped, and code point by code point.
TEST(TextShaping, AMarkFromAnotherFaceSitsOnItsBase) {
    // The keycap mark, from a face that lacks the letters and digits of the others.
    MoreFonts symbols({"/usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf"});
    struct Case {
        std::u16string text;
        std::vector<size_t> marks; // positions of marks that the font's own face lacks
        bool rightToLeft;          // shown from its end to its start
    } cases[] = {
        // Keycaps (the variation selector, too, comes from another face).
        {u"1\uFE0F\u20E3 2\uFE0F\u20E3 #\uFE0F\u20E3, hearts", {2, 6, 10}, false},
        {u"hearts 5\u20E3", {8}, false},
        {u"\u05D0\u20E3 \u05D1\uFE0F\u20E3", {1, 5}, true},
        // An arrow above, for a vector.
        {u"v\u20D7 + v\u20D7", {1, 5}, false},
    };
    for (const Case& c : cases)
        for (UINT options : {0u, static_cast<UINT>(ETO_IGNORELANGUAGE)}) {
            if (c.rightToLeft && options != 0)
                continue; // code point by code point, text is not reordered
            SCOPED_TRACE(testing::PrintToString(c.text) + " " + std::to_string(options));
            Shaper shaper("Arial", 28);
            const int left = 2;
            const std::vector<DrawnGlyph> glyphs = shaper.Drawn(c.text, left, options);
            // The marks do come from another face than the text's letters.
            std::set<std::string> faces;
            for (const DrawnGlyph& glyph : glyphs)
                faces.insert(glyph.file);
            ASSERT_GE(faces.size(), 2u);
            const std::vector<bool> inked = shaper.InkedColumns();
            auto at = [&](size_t length) { return left + shaper.Width(c.text.substr(0, length)); };
            const int right = at(c.text.size());
            // The columns of the characters [from, to).
            auto box = [&](size_t from, size_t to) {
                return c.rightToLeft
                           ? std::make_pair(left + right - at(to), left + right - at(from))
                           : std::make_pair(at(from), at(to));
            };
            // No ink outside the text's measured box, nor in the boxes of its spaces.
            for (int x = 0; x < Shaper::kWidth; ++x) {
                if (x < left || x >= right) {
                    ASSERT_FALSE(inked[static_cast<size_t>(x)]) << x;
                }
            }
            for (size_t i = 0; i < c.text.size(); ++i) {
                if (c.text[i] == u' ') {
                    for (int x = box(i, i + 1).first; x < box(i, i + 1).second; ++x)
                        ASSERT_FALSE(inked[static_cast<size_t>(x)]) << i << " " << x;
                }
            }
            // Each mark's ink stands over its base's box, from its start to its end.
            for (size_t mark : c.marks) {
                size_t base = mark - 1;
                while (c.text[base] == 0xFE0F)
                    --base;
                const auto [from, to] = box(base, mark + 1);
                int first = to;
                int last = from - 1;
                for (int x = from; x < to; ++x)
                    if (inked[static_cast<size_t>(x)]) {
                        first = std::min(first, x);
                        last = x;
                    }
                EXPECT_GE(last - first + 1, at(base + 1) - at(base)) << mark;
            }
            // Drawn word by word at the measured places, the text looks the same.
            const std::vector<DWORD> whole = shaper.Pixels();
            shaper.Clear();
            size_t start = 0;
            while (start < c.text.size()) {
                size_t end = c.text.find(u' ', start);
                end = end == start ? start + 1 : std::min(end, c.text.size());
                shaper.Drawn(c.text.substr(start, end - start), box(start, end).first, options);
                start = end;
            }
            EXPECT_TRUE(shaper.Pixels() == whole);
        }
}

// A joiner, or another character shown as nothing, has no glyph for a mark to sit on: a
// mark after it sits on the last character before it that has one, from whichever face,
// so the text measures and draws as it does without it. Enclosing marks from another face
// after a joiner after a space stand over the space, one over the other, not side by side.
TEST(TextShaping, MarksAfterACharacterShownAsNothingSitOnTheCharacterBeforeIt) {
    MoreFonts more = MoreMarkFaces();
    const std::u16string circles(7, u'\u20DD');
    const std::u16string texts[] = {
        u"x \u200D" + circles + u"\u6587 x",
        u"x\u200D\u20E3 y",
        u"1\u200D\u20E3\u200D\u20E3",
        u"\u05D0\u200D\u20E3 \u05D1\u200C\u20DD",
    };
    for (const std::u16string& text : texts) {
        SCOPED_TRACE(testing::PrintToString(text));
        std::u16string without = text;
        std::erase_if(without, [](char16_t c) { return c == 0x200C || c == 0x200D; });
        Shaper shaper("Arial", 28);
        shaper.Drawn(text);
        const std::vector<DWORD> pixels = shaper.Pixels();
        const std::vector<bool> inked = shaper.InkedColumns();
        const int width = shaper.Width(text);
        EXPECT_EQ(width, shaper.Width(without));
        for (int x = 2 + width; x < Shaper::kWidth; ++x)
            ASSERT_FALSE(inked[static_cast<size_t>(x)]) << x;
        shaper.Clear();
        shaper.Drawn(without);
        EXPECT_TRUE(shaper.Pixels() == pixels);
    }
}

} // namespace
