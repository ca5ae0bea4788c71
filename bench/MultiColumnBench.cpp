// A multi-column script of 40,000 script-column characters in 200 text sections (the
// default layout: the script column double-spaced, 150 wide), read from its stream and
// wrapped once, on the raster back end. Words of 3-10 letters, some bold or coloured,
// 12-pixel Liberation Sans; a Hebrew sentence in every tenth section; a presenter change
// at the start of every third paragraph and a CG event in column 2 beside every fifth
// script line.
//
//  - Re-wrap: ValidateData with forceReformat set. Building: CreatePromptText at a width
//    of 720 (fonts at 200 %), then Prepare. Baseline of both: every boundary of ICU's
//    line-break iterator (UBRK_LINE) over the same 40,000 characters.
//  - Painting: PaintEditor of every section into a 1920-wide image (cleared first);
//    RenderData of the whole prompt text in windows of 576 scan lines into a 1920-wide
//    image (each window cleared first), for the prompter output (three passes: leading
//    edge, trailing edge, text) and the software prompter (one pass). Baselines: the same
//    lines' text shaped with hb_shape and drawn with cairo_show_glyphs at the same places
//    (the entries' text in every column for the editor), once per pass the layer draws.
//  - Reading: ReadStream of a document of n text sections of ten script lines each, in
//    the default layout, from memory (MultiColumnRead/n); the pair shows how reading grows
//    with the number of sections. It reports sections per second.
//  - A long word: one word of n letters with no break opportunity, held in one script
//    line of a one-section story (as a story written without wrapping holds it). LongWord_
//    CreatePromptText/width:w/n builds its prompt text at a prompt w pixels wide (720 and
//    45), cutting the word into lines of what fits; LongWord_SectionWrap/n makes the
//    script column 45 pixels wide and wraps the story again (the line restored before each
//    wrap, outside the time). Baseline of both, LongWord_MeasureOnce/width:w/n: the word
//    measured once, in pieces of as many letters as a line takes at the width, through the
//    renderer the prompt text measures with. They report letters per second: the rates at
//    2,000 and 20,000 letters show whether the cost grows with the word's length alone.
//
// The others report characters per second.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>
#include <unicode/ubrk.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CairoBaseline.h"
#include "kolvane/FieldStore.h"
#include "kolvane/MCColumn.h"
#include "kolvane/MCEntry.h"
#include "kolvane/MCLayout.h"
#include "kolvane/MCScriptDraw.h"
#include "kolvane/MCScriptOwnerInterface.h"
#include "kolvane/MCTextSection.h"
#include "kolvane/MultiColumnPromptText.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/PresenterTable.h"
#include "kolvane/TextColourTable.h"
#include "platform/Dc.h"
#include "platform/HostSettings.h"
#include "platform/Registry.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/MemoryStream.h"
#include "tavrel/UniRender.h"
#include "tavrel/UnicodeManager.h"

namespace {

constexpr int kSections = 200;
constexpr int kCharsPerSection = 200;
constexpr int kFontSize = 12;
constexpr int kPromptScale = 200;
constexpr int kPromptFontSize = kFontSize * kPromptScale / 100;
constexpr int kPromptWidth = 720;
constexpr int kImageWidth = 1920;
constexpr int kWindow = 576;
constexpr int kNarrow = 45; // a prompt or column that takes a few letters a line

class BenchOwner : public CMCScriptOwnerInterface {
public:
    BenchOwner() { layout.CreateDefault(); }
    CPresenterTable presenters;
    CMCLayout layout;
    CPresenterTable* GetPresenterTable() override { return &presenters; }
    CMCLayout* CreateDefaultLayout() override { return new CMCLayout(layout); }
    int GetDefaultReadRate() override { return 180; }
    void GetClipStatus(GUID, eAudioClipEventStatus*) override {}
    void UpdateAudioEventStatusList(int, int) override {}
};

CFontDescriptor Font() {
    CFontDescriptor font;
    font.AddFont(kFace);
    font.SetSize(kFontSize);
    return font;
}

// The prompt's font: the script's at the prompt's scale.
CFontDescriptor PromptFont() {
    CFontDescriptor font = Font();
    font.SetSize(kPromptFontSize);
    return font;
}

// The script as a document: script lines of about 30 characters, paragraphs of four
// lines, each ending with a hard return.
std::unique_ptr<CMultiColumnText> MakeScript(BenchOwner& owner, std::u16string& plain) {
    static const char16_t* const hebrew[] = {u"\u05E9\u05DC\u05D5\u05DD", u"\u05D7\u05D3\u05E9",
                                             u"\u05D4\u05D9\u05D5\u05DD",
                                             u"\u05E2\u05D5\u05DC\u05DD"};
    auto doc = std::make_unique<CMultiColumnText>(&owner);
    doc->CreateEmptyText(&owner.layout, u"bench", 0x0409);
    doc->ResetControlFont(kFontSize, kFace);
    for (int s = 1; s < kSections; ++s)
        doc->AppendSection(new CMCTextSection(doc.get(), owner.layout));
    unsigned seed = 7;
    auto next = [&](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    int paragraph = 0;
    for (int s = 0; s < kSections; ++s) {
        auto* section = static_cast<CMCTextSection*>(doc->GetSection(s));
        section->MapFont(Font());
        section->GetLocaleEntry(0x0409);
        const int hebrewLocale = section->GetLocaleEntry(0x040D);
        const int script = section->GetScriptColumn();
        CMCColumn* column = section->GetColumn(script);
        CMCColumn* beside = section->GetColumn(2);
        while (column->GetLineCount() > 0)
            column->RemoveEntry(0);
        while (beside->GetLineCount() > 0)
            beside->RemoveEntry(0);
        const int spacing = column->GetLineSpacing();
        int chars = 0;
        int line = 0;
        while (chars < kCharsPerSection) {
            auto* entry = new CMCEntry;
            const bool startsParagraph = line % 4 == 0;
            if (startsParagraph && paragraph++ % 3 == 0)
                entry->InsertItem(0, __mc_item_flags(), u"\uF300Presenter");
            int lineChars = 0;
            while (lineChars < 30 && chars + lineChars < kCharsPerSection) {
                __mc_item_flags flags;
                if (next(8) == 0)
                    flags.SetBold(true);
                if (next(10) == 0)
                    flags.SetColour(1 + static_cast<int>(next(3)));
                std::u16string word;
                if (s % 10 == 0 && line == 0) {
                    flags.SetLocaleIndex(hebrewLocale);
                    word = hebrew[next(4)];
                } else {
                    const unsigned length = 3 + next(8);
                    for (unsigned i = 0; i < length; ++i)
                        word += static_cast<char16_t>(u'a' + next(26));
                }
                word += u' ';
                for (char16_t c : word)
                    entry->InsertItem(entry->GetCharCount(), flags, static_cast<WCHAR>(c));
                lineChars += static_cast<int>(word.size());
                plain += word;
            }
            chars += lineChars;
            if (line % 4 == 3 || chars >= kCharsPerSection) {
                entry->AppendHardReturn();
                plain += u'\n';
            }
            for (int k = 0; k < spacing; ++k) {
                column->AppendEntry(k == 0 ? entry : nullptr);
                CMCEntry* event = nullptr;
                if (k == 0 && line % 5 == 2) {
                    event = new CMCEntry;
                    event->InsertItem(0, __mc_item_flags(), u"\uF305CG caption");
                }
                beside->AppendEntry(event);
            }
            ++line;
        }
    }
    doc->UpdateIndex();
    // Read back from its stream, as a prompter gets it.
    CMemoryStream stream(4096, 65536);
    doc->WriteStream(stream);
    auto read = std::make_unique<CMultiColumnText>(&owner);
    CMemoryStream in(stream.GetMemoryBufferPointer(), static_cast<int>(stream.GetSize()));
    read->ReadStream(in);
    return read;
}

struct Script {
    Script() {
        char folder[] = "/tmp/ravlin-bench-XXXXXX";
        if (!mkdtemp(folder))
            abort();
        SetRegistryFolder(folder);
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, kImageWidth, 1080});
        try {
            CUnicodeManager::Initialise(0);
        } catch (CException* e) {
            e->Delete();
        }
        CUnicodeManager::GetObjectA()->SetWindowsComplexLanguageHandling(0);
        CUnicodeManager::GetObjectA()->SetBIDIEnabled(1);
        doc = MakeScript(owner, plain);
        int changed = 0;
        if (doc->ValidateData(nullptr, nullptr, 1, changed, fields, 0).Failed())
            abort();
        colours.InitDefaultValues(1);
        prompt = Build();
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, kImageWidth, kWindow);
        old = dc.SelectObject(&bitmap);
    }
    ~Script() { dc.SelectObject(old); }

    std::unique_ptr<CMultiColumnPromptText> Build() {
        CPromptText* made = nullptr;
        if (doc->CreatePromptText(made, kPromptScale, kPromptWidth, fields, 1, 0, 0, 0, 0, "", 0)
                .Failed())
            abort();
        std::unique_ptr<CMultiColumnPromptText> built(static_cast<CMultiColumnPromptText*>(made));
        built->Prepare(0, &colours);
        return built;
    }

    BenchOwner owner;
    CFieldStore fields;
    std::u16string plain;
    std::unique_ptr<CMultiColumnText> doc;
    std::unique_ptr<CMultiColumnPromptText> prompt;
    CTextColourTable colours;
    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
};

Script& TheScript() {
    static Script* script = new Script;
    return *script;
}

void Report(benchmark::State& state) {
    Script& script = TheScript();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(script.plain.size()));
    state.counters["chars"] = static_cast<double>(script.plain.size());
    state.counters["lines"] = script.prompt->GetLineCount();
}

void BM_Build_CreatePromptText(benchmark::State& state) {
    Script& script = TheScript();
    for (auto _ : state) {
        std::unique_ptr<CMultiColumnPromptText> built = script.Build();
        benchmark::DoNotOptimize(built->GetHeight());
    }
    Report(state);
}

void ICUBaseline(benchmark::State& state) {
    Script& script = TheScript();
    const auto* text = reinterpret_cast<const UChar*>(script.plain.data());
    const int32_t length = static_cast<int32_t>(script.plain.size());
    for (auto _ : state) {
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator* breaks = ubrk_open(UBRK_LINE, "en", text, length, &status);
        if (U_FAILURE(status)) {
            state.SkipWithError("no line-break iterator");
            return;
        }
        int32_t count = 0;
        for (int32_t at = ubrk_first(breaks); at != UBRK_DONE; at = ubrk_next(breaks))
            ++count;
        ubrk_close(breaks);
        benchmark::DoNotOptimize(count);
    }
    Report(state);
}

void BM_Rewrap_ICUBaseline(benchmark::State& state) {
    ICUBaseline(state);
}

void BM_Rewrap_ValidateData(benchmark::State& state) {
    Script& script = TheScript();
    for (auto _ : state) {
        int changed = 0;
        script.doc->ValidateData(nullptr, nullptr, 1, changed, script.fields, 0);
    }
    Report(state);
}

void BM_Build_ICUBaseline(benchmark::State& state) {
    ICUBaseline(state);
}

// Shapes a line's text and draws it at (x, top) with the baseline face.
void DrawLine(cairo_t* cr, hb_buffer_t* buffer, hb_font_t* font, const std::u16string& text,
              double x0, double top, int size, std::vector<cairo_glyph_t>& glyphs) {
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.data()),
                        static_cast<int>(text.size()), 0, -1);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);
    unsigned count = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    glyphs.clear();
    hb_position_t x = 0;
    for (unsigned g = 0; g < count; ++g) {
        glyphs.push_back({info[g].codepoint, x0 + (x + pos[g].x_offset) / 64.0, top + size});
        x += pos[g].x_advance;
    }
    cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
}

std::u16string PaddedText(const CMCEntry* entry) {
    StringW text;
    if (entry != nullptr)
        entry->GetAsPaddedString(text, 0);
    return std::u16string(static_cast<const WCHAR*>(text), static_cast<size_t>(text.GetLength()));
}

void BM_PaintEditor(benchmark::State& state) {
    Script& script = TheScript();
    CMultiColumnText& doc = *script.doc;
    int tallest = 0;
    for (int s = 0; s < doc.GetSectionCount(); ++s)
        tallest = std::max(tallest, doc.GetSection(s)->GetEditorHeight());
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, kImageWidth, tallest);
    CBitmap* old = dc.SelectObject(&bitmap);
    CMCScriptDraw draw;
    draw.Initialise(script.colours, Font(), -1);
    draw.AttachText(&doc);
    draw.AttachDC(dc.GetSafeHdc());
    const RECT whole{0, 0, kImageWidth, tallest};
    const auto white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    for (auto _ : state) {
        for (int s = 0; s < doc.GetSectionCount(); ++s) {
            CMCSection* section = doc.GetSection(s);
            FillRect(dc.GetSafeHdc(), &whole, white);
            section->PaintEditor(
                draw, CRect(0, 0, section->GetEditorWidth(), section->GetEditorHeight()),
                CRect(0, 0, kImageWidth, tallest), 0, CMCCursor(), CMCCursor(), 0, 0, 0);
        }
    }
    draw.DetachDC();
    dc.SelectObject(old);
    Report(state);
}

void BM_PaintEditor_HarfBuzzBaseline(benchmark::State& state) {
    Script& script = TheScript();
    static BaselineFace* opened = new BaselineFace(kFontSize);
    if (!opened->face) {
        state.SkipWithError("no face");
        return;
    }
    struct Cell {
        std::u16string text;
        int x;
        int top;
    };
    std::vector<std::vector<Cell>> sections;
    int tallest = 0;
    CMultiColumnText& doc = *script.doc;
    for (int s = 0; s < doc.GetSectionCount(); ++s) {
        CMCSection* section = doc.GetSection(s);
        tallest = std::max(tallest, section->GetEditorHeight());
        std::vector<Cell> cells;
        for (int line = 0; line < section->GetLineCount(); ++line)
            for (int c = 0; c < 8; ++c)
                if (const CMCEntry* entry =
                        section->ColumnEnabled(c) ? section->GetEntry(c, line) : nullptr)
                    cells.push_back({PaddedText(entry), section->GetColumnLeftEdge(c),
                                     section->GetLinePos(line)});
        sections.push_back(std::move(cells));
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kImageWidth, tallest);
    hb_buffer_t* buffer = hb_buffer_create();
    std::vector<cairo_glyph_t> glyphs;
    for (auto _ : state) {
        for (const std::vector<Cell>& cells : sections) {
            cairo_t* cr = cairo_create(surface);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_paint(cr);
            cairo_set_font_face(cr, opened->cairo);
            cairo_set_font_size(cr, kFontSize);
            cairo_set_source_rgb(cr, 0, 0, 0);
            for (const Cell& cell : cells)
                DrawLine(cr, buffer, opened->hb, cell.text, cell.x, cell.top, kFontSize, glyphs);
            cairo_destroy(cr);
            cairo_surface_flush(surface);
        }
    }
    hb_buffer_destroy(buffer);
    cairo_surface_destroy(surface);
    Report(state);
}

void RenderData(benchmark::State& state, int softwarePrompt) {
    Script& script = TheScript();
    const RECT whole{0, 0, kImageWidth, kWindow};
    const auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    const int height = script.prompt->GetHeight();
    for (auto _ : state) {
        for (int top = 0; top < height; top += kWindow) {
            FillRect(script.dc.GetSafeHdc(), &whole, black);
            script.prompt->RenderData(top, kWindow, script.dc.GetSafeHdc(), 0, 0, kImageWidth,
                                      softwarePrompt, 0);
        }
    }
    Report(state);
}

void RenderDataBaseline(benchmark::State& state, int passes) {
    Script& script = TheScript();
    static BaselineFace* opened = new BaselineFace(kPromptFontSize);
    if (!opened->face) {
        state.SkipWithError("no face");
        return;
    }
    CMultiColumnPromptText& prompt = *script.prompt;
    struct Line {
        std::u16string text;
        int top;
    };
    std::vector<Line> lines;
    int top = 0;
    for (int i = 0; i < prompt.GetLineCount(); ++i) {
        lines.push_back({PaddedText(prompt.GetEntry(i)), top});
        top += prompt.GetLineHeight(i);
    }
    const int height = top;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kImageWidth, kWindow);
    hb_buffer_t* buffer = hb_buffer_create();
    std::vector<cairo_glyph_t> glyphs;
    for (auto _ : state) {
        size_t first = 0;
        for (int window = 0; window < height; window += kWindow) {
            cairo_t* cr = cairo_create(surface);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_paint(cr);
            cairo_set_font_face(cr, opened->cairo);
            cairo_set_font_size(cr, kPromptFontSize);
            while (first < lines.size() && lines[first].top + kPromptFontSize < window)
                ++first;
            for (int pass = 0; pass < passes; ++pass) {
                cairo_set_source_rgb(cr, pass == passes - 1 ? 1 : 0.5, 1, 1);
                for (size_t i = first; i < lines.size() && lines[i].top < window + kWindow; ++i)
                    DrawLine(cr, buffer, opened->hb, lines[i].text, 0, lines[i].top - window,
                             kPromptFontSize, glyphs);
            }
            cairo_destroy(cr);
            cairo_surface_flush(surface);
        }
    }
    hb_buffer_destroy(buffer);
    cairo_surface_destroy(surface);
    Report(state);
}

void BM_RenderData_PromptOutput(benchmark::State& state) {
    RenderData(state, 0);
}
void BM_RenderData_PromptOutput_HarfBuzzBaseline(benchmark::State& state) {
    RenderDataBaseline(state, 3);
}
void BM_RenderData_SoftwarePrompt(benchmark::State& state) {
    RenderData(state, 1);
}
void BM_RenderData_SoftwarePrompt_HarfBuzzBaseline(benchmark::State& state) {
    RenderDataBaseline(state, 1);
}

// The stored form of a document of the given number of text sections, each of ten script
// lines of three words.
std::vector<BYTE> SectionsStream(BenchOwner& owner, int sections) {
    CMultiColumnText doc(&owner);
    doc.CreateEmptyText(&owner.layout, u"bench", 0x0409);
    for (int s = 1; s < sections; ++s)
        doc.AppendSection(new CMCTextSection(&doc, owner.layout));
    for (int s = 0; s < sections; ++s) {
        auto* section = static_cast<CMCTextSection*>(doc.GetSection(s));
        const int script = section->GetScriptColumn();
        CMCColumn* column = section->GetColumn(script);
        while (column->GetLineCount() > 0)
            column->RemoveEntry(0);
        for (int line = 0; line < 10; ++line) {
            auto* entry = new CMCEntry;
            for (char16_t c : std::u16string(u"one two three "))
                entry->InsertItem(entry->GetCharCount(), __mc_item_flags(), static_cast<WCHAR>(c));
            column->AppendEntry(entry);
            for (int k = 1; k < column->GetLineSpacing(); ++k)
                column->AppendEntry(nullptr);
        }
        section->UpdateIndex();
    }
    doc.UpdateIndex();
    CMemoryStream stream(4096, 65536);
    doc.WriteStream(stream);
    const BYTE* data = static_cast<const BYTE*>(stream.GetMemoryBufferPointer());
    return std::vector<BYTE>(data, data + stream.GetSize());
}

void BM_MultiColumnRead(benchmark::State& state) {
    TheScript(); // the same settings as the others
    BenchOwner owner;
    const int sections = static_cast<int>(state.range(0));
    std::vector<BYTE> stored = SectionsStream(owner, sections);
    for (auto _ : state) {
        CMemoryStream in(stored.data(), static_cast<int>(stored.size()));
        auto read = std::make_unique<CMultiColumnText>(&owner);
        read->ReadStream(in);
        if (read->GetSectionCount() != sections)
            abort();
        benchmark::DoNotOptimize(read->GetTotalHeight());
        // Freeing the document is no part of reading it, nor is the allocator's tidying
        // after it (which would otherwise land in the next read).
        state.PauseTiming();
        read.reset();
        malloc_trim(0);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * sections);
}

std::u16string Word(int64_t letters) {
    std::u16string word;
    for (int64_t i = 0; i < letters; ++i)
        word += static_cast<char16_t>(u'a' + i % 26);
    return word;
}

// A story of one text section whose script column holds the word in its first line.
struct LongWordStory {
    explicit LongWordStory(int64_t letters) : word(Word(letters)) {
        TheScript(); // the same settings as the others
        doc = std::make_unique<CMultiColumnText>(&owner);
        doc->CreateEmptyText(&owner.layout, u"bench", 0x0409);
        doc->ResetControlFont(kFontSize, kFace);
        section = static_cast<CMCTextSection*>(doc->GetSection(0));
        section->MapFont(Font());
        Restore();
        colours.InitDefaultValues(1);
    }
    // The script column back to the one line of the word.
    void Restore() {
        CMCColumn* column = section->GetColumn(section->GetScriptColumn());
        while (column->GetLineCount() > 0)
            column->RemoveEntry(0);
        auto* entry = new CMCEntry;
        for (char16_t c : word)
            entry->InsertItem(entry->GetCharCount(), __mc_item_flags(), static_cast<WCHAR>(c));
        column->AppendEntry(entry);
        doc->UpdateIndex();
    }

    std::u16string word;
    BenchOwner owner;
    CFieldStore fields;
    std::unique_ptr<CMultiColumnText> doc;
    CMCTextSection* section = nullptr;
    CTextColourTable colours;
};

void ReportLetters(benchmark::State& state, int64_t letters, int lines) {
    state.SetItemsProcessed(state.iterations() * letters);
    state.counters["lines"] = lines;
}

void BM_LongWord_CreatePromptText(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int64_t letters = state.range(1);
    LongWordStory story(letters);
    int lines = 0;
    for (auto _ : state) {
        CPromptText* made = nullptr;
        if (story.doc
                ->CreatePromptText(made, kPromptScale, width, story.fields, 1, 0, 0, 0, 0, "", 0)
                .Failed())
            abort();
        std::unique_ptr<CMultiColumnPromptText> built(static_cast<CMultiColumnPromptText*>(made));
        built->Prepare(0, &story.colours);
        lines = built->GetLineCount();
    }
    ReportLetters(state, letters, lines);
}

void BM_LongWord_SectionWrap(benchmark::State& state) {
    const int64_t letters = state.range(0);
    LongWordStory story(letters);
    const int script = story.section->GetScriptColumn();
    CMCScriptDraw draw;
    draw.Initialise(story.colours, story.section->GetLayout()->GetFont(script), -1);
    draw.AttachText(story.doc.get());
    story.section->GetLayout()->SetColumnWidth(script, kNarrow);
    CMCCursor caret(-1, -1, -1, 0);
    for (auto _ : state) {
        state.PauseTiming();
        story.Restore();
        state.ResumeTiming();
        story.section->CalculateAllEntrySizesAndReWrap(draw, nullptr, caret);
    }
    ReportLetters(state, letters, story.section->GetColumn(script)->GetLineCount());
}

// The least a prompt text of the word could measure: each letter once, in pieces of about
// a line at the width.
void BM_LongWord_MeasureOnce(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int64_t letters = state.range(1);
    TheScript(); // the same settings as the others
    const std::u16string word = Word(letters);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CUniRender render;
    render.CreateFromDescriptor(PromptFont(), 0, 0, 0);
    render.AttachDC(dc);
    // Letters a line takes at the width, as the renderer measures them.
    int piece = 1;
    while (piece < static_cast<int>(letters) &&
           render.CalcLogicalStringSize(reinterpret_cast<const WCHAR*>(word.data()), piece + 1, 0)
                   .cx <= width)
        ++piece;
    int lines = 0;
    for (auto _ : state) {
        lines = 0;
        for (size_t from = 0; from < word.size(); from += static_cast<size_t>(piece), ++lines) {
            const int count = static_cast<int>(std::min(word.size() - from, size_t(piece)));
            benchmark::DoNotOptimize(render.CalcLogicalStringSize(
                reinterpret_cast<const WCHAR*>(word.data() + from), count, 0));
        }
    }
    render.DetachDC();
    ReportLetters(state, letters, lines);
}

BENCHMARK(BM_MultiColumnRead)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rewrap_ICUBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rewrap_ValidateData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Build_ICUBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Build_CreatePromptText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintEditor_HarfBuzzBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintEditor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderData_PromptOutput_HarfBuzzBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderData_PromptOutput)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderData_SoftwarePrompt_HarfBuzzBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderData_SoftwarePrompt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongWord_MeasureOnce)
    ->ArgsProduct({{720, kNarrow}, {2000, 20000}})
    ->ArgNames({"width", "n"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongWord_CreatePromptText)
    ->ArgsProduct({{720, kNarrow}, {2000, 20000}})
    ->ArgNames({"width", "n"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongWord_SectionWrap)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
