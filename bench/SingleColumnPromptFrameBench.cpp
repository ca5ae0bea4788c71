// One 1920 x 1080 prompter frame of a single-column prompt text (lines of 64-pixel
// Liberation Sans, padded) drawn with RenderData on the raster back end, in mode 1
// (prompt output: leading edge, trailing edge and text, three passes) and mode 2 (prompt
// monitor, one pass), the frame filled first. The baseline fills the same frame with
// Cairo and draws the same visible lines, shaped with hb_shape beforehand, with
// cairo_show_glyphs once per pass the mode draws.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "CairoBaseline.h"
#include "kolvane/FieldStore.h"
#include "kolvane/PresenterTable.h"
#include "kolvane/SCTextOwnerInterface.h"
#include "kolvane/SingleColumnPromptText.h"
#include "kolvane/SingleColumnText.h"
#include "kolvane/TextColourTable.h"
#include "platform/Dc.h"
#include "platform/HostSettings.h"
#include "platform/Registry.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/UnicodeManager.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kSize = 64;
// Enough entries to run past the bottom of the frame: at a pitch of 64 pixels or more, 40 lines
// cover at least 2560 pixels against a height of 1080.
constexpr int kLines = 40;

// Takes 30 characters of the 50-character sentence starting at index n and wraps round at its end,
// so neighbouring lines differ. Line(31) gives "the lazy dog again " (19 characters) followed by
// "The quick b" (11). The modulus is 50 because the array's 51st element is the terminating null.
std::u16string Line(int n) {
    static const char16_t text[] = u"The quick brown fox jumps over the lazy dog again ";
    std::u16string line;
    for (int i = 0; i < 30; ++i)
        line += text[(i + n) % 50];
    return line;
}

class FrameOwner : public CSCTextOwnerInterface {
public:
    FrameOwner() { table.CreateDefault(1, 180); }
    CPresenterTable table;
    int GetPromptWidth() override { return kWidth; }
    CPresenterTable* GetPresenterTable() override { return &table; }
    CFontDescriptor GetDefaultFont() override {
        CFontDescriptor font;
        font.SetSize(kSize);
        font.AddFont(kFace);
        return font;
    }
    int GetDefaultReadRate() override { return 180; }
};

// Everything both sides of the comparison share. The layer draws prompt into dc, while the
// baseline takes only the line positions from text and the line count from visible. Member order
// matters: text is built with a pointer to owner, so owner is declared first and would be
// destroyed after it.
struct Frame {
    Frame() {
        char folder[] = "/tmp/ravlin-bench-XXXXXX";
        if (!mkdtemp(folder))
            abort();
        // The registry folder and the raster screen are set before any of the text or drawing
        // objects below are made.
        SetRegistryFolder(folder);
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, kWidth, kHeight});
        try {
            CUnicodeManager::Initialise(0);
        } catch (CException* e) {
            e->Delete();
        }
        CUnicodeManager::GetObjectA()->SetWindowsComplexLanguageHandling(0);
        text = std::make_unique<CSingleColumnText>(&owner);
        text->CreateNew(kWidth, owner.GetDefaultFont(), 0, 0x0409);
        for (int i = 0; i < kLines; ++i) {
            auto* entry = new SCTEntry;
            // Even lines carry two extra letters, so an entry is 33 units for even i and 31 for
            // odd i, counting the closing U+F100. Baseline repeats the "to" rule but leaves out
            // U+F100, so a change to the wording here must be made there too.
            const std::u16string line = Line(i) + (i % 2 ? u"\uF100" : u"to\uF100");
            entry->SetData(StringW(line.data(), static_cast<int>(line.size())));
            text->InsertLine(i, entry);
        }
        int rewrapped = 0;
        text->ValidateData(nullptr, nullptr, 1, rewrapped, fields, 0);
        CPromptText* made = nullptr;
        if (text->CreatePromptText(made, 0, 0, fields, 0, 0, 0, 0, 0).Failed())
            abort();
        // The cast is unchecked: it relies on a CSingleColumnText making a
        // CSingleColumnPromptText. From here the unique_ptr owns the object.
        prompt.reset(static_cast<CSingleColumnPromptText*>(made));
        colours.InitDefaultValues(1);
        prompt->Prepare(0, &colours);
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, kWidth, kHeight);
        old = dc.SelectObject(&bitmap);
        visible = prompt->GetPromptTextLineNumberFromScanLine(kHeight) + 1;
    }
    ~Frame() { dc.SelectObject(old); }

    FrameOwner owner;
    CFieldStore fields;
    std::unique_ptr<CSingleColumnText> text;
    std::unique_ptr<CSingleColumnPromptText> prompt;
    CTextColourTable colours;
    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
    int visible = 0;
};

// Built on the first call and kept for the whole run. The benchmarks call this ahead of their
// timing loops, so the set-up is not measured.
Frame& TheFrame() {
    static Frame* frame = new Frame;
    return *frame;
}

void Layer(benchmark::State& state, int monitor) {
    Frame& frame = TheFrame();
    const RECT whole{0, 0, kWidth, kHeight};
    const auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    for (auto _ : state) {
        // The fill is timed on purpose, as the baseline paints its frame black inside its loop as
        // well.
        FillRect(frame.dc.GetSafeHdc(), &whole, black);
        frame.prompt->RenderData(0, kHeight, frame.dc.GetSafeHdc(), 0, 0, kWidth, monitor, 1);
        // Emptied every iteration so that the log does not carry over from one frame to the next.
        ClearDrawingLog(frame.dc.GetSafeHdc());
    }
    state.counters["lines"] = frame.visible;
}

void Baseline(benchmark::State& state, int passes) {
    Frame& frame = TheFrame();
    static BaselineFace* opened = new BaselineFace(kSize);
    if (!opened->face) {
        state.SkipWithError("no face");
        return;
    }
    // Shaped once, beforehand, as the lines the layer draws.
    std::vector<std::vector<cairo_glyph_t>> shaped;
    // One buffer serves all lines. Clearing it also resets the segment properties, so they must be
    // guessed again for each line before hb_shape, which needs a direction.
    hb_buffer_t* buffer = hb_buffer_create();
    for (int i = 0; i < frame.visible; ++i) {
        const std::u16string line = Line(i) + (i % 2 ? u"" : u"to");
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(line.data()),
                            static_cast<int>(line.size()), 0, -1);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(opened->hb, buffer, nullptr, 0);
        unsigned count = 0;
        hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
        std::vector<cairo_glyph_t> glyphs;
        hb_position_t x = 0;
        const double baseline = frame.text->GetLinePromptPos(i) + kSize;
        for (unsigned g = 0; g < count; ++g) {
            // After shaping, codepoint holds a glyph index, which is what Cairo expects. Positions
            // count 64 units to the pixel, so an advance of 2240 moves the next glyph 35 pixels.
            // The sum stays in whole units and is divided only here, so no rounding builds up
            // along the line.
            glyphs.push_back({info[g].codepoint, (x + pos[g].x_offset) / 64.0, baseline});
            x += pos[g].x_advance;
        }
        shaped.push_back(std::move(glyphs));
    }
    hb_buffer_destroy(buffer);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    for (auto _ : state) {
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        cairo_set_font_face(cr, opened->cairo);
        cairo_set_font_size(cr, kSize);
        for (int pass = 0; pass < passes; ++pass) {
            // The last pass is white and any earlier one is tinted: three passes use red 0.5, 0.5
            // and 1, while a single pass is white at once. All passes draw at the same positions,
            // so the white text ends up on top.
            cairo_set_source_rgb(cr, pass == passes - 1 ? 1 : 0.5, 1, 1);
            for (const auto& glyphs : shaped)
                cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
        }
        cairo_destroy(cr);
        // Completes any pending drawing on the surface within the timed iteration.
        cairo_surface_flush(surface);
    }
    cairo_surface_destroy(surface);
    state.counters["lines"] = frame.visible;
}

void BM_PromptOutput_HarfBuzzBaseline(benchmark::State& state) {
    Baseline(state, 3);
}
void BM_PromptOutput_RenderData(benchmark::State& state) {
    Layer(state, 0);
}
void BM_PromptMonitor_HarfBuzzBaseline(benchmark::State& state) {
    Baseline(state, 1);
}
void BM_PromptMonitor_RenderData(benchmark::State& state) {
    Layer(state, 1);
}

// Each baseline is registered just before the RenderData benchmark it belongs to, with the same
// number of passes, so the pairs appear together in the results.
BENCHMARK(BM_PromptOutput_HarfBuzzBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PromptOutput_RenderData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PromptMonitor_HarfBuzzBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PromptMonitor_RenderData)->Unit(benchmark::kMillisecond);

} // namespace
