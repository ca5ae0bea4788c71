// The layer's own message box and path dialog (for folders and files), shown
// when a person at a display answers them (an installed handler still answers first).
// They are plain windows of the model, painted and driven like every other.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/Dialog.h"
#include "platform/Gdi.h"
#include "platform/Keyboard.h"
#include "platform/Menu.h"
#include "platform/MessageBox.h"
#include "platform/ScrollBar.h"
#include "platform/SystemMetrics.h"
#include "framework/Placement.h"
#include "user/Display.h"
#include "user/LocalLoop.h"
#include "user/MessageBoxInternal.h"
#include "user/WindowModel.h"

using namespace user;
using framework::KeptInWorkArea;
using framework::WorkArea;

namespace {

constexpr const char* kBoxClass = "LayerBox";
constexpr const char* kIconClass = "LayerBoxIcon";
constexpr int kIconSize = 32;
constexpr int kMargin = 12;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kGap = 8;
constexpr int kLineHeight = 16;

// A box's answer, kept with its window while its loop runs.
struct BoxAnswer {
    int result = 0;
    int closeResult = 0; // what closing the window answers (0: closing is refused)
};

LRESULT BoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        auto* answer = reinterpret_cast<BoxAnswer*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        const int id = LOWORD(wParam);
        if (answer && (lParam || id == IDOK || id == IDCANCEL)) {
            // A click on a button answers with it; closing (IDCANCEL without a control)
            // answers as the box allows.
            if (!lParam && id == IDCANCEL && !GetDlgItem(window, IDCANCEL))
                answer->result = answer->closeResult;
            else if (GetDlgItem(window, id))
                answer->result = id;
        }
        return 0;
    }
    return DefDlgProcA(window, message, wParam, lParam);
}

// The box's icon, as its type asks (GWLP_USERDATA): the stop sign, a red octagon with a
// white cross, or the warning sign, a yellow triangle with a black mark.
LRESULT IconProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT)
        return DefWindowProcA(window, message, wParam, lParam);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    const auto icon = static_cast<UINT>(GetWindowLongPtrA(window, GWLP_USERDATA));
    const int n = kIconSize;
    HGDIOBJ pen = nullptr;
    HGDIOBJ brush = nullptr;
    if (icon == MB_ICONSTOP) {
        const int c = n * 3 / 10; // the corners cut off
        const POINT octagon[] = {
            {c, 0},     {n - 1 - c, 0}, {n - 1, c}, {n - 1, n - 1 - c}, {n - 1 - c, n - 1},
            {c, n - 1}, {0, n - 1 - c}, {0, c}};
        pen = SelectObject(dc, CreatePen(PS_SOLID, 1, RGB(128, 0, 0)));
        brush = SelectObject(dc, CreateSolidBrush(RGB(208, 0, 0)));
        Polygon(dc, octagon, 8);
        DeleteObject(SelectObject(dc, CreatePen(PS_SOLID, 4, RGB(255, 255, 255))));
        MoveToEx(dc, n / 3, n / 3, nullptr);
        LineTo(dc, n - n / 3, n - n / 3);
        MoveToEx(dc, n - n / 3, n / 3, nullptr);
        LineTo(dc, n / 3, n - n / 3);
    } else {
        const POINT triangle[] = {{n / 2, 1}, {n - 1, n - 2}, {0, n - 2}};
        pen = SelectObject(dc, CreatePen(PS_SOLID, 1, RGB(96, 80, 0)));
        brush = SelectObject(dc, CreateSolidBrush(RGB(255, 208, 0)));
        Polygon(dc, triangle, 3);
        DeleteObject(SelectObject(dc, CreatePen(PS_SOLID, 3, RGB(0, 0, 0))));
        MoveToEx(dc, n / 2, n / 3, nullptr);
        LineTo(dc, n / 2, n * 2 / 3);
        MoveToEx(dc, n / 2, n * 2 / 3 + 4, nullptr);
        LineTo(dc, n / 2, n * 2 / 3 + 6);
    }
    DeleteObject(SelectObject(dc, pen));
    DeleteObject(SelectObject(dc, brush));
    EndPaint(window, &paint);
    return 0;
}

HWND TopOf(HWND window) {
    while (window && (GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD))
        window = GetParent(window);
    return window;
}

void RegisterOnce(const char* name, WNDPROC procedure, int background) {
    WNDCLASSA existing{};
    if (GetClassInfoA(nullptr, name, &existing))
        return;
    WNDCLASSA wc{};
    wc.lpfnWndProc = procedure;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(background + 1));
    wc.lpszClassName = name;
    RegisterClassA(&wc);
}

SIZE TextSize(const std::string& text) {
    SIZE size{0, 0};
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return size;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        SIZE s{0, 0};
        GetTextExtentPoint32A(dc, line.c_str(), static_cast<int>(line.size()), &s);
        size.cx = std::max(size.cx, s.cx);
        size.cy += kLineHeight;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    DeleteDC(dc);
    return size;
}

int WidthOf(HDC dc, const std::string& text) {
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

bool ContinuesCodePoint(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Where the code point after the one starting at i starts.
size_t NextCodePoint(const std::string& text, size_t i) {
    ++i;
    while (i < text.size() && ContinuesCodePoint(text[i]))
        ++i;
    return i;
}

// How many bytes of word's start fit in width: whole code points, at least one (all of it
// when it fits). The prefix grows by doubling and is then halved down, so that breaking a
// pasted run without a space measures little more than the run itself.
size_t FittingPrefix(HDC dc, const std::string& word, int width) {
    if (word.empty())
        return 0;
    size_t fits = NextCodePoint(word, 0);
    size_t tooLong = std::string::npos;
    for (size_t count = fits * 2; tooLong == std::string::npos; count *= 2) {
        size_t end = fits;
        while (end < count && end < word.size())
            end = NextCodePoint(word, end);
        if (WidthOf(dc, word.substr(0, end)) > width)
            tooLong = end;
        else if (end >= word.size())
            return word.size();
        else
            fits = end;
    }
    for (;;) {
        size_t middle = fits + (tooLong - fits) / 2;
        while (middle < tooLong && ContinuesCodePoint(word[middle]))
            ++middle;
        if (middle <= fits)
            middle = NextCodePoint(word, fits);
        if (middle >= tooLong)
            return fits;
        if (WidthOf(dc, word.substr(0, middle)) > width)
            tooLong = middle;
        else
            fits = middle;
    }
}

// The lines a box shows its text in: its own line breaks kept, each paragraph broken at
// spaces to at most width, and a word wider than that broken inside.
std::vector<std::string> WrappedLines(HDC dc, const std::string& text, int width) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        std::string paragraph =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!paragraph.empty() && paragraph.back() == '\r')
            paragraph.pop_back();
        std::string line;
        size_t i = 0;
        for (bool first = true; first || i <= paragraph.size(); first = false) {
            size_t wordEnd = paragraph.find(' ', i);
            if (wordEnd == std::string::npos)
                wordEnd = paragraph.size();
            std::string word = paragraph.substr(i, wordEnd - i);
            i = wordEnd + 1;
            const std::string joined = first ? word : std::string(line).append(" ").append(word);
            if (WidthOf(dc, joined) <= width) {
                line = joined;
                continue;
            }
            if (!first)
                lines.push_back(line);
            for (size_t fits; (fits = FittingPrefix(dc, word, width)) < word.size();
                 word.erase(0, fits))
                lines.push_back(word.substr(0, fits));
            line = word;
        }
        lines.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

// Makes a captioned top-level window whose client area is width x height (less where the
// window would not fit in the work area), centred in the work area.
HWND MakeBox(const std::string& caption, HWND owner, int width, int height) {
    RegisterOnce(kBoxClass, BoxProc, COLOR_BTNFACE);
    const int x = std::max(0, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
    const int y = std::max(0, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);
    HWND box = CreateWindowExA(0, kBoxClass, caption.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU, x,
                               y, width, height, owner, nullptr, nullptr, nullptr);
    if (!box)
        return nullptr;
    RECT frame{};
    RECT client{};
    GetWindowRect(box, &frame);
    GetClientRect(box, &client);
    const RECT work = WorkArea();
    const int frameWidth =
        std::min<int>(width + (frame.right - frame.left) - client.right, work.right - work.left);
    const int frameHeight =
        std::min<int>(height + (frame.bottom - frame.top) - client.bottom, work.bottom - work.top);
    const POINT at = KeptInWorkArea(work.left + (work.right - work.left - frameWidth) / 2,
                                    work.top + (work.bottom - work.top - frameHeight) / 2,
                                    frameWidth, frameHeight);
    SetWindowPos(box, nullptr, at.x, at.y, frameWidth, frameHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    return box;
}

HWND AddControl(HWND box, const char* className, const std::string& text, DWORD style, int id,
                RECT r) {
    HWND control =
        CreateWindowExA(0, className, text.c_str(), WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                        r.right - r.left, r.bottom - r.top, box,
                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    return control;
}

// What a person gives a window: keys, characters and the mouse's messages.
bool IsInput(const MSG& msg) {
    return (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) ||
           (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
           (msg.message >= WM_NCMOUSEMOVE && msg.message <= WM_NCLBUTTONUP);
}

// Runs the box until it is answered: the owner is disabled meanwhile, as under a modal
// dialog. Input ending without an answer answers fallback.
int RunBox(HWND box, HWND owner, HWND first, int fallback,
           const std::function<void()>& answered = {}) {
    BoxAnswer answer;
    answer.closeResult = fallback;
    bool unanswered = false;
    SetWindowLongPtrA(box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&answer));
    HWND top = owner ? TopOf(owner) : nullptr;
    // Shown first, so the owner keeps its focus for when it is active again (disabling
    // takes the focus away).
    ShowWindow(box, SW_SHOW);
    const bool disabled = HoldOwnerForModal(top, box);
    if (first)
        SetFocus(first);
    while (!answer.result && IsWindow(box)) {
        MSG msg{};
        INT_PTR given = 0;
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            LoopStep step =
                NextLoopInput(LOCAL_LOOP_REQUEST{LocalLoopKind::Dialog, box}, &msg, &given);
            if (step == LoopStep::Answer) {
                answer.result = static_cast<int>(given);
                break;
            }
            if (step == LoopStep::Cancelled) {
                answer.result = fallback;
                unanswered = true;
                break;
            }
        } else if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            answer.result = fallback;
            break;
        }
        // Input queued for a window before the box disabled it (keys typed ahead, the rest
        // of a double click) is dropped: that window takes none now.
        if (IsInput(msg) && !TakesInput(msg.hwnd))
            continue;
        if (!IsDialogMessageA(box, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    if (answered && IsWindow(box))
        answered();
    if (disabled)
        ReleaseOwnerAfterModal(top);
    if (IsWindow(box)) {
        SetWindowLongPtrA(box, GWLP_USERDATA, 0);
        DestroyWindow(box);
    }
    if (top && IsWindow(top))
        SetActiveWindow(top);
    SetModalEndedUnanswered(unanswered);
    return answer.result;
}

struct ButtonSet {
    std::vector<std::pair<int, const char*>> buttons;
    int closeResult;
};

ButtonSet ButtonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {{{IDOK, "OK"}, {IDCANCEL, "Cancel"}}, IDCANCEL};
        case MB_ABORTRETRYIGNORE:
            return {{{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}}, 0};
        case MB_YESNOCANCEL:
            return {{{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}}, IDCANCEL};
        case MB_YESNO:
            return {{{IDYES, "&Yes"}, {IDNO, "&No"}}, 0};
        case MB_RETRYCANCEL:
            return {{{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}}, IDCANCEL};
        default:
            return {{{IDOK, "OK"}}, IDOK};
    }
}

} // namespace

int user::DisplayMessageBox(const MESSAGEBOX_REQUEST& request) {
    const ButtonSet set = ButtonsOf(request.type);
    const int count = static_cast<int>(set.buttons.size());
    const int buttonsWidth = count * kButtonWidth + (count - 1) * kGap;
    // The text is broken into lines no wider than five eighths of the work area, and the
    // label shows them as they are (each fits, so it breaks none again).
    const RECT work = WorkArea();
    std::string shown;
    SIZE text{0, 0};
    if (HDC dc = CreateCompatibleDC(nullptr)) {
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc, &metrics);
        const std::vector<std::string> lines = WrappedLines(
            dc, request.text, std::max<int>(buttonsWidth, (work.right - work.left) * 5 / 8));
        for (size_t i = 0; i < lines.size(); ++i) {
            text.cx = std::max(text.cx, WidthOf(dc, lines[i]));
            shown.append(i ? "\n" : "").append(lines[i]);
        }
        text.cy = static_cast<int>(lines.size()) * std::max<int>(metrics.tmHeight, 1);
        DeleteDC(dc);
    }
    // The stop and warning signs stand left of the text.
    const UINT icon = request.type & MB_ICONMASK;
    const bool drawn = icon == MB_ICONSTOP || icon == MB_ICONEXCLAMATION;
    const int textLeft = drawn ? kMargin + kIconSize + kMargin : kMargin;
    const int width = std::max<int>(textLeft - kMargin + text.cx, buttonsWidth) + 2 * kMargin;
    const int unanswered = UnansweredMessageBoxResult(request.type);
    HWND box = MakeBox(request.caption, request.owner, width,
                       kMargin + std::max<int>(text.cy, drawn ? kIconSize : 0) + kMargin +
                           kButtonHeight + kMargin);
    if (!box) {
        SetModalEndedUnanswered(true);
        return unanswered;
    }
    // A box taller than the work area was made smaller: the buttons stay, the text is cut.
    RECT client{};
    GetClientRect(box, &client);
    const int height = client.bottom;
    AddControl(box, WC_STATICA, shown, SS_LEFT | SS_NOPREFIX, -1,
               RECT{textLeft, kMargin, textLeft + text.cx,
                    std::min<int>(kMargin + text.cy, height - 2 * kMargin - kButtonHeight)});
    if (drawn) {
        RegisterOnce(kIconClass, IconProc, COLOR_BTNFACE);
        HWND sign = AddControl(box, kIconClass, "", 0, -1,
                               RECT{kMargin, kMargin, kMargin + kIconSize, kMargin + kIconSize});
        SetWindowLongPtrA(sign, GWLP_USERDATA, static_cast<LONG_PTR>(icon));
    }
    size_t def = (request.type & MB_DEFMASK) >> 8;
    if (def >= set.buttons.size())
        def = 0;
    HWND first = nullptr;
    int x = (width - buttonsWidth) / 2;
    const int y = height - kMargin - kButtonHeight;
    for (size_t i = 0; i < set.buttons.size(); ++i) {
        HWND button =
            AddControl(box, WC_BUTTONA, set.buttons[i].second,
                       WS_TABSTOP | (i == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                       set.buttons[i].first, RECT{x, y, x + kButtonWidth, y + kButtonHeight});
        if (i == def)
            first = button;
        x += kButtonWidth + kGap;
    }
    const int result =
        RunBox(box, request.owner, first, set.closeResult ? set.closeResult : unanswered);
    return result ? result : unanswered;
}

std::optional<std::string> user::DisplayPathDialog(HWND owner, const std::string& caption,
                                                   const std::string& prompt,
                                                   const std::string& initial) {
    constexpr int kFieldWidth = 320;
    constexpr int kPathId = 100;
    const SIZE text = TextSize(prompt);
    const int width = std::max<int>(kFieldWidth, text.cx) + 2 * kMargin;
    const int height = kMargin + text.cy + kGap + kButtonHeight + kMargin + kButtonHeight + kMargin;
    HWND box = MakeBox(caption, owner, width, height);
    if (!box)
        return std::nullopt;
    AddControl(box, WC_STATICA, prompt, SS_LEFT, -1,
               RECT{kMargin, kMargin, kMargin + text.cx, kMargin + text.cy});
    const int fieldTop = kMargin + text.cy + kGap;
    HWND field =
        AddControl(box, WC_EDITA, initial, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, kPathId,
                   RECT{kMargin, fieldTop, width - kMargin, fieldTop + kButtonHeight});
    const int y = height - kMargin - kButtonHeight;
    int x = width - kMargin - 2 * kButtonWidth - kGap;
    AddControl(box, WC_BUTTONA, "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK,
               RECT{x, y, x + kButtonWidth, y + kButtonHeight});
    x += kButtonWidth + kGap;
    AddControl(box, WC_BUTTONA, "Cancel", WS_TABSTOP, IDCANCEL,
               RECT{x, y, x + kButtonWidth, y + kButtonHeight});
    // The field is read as the box is answered, while it still lives.
    std::string path;
    const int result = RunBox(box, owner, field, IDCANCEL, [&path, field] {
        const int length = GetWindowTextLengthA(field);
        path.assign(static_cast<size_t>(length) + 1, '\0');
        GetWindowTextA(field, path.data(), length + 1);
        path.resize(static_cast<size_t>(std::max(length, 0)));
    });
    if (result != IDOK)
        return std::nullopt;
    return path;
}
