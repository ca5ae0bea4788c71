// Long runs of marks and characters shown as nothing on the raster back end: the text is
// shaped in pieces there, which must not show in what it measures or draws.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Dc.h"
#include "platform/HostSettings.h"
#include "platform/TextGlyphs.h"

namespace {

// A raster context with a font of the face selected.
class Shaper {
public:
    Shaper(const char* face, int height) {
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 800, 600});
        EXPECT_TRUE(m_dc.CreateCompatibleDC(nullptr));
        EXPECT_TRUE(m_bitmap.CreateCompatibleBitmap(&m_dc, 400, 60));
        m_oldBitmap = m_dc.SelectObject(&m_bitmap);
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
    std::vector<DrawnGlyph> Drawn(const std::u16string& text) {
        m_dc.ExtTextOut(2, 4, 0, nullptr, text.c_str(), static_cast<UINT>(text.size()), nullptr);
        return GetLastDrawnGlyphs(m_dc);
    }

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

} // namespace
