// The multi-line Unicode edit control through the window model's messages and its public
// operations, on the recording back end (font 16: every letter advances 8, lines 18 high).

#include "tavrel/MultilineUnicodeEditCtl.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/Dc.h"
#include "platform/Dialog.h"
#include "platform/Exception.h"
#include "platform/HostSettings.h"
#include "platform/Keyboard.h"
#include "platform/MessageQueue.h"
#include "platform/ScrollBar.h"
#include "platform/SystemMetrics.h"
#include "support/RegistryFolder.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/KBLayout.h"
#include "tavrel/SysColourMetricCache.h"
#include "tavrel/UnicodeManager.h"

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

// A control whose drawing of a part can be made to throw or to paint again inside.
class ProbedEdit : public CMultilineUnicodeEditCtl {
public:
    bool throwOnDraw = false;
    bool paintInside = false;
    int parts = 0;

protected:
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
        manager = CUnicodeManager::GetObjectA();
        try {
            CUnicodeManager::Initialise(0);
        } catch (CException* e) {
            e->Delete();
        }
        manager->SetWindowsComplexLanguageHandling(0);
        manager->SetBIDIEnabled(0);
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
    }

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

    void Key(int key, bool shift = false, bool control = false) {
        SetKeyState(VK_SHIFT, shift ? kDown : 0);
        SetKeyState(VK_CONTROL, control ? kDown : 0);
        edit.SendMessage(WM_KEYDOWN, static_cast<WPARAM>(key), 0);
        SetKeyState(VK_SHIFT, 0);
        SetKeyState(VK_CONTROL, 0);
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
    Mouse(WM_LBUTTONDOWN, 13, 5);
    EXPECT_EQ(GetCapture(), edit.m_hWnd);
    Mouse(WM_MOUSEMOVE, 45, 5);
    EXPECT_EQ(Selection(), std::make_pair(1, 5));
    Mouse(WM_LBUTTONUP, 45, 5);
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
    EXPECT_EQ(edit.GetCaretPoint().x, 86);
    Key(VK_RIGHT);
    EXPECT_EQ(edit.GetHorizontalOffset(), 2);
    Key(VK_HOME);
    EXPECT_EQ(edit.GetHorizontalOffset(), 0);
    EXPECT_EQ(edit.GetCaretPoint().x, 6);
}

TEST_F(EditCtl, ScrollingKeepsTheCaretInView) {
    // Client 2h + 2 high; five lines of five letters.
    Make(63, 38, u"aaaa bbbb cccc dddd eeee");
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
    // Only lines that fit whole are drawn: the border's edge leaves room for one.
    auto texts = [&] {
        std::vector<std::string> shown;
        for (const Output& o : Paint())
            if (!o.text.empty())
                shown.push_back(o.text);
        return shown;
    };
    EXPECT_EQ(texts(), (std::vector<std::string>{"bbbb "}));
    edit.SetBorder(0);
    EXPECT_EQ(texts(), (std::vector<std::string>{"bbbb ", "cccc "}));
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
    EXPECT_EQ(edit.GetCaretPoint().x, 6);
    Key(VK_HOME);
    EXPECT_EQ(edit.GetCaretPoint().x, 4 + 24 + 2);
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

} // namespace
