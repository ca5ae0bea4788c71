// Drives the multi-line Unicode edit control with random keys, mouse and scroll messages,
// sizes, focus changes, texts (line feeds, spaces, Hebrew, Arabic, surrogates) and changes
// of wrap, border, alignment, font and bidirectional support, on the recording back end.
// After each step: the text is what was set last, the display lines joined give it back
// (wrapped: line feeds as spaces), the kept layout equals a fresh build, and every position
// the control keeps lies within the text's display positions; after each step that renews
// the vertical bar (not a resize, not a border change) its range is 0 to lines - 1.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "platform/Dc.h"
#include "platform/HostSettings.h"
#include "platform/Keyboard.h"
#include "platform/MessageQueue.h"
#include "platform/ScrollBar.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/MultilineUnicodeEditCtl.h"
#include "tavrel/SysColourMetricCache.h"
#include "tavrel/UnicodeManager.h"

namespace {

WCHAR Unit(std::uint8_t kind, std::uint8_t value) {
    switch (kind % 10) {
        case 0:
        case 1:
        case 2:
            return static_cast<WCHAR>(u'a' + value % 26);
        case 3:
            return u' ';
        case 4:
            return u'\n';
        case 5:
            return static_cast<WCHAR>(0x05D0 + value % 27); // Hebrew letters
        case 6:
            return static_cast<WCHAR>(0x0620 + value % 0x40); // Arabic
        case 7:
            return static_cast<WCHAR>((value & 1 ? 0xD800 : 0xDC00) + value); // surrogates
        case 8:
            return static_cast<WCHAR>(u"0123456789.,-\u200C\u064B"[value % 15]);
        default: {
            const WCHAR raw = static_cast<WCHAR>(kind << 8 | value);
            return raw == 0 ? WCHAR(1) : raw;
        }
    }
}

struct Setup {
    Setup() {
        SetRegistryFolder(fuzz::Scratch().c_str());
        const std::string conf = "<?xml version=\"1.0\"?>\n<fontconfig>"
                                 "<dir>/usr/share/fonts/truetype/dejavu</dir>"
                                 "<dir>/usr/share/fonts/truetype/liberation2</dir>"
                                 "<cachedir>" +
                                 fuzz::Scratch() + "/cache</cachedir></fontconfig>\n";
        fuzz::WriteFile(fuzz::ScratchFile("fonts.conf"), conf.data(), conf.size());
        SetFontConfigurationFile(fuzz::ScratchFile("fonts.conf").c_str());
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 800, 600});
        SetVirtualClock(true, 1000);
        manager = CUnicodeManager::GetObjectA();
        fuzz::Guarded([] { CUnicodeManager::Initialise(0); });
        CFontDescriptor font;
        font.SetSize(16);
        font.AddFont("Liberation Sans");
        fuzz::Guarded([&] { manager->SetControlsFontDescriptor(font); });
        UpdateSysColourMetricCache();
        if (!parent.CreateEx(0, nullptr, "host", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 600, 400),
                             nullptr, 0) ||
            !sibling.CreateEx(0, nullptr, "sibling", WS_CHILD | WS_VISIBLE, CRect(500, 0, 550, 50),
                              &parent, 2) ||
            !canvas.CreateCompatibleDC(nullptr))
            abort();
    }
    CUnicodeManager* manager = nullptr;
    CWnd parent;
    CWnd sibling;
    CDC canvas;
};

void Pump() {
    MSG msg;
    for (int i = 0; i < 64 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i)
        DispatchMessageA(&msg);
}

void Check(CMultilineUnicodeEditCtl& edit, const std::u16string& text) {
    const StringW content = edit.GetString();
    FUZZ_CHECK(std::u16string(content, static_cast<size_t>(content.GetLength())) == text);
    const CUnicodeEditLayout& layout = edit.GetLayout();
    std::u16string joined;
    for (int i = 0; i < layout.GetLineCount(); ++i) {
        joined += layout.GetLineText(i);
        if (!layout.IsWrapped() && i + 1 < layout.GetLineCount())
            joined += u'\n';
    }
    std::u16string expected = text;
    if (layout.IsWrapped()) {
        for (char16_t& c : expected)
            if (c == u'\n')
                c = u' ';
    } else if (!expected.empty() && expected.back() == u'\n') {
        expected.pop_back(); // the empty piece after a final line feed is no line
    }
    FUZZ_CHECK(joined == expected);
    FUZZ_CHECK(edit.GetLayout() == edit.BuildFreshLayout());
    const int end = layout.GetEndOfText();
    for (int p : {edit.GetCaretPosition(), edit.GetSelectionAnchor(), edit.GetSelectionEnd()})
        FUZZ_CHECK(p >= 0 && p <= end);
    FUZZ_CHECK(edit.GetHorizontalOffset() >= 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup* setup = new Setup;
    fuzz::Input input(data, size);
    CMultilineUnicodeEditCtl edit;
    if (!edit.Create(&setup->parent, 100, CRect(0, 0, 120, 80)))
        abort();
    std::u16string text;
    bool renewed = false;
    for (int step = 0; step < 48 && !input.Empty(); ++step) {
        const std::uint8_t op = input.Byte();
        renewed = false;
        fuzz::Guarded([&] {
            switch (op % 13) {
                case 0: {
                    static const int keys[] = {VK_TAB,  VK_RETURN, VK_ESCAPE, VK_HOME, VK_END,
                                               VK_LEFT, VK_RIGHT,  VK_UP,     VK_DOWN, 'A'};
                    const std::uint8_t choice = input.Byte();
                    SetKeyState(VK_SHIFT, choice & 0x40 ? SHORT(0x8000) : SHORT(0));
                    SetKeyState(VK_CONTROL, choice & 0x80 ? SHORT(0x8000) : SHORT(0));
                    edit.SendMessage(WM_KEYDOWN, static_cast<WPARAM>(keys[(choice & 0x3F) % 10]));
                    ClearKeyStates();
                    break;
                }
                case 1: {
                    static const UINT messages[] = {WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP,
                                                    WM_LBUTTONDBLCLK};
                    const UINT message = messages[input.Byte() % 4];
                    const int x = static_cast<int>(input.Byte()) - 40;
                    const int y = static_cast<int>(input.Byte()) - 40;
                    edit.SendMessage(message, 0,
                                     MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
                    break;
                }
                case 2:
                    edit.SendMessage(WM_VSCROLL, MAKEWPARAM(input.Byte() % 10, input.Byte()));
                    break;
                case 3:
                    edit.MoveWindow(0, 0, input.Byte(), input.Byte() % 160);
                    break;
                case 4: {
                    const std::uint8_t which = input.Byte() % 4;
                    HWND target = which == 0   ? edit.m_hWnd
                                  : which == 1 ? setup->parent.m_hWnd
                                  : which == 2 ? setup->sibling.m_hWnd
                                               : nullptr;
                    SetFocus(target);
                    break;
                }
                case 5: {
                    const int n = input.Byte() * 2 % 300;
                    text.clear();
                    for (int i = 0; i < n && !input.Empty(); ++i) {
                        const std::uint8_t kind = input.Byte();
                        text += Unit(kind, input.Byte());
                    }
                    edit.SetString(reinterpret_cast<const unsigned short*>(text.c_str()));
                    renewed = true;
                    break;
                }
                case 6:
                    edit.SetWrap(input.Byte() & 1);
                    renewed = true;
                    break;
                case 7:
                    edit.SetBorder(input.Byte() & 1);
                    break;
                case 8:
                    edit.SetAlignment(input.Byte() % 4);
                    break;
                case 9: {
                    const std::string font =
                        std::to_string(input.Byte() % 40) + "\n1\nLiberation Sans\n";
                    edit.SetFontData(font.c_str(), input.Byte() & 1, 0);
                    renewed = true; // not reached when the font cannot be made
                    break;
                }
                case 10:
                    edit.Invalidate();
                    RenderWindow(edit.m_hWnd, setup->canvas);
                    ClearDrawingLog(setup->canvas);
                    break;
                case 11:
                    setup->manager->SetBIDIEnabled(input.Byte() & 1);
                    break;
                default:
                    Pump();
                    break;
            }
        });
        Check(edit, text);
        if (renewed) {
            SCROLLINFO bar{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
            FUZZ_CHECK(GetScrollInfo(edit.m_hWnd, SB_VERT, &bar));
            FUZZ_CHECK(bar.nMin == 0 && bar.nMax == edit.GetLayout().GetLineCount() - 1);
        }
    }
    ClearKeyStates();
    SetFocus(nullptr);
    ReleaseCapture();
    edit.DestroyWindow();
    Pump();
    ClearDrawingLog(setup->canvas);
    return 0;
}
