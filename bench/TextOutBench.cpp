// Draws a 1920 x 1080 frame of 13 lines of 50 Latin characters at 64 pixels with
// ExtTextOutW on the raster back end, with and without ETO_IGNORELANGUAGE, and, as the
// baselines, the same lines on the same face straight through FreeType's character map
// and cairo_show_glyphs, and through hb_shape and cairo_show_glyphs.

#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <hb.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <string>
#include <vector>

#include "CairoBaseline.h"
#include "platform/Dc.h"
#include "platform/HostSettings.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kLines = 13;
constexpr int kSize = 64;

// The sentence is exactly 50 characters with its closing space, so the modulo turns it into a ring
// and n is the starting place: Line(4) begins with "quick" and ends with "The ". The 13 lines
// therefore differ while holding the same characters.
std::u16string Line(int n) {
    static const char16_t text[] = u"The quick brown fox jumps over the lazy dog again ";
    std::u16string line;
    for (int i = 0; i < 50; ++i)
        line += text[(i + n) % 50];
    return line;
}

void Layer(benchmark::State& state, UINT options) {
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, kWidth, kHeight});
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, kWidth, kHeight);
    CBitmap* old = dc.SelectObject(&bitmap);
    CFont font;
    // A negative height asks for an em of 64 pixels rather than a cell of 64, which matches the
    // size the baseline gives to Cairo.
    font.CreateFont(-kSize, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, kFace);
    CFont* oldFont = dc.SelectObject(&font);
    // The baseline paints no background behind its glyphs, so none is filled here either.
    SetBkMode(dc, TRANSPARENT);
    std::vector<std::u16string> lines;
    for (int i = 0; i < kLines; ++i)
        lines.push_back(Line(i));
    // Everything above is set up once, outside the timing. Lines start 80 pixels apart, so the
    // last one starts at 960 and its 64-pixel em still ends inside the 1080 rows.
    for (auto _ : state)
        for (int i = 0; i < kLines; ++i)
            ExtTextOutW(dc, 0, i * 80, options, nullptr, lines[i].data(),
                        static_cast<UINT>(lines[i].size()), nullptr);
    // The font and bitmap are destroyed before the context, being declared after it, so both must
    // be selected out first.
    dc.SelectObject(oldFont);
    dc.SelectObject(old);
}

// The same frame straight on Cairo; shaped or through the character map.
void Baseline(benchmark::State& state, bool shape) {
    // Opened on the first call and kept for the life of the process, so both baseline cases share
    // one face and neither times its opening.
    static BaselineFace* opened = new BaselineFace(kSize);
    if (!opened->face) {
        state.SkipWithError("no face");
        return;
    }
    FT_Face face = opened->face;
    cairo_font_face_t* cairoFace = opened->cairo;
    hb_font_t* hbFont = opened->hb;
    hb_buffer_t* buffer = hb_buffer_create();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    std::vector<std::u32string> lines;
    for (int i = 0; i < kLines; ++i) {
        std::u16string line = Line(i);
        // Widening unit by unit gives correct code points because the text is ASCII; a surrogate
        // pair would come out as two wrong ones.
        lines.emplace_back(line.begin(), line.end());
    }
    // The advances read in the character map branch are scaled to the size set here; a width of 0
    // means the same as the height.
    FT_Set_Pixel_Sizes(face, 0, kSize);
    std::vector<cairo_glyph_t> glyphs;
    for (auto _ : state) {
        cairo_t* cr = cairo_create(surface);
        cairo_set_font_face(cr, cairoFace);
        cairo_set_font_size(cr, kSize);
        cairo_set_source_rgb(cr, 0, 0, 0);
        for (int i = 0; i < kLines; ++i) {
            glyphs.clear();
            double baseline = i * 80 + kSize;
            if (shape) {
                // Shaping leaves glyphs in the buffer in place of text, so it must be emptied
                // before the next line is added. That also drops the segment properties, which are
                // guessed again for each line.
                hb_buffer_clear_contents(buffer);
                hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(lines[i].data()),
                                    static_cast<int>(lines[i].size()), 0, -1);
                hb_buffer_guess_segment_properties(buffer);
                hb_shape(hbFont, buffer, nullptr, 0);
                unsigned count = 0;
                hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
                hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
                hb_position_t x = 0;
                for (unsigned g = 0; g < count; ++g) {
                    // After shaping, codepoint holds a glyph index. Positions are taken as 64ths
                    // of a pixel, so an x of 2400 becomes 37.5; the offset moves this glyph alone,
                    // while the advance moves the pen.
                    glyphs.push_back({info[g].codepoint, (x + pos[g].x_offset) / 64.0, baseline});
                    x += pos[g].x_advance;
                }
            } else {
                FT_Fixed x = 0;
                for (char32_t c : lines[i]) {
                    FT_UInt glyph = FT_Get_Char_Index(face, c);
                    glyphs.push_back({glyph, x / 65536.0, baseline});
                    FT_Fixed advance = 0;
                    // Without hinting the advance keeps its fraction of a pixel. It comes in 16.16
                    // fixed point, hence the division by 65536 above: 98304 is 1.5 pixels.
                    FT_Get_Advance(face, glyph, FT_LOAD_NO_HINTING, &advance);
                    x += advance;
                }
            }
            cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
        }
        cairo_destroy(cr);
        // Flushing inside the loop makes any pending drawing count towards the frame's time.
        cairo_surface_flush(surface);
    }
    cairo_surface_destroy(surface);
    hb_buffer_destroy(buffer);
}

void BM_IgnoreLanguage_Layer(benchmark::State& state) {
    Layer(state, ETO_IGNORELANGUAGE);
}
void BM_IgnoreLanguage_CmapBaseline(benchmark::State& state) {
    Baseline(state, false);
}
void BM_Shaped_Layer(benchmark::State& state) {
    Layer(state, 0);
}
void BM_Shaped_HarfBuzzBaseline(benchmark::State& state) {
    Baseline(state, true);
}

// Registration order is run order, so each baseline is reported directly above the layer case it
// is compared with.
BENCHMARK(BM_IgnoreLanguage_CmapBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IgnoreLanguage_Layer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Shaped_HarfBuzzBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Shaped_Layer)->Unit(benchmark::kMillisecond);

} // namespace
