// Moves the caret of the multi-line Unicode edit control 500 lines down from the top of a
// 40,000-character text and 500 lines up again, painting after each key (raster back end,
// Liberation Sans 16, a 400 x 300 client), and, as the baseline, walks every line break of
// the whole text with ICU's line break iterator once per key.
// Reads: time per key of each (items per second: keys for the control, walks for ICU).
//
// Then types one character at a time (WM_CHAR with bit 31) in the middle of a 40,000- and
// of a 4,000,000-character text, painting after each, against one repaint of the same
// visible lines with nothing typed (BM_EditRepaintOnly). Reads: time per keystroke; a
// keystroke should cost little more than its repaint, and no more in the longer text.
//
// Then gives the control one word of 1,000 and of 100,000 letters, no space in it, and
// wraps it (BM_EditWrapWideWord). Reads: time per unit (items per second), which should
// not grow with the word.

#include <benchmark/benchmark.h>
#include <unicode/ubrk.h>

#include <cstdlib>
#include <map>
#include <string>

#include "platform/Dc.h"
#include "platform/HostSettings.h"
#include "platform/Keyboard.h"
#include "platform/ScrollBar.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/MultilineUnicodeEditCtl.h"
#include "tavrel/SysColourMetricCache.h"
#include "tavrel/UnicodeManager.h"

namespace {

constexpr int kTextLength = 40000;
constexpr int kKeys = 500;
constexpr int kClientWidth = 400;
constexpr int kClientHeight = 300;

// Latin and Hebrew words from a fixed list, a line feed after every 400 or so characters.
const std::u16string& Text() {
    static const std::u16string text = [] {
        static const char16_t* const words[] = {u"edit",
                                                u"caret",
                                                u"line",
                                                u"window",
                                                u"display",
                                                u"\u05E9\u05DC\u05D5\u05DD",
                                                u"\u05E2\u05D5\u05DC\u05DD",
                                                u"\u05E1\u05E4\u05E8",
                                                u"selection",
                                                u"scroll",
                                                u"paint",
                                                u"\u05D3\u05D1\u05E8",
                                                u"keyboard",
                                                u"text"};
        std::u16string out;
        int sinceBreak = 0;
        for (int i = 0; static_cast<int>(out.size()) < kTextLength; ++i) {
            std::u16string word = words[(i * 7 + i / 5) % 14];
            out += word;
            sinceBreak += static_cast<int>(word.size()) + 1;
            if (sinceBreak >= 400) {
                out += u'\n';
                sinceBreak = 0;
            } else {
                out += u' ';
            }
        }
        out.resize(kTextLength);
        return out;
    }();
    return text;
}

struct Fixture {
    Fixture() {
        char folder[] = "/tmp/ravlin-bench-XXXXXX";
        if (!mkdtemp(folder))
            std::abort();
        SetRegistryFolder(folder);
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 1920, 1080});
        CUnicodeManager* manager = CUnicodeManager::Initialise(0);
        CFontDescriptor font;
        font.SetSize(16);
        font.AddFont("Liberation Sans");
        manager->SetControlsFontDescriptor(font);
        UpdateSysColourMetricCache();
        parent.CreateEx(0, nullptr, "host", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 800, 600),
                        nullptr, 0);
        edit.Create(&parent, 100, CRect(0, 0, kClientWidth, kClientHeight));
        CRect window, client;
        edit.GetWindowRect(&window);
        edit.GetClientRect(&client);
        edit.MoveWindow(0, 0, kClientWidth + (window.right - window.left) - client.right,
                        kClientHeight + (window.bottom - window.top) - client.bottom);
        edit.SetString(reinterpret_cast<const unsigned short*>(Text().c_str()));
        canvas.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&canvas, kClientWidth + 40, kClientHeight + 40);
        canvas.SelectObject(&bitmap);
    }
    void Key(int key) {
        edit.SendMessage(WM_KEYDOWN, static_cast<WPARAM>(key), 0);
        edit.Invalidate();
        RenderWindow(edit.m_hWnd, canvas);
    }
    CWnd parent;
    CMultilineUnicodeEditCtl edit;
    CDC canvas;
    CBitmap bitmap;
};

void BM_EditDownAndUp(benchmark::State& state) {
    static Fixture* fixture = new Fixture;
    for (auto _ : state) {
        SetKeyState(VK_CONTROL, static_cast<SHORT>(0x8000));
        fixture->edit.SendMessage(WM_KEYDOWN, VK_HOME, 0);
        SetKeyState(VK_CONTROL, 0);
        for (int i = 0; i < kKeys; ++i)
            fixture->Key(VK_DOWN);
        for (int i = 0; i < kKeys; ++i)
            fixture->Key(VK_UP);
        benchmark::DoNotOptimize(fixture->edit.GetCaretPosition());
    }
    state.SetItemsProcessed(state.iterations() * 2 * kKeys);
}
BENCHMARK(BM_EditDownAndUp)->Unit(benchmark::kMillisecond);

// The baseline: every line break of the whole text, once per key.
void BM_IcuLineBreaks(benchmark::State& state) {
    const std::u16string& text = Text();
    for (auto _ : state) {
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator* breaks =
            ubrk_open(UBRK_LINE, "en", text.data(), static_cast<int32_t>(text.size()), &status);
        int32_t count = 0;
        if (U_SUCCESS(status))
            for (int32_t at = ubrk_first(breaks); at != UBRK_DONE; at = ubrk_next(breaks))
                ++count;
        ubrk_close(breaks);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IcuLineBreaks)->Unit(benchmark::kMicrosecond);

// Words with spaces, so that lines wrap as they would while someone types.
const char16_t kTyping[] = u"typed into the middle of a long text ";
constexpr int kTypingUnits = static_cast<int>(sizeof kTyping / sizeof kTyping[0]) - 1;

// A control holding a text of the given length (the 40,000-character text repeated), its
// view scrolled to the middle with the caret there.
Fixture& Typing(int length) {
    static std::map<int, Fixture*> fixtures;
    Fixture*& fixture = fixtures[length];
    if (!fixture) {
        fixture = new Fixture;
        std::u16string text;
        while (static_cast<int>(text.size()) < length)
            text += Text();
        text.resize(static_cast<size_t>(length));
        CMultilineUnicodeEditCtl& edit = fixture->edit;
        edit.SetString(reinterpret_cast<const unsigned short*>(text.c_str()));
        SCROLLINFO bar{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
        GetScrollInfo(edit.m_hWnd, SB_VERT, &bar);
        SCROLLINFO middle{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, bar.nMax / 2, 0};
        SetScrollInfo(edit.m_hWnd, SB_VERT, &middle, TRUE);
        edit.SendMessage(WM_VSCROLL, SB_ENDSCROLL, 0);
        edit.Invalidate();
        RenderWindow(edit.m_hWnd, fixture->canvas);
    }
    return *fixture;
}

// One character typed (WM_CHAR with bit 31) in the middle of the text, with the repaint.
// The argument is the text's length.
void BM_EditKeystroke(benchmark::State& state) {
    Fixture& fixture = Typing(static_cast<int>(state.range(0)));
    CMultilineUnicodeEditCtl& edit = fixture.edit;
    int i = 0;
    for (auto _ : state) {
        edit.SendMessage(WM_CHAR, 0x80000000u | kTyping[i++ % kTypingUnits], 0);
        edit.Invalidate();
        RenderWindow(edit.m_hWnd, fixture.canvas);
    }
    benchmark::DoNotOptimize(edit.GetCaretPosition());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EditKeystroke)->Arg(kTextLength)->Arg(4000000)->Unit(benchmark::kMicrosecond);

// The baseline of a keystroke: one repaint of the same visible lines, nothing typed.
void BM_EditRepaintOnly(benchmark::State& state) {
    Fixture& fixture = Typing(kTextLength);
    for (auto _ : state) {
        fixture.edit.Invalidate();
        RenderWindow(fixture.edit.m_hWnd, fixture.canvas);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EditRepaintOnly)->Unit(benchmark::kMicrosecond);

// One word without a space, wrapped into lines as wide as the control. The argument is the
// word's length in units.
void BM_EditWrapWideWord(benchmark::State& state) {
    static Fixture* fixture = new Fixture;
    std::u16string word;
    const int length = static_cast<int>(state.range(0));
    for (int i = 0; word.size() < static_cast<size_t>(length); ++i)
        word += static_cast<char16_t>(u'a' + i % 26);
    CMultilineUnicodeEditCtl& edit = fixture->edit;
    for (auto _ : state) {
        // A string set builds the layout for its scroll range.
        edit.SetString(reinterpret_cast<const unsigned short*>(word.c_str()));
        benchmark::DoNotOptimize(edit.GetCaretPosition());
    }
    state.SetItemsProcessed(state.iterations() * length);
}
BENCHMARK(BM_EditWrapWideWord)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
