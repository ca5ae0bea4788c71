// The stand-ins of the dialogs' controls: their members, and events fired into the parent's
// map on the user's input only, never on a property set or a method called by code.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Clipboard.h"
#include "platform/Controls.h"
#include "platform/HostSettings.h"
#include "platform/SystemMetrics.h"
#include "kolvane/ColourSelectCtrl.h"
#include "kolvane/FancyTextCtrl.h"
#include "kolvane/UnicodeEditCtrl.h"
#include "kolvane/UnicodeListBoxCtrl.h"
#include "kolvane/support/DialogControls.h"
#include "support/ClipboardText.h"
#include "support/MenuReader.h"

namespace {

constexpr int kColour = 10;
constexpr int kFancy = 11;
constexpr int kEdit = 12;
constexpr int kList = 13;

// A parent whose map counts the events of its controls.
class EventParent : public CWnd {
    DECLARE_MESSAGE_MAP()
public:
    std::vector<std::string> events;

protected:
    void OnColour() { events.push_back("colour"); }
    void OnFancy() { events.push_back("fancy"); }
    void OnEditChanged() { events.push_back("edit"); }
    void OnOk() { events.push_back("ok"); }
    void OnCancelled() { events.push_back("cancel"); }
};

BEGIN_MESSAGE_MAP(EventParent, CWnd)
ON_EVENT(EventParent, kColour, 1, &EventParent::OnColour, VTS_NONE)
ON_EVENT(EventParent, kFancy, 1, &EventParent::OnFancy, VTS_NONE)
ON_EVENT(EventParent, kEdit, 1, &EventParent::OnEditChanged, VTS_NONE)
ON_BN_CLICKED(IDOK, &EventParent::OnOk)
ON_BN_CLICKED(IDCANCEL, &EventParent::OnCancelled)
END_MESSAGE_MAP()

class ControlStandIns : public dialogtest::DialogFixture {
protected:
    void SetUp() override {
        dialogtest::DialogFixture::SetUp();
        ASSERT_TRUE(m_events.CreateEx(0, nullptr, "Page", WS_POPUP | WS_VISIBLE,
                                      RECT{0, 0, 400, 300}, nullptr, 0));
    }
    void TearDown() override {
        m_events.DestroyWindow();
        dialogtest::DialogFixture::TearDown();
    }
    void Pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    // A Unicode edit holding the text, its own control given the keys with the caret at the
    // end; that control.
    HWND EditWithTheKeys(CUnicodeEditCtrl& edit, const char16_t* text) {
        EXPECT_TRUE(edit.Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                                RECT{0, 60, 200, 80}, &m_events, kEdit));
        VARIANT value = StringW(text);
        edit.SetString(value);
        VariantClear(&value);
        HWND inner = ::GetWindow(edit.m_hWnd, GW_CHILD);
        ::SetFocus(inner);
        ::SendMessageA(inner, WM_KEYDOWN, VK_END, 0);
        return inner;
    }
    static std::u16string TextOf(CUnicodeEditCtrl& edit) {
        VARIANT back = edit.GetString();
        std::u16string value(static_cast<const WCHAR*>(StringW(back)));
        VariantClear(&back);
        return value;
    }
    EventParent m_events;
};

TEST_F(ControlStandIns, ColourSelectorFiresOnTheUsersFieldsOnly) {
    CColourSelectCtrl colour;
    ASSERT_TRUE(
        colour.Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 24}, &m_events, kColour));
    colour.SetColour(RGB(1, 2, 3));
    EXPECT_EQ(colour.GetColour(), static_cast<long>(RGB(1, 2, 3)));
    colour.SetEnableBorder(FALSE);
    EXPECT_FALSE(colour.GetEnableBorder());
    colour.SetBorderStyle(1);
    EXPECT_EQ(colour.GetBorderStyle(), 1);
    EXPECT_TRUE(m_events.events.empty());
    // The green field, as typed.
    HWND green = ::GetDlgItem(colour.m_hWnd, 2);
    ASSERT_NE(green, nullptr);
    ::SetFocus(green);
    ::SendMessageA(green, WM_KEYDOWN, VK_END, 0);
    ::SendMessageA(green, WM_CHAR, '0', 0);
    EXPECT_EQ(colour.GetColour(), static_cast<long>(RGB(1, 20, 3)));
    EXPECT_EQ(m_events.events, (std::vector<std::string>{"colour"}));
}

// The person turns to another program while typing in a colour field (the focus goes to no
// window of the program), or a box the program raises takes the focus, and the focus comes
// back: the field keeps its text and caret, so the digits typed on follow the first; leaving
// it for another field shows the part it keeps.
TEST_F(ControlStandIns, AColourFieldLeftForAnotherProgramKeepsWhatIsTyped) {
    CColourSelectCtrl colour;
    ASSERT_TRUE(
        colour.Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 24}, &m_events, kColour));
    HWND red = ::GetDlgItem(colour.m_hWnd, 1);
    HWND green = ::GetDlgItem(colour.m_hWnd, 2);
    auto text = [green] {
        char shown[8] = {};
        ::GetWindowTextA(green, shown, sizeof shown);
        return std::string(shown);
    };
    for (const bool box : {false, true}) {
        SCOPED_TRACE(box ? "a box" : "another program");
        colour.SetColour(RGB(1, 2, 3));
        ::SetFocus(green);
        ::SendMessageA(green, EM_SETSEL, 0, -1);
        ::SendMessageA(green, WM_CHAR, '0', 0);
        HWND raised = nullptr;
        if (box) {
            raised = ::CreateWindowExA(0, "Button", "OK", WS_POPUP | WS_VISIBLE, 10, 10, 80, 30,
                                       m_events.m_hWnd, nullptr, nullptr, nullptr);
            ::SetFocus(raised);
            ASSERT_EQ(::GetFocus(), raised);
        } else {
            ::SetFocus(nullptr);
        }
        DWORD from = 0;
        DWORD to = 0;
        ::SendMessageA(green, EM_GETSEL, reinterpret_cast<WPARAM>(&from),
                       reinterpret_cast<LPARAM>(&to));
        EXPECT_EQ(from, 1u);
        EXPECT_EQ(to, 1u);
        if (raised)
            ::DestroyWindow(raised);
        ::SetFocus(green);
        ::SendMessageA(green, WM_CHAR, '7', 0);
        EXPECT_EQ(text(), "07");
        EXPECT_EQ(colour.GetColour(), static_cast<long>(RGB(1, 7, 3)));
        ::SetFocus(red);
        EXPECT_EQ(text(), "7");
    }
}

// Tab goes through the colour selector's three fields in turn, then on to the next control,
// and Shift+Tab back: each of red, green and blue can be reached by the keyboard.
TEST_F(ControlStandIns, TabReachesEachOfTheColourSelectorsFields) {
    CColourSelectCtrl colour;
    ASSERT_TRUE(colour.Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{0, 0, 200, 24},
                              &m_events, kColour));
    HWND ok = ::CreateWindowExA(
        0, WC_BUTTONA, "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 40, 60, 20, m_events.m_hWnd,
        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDOK)), nullptr, nullptr);
    ASSERT_NE(ok, nullptr);
    const HWND stops[] = {::GetDlgItem(colour.m_hWnd, 1), ::GetDlgItem(colour.m_hWnd, 2),
                          ::GetDlgItem(colour.m_hWnd, 3), ok};
    HWND at = ok;
    for (HWND expected : stops) {
        at = ::GetNextDlgTabItem(m_events.m_hWnd, at, FALSE);
        EXPECT_EQ(at, expected);
    }
    for (int i = 2; i >= 0; --i) {
        at = ::GetNextDlgTabItem(m_events.m_hWnd, at, TRUE);
        EXPECT_EQ(at, stops[i]);
    }
}

TEST_F(ControlStandIns, FancyTextKeepsItsLookAndFiresOnAClick) {
    CFancyTextCtrl text;
    ASSERT_TRUE(
        text.Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 30, 100, 50}, &m_events, kFancy));
    text.SetText("Sample");
    text.SetBold(TRUE);
    text.SetTextColour(RGB(255, 0, 0));
    text.SetBackgroundColour(RGB(0, 0, 255));
    EXPECT_STREQ(text.GetText(), "Sample");
    EXPECT_TRUE(text.GetBold());
    EXPECT_FALSE(text.GetItalic());
    EXPECT_EQ(text.GetTextColour(), static_cast<long>(RGB(255, 0, 0)));
    EXPECT_TRUE(m_events.events.empty());
    ::SendMessageA(text.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(m_events.events, (std::vector<std::string>{"fancy"}));
    // Painted in its colours.
    std::vector<std::string> log;
    DrawingLogSink previous =
        SetDrawingLogSink([&](const std::string& line) { log.push_back(line); });
    ::InvalidateRect(text.m_hWnd, nullptr, TRUE);
    ::UpdateWindow(text.m_hWnd);
    SetDrawingLogSink(previous);
    bool drawn = false;
    for (const std::string& line : log)
        drawn |= line.find("\"Sample\"") != std::string::npos &&
                 line.find("#FF0000") != std::string::npos &&
                 line.find(",700,") != std::string::npos;
    EXPECT_TRUE(drawn);
}

TEST_F(ControlStandIns, UnicodeEditBarsLineBreaksAndLeavesTabReturnEscapeToTheDialog) {
    CUnicodeEditCtrl edit;
    ASSERT_TRUE(edit.Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{0, 60, 200, 80},
                            &m_events, kEdit));
    {
        VARIANT text = StringW(u"\u0928\u092e\nx");
        edit.SetString(text);
        VariantClear(&text);
    }
    VARIANT back = edit.GetString();
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(StringW(back))), u"\u0928\u092ex");
    VariantClear(&back);
    EXPECT_TRUE(m_events.events.empty());
    HWND inner = ::GetWindow(edit.m_hWnd, GW_CHILD);
    ::SetFocus(inner);
    ::SendMessageA(inner, WM_KEYDOWN, VK_END, 0);
    ::SendMessageA(inner, WM_CHAR, 0x80000000u | u'y', 0);
    ::SendMessageA(inner, WM_CHAR, '\r', 0);
    ::SendMessageA(inner, WM_KEYDOWN, VK_RETURN, 0);
    ::SendMessageA(inner, WM_KEYDOWN, VK_ESCAPE, 0);
    Pump();
    back = edit.GetString();
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(StringW(back))), u"\u0928\u092exy");
    VariantClear(&back);
    EXPECT_EQ(m_events.events, (std::vector<std::string>{"edit", "ok", "cancel"}));
}

// A paste whose lines the field joins stays one change: Ctrl+Z brings back the text from
// before it, and again the pasted one.
TEST_F(ControlStandIns, UnicodeEditUndoesAPasteWhoseBreaksItTookOut) {
    CUnicodeEditCtrl edit;
    PutUnicode(u" one\r\ntwo");
    HWND inner = EditWithTheKeys(edit, u"Anna");
    SetKeyState(VK_CONTROL, static_cast<SHORT>(0x8000));
    ::SendMessageA(inner, WM_KEYDOWN, 'V', 0x1D0000);
    Pump();
    EXPECT_EQ(TextOf(edit), u"Anna onetwo");
    ::SendMessageA(inner, WM_KEYDOWN, 'Z', 0x1D0000);
    Pump();
    EXPECT_EQ(TextOf(edit), u"Anna");
    ::SendMessageA(inner, WM_KEYDOWN, 'Z', 0x1D0000);
    Pump();
    EXPECT_EQ(TextOf(edit), u"Anna onetwo");
    SetKeyState(VK_CONTROL, 0);
    ResetClipboard();
}

// A double click selects the word under the pointer and Ctrl+A the whole text, as the
// person does them: what is typed next replaces it.
TEST_F(ControlStandIns, UnicodeEditSelectsAWordByADoubleClickAndAllByControlA) {
    CUnicodeEditCtrl edit;
    ASSERT_TRUE(edit.Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{0, 60, 400, 80},
                            &m_events, kEdit));
    {
        VARIANT text = StringW((u"ab " + std::u16string(60, u'w')).c_str());
        edit.SetString(text);
        VariantClear(&text);
    }
    auto pump = [] {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    };
    auto typed = [&](char16_t unit) {
        ::SendMessageA(::GetFocus(), WM_CHAR, 0x80000000u | unit, 0);
        VARIANT back = edit.GetString();
        std::u16string text(static_cast<const WCHAR*>(StringW(back)));
        VariantClear(&back);
        return text;
    };
    // Well inside the long word, whatever the controls font.
    const POINT inWord{200, 70};
    for (int press = 0; press < 2; ++press) {
        InjectMouseButton(MouseButton::Left, true, inWord);
        InjectMouseButton(MouseButton::Left, false, inWord);
    }
    pump();
    ASSERT_EQ(::GetFocus(), ::GetWindow(edit.m_hWnd, GW_CHILD));
    EXPECT_EQ(typed(u'x'), u"ab x");
    InjectKey(VK_CONTROL, true);
    InjectKey('A', true);
    InjectKey('A', false);
    pump();
    InjectKey(VK_CONTROL, false);
    pump();
    EXPECT_EQ(typed(u'y'), u"y");
    ::SetFocus(nullptr);
    ::SetActiveWindow(nullptr);
}

// The Unicode edit's own menu edits as its keys do: what changes the text fires the event,
// a paste's line breaks are taken out, and what changes nothing fires none.
TEST_F(ControlStandIns, UnicodeEditsMenuFiresTheEventForWhatChangesTheText) {
    CUnicodeEditCtrl edit;
    PutUnicode(u" one\r\ntwo");
    HWND inner = EditWithTheKeys(edit, u"Anna");
    struct Step {
        const char* item;
        const char16_t* text;
        bool fires;
    };
    const Step steps[] = {
        {"&Paste", u"Anna onetwo", true}, {"&Undo", u"Anna", true}, {"Select &All", u"Anna", false},
        {"&Copy", u"Anna", false},        {"Cu&t", u"", true},      {"&Paste", u"Anna", true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.item);
        m_events.events.clear();
        MenuReader person;
        person.choose = step.item;
        const LPARAM at = MAKELPARAM(10, 5);
        ::SendMessageA(inner, WM_RBUTTONDOWN, MK_RBUTTON, at);
        ::SendMessageA(inner, WM_RBUTTONUP, 0, at);
        Pump();
        EXPECT_EQ(person.shown.size(), 1u);
        EXPECT_EQ(TextOf(edit), step.text);
        EXPECT_EQ(m_events.events,
                  step.fires ? std::vector<std::string>{"edit"} : std::vector<std::string>{});
    }
    ResetClipboard();
}

TEST_F(ControlStandIns, ColourExchangedAsAnIntegerPropertyOfAControlMadeByItsClassIdText) {
    CControlWnd colour;
    ASSERT_TRUE(colour.CreateControl("{273E2907-7058-11D0-A896-00AA00ACC8DB}", "",
                                     WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 24}, &m_events,
                                     kColour));
    CDataExchange load(&m_events, FALSE);
    int value = RGB(1, 2, 3);
    DDX_OCInt(&load, kColour, 3, value);
    CDataExchange save(&m_events, TRUE);
    long back = 0;
    DDX_OCInt(&save, kColour, 3, back);
    EXPECT_EQ(back, static_cast<long>(RGB(1, 2, 3)));
    // Code's exchange is no user's change.
    EXPECT_TRUE(m_events.events.empty());
    // A text that is no class id makes nothing.
    CControlWnd none;
    EXPECT_FALSE(none.CreateControl("colour", "", WS_CHILD, RECT{0, 0, 9, 9}, &m_events, 99));
}

TEST_F(ControlStandIns, VariantCopyCopiesTheString) {
    VARIANT source = StringW(u"\u0645x");
    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
    EXPECT_NE(copy.bstrVal, source.bstrVal);
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(StringW(copy))), u"\u0645x");
    VariantClear(&source);
    VariantClear(&copy);
    const COleDispatchException own("text", 0, 5);
    EXPECT_EQ(own.m_wCode, 5);
}

// With bidirectional support on, a list's entries show in their visual order: Arabic
// shaped in display order and drawn as it is, Hebrew given in reading order for the
// platform to show right to left, each reordered once.
TEST_F(ControlStandIns, UnicodeListShowsRightToLeftEntriesInTheirVisualOrder) {
    struct Case {
        const char16_t* entry;
        const char* shown; // left to right
    };
    const Case cases[] = {
        // Alef final, beh medial, hah initial, reh final, meem initial.
        {u"\u0645\u0631\u062D\u0628\u0627", "\uFE8E\uFE92\uFEA3\uFEAE\uFEE3"},
        {u"\u05E9\u05DC\u05D5\u05DD", "\u05DD\u05D5\u05DC\u05E9"},
    };
    CUnicodeManager::GetObjectA()->SetBIDIEnabled(1);
    CUnicodeListBoxCtrl list;
    ASSERT_TRUE(
        list.Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 100}, &m_events, kList));
    for (const Case& c : cases) {
        VARIANT text = StringW(c.entry);
        list.AddString(text, 0);
        VariantClear(&text);
    }
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 200, 100);
    HGDIOBJ old = SelectObject(dc, bitmap);
    ASSERT_TRUE(RenderWindow(list.m_hWnd, dc));
    std::vector<std::string> shown;
    for (const std::string& line : GetDrawingLog(dc)) {
        const size_t at = line.find(" shown \"");
        if (line.rfind("ExtTextOutW", 0) == 0 && at != std::string::npos)
            shown.push_back(line.substr(at + 8, line.find('"', at + 8) - at - 8));
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    list.DestroyWindow();
    CUnicodeManager::GetObjectA()->SetBIDIEnabled(0);
    ASSERT_EQ(shown.size(), std::size(cases));
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i], cases[i].shown) << i;
}

// The Unicode list with more entries than it shows has a scroll bar beside its entries: the
// selected entry's colour stops where the bar begins.
TEST_F(ControlStandIns, UnicodeListDrawsItsEntriesBesideItsScrollBar) {
    const SCREEN_SETTINGS screen = GetScreen();
    SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, 800, 600});
    CUnicodeListBoxCtrl list;
    ASSERT_TRUE(
        list.Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 100}, &m_events, kList));
    for (int i = 0; i < 30; ++i) {
        VARIANT text = StringW(u"entry");
        list.AddString(text, 0);
        VariantClear(&text);
    }
    list.SetCurSel(0);
    const HWND inner = ::GetWindow(list.m_hWnd, GW_CHILD);
    ASSERT_NE(inner, nullptr);
    ASSERT_TRUE(::GetWindowLongPtrA(inner, GWL_STYLE) & WS_VSCROLL);
    RECT client{};
    ::GetClientRect(inner, &client);
    POINT origin{0, 0};
    ::MapWindowPoints(inner, list.m_hWnd, &origin, 1);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 200, 100);
    HGDIOBJ old = SelectObject(dc, bitmap);
    ASSERT_TRUE(RenderWindow(list.m_hWnd, dc));
    BITMAPINFO info{};
    info.bmiHeader = {40, 200, -100, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<std::uint32_t> pixels(200 * 100);
    ASSERT_EQ(GetDIBits(dc, bitmap, 0, 100, pixels.data(), &info, DIB_RGB_COLORS), 100);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    const COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT);
    const std::uint32_t lit =
        (GetRValue(highlight) << 16) | (GetGValue(highlight) << 8) | GetBValue(highlight);
    // Along the first row's middle: lit inside the client area, not past it.
    const int y = origin.y + 6;
    int inside = 0;
    int past = 0;
    for (int x = 0; x < 200; ++x)
        ((x < origin.x + client.right) ? inside : past) +=
            (pixels[static_cast<size_t>(y * 200 + x)] & 0xFFFFFF) == lit;
    EXPECT_GT(inside, client.right / 2);
    EXPECT_EQ(past, 0);
    list.DestroyWindow();
    SetScreen(screen);
}

// The Unicode edit is a one-line field: it shows no scroll bar, with a short text or a long
// one, and its field takes the whole of its frame.
TEST_F(ControlStandIns, UnicodeEditShowsNoScrollBar) {
    CUnicodeEditCtrl edit;
    ASSERT_TRUE(edit.Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{0, 60, 200, 80},
                            &m_events, kEdit));
    HWND inner = ::GetWindow(edit.m_hWnd, GW_CHILD);
    ASSERT_NE(inner, nullptr);
    for (const char16_t* text : {u"Anna", u"A name far longer than the field is wide, and more"}) {
        VARIANT value = StringW(text);
        edit.SetString(value);
        VariantClear(&value);
        Pump();
        EXPECT_FALSE(::GetWindowLongPtrA(inner, GWL_STYLE) & WS_VSCROLL);
        RECT outer{};
        RECT client{};
        ::GetWindowRect(inner, &outer);
        ::GetClientRect(inner, &client);
        EXPECT_EQ(client.right, outer.right - outer.left);
    }
    edit.DestroyWindow();
}

} // namespace
