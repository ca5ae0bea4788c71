// The raster back end: real faces and real pixels.

#include <cairo.h>
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/Dc.h"
#include "platform/HostSettings.h"
#include "platform/LastError.h"
#include "platform/Resources.h"
#include "platform/TextGlyphs.h"
#include "support/TempFolder.h"

extern const RESOURCE_MODULE_DATA g_test_bitmapsResources;

namespace {

constexpr DWORD kWhite = 0xFFFFFF;

LPCSTR Id(UINT id) {
    return reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(id));
}

// A raster context drawing into a white bitmap of its own.
class Canvas {
public:
    Canvas(int width, int height) : m_width(width), m_height(height) {
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 800, 600});
        EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
        EXPECT_TRUE(bitmap.CreateCompatibleBitmap(&dc, width, height));
        m_old = dc.SelectObject(&bitmap);
        RECT all{0, 0, width, height};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~Canvas() { dc.SelectObject(m_old); }

    // 0x00RRGGBB, top row first.
    std::vector<DWORD> Pixels() {
        BITMAPINFO info{};
        info.bmiHeader = {40, m_width, -m_height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        std::vector<DWORD> pixels(static_cast<size_t>(m_width * m_height));
        EXPECT_EQ(GetDIBits(dc, bitmap, 0, m_height, pixels.data(), &info, DIB_RGB_COLORS),
                  m_height);
        return pixels;
    }
    DWORD At(int x, int y) { return Pixels()[static_cast<size_t>(y * m_width + x)]; }

    // The box holding every pixel that is not white, as (left, top, right, bottom); all
    // zero when there is none.
    RECT Ink() {
        auto pixels = Pixels();
        RECT box{m_width, m_height, 0, 0};
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                if (pixels[static_cast<size_t>(y * m_width + x)] != kWhite) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box.right ? box : RECT{0, 0, 0, 0};
    }

    CDC dc;
    CBitmap bitmap;

private:
    int m_width;
    int m_height;
    CBitmap* m_old = nullptr;
};

HFONT Font(int height, const char* face, BOOL underline = FALSE) {
    return CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, underline, 0, ANSI_CHARSET, 0, 0, 0, 0, face);
}

TEST(DcRaster, HeightsGiveTheTextHeightOrTheEm) {
    Canvas canvas(200, 100);
    for (const char* face : {"Liberation Sans", "DejaVu Sans"}) {
        for (int height : {16, 20, 64, -20}) {
            CFont font;
            ASSERT_TRUE(font.Attach(Font(height, face)));
            CFont* old = canvas.dc.SelectObject(&font);
            TEXTMETRIC tm{};
            ASSERT_TRUE(canvas.dc.GetTextMetrics(&tm));
            if (height > 0)
                EXPECT_EQ(tm.tmHeight, height) << face;
            else
                EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -height) << face;
            EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight) << face << " " << height;
            EXPECT_EQ(canvas.dc.GetTextExtent("", 0), CSize(0, tm.tmHeight));
            canvas.dc.SelectObject(old);
        }
    }
    // Ink stays inside the cell: a capital's top and bottom are inside it.
    CFont font;
    ASSERT_TRUE(font.Attach(Font(64, "Liberation Sans")));
    CFont* old = canvas.dc.SelectObject(&font);
    canvas.dc.SetBkMode(TRANSPARENT);
    canvas.dc.ExtTextOut(10, 20, 0, nullptr, "H", 1, nullptr);
    RECT ink = canvas.Ink();
    TEXTMETRIC tm{};
    canvas.dc.GetTextMetrics(&tm);
    EXPECT_GE(ink.top, 20 + tm.tmInternalLeading / 2);
    EXPECT_LE(ink.bottom, 20 + tm.tmAscent + 1);
    EXPECT_GE(ink.bottom, 20 + tm.tmAscent - 1);
    canvas.dc.SelectObject(old);
}

TEST(DcRaster, FontsTallerThanAnyPageDrawAtTheLargestSize) {
    Canvas canvas(200, 100);
    const std::string text(10000, 'W');
    for (int height : {100000, INT_MAX, -100000, INT_MIN}) {
        CFont font;
        ASSERT_TRUE(font.Attach(Font(height, "DejaVu Sans")));
        CFont* old = canvas.dc.SelectObject(&font);
        TEXTMETRIC tm{};
        ASSERT_TRUE(canvas.dc.GetTextMetrics(&tm));
        if (height > 0)
            EXPECT_EQ(tm.tmHeight, 4096);
        else
            EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 4096);
        // A long text measures and draws without its pens leaving the int range.
        CSize extent = canvas.dc.GetTextExtent(text.c_str(), static_cast<int>(text.size()));
        EXPECT_GT(extent.cx, 10000 * 2048) << height;
        EXPECT_TRUE(canvas.dc.ExtTextOut(-1000, -1000, 0, nullptr, text.c_str(),
                                         static_cast<UINT>(text.size()), nullptr));
        canvas.dc.SelectObject(old);
    }
}

TEST(DcRaster, UnderlineDrawsBelowTheBaseline) {
    std::vector<DWORD> plain;
    std::vector<DWORD> underlined;
    int ascent = 0;
    for (BOOL underline : {FALSE, TRUE}) {
        Canvas canvas(120, 40);
        CFont font;
        ASSERT_TRUE(font.Attach(Font(20, "Liberation Sans", underline)));
        CFont* old = canvas.dc.SelectObject(&font);
        TEXTMETRIC tm{};
        canvas.dc.GetTextMetrics(&tm);
        ascent = tm.tmAscent;
        canvas.dc.ExtTextOut(5, 5, 0, nullptr, "ab", 2, nullptr);
        (underline ? underlined : plain) = canvas.Pixels();
        canvas.dc.SelectObject(old);
    }
    int changed = 0;
    for (size_t i = 0; i < plain.size(); ++i)
        if (plain[i] != underlined[i]) {
            ++changed;
            EXPECT_GE(static_cast<int>(i / 120), 5 + ascent) << "above the baseline";
            EXPECT_LT(static_cast<int>(i / 120), 5 + 20) << "below the cell";
        }
    EXPECT_GT(changed, 10);
}

TEST(DcRaster, HebrewIsReorderedUnlessLanguageIsIgnored) {
    std::vector<DWORD> results[2];
    for (int pass = 0; pass < 2; ++pass) {
        Canvas canvas(120, 40);
        CFont font;
        ASSERT_TRUE(font.Attach(Font(24, "DejaVu Sans")));
        CFont* old = canvas.dc.SelectObject(&font);
        if (pass == 0)
            canvas.dc.ExtTextOut(4, 4, 0, nullptr, u"\u05D0\u05D1\u05D2", 3, nullptr);
        else
            canvas.dc.ExtTextOut(4, 4, ETO_IGNORELANGUAGE, nullptr, u"\u05D2\u05D1\u05D0", 3,
                                 nullptr);
        EXPECT_EQ(canvas.dc.GetTextExtent(u"\u05D0\u05D1\u05D2", 3).cx,
                  canvas.dc.GetTextExtent(u"\u05D2\u05D1\u05D0", 3).cx);
        results[pass] = canvas.Pixels();
        EXPECT_NE(canvas.Ink().right, 0);
        canvas.dc.SelectObject(old);
    }
    EXPECT_EQ(results[0], results[1]);
}

TEST(DcRaster, ALineDrawnPieceByPieceMeasuresAndLandsAsAWhole) {
    // The pieces a renderer splits a line into: words, single spaces and numbers.
    const std::u16string line =
        u"Tonight at 10: the council votes on 3 plans, the mayor said, while rain falls.";
    std::vector<std::u16string> pieces;
    for (size_t start = 0; start < line.size();) {
        size_t end = start + 1;
        if (line[start] != u' ')
            while (end < line.size() && line[end] != u' ')
                ++end;
        pieces.push_back(line.substr(start, end - start));
        start = end;
    }
    struct Case {
        const char* face;
        int height;
    } cases[] = {{"Liberation Sans", -13},
                 {"Liberation Sans", 17},
                 {"Liberation Serif", -15},
                 {"DejaVu Sans", 19}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.height));
        std::vector<DWORD> drawn[2];
        int whole = 0;
        for (int pass = 0; pass < 2; ++pass) {
            Canvas canvas(900, 40);
            CFont font;
            ASSERT_TRUE(font.Attach(Font(c.height, c.face)));
            CFont* old = canvas.dc.SelectObject(&font);
            // Glyphs only: a piece's background would cover its neighbour's edge pixels.
            SetBkMode(canvas.dc, TRANSPARENT);
            if (pass == 0) {
                whole = canvas.dc.GetTextExtent(line.c_str(), static_cast<int>(line.size())).cx;
                canvas.dc.ExtTextOut(2, 4, 0, nullptr, line.c_str(), static_cast<UINT>(line.size()),
                                     nullptr);
                // The ink ends within the width reported.
                EXPECT_LE(canvas.Ink().right, 2 + whole);
            } else {
                int x = 2;
                for (const std::u16string& piece : pieces) {
                    canvas.dc.ExtTextOut(x, 4, 0, nullptr, piece.c_str(),
                                         static_cast<UINT>(piece.size()), nullptr);
                    x += canvas.dc.GetTextExtent(piece.c_str(), static_cast<int>(piece.size())).cx;
                }
                EXPECT_EQ(x - 2, whole);
            }
            drawn[pass] = canvas.Pixels();
            canvas.dc.SelectObject(old);
        }
        EXPECT_TRUE(drawn[0] == drawn[1]) << "the pieces land elsewhere";
    }
}

// A line measured again and again as it grows or shrinks at its end measures each time as
// its own shaping gives it, also where the width comes from a longer text shaped before:
// kerning pairs, ligatures, marks, other scripts, a fallback face for the letters the font
// lacks. Texts past the cache's longest are laid out anew each time they are measured, so
// the first pass (shortest first: none begins a text measured before it) shapes each.
TEST(DcRaster, ATextThatBeginsALongerOneMeasuresAsItsOwnShaping) {
    // Left to right; then with right-to-left words, numbers among them and joining letters.
    const std::u16string sentences[] = {
        u"AVATAR To Ta Wa Yo \"fi\" ffl office, r.T. V.A. L'T 1,234.50 e\u0301te\u0301 "
        u"\u0391\u03B8\u03AE\u03BD\u03B1 \u041C\u043E\u0441\u043A\u0432\u0430 "
        u"\u0540\u0561\u0575\u0561\u057D\u057F\u0561\u0576 (x) [y] {z} -- ok. ",
        u"news \u05E9\u05DC\u05D5\u05DD (\u05D4\u05D9\u05D5\u05DD) 12:30 "
        u"\u0628\u0633\u0645 \u0643\u062A\u0627\u0628\u0647\u0627 \u0661\u0662 "
        u"\u0644\u0627 AV \u05D0, \u05D1! Ta \u064A\u0648\u0645-\u0627\u0644 x ",
    };
    struct Case {
        const char* face;
        int height;
    } cases[] = {{"Liberation Sans", -13}, {"Liberation Serif", -15}, {"DejaVu Sans", 19}};
    constexpr size_t kFirst = 1030;
    for (const std::u16string& sentence : sentences)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.height));
            std::u16string text;
            while (text.size() < 1200)
                text += sentence;
            Canvas canvas(10, 10);
            CFont font;
            ASSERT_TRUE(font.Attach(Font(c.height, c.face)));
            CFont* old = canvas.dc.SelectObject(&font);
            auto width = [&](size_t length) {
                return canvas.dc.GetTextExtent(text.c_str(), static_cast<int>(length)).cx;
            };
            std::vector<int> alone;
            for (size_t length = kFirst; length < text.size(); ++length)
                alone.push_back(width(length));
            width(text.size());
            for (size_t length = kFirst; length < text.size(); ++length)
                ASSERT_EQ(width(length), alone[length - kFirst]) << length;
            canvas.dc.SelectObject(old);
        }
}

// Text of one direction throughout is laid out as the full algorithm lays it out: a mark
// of the other direction at the end, which draws nothing, sends the same text through it.
TEST(DcRaster, TextOfOneDirectionLiesAsWithAMarkOfTheOther) {
    const std::u16string texts[] = {
        u"Quick brown 42",
        u"Abc \u03B1\u03B2\u03B3 \u0430\u0431\u0432.",
        u"\u05E9\u05DC\u05D5\u05DD",
    };
    for (const std::u16string& text : texts) {
        SCOPED_TRACE(testing::PrintToString(text));
        const bool rightToLeft = text[0] >= 0x0590;
        const std::u16string marked = text + (rightToLeft ? u"\u200E" : u"\u200F");
        std::vector<DWORD> drawn[2];
        int widths[2] = {};
        for (int pass = 0; pass < 2; ++pass) {
            const std::u16string& shown = pass == 0 ? text : marked;
            Canvas canvas(300, 40);
            CFont font;
            ASSERT_TRUE(font.Attach(Font(22, "DejaVu Sans")));
            CFont* old = canvas.dc.SelectObject(&font);
            canvas.dc.ExtTextOut(3, 4, 0, nullptr, shown.c_str(), static_cast<UINT>(shown.size()),
                                 nullptr);
            widths[pass] =
                canvas.dc.GetTextExtent(shown.c_str(), static_cast<int>(shown.size())).cx;
            drawn[pass] = canvas.Pixels();
            EXPECT_NE(canvas.Ink().right, 0);
            canvas.dc.SelectObject(old);
        }
        EXPECT_EQ(widths[0], widths[1]);
        EXPECT_TRUE(drawn[0] == drawn[1]);
    }
}

// A clip keeps the pixels of no clip at all inside it and leaves the rest alone, whether it
// holds the whole bitmap, more, or part of the text, also for a line after one drawn
// partly in a linked face.
TEST(DcRaster, ClipsKeepThePixelsOfNoClipInside) {
    const RECT clips[] = {{0, 0, 200, 60}, {-5, -5, 300, 90}, {1, 1, 199, 59}, {9, 0, 40, 38}};
    std::vector<DWORD> unclipped;
    for (int pass = 0; pass < 5; ++pass) {
        SCOPED_TRACE(pass);
        Canvas canvas(200, 60);
        CFont font;
        ASSERT_TRUE(font.Attach(Font(-20, "Arial")));
        CFont* old = canvas.dc.SelectObject(&font);
        const UINT options = pass == 0 ? 0 : ETO_CLIPPED;
        const RECT* clip = pass == 0 ? nullptr : &clips[pass - 1];
        canvas.dc.ExtTextOut(4, 4, options, clip, u"ab \u0628\u0633\u0645", 6, nullptr);
        canvas.dc.ExtTextOut(4, 30, options, clip, u"xyz", 3, nullptr);
        const std::vector<DWORD> pixels = canvas.Pixels();
        if (pass == 0)
            unclipped = pixels;
        for (int y = 0; clip && y < 60; ++y)
            for (int x = 0; x < 200; ++x) {
                const bool inside =
                    x >= clip->left && x < clip->right && y >= clip->top && y < clip->bottom;
                const size_t at = static_cast<size_t>(y * 200 + x);
                ASSERT_EQ(pixels[at], inside ? unclipped[at] : kWhite) << x << "," << y;
            }
        canvas.dc.SelectObject(old);
    }
}

// Laid-out texts are kept up to a limit and then let go all at once: measures and pixels
// stay the same across.
TEST(DcRaster, MeasuresHoldWhenKeptLayoutsAreLetGo) {
    Canvas canvas(200, 40);
    CFont font;
    ASSERT_TRUE(font.Attach(Font(18, "Liberation Sans")));
    CFont* old = canvas.dc.SelectObject(&font);
    const std::u16string word = u"council";
    const int before = canvas.dc.GetTextExtent(word.c_str(), 7).cx;
    canvas.dc.ExtTextOut(2, 4, 0, nullptr, word.c_str(), 7, nullptr);
    const std::vector<DWORD> first = canvas.Pixels();
    // More distinct texts than are kept, with the word among the last ones measured.
    for (int n = 0; n < 26 * 26 * 26; ++n) {
        const char16_t text[] = {static_cast<char16_t>(u'a' + n % 26),
                                 static_cast<char16_t>(u'a' + n / 26 % 26),
                                 static_cast<char16_t>(u'a' + n / 676)};
        canvas.dc.GetTextExtent(text, 3);
        if (n % 4000 == 3999) {
            EXPECT_EQ(canvas.dc.GetTextExtent(word.c_str(), 7).cx, before);
        }
    }
    EXPECT_EQ(canvas.dc.GetTextExtent(word.c_str(), 7).cx, before);
    RECT all{0, 0, 200, 40};
    FillRect(canvas.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    canvas.dc.ExtTextOut(2, 4, 0, nullptr, word.c_str(), 7, nullptr);
    EXPECT_TRUE(canvas.Pixels() == first);
    canvas.dc.SelectObject(old);
}

TEST(DcRaster, CharactersTheFaceLacksComeFromALinkedFace) {
    struct Case {
        UINT options;
        std::u16string text;
        std::vector<bool> own; // each glyph from the selected face (true) or a linked one
    } cases[] = {
        // Arabic laid out by the back end, and the presentation forms the shaper made.
        {0, u"ab \u0628\u0633\u0645", {true, true, true, false, false, false}},
        {ETO_IGNORELANGUAGE, u"\uFEE1\uFEFC\uFEB3 a", {false, false, false, true, true}},
    };
    for (const Case& c : cases) {
        Canvas canvas(200, 40);
        CFont font;
        ASSERT_TRUE(font.Attach(Font(-20, "Arial")));
        CFont* old = canvas.dc.SelectObject(&font);
        canvas.dc.ExtTextOut(0, 4, c.options, nullptr, c.text.c_str(),
                             static_cast<UINT>(c.text.size()), nullptr);
        const std::vector<DrawnGlyph> glyphs = GetLastDrawnGlyphs(canvas.dc);
        ASSERT_EQ(glyphs.size(), c.own.size());
        for (size_t i = 0; i < glyphs.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NE(glyphs[i].index, 0u); // no empty box
            const bool own = glyphs[i].file.find("LiberationSans") != std::string::npos;
            EXPECT_EQ(own, c.own[i]) << glyphs[i].file;
        }
        // Measured as drawn: the ink ends at the width (give or take the edge pixel of the
        // last glyph), at the size of the Latin letters.
        const int width =
            canvas.dc.GetTextExtent(c.text.c_str(), static_cast<int>(c.text.size())).cx;
        const RECT ink = canvas.Ink();
        EXPECT_LE(ink.right, width + 1);
        EXPECT_GT(ink.right, width / 2);
        EXPECT_LT(ink.bottom - ink.top, 30);
        canvas.dc.SelectObject(old);
    }
}

// With an opaque background, a text drawn in one call gives the same pixels as its words
// and spaces drawn one by one exactly when no word's ink leaves its box: a space's fill
// covers ink reaching into it from the word before, a word's fill the ink of the last one.
TEST(DcRaster, InkWithinWordsTellsWhenOneCallDrawsAsWordByWord) {
    struct Case {
        const char* face;
        int height;
        BOOL italic;
        std::u16string text;
        bool within;
    } cases[] = {
        {"DejaVu Sans", -24, FALSE, u"ab cd  ef", true},
        {"DejaVu Sans", -15, TRUE, u"hot off the press", false},
        {"DejaVu Sans", -15, TRUE, u"the hot stuff", true}, // ink past the end is kept
        {"DejaVu Sans", -15, TRUE, u"the hot stuff ", false},
        {"Arial", -19, FALSE, u"Tuesday night", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.height));
        std::vector<DWORD> drawn[2];
        BOOL within = FALSE;
        for (int apart = 0; apart < 2; ++apart) {
            Canvas canvas(300, 40);
            CFont font;
            ASSERT_TRUE(font.Attach(CreateFontA(c.height, 0, 0, 0, FW_NORMAL, c.italic, 0, 0,
                                                ANSI_CHARSET, 0, 0, 0, 0, c.face)));
            CFont* old = canvas.dc.SelectObject(&font);
            canvas.dc.SetBkColor(RGB(224, 232, 255));
            if (!apart) {
                within = GetTextInkWithinWords(canvas.dc, c.text.c_str(),
                                               static_cast<int>(c.text.size()));
                canvas.dc.ExtTextOut(4, 4, 0, nullptr, c.text.c_str(),
                                     static_cast<UINT>(c.text.size()), nullptr);
            } else {
                int x = 4;
                for (size_t i = 0; i < c.text.size();) {
                    size_t end = i + 1;
                    while (end < c.text.size() && (c.text[end] == u' ') == (c.text[i] == u' '))
                        ++end;
                    const std::u16string piece = c.text.substr(i, end - i);
                    canvas.dc.ExtTextOut(x, 4, 0, nullptr, piece.c_str(),
                                         static_cast<UINT>(piece.size()), nullptr);
                    x += canvas.dc.GetTextExtent(piece.c_str(), static_cast<int>(piece.size())).cx;
                    i = end;
                }
            }
            drawn[apart] = canvas.Pixels();
            canvas.dc.SelectObject(old);
        }
        EXPECT_EQ(within != FALSE, c.within);
        EXPECT_EQ(drawn[0] == drawn[1], c.within);
    }
    // No ink on a recording context; no answer for a handle that is no context.
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 800, 600});
    CDC recording;
    ASSERT_TRUE(recording.CreateCompatibleDC(nullptr));
    EXPECT_TRUE(GetTextInkWithinWords(recording, u"off the", 7));
    EXPECT_FALSE(GetTextInkWithinWords(nullptr, u"off the", 7));
    EXPECT_FALSE(GetTextInkWithinWords(recording, nullptr, 3));
}

// Words and spaces drawn by one ExtTextOutWordsW give the pixels of the same words and
// spaces drawn one by one, each where the one before ends, whether their ink leaves their
// boxes or not, with a background or without, with a filled rectangle or without; drawn
// again (the layout's cuts kept), the same. The width is the text's measured width.
TEST(DcRaster, WordsDrawAsWordByWord) {
    struct Case {
        const char* face;
        int height;
        BOOL italic;
        std::u16string text;
    } cases[] = {
        {"DejaVu Sans", -24, FALSE, u"ab cd  ef"},
        {"DejaVu Sans", -24, FALSE, u"after work for her ref Kirk took off"},
        {"DejaVu Sans", -15, TRUE, u"hot off the press"},
        {"DejaVu Sans", -15, TRUE, u"the hot stuff "},
        {"Arial", -19, FALSE, u"Tuesday night 10 of 12 for Mark"},
        {"DejaVu Sans", -24, FALSE, u"\u05D0\u05D1\u05D2"},
        {"DejaVu Sans", -24, FALSE, u"off"},
    };
    const RECT rect{2, 2, 290, 38};
    for (const Case& c : cases)
        for (int mode : {OPAQUE, TRANSPARENT})
            for (UINT options : {0u, static_cast<UINT>(ETO_OPAQUE | ETO_CLIPPED)}) {
                SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.height) + " " +
                             std::to_string(mode) + " " + std::to_string(options) + " " +
                             std::to_string(c.text.size()));
                std::vector<DWORD> drawn[3];
                for (int way = 0; way < 3; ++way) {
                    Canvas canvas(300, 40);
                    CFont font;
                    ASSERT_TRUE(font.Attach(CreateFontA(c.height, 0, 0, 0, FW_NORMAL, c.italic, 0,
                                                        0, ANSI_CHARSET, 0, 0, 0, 0, c.face)));
                    CFont* old = canvas.dc.SelectObject(&font);
                    canvas.dc.SetBkColor(RGB(224, 232, 255));
                    canvas.dc.SetBkMode(mode);
                    const int measured =
                        canvas.dc.GetTextExtent(c.text.c_str(), static_cast<int>(c.text.size())).cx;
                    if (way == 0) {
                        int x = 4;
                        UINT first = options;
                        for (size_t i = 0; i < c.text.size();) {
                            size_t end = i + 1;
                            while (end < c.text.size() && c.text[i] != u' ' && c.text[end] != u' ')
                                ++end;
                            const std::u16string piece = c.text.substr(i, end - i);
                            canvas.dc.ExtTextOut(x, 4, first, &rect, piece.c_str(),
                                                 static_cast<UINT>(piece.size()), nullptr);
                            first &= ~static_cast<UINT>(ETO_OPAQUE);
                            x += canvas.dc
                                     .GetTextExtent(piece.c_str(), static_cast<int>(piece.size()))
                                     .cx;
                            i = end;
                        }
                    } else {
                        int width = -1;
                        EXPECT_TRUE(ExtTextOutWordsW(canvas.dc, 4, 4, options, &rect,
                                                     c.text.c_str(),
                                                     static_cast<UINT>(c.text.size()), &width));
                        EXPECT_EQ(width, measured);
                    }
                    drawn[way] = canvas.Pixels();
                    canvas.dc.SelectObject(old);
                }
                EXPECT_TRUE(drawn[0] == drawn[1]);
                EXPECT_TRUE(drawn[0] == drawn[2]);
            }
    // A raster context with no bitmap of its own draws nothing and still measures the text.
    {
        CDC bare;
        ASSERT_TRUE(bare.CreateCompatibleDC(nullptr));
        CFont font;
        ASSERT_TRUE(font.Attach(CreateFontA(-15, 0, 0, 0, FW_NORMAL, FALSE, 0, 0, ANSI_CHARSET, 0,
                                            0, 0, 0, "DejaVu Sans")));
        CFont* old = bare.SelectObject(&font);
        bare.SetBkMode(OPAQUE);
        for (UINT options : {0u, static_cast<UINT>(ETO_OPAQUE | ETO_CLIPPED)}) {
            int width = -1;
            EXPECT_TRUE(ExtTextOutWordsW(bare, 4, 4, options, &rect, u"off the", 7, &width));
            EXPECT_EQ(width, bare.GetTextExtent(u"off the", 7).cx);
            EXPECT_GT(width, 0);
        }
        bare.SelectObject(old);
    }
    // A recording context logs one output and measures the text; a handle that is no
    // context draws nothing.
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 800, 600});
    CDC recording;
    ASSERT_TRUE(recording.CreateCompatibleDC(nullptr));
    ClearDrawingLog(recording);
    int width = -1;
    EXPECT_TRUE(ExtTextOutWordsW(recording, 1, 2, 0, nullptr, u"off the", 7, &width));
    EXPECT_EQ(width, recording.GetTextExtent(u"off the", 7).cx);
    const std::vector<std::string> log = GetDrawingLog(recording);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("ExtTextOutW 1,2 ", 0), 0u) << log[0];
    EXPECT_FALSE(ExtTextOutWordsW(nullptr, 0, 0, 0, nullptr, u"off the", 7, &width));
    EXPECT_FALSE(ExtTextOutWordsW(recording, 0, 0, 0, nullptr, nullptr, 3, &width));
}

TEST(DcRaster, OpaqueFillsAndBackgroundCells) {
    Canvas canvas(60, 40);
    const RECT box{5, 6, 15, 20};
    canvas.dc.SetBkColor(RGB(255, 0, 0));
    ASSERT_TRUE(canvas.dc.ExtTextOut(0, 0, ETO_OPAQUE | ETO_CLIPPED, &box, u"", 0, nullptr));
    EXPECT_EQ(CRect(canvas.Ink()), CRect(box));
    auto pixels = canvas.Pixels();
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            ASSERT_EQ(pixels[static_cast<size_t>(y * 60 + x)], 0xFF0000u) << x << "," << y;

    // An opaque background fills the text's cell; a clip keeps text inside its box.
    Canvas text(60, 40);
    CFont font;
    ASSERT_TRUE(font.Attach(Font(20, "Liberation Sans")));
    CFont* old = text.dc.SelectObject(&font);
    text.dc.SetBkColor(RGB(0, 0, 255));
    CSize cell = text.dc.GetTextExtent("o", 1);
    text.dc.ExtTextOut(3, 4, 0, nullptr, "o", 1, nullptr);
    EXPECT_EQ(CRect(text.Ink()), CRect(3, 4, 3 + cell.cx, 4 + cell.cy));
    EXPECT_EQ(text.At(3, 4), 0x0000FFu);
    const RECT clip{0, 0, 8, 40};
    Canvas clipped(60, 40);
    CFont* oldClipped = clipped.dc.SelectObject(&font);
    clipped.dc.SetBkColor(RGB(0, 0, 255));
    clipped.dc.ExtTextOut(3, 4, ETO_CLIPPED, &clip, "o", 1, nullptr);
    EXPECT_EQ(CRect(clipped.Ink()), CRect(3, 4, 8, 4 + cell.cy));
    clipped.dc.SelectObject(oldClipped);
    text.dc.SelectObject(old);
}

TEST(DcRaster, OpaqueBoxesFillExactlyTheirPixelsInTheBitmap) {
    // The box as given, and the pixels it leaves red: inside the bitmap only, whichever
    // way round its corners come.
    struct Case {
        RECT box;
        RECT filled;
    } cases[] = {{{-5, -3, 10, 8}, {0, 0, 10, 8}},    {{30, 20, 55, 45}, {30, 20, 40, 30}},
                 {{10, 8, 2, 1}, {2, 1, 10, 8}},      {{5, 5, 5, 9}, {0, 0, 0, 0}},
                 {{-9, 2, -1, 6}, {0, 0, 0, 0}},      {{0, 0, 40, 30}, {0, 0, 40, 30}},
                 {{39, 29, 41, 31}, {39, 29, 40, 30}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.box.left) + "," + std::to_string(c.box.top) + "," +
                     std::to_string(c.box.right) + "," + std::to_string(c.box.bottom));
        Canvas canvas(40, 30);
        canvas.dc.SetBkColor(RGB(255, 0, 0));
        ASSERT_TRUE(canvas.dc.ExtTextOut(0, 0, ETO_OPAQUE, &c.box, u"", 0, nullptr));
        const RECT& f = c.filled;
        auto pixels = canvas.Pixels();
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(pixels[static_cast<size_t>(y * 40 + x)],
                          x >= f.left && x < f.right && y >= f.top && y < f.bottom ? 0xFF0000u
                                                                                   : kWhite)
                    << x << "," << y;
    }

    // A clipped text's background and underline stop at the clip; its spaces leave no ink
    // of their own.
    CFont font;
    ASSERT_TRUE(font.Attach(Font(20, "Liberation Sans", TRUE)));
    for (UINT options : {UINT(ETO_CLIPPED), UINT(ETO_CLIPPED | ETO_OPAQUE)}) {
        SCOPED_TRACE(options);
        Canvas canvas(60, 40);
        CFont* old = canvas.dc.SelectObject(&font);
        canvas.dc.SetBkColor(RGB(0, 0, 255));
        const int a = canvas.dc.GetTextExtent(u"a", 1).cx;
        const CSize cell = canvas.dc.GetTextExtent(u"a  b", 4);
        // Past the "a" and short of the "b".
        const RECT clip{4, 3, 2 + a + 8, 40};
        ASSERT_LT(clip.right, 2 + canvas.dc.GetTextExtent(u"a  ", 3).cx);
        canvas.dc.ExtTextOut(2, 5, options, &clip, u"a  b", 4, nullptr);
        const CRect back(clip.left, 5, clip.right, 5 + cell.cy);
        EXPECT_EQ(CRect(canvas.Ink()), options & ETO_OPAQUE ? CRect(clip) : back);
        // Between the letters: background and underline, nothing else.
        auto pixels = canvas.Pixels();
        std::set<DWORD> colours;
        for (int y = back.top; y < back.bottom; ++y)
            for (int x = 2 + a + 1; x < back.right; ++x)
                colours.insert(pixels[static_cast<size_t>(y * 60 + x)]);
        EXPECT_EQ(colours, (std::set<DWORD>{0x0000FFu, 0u}));
        canvas.dc.SelectObject(old);
    }
}

TEST(DcRaster, LinesLeaveOutTheirEndAndCopiesLandWhereAsked) {
    Canvas buffer(200, 100);
    buffer.dc.MoveTo(0, 0);
    buffer.dc.LineTo(199, 99);
    EXPECT_EQ(buffer.At(0, 0), 0u);
    EXPECT_EQ(buffer.At(199, 99), kWhite);

    Canvas target(400, 200);
    ASSERT_TRUE(target.dc.BitBlt(100, 50, 200, 100, &buffer.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(target.At(100, 50), 0u);
    EXPECT_EQ(target.At(299, 149), kWhite);
    RECT ink = target.Ink();
    EXPECT_EQ(ink.left, 100);
    EXPECT_EQ(ink.top, 50);
    EXPECT_LE(ink.right, 299);
    EXPECT_LE(ink.bottom, 150);

    // Wider dotted pens draw solid; thin ones leave gaps.
    for (int width : {1, 2}) {
        Canvas dots(40, 10);
        CPen pen(PS_DOT, width, RGB(0, 0, 0));
        CPen* old = dots.dc.SelectObject(&pen);
        dots.dc.MoveTo(0, 4);
        dots.dc.LineTo(30, 4);
        int gaps = 0;
        for (int x = 0; x < 30; ++x)
            gaps += dots.At(x, 4) == kWhite;
        EXPECT_EQ(gaps > 0, width == 1) << width;
        dots.dc.SelectObject(old);
    }
}

TEST(DcRaster, FillsLeaveOutTheirRightAndBottomEdges) {
    Canvas canvas(40, 40);
    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    CBrush blue(RGB(0, 0, 255));
    CPen* oldPen = canvas.dc.SelectObject(&red);
    CBrush* oldBrush = canvas.dc.SelectObject(&blue);
    canvas.dc.Rectangle(1, 1, 6, 5);
    EXPECT_EQ(CRect(canvas.Ink()), CRect(1, 1, 6, 5));
    EXPECT_EQ(canvas.At(1, 1), 0xFF0000u);
    EXPECT_EQ(canvas.At(5, 4), 0xFF0000u);
    EXPECT_EQ(canvas.At(3, 2), 0x0000FFu);

    Canvas shapes(40, 40);
    CBrush green(RGB(0, 255, 0));
    shapes.dc.SelectStockObject(NULL_PEN);
    CBrush* oldGreen = shapes.dc.SelectObject(&green);
    const POINT square[] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
    shapes.dc.Polygon(square, 4);
    EXPECT_EQ(CRect(shapes.Ink()), CRect(10, 10, 20, 20));
    shapes.dc.RoundRect(22, 22, 32, 32, 4, 4);
    EXPECT_EQ(shapes.At(27, 27), 0x00FF00u);
    EXPECT_EQ(shapes.At(22, 22), kWhite); // a rounded corner
    shapes.dc.SelectObject(oldGreen);
    canvas.dc.SelectObject(oldPen);
    canvas.dc.SelectObject(oldBrush);
}

TEST(DcRaster, DeviceIndependentPixelsInEveryDepth) {
    // Two rows of three pixels: red green blue / white black grey, as each depth stores
    // them (bottom row first).
    const std::vector<DWORD> expected = {0xFF0000, 0x00FF00, 0x0000FF,
                                         0xFFFFFF, 0x000000, 0x808080};
    struct Format {
        WORD bits;
        std::vector<BYTE> data;
        std::vector<RGBQUAD> colours;
    };
    const std::vector<RGBQUAD> palette = {{0, 0, 255, 0},     {0, 255, 0, 0}, {255, 0, 0, 0},
                                          {255, 255, 255, 0}, {0, 0, 0, 0},   {128, 128, 128, 0}};
    const Format formats[] = {
        {32,
         {255, 255, 255, 0, 0, 0, 0, 0, 128, 128, 128, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0},
         {}},
        {24,
         {255, 255, 255, 0, 0, 0, 128, 128, 128, 0, 0, 0, 0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0},
         {}},
        {16, {0xFF, 0x7F, 0, 0, 0x10, 0x42, 0, 0, 0x00, 0x7C, 0xE0, 0x03, 0x1F, 0, 0, 0}, {}},
        {8, {3, 4, 5, 0, 0, 1, 2, 0}, palette},
        {4, {0x34, 0x50, 0, 0, 0x01, 0x20, 0, 0}, palette},
    };
    for (const Format& f : formats) {
        std::vector<BYTE> header(40 + 4 * f.colours.size() + 4);
        auto* info = reinterpret_cast<BITMAPINFO*>(header.data());
        info->bmiHeader = {
            40, 3, 2, 1, f.bits, BI_RGB, 0, 0, 0, static_cast<DWORD>(f.colours.size()), 0};
        std::copy(f.colours.begin(), f.colours.end(), info->bmiColors);
        Canvas canvas(3, 2);
        EXPECT_EQ(SetDIBitsToDevice(canvas.dc, 0, 0, 3, 2, 0, 0, 0, 2, f.data.data(), info,
                                    DIB_RGB_COLORS),
                  2);
        auto pixels = canvas.Pixels();
        if (f.bits == 16) // five bits a channel: grey comes back as 0x848484
            pixels[5] = pixels[5] == 0x848484 ? 0x808080 : pixels[5];
        EXPECT_EQ(pixels, expected) << f.bits;
    }

    // Stretching a part: source y counts from the bottom row as stored.
    BITMAPINFO info{};
    info.bmiHeader = {40, 3, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    Canvas canvas(4, 2);
    EXPECT_EQ(StretchDIBits(canvas.dc, 0, 0, 4, 2, 1, 1, 2, 1, formats[0].data.data(), &info,
                            DIB_RGB_COLORS, SRCCOPY),
              1);
    EXPECT_EQ(canvas.Pixels(), (std::vector<DWORD>{0x00FF00, 0x00FF00, 0x0000FF, 0x0000FF, 0x00FF00,
                                                   0x00FF00, 0x0000FF, 0x0000FF}));
    // Headers the layer cannot draw are refused.
    info.bmiHeader.biCompression = BI_RLE8;
    EXPECT_EQ(SetDIBitsToDevice(canvas.dc, 0, 0, 3, 2, 0, 0, 0, 2, formats[0].data.data(), &info,
                                DIB_RGB_COLORS),
              0);
}

TEST(DcRaster, BitmapResourcesAlongTheChain) {
    HINSTANCE module = RegisterResourceModule(&g_test_bitmapsResources);
    AfxAddResourceModule(module);
    EXPECT_EQ(AfxFindResourceHandle(Id(7), RT_BITMAP), module);
    EXPECT_EQ(AfxFindResourceHandle(Id(8), RT_BITMAP), nullptr);
    struct Case {
        HINSTANCE module;
        UINT id;
        int width;
        int height;
        std::vector<DWORD> pixels;
    };
    const Case cases[] = {
        {nullptr, 7, 3, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0x010203, 0xFFFFFF, 0x000000}},
        {module, 300, 2, 2, {0x0A141E, 0x28323C, 0x46505A, 0x28323C}},
    };
    for (const Case& c : cases) {
        HBITMAP loaded = LoadBitmap(c.module, Id(c.id));
        ASSERT_NE(loaded, nullptr) << c.id;
        BITMAP bm{};
        ASSERT_EQ(GetObjectA(loaded, sizeof bm, &bm), static_cast<int>(sizeof bm));
        EXPECT_EQ(bm.bmWidth, c.width);
        EXPECT_EQ(bm.bmHeight, c.height);
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader = {40, c.width, -c.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        std::vector<DWORD> pixels(c.pixels.size());
        EXPECT_EQ(GetDIBits(dc, loaded, 0, c.height, pixels.data(), &info, DIB_RGB_COLORS),
                  c.height);
        EXPECT_EQ(pixels, c.pixels) << c.id;
        EXPECT_TRUE(DeleteObject(loaded));
    }
    CBitmap framework;
    EXPECT_TRUE(framework.LoadBitmap(300));
    EXPECT_EQ(CBitmap::FromHandle(framework), &framework);
    EXPECT_EQ(LoadBitmap(nullptr, Id(8)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    AfxRemoveResourceModule(module);
    EXPECT_EQ(LoadBitmap(nullptr, Id(7)), nullptr);
}

TEST(DcRaster, ThreadsDrawWithSharedFacesAtOnce) {
    // Each thread makes its own context, fonts and bitmap on the shared faces and
    // tables; all draw the same picture.
    auto draw = [] {
        Canvas canvas(80, 30);
        CFont font;
        EXPECT_TRUE(font.Attach(Font(20, "DejaVu Sans")));
        CFont* old = canvas.dc.SelectObject(&font);
        for (int i = 0; i < 20; ++i)
            canvas.dc.ExtTextOut(2, 2, 0, nullptr, u"a\u05D0b", 3, nullptr);
        canvas.dc.SelectObject(old);
        return canvas.Pixels();
    };
    std::vector<DWORD> results[4];
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&result, &draw] { result = draw(); });
    for (auto& thread : threads)
        thread.join();
    for (const auto& result : results)
        EXPECT_EQ(result, results[0]);
    EXPECT_EQ(draw(), results[0]);
}

TEST(DcRaster, PngKeepsThePixels) {
    TempFolder folder;
    Canvas canvas(30, 20);
    CBrush brush(RGB(12, 34, 56));
    RECT box{3, 4, 17, 9};
    canvas.dc.FillRect(&box, &brush);
    canvas.dc.MoveTo(0, 19);
    canvas.dc.LineTo(29, 0);
    std::string path = folder.Path() + "/picture.png";
    ASSERT_TRUE(SaveBitmapAsPng(canvas.bitmap, path.c_str()));
    EXPECT_FALSE(SaveBitmapAsPng(canvas.bitmap, (folder.Path() + "/none/x.png").c_str()));

    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_image_surface_get_width(png), 30);
    ASSERT_EQ(cairo_image_surface_get_height(png), 20);
    std::vector<DWORD> read;
    const unsigned char* data = cairo_image_surface_get_data(png);
    int stride = cairo_image_surface_get_stride(png);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            read.push_back(reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xFFFFFF);
    cairo_surface_destroy(png);
    EXPECT_EQ(read, canvas.Pixels());
}

TEST(DcRaster, FocusRectanglesInvertADottedOutlineAndTakeItAwayAgain) {
    Canvas canvas(12, 10);
    CBrush red(RGB(255, 0, 0));
    RECT half{0, 0, 12, 5};
    canvas.dc.FillRect(&half, &red);
    const std::vector<DWORD> before = canvas.Pixels();

    RECT box{2, 1, 8, 9};
    canvas.dc.DrawFocusRect(&box);
    // Every other pixel of the outline from its corner on, inverted over any colour; the
    // inside and the rest untouched.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool outline =
                x >= 2 && x < 8 && y >= 1 && y < 9 && (x == 2 || x == 7 || y == 1 || y == 8);
            const DWORD was = before[static_cast<size_t>(y * 12 + x)];
            const DWORD expected = outline && (x - 2 + y - 1) % 2 == 0 ? was ^ 0xFFFFFF : was;
            EXPECT_EQ(canvas.At(x, y), expected) << x << "," << y;
        }
    canvas.dc.DrawFocusRect(&box);
    EXPECT_EQ(canvas.Pixels(), before);

    // A rectangle one pixel high or wide, or one reaching past the bitmap, also comes and
    // goes without a pixel inverted twice.
    for (RECT thin : {RECT{1, 3, 11, 4}, RECT{5, 0, 6, 10}, RECT{-3, -3, 6, 7}}) {
        EXPECT_TRUE(DrawFocusRect(canvas.dc, &thin));
        EXPECT_NE(canvas.Pixels(), before);
        EXPECT_TRUE(DrawFocusRect(canvas.dc, &thin));
        EXPECT_EQ(canvas.Pixels(), before);
    }
    EXPECT_FALSE(DrawFocusRect(canvas.dc, nullptr));
    EXPECT_FALSE(DrawFocusRect(nullptr, &box));
}

// The chosen radio button's dot is round and in the middle of its ring: rows of ink 3, 5, 5,
// 5 and 3 wide in the standard 13-pixel button, each centred on its middle column.
TEST(DcRaster, TheChosenRadioButtonShowsARoundDot) {
    Canvas canvas(13, 13);
    RECT box{0, 0, 13, 13};
    ASSERT_TRUE(DrawFrameControl(canvas.dc, &box, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED));
    const std::vector<DWORD> pixels = canvas.Pixels();
    std::vector<int> widths;
    for (int y = 0; y < 13; ++y) {
        int width = 0;
        int sum = 0;
        for (int x = 0; x < 13; ++x)
            if (pixels[static_cast<size_t>(y * 13 + x)] == 0) {
                ++width;
                sum += x;
            }
        widths.push_back(width);
        if (width) {
            EXPECT_EQ(sum, 6 * width) << "row " << y;
        }
    }
    EXPECT_EQ(widths, (std::vector<int>{0, 0, 0, 0, 3, 5, 5, 5, 3, 0, 0, 0, 0}));
}

} // namespace
