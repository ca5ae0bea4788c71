// Draws one line of 60 to 80 characters through the Unicode renderer on the raster back end
// with bidirectional support on (reordering, glyph conversion, runs, measuring and drawing
// each run) and, as the baseline, the same line on the same face and size straight
// through FriBidi, hb_shape and cairo_show_glyphs. Lines: Latin, Hebrew, mixed Latin,
// Hebrew and digits, and Arabic. Cases: the same line again and again without a background;
// the same with the context's default background, which the baseline fills behind the
// line; and a line never drawn before, from a pool of lines whose words are new, with the
// background and without; a line never drawn before is one no case or repetition of the
// run drew before.

#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <fribidi.h>
#include <ft2build.h>
#include <hb.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/Dc.h"
#include "platform/HostSettings.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/UniRender.h"
#include "tavrel/UnicodeManager.h"

namespace {

constexpr int kWidth = 1200;
constexpr int kHeight = 60;
constexpr int kSize = 24;
const char* const kFace = "DejaVu Sans";

const std::u16string& Line(int kind) {
    static const std::u16string lines[] = {
        u"The council voted 7 to 2 on Tuesday night to approve the new budget.",
        u"\u05D4\u05DE\u05D5\u05E2\u05E6\u05D4 \u05D4\u05E6\u05D1\u05D9\u05E2\u05D4 "
        u"\u05D4\u05DC\u05D9\u05DC\u05D4 \u05D1\u05E2\u05D3 \u05D4\u05EA\u05E7\u05E6\u05D9\u05D1 "
        u"\u05D4\u05D7\u05D3\u05E9 \u05E9\u05DC \u05D4\u05E2\u05D9\u05E8 \u05D5\u05D4\u05E9\u05E8 "
        u"\u05D0\u05D9\u05E9\u05E8 \u05D0\u05EA \u05D4\u05EA\u05DB\u05E0\u05D9\u05EA.",
        u"Reuters: \u05D4\u05DE\u05D5\u05E2\u05E6\u05D4 \u05D0\u05D9\u05E9\u05E8\u05D4 7 "
        u"\u05DE\u05EA\u05D5\u05DA 9 plans at 10:30, \u05D0\u05DE\u05E8 the mayor today.",
        u"\u0648\u0627\u0641\u0642 \u0627\u0644\u0645\u062C\u0644\u0633 \u0645\u0633\u0627\u0621 "
        u"\u0627\u0644\u062B\u0644\u0627\u062B\u0627\u0621 \u0639\u0644\u0649 "
        u"\u0627\u0644\u0645\u064A\u0632\u0627\u0646\u064A\u0629 \u0627\u0644\u062C\u062F\u064A"
        u"\u062F\u0629 \u0644\u0644\u0645\u062F\u064A\u0646\u0629 \u0648\u0627\u0644\u062E\u0637"
        u"\u0629.",
    };
    return lines[kind];
}

enum Case { kTransparent, kOpaque, kFirstDraw, kFirstDrawTransparent };

bool Filled(Case c) {
    return c == kOpaque || c == kFirstDraw;
}

bool FirstDraw(Case c) {
    return c == kFirstDraw || c == kFirstDrawTransparent;
}

constexpr size_t kPoolSize = 8192;

// Lines like Line(kind) with every letter, digit and the like replaced by a random one of
// its script: the same lengths, spaces and punctuation, words never seen before.
const std::vector<std::u16string>& Pool(int kind) {
    static std::vector<std::u16string> pools[4];
    std::vector<std::u16string>& pool = pools[kind];
    if (!pool.empty())
        return pool;
    std::mt19937 random(84u + static_cast<unsigned>(kind));
    auto pick = [&random](char16_t first, char16_t last) {
        return static_cast<char16_t>(std::uniform_int_distribution<int>(first, last)(random));
    };
    const std::u16string& line = Line(kind);
    pool.reserve(kPoolSize);
    for (size_t n = 0; n < kPoolSize; ++n) {
        std::u16string text = line;
        for (char16_t& ch : text) {
            if (ch >= u'a' && ch <= u'z')
                ch = pick(u'a', u'z');
            else if (ch >= u'A' && ch <= u'Z')
                ch = pick(u'A', u'Z');
            else if (ch >= u'0' && ch <= u'9')
                ch = pick(u'0', u'9');
            else if (ch >= 0x05D0 && ch <= 0x05EA)
                ch = pick(0x05D0, 0x05EA);
            else if (ch >= 0x0627 && ch <= 0x064A && ch != 0x0640)
                do
                    ch = pick(0x0627, 0x064A);
                while (ch == 0x0640 || (ch > 0x063A && ch < 0x0641));
        }
        pool.push_back(std::move(text));
    }
    return pool;
}

// The n-th line of an endless run of lines never drawn before in the process: the pool's
// lines in turn, their letters and digits shifted along their script by one more place each
// time round (a line comes back after 26 rounds of the pool, some 200,000 lines, long out of
// any cache). Written into line, as cheap for the renderer as for the baseline.
template <typename Char> void Fresh(int kind, size_t n, std::basic_string<Char>& line) {
    static std::u16string arabic;
    if (arabic.empty())
        for (char16_t ch = 0x0627; ch <= 0x064A; ++ch)
            if (ch != 0x0640 && (ch <= 0x063A || ch >= 0x0641))
                arabic += ch;
    const std::u16string& text = Pool(kind)[n % kPoolSize];
    const auto round = static_cast<int>(n / kPoolSize % 26);
    line.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        int ch = text[i];
        if (ch >= u'a' && ch <= u'z')
            ch = u'a' + (ch - u'a' + round) % 26;
        else if (ch >= u'A' && ch <= u'Z')
            ch = u'A' + (ch - u'A' + round) % 26;
        else if (ch >= u'0' && ch <= u'9')
            ch = u'0' + (ch - u'0' + round) % 10;
        else if (ch >= 0x05D0 && ch <= 0x05EA)
            ch = 0x05D0 + (ch - 0x05D0 + round) % 27;
        else if (const size_t at = arabic.find(static_cast<char16_t>(ch)); at != arabic.npos)
            ch = arabic[(at + static_cast<size_t>(round)) % arabic.size()];
        line[i] = static_cast<Char>(ch);
    }
}

// Lines drawn so far of each script, by the renderer and by the baseline: a line is never
// drawn twice, whichever case or repetition draws it.
size_t drawnLines[2][4];

// The file fontconfig gives for the face, as the layer opens it.
std::string FaceFile() {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kFace));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* file = nullptr;
    std::string path;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        path = reinterpret_cast<const char*>(file);
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return path;
}

void Renderer(benchmark::State& state) {
    static bool started = false;
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, kWidth, kHeight});
    if (!started) {
        CUnicodeManager::Initialise(0);
        started = true;
    }
    CUnicodeManager* manager = CUnicodeManager::GetObjectA();
    manager->SetWindowsComplexLanguageHandling(0);
    manager->SetBIDIEnabled(1);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, kWidth, kHeight);
    CBitmap* old = dc.SelectObject(&bitmap);
    CFontDescriptor font;
    font.SetSize(kSize); // the cell height, as the renderer's users give it
    font.AddFont(kFace);
    CUniRender render;
    render.CreateFromDescriptor(font, 0, 0, 0);
    const int kind = static_cast<int>(state.range(0));
    const auto drawn = static_cast<Case>(state.range(1));
    SetBkMode(dc, Filled(drawn) ? OPAQUE : TRANSPARENT);
    const std::u16string& line = Line(kind);
    Pool(kind);
    const CRect clip(0, 0, kWidth, kHeight);
    render.AttachDC(dc);
    std::u16string fresh;
    for (auto _ : state) {
        if (FirstDraw(drawn))
            Fresh(kind, drawnLines[0][kind]++, fresh);
        const std::u16string& text = FirstDraw(drawn) ? fresh : line;
        render.DrawLogicalString(0, 10, ETO_CLIPPED, clip, text.c_str(),
                                 static_cast<int>(text.size()), 0);
    }
    render.DetachDC();
    dc.SelectObject(old);
    state.counters["units"] = static_cast<double>(line.size());
}

struct BaselineFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    cairo_font_face_t* cairo = nullptr;
    hb_font_t* hb = nullptr;
    double em = kSize; // the em of a font whose cell is kSize high, as the layer makes it
    BaselineFace() {
        std::string file = FaceFile();
        if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, file.c_str(), 0, &face) != 0)
            return;
        if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)))
            if (os2->usWinAscent + os2->usWinDescent > 0)
                em = kSize * static_cast<double>(face->units_per_EM) /
                     (os2->usWinAscent + os2->usWinDescent);
        cairo = cairo_ft_font_face_create_for_ft_face(face, 0);
        hb_blob_t* blob = hb_blob_create_from_file(file.c_str());
        hb_face_t* hbFace = hb_face_create(blob, 0);
        hb = hb_font_create(hbFace);
        const int scale = static_cast<int>(em * 64 + 0.5);
        hb_font_set_scale(hb, scale, scale);
        hb_face_destroy(hbFace);
        hb_blob_destroy(blob);
    }
};

// Levels by FriBidi, runs of one level shaped by HarfBuzz in visual order, one
// cairo_show_glyphs for the line; with a background, the line's box filled first.
void Baseline(benchmark::State& state) {
    static BaselineFace* opened = new BaselineFace;
    if (!opened->face) {
        state.SkipWithError("no face");
        return;
    }
    const int kind = static_cast<int>(state.range(0));
    const auto drawn = static_cast<Case>(state.range(1));
    const std::u16string& line = Line(kind);
    const std::u32string same(line.begin(), line.end());
    std::u32string fresh;
    Pool(kind);
    std::vector<FriBidiCharType> types(line.size());
    std::vector<FriBidiBracketType> brackets(line.size());
    std::vector<FriBidiLevel> levels(line.size());
    std::vector<cairo_glyph_t> glyphs;
    hb_buffer_t* buffer = hb_buffer_create();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_font_face(cr, opened->cairo);
    cairo_set_font_size(cr, opened->em);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (auto _ : state) {
        if (FirstDraw(drawn))
            Fresh(kind, drawnLines[1][kind]++, fresh);
        const std::u32string& text = FirstDraw(drawn) ? fresh : same;
        const auto length = static_cast<FriBidiStrIndex>(text.size());
        const auto* chars = reinterpret_cast<const FriBidiChar*>(text.data());
        fribidi_get_bidi_types(chars, length, types.data());
        fribidi_get_bracket_types(chars, length, types.data(), brackets.data());
        FriBidiParType base = FRIBIDI_PAR_ON;
        fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &base,
                                            levels.data());
        // Runs of one level, reversed by level as the algorithm's last rule says.
        struct Run {
            int start, length, level;
        };
        std::vector<Run> runs;
        for (int i = 0; i < length; ++i)
            if (!runs.empty() && runs.back().level == levels[i])
                ++runs.back().length;
            else
                runs.push_back({i, 1, levels[i]});
        int highest = 0, lowestOdd = 255;
        for (const Run& r : runs) {
            highest = std::max(highest, r.level);
            if (r.level % 2)
                lowestOdd = std::min(lowestOdd, r.level);
        }
        for (int level = highest; level >= lowestOdd; --level)
            for (size_t i = 0; i < runs.size();) {
                if (runs[i].level < level) {
                    ++i;
                    continue;
                }
                size_t end = i;
                while (end < runs.size() && runs[end].level >= level)
                    ++end;
                std::reverse(runs.begin() + static_cast<long>(i),
                             runs.begin() + static_cast<long>(end));
                i = end;
            }
        glyphs.clear();
        hb_position_t x = 0;
        for (const Run& r : runs) {
            hb_buffer_clear_contents(buffer);
            hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text.data()), length,
                                static_cast<unsigned>(r.start), r.length);
            hb_buffer_set_direction(buffer, r.level % 2 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
            hb_buffer_guess_segment_properties(buffer);
            hb_shape(opened->hb, buffer, nullptr, 0);
            unsigned count = 0;
            hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
            hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
            for (unsigned g = 0; g < count; ++g) {
                glyphs.push_back(
                    {info[g].codepoint, (x + pos[g].x_offset) / 64.0, 10.0 + opened->em});
                x += pos[g].x_advance;
            }
        }
        if (Filled(drawn)) {
            // The renderer's box: the line's whole-pixel width by the font's height.
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_rectangle(cr, 0, 10, std::ceil(x / 64.0), kSize);
            cairo_fill(cr);
            cairo_set_source_rgb(cr, 0, 0, 0);
        }
        cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
        cairo_surface_flush(surface);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    hb_buffer_destroy(buffer);
    state.counters["units"] = static_cast<double>(line.size());
}

// script: 0 Latin, 1 Hebrew, 2 mixed, 3 Arabic. case: 0 the same line without a
// background, 1 the same line with one, 2 a line never drawn before, with one, 3 a line
// never drawn before, without one.
BENCHMARK(Baseline)
    ->ArgsProduct({{0, 1, 2, 3}, {kTransparent, kOpaque, kFirstDraw, kFirstDrawTransparent}})
    ->ArgNames({"script", "case"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(Renderer)
    ->ArgsProduct({{0, 1, 2, 3}, {kTransparent, kOpaque, kFirstDraw, kFirstDrawTransparent}})
    ->ArgNames({"script", "case"})
    ->Unit(benchmark::kMicrosecond);

} // namespace
