// Drives the multi-line Unicode edit control with random keys, characters, mouse and scroll
// messages, sizes, focus changes, texts (line feeds, carriage returns, spaces, Hebrew,
// Arabic, surrogates), clipboard contents, commands, replacements of the selection, limits,
// upper-casing and changes of wrap, border, alignment, font and bidirectional support, on the
// recording back end. A model of the text follows every step: what was set (where undo
// starts), typed (upper-cased under make-upper, ignored where the control ignores it), erased
// before or at the caret's text position (a surrogate pair or a CR LF whole), broken, cut,
// pasted or undone. After each step: the text is the model's, the display lines joined give
// it back (wrapped: line feeds as spaces), the kept layout equals a fresh build, every
// position the control keeps lies within the text's display positions, the caret is never
// behind a paragraph's line end nor inside a surrogate pair or a CR LF, and no line starts
// inside one; after each step that renews the vertical bar (not a resize, not a border
// change) its range is 0 to lines - 1. Two undos in a row give the text back.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "platform/Clipboard.h"
#include "platform/CodePage.h"
#include "platform/Crt.h"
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
            return value % 3 == 0 ? u'\r' : u'\n';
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

// What the harness expects of the control's text.
struct Model {
    std::u16string text;
    std::u16string undo;
    std::optional<std::u16string> clipboard; // the text a paste takes
    bool held = false;                       // another window holds the clipboard open
    bool makeUpper = false;
    int limit = 0;
};

// Whether text position t parts a surrogate pair or a CR LF, one character to the control.
bool Inside(const std::u16string& text, int t) {
    if (t <= 0 || t >= static_cast<int>(text.size()))
        return false;
    const char16_t before = text[static_cast<size_t>(t - 1)];
    const char16_t after = text[static_cast<size_t>(t)];
    return (before >= 0xD800 && before <= 0xDBFF && after >= 0xDC00 && after <= 0xDFFF) ||
           (before == u'\r' && after == u'\n');
}

// The text positions of the caret and of the selection's ends, and whether there is one.
struct Positions {
    int caret;
    int low;
    int high;
    bool selected;
};

Positions Read(CMultilineUnicodeEditCtl& edit) {
    const CUnicodeEditLayout& layout = edit.GetLayout();
    const int anchor = edit.GetSelectionAnchor();
    const int end = edit.GetSelectionEnd();
    const StringW content = edit.GetString();
    const std::u16string text(content, static_cast<size_t>(content.GetLength()));
    int low = layout.GetTextPosition(std::min(anchor, end));
    int high = layout.GetTextPosition(std::max(anchor, end));
    // An end inside a character takes it whole.
    if (Inside(text, low))
        --low;
    if (Inside(text, high))
        ++high;
    return {layout.GetTextPosition(edit.GetCaretPosition()), low, std::max(low, high),
            anchor != end};
}

void EraseSelection(Model& model, const Positions& at) {
    model.undo = model.text;
    model.text.erase(static_cast<size_t>(at.low), static_cast<size_t>(at.high - at.low));
}

void Copy(Model& model, const Positions& at) {
    if (at.selected && !model.held)
        model.clipboard =
            model.text.substr(static_cast<size_t>(at.low), static_cast<size_t>(at.high - at.low));
}

void Cut(Model& model, const Positions& at) {
    if (!at.selected || model.held)
        return;
    Copy(model, at);
    EraseSelection(model, at);
}

void Paste(Model& model, const Positions& at) {
    if (model.held || !model.clipboard)
        return;
    const std::u16string before = model.text;
    int t = at.caret;
    if (at.selected) {
        EraseSelection(model, at);
        t = at.low;
    }
    model.undo = before;
    model.text.insert(static_cast<size_t>(t), *model.clipboard);
}

void Undo(Model& model) {
    std::swap(model.text, model.undo);
}

// The model's side of a key (the state of Shift, Ctrl and Alt as the control reads it).
void PredictKey(Model& model, const Positions& at, int key, bool shift, bool control, bool alt) {
    const int length = static_cast<int>(model.text.size());
    switch (key) {
        case VK_BACK:
            if (alt)
                Undo(model);
            else if (at.selected)
                EraseSelection(model, at);
            else if (at.caret > 0) {
                // A surrogate pair or a CR LF goes whole.
                const int from = Inside(model.text, at.caret - 1) ? at.caret - 2 : at.caret - 1;
                model.text.erase(static_cast<size_t>(from), static_cast<size_t>(at.caret - from));
            }
            break;
        case VK_DELETE:
            if (shift)
                Cut(model, at);
            else if (at.selected)
                EraseSelection(model, at);
            else if (at.caret < length)
                model.text.erase(static_cast<size_t>(at.caret),
                                 Inside(model.text, at.caret + 1) ? 2 : 1);
            break;
        case VK_RETURN:
            if (shift || control)
                model.text.insert(static_cast<size_t>(at.caret), 1, u'\n');
            break;
        case VK_INSERT:
            if (control)
                Copy(model, at);
            else if (shift)
                Paste(model, at);
            break;
        case 'C':
            if (control)
                Copy(model, at);
            break;
        case 'V':
            if (control)
                Paste(model, at);
            break;
        case 'X':
            if (control)
                Cut(model, at);
            break;
        case 'Z':
            if (control)
                Undo(model);
            break;
        default:
            break;
    }
}

void PredictCharacter(Model& model, const Positions& at, WCHAR unit) {
    if (model.limit != 0 && static_cast<int>(model.text.size()) >= model.limit)
        return;
    if (unit < 0x20 || unit == 0x7F)
        return;
    // A pair's first half only where both fit, its second only behind its first.
    if (unit >= 0xD800 && unit <= 0xDBFF && model.limit != 0 &&
        static_cast<int>(model.text.size()) + 2 > model.limit)
        return;
    if (unit >= 0xDC00 && unit <= 0xDFFF &&
        (at.selected || at.caret == 0 || model.text[static_cast<size_t>(at.caret - 1)] < 0xD800 ||
         model.text[static_cast<size_t>(at.caret - 1)] > 0xDBFF))
        return;
    int t = at.caret;
    if (at.selected) {
        EraseSelection(model, at);
        t = at.low;
    }
    model.text.insert(static_cast<size_t>(t), 1, model.makeUpper ? towupper(unit) : unit);
}

// A block put on the clipboard as given: its text runs to the first zero or the block's
// end, in whole units.
std::u16string ClipboardText(UINT format, const std::vector<BYTE>& bytes) {
    if (format == CF_UNICODETEXT) {
        std::u16string text;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const auto unit = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
            if (unit == 0)
                break;
            text.push_back(unit);
        }
        return text;
    }
    std::string ansi(bytes.begin(), std::find(bytes.begin(), bytes.end(), BYTE(0)));
    std::u16string text(ansi.size() * 2 + 1, u'\0');
    const int units = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()),
                                          text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(std::max(units, 0)));
    return text;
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
    const int end = layout.GetLastPosition();
    for (int p : {edit.GetCaretPosition(), edit.GetSelectionAnchor(), edit.GetSelectionEnd()})
        FUZZ_CHECK(p >= 0 && p <= end);
    // The caret is never behind a paragraph's line end, where it would show on one line
    // while typing goes to the next, nor inside a surrogate pair or a CR LF; no line starts
    // inside one.
    FUZZ_CHECK(layout.GetCaretPlace(edit.GetCaretPosition()) == edit.GetCaretPosition());
    FUZZ_CHECK(!Inside(text, layout.GetTextPosition(edit.GetCaretPosition())));
    for (int line = 1; line < layout.GetLineCount(); ++line)
        FUZZ_CHECK(!Inside(text, layout.GetLineTextStart(line)));
    FUZZ_CHECK(edit.GetHorizontalOffset() >= 0);
}

std::u16string RandomText(fuzz::Input& input, int n) {
    std::u16string text;
    for (int i = 0; i < n && !input.Empty(); ++i) {
        const std::uint8_t kind = input.Byte();
        text += Unit(kind, input.Byte());
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup* setup = new Setup;
    fuzz::Input input(data, size);
    ResetClipboard();
    CMultilineUnicodeEditCtl edit;
    if (!edit.Create(&setup->parent, 100, CRect(0, 0, 120, 80)))
        abort();
    Model model;
    bool renewed = false;
    for (int step = 0; step < 48 && !input.Empty(); ++step) {
        const std::uint8_t op = input.Byte();
        renewed = false;
        const std::u16string before = model.text;
        fuzz::Guarded([&] {
            switch (op % 26) {
                case 0: {
                    static const int keys[] = {VK_TAB,  VK_RETURN, VK_ESCAPE, VK_HOME, VK_END,
                                               VK_LEFT, VK_RIGHT,  VK_UP,     VK_DOWN, 'A'};
                    const std::uint8_t choice = input.Byte();
                    SetKeyState(VK_SHIFT, choice & 0x40 ? SHORT(0x8000) : SHORT(0));
                    SetKeyState(VK_CONTROL, choice & 0x80 ? SHORT(0x8000) : SHORT(0));
                    const int key = keys[(choice & 0x3F) % 10];
                    PredictKey(model, Read(edit), key, choice & 0x40, choice & 0x80, false);
                    edit.SendMessage(WM_KEYDOWN, static_cast<WPARAM>(key));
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
                    model.text = RandomText(input, input.Byte() * 2 % 300);
                    model.undo = model.text; // a text the program sets is where undo starts
                    edit.SetString(reinterpret_cast<const unsigned short*>(model.text.c_str()));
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
                case 13:
                case 14:
                case 15: {
                    // A character: mostly a unit with bit 31, else an 8-bit one or a control.
                    const std::uint8_t kind = input.Byte();
                    const std::uint8_t value = input.Byte();
                    WPARAM character = 0x80000000u | Unit(kind, value);
                    if (kind % 7 == 6)
                        character = value;
                    else if (kind % 7 == 5)
                        character = 0x80000000u | (value % 0x21 == 0x20 ? 0x7F : value % 0x20);
                    PredictCharacter(
                        model, Read(edit),
                        setup->manager->ConvertCharMessage(static_cast<unsigned>(character)));
                    edit.SendMessage(WM_CHAR, character);
                    renewed = model.text != before;
                    break;
                }
                case 16:
                case 17: {
                    // The editing keys, each with or without Shift, Ctrl and Alt.
                    static const int keys[] = {VK_BACK, VK_DELETE, VK_RETURN, VK_INSERT,
                                               'C',     'V',       'X',       'Z'};
                    const std::uint8_t choice = input.Byte();
                    const bool shift = choice & 0x20;
                    const bool control = choice & 0x40;
                    const bool alt = choice & 0x80;
                    SetKeyState(VK_SHIFT, shift ? SHORT(0x8000) : SHORT(0));
                    SetKeyState(VK_CONTROL, control ? SHORT(0x8000) : SHORT(0));
                    SetKeyState(VK_MENU, alt ? SHORT(0x8000) : SHORT(0));
                    const int key = keys[choice % 8];
                    PredictKey(model, Read(edit), key, shift, control, alt);
                    if (model.held)
                        FUZZ_CHECK(OpenClipboard(setup->sibling.m_hWnd));
                    edit.SendMessage(WM_KEYDOWN, static_cast<WPARAM>(key));
                    if (model.held)
                        FUZZ_CHECK(CloseClipboard());
                    ClearKeyStates();
                    renewed = model.text != before;
                    break;
                }
                case 18: {
                    // The clipboard: UTF-16, 8-bit, both or neither, given as a host would
                    // (no zero at the end, odd sizes); or held open by another window.
                    const std::uint8_t kind = input.Byte();
                    ResetClipboard();
                    model.clipboard.reset();
                    model.held = kind & 8;
                    std::vector<BYTE> bytes;
                    const int n = input.Byte() % 24;
                    for (int i = 0; i < n && !input.Empty(); ++i) {
                        const std::uint8_t value = input.Byte();
                        bytes.push_back(value % 5 == 0 ? BYTE(value % 3 == 0 ? 0 : 0x0A)
                                                       : BYTE(value));
                    }
                    if (kind & 2) {
                        SetClipboardBytes(CF_TEXT, bytes);
                        model.clipboard = ClipboardText(CF_TEXT, bytes);
                    }
                    if (kind & 1) {
                        SetClipboardBytes(CF_UNICODETEXT, bytes);
                        model.clipboard = ClipboardText(CF_UNICODETEXT, bytes);
                    }
                    break;
                }
                case 19: {
                    static const UINT commands[] = {13038, 13039, 13046, 13040, 13041};
                    const UINT command = commands[input.Byte() % 5];
                    const Positions at = Read(edit);
                    if (command == 13038)
                        Copy(model, at);
                    else if (command == 13039)
                        Paste(model, at);
                    else if (command == 13046)
                        Cut(model, at);
                    if (model.held)
                        FUZZ_CHECK(OpenClipboard(setup->sibling.m_hWnd));
                    edit.SendMessage(WM_COMMAND, command);
                    if (model.held)
                        FUZZ_CHECK(CloseClipboard());
                    renewed = model.text != before;
                    break;
                }
                case 20: {
                    // Two undos in a row give the text back.
                    SetKeyState(VK_CONTROL, SHORT(0x8000));
                    edit.SendMessage(WM_KEYDOWN, 'Z');
                    Undo(model);
                    const StringW once = edit.GetString();
                    FUZZ_CHECK(std::u16string(once, static_cast<size_t>(once.GetLength())) ==
                               model.text);
                    edit.SendMessage(WM_KEYDOWN, 'Z');
                    Undo(model);
                    ClearKeyStates();
                    FUZZ_CHECK(model.text == before);
                    renewed = true;
                    break;
                }
                case 21: {
                    const std::u16string replacement = RandomText(input, input.Byte() % 12);
                    const Positions at = Read(edit);
                    if (at.selected) {
                        model.text = model.text.substr(0, static_cast<size_t>(at.low)) +
                                     replacement + model.text.substr(static_cast<size_t>(at.high));
                        model.undo = model.text;
                    }
                    edit.ReplaceSel(reinterpret_cast<const unsigned short*>(replacement.c_str()));
                    renewed = at.selected;
                    break;
                }
                case 22: {
                    const auto limit = static_cast<short>(static_cast<int>(input.Byte()) - 40);
                    model.limit = limit;
                    if (limit > 0 && static_cast<int>(model.text.size()) > limit)
                        // Not inside a surrogate pair or a CR LF.
                        model.undo = model.text = model.text.substr(
                            0, static_cast<size_t>(Inside(model.text, limit) ? limit - 1 : limit));
                    else if (limit < 0)
                        model.undo = model.text = std::u16string();
                    edit.SetLimitText(limit);
                    renewed = true;
                    break;
                }
                case 23: {
                    model.makeUpper = input.Byte() & 1;
                    if (model.makeUpper) {
                        for (char16_t& unit : model.text)
                            unit = towupper(unit);
                        model.undo = model.text;
                    }
                    edit.SetMakeUpper(model.makeUpper ? 1 : 0);
                    renewed = true;
                    break;
                }
                default:
                    Pump();
                    break;
            }
        });
        Check(edit, model.text);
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
    ResetClipboard();
    return 0;
}
