// The multi-line Unicode edit control through the window model's messages and its public
// operations, on the recording back end (font 16: every letter advances 8, lines 18 high).

#include "tavrel/MultilineUnicodeEditCtl.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/Clipboard.h"
#include "platform/Dc.h"
#include "platform/Dialog.h"
#include "platform/Exception.h"
#include "platform/HostSettings.h"
#include "platform/Keyboard.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/Thread.h"
#include "platform/ScrollBar.h"
#include "platform/SystemMetrics.h"
#include "support/ClipboardText.h"
#include "support/MenuReader.h"
#include "support/RegistryFolder.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/KBLayout.h"
#include "tavrel/SysColourMetricCache.h"
#include "tavrel/UnicodeManager.h"
#include "support/UnicodeManager.h"

namespace {

constexpr UINT kGetDlgCode = 0x0087;
constexpr SHORT kDown = static_cast<SHORT>(0x8000);

class RecordingSink : public CMultilineUnicodeEditCtlSink {
public:
    void OnReturnPressed() override { events.push_back("return"); }
    void OnEscapePressed() override { events.push_back("escape"); }
    void OnTabPressed(int shift) override { events.push_back(shift ? "shift+tab" : "tab"); }
    void OnMouseButtonDown() override { events.push_back("down"); }
    void OnMouseButtonUp() override { events.push_back("up"); }
    void OnCursorUpFromFirstLine() override { events.push_back("up from first"); }
    void OnCursorDownFromLastLine() override { events.push_back("down from last"); }
    void OnFocusLost() override { events.push_back("focus lost"); }
    std::vector<std::string> events;
};

// One text output of a paint.
struct Output {
    CRect rect;
    std::string text;
    std::string colour;
    std::string background;
};

// A control whose drawing of a part can be made to throw or to paint again inside, and
// which notes the commands and keys that reach it.
class ProbedEdit : public CMultilineUnicodeEditCtl {
public:
    bool throwOnDraw = false;
    bool paintInside = false;
    int parts = 0;
    std::vector<int> commands;
    int keys = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND)
            commands.push_back(LOWORD(wParam));
        if (message == WM_KEYDOWN)
            ++keys;
        return CMultilineUnicodeEditCtl::WindowProc(message, wParam, lParam);
    }

    void DrawStringPortion(CDC& dc, const CRect& rect, const std::u16string& part,
                           const std::vector<int>& classes, bool selected) override {
        ++parts;
        if (throwOnDraw)
            throw std::runtime_error("drawing failed");
        if (paintInside) {
            paintInside = false;
            SendMessage(WM_PAINT);
        }
        CMultilineUnicodeEditCtl::DrawStringPortion(dc, rect, part, classes, selected);
    }
};

class EditCtl : public ::testing::Test {
protected:
    void SetUp() override {
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Recording, 800, 600});
        SetVirtualClock(true, 1000);
        ResetClipboard();
        // A Greek layout installed beside the US one (where this process starts the manager).
        SetKeyboardLayouts({Layout(0x04090409), Layout(0x04080408)}, Layout(0x04090409));
        manager = StartUnicodeManager(0);
        CFontDescriptor font;
        font.SetSize(16);
        font.AddFont("Arial");
        manager->SetControlsFontDescriptor(font);
        SetSystemColour(COLOR_HIGHLIGHT, RGB(0, 0, 0x80));
        SetSystemColour(COLOR_HIGHLIGHTTEXT, RGB(0xFF, 0xFF, 0xFF));
        UpdateSysColourMetricCache();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "host", WS_OVERLAPPED | WS_VISIBLE,
                                    CRect(0, 0, 600, 400), nullptr, 0));
        ASSERT_TRUE(sibling.CreateEx(0, nullptr, "sibling", WS_CHILD | WS_VISIBLE,
                                     CRect(500, 0, 550, 50), &parent, 2));
        ASSERT_TRUE(canvas.CreateCompatibleDC(nullptr));
    }
    void TearDown() override {
        edit.DestroyWindow();
        parent.DestroyWindow();
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        SetFocus(nullptr);
        ClearKeyStates();
        SetVirtualClock(false);
        ResetSystemColoursAndMetrics();
        manager->SetBIDIEnabled(0);
        SelectKeyboard(nullptr);
        SetKeyboardLayouts({Layout(0x04090409)}, Layout(0x04090409));
        ResetClipboard();
    }
    static HKL Layout(UINT_PTR value) { return reinterpret_cast<HKL>(value); }

    // The control with a client area of the given size.
    void Make(int width, int height, const char16_t* text = u"") {
        ASSERT_TRUE(edit.Create(&parent, 100, CRect(0, 0, width, height)));
        Resize(width, height);
        edit.SetString(reinterpret_cast<const unsigned short*>(text));
    }
    void Resize(int width, int height) {
        CRect window, client;
        edit.GetWindowRect(&window);
        edit.GetClientRect(&client);
        edit.MoveWindow(0, 0, width + (window.right - window.left) - client.right,
                        height + (window.bottom - window.top) - client.bottom);
    }
    void SetText(const char16_t* text) {
        edit.SetString(reinterpret_cast<const unsigned short*>(text));
    }

    void Key(int key, bool shift = false, bool control = false, bool alt = false) {
        SetKeyState(VK_SHIFT, shift ? kDown : 0);
        SetKeyState(VK_CONTROL, control ? kDown : 0);
        SetKeyState(VK_MENU, alt ? kDown : 0);
        edit.SendMessage(WM_KEYDOWN, static_cast<WPARAM>(key), 0);
        SetKeyState(VK_SHIFT, 0);
        SetKeyState(VK_CONTROL, 0);
        SetKeyState(VK_MENU, 0);
    }
    // A character as the system's keyboards deliver it: a UTF-16 unit with bit 31.
    void Char(WCHAR unit) { edit.SendMessage(WM_CHAR, 0x80000000u | unit, 0); }
    std::u16string Text() const {
        const StringW text = edit.GetString();
        return std::u16string(text, static_cast<size_t>(text.GetLength()));
    }
    // Selects from display position anchor to end on a one-line text, by keys.
    void Select(int anchor, int end) {
        Key(VK_HOME, false, true);
        for (int i = 0; i < anchor; ++i)
            Key(VK_RIGHT);
        for (int i = anchor; i < end; ++i)
            Key(VK_RIGHT, true);
        for (int i = end; i < anchor; ++i)
            Key(VK_LEFT, true);
    }
    // The units (bytes for 8-bit text) under a format, the terminating zero included;
    // nothing when the format is not there.
    static std::optional<std::u16string> Clipboard(UINT format) {
        std::optional<std::vector<BYTE>> bytes = GetClipboardBytes(format);
        if (!bytes)
            return std::nullopt;
        std::u16string text;
        if (format == CF_UNICODETEXT)
            for (size_t i = 0; i + 1 < bytes->size(); i += 2)
                text.push_back(static_cast<char16_t>((*bytes)[i] | (*bytes)[i + 1] << 8));
        else
            text.assign(bytes->begin(), bytes->end());
        return text;
    }
    // Runs the thread's loop over what is posted to the control so far.
    static void RunLoop() {
        PostQuitMessage(0);
        CWinThread loop;
        loop.Run();
    }
    void Mouse(UINT message, int x, int y) {
        edit.SendMessage(message, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    }
    // The vertical bar's range, page and position.
    std::vector<int> Bar() {
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
        EXPECT_TRUE(GetScrollInfo(edit.m_hWnd, SB_VERT, &info));
        return {info.nMin, info.nMax, static_cast<int>(info.nPage), info.nPos};
    }
    std::pair<int, int> Selection() const {
        return {edit.GetSelectionAnchor(), edit.GetSelectionEnd()};
    }

    // Makes the named keyboard current (null: the first one again).
    void SelectKeyboard(const char* name) {
        manager->EnableKeyboardSwitching(1);
        for (int i = 0; i < manager->GetKeyboardCount(); ++i) {
            CKBLayout* keyboard = manager->GetKeyboard(i);
            if (!name || keyboard->GetName() == name) {
                keyboard->SetEnabled(1);
                manager->ActivateKeyboard(i, 0);
                break;
            }
        }
        manager->EnableKeyboardSwitching(0);
    }

    // The text outputs of a paint of the control.
    std::vector<Output> Paint() {
        ClearDrawingLog(canvas);
        edit.Invalidate();
        EXPECT_TRUE(RenderWindow(edit.m_hWnd, canvas));
        static const std::regex line(
            R"re(ExtTextOutW (-?\d+),(-?\d+) options=0x[0-9A-Fa-f]+ rect=(-?\d+),(-?\d+),(-?\d+),(-?\d+) "(.*)" shown ".*" font\(.*\) color=(#[0-9A-F]+) bk=(#[0-9A-F]+) .*)re");
        std::vector<Output> outputs;
        for (const std::string& entry : GetDrawingLog(canvas)) {
            std::smatch m;
            if (std::regex_match(entry, m, line))
                outputs.push_back(
                    {CRect(std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5]), std::stoi(m[6])),
                     m[7], m[8], m[9]});
        }
        return outputs;
    }

    RegistryFolder registry;
    CUnicodeManager* manager = nullptr;
    CWnd parent;
    CWnd sibling;
    CDC canvas;
    ProbedEdit edit;
    RecordingSink sink;
};

TEST_F(EditCtl, Creation) {
    ASSERT_TRUE(edit.Create(&parent, 100, CRect(0, 0, 200, 100)));
    EXPECT_EQ(edit.GetStyle(), 0x50210000u);
    // The bar from 0 to 0, shown disabled.
    EXPECT_EQ(Bar(), (std::vector<int>{0, 0, 0, 0}));
    SCROLLBAR_PARTS parts{};
    ASSERT_TRUE(GetScrollBarParts(edit.m_hWnd, SB_VERT, &parts));
    EXPECT_TRUE(parts.shown);
    EXPECT_FALSE(parts.enabled);
    EXPECT_EQ(edit.SendMessage(kGetDlgCode), 0x85);
    EXPECT_EQ(edit.GetAlignment(), 0);
    EXPECT_EQ(edit.GetTextHeight(), 18);
    EXPECT_EQ(edit.GetCaretPoint().x, 6);
    EXPECT_EQ(edit.GetCaretPoint().y, 2);
    edit.SetFontData("20\n1\nArial\n", 0, 0);
    EXPECT_EQ(edit.GetTextHeight(), 22);
    edit.SetFontData("not a font", 0, 0); // Arial 12
    EXPECT_EQ(edit.GetTextHeight(), 14);
    edit.DestroyWindow();

    SelectKeyboard("Hebrew (Internal)");
    Make(200, 100);
    EXPECT_EQ(edit.GetAlignment(), 1);
}

TEST_F(EditCtl, BlackOnWhiteInsideTheFrame) {
    Make(120, 60, u"ab");
    std::vector<Output> border = Paint();
    // The fill, then the parts before, in and after the (empty) selection.
    ASSERT_EQ(border.size(), 4u);
    // The frame's 2-pixel edge is outside the fill; the text starts at 2 + 4.
    EXPECT_EQ(border[0].rect, CRect(2, 2, 118, 58));
    EXPECT_EQ(border[0].background, "#FFFFFF");
    EXPECT_EQ(border[3].rect, CRect(6, 2, 114, 20));
    EXPECT_EQ(border[3].text, "ab");
    EXPECT_EQ(border[3].colour, "#000000");
    edit.SetBorder(0);
    edit.SetColours(RGB(0x11, 0x22, 0x33), RGB(0xAA, 0xBB, 0xCC));
    std::vector<Output> plain = Paint();
    ASSERT_EQ(plain.size(), 4u);
    EXPECT_EQ(plain[0].rect, CRect(0, 0, 120, 60));
    EXPECT_EQ(plain[0].background, "#AABBCC");
    EXPECT_EQ(plain[3].rect, CRect(4, 2, 116, 20));
    EXPECT_EQ(plain[3].colour, "#112233");
}

TEST_F(EditCtl, LayoutFollowsTheClient) {
    Make(103, 100, u"aaaa bbbb cccc");
    const CUnicodeEditLayout& layout = edit.GetLayout();
    ASSERT_EQ(layout.GetLineCount(), 2);
    EXPECT_EQ(layout.GetLineText(0), u"aaaa bbbb ");
    EXPECT_EQ(layout.GetLineText(1), u"cccc");
    Resize(200, 100);
    EXPECT_EQ(edit.GetLayout().GetLineCount(), 1);
    edit.SetBorder(0);
    Resize(98, 100); // 80 wide again without the border's 5
    EXPECT_EQ(edit.GetLayout().GetLineCount(), 2);
    EXPECT_TRUE(edit.GetLayout() == edit.BuildFreshLayout());
}

TEST_F(EditCtl, WordMovesAndSelection) {
    Make(200, 100, u"ab cd");
    Key(VK_END);
    EXPECT_EQ(edit.GetCaretPosition(), 5);
    std::vector<int> seen;
    for (int i = 0; i < 2; ++i) {
        Key(VK_LEFT, false, true);
        seen.push_back(edit.GetCaretPosition());
    }
    for (int i = 0; i < 2; ++i) {
        Key(VK_RIGHT, false, true);
        seen.push_back(edit.GetCaretPosition());
    }
    EXPECT_EQ(seen, (std::vector<int>{3, 0, 2, 5}));

    SetText(u"aaaa bbbb cccc dddd");
    edit.SetWrap(0);
    edit.SetFocus();              // as a press gives it, before the control sees the press
    Mouse(WM_LBUTTONDOWN, 86, 5); // between the tenth and eleventh letter
    Mouse(WM_LBUTTONUP, 86, 5);
    EXPECT_EQ(edit.GetCaretPosition(), 10);
    Key(VK_RIGHT, true);
    Key(VK_RIGHT, true);
    EXPECT_EQ(Selection(), std::make_pair(10, 12));
    Key(VK_RIGHT);
    EXPECT_EQ(Selection(), std::make_pair(0, 0));
    EXPECT_EQ(edit.GetCaretPosition(), 13);
}

TEST_F(EditCtl, FirstAndLastLines) {
    Make(103, 100, u"aaaa bbbb cccc");
    edit.RegisterSink(&sink);
    Key(VK_RIGHT);
    Key(VK_RIGHT);
    Key(VK_UP);
    EXPECT_EQ(edit.GetCaretPosition(), 2);
    Key(VK_UP, true); // moves within the first line by the point rule
    EXPECT_EQ(edit.GetCaretPosition(), 2);
    Key(VK_DOWN);
    EXPECT_EQ(edit.GetCaretPosition(), 13);
    Key(VK_DOWN);
    EXPECT_EQ(edit.GetCaretPosition(), 13);
    Key(VK_UP, true);
    EXPECT_EQ(edit.GetCaretPosition(), 2);
    EXPECT_EQ(Selection(), std::make_pair(13, 2));
    EXPECT_EQ(sink.events, (std::vector<std::string>{"up from first", "down from last"}));
}

TEST_F(EditCtl, HomeEndAndSelectAll) {
    Make(103, 100, u"aaaa bbbb cccc");
    struct Step {
        int key;
        bool control;
        int caret;
    } steps[] = {{VK_END, false, 10},  {VK_HOME, true, 0},  {VK_END, true, 15},
                 {VK_HOME, false, 11}, {VK_END, false, 15}, {'A', true, 15}};
    for (const Step& step : steps) {
        Key(step.key, false, step.control);
        EXPECT_EQ(edit.GetCaretPosition(), step.caret) << step.key << " " << step.control;
    }
    EXPECT_EQ(Selection(), std::make_pair(0, 15));
    // A plain A is no shortcut.
    Key('A');
    EXPECT_EQ(Selection(), std::make_pair(0, 15));
}

TEST_F(EditCtl, RightToLeftKeyboardTurnsTheArrows) {
    Make(200, 100, u"abc");
    SelectKeyboard("Hebrew (Internal)");
    Key(VK_LEFT);
    EXPECT_EQ(edit.GetCaretPosition(), 1);
    Key(VK_RIGHT);
    EXPECT_EQ(edit.GetCaretPosition(), 0);
}

TEST_F(EditCtl, KeysForTheSink) {
    Make(200, 100, u"ab");
    edit.RegisterSink(&sink);
    Key(VK_TAB);
    Key(VK_TAB, true);
    Key(VK_RETURN);
    Key(VK_ESCAPE);
    EXPECT_EQ(sink.events, (std::vector<std::string>{"tab", "shift+tab", "return", "escape"}));
    EXPECT_EQ(edit.GetString(), StringW(u"ab"));
}

TEST_F(EditCtl, KeysReachTheSinkThroughTheDialogManager) {
    // A modeless dialog's loop hands each message to the dialog manager first.
    Make(200, 100, u"ab");
    edit.RegisterSink(&sink);
    edit.SetFocus();
    for (int key : {VK_TAB, VK_RETURN, VK_ESCAPE}) {
        MSG msg{edit.m_hWnd, WM_KEYDOWN, static_cast<WPARAM>(key), 0, 0, {0, 0}};
        EXPECT_TRUE(IsDialogMessageA(parent.m_hWnd, &msg)) << key;
    }
    EXPECT_EQ(sink.events, (std::vector<std::string>{"tab", "return", "escape"}));
    EXPECT_EQ(GetFocus(), edit.m_hWnd);
}

TEST_F(EditCtl, Focus) {
    Make(200, 100, u"ab cd");
    edit.RegisterSink(&sink);
    edit.SetFocus();
    EXPECT_EQ(Selection(), std::make_pair(0, 5));
    EXPECT_EQ(edit.GetCaretPosition(), 0);
    CARET_STATE caret = GetCaretState();
    EXPECT_EQ(caret.owner, edit.m_hWnd);
    EXPECT_TRUE(caret.shown);
    EXPECT_EQ(CRect(caret.rect), CRect(6, 2, 6 + GetSystemMetrics(SM_CXBORDER), 20));

    parent.SetFocus();
    EXPECT_TRUE(sink.events.empty());
    EXPECT_EQ(GetCaretState().owner, nullptr);
    edit.SetFocus();
    sibling.SetFocus();
    EXPECT_EQ(sink.events, (std::vector<std::string>{"focus lost"}));

    edit.SetInitialHighlightOff();
    Key(VK_END, true);
    edit.SetFocus();
    EXPECT_EQ(Selection(), std::make_pair(0, 0));
}

TEST_F(EditCtl, PressDragReleaseAndDoubleClick) {
    Make(200, 100, u"one two three");
    edit.RegisterSink(&sink);
    edit.SetInitialHighlightOff();
    // Letters are drawn from x 6 inside the border, each 8 wide.
    Mouse(WM_LBUTTONDOWN, 15, 5);
    EXPECT_EQ(GetCapture(), edit.m_hWnd);
    Mouse(WM_MOUSEMOVE, 47, 5);
    EXPECT_EQ(Selection(), std::make_pair(1, 5));
    Mouse(WM_LBUTTONUP, 47, 5);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(GetFocus(), edit.m_hWnd);
    Mouse(WM_MOUSEMOVE, 90, 5); // no longer dragging
    EXPECT_EQ(edit.GetCaretPosition(), 5);
    EXPECT_EQ(sink.events, (std::vector<std::string>{"down", "up"}));

    Mouse(WM_LBUTTONDBLCLK, 45, 5); // in "two"
    EXPECT_EQ(Selection(), std::make_pair(4, 7));
    EXPECT_EQ(edit.GetCaretPosition(), 7);
    Mouse(WM_LBUTTONDBLCLK, 30, 5); // on the space: nothing selected anew
    EXPECT_EQ(Selection(), std::make_pair(4, 7));
}

// A click lands on the line a paint draws under it, and the caret shows at that line's top
// beside the character clicked; a drag with the button held ends its selection there too:
// at the top 2 pixels of each line and the bottom 2 of the line above, in the margin above
// the first line shown (which is that line's), with the border on and off, scrolled or not.
// The caret never stands on a line too low to be drawn.
TEST_F(EditCtl, AClickLandsOnTheLineDrawnUnderIt) {
    // Four lines fit in 75 pixels, three inside the border's frame.
    Make(100, 75, u"aaaa\r\nbbbb\r\ncccc\r\ndddd\r\neeee\r\nffff");
    edit.SetInitialHighlightOff();
    // The text of the line holding a display position.
    auto lineOf = [&](int p) {
        const CUnicodeEditLayout& layout = edit.GetLayout();
        const std::u16string text = layout.GetShownText(layout.GetLineOfPosition(p));
        return std::string(text.begin(), text.end());
    };
    // The lines drawn, by their top: their parts' texts joined, and where their text starts.
    struct Drawn {
        std::string text;
        int left = -1;
    };
    auto drawn = [&] {
        std::map<int, Drawn> lines;
        for (const Output& o : Paint())
            if (o.rect.bottom - o.rect.top == 18) {
                Drawn& line = lines[o.rect.top];
                line.text += o.text;
                if (line.left < 0)
                    line.left = o.rect.left;
            }
        return lines;
    };
    for (int border : {1, 0})
        for (int scroll : {0, 1}) {
            SCOPED_TRACE(std::string(border ? "border" : "no border") + ", scrolled " +
                         std::to_string(scroll));
            edit.SetBorder(border);
            edit.SendMessage(WM_VSCROLL, SB_TOP, 0);
            if (scroll)
                edit.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
            ASSERT_EQ(GetScrollPos(edit.m_hWnd, SB_VERT), scroll);
            const std::map<int, Drawn> lines = drawn();
            ASSERT_EQ(lines.size(), border ? 3u : 4u);
            ASSERT_EQ(lines.begin()->first, 2);
            // Where each point should land: the line drawn there, the first above them all.
            std::vector<std::pair<int, const Drawn*>> points = {{0, &lines.begin()->second},
                                                                {1, &lines.begin()->second}};
            int top = -1;
            for (const auto& [lineTop, line] : lines) {
                if (top >= 0) {
                    points.push_back({lineTop - 2, &lines.at(top)});
                    points.push_back({lineTop - 1, &lines.at(top)});
                }
                points.push_back({lineTop, &line});
                points.push_back({lineTop + 1, &line});
                top = lineTop;
            }
            for (const auto& [y, line] : points) {
                SCOPED_TRACE("y " + std::to_string(y) + ", drawn " + line->text);
                // On the left half of the second letter: before it.
                const int x = line->left + 8 + 3;
                Mouse(WM_LBUTTONDOWN, x, y);
                Mouse(WM_LBUTTONUP, x, y);
                EXPECT_EQ(lineOf(edit.GetCaretPosition()), line->text);
                EXPECT_EQ(GetScrollPos(edit.m_hWnd, SB_VERT), scroll);
                const auto shown = lines.find(edit.GetCaretPoint().y);
                ASSERT_NE(shown, lines.end()) << "caret at y " << edit.GetCaretPoint().y;
                EXPECT_EQ(shown->second.text, line->text);
                EXPECT_EQ(edit.GetCaretPoint().x, line->left + 8);
                // A drag from the first line shown to the point.
                Mouse(WM_LBUTTONDOWN, 5, lines.begin()->first + 5);
                Mouse(WM_MOUSEMOVE, x, y);
                EXPECT_EQ(lineOf(edit.GetSelectionEnd()), line->text);
                Mouse(WM_LBUTTONUP, x, y);
            }
            // Down from the last line drawn brings the next one into view, and Up from the
            // first line shown the one above it; the caret shows on it.
            auto caretLineDrawn = [&] {
                const std::map<int, Drawn> now = drawn();
                const auto shown = now.find(edit.GetCaretPoint().y);
                ASSERT_NE(shown, now.end()) << "caret at y " << edit.GetCaretPoint().y;
                EXPECT_EQ(shown->second.text, lineOf(edit.GetCaretPosition()));
            };
            Mouse(WM_LBUTTONDOWN, 5, std::prev(lines.end())->first);
            Mouse(WM_LBUTTONUP, 5, std::prev(lines.end())->first);
            Key(VK_DOWN);
            EXPECT_EQ(GetScrollPos(edit.m_hWnd, SB_VERT), scroll + 1);
            caretLineDrawn();
            Mouse(WM_LBUTTONDOWN, 5, 2);
            Mouse(WM_LBUTTONUP, 5, 2);
            Key(VK_UP);
            EXPECT_EQ(GetScrollPos(edit.m_hWnd, SB_VERT), scroll);
            EXPECT_EQ(lineOf(edit.GetCaretPosition()), std::string(4, 'a' + scroll));
            caretLineDrawn();
        }
}

TEST_F(EditCtl, DestructionRevokesTheSink) {
    Make(200, 100, u"ab");
    edit.RegisterSink(&sink);
    edit.DestroyWindow();
    ASSERT_TRUE(edit.Create(&parent, 100, CRect(0, 0, 200, 100)));
    Key(VK_TAB);
    EXPECT_TRUE(sink.events.empty());
}

TEST_F(EditCtl, HorizontalOffsetWithWrappingOff) {
    Make(88, 100, u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
    edit.SetWrap(0);
    edit.SetBorder(0);
    for (int i = 0; i < 10; ++i)
        Key(VK_RIGHT);
    EXPECT_EQ(edit.GetHorizontalOffset(), 0);
    Key(VK_RIGHT);
    EXPECT_EQ(edit.GetHorizontalOffset(), 1);
    EXPECT_EQ(edit.GetCaretPoint().x, 4 + 80);
    Key(VK_RIGHT);
    EXPECT_EQ(edit.GetHorizontalOffset(), 2);
    Key(VK_HOME);
    EXPECT_EQ(edit.GetHorizontalOffset(), 0);
    EXPECT_EQ(edit.GetCaretPoint().x, 4);
}

// A line wider than the control shows from its horizontal offset on: the characters hidden at
// its leading side (the left, or the right when right-aligned) are not drawn, a click lands
// on the character drawn under it and the caret shows at that character's place.
TEST_F(EditCtl, ALineShownFromItsOffsetTakesClicksWhereItIsDrawn) {
    const std::string text = "abcdefghijklmnopqrstuvwxyz0123";
    Make(88, 40, std::u16string(text.begin(), text.end()).c_str());
    edit.SetWrap(0);
    edit.SetBorder(0);
    edit.SetInitialHighlightOff();
    for (int alignment : {0, 2}) {
        SCOPED_TRACE("alignment " + std::to_string(alignment));
        edit.SetAlignment(alignment);
        Key(alignment == 2 ? VK_HOME : VK_END);
        const int offset = edit.GetHorizontalOffset();
        ASSERT_GT(offset, 0);
        std::string drawn;
        int left = -1;
        for (const Output& o : Paint())
            if (o.rect.bottom - o.rect.top == 18) {
                drawn += o.text;
                if (left < 0)
                    left = o.rect.left;
            }
        const size_t hidden = static_cast<size_t>(offset);
        EXPECT_EQ(drawn,
                  alignment == 2 ? text.substr(0, text.size() - hidden) : text.substr(hidden));
        // On the left half of the fourth character drawn.
        Mouse(WM_LBUTTONDOWN, left + 8 * 3 + 2, 5);
        Mouse(WM_LBUTTONUP, left + 8 * 3 + 2, 5);
        EXPECT_EQ(edit.GetCaretPosition(), (alignment == 2 ? 0 : offset) + 3);
        EXPECT_EQ(edit.GetHorizontalOffset(), offset);
        EXPECT_EQ(edit.GetCaretPoint().x, left + 8 * 3);
    }
}

TEST_F(EditCtl, ScrollingKeepsTheCaretInView) {
    // Client 2h + 2 high, two lines without the border; five lines of five letters.
    Make(63, 38, u"aaaa bbbb cccc dddd eeee");
    edit.SetBorder(0);
    ASSERT_EQ(edit.GetLayout().GetLineCount(), 5);
    for (int i = 0; i < 4; ++i)
        Key(VK_DOWN);
    EXPECT_EQ(edit.GetCaretPosition(), 24);
    EXPECT_EQ(edit.GetCaretPoint().y, 18 + 2);
    EXPECT_EQ(GetScrollPos(edit.m_hWnd, SB_VERT), 3);
    edit.SendMessage(WM_VSCROLL, SB_PAGEUP, 0);
    EXPECT_EQ(GetScrollPos(edit.m_hWnd, SB_VERT), 1);
    EXPECT_EQ(edit.GetCaretPosition(), 6);
    EXPECT_EQ(edit.GetCaretPoint().y, 2);
    // Only lines that fit whole are drawn: the border's edge leaves room for one, and the
    // caret's line is that one.
    auto texts = [&] {
        std::vector<std::string> shown;
        for (const Output& o : Paint())
            if (!o.text.empty())
                shown.push_back(o.text);
        return shown;
    };
    EXPECT_EQ(texts(), (std::vector<std::string>{"bbbb ", "cccc "}));
    Key(VK_DOWN);
    ASSERT_EQ(edit.GetCaretPoint().y, 18 + 2);
    edit.SetBorder(1);
    EXPECT_EQ(texts(), (std::vector<std::string>{"cccc "}));
    EXPECT_EQ(GetScrollPos(edit.m_hWnd, SB_VERT), 2);
    EXPECT_EQ(edit.GetCaretPoint().y, 2);
    Key(VK_DOWN);
    EXPECT_EQ(texts(), (std::vector<std::string>{"dddd "}));
    EXPECT_EQ(GetScrollPos(edit.m_hWnd, SB_VERT), 3);
    EXPECT_EQ(edit.GetCaretPoint().y, 2);
}

TEST_F(EditCtl, ScrollRequests) {
    Make(63, 38, u"aaaa bbbb cccc dddd eeee");
    // Five lines, page 2: the bar's position goes up to 3.
    EXPECT_EQ(Bar(), (std::vector<int>{0, 4, 2, 0}));
    struct Request {
        int code;
        int caret;
        int position;
    } requests[] = {{SB_LINEDOWN, 6, 1},    {SB_PAGEDOWN, 18, 3},      {SB_PAGEDOWN, 24, 3},
                    {SB_LINEDOWN, 24, 3},   {SB_LINEUP, 12, 2},        {SB_PAGEUP, 0, 0},
                    {SB_TOP, 0, 0},         {SB_BOTTOM, 24, 3},        {SB_ENDSCROLL, 18, 3},
                    {SB_THUMBTRACK, 18, 3}, {SB_THUMBPOSITION, 18, 3}, {99, 18, 3}};
    for (const Request& r : requests) {
        edit.SendMessage(WM_VSCROLL, static_cast<WPARAM>(r.code), 0);
        EXPECT_EQ(edit.GetCaretPosition(), r.caret) << "request " << r.code;
        EXPECT_EQ(GetScrollPos(edit.m_hWnd, SB_VERT), r.position) << "request " << r.code;
    }
    // A click on the bar's upper arrow works it as the user would.
    edit.SendMessage(WM_VSCROLL, SB_TOP, 0);
    edit.SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
    SCROLLBAR_PARTS parts{};
    ASSERT_TRUE(GetScrollBarParts(edit.m_hWnd, SB_VERT, &parts));
    const POINT arrow{(parts.lineUp.left + parts.lineUp.right) / 2,
                      (parts.lineUp.top + parts.lineUp.bottom) / 2};
    InjectMouseButton(MouseButton::Left, true, arrow);
    InjectMouseButton(MouseButton::Left, false, arrow);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    EXPECT_EQ(GetScrollPos(edit.m_hWnd, SB_VERT), 1);
    EXPECT_EQ(edit.GetCaretPosition(), 6);

    // The range follows the lines; with none it is 0 to -1.
    SetText(u"");
    EXPECT_EQ(Bar(), (std::vector<int>{0, -1, 0, 0}));
}

TEST_F(EditCtl, PageKeysTurnTheBarsPages) {
    Make(63, 38, u"aaaa bbbb cccc dddd eeee");
    // Five lines, page 2: each key moves the view and the caret with it.
    struct Step {
        int key;
        int caret;
        int position;
    } steps[] = {{VK_NEXT, 12, 2}, {VK_NEXT, 24, 3}, {VK_NEXT, 24, 3},
                 {VK_PRIOR, 6, 1}, {VK_PRIOR, 0, 0}, {VK_PRIOR, 0, 0}};
    for (const Step& s : steps) {
        Key(s.key);
        EXPECT_EQ(edit.GetCaretPosition(), s.caret) << "key " << s.key;
        EXPECT_EQ(GetScrollPos(edit.m_hWnd, SB_VERT), s.position) << "key " << s.key;
    }
    EXPECT_EQ(Text(), u"aaaa bbbb cccc dddd eeee");
}

TEST_F(EditCtl, SelectionFromAboveTheView) {
    Make(63, 38, u"aaaa bbbb cccc dddd eeee");
    edit.SetBorder(0);
    Key(VK_RIGHT);
    Key(VK_RIGHT);
    Key(VK_DOWN, true);
    Key(VK_DOWN, true);
    EXPECT_EQ(Selection(), std::make_pair(2, 14));
    edit.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    // Line 2 is the first shown; the highlight ends at the selection's end.
    std::vector<Output> outputs = Paint();
    ASSERT_GE(outputs.size(), 4u);
    EXPECT_EQ(outputs[2].text, "cc");
    EXPECT_EQ(outputs[2].rect, CRect(4, 2, 20, 20));
    EXPECT_EQ(outputs[2].background, "#000080");
    EXPECT_EQ(outputs[3].text, "cc ");
}

TEST_F(EditCtl, RightToLeftLine) {
    manager->SetBIDIEnabled(1);
    Make(200, 100, u"\u05D0\u05D1\u05D2");
    edit.SetBorder(0);
    Key(VK_END);
    // The logical end of a right-to-left line is at its left.
    EXPECT_EQ(edit.GetCaretPoint().x, 4);
    Key(VK_HOME);
    EXPECT_EQ(edit.GetCaretPoint().x, 4 + 24);
    Key(VK_RIGHT, true); // the first logical letter
    std::vector<Output> outputs = Paint();
    ASSERT_EQ(outputs.size(), 4u);
    EXPECT_EQ(outputs[2].background, "#000080");
    EXPECT_EQ(outputs[2].rect, CRect(20, 2, 28, 20));
}

TEST_F(EditCtl, EmptyText) {
    Make(120, 60);
    std::vector<Output> outputs = Paint();
    for (const Output& o : outputs)
        EXPECT_EQ(o.text, "");
    EXPECT_EQ(edit.GetCaretPoint().x, 6);
    EXPECT_EQ(edit.GetLayout().GetLineCount(), 0);
    EXPECT_EQ(Bar(), (std::vector<int>{0, -1, 0, 0}));
}

TEST_F(EditCtl, PartRectanglesInEachAlignment) {
    Make(100, 60, u"abcd");
    edit.SetBorder(0);
    edit.SetInitialHighlightOff();
    Key(VK_RIGHT);
    Key(VK_RIGHT, true);
    Key(VK_RIGHT, true); // "bc" selected
    struct Case {
        int alignment;
        int x0;
    } cases[] = {{0, 0}, {1, (100 - 32 - 8) / 2}, {2, 100 - 32 - 8}};
    for (const Case& c : cases) {
        edit.SetAlignment(c.alignment);
        std::vector<Output> outputs = Paint();
        ASSERT_EQ(outputs.size(), 4u) << c.alignment;
        EXPECT_EQ(outputs[1].rect, CRect(c.x0 + 4, 2, c.x0 + 12, 20)) << c.alignment;
        EXPECT_EQ(outputs[2].rect, CRect(c.x0 + 12, 2, c.x0 + 28, 20)) << c.alignment;
        EXPECT_EQ(outputs[3].rect, CRect(c.x0 + 28, 2, 96, 20)) << c.alignment;
        EXPECT_EQ(outputs[2].text, "bc");
    }
}

TEST_F(EditCtl, PaintInsideAPaintEndsAtOnce) {
    Make(100, 60, u"abcd");
    edit.parts = 0;
    edit.paintInside = true;
    Paint();
    EXPECT_EQ(edit.parts, 3); // the inner paint drew nothing

    // A paint that throws leaves the next one free to run.
    edit.throwOnDraw = true;
    MessageBoxHandler before = SetMessageBoxHandler([](const MESSAGEBOX_REQUEST&) { return 1; });
    Paint();
    SetMessageBoxHandler(before);
    edit.throwOnDraw = false;
    edit.parts = 0;
    Paint();
    EXPECT_EQ(edit.parts, 3);
}

TEST_F(EditCtl, NarrowControlsEnd) {
    // Wrap widths below one letter, and clients below the caret's 8 pixels.
    struct Case {
        int width;
        int offset; // unwrapped, at the end of "abc def"
    } cases[] = {{0, 7}, {5, 7}, {20, 6}, {30, 5}};
    for (const Case& c : cases) {
        const int width = c.width;
        Make(width, 1, u"abc def\nghi");
        edit.SetWrap(1); // the object keeps the last round's setting
        EXPECT_EQ(edit.GetLayout().GetLineCount(), 11) << width;
        edit.SetAlignment(2);
        Key(VK_END, false, true);
        Key(VK_HOME);
        edit.SetAlignment(0);
        Key(VK_END, false, true);
        EXPECT_GE(edit.GetHorizontalOffset(), 0);
        // Unwrapped, the offset stops at the caret rather than pass it.
        edit.SetWrap(0);
        Key(VK_HOME, false, true);
        Key(VK_END);
        EXPECT_EQ(edit.GetHorizontalOffset(), c.offset) << width;
        edit.DestroyWindow();
    }
    // A font of size 0 can measure lines 0 high: the view does not scroll forever.
    Make(100, 1, u"ab\ncd");
    edit.SetFontData("0\n1\nArial\n", 0, 0);
    Key(VK_END, false, true);
    SUCCEED();
}

TEST_F(EditCtl, PositionsStayInTheText) {
    Make(40, 100, u"aaa bbb ccc ddd");
    Key(VK_END, false, true);
    const int wrappedEnd = edit.GetCaretPosition();
    EXPECT_GT(wrappedEnd, 15);
    edit.SetWrap(0);
    EXPECT_EQ(edit.GetCaretPosition(), 15);
    edit.SetWrap(1);
    Key(VK_END, false, true);
    Resize(400, 100);
    Key(VK_LEFT);
    EXPECT_EQ(edit.GetCaretPosition(), 14);
    // A resize leaves the bar as it was: its thumb may stand past the lines.
    Resize(40, 100);
    edit.SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
    Resize(400, 100);
    edit.SendMessage(WM_VSCROLL, SB_THUMBTRACK, 0);
    EXPECT_EQ(edit.GetCaretPosition(), 0);
    Key('A', false, true);
    SetText(u"ab");
    EXPECT_EQ(Selection(), std::make_pair(0, 2));
    EXPECT_LE(edit.GetCaretPosition(), 2);
}

// ---- Editing

// What a key does with "ab cd", "b " selected (1 to 3), "old" to undo to and "Q" on the
// clipboard.
TEST_F(EditCtl, KeyRows) {
    struct Row {
        const char* name;
        int key;
        bool shift, control, alt;
        std::u16string text;
        std::u16string clipboard;
    } rows[] = {
        {"Backspace", VK_BACK, false, false, false, u"acd", u"Q"},
        {"Alt+Backspace", VK_BACK, false, false, true, u"old", u"Q"}, // undo
        {"Return", VK_RETURN, false, false, false, u"ab cd", u"Q"},
        {"Shift+Return", VK_RETURN, true, false, false, u"ab \ncd", u"Q"},
        {"Ctrl+Return", VK_RETURN, false, true, false, u"ab \ncd", u"Q"},
        {"Insert", VK_INSERT, false, false, false, u"ab cd", u"Q"},
        {"Ctrl+Insert", VK_INSERT, false, true, false, u"ab cd", u"b "},
        {"Shift+Insert", VK_INSERT, true, false, false, u"aQcd", u"Q"},
        {"Delete", VK_DELETE, false, false, false, u"acd", u"Q"},
        {"Shift+Delete", VK_DELETE, true, false, false, u"acd", u"b "},
        {"C", 'C', false, false, false, u"ab cd", u"Q"},
        {"Ctrl+C", 'C', false, true, false, u"ab cd", u"b "},
        {"V", 'V', false, false, false, u"ab cd", u"Q"},
        {"Ctrl+V", 'V', false, true, false, u"aQcd", u"Q"},
        {"X", 'X', false, false, false, u"ab cd", u"Q"},
        {"Ctrl+X", 'X', false, true, false, u"acd", u"b "},
        {"Z", 'Z', false, false, false, u"ab cd", u"Q"},
        {"Ctrl+Z", 'Z', false, true, false, u"old", u"Q"},
    };
    for (const Row& row : rows) {
        // "ab cd" pasted over "old": undo gives "old" back.
        Make(200, 100, u"old");
        Select(0, 3);
        PutUnicode(u"ab cd");
        Key('V', false, true);
        Select(1, 3);
        PutUnicode(u"Q");
        Key(row.key, row.shift, row.control, row.alt);
        EXPECT_EQ(Text(), row.text) << row.name;
        EXPECT_EQ(Clipboard(CF_UNICODETEXT), row.clipboard + u'\0') << row.name;
        edit.DestroyWindow();
    }
}

TEST_F(EditCtl, TypingOverASelectionAndUndoingTwice) {
    Make(200, 100, u"abcdef");
    Select(1, 4);
    Char(u'X');
    EXPECT_EQ(Text(), u"aXef");
    EXPECT_EQ(edit.GetCaretPosition(), 2);
    EXPECT_EQ(Selection(), std::make_pair(0, 0));
    Key('Z', false, true);
    EXPECT_EQ(Text(), u"abcdef");
    Key('Z', false, true);
    EXPECT_EQ(Text(), u"aXef");
    Key(VK_BACK, false, false, true); // Alt+Backspace undoes too
    EXPECT_EQ(Text(), u"abcdef");
    // Typing alone records nothing to undo.
    Key(VK_END);
    Char(u'g');
    Key('Z', false, true);
    EXPECT_EQ(Text(), u"aXef");
}

// Alt+Backspace as the keyboard gives it, a system key with Alt down, undoes; the character
// the keyboard makes of it goes nowhere, and what is typed next goes to the change.
TEST_F(EditCtl, AltBackspaceFromTheKeyboardUndoes) {
    Make(200, 100, u"Anna");
    edit.SetInitialHighlightOff();
    edit.SetFocus();
    Key(VK_END, false, true);
    Char(u'x');
    ASSERT_EQ(Text(), u"Annax");
    InjectKey(VK_MENU, true);
    InjectKey(VK_BACK, true);
    InjectKey(VK_BACK, false);
    InjectKey(VK_MENU, false);
    RunLoop();
    EXPECT_EQ(Text(), u"Anna");
    EXPECT_EQ(GetFocus(), edit.m_hWnd);
    Char(u'Q');
    EXPECT_EQ(Text(), u"AnnaQ");
    // Other system keys are not the control's.
    InjectKey(VK_MENU, true);
    InjectKey(VK_DELETE, true);
    InjectKey(VK_DELETE, false);
    InjectKey(VK_MENU, false);
    RunLoop();
    EXPECT_EQ(Text(), u"AnnaQ");
}

TEST_F(EditCtl, WhatTypingTakes) {
    Make(200, 100, u"");
    Char(u'a');
    Char(0x05D0);
    for (WCHAR ignored : {WCHAR(0x0001), WCHAR(0x001F), WCHAR(0x0009), WCHAR(0x007F)})
        Char(ignored);
    EXPECT_EQ(Text(), u"a\u05D0");
    EXPECT_EQ(edit.GetCaretPosition(), 2);
    // An 8-bit character is taken through the active keyboard's code page.
    edit.SendMessage(WM_CHAR, 0xE9, 0);
    EXPECT_EQ(Text(), u"a\u05D0\u00E9");
    SelectKeyboard("Greek (Greece)");
    if (manager->GetActiveKeyboardName() != "Greek (Greece)")
        GTEST_SKIP() << "the manager started before the Greek layout was installed";
    edit.SendMessage(WM_CHAR, 0xE9, 0);
    EXPECT_EQ(Text(), u"a\u05D0\u00E9\u03B9");
}

TEST_F(EditCtl, MakeUpper) {
    Make(200, 100, u"abc \u00E9");
    Key(VK_END);
    edit.SetMakeUpper(1);
    EXPECT_EQ(Text(), u"ABC \u00C9");
    EXPECT_EQ(edit.GetCaretPosition(), 0);
    Char(u'q');
    Char(0x03B9);
    EXPECT_EQ(Text(), u"Q\u0399ABC \u00C9");
    edit.SetMakeUpper(0);
    Char(u'q');
    EXPECT_EQ(Text(), u"qQ\u0399ABC \u00C9"); // the caret went back to 0
}

TEST_F(EditCtl, ATypedLetterPushesItsWordOntoTheNextLine) {
    // Ten letters fit a line.
    Make(103, 100, u"aaaa bbbbb");
    Key(VK_END, false, true);
    ASSERT_EQ(edit.GetCaretPosition(), 10);
    Char(u'b');
    ASSERT_EQ(edit.GetLayout().GetLineCount(), 2);
    EXPECT_EQ(edit.GetLayout().GetLineText(1), u"bbbbbb");
    EXPECT_EQ(edit.GetCaretPosition(), 12); // behind it, at the end of the new line
    EXPECT_EQ(edit.GetCaretPoint().x, 6 + 48);
    EXPECT_EQ(edit.GetCaretPoint().y, 20);
    EXPECT_EQ(Bar(), (std::vector<int>{0, 1, 1, 0}));
}

TEST_F(EditCtl, LimitText) {
    Make(200, 100, u"abcde");
    Key(VK_END);
    edit.SetLimitText(5);
    EXPECT_EQ(edit.GetCaretPosition(), 0);
    Char(u'x');
    EXPECT_EQ(Text(), u"abcde");
    PutUnicode(u"xy");
    Key('V', false, true); // pasting is not limited
    EXPECT_EQ(Text(), u"xyabcde");
    Key(VK_RETURN, true); // nor are line breaks
    EXPECT_EQ(Text(), u"xy\nabcde");
    edit.SetLimitText(3);
    EXPECT_EQ(Text(), u"xy\n");
    edit.SetLimitText(0);
    Char(u'z');
    EXPECT_EQ(Text(), u"zxy\n");
    edit.SetLimitText(-1);
    EXPECT_EQ(Text(), u"");
    Char(u'z');
    EXPECT_EQ(Text(), u"");
    EXPECT_EQ(Bar(), (std::vector<int>{0, -1, 0, 0}));
}

TEST_F(EditCtl, LineBreaks) {
    Make(200, 100, u"abc");
    edit.RegisterSink(&sink);
    Key(VK_END);
    Key(VK_RETURN);
    EXPECT_EQ(Text(), u"abc");
    EXPECT_EQ(sink.events, std::vector<std::string>{"return"});
    // Shift or Ctrl: the caret on the new line, where what is typed next goes.
    Key(VK_RETURN, true);
    EXPECT_EQ(Text(), u"abc\n");
    EXPECT_EQ(edit.GetCaretPosition(), 5);
    EXPECT_EQ(edit.GetCaretPoint().y, 20);
    SetText(u"abc");
    Key(VK_END);
    Key(VK_RETURN, false, true);
    EXPECT_EQ(Text(), u"abc\n");
    EXPECT_EQ(edit.GetCaretPosition(), 5);
    EXPECT_EQ(edit.GetCaretPoint().x, 6);
    EXPECT_EQ(edit.GetCaretPoint().y, 20);
    Char(u'd'); // typed on the new line
    EXPECT_EQ(Text(), u"abc\nd");
    EXPECT_EQ(edit.GetCaretPosition(), 6);
    // In the middle of a line, with wrapping off.
    edit.SetWrap(0);
    SetText(u"abcd");
    Key(VK_HOME);
    Key(VK_RIGHT);
    Key(VK_RETURN, false, true);
    EXPECT_EQ(Text(), u"a\nbcd");
    EXPECT_EQ(edit.GetCaretPosition(), 2);
}

// A paragraph's line end is not drawn (it would show as a box), with or without
// bidirectional support: each line draws only its own letters.
TEST_F(EditCtl, LineEndsAreNotDrawn) {
    Make(200, 100, u"ab\r\ncd\r\n");
    for (int bidi : {0, 1}) {
        manager->SetBIDIEnabled(bidi);
        std::map<int, std::string> lines;
        for (const Output& output : Paint())
            if (output.rect.top >= 2)
                lines[output.rect.top] += output.text;
        EXPECT_EQ(lines[2], "ab") << bidi;
        EXPECT_EQ(lines[20], "cd") << bidi;
        EXPECT_EQ(lines[38], "") << bidi;
    }
}

TEST_F(EditCtl, BackspaceAndDelete) {
    Make(200, 100, u"ab");
    Key(VK_BACK); // at 0
    Key(VK_END);
    Key(VK_DELETE); // at the end
    EXPECT_EQ(Text(), u"ab");
    Key(VK_HOME);
    Key(VK_DELETE);
    EXPECT_EQ(Text(), u"b");
    EXPECT_EQ(edit.GetCaretPosition(), 0);

    // At the start of a wrapped line whose break goes away: back onto the first line.
    SetText(u"ab\ncd");
    Key(VK_END, false, true);
    Key(VK_HOME);
    ASSERT_EQ(edit.GetCaretPosition(), 4);
    Key(VK_BACK);
    EXPECT_EQ(Text(), u"abcd");
    EXPECT_EQ(edit.GetCaretPosition(), 2);
    // At the start of a wrapped line that stays: one step.
    Resize(103, 100);
    SetText(u"aaaa bbbb cccc");
    Key(VK_END, false, true);
    Key(VK_HOME);
    ASSERT_EQ(edit.GetCaretPosition(), 11);
    Key(VK_BACK);
    EXPECT_EQ(Text(), u"aaaa bbbbcccc");
    EXPECT_EQ(edit.GetCaretPosition(), 10);
    EXPECT_EQ(edit.GetLayout().GetTextPosition(10), 9);
    // Delete at the start of a wrapped line that then joins the line above: the caret
    // stays before the text that followed the deleted letter.
    Resize(87, 100); // eight letters a line
    SetText(u"aaaa bbbb");
    Key(VK_END, false, true);
    Key(VK_HOME);
    ASSERT_EQ(edit.GetCaretPosition(), 6);
    Key(VK_DELETE);
    EXPECT_EQ(Text(), u"aaaa bbb");
    ASSERT_EQ(edit.GetLayout().GetLineCount(), 1);
    EXPECT_EQ(edit.GetCaretPosition(), 5);
    // With wrapping off a display position is a text position: one step only.
    edit.SetWrap(0);
    SetText(u"ab\ncd");
    Key(VK_END, false, true);
    Key(VK_HOME);
    ASSERT_EQ(edit.GetCaretPosition(), 3);
    Key(VK_BACK);
    EXPECT_EQ(Text(), u"abcd");
    EXPECT_EQ(edit.GetCaretPosition(), 2);
}

// A CR LF and a surrogate pair are one character each to Backspace, Delete and the
// arrows, wrapped or not: nothing leaves half of one in the text or the caret inside one.
TEST_F(EditCtl, ACrLfAndASurrogatePairAreOneCharacter) {
    Make(200, 100);
    edit.SetInitialHighlightOff();
    for (int wrap : {1, 0}) {
        SCOPED_TRACE(wrap ? "wrapped" : "unwrapped");
        edit.SetWrap(wrap);
        auto textPosition = [&] {
            return edit.GetLayout().GetTextPosition(edit.GetCaretPosition());
        };
        // Backspace at the second paragraph's start joins the paragraphs.
        SetText(u"ab\r\ncd");
        Key(VK_END, false, true);
        Key(VK_HOME);
        Key(VK_BACK);
        EXPECT_EQ(Text(), u"abcd");
        EXPECT_EQ(textPosition(), 2);
        // End then Delete joins them too.
        SetText(u"ab\r\ncd");
        Key(VK_HOME, false, true);
        Key(VK_END);
        Key(VK_DELETE);
        EXPECT_EQ(Text(), u"abcd");
        EXPECT_EQ(textPosition(), 2);
        // Right from the first paragraph's end goes to the next one's start in one step.
        SetText(u"ab\r\ncd");
        Key(VK_HOME, false, true);
        Key(VK_END);
        Key(VK_RIGHT);
        EXPECT_EQ(textPosition(), 4);
        Key(VK_LEFT);
        EXPECT_EQ(textPosition(), 2);

        // A surrogate pair: the arrows step over it whole, Backspace and Delete take it whole.
        const std::u16string pair = u"a\U0001F600b";
        SetText(pair.c_str());
        Key(VK_HOME, false, true);
        std::vector<int> steps;
        for (int i = 0; i < 3; ++i) {
            Key(VK_RIGHT);
            steps.push_back(textPosition());
        }
        EXPECT_EQ(steps, (std::vector<int>{1, 3, 4}));
        Key(VK_LEFT);
        Key(VK_LEFT);
        EXPECT_EQ(textPosition(), 1);
        Key(VK_DELETE);
        EXPECT_EQ(Text(), u"ab");
        SetText(pair.c_str());
        Key(VK_END, false, true);
        Key(VK_LEFT);
        Key(VK_BACK);
        EXPECT_EQ(Text(), u"ab");
        EXPECT_EQ(textPosition(), 1);
        // A selection that a new text leaves ending inside the pair takes it whole.
        SetText(u"abcd");
        Select(0, 2);
        SetText(pair.c_str());
        Key(VK_DELETE);
        EXPECT_EQ(Text(), u"b");
    }
    // Typed, a pair goes in whole where both halves fit under the limit, else not at all;
    // a half alone is not taken. A limit that would part a pair or a CR LF cuts before it.
    SetText(u"abcd");
    edit.SetLimitText(5);
    Key(VK_END, false, true);
    Char(0xD83D);
    Char(0xDE00);
    Char(0xDE00);
    EXPECT_EQ(Text(), u"abcd");
    edit.SetLimitText(6);
    Key(VK_END, false, true);
    Char(0xD83D);
    Char(0xDE00);
    EXPECT_EQ(Text(), u"abcd\U0001F600");
    edit.SetLimitText(5);
    EXPECT_EQ(Text(), u"abcd");
    SetText(u"abc\r\nd");
    edit.SetLimitText(4);
    EXPECT_EQ(Text(), u"abc");
}

// A lone CR is a character of its own, shown where it stands: Backspace behind it takes it
// (not the paragraph break after it), the caret stops behind it, Delete and a selection take
// it alone. A CR LF stays one step, a lone LF one character. Each key's text position for
// the caret follows the keys: H Ctrl+Home, E End, R and L the arrows, S Shift+Right, B
// Backspace, D Delete, V a paste of "y\rz", X a cut.
TEST_F(EditCtl, ALoneCrIsACharacterOfItsOwn) {
    Make(200, 100);
    edit.SetInitialHighlightOff();
    struct Case {
        const char* name;
        std::u16string text;
        const char* keys;
        std::vector<int> carets;
        std::u16string result;
    } cases[] = {
        {"a pasted CR, then Backspace twice",
         u"one.\r\nLatin",
         "HEVBB",
         {0, 4, 7, 6, 5},
         u"one.y\r\nLatin"},
        {"Backspace behind a CR before a CR LF", u"ab\r\r\ncd", "HEB", {0, 3, 2}, u"ab\r\ncd"},
        {"steps over a CR and a CR LF",
         u"ab\r\r\ncd",
         "HRRRRLL",
         {0, 1, 2, 3, 5, 3, 2},
         u"ab\r\r\ncd"},
        {"Delete before a CR before a CR LF", u"ab\r\r\ncd", "HRRD", {0, 1, 2, 2}, u"ab\r\ncd"},
        {"a selection of the CR alone", u"ab\r\r\ncd", "HRRSX", {0, 1, 2, 3, 2}, u"ab\r\ncd"},
        {"a CR ending the text", u"ab\r", "HEB", {0, 3, 2}, u"ab"},
        {"a CR inside a line", u"a\rb", "HRRB", {0, 1, 2, 1}, u"ab"},
        {"a lone LF", u"ab\ncd", "HERLDB", {0, 2, 3, 2, 2, 1}, u"acd"},
        {"a CR after an LF", u"ab\n\rcd", "HERRB", {0, 2, 3, 4, 3}, u"ab\ncd"},
    };
    for (int wrap : {1, 0})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (wrap ? ", wrapped" : ", unwrapped"));
            edit.SetWrap(wrap);
            SetText(c.text.c_str());
            std::vector<int> carets;
            for (const char* key = c.keys; *key; ++key) {
                switch (*key) {
                    case 'H':
                        Key(VK_HOME, false, true);
                        break;
                    case 'E':
                        Key(VK_END);
                        break;
                    case 'R':
                        Key(VK_RIGHT);
                        break;
                    case 'L':
                        Key(VK_LEFT);
                        break;
                    case 'S':
                        Key(VK_RIGHT, true);
                        break;
                    case 'B':
                        Key(VK_BACK);
                        break;
                    case 'D':
                        Key(VK_DELETE);
                        break;
                    case 'V':
                        PutUnicode(u"y\rz");
                        Key('V', false, true);
                        break;
                    case 'X':
                        Key('X', false, true);
                        break;
                }
                carets.push_back(edit.GetLayout().GetTextPosition(edit.GetCaretPosition()));
            }
            EXPECT_EQ(carets, c.carets);
            EXPECT_EQ(Text(), c.result);
        }
}

// A character typed or a text pasted over a selection takes the selection's place, also
// where deleting the selection alone would bring a lone CR and an LF together as a CR LF.
TEST_F(EditCtl, WhatReplacesASelectionTakesItsPlace) {
    Make(200, 100);
    edit.SetInitialHighlightOff();
    for (int wrap : {1, 0}) {
        SCOPED_TRACE(wrap ? "wrapped" : "unwrapped");
        edit.SetWrap(wrap);
        SetText(u"ab\rcd\nef");
        Select(3, 5);
        Char(u'x');
        EXPECT_EQ(Text(), u"ab\rx\nef");
        EXPECT_EQ(edit.GetLayout().GetTextPosition(edit.GetCaretPosition()), 4);
        SetText(u"ab\rcd\nef");
        Select(3, 5);
        PutUnicode(u"yz");
        Key('V', false, true);
        EXPECT_EQ(Text(), u"ab\ryz\nef");
        EXPECT_EQ(edit.GetLayout().GetTextPosition(edit.GetCaretPosition()), 5);
        // A double click on the word selects it too.
        SetText(u"ab\rcd\nef");
        Mouse(WM_LBUTTONDBLCLK, 4 + 8 * 3 + 2, 5);
        ASSERT_EQ(Selection(), std::make_pair(3, 5));
        Char(u'x');
        EXPECT_EQ(Text(), u"ab\rx\nef");
    }
}

// With the ordering on, a click lands on the character drawn under the pointer, on the
// side of it nearer the click, and typing goes there: in a right-to-left paragraph drawn
// ".with English words 123 inside" and then its Hebrew words, a click on the left lands in
// the English words drawn there. With the ordering off the line is drawn in stored order.
TEST_F(EditCtl, AClickInARightToLeftParagraphLandsWhereItIsMade) {
    const std::u16string text = u"\u05D6\u05D5\u05D4\u05D9 \u05E9\u05D5\u05E8\u05D4 "
                                u"\u05D1\u05E2\u05D1\u05E8\u05D9\u05EA with English words 123 "
                                u"inside.";
    manager->SetBIDIEnabled(1);
    Make(440, 100, text.c_str());
    edit.SetBorder(0);
    edit.SetInitialHighlightOff();
    // Slot j of the 47 drawn is at 4 + 8j, and the caret stands at its place.
    struct Case {
        const char* name;
        int x;
        int position;
        int caretX;
    };
    auto clickEach = [&](const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Mouse(WM_LBUTTONDOWN, c.x, 5);
            Mouse(WM_LBUTTONUP, c.x, 5);
            EXPECT_EQ(edit.GetCaretPosition(), c.position);
            EXPECT_EQ(edit.GetCaretPoint().x, c.caretX);
        }
    };
    clickEach({
        {"left of the line", 1, 47, 4},
        {"left half of w", 13, 17, 12},
        {"right half of E", 58, 23, 60},
        {"left half of 1", 165, 36, 164},
        // Where the English words meet the full stop and the Hebrew: the caret shows beside
        // the character clicked, not at the other place of its position.
        {"right half of the last e", 242, 46, 244},
        {"left half of the space after it", 245, 17, 244},
        {"left half of the second letter", 365, 2, 364},
        {"right half of the first letter", 378, 0, 380},
        {"right of the line", 420, 0, 380},
    });
    Mouse(WM_LBUTTONDOWN, 13, 5);
    Mouse(WM_LBUTTONUP, 13, 5);
    Char(u'X');
    EXPECT_EQ(Text().substr(16, 6), u" Xwith");
    // A letter typed behind the last word shows behind it, and the caret with it.
    Mouse(WM_LBUTTONDOWN, 250, 5);
    Mouse(WM_LBUTTONUP, 250, 5);
    ASSERT_EQ(edit.GetCaretPosition(), 47);
    Char(u's');
    EXPECT_EQ(Text().substr(41, 8), u"insides.");
    EXPECT_EQ(edit.GetCaretPoint().x, 4 + 8 * 32);
    // Digits after right-to-left letters are drawn left to right, and a character past U+FFFF
    // at a right-to-left level is one: the caret shows on the side clicked, never inside it.
    // Drawn "\u05D1 123 \U0001E900\u05D0".
    SetText(u"\u05D0\U0001E900 123 \u05D1");
    clickEach({
        {"left half of 1", 21, 4, 20},
        {"right half of 2", 34, 6, 36},
        {"right half of the pair", 58, 1, 60},
        {"left half of the pair", 53, 3, 52},
    });
    manager->SetBIDIEnabled(0);
    SetText(text.c_str());
    Mouse(WM_LBUTTONDOWN, 13, 5);
    Mouse(WM_LBUTTONUP, 13, 5);
    EXPECT_EQ(edit.GetCaretPosition(), 1);
}

// Undo exchanges the text with the one before the last recorded change, and a text the
// program set is where it starts: Ctrl+Z after typing in a field given "Anna" brings back
// "Anna", never an empty field.
TEST_F(EditCtl, UndoStartsFromTheTextTheProgramSet) {
    Make(200, 100, u"Anna");
    Key(VK_END, false, true);
    Char(u'x');
    Key('Z', false, true);
    EXPECT_EQ(Text(), u"Anna");
    Key('Z', false, true);
    EXPECT_EQ(Text(), u"Annax");
    // A new text from the program starts undo again: an earlier change is not brought back.
    Select(0, 5);
    PutUnicode(u"Bob");
    Key('V', false, true);
    ASSERT_EQ(Text(), u"Bob");
    SetText(u"Carl");
    Key('Z', false, true);
    EXPECT_EQ(Text(), u"Carl");
}

// After an undo (and the undo of the undo) the caret stands at the change: behind the text
// the exchange put back, or where the text it took out was, and what is typed next goes
// there; wrapped or not, with the ordering on or off, never inside a CR LF or a surrogate
// pair.
TEST_F(EditCtl, UndoLeavesTheCaretAtTheChange) {
    struct Case {
        const char* what;
        int width;
        const char16_t* text;
        std::function<void()> change; // the edit that is then undone
        int undos;
        const char16_t* typed;               // the text after the undos and a Q typed
        const char16_t* unwrapped = nullptr; // that with wrapping off, when another
    };
    auto type = [&](const std::u16string& letters) {
        for (char16_t unit : letters)
            Char(unit);
    };
    auto paste = [&](const std::u16string& text) {
        PutUnicode(text);
        Key('V', false, true);
    };
    const Case cases[] = {
        {"typed at a line's end after a click", 200, u"Plain one.\nSecond two.",
         [&] {
             Mouse(WM_LBUTTONDOWN, 190, 5);
             Mouse(WM_LBUTTONUP, 190, 5);
             type(u"ab");
         },
         1, u"Plain one.Q\nSecond two."},
        {"typed at the end of a wrapped text", 103, u"It wraps after a resize.",
         [&] {
             Key(VK_END, false, true);
             type(u"ab");
         },
         1, u"It wraps after a resize.Q"},
        {"typed in the middle of a wrapped line", 103, u"It wraps after a resize.",
         [&] {
             Key(VK_END, false, true);
             Key(VK_HOME);
             Key(VK_RIGHT);
             Key(VK_RIGHT);
             type(u"ab");
         },
         1, u"It wraps after a reQsize.", u"ItQ wraps after a resize."},
        {"a selection deleted", 200, u"abcdef",
         [&] {
             Select(1, 4);
             Key(VK_DELETE);
         },
         1, u"abcdQef"},
        {"a selection deleted, undone twice", 200, u"abcdef",
         [&] {
             Select(1, 4);
             Key(VK_BACK);
         },
         2, u"aQef"},
        {"a letter backspaced", 200, u"abcdef",
         [&] {
             Select(4, 4);
             Key(VK_BACK);
         },
         1, u"abcdQef"},
        {"a selection pasted over", 200, u"Hello world!",
         [&] {
             Select(6, 11);
             paste(u"there");
         },
         1, u"Hello worldQ!"},
        {"a selection pasted over, undone twice", 200, u"Hello world!",
         [&] {
             Select(6, 11);
             paste(u"there");
         },
         2, u"Hello thereQ!"},
        {"a pair pasted over a pair", 200, u"a\U00010600b",
         [&] {
             Key(VK_HOME, false, true);
             Key(VK_RIGHT);
             Key(VK_RIGHT, true);
             paste(u"\U0001F600");
         },
         1, u"a\U00010600Qb"},
        {"a CR pasted before a line feed, undone twice", 200, u"ab\ncd",
         [&] {
             Key(VK_HOME, false, true);
             Key(VK_END);
             paste(u"\r");
         },
         2, u"ab\r\nQcd"},
        {"typed behind a right-to-left line", 200, u"\u05D0\u05D1\u05D2\nabc",
         [&] {
             Key(VK_HOME, false, true);
             Key(VK_END);
             type(u"\u05D3\u05D4");
         },
         1, u"\u05D0\u05D1\u05D2Q\nabc"},
    };
    Make(200, 100);
    edit.SetInitialHighlightOff();
    for (const int wrap : {1, 0})
        for (const int bidi : {0, 1})
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.what) + (bidi ? ", ordered" : "") +
                             (wrap ? "" : ", unwrapped"));
                manager->SetBIDIEnabled(bidi);
                edit.SetWrap(wrap);
                Resize(c.width, 100);
                SetText(c.text);
                c.change();
                for (int i = 0; i < c.undos; ++i)
                    Key('Z', false, true);
                EXPECT_EQ(Selection(), std::make_pair(0, 0));
                Char(u'Q');
                EXPECT_EQ(Text(), !wrap && c.unwrapped ? c.unwrapped : c.typed);
            }
    manager->SetBIDIEnabled(0);
}

// A right press takes the focus, as a left one does, so that the keys typed after the
// context menu go to the field pressed; the caret and the text stay.
TEST_F(EditCtl, ARightPressTakesTheFocus) {
    Make(200, 100, u"abc");
    edit.SetInitialHighlightOff();
    sibling.SetFocus();
    ASSERT_EQ(GetFocus(), sibling.m_hWnd);
    Mouse(WM_RBUTTONDOWN, 20, 5);
    Mouse(WM_RBUTTONUP, 20, 5);
    EXPECT_EQ(GetFocus(), edit.m_hWnd);
    EXPECT_EQ(edit.GetCaretPosition(), 0);
    EXPECT_EQ(GetCapture(), nullptr);
    Char(u'x');
    EXPECT_EQ(Text(), u"xabc");
}

// ---- The field's own menu

// A right click on the field (at 20, 5); the point clicked, on the screen.
POINT RightClick(CWnd& field) {
    POINT at{20, 5};
    field.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
    field.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    field.ClientToScreen(&at);
    return at;
}

std::string Place(POINT p) {
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

// A right click on a field no window takes the context menu of shows the field's own menu
// where it was made, each item enabled as the field's state allows; closed, it leaves the
// field as it was.
TEST_F(EditCtl, ARightClickShowsTheFieldsMenuWithWhatItsStateAllows) {
    enum class Clip { Empty, Unicode, EightBit, EmptyText, OtherFormatOnly };
    struct Case {
        const char* name;
        const char16_t* text;
        bool typed; // "d" typed at the end after the text was set: something to undo
        int from, to;
        Clip clipboard;
        const char* enabled;
    };
    const Case cases[] = {
        {"an empty field, an empty clipboard", u"", false, 0, 0, Clip::Empty, ""},
        {"nothing selected", u"abc", false, 1, 1, Clip::Unicode, "PA"},
        {"part selected", u"abc", false, 0, 2, Clip::Unicode, "TCPDA"},
        {"part selected backwards", u"abc", false, 3, 1, Clip::Unicode, "TCPDA"},
        {"all selected", u"abc", false, 0, 3, Clip::Unicode, "TCPD"},
        {"a letter typed", u"abc", true, 4, 4, Clip::Empty, "UA"},
        {"a letter typed, all selected", u"abc", true, 4, 0, Clip::Empty, "UTCD"},
        {"8-bit text alone on the clipboard", u"abc", false, 1, 1, Clip::EightBit, "PA"},
        {"an empty text on the clipboard", u"abc", false, 1, 1, Clip::EmptyText, "A"},
        {"no text on the clipboard", u"abc", false, 1, 1, Clip::OtherFormatOnly, "A"},
    };
    Make(200, 100);
    edit.SetFocus();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetText(c.text);
        if (c.typed) {
            Key(VK_END, false, true);
            Char(u'd');
        }
        Select(c.from, c.to);
        ResetClipboard();
        if (c.clipboard == Clip::Unicode)
            PutUnicode(u"x");
        else if (c.clipboard == Clip::EmptyText)
            PutUnicode(u"");
        else if (c.clipboard == Clip::EightBit)
            SetClipboardBytes(CF_TEXT, {'x', 0});
        else if (c.clipboard == Clip::OtherFormatOnly)
            SetClipboardBytes(0xC123, {1, 2, 3});
        const std::u16string before = Text();
        const int caret = edit.GetCaretPosition();
        const std::pair<int, int> selection = Selection();
        MenuReader person;
        const POINT at = RightClick(edit);
        ASSERT_EQ(person.shown.size(), 1u);
        EXPECT_EQ(person.shown[0], FieldMenu(c.enabled));
        EXPECT_EQ(Place(person.at[0]), Place(at));
        EXPECT_EQ(Text(), before);
        EXPECT_EQ(Selection(), selection);
        EXPECT_EQ(edit.GetCaretPosition(), caret);
        EXPECT_EQ(GetFocus(), edit.m_hWnd);
        EXPECT_EQ(GetCapture(), nullptr);
    }
}

// Each item of the field's menu does what its key does (Ctrl+Z, Ctrl+X, Ctrl+C, Ctrl+V,
// Delete, Ctrl+A): the same text, selection, caret, clipboard and undo after either.
TEST_F(EditCtl, EachItemOfTheFieldsMenuDoesWhatItsKeyDoes) {
    struct Case {
        const char* item;
        int key;
        bool control;
        const char16_t* text;
        const char16_t* clipboard;
    };
    // The field holds "one twos" ("s" typed behind "one two"), "twos" selected; the clipboard
    // a Hebrew letter.
    const Case cases[] = {
        {"&Undo", 'Z', true, u"one two", u"Q\u05D0"},
        {"Cu&t", 'X', true, u"one ", u"twos"},
        {"&Copy", 'C', true, u"one twos", u"twos"},
        {"&Paste", 'V', true, u"one Q\u05D0", u"Q\u05D0"},
        {"&Delete", VK_DELETE, false, u"one ", u"Q\u05D0"},
        {"Select &All", 'A', true, u"one twos", u"Q\u05D0"},
    };
    Make(200, 100);
    edit.SetFocus();
    struct After {
        std::u16string text;
        std::pair<int, int> selection;
        int caret;
        std::optional<std::u16string> unicode, eightBit;
        std::u16string undone; // the text after a further Ctrl+Z
        bool operator==(const After&) const = default;
    };
    const auto run = [&](const std::function<void()>& act) {
        SetText(u"one two");
        Key(VK_END, false, true);
        Char(u's');
        Select(4, 8);
        ResetClipboard();
        PutUnicode(u"Q\u05D0");
        act();
        After after{Text(),
                    Selection(),
                    edit.GetCaretPosition(),
                    Clipboard(CF_UNICODETEXT),
                    Clipboard(CF_TEXT),
                    {}};
        Key('Z', false, true);
        after.undone = Text();
        return after;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const After byKey = run([&] { Key(c.key, false, c.control); });
        size_t shown = 0;
        const After byMenu = run([&] {
            MenuReader person;
            person.choose = c.item;
            RightClick(edit);
            shown = person.shown.size();
        });
        EXPECT_EQ(shown, 1u);
        EXPECT_EQ(byMenu.text, c.text);
        EXPECT_EQ(byMenu.unicode, std::u16string(c.clipboard) + u'\0');
        EXPECT_TRUE(byMenu == byKey);
    }
}

// The menu key and Shift+F10 in the field show its menu below the caret, wherever the caret
// is.
TEST_F(EditCtl, TheMenuKeyAndShiftF10ShowTheFieldsMenuBelowTheCaret) {
    Make(200, 100, u"abcdef");
    edit.SetInitialHighlightOff();
    edit.SetFocus();
    for (const bool shifted : {false, true}) {
        std::vector<POINT> places;
        for (const int caret : {1, 5}) {
            SCOPED_TRACE(std::string(shifted ? "Shift+F10" : "menu key") + " at " +
                         std::to_string(caret));
            Select(caret, caret);
            ASSERT_EQ(GetCaretState().owner, edit.m_hWnd);
            const POINT below = BelowTheCaret();
            MenuReader person;
            InjectMenuKey(shifted);
            RunLoop();
            ASSERT_EQ(person.shown.size(), 1u);
            EXPECT_EQ(person.shown[0], FieldMenu("A"));
            EXPECT_EQ(Place(person.at[0]), Place(below));
            places.push_back(person.at[0]);
        }
        ASSERT_EQ(places.size(), 2u);
        EXPECT_LT(places[0].x, places[1].x);
    }
    EXPECT_EQ(Text(), u"abcdef");
}

// A window above the field that takes the context menus asked of it gets the field's, from
// the field, at the point (or -1, -1 from the keys), and the field shows no menu of its own;
// one that passes them on leaves the field to show its own.
class MenuTaker : public CWnd {
public:
    bool take = true;
    std::vector<std::string> taken; // the control's id and the point

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message != WM_CONTEXTMENU || !take)
            return CWnd::WindowProc(message, wParam, lParam);
        taken.push_back(
            std::to_string(::GetWindowLongPtrA(reinterpret_cast<HWND>(wParam), GWLP_ID)) + " " +
            Place(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
        return 0;
    }
};

TEST_F(EditCtl, AWindowAboveThatTakesTheContextMenuGetsItAndTheFieldShowsNone) {
    MenuTaker taker;
    ASSERT_TRUE(
        taker.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &parent, 5));
    CMultilineUnicodeEditCtl field;
    ASSERT_TRUE(field.Create(&taker, 100, CRect(10, 10, 210, 110)));
    field.SetString(reinterpret_cast<const unsigned short*>(u"abc"));
    field.SetFocus();
    for (const bool take : {true, false}) {
        SCOPED_TRACE(take ? "taken" : "passed on");
        taker.take = take;
        taker.taken.clear();
        MenuReader person;
        const POINT at = RightClick(field);
        InjectMenuKey(false);
        RunLoop();
        if (take) {
            EXPECT_EQ(taker.taken, (std::vector<std::string>{"100 " + Place(at), "100 -1,-1"}));
            EXPECT_TRUE(person.shown.empty());
        } else {
            EXPECT_TRUE(taker.taken.empty());
            EXPECT_EQ(person.shown.size(), 2u);
        }
    }
    field.DestroyWindow();
    taker.DestroyWindow();
}

TEST_F(EditCtl, CopyPutsBothFormats) {
    Make(200, 100, u"ab \u00E9\u05D0");
    PutUnicode(u"kept");
    Key('C', false, true); // nothing selected
    EXPECT_EQ(Clipboard(CF_UNICODETEXT), std::u16string(u"kept\0", 5));
    EXPECT_EQ(Clipboard(CF_TEXT), std::nullopt);
    Select(2, 5);
    Key('C', false, true);
    EXPECT_EQ(Clipboard(CF_UNICODETEXT), std::u16string(u" \u00E9\u05D0\0", 4));
    // 8-bit in the ANSI code page (1252): no Hebrew there.
    EXPECT_EQ(Clipboard(CF_TEXT), std::u16string(u" \u00E9?\0", 4));
    EXPECT_EQ(Text(), u"ab \u00E9\u05D0");
}

TEST_F(EditCtl, Paste) {
    Make(200, 100, u"abcd");
    Key(VK_RIGHT);
    // UTF-16 first, then 8-bit through the ANSI code page.
    PutUnicode(u"\u05D0");
    SetClipboardBytes(CF_TEXT, {'x', 0});
    Key('V', false, true);
    EXPECT_EQ(Text(), u"a\u05D0bcd");
    EXPECT_EQ(edit.GetCaretPosition(), 2);
    ResetClipboard();
    SetClipboardBytes(CF_TEXT, {0xE9, 0});
    Key(VK_INSERT, true);
    EXPECT_EQ(Text(), u"a\u05D0\u00E9bcd");
    // Neither: nothing changes, nothing is recorded for undo.
    ResetClipboard();
    Key('V', false, true);
    EXPECT_EQ(Text(), u"a\u05D0\u00E9bcd");
    Key('Z', false, true);
    EXPECT_EQ(Text(), u"a\u05D0bcd");
    Key('Z', false, true);

    // Pasted as given, line feeds and controls included; the caret behind it.
    SetText(u"abcd");
    Key(VK_HOME);
    Key(VK_RIGHT);
    Key(VK_RIGHT);
    PutUnicode(u"x\ty\n");
    Key('V', false, true);
    EXPECT_EQ(Text(), u"abx\ty\ncd");
    EXPECT_EQ(edit.GetLayout().GetTextPosition(edit.GetCaretPosition()), 6);
    EXPECT_EQ(edit.GetCaretPosition(), 7); // the start of the second line
    Key(VK_END, false, true);
    Key('V', false, true);
    EXPECT_EQ(Text(), u"abx\ty\ncdx\ty\n");
    EXPECT_EQ(edit.GetCaretPosition(), 14); // the end of the text, on the empty line below
}

TEST_F(EditCtl, CutIsCopyAndDelete) {
    Make(200, 100, u"one two");
    Select(3, 7);
    Key('X', false, true);
    EXPECT_EQ(Text(), u"one");
    EXPECT_EQ(Clipboard(CF_UNICODETEXT), std::u16string(u" two\0", 5));
    EXPECT_EQ(edit.GetCaretPosition(), 3);
    Key('Z', false, true);
    EXPECT_EQ(Text(), u"one two");
}

TEST_F(EditCtl, ClipboardHeldOpenByAnotherWindow) {
    // Cut used to delete the selection although nothing reached the clipboard.
    Make(200, 100, u"one two");
    PutUnicode(u"Q");
    Select(0, 3);
    ASSERT_TRUE(OpenClipboard(sibling.m_hWnd));
    for (int key : {'X', 'C', 'V'})
        Key(key, false, true);
    Key(VK_DELETE, true);
    Key(VK_INSERT, true);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_EQ(Text(), u"one two");
    EXPECT_EQ(Selection(), std::make_pair(0, 3));
    EXPECT_EQ(Clipboard(CF_UNICODETEXT), std::u16string(u"Q\0", 2));
    Key('Z', false, true); // nothing was recorded: undo has only the text the field was given
    EXPECT_EQ(Text(), u"one two");
}

TEST_F(EditCtl, ClipboardTextEndsAtItsBlock) {
    // A block without a zero is read to its end, in whole units; a zero ends it early.
    struct Case {
        UINT format;
        std::vector<BYTE> bytes;
        std::u16string pasted;
    } cases[] = {
        {CF_UNICODETEXT, {'x', 0, 'y', 0}, u"xy"},
        {CF_UNICODETEXT, {'x', 0, 'y'}, u"x"},
        {CF_UNICODETEXT, {'a', 0, 0, 0, 'b', 0}, u"a"},
        {CF_TEXT, {'p', 'q'}, u"pq"},
        {CF_TEXT, {'p', 0, 'q'}, u"p"},
        {CF_UNICODETEXT, {}, u""},
    };
    Make(200, 100);
    for (const Case& c : cases) {
        SetText(u"");
        ResetClipboard();
        SetClipboardBytes(c.format, c.bytes);
        Key('V', false, true);
        EXPECT_EQ(Text(), c.pasted) << c.bytes.size();
    }
    // A block that cannot be locked holds no text.
    SetText(u"ab");
    ResetClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_EQ(SetClipboardData(CF_UNICODETEXT, block), block);
    ASSERT_TRUE(CloseClipboard());
    GlobalFree(block); // behind the clipboard's back
    Key('V', false, true);
    EXPECT_EQ(Text(), u"ab");
}

TEST_F(EditCtl, ReplaceSel) {
    Make(200, 100, u"abcdef");
    edit.ReplaceSel(reinterpret_cast<const unsigned short*>(u"XYZ")); // nothing selected
    EXPECT_EQ(Text(), u"abcdef");
    Select(1, 3);
    edit.ReplaceSel(reinterpret_cast<const unsigned short*>(u"XYZ"));
    EXPECT_EQ(Text(), u"aXYZdef");
    EXPECT_EQ(Selection(), std::make_pair(1, 3));

    // A shorter replacement leaves an end past the text: what the selection takes, copies,
    // deletes and paints lies inside the text; an end inside stays where it was.
    SetText(u"abcdef");
    Select(2, 6);
    edit.ReplaceSel(reinterpret_cast<const unsigned short*>(u"X"));
    EXPECT_EQ(Text(), u"abX");
    EXPECT_EQ(edit.GetSelectionAnchor(), 2);
    EXPECT_LE(edit.GetSelectionEnd(), 3);
    std::vector<Output> outputs = Paint();
    ASSERT_EQ(outputs.size(), 4u);
    EXPECT_EQ(outputs[2].text, "X");
    EXPECT_EQ(outputs[2].background, "#000080");
    Key('C', false, true);
    EXPECT_EQ(Clipboard(CF_UNICODETEXT), std::u16string(u"X\0", 2));
    Key(VK_DELETE);
    EXPECT_EQ(Text(), u"ab");
    EXPECT_EQ(edit.GetCaretPosition(), 2);
}

TEST_F(EditCtl, CommandsThroughTheThreadsLoop) {
    // The table turns Ctrl with C, V and X into commands; E and M are taken and do nothing.
    Make(200, 100, u"ab cd");
    edit.SetFocus();
    Select(1, 3);
    edit.commands.clear();
    edit.keys = 0;
    SetKeyState(VK_CONTROL, kDown);
    for (int key : {'X', 'V', 'V', 'C', 'E', 'M'})
        PostMessageA(edit.m_hWnd, WM_KEYDOWN, static_cast<WPARAM>(key), 0);
    RunLoop();
    SetKeyState(VK_CONTROL, 0);
    EXPECT_EQ(edit.commands, (std::vector<int>{13046, 13039, 13039, 13038, 13040, 13041}));
    EXPECT_EQ(edit.keys, 0);
    EXPECT_EQ(Text(), u"ab b cd");
}

TEST_F(EditCtl, OwnKeyboardsTypeBeforeTheTable) {
    // The key A types once on the Hebrew keyboard; with Ctrl it passes the key on.
    Make(200, 100, u"");
    edit.SetFocus();
    SelectKeyboard("Hebrew (Internal)");
    PostMessageA(edit.m_hWnd, WM_KEYDOWN, 'A', 0);
    RunLoop();
    EXPECT_EQ(Text(), u"\u05E9");
    SetKeyState(VK_CONTROL, kDown);
    PostMessageA(edit.m_hWnd, WM_KEYDOWN, 'A', 0);
    PostMessageA(edit.m_hWnd, WM_KEYDOWN, 'C', 0);
    RunLoop();
    SetKeyState(VK_CONTROL, 0);
    EXPECT_EQ(Clipboard(CF_UNICODETEXT), std::u16string(u"\u05E9\0", 2));
    EXPECT_EQ(Text(), u"\u05E9");
}

TEST_F(EditCtl, SettingsBeforeTheWindow) {
    CMultilineUnicodeEditCtl loose;
    loose.SetString(reinterpret_cast<const unsigned short*>(u"abcdef"));
    loose.SetLimitText(4);
    loose.SetMakeUpper(1);
    EXPECT_EQ(loose.GetString(), StringW(u"ABCD"));
}

// A press on the field leaves a field whose check raises a box, and the person lets go of
// the button while the box shows: the press ended in the box. A release that came before
// the box, handed on by its loop, leaves the box active; once it is answered the field has
// the keys but holds no capture, and the pointer moved on afterwards selects nothing.
TEST_F(EditCtl, APressThatRaisedABoxLeavingAFieldEndsWithIt) {
    struct Checking : CWnd {
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message == WM_KILLFOCUS)
                AfxMessageBox("Out of range");
            return CWnd::WindowProc(message, wParam, lParam);
        }
    } field;
    ASSERT_TRUE(field.CreateEx(0, nullptr, "field", WS_CHILD | WS_VISIBLE, CRect(300, 0, 400, 30),
                               &parent, 3));
    Make(200, 100, u"one two three");
    edit.SetInitialHighlightOff();
    POINT press{13, 5};
    POINT later{90, 5};
    edit.ClientToScreen(&press);
    edit.ClientToScreen(&later);
    int boxes = 0;
    HWND activeOverTheBox = nullptr;
    const MessageBoxHandler before = SetMessageBoxHandler([&](const MESSAGEBOX_REQUEST&) {
        ++boxes;
        HWND box = CreateWindowExA(0, "Static", "box", WS_POPUP | WS_VISIBLE, 300, 300, 100, 50,
                                   parent.m_hWnd, nullptr, nullptr, nullptr);
        SetFocus(box);
        InjectMouseButton(MouseButton::Left, false, press); // let go over the box
        // A release that came before the box, handed on by the box's loop.
        edit.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(13, 5));
        activeOverTheBox = GetActiveWindow();
        DestroyWindow(box);
        return IDOK;
    });
    field.SetFocus();
    InjectMouseButton(MouseButton::Left, true, press);
    RunLoop();
    SetMessageBoxHandler(before);
    EXPECT_EQ(boxes, 1);
    EXPECT_NE(activeOverTheBox, parent.m_hWnd) << "the box stays active while it shows";
    EXPECT_EQ(GetFocus(), edit.m_hWnd);
    EXPECT_EQ(GetCapture(), nullptr);
    InjectMouseMove(later);
    RunLoop();
    EXPECT_EQ(Selection().first, Selection().second);
    field.DestroyWindow();
}

} // namespace

// At a paragraph's end, reached by End, by a click right of the line or by the arrows, with
// the ordering on and off: the caret shows behind the paragraph's last letter and what is
// typed goes there, not to the next paragraph's start.
TEST_F(EditCtl, TypingAtAParagraphsEndGoesWhereTheCaretShows) {
    Make(200, 100);
    edit.SetInitialHighlightOff();
    for (int bidi : {0, 1})
        for (const char* way : {"End", "click", "arrows"}) {
            SCOPED_TRACE(std::string(way) + (bidi ? " ordered" : ""));
            manager->SetBIDIEnabled(bidi);
            SetText(u"Plain one.\nSecond two.");
            Mouse(WM_LBUTTONDOWN, 20, 5);
            Mouse(WM_LBUTTONUP, 20, 5);
            if (way == std::string("End")) {
                Key(VK_END);
            } else if (way == std::string("click")) {
                Mouse(WM_LBUTTONDOWN, 190, 5);
                Mouse(WM_LBUTTONUP, 190, 5);
            } else {
                // On to the next line's start in one step, and back.
                Key(VK_END, false, true);
                Key(VK_HOME);
                EXPECT_EQ(edit.GetCaretPosition(), 12);
                Key(VK_LEFT);
                Key(VK_RIGHT);
                EXPECT_EQ(edit.GetCaretPosition(), 12);
                Key(VK_LEFT);
            }
            EXPECT_EQ(edit.GetCaretPosition(), 10);
            EXPECT_EQ(edit.GetCaretPoint().x, 6 + 80);
            EXPECT_EQ(edit.GetCaretPoint().y, 2);
            Char(u'X');
            EXPECT_EQ(Text(), u"Plain one.X\nSecond two.");
            EXPECT_EQ(edit.GetCaretPoint().x, 6 + 88);
            EXPECT_EQ(edit.GetCaretPoint().y, 2);
        }
    // A right-to-left paragraph ends at its left.
    manager->SetBIDIEnabled(1);
    edit.SetBorder(0);
    SetText(u"\u05D0\u05D1\u05D2\nabc");
    Key(VK_HOME, false, true);
    Key(VK_END);
    EXPECT_EQ(edit.GetCaretPoint().x, 4);
    EXPECT_EQ(edit.GetCaretPoint().y, 2);
    Char(0x05D3);
    EXPECT_EQ(Text(), u"\u05D0\u05D1\u05D2\u05D3\nabc");
    manager->SetBIDIEnabled(0);
    // The end of a text ending in a line feed is on the empty line below.
    SetText(u"ab\n");
    Key('A', false, true);
    EXPECT_EQ(edit.GetCaretPoint().y, 20);
    Key(VK_HOME, false, true);
    Key(VK_END, false, true);
    EXPECT_EQ(edit.GetCaretPoint().y, 20);
    Char(u'c');
    EXPECT_EQ(Text(), u"ab\nc");
}

// Two presses at one place, as the layer's input delivers them, select the word there: the
// letters between white space, line ends included.
TEST_F(EditCtl, ADoubleClickSelectsTheWord) {
    Make(200, 100, u"one two\nthree");
    edit.SetInitialHighlightOff();
    POINT at{45, 5}; // in "two"
    ::ClientToScreen(edit.m_hWnd, &at);
    for (bool down : {true, false, true, false})
        InjectMouseButton(MouseButton::Left, down, at);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    EXPECT_EQ(Selection(), std::make_pair(4, 7));
    EXPECT_EQ(edit.GetCaretPosition(), 7);
}

// With the ordering on, a line that a left-to-right paragraph wraps onto Arabic words keeps
// the paragraph's direction: the words read right to left, the Latin after them on the
// right, as in the paragraph's other lines; brackets on a right-to-left level are mirrored.
TEST_F(EditCtl, AWrappedLineKeepsItsParagraphsDirection) {
    manager->SetBIDIEnabled(1);
    // Twenty-six letters a line.
    Make(231, 100,
         u"abcdefghijklmnopqrst \u0645\u0631\u062D\u0628\u0627 "
         u"\u0628\u0627\u0644\u0639\u0627\u0644\u0645 (marhaban).\n\u05D0 (\u05D1) a");
    ASSERT_EQ(edit.GetLayout().GetLineCount(), 3);
    std::map<int, std::string> lines;
    for (const Output& output : Paint())
        lines[output.rect.top] += output.text;
    const std::string latin = " (marhaban).";
    ASSERT_GT(lines[20].size(), latin.size());
    EXPECT_EQ(lines[20].substr(lines[20].size() - latin.size()), latin) << lines[20];
    EXPECT_EQ(lines[38], "a (\xD7\x91) \xD7\x90");
}

// A control made in a program where nothing has read the system's colours yet shows its
// selection in the highlight colours the system has then.
TEST_F(EditCtl, ASelectionShowsInTheSystemsHighlightColours) {
    SetSystemColour(COLOR_HIGHLIGHT, RGB(0x20, 0x40, 0x60));
    SetSystemColour(COLOR_HIGHLIGHTTEXT, RGB(0xF0, 0xE0, 0xD0));
    Make(200, 100, u"one two");
    edit.SetFocus(); // selects it all
    std::vector<Output> outputs = Paint();
    ASSERT_EQ(outputs.size(), 4u);
    EXPECT_EQ(outputs[2].text, "one two");
    EXPECT_EQ(outputs[2].background, "#204060");
    EXPECT_EQ(outputs[2].colour, "#F0E0D0");
}

// The program is left for another (its window no longer active, nothing has the keys) and
// activated again, or a box the program raises takes the keys and goes: the edit that had the
// keys has them back with its caret and selection as the person left them, with or without
// the initial highlight, so that what is typed on goes on from there; given the focus from
// another control, even one the person came back to first, it selects as before.
TEST_F(EditCtl, ComingBackFromAnotherProgramKeepsTheCaretAndTheSelection) {
    for (bool highlightOff : {false, true}) {
        SCOPED_TRACE(highlightOff);
        Make(200, 100, u"ab cd");
        if (highlightOff)
            edit.SetInitialHighlightOff();
        ::SetActiveWindow(parent.m_hWnd);
        edit.SetFocus();
        Key(VK_END);
        Char(u'x');
        Key(VK_LEFT, true);
        ASSERT_EQ(Selection(), std::make_pair(6, 5));
        ::SetActiveWindow(nullptr);
        ASSERT_EQ(::GetFocus(), nullptr);
        ::SetActiveWindow(parent.m_hWnd);
        ASSERT_EQ(::GetFocus(), edit.m_hWnd);
        EXPECT_EQ(Selection(), std::make_pair(6, 5));
        EXPECT_EQ(edit.GetCaretPosition(), 5);
        Char(u'y');
        EXPECT_EQ(Text(), u"ab cdy");
        const std::pair<int, int> typed = Selection();
        // A box the program raises takes the focus from the field's window, and gives it back
        // as it goes.
        CWnd box;
        ASSERT_TRUE(box.CreateEx(0, nullptr, "box", WS_POPUP | WS_VISIBLE, CRect(10, 10, 90, 60),
                                 &parent, 0));
        box.SetFocus();
        ASSERT_EQ(::GetFocus(), box.m_hWnd);
        box.DestroyWindow();
        ::SetActiveWindow(parent.m_hWnd);
        ASSERT_EQ(::GetFocus(), edit.m_hWnd);
        EXPECT_EQ(Selection(), typed);
        EXPECT_EQ(edit.GetCaretPosition(), 6);
        Char(u'z');
        EXPECT_EQ(Text(), u"ab cdyz");
        ::SetActiveWindow(nullptr);
        sibling.SetFocus();
        edit.SetFocus();
        EXPECT_EQ(Selection(), highlightOff ? std::make_pair(0, 0) : std::make_pair(0, 7));
        edit.DestroyWindow();
    }
}

// A press that drags a selection, and the pointer taken away before the release (the person
// went to another program, which takes the release): the drag ends there, the sink hears the
// button go up, and the pointer moved over the field afterwards selects nothing more.
TEST_F(EditCtl, ADragSelectionEndsWhenThePointerIsTakenAway) {
    Make(200, 100, u"one two three");
    edit.RegisterSink(&sink);
    edit.SetInitialHighlightOff();
    Mouse(WM_LBUTTONDOWN, 15, 5);
    Mouse(WM_MOUSEMOVE, 47, 5);
    ASSERT_EQ(Selection(), std::make_pair(1, 5));
    edit.SendMessage(WM_CANCELMODE, 0, 0);
    EXPECT_EQ(GetCapture(), nullptr);
    Mouse(WM_MOUSEMOVE, 90, 5);
    EXPECT_EQ(Selection(), std::make_pair(1, 5));
    EXPECT_EQ(edit.GetCaretPosition(), 5);
    EXPECT_EQ(sink.events, (std::vector<std::string>{"down", "up"}));
}
