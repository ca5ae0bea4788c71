// Importing text through WriteScriptFormatString, on the raster back end with 12-pixel
// Liberation Sans, each size in one process so that the pairs compare in one run:
//
//  - SingleColumnLongWord/n: one run of n letters without a break opportunity into the
//    single-column target (a 600-wide prompt), which cuts it into lines of what fits;
//    SingleColumnLoneSurrogates/n the same with n lone high surrogates.
//  - MultiColumnParagraph/n: "word " repeated to n units into the multi-column target (the
//    default layout: the script column double-spaced, 150 wide), one long paragraph.
//    AssignmentTextParagraph/n: the same text into the assignment-text target, which
//    keeps the text as it comes: the floor of what an import costs.
//
//  - SingleColumnOpenPresenter/n, MultiColumnOpenPresenter/n: a presenter group opened, a
//    format code, then n letters, the group never closed; ...ClosedPresenter/n the same
//    group closed by its own code with a font code inside, then n letters.
//  - SingleColumnZeroWidthBreaks/n, MultiColumnZeroWidthBreaks/n: n zero-width spaces, each
//    a break opportunity of no width, so the line never fills.
//  - MultiColumnParagraphWideColumn/n: the paragraph above in a script column wider than
//    the whole paragraph: again a line that never fills.
//  - ...Bidi/n: the shapes above with bidirectional support on, which orders every line
//    it measures.
//
//  - Shape/<name>/<target>/<ordering>/n: the shapes of lines that never fill and of runs
//    cut line by line, through both targets, with the ordering off and on: one Hebrew
//    letter or one Arabic-Indic digit then zero-width spaces; zero-width spaces each
//    followed by a right-to-left mark, a left-to-right mark, a zero-width joiner or a word
//    joiner; Hebrew letters without a break, and separated by tabs; Hebrew words into a
//    prompt or column wider than the paragraph; a long word into a column that wraps at 40
//    characters (the single-column target has no such column: a 600-wide prompt); one
//    Arabic letter then zero-width spaces, and Arabic letters each followed by one; Arabic
//    words, Arabic words with a tilde between letters (which the Arabic shaper joins across)
//    and pairs of ideographs between zero-width spaces, into a prompt or column wider than
//    the paragraph; Arabic and Latin words by turns into one (with the ordering on, a line
//    of both is measured whole for each piece); an emoji and a word by turns, and a
//    thousand units of words then an Arabic letter, a tilde and spaces, into one (what
//    settled no longer holds after each emoji, and with the ordering after the tilde).
//
// All report units per second: per-unit times at two sizes show how the work grows.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "kolvane/AssignmentText.h"
#include "kolvane/FieldStore.h"
#include "kolvane/ImportTarget.h"
#include "kolvane/MCLayout.h"
#include "kolvane/MCScriptOwnerInterface.h"
#include "kolvane/MCTextSection.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/PresenterTable.h"
#include "kolvane/SCTextOwnerInterface.h"
#include "kolvane/SingleColumnText.h"
#include "platform/HostSettings.h"
#include "platform/Registry.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/UnicodeManager.h"

namespace {

constexpr const char* kFace = "Liberation Sans";
constexpr int kFontSize = 12;
constexpr int kPromptWidth = 600;

CFontDescriptor Font() {
    CFontDescriptor font;
    font.AddFont(kFace);
    font.SetSize(kFontSize);
    return font;
}

class SCOwner : public CSCTextOwnerInterface {
public:
    CPresenterTable presenters;
    int width = kPromptWidth;
    int GetPromptWidth() override { return width; }
    CPresenterTable* GetPresenterTable() override { return &presenters; }
    CFontDescriptor GetDefaultFont() override { return Font(); }
    int GetDefaultReadRate() override { return 180; }
};

class MCOwner : public CMCScriptOwnerInterface {
public:
    MCOwner() {
        layout.CreateDefault();
        layout.SetDefaultFont(kFace, kFontSize, -1);
    }
    CPresenterTable presenters;
    CMCLayout layout;
    CPresenterTable* GetPresenterTable() override { return &presenters; }
    CMCLayout* CreateDefaultLayout() override { return new CMCLayout(layout); }
    int GetDefaultReadRate() override { return 180; }
    void GetClipStatus(GUID, eAudioClipEventStatus*) override {}
    void UpdateAudioEventStatusList(int, int) override {}
};

void Setup(bool bidi = false, bool platformShapes = false) {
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
        return true;
    }();
    (void)done;
    CUnicodeManager::GetObjectA()->SetBIDIEnabled(bidi ? 1 : 0);
    CUnicodeManager::GetObjectA()->SetWindowsComplexLanguageHandling(platformShapes ? 1 : 0);
}

// Imports the text into the target and answers how many lines or units the result holds.
template <typename Count>
void Import(benchmark::State& state, CImportTarget& target, const std::u16string& text,
            Count count) {
    for (auto _ : state) {
        if (target.Prepare(nullptr, 0).Failed() || target.BeginText(100, 0x0409).Failed() ||
            target.WriteScriptFormatString(reinterpret_cast<const WCHAR*>(text.c_str())).Failed() ||
            target.EndText().Failed() || target.Complete().Failed())
            abort();
        std::unique_ptr<CTextObject> result(target.DetachResult());
        if (result == nullptr)
            abort();
        state.counters["lines"] = count(*result);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void SingleColumnText(benchmark::State& state, const std::u16string& text, bool bidi = false,
                      int width = 0, bool platformShapes = false) {
    Setup(bidi, platformShapes);
    SCOwner owner;
    if (width > 0)
        owner.width = width;
    CFieldStore fields;
    std::unique_ptr<CImportTarget> target(CSingleColumnText::CreateImportTarget(&owner, &fields));
    Import(state, *target, text, [](CTextObject& result) {
        return static_cast<CSingleColumnText&>(result).GetLineCount();
    });
}

void SingleColumn(benchmark::State& state, char16_t unit) {
    SingleColumnText(state, std::u16string(static_cast<size_t>(state.range(0)), unit));
}

// A presenter group opened and given a format code, never closed, then n letters.
std::u16string OpenPresenter(int64_t units) {
    return u"\uF300\uF001" + std::u16string(static_cast<size_t>(units), u'x');
}

// A presenter group with a font code inside, closed by its own code, then n letters.
std::u16string ClosedPresenter(int64_t units) {
    return u"\uF300A\uF200X\uF300" + std::u16string(static_cast<size_t>(units), u'x');
}

std::u16string ZeroWidthBreaks(int64_t units) {
    return std::u16string(static_cast<size_t>(units), u'\u200B');
}

void BM_SingleColumnOpenPresenter(benchmark::State& state) {
    SingleColumnText(state, OpenPresenter(state.range(0)));
}

void BM_SingleColumnClosedPresenter(benchmark::State& state) {
    SingleColumnText(state, ClosedPresenter(state.range(0)));
}

void BM_SingleColumnZeroWidthBreaks(benchmark::State& state) {
    SingleColumnText(state, ZeroWidthBreaks(state.range(0)));
}

void BM_SingleColumnOpenPresenterBidi(benchmark::State& state) {
    SingleColumnText(state, OpenPresenter(state.range(0)), true);
}

void BM_SingleColumnClosedPresenterBidi(benchmark::State& state) {
    SingleColumnText(state, ClosedPresenter(state.range(0)), true);
}

void BM_SingleColumnZeroWidthBreaksBidi(benchmark::State& state) {
    SingleColumnText(state, ZeroWidthBreaks(state.range(0)), true);
}

void BM_SingleColumnLongWord(benchmark::State& state) {
    SingleColumn(state, u'm');
}

void BM_SingleColumnLoneSurrogates(benchmark::State& state) {
    SingleColumn(state, u'\xD800');
}

std::u16string Paragraph(int64_t units) {
    std::u16string text;
    while (static_cast<int64_t>(text.size()) < units)
        text += u"word ";
    text.resize(static_cast<size_t>(units));
    return text;
}

void MultiColumnText(benchmark::State& state, const std::u16string& text, int columnWidth = 0,
                     bool bidi = false, int wrapCount = 0, bool platformShapes = false) {
    Setup(bidi, platformShapes);
    MCOwner owner;
    if (columnWidth > 0)
        owner.layout.SetColumnWidth(6, columnWidth);
    if (wrapCount > 0)
        owner.layout.SetWrapCharCount(6, wrapCount);
    CFieldStore fields;
    std::unique_ptr<CImportTarget> target(CMultiColumnText::CreateImportTarget(&owner, &fields));
    Import(state, *target, text, [](CTextObject& result) {
        auto& document = static_cast<CMultiColumnText&>(result);
        return document.GetSection(0)->GetEditorHeight();
    });
}

void BM_MultiColumnParagraph(benchmark::State& state) {
    MultiColumnText(state, Paragraph(state.range(0)));
}

void BM_MultiColumnParagraphWideColumn(benchmark::State& state) {
    MultiColumnText(state, Paragraph(state.range(0)), 100000000);
}

void BM_MultiColumnOpenPresenter(benchmark::State& state) {
    MultiColumnText(state, OpenPresenter(state.range(0)));
}

void BM_MultiColumnClosedPresenter(benchmark::State& state) {
    MultiColumnText(state, ClosedPresenter(state.range(0)));
}

void BM_MultiColumnZeroWidthBreaks(benchmark::State& state) {
    MultiColumnText(state, ZeroWidthBreaks(state.range(0)));
}

void BM_MultiColumnParagraphWideColumnBidi(benchmark::State& state) {
    MultiColumnText(state, Paragraph(state.range(0)), 100000000, true);
}

void BM_MultiColumnOpenPresenterBidi(benchmark::State& state) {
    MultiColumnText(state, OpenPresenter(state.range(0)), 0, true);
}

void BM_MultiColumnClosedPresenterBidi(benchmark::State& state) {
    MultiColumnText(state, ClosedPresenter(state.range(0)), 0, true);
}

void BM_MultiColumnZeroWidthBreaksBidi(benchmark::State& state) {
    MultiColumnText(state, ZeroWidthBreaks(state.range(0)), 0, true);
}

// n units of first followed by what repeats.
std::u16string Units(const std::u16string& first, const std::u16string& repeated, int64_t n) {
    std::u16string text = first;
    while (static_cast<int64_t>(text.size()) < n)
        text += repeated;
    text.resize(static_cast<size_t>(n));
    return text;
}

struct Shape {
    const char* name;
    std::u16string first;
    std::u16string repeated;
    int width;                   // of the prompt and the column; 0 for the default
    int wrapCount;               // of the column
    bool platformShapes = false; // Arabic shaped by the platform's shaper
};

const Shape kShapes[] = {
    {"HebrewLetterThenBreaks", u"\u05D0", u"\u200B", 0, 0},
    {"ArabicDigitThenBreaks", u"\u0661", u"\u200B", 0, 0},
    {"BreaksAndRightToLeftMarks", u"", u"\u200B\u200F", 0, 0},
    {"BreaksAndLeftToRightMarks", u"", u"\u200B\u200E", 0, 0},
    {"BreaksAndJoiners", u"", u"\u200B\u200D", 0, 0},
    {"BreaksAndWordJoiners", u"", u"\u200B\u2060", 0, 0},
    {"HebrewRun", u"", u"\u05D0", 0, 0},
    {"HebrewTabs", u"", u"\u05D0\t", 0, 0},
    {"HebrewWordsWide", u"", u"\u05D0\u05D1\u05D2 ", 100000000, 0},
    {"LongWordWrapAt40", u"", u"m", 0, 40},
    {"ArabicLetterThenBreaks", u"\u0628", u"\u200B", 0, 0},
    {"ArabicLettersAndBreaks", u"", u"\u0628\u200B", 0, 0},
    {"ArabicWordsWide", u"", u"\u0628\u064A\u062A ", 100000000, 0},
    {"ArabicTildesWide", u"", u"\u0628~\u0628 ", 100000000, 0},
    {"ArabicLettersAndBreaksWide", u"", u"\u0628\u200B", 100000000, 0},
    {"IdeographsAndBreaksWide", u"", u"\u6F22\u5B57\u200B", 100000000, 0},
    {"ArabicAndLatinWordsWide", u"", u"\u0628\u064A\u062A word ", 100000000, 0},
    // Characters that take no room after each zero-width space.
    {"PointsAndBreaks", u"", u"\u05B7\u200B", 0, 0},
    {"AccentsAndBreaks", u"", u"\u0301\u200B", 0, 0},
    {"GraphemeJoinersAndBreaks", u"", u"\u034F\u200B", 0, 0},
    {"VariationSelectorsAndBreaks", u"", u"\uFE0F\u200B", 0, 0},
    {"PointsAndBreaksPlatformShaper", u"", u"\u05B7\u200B", 0, 0, true},
    // Lines that no line width fills.
    {"HebrewAndLatinWordsWide", u"", u"\u05D0\u05D1\u05D2 word ", 1000000, 0},
    {"ArabicAndLatinWordsWideColumn", u"", u"\u0628\u064A\u062A word ", 1000000, 0},
    {"JoinedLetterThenHebrewWordsWide", u"\u0628\u200D", u"\u05D0\u05D1\u05D2 ", 1000000, 0},
    {"JoinedLetterThenDigitsWide", u"\u0628\u200D", u"\u0661\u0662 ", 1000000, 0},
    {"ArabicLettersAndBreaksPlatformShaper", u"", u"\u0628\u200B", 1000000, 0, true},
    {"JoinerAmongLatinWordsWide", u"\u0628\u200D", u" word", 1000000, 0},
    {"TildeAmongLatinWordsWide", u"\u0628~", u" word", 1000000, 0},
    {"SyriacAmongLatinWordsWide", u"\u0712\u0710", u" word", 1000000, 0},
    {"ArabicWordThenBracketedWordsWide", u"\u0628\u064A\u062A ", u"(word) ", 1000000, 0},
    {"SyriacLettersAndBreaksWide", u"", u"\u0712\u200B", 1000000, 0},
    {"NkoLettersAndBreaksWide", u"", u"\u07CA\u200B", 1000000, 0},
    {"SupplementaryAndBreaksWide", u"", u"\U0001F600\u200B", 1000000, 0},
    // A letter, then marks that no line fills: shaped in pieces, those past the run's first
    // marks apart.
    {"DevanagariLetterThenSigns", u"\u0915", u"\u0941", 0, 0},
    {"ArabicLetterThenFathas", u"\u0628", u"\u064E", 0, 0},
    {"ArabicLetterThenFathasPlatformShaper", u"\u0628", u"\u064E", 0, 0, true},

    // Lines whose settled part no longer holds with what follows.
    {"SupplementaryAndWordsWide", u"", u"\U0001F600word ", 1000000, 0},
    {"WordsThenJoinedLetterThenSpacesWide", Units(u"", u"word ", 1000) + u"\u0628~", u" ", 1000000,
     0},
};

[[maybe_unused]] const bool kShapesRegistered = [] {
    for (const Shape& shape : kShapes)
        for (int multi : {0, 1})
            for (int bidi : {0, 1}) {
                const std::string name = std::string("Shape/") + shape.name +
                                         (multi ? "/MultiColumn" : "/SingleColumn") +
                                         (bidi ? "/On" : "/Off");
                benchmark::RegisterBenchmark(
                    name.c_str(),
                    [shape, multi, bidi](benchmark::State& state) {
                        const std::u16string text =
                            Units(shape.first, shape.repeated, state.range(0));
                        if (multi)
                            MultiColumnText(state, text, shape.width, bidi != 0, shape.wrapCount,
                                            shape.platformShapes);
                        else
                            SingleColumnText(state, text, bidi != 0, shape.width,
                                             shape.platformShapes);
                    })
                    ->Arg(2000)
                    ->Arg(20000)
                    ->Unit(benchmark::kMillisecond);
            }
    return true;
}();

void BM_AssignmentTextParagraph(benchmark::State& state) {
    Setup();
    CFieldStore fields;
    std::unique_ptr<CImportTarget> target(CAssignmentText::CreateImportTarget(&fields));
    Import(state, *target, Paragraph(state.range(0)), [](CTextObject&) { return 1; });
}

} // namespace

BENCHMARK(BM_SingleColumnLongWord)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SingleColumnLoneSurrogates)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultiColumnParagraph)->Arg(5000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssignmentTextParagraph)->Arg(5000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SingleColumnOpenPresenter)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SingleColumnClosedPresenter)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SingleColumnZeroWidthBreaks)->Arg(4000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultiColumnParagraphWideColumn)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultiColumnOpenPresenter)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultiColumnClosedPresenter)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultiColumnZeroWidthBreaks)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SingleColumnOpenPresenterBidi)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SingleColumnClosedPresenterBidi)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SingleColumnZeroWidthBreaksBidi)->Arg(4000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultiColumnParagraphWideColumnBidi)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultiColumnOpenPresenterBidi)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultiColumnClosedPresenterBidi)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultiColumnZeroWidthBreaksBidi)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);
