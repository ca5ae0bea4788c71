// One word of n letters with no break opportunity, held in one script line of a
// multi-column story (as a story written without wrapping holds it), on the raster back
// end with 12-pixel Liberation Sans, prompted at 200 %:
//
//  - CreatePromptText/width:w/n: the prompt text built at a prompt w pixels wide (720, a
//    prompter's, and 45, a narrow one), the word cut into lines of what fits.
//  - SectionWrap/n: the story's script column made 45 pixels wide and its lines wrapped
//    again (the line restored before each wrap, outside the time).
//  - Baseline MeasureOnce/width:w/n: the floor of both: the word measured once, in pieces
//    of about a line (as many letters as the line takes at the width), through the renderer
//    the prompt text measures with.
//
// All report letters per second: the rates at 2,000 and 20,000 letters show whether the
// cost grows with the word's length alone (the same rate) or faster.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <string>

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
#include "tavrel/UniRender.h"
#include "tavrel/UnicodeManager.h"

namespace {

constexpr const char* kFace = "Liberation Sans";
constexpr int kFontSize = 12;
constexpr int kPromptScale = 200;
constexpr int kNarrow = 45;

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

CFontDescriptor Font(int size) {
    CFontDescriptor font;
    font.AddFont(kFace);
    font.SetSize(size);
    return font;
}

void Setup() {
    static const bool done = [] {
        char folder[] = "/tmp/ravlin-bench-XXXXXX";
        if (!mkdtemp(folder))
            abort();
        SetRegistryFolder(folder);
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 1920, 1080});
        try {
            CUnicodeManager::Initialise(0);
        } catch (CException* e) {
            e->Delete();
        }
        CUnicodeManager::GetObjectA()->SetWindowsComplexLanguageHandling(0);
        CUnicodeManager::GetObjectA()->SetBIDIEnabled(1);
        return true;
    }();
    (void)done;
}

std::u16string Word(int64_t letters) {
    std::u16string word;
    for (int64_t i = 0; i < letters; ++i)
        word += static_cast<char16_t>(u'a' + i % 26);
    return word;
}

// A story of one text section whose script column holds the word in its first line.
struct Story {
    explicit Story(int64_t letters) : word(Word(letters)) {
        Setup();
        doc = std::make_unique<CMultiColumnText>(&owner);
        doc->CreateEmptyText(&owner.layout, u"bench", 0x0409);
        doc->ResetControlFont(kFontSize, kFace);
        section = static_cast<CMCTextSection*>(doc->GetSection(0));
        section->MapFont(Font(kFontSize));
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

void Report(benchmark::State& state, int64_t letters, int lines) {
    state.SetItemsProcessed(state.iterations() * letters);
    state.counters["lines"] = lines;
}

void BM_CreatePromptText(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int64_t letters = state.range(1);
    Story story(letters);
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
    Report(state, letters, lines);
}

void BM_SectionWrap(benchmark::State& state) {
    const int64_t letters = state.range(0);
    Story story(letters);
    CMCScriptDraw draw;
    draw.Initialise(story.colours, story.section->GetLayout()->GetFont(6), -1);
    draw.AttachText(story.doc.get());
    const int script = story.section->GetScriptColumn();
    story.section->GetLayout()->SetColumnWidth(script, kNarrow);
    CMCCursor caret(-1, -1, -1, 0);
    for (auto _ : state) {
        state.PauseTiming();
        story.Restore();
        state.ResumeTiming();
        story.section->CalculateAllEntrySizesAndReWrap(draw, nullptr, caret);
    }
    Report(state, letters, story.section->GetColumn(script)->GetLineCount());
}

// The least a prompt text of the word could measure: each letter once, in pieces of about
// a line at the width.
void BM_MeasureOnce(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int64_t letters = state.range(1);
    Setup();
    const std::u16string word = Word(letters);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CUniRender render;
    render.CreateFromDescriptor(Font(kFontSize * kPromptScale / 100), 0, 0, 0);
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
    Report(state, letters, lines);
}

} // namespace

BENCHMARK(BM_MeasureOnce)
    ->ArgsProduct({{720, kNarrow}, {2000, 20000}})
    ->ArgNames({"width", "n"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreatePromptText)
    ->ArgsProduct({{720, kNarrow}, {2000, 20000}})
    ->ArgNames({"width", "n"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SectionWrap)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
