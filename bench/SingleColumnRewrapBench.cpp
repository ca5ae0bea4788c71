// Rewraps a single-column script of 10,000 lines (about 60 characters a line: Latin with
// Hebrew and Arabic lines, format codes, a presenter line every 50 lines, markers), laid
// out at 900, to 600 (every paragraph cut again) and back to 900 (pulled together again)
// with SetNewPromptWidth. The baseline walks every boundary of ICU's line-break iterator
// (ubrk_open with UBRK_LINE) over the same characters with the control codes removed.
// Arguments: bidirectional support (0 off, 1 on) and the back end (0 recording, 1 raster).
// Both report characters per second.
//
// The second baseline (BM_IcuHarfBuzzLines) lays the same paragraphs (control codes removed)
// out at 600 and back at 900 as a plain layout would: each paragraph shaped once with
// HarfBuzz in the document's face and size (taken as the layer takes it) for its advances, cut at
// ICU's line breaks where the next piece no longer fits, and each line so made shaped once more. It
// reports characters per second over the script's characters, as BM_Rewrap does.
//
// The measuring context is made and deleted by each rewrap, so its drawing log (font
// selections only: measuring is not logged) never outlives one pass.

#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>
#include <hb.h>
#include <stdlib.h>
#include <unicode/ubrk.h>

#include <memory>
#include <string>
#include <vector>

#include "kolvane/FieldStore.h"
#include "kolvane/PresenterTable.h"
#include "kolvane/SCTextOwnerInterface.h"
#include "kolvane/SingleColumnText.h"
#include "platform/HostSettings.h"
#include "platform/Registry.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/UnicodeManager.h"

namespace {

constexpr int kLines = 10000;

class BenchOwner : public CSCTextOwnerInterface {
public:
    BenchOwner() { table.CreateDefault(0, 180); }
    int width = 900;
    CPresenterTable table;
    int GetPromptWidth() override { return width; }
    CPresenterTable* GetPresenterTable() override { return &table; }
    CFontDescriptor GetDefaultFont() override { return CFontDescriptor(u"20\n1\nDejaVu Sans\n"); }
    int GetDefaultReadRate() override { return 180; }
};

// The script's lines: paragraphs of five lines, the last ending with a hard return.
std::vector<std::u16string> ScriptLines() {
    static const char16_t* const latin[] = {
        u"the ",   u"council ", u"met ",   u"today ", u"and ", u"agreed ", u"\uF001new\uF000 ",
        u"plans ", u"for ",     u"10:30 ", u"ok. "};
    static const char16_t* const hebrew[] = {u"\u05E9\u05DC\u05D5\u05DD ",
                                             u"\u05D7\u05D3\u05E9\u05D5\u05EA ",
                                             u"(\u05D4\u05D9\u05D5\u05DD) ", u"123 "};
    static const char16_t* const arabic[] = {u"\u0628\u0633\u0645 ", u"\u0643\u062A\u0627\u0628 ",
                                             u"\u0661\u0662 "};
    std::vector<std::u16string> lines;
    unsigned seed = 1;
    for (int i = 0; static_cast<int>(lines.size()) < kLines; ++i) {
        if (i % 50 == 0) {
            lines.push_back(u"\uF300Presenter " + std::u16string(1, u'A' + (i / 50) % 26) +
                            u"\uF300\uF100");
            continue;
        }
        std::u16string line = i % 97 == 0 ? u"\uF101" : u"";
        const int kind = i % 7;
        while (line.size() < 60) {
            seed = seed * 1103515245 + 12345;
            const unsigned pick = seed >> 16;
            line += kind == 3 ? hebrew[pick % 4] : kind == 5 ? arabic[pick % 3] : latin[pick % 11];
        }
        if (i % 5 == 4)
            line += u"\uF100";
        lines.push_back(line);
    }
    return lines;
}

struct Fixture {
    explicit Fixture(int raster) {
        char folder[] = "/tmp/ravlin-bench-XXXXXX";
        if (!mkdtemp(folder))
            abort();
        SetRegistryFolder(folder);
        SetScreen(
            SCREEN_SETTINGS{raster ? ScreenBackEnd::Raster : ScreenBackEnd::Recording, 1920, 1080});
        manager = CUnicodeManager::GetObjectA();
        try {
            CUnicodeManager::Initialise(0);
        } catch (CException* e) {
            e->Delete();
        }
        manager->SetWindowsComplexLanguageHandling(0);
        text = std::make_unique<CSingleColumnText>(&owner);
        text->CreateNew(900, owner.GetDefaultFont(), 0, 0x0409);
        for (const std::u16string& line : ScriptLines()) {
            auto* entry = new SCTEntry;
            entry->SetData(StringW(line.data(), static_cast<int>(line.size())));
            text->InsertLine(text->GetLineCount(), entry);
            for (char16_t c : line)
                if ((c & 0xFC00) != 0xF000)
                    plain += c;
            characters += static_cast<int64_t>(line.size());
        }
        // Measured at width 0, where nothing moves, then laid out at 900.
        owner.width = 0;
        int rewrapped = 0;
        text->ValidateData(nullptr, nullptr, 1, rewrapped, fields, 0);
        owner.width = 900;
        text->SetNewPromptWidth(900, fields);
    }

    CUnicodeManager* manager = nullptr;
    BenchOwner owner;
    CFieldStore fields;
    std::unique_ptr<CSingleColumnText> text;
    std::u16string plain;
    int64_t characters = 0;
};

void BM_Rewrap(benchmark::State& state) {
    Fixture fixture(static_cast<int>(state.range(1)));
    fixture.manager->SetBIDIEnabled(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        fixture.text->SetNewPromptWidth(600, fixture.fields);
        fixture.text->SetNewPromptWidth(900, fixture.fields);
        benchmark::DoNotOptimize(fixture.text->GetTotalPromptHeight());
    }
    state.counters["lines@600"] = 0;
    fixture.text->SetNewPromptWidth(600, fixture.fields);
    state.counters["lines@600"] = fixture.text->GetLineCount();
    fixture.text->SetNewPromptWidth(900, fixture.fields);
    state.counters["lines@900"] = fixture.text->GetLineCount();
    state.SetItemsProcessed(state.iterations() * fixture.characters);
    fixture.manager->SetBIDIEnabled(0);
}
BENCHMARK(BM_Rewrap)
    ->ArgNames({"bidi", "raster"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);

// The same characters (control codes removed) through ICU's line breaking, every boundary.
void BM_IcuLineBreaks(benchmark::State& state) {
    Fixture fixture(0);
    const std::u16string& plain = fixture.plain;
    UErrorCode status = U_ZERO_ERROR;
    for (auto _ : state) {
        UBreakIterator* breaks =
            ubrk_open(UBRK_LINE, "en", plain.data(), static_cast<int32_t>(plain.size()), &status);
        if (U_FAILURE(status))
            abort();
        int32_t count = 0;
        while (ubrk_next(breaks) != UBRK_DONE)
            ++count;
        benchmark::DoNotOptimize(count);
        ubrk_close(breaks);
    }
    state.SetItemsProcessed(state.iterations() * fixture.characters);
}
BENCHMARK(BM_IcuLineBreaks)->Unit(benchmark::kMillisecond);

// The file fontconfig gives for the document's face.
std::string DocumentFaceFile() {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans"));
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

// The script's paragraphs (lines up to a hard return joined), control codes removed.
std::vector<std::u16string> PlainParagraphs() {
    std::vector<std::u16string> paragraphs(1);
    for (const std::u16string& line : ScriptLines()) {
        for (char16_t c : line)
            if ((c & 0xFC00) != 0xF000)
                paragraphs.back() += c;
        if (line.find(u'\uF100') != std::u16string::npos)
            paragraphs.emplace_back();
    }
    if (paragraphs.back().empty())
        paragraphs.pop_back();
    return paragraphs;
}

struct Shaper {
    Shaper() {
        hb_blob_t* blob = hb_blob_create_from_file(DocumentFaceFile().c_str());
        hb_face_t* face = hb_face_create(blob, 0);
        font = hb_font_create(face);
        // The document's size 20 is a cell height, as the layer takes a positive height:
        // ascender and descender together 20 pixels.
        const int upem = static_cast<int>(hb_face_get_upem(face));
        hb_font_set_scale(font, upem, upem);
        hb_font_extents_t extents{};
        hb_font_get_h_extents(font, &extents);
        const int cell = extents.ascender - extents.descender;
        const int scale = cell > 0 ? 20 * 64 * upem / cell : 20 * 64;
        hb_font_set_scale(font, scale, scale);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
        buffer = hb_buffer_create();
    }
    ~Shaper() {
        hb_buffer_destroy(buffer);
        hb_font_destroy(font);
    }
    // Shapes count units from text; the advances stay in the buffer.
    void Shape(const char16_t* text, int count) {
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text), count, 0, count);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font, buffer, nullptr, 0);
    }
    hb_font_t* font = nullptr;
    hb_buffer_t* buffer = nullptr;
};

// Lays every paragraph out at width (pixels); returns the number of lines.
int LayOut(Shaper& shaper, const std::vector<std::u16string>& paragraphs, int width,
           std::vector<hb_position_t>& advances) {
    int lines = 0;
    const hb_position_t limit = static_cast<hb_position_t>(width) * 64;
    for (const std::u16string& text : paragraphs) {
        const int length = static_cast<int>(text.size());
        // Each unit's share of the paragraph's advance, given to the cluster's first unit.
        shaper.Shape(text.data(), length);
        unsigned count = 0;
        hb_glyph_info_t* info = hb_buffer_get_glyph_infos(shaper.buffer, &count);
        hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(shaper.buffer, &count);
        advances.assign(static_cast<size_t>(length) + 1, 0);
        for (unsigned g = 0; g < count; ++g)
            advances[info[g].cluster] += pos[g].x_advance;
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator* breaks = ubrk_open(UBRK_LINE, "en", text.data(), length, &status);
        if (U_FAILURE(status))
            abort();
        // Greedy: a line ends at the last break before the one that takes it past width.
        int start = 0;
        int last = 0;
        int from = 0;
        hb_position_t x = 0;       // from the paragraph's start to from
        hb_position_t atStart = 0; // x at start
        hb_position_t atLast = 0;  // x at last
        for (int32_t at = ubrk_next(breaks); at != UBRK_DONE; at = ubrk_next(breaks)) {
            for (; from < at; ++from)
                x += advances[static_cast<size_t>(from)];
            if (x - atStart > limit && last > start) {
                shaper.Shape(text.data() + start, last - start);
                ++lines;
                start = last;
                atStart = atLast;
            }
            last = at;
            atLast = x;
        }
        ubrk_close(breaks);
        if (start < length) {
            shaper.Shape(text.data() + start, length - start);
            ++lines;
        }
    }
    return lines;
}

void BM_IcuHarfBuzzLines(benchmark::State& state) {
    const std::vector<std::u16string> paragraphs = PlainParagraphs();
    int64_t characters = 0;
    for (const std::u16string& line : ScriptLines())
        characters += static_cast<int64_t>(line.size());
    Shaper shaper;
    std::vector<hb_position_t> advances;
    int lines = 0;
    for (auto _ : state) {
        lines = LayOut(shaper, paragraphs, 600, advances);
        benchmark::DoNotOptimize(lines);
        benchmark::DoNotOptimize(LayOut(shaper, paragraphs, 900, advances));
    }
    state.counters["lines@600"] = LayOut(shaper, paragraphs, 600, advances);
    state.counters["lines@900"] = LayOut(shaper, paragraphs, 900, advances);
    state.SetItemsProcessed(state.iterations() * characters);
}
BENCHMARK(BM_IcuHarfBuzzLines)->Unit(benchmark::kMillisecond);

} // namespace
