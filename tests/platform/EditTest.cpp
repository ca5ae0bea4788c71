// The edit control: lines of a multi-line edit, the keys that move and select, undo, the
// clipboard, notifications, the caret, and scrolling by keys, messages and the wheel.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/Clipboard.h"
#include "platform/Controls.h"
#include "platform/Dialog.h"
#include "platform/Gdi.h"
#include "platform/HostSettings.h"
#include "platform/Keyboard.h"
#include "platform/MessageQueue.h"
#include "platform/SystemMetrics.h"

namespace {

// Notification codes in the order they reach the parent. ParentProc is a plain function and cannot
// reach the fixture, so they are kept in a global; tests clear it just before the step they check.
std::vector<UINT> g_notices;

LRESULT ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A control puts its window handle in lParam, while menu and accelerator commands leave it
    // zero; the high word of wParam is the notification code.
    if (message == WM_COMMAND && lParam)
        g_notices.push_back(HIWORD(wParam));
    return DefWindowProcA(window, message, wParam, lParam);
}

// Gives each test a visible parent window for its edits. Key states and the clipboard outlive a
// single test, so they are put back around each one.
class Edit : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "EditTestParent";
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, "EditTestParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                                 nullptr, nullptr, nullptr, nullptr);
        ResetClipboard();
        g_notices.clear();
    }
    void TearDown() override {
        for (int key : {VK_SHIFT, VK_CONTROL})
            SetKeyState(key, 0);
        // Destroying the parent also destroys the edits still left in it, so tests need not
        // destroy their own.
        DestroyWindow(parent);
        ResetClipboard();
    }
    // The edit sits at the parent's top left corner, 200 wide. For a child window the menu
    // argument is the control's id, here 5. A failed creation is recorded but does not stop the
    // test, and the null handle is returned.
    HWND Make(DWORD style, const char* text = "", int height = 100) {
        HWND edit = CreateWindowExA(0, WC_EDITA, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 200,
                                    height, parent, reinterpret_cast<HMENU>(5), nullptr, nullptr);
        EXPECT_NE(edit, nullptr);
        return edit;
    }
    // A key as the person presses it: the key, then the character it types.
    static void Press(HWND edit, int key, bool shift = false, bool control = false) {
        // The high bit of a key state means the key is down. The modifiers stay set until the
        // typed characters are handled, because both the edit and TranslateMessage may depend on
        // them.
        SetKeyState(VK_SHIFT, shift ? SHORT(0x8000) : SHORT(0));
        SetKeyState(VK_CONTROL, control ? SHORT(0x8000) : SHORT(0));
        MSG msg{edit, WM_KEYDOWN, static_cast<WPARAM>(key), 0, 0, {0, 0}};
        DispatchMessageA(&msg);
        // TranslateMessage posts the character to the queue instead of sending it, so the loop
        // below fetches it; the filter leaves other messages and other windows' characters queued.
        TranslateMessage(&msg);
        MSG ch{};
        while (PeekMessageA(&ch, edit, WM_CHAR, WM_CHAR, PM_REMOVE))
            DispatchMessageA(&ch);
        SetKeyState(VK_SHIFT, 0);
        SetKeyState(VK_CONTROL, 0);
    }
    static void Type(HWND edit, const std::string& text) {
        // Sends characters alone, without key presses. The cast keeps bytes above 0x7F from being
        // sign-extended into a large wParam.
        for (char c : text)
            SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 0);
    }
    static std::string Text(HWND edit) {
        // One byte more than the length leaves room for the terminator; resizing to the returned
        // count then drops it.
        std::string text(static_cast<size_t>(GetWindowTextLengthA(edit)) + 1, '\0');
        text.resize(
            static_cast<size_t>(GetWindowTextA(edit, text.data(), static_cast<int>(text.size()))));
        return text;
    }
    static std::pair<DWORD, DWORD> Selection(HWND edit) {
        DWORD start = 0, end = 0;
        // The positions come back through pointers, because the message's packed return value has
        // only 16 bits for each.
        SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        return {start, end};
    }

    HWND parent = nullptr;
};

TEST_F(Edit, MultilineTakesReturnAsALineBreakAndAnswersItsLines) {
    HWND edit = Make(ES_MULTILINE | ES_WANTRETURN);
    SetFocus(edit);
    Type(edit, "one");
    Press(edit, VK_RETURN);
    Type(edit, "second");
    Press(edit, VK_RETURN);
    // The offsets used below follow from this text: "one" is 0 to 2, its break 3 and 4, "second" 5
    // to 10, its break 11 and 12, and an empty third line starts at 13.
    EXPECT_EQ(Text(edit), "one\r\nsecond\r\n");
    EXPECT_EQ(SendMessageA(edit, EM_GETLINECOUNT, 0, 0), 3);
    struct {
        int line;
        LRESULT index;
    } indexes[] = {{0, 0}, {1, 5}, {2, 13}, {3, -1}, {-1, 13}};
    for (const auto& c : indexes)
        EXPECT_EQ(SendMessageA(edit, EM_LINEINDEX, static_cast<WPARAM>(c.line), 0), c.index)
            << c.line;
    // EM_LINELENGTH takes a character position, not a line number; 7 lies inside "second".
    EXPECT_EQ(SendMessageA(edit, EM_LINELENGTH, 7, 0), 6); // "second"
    EXPECT_EQ(SendMessageA(edit, EM_LINEFROMCHAR, 7, 0), 1);
    char buffer[16] = {};
    *reinterpret_cast<WORD*>(buffer) = 3; // room for three characters
    // The buffer's first word tells the edit its size and is then overwritten by the text. The
    // result carries no terminator, so the string is built from the count.
    EXPECT_EQ(SendMessageA(edit, EM_GETLINE, 1, reinterpret_cast<LPARAM>(buffer)), 3);
    EXPECT_EQ(std::string(buffer, 3), "sec");
    // Backspace takes the whole line break; a single-line edit types no break at all.
    Press(edit, VK_BACK);
    EXPECT_EQ(Text(edit), "one\r\nsecond");
    HWND single = Make(0);
    Type(single, "a");
    Press(single, VK_RETURN);
    // A single-line edit cuts inserted text at the first line break, so only "b" arrives.
    SendMessageA(single, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("b\r\nc"));
    EXPECT_EQ(Text(single), "ab");
    EXPECT_EQ(SendMessageA(single, EM_GETLINECOUNT, 0, 0), 1);
}

TEST_F(Edit, ArrowsMoveByLinesAndShiftSelects) {
    // Offsets: "abc" starts at 0, "de" at 5 and "fghij" at 9; the text ends at 14.
    HWND edit = Make(ES_MULTILINE, "abc\r\nde\r\nfghij");
    SetFocus(edit);
    SendMessageA(edit, EM_SETSEL, 2, 2);
    // Column 2 of "abc" becomes column 2 of "de", which is 5 + 2 = 7.
    Press(edit, VK_DOWN);
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD{7}, DWORD{7})); // the end of "de"
    Press(edit, VK_DOWN, true);
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD{7}, DWORD{11})); // under it: "fg|"
    // Only the moving end goes to the line's start at 9; the anchor stays at 7 from before the
    // shifted Down.
    Press(edit, VK_HOME, true);
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD{7}, DWORD{9}));
    Press(edit, VK_END, false, true);
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD{14}, DWORD{14}));
    // Five presses go from 14 to 9, the start of "fghij"; the sixth steps over both break
    // characters to 7.
    Press(edit, VK_LEFT);
    Press(edit, VK_LEFT);
    Press(edit, VK_LEFT);
    Press(edit, VK_LEFT);
    Press(edit, VK_LEFT);
    Press(edit, VK_LEFT); // over the line break at once
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD{7}, DWORD{7}));
    // EM_SETSEL inside a line break goes to its start.
    SendMessageA(edit, EM_SETSEL, 4, 4);
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD{3}, DWORD{3}));
}

TEST_F(Edit, UndoTakesBackTheLastChangeAndUndoingAgainRedoes) {
    HWND edit = Make(ES_MULTILINE | ES_WANTRETURN, "keep");
    SetFocus(edit);
    EXPECT_FALSE(SendMessageA(edit, EM_CANUNDO, 0, 0)); // set text is not undone
    SendMessageA(edit, EM_SETSEL, 4, 4);
    Type(edit, " me"); // typing in a row is one step
    EXPECT_TRUE(SendMessageA(edit, EM_CANUNDO, 0, 0));
    // The first Ctrl+Z takes away " me" as a whole, and the second undoes that undo, so the text
    // comes back.
    Press(edit, 'Z', false, true);
    EXPECT_EQ(Text(edit), "keep");
    Press(edit, 'Z', false, true);
    EXPECT_EQ(Text(edit), "keep me");
    SendMessageA(edit, EM_SETSEL, 0, 4);
    Press(edit, VK_DELETE);
    EXPECT_EQ(Text(edit), " me");
    EXPECT_TRUE(SendMessageA(edit, EM_UNDO, 0, 0));
    EXPECT_EQ(Text(edit), "keep me");
    // Undo restores the selection along with the deleted text.
    EXPECT_EQ(Selection(edit), std::make_pair(DWORD{0}, DWORD{4}));
    SendMessageA(edit, EM_EMPTYUNDOBUFFER, 0, 0);
    EXPECT_FALSE(SendMessageA(edit, EM_UNDO, 0, 0));
    // A read-only edit changes nothing, undo included.
    SendMessageA(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("x"));
    SendMessageA(edit, EM_SETREADONLY, TRUE, 0);
    Press(edit, 'Z', false, true);
    // The "x" replaced the selection 0 to 4 that the undo had brought back, turning "keep me" into
    // "x me"; Ctrl+Z must leave that as it is.
    EXPECT_EQ(Text(edit), "x me");
}

TEST_F(Edit, CutCopyAndPasteGoThroughTheClipboard) {
    HWND edit = Make(0, "hello world");
    SetFocus(edit);
    SendMessageA(edit, EM_SETSEL, 0, 5);
    Press(edit, 'C', false, true);
    const auto copied = GetClipboardBytes(CF_TEXT);
    ASSERT_TRUE(copied.has_value());
    // The length of 6 takes in the terminating zero, which belongs to the CF_TEXT data.
    EXPECT_EQ(std::string(copied->begin(), copied->end()), std::string("hello", 6));
    SendMessageA(edit, EM_SETSEL, 6, 11);
    Press(edit, VK_DELETE, true); // Shift+Delete cuts
    EXPECT_EQ(Text(edit), "hello ");
    const auto cut = GetClipboardBytes(CF_TEXT);
    ASSERT_TRUE(cut.has_value());
    EXPECT_STREQ(reinterpret_cast<const char*>(cut->data()), "world");
    // From the start of the text the first paste goes before "hello " and leaves the caret after
    // "world", where the second paste then lands.
    Press(edit, VK_HOME);
    Press(edit, 'V', false, true);
    EXPECT_EQ(Text(edit), "worldhello ");
    Press(edit, VK_INSERT, true); // Shift+Insert pastes
    EXPECT_EQ(Text(edit), "worldworldhello ");
    // Unicode text alone on the clipboard pastes in the ANSI code page.
    ResetClipboard();
    // Four characters and the terminator make five 16-bit units, hence the end at wide + 5. U+00E9
    // becomes the single byte 0xE9.
    const char16_t wide[] = u"caf\u00E9";
    SetClipboardBytes(CF_UNICODETEXT, std::vector<BYTE>(reinterpret_cast<const BYTE*>(wide),
                                                        reinterpret_cast<const BYTE*>(wide + 5)));
    SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    SendMessageA(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(edit), "caf\xE9");
    // A password edit never gives its text away; a number edit pastes only digits.
    HWND password = Make(ES_PASSWORD, "secret", 20);
    ResetClipboard();
    // 0 to -1 selects the whole text, so copy and cut would have something to take if the style
    // did not forbid it.
    SendMessageA(password, EM_SETSEL, 0, -1);
    SendMessageA(password, WM_COPY, 0, 0);
    SendMessageA(password, WM_CUT, 0, 0);
    EXPECT_FALSE(GetClipboardBytes(CF_TEXT).has_value());
    EXPECT_EQ(Text(password), "secret");
    HWND number = Make(ES_NUMBER, "", 20);
    // One character that is not a digit makes the edit refuse the whole paste; the "1" is not kept
    // either.
    SetClipboardBytes(CF_TEXT, {'1', 'x', 0});
    SendMessageA(number, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(number), "");
    SetClipboardBytes(CF_TEXT, {'4', '2', 0});
    SendMessageA(number, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(number), "42");
}

TEST_F(Edit, ChangesTellTheParentUpdateThenChange) {
    HWND edit = Make(0);
    // Drops whatever arrived while the edit was being made.
    g_notices.clear();
    Type(edit, "a");
    EXPECT_EQ(g_notices, (std::vector<UINT>{EN_UPDATE, EN_CHANGE}));
    g_notices.clear();
    // The text already has one character, so the limit is reached: "b" is refused, and EN_MAXTEXT
    // comes alone, without an update or a change.
    SendMessageA(edit, EM_LIMITTEXT, 1, 0);
    Type(edit, "b");
    EXPECT_EQ(g_notices, (std::vector<UINT>{EN_MAXTEXT}));
    EXPECT_EQ(Text(edit), "a");
}

TEST_F(Edit, FocusGivesTheCaretWhichFollowsTheTextAndGoesWithTheFocus) {
    HWND edit = Make(ES_MULTILINE, "ab\r\ncd");
    SetFocus(edit);
    CARET_STATE caret = GetCaretState();
    EXPECT_EQ(caret.owner, edit);
    EXPECT_TRUE(caret.shown);
    // Kept as the place to compare with. Position 6 is the end of the text, after "ab", two break
    // characters and "cd", so the caret must move both down and right.
    const RECT first = caret.rect;
    SendMessageA(edit, EM_SETSEL, 6, 6);
    caret = GetCaretState();
    EXPECT_GT(caret.rect.top, first.top);   // the second line
    EXPECT_GT(caret.rect.left, first.left); // after "cd"
    SetFocus(parent);
    EXPECT_EQ(GetCaretState().owner, nullptr);
}

TEST_F(Edit, ScrollsByLinesKeysAndTheWheel) {
    std::string text;
    // Each line ends with a break, so the 40 numbered lines are followed by an empty one with
    // index 40.
    for (int i = 0; i < 40; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    HWND edit = Make(ES_MULTILINE, text.c_str(), 60);
    SetFocus(edit);
    EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    // wParam is the sideways amount and lParam the number of lines, added to the current first
    // line.
    EXPECT_TRUE(SendMessageA(edit, EM_LINESCROLL, 0, 5));
    EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 5);
    // One notch towards the user scrolls three lines down, from 5 to 8; the two notches the other
    // way go six lines up, from 8 to 2.
    SendMessageA(edit, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 8);
    SendMessageA(edit, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(2 * WHEEL_DELTA)), 0);
    EXPECT_EQ(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 2);
    // The end of the text brings its last line into view; Page Up goes a page back.
    Press(edit, VK_END, false, true);
    const LRESULT bottom = SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0);
    EXPECT_GT(bottom, 30);
    Press(edit, VK_PRIOR);
    EXPECT_LT(SendMessageA(edit, EM_GETFIRSTVISIBLELINE, 0, 0), bottom);
    EXPECT_LT(SendMessageA(edit, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 40);
}

// In a dialog a multi-line edit leaves Tab and Escape to the dialog, and Return too
// unless it wants it.
TEST_F(Edit, MultilineAsksTheDialogForReturnOnlyWithWantReturn) {
    HWND plain = Make(ES_MULTILINE);
    HWND wants = Make(ES_MULTILINE | ES_WANTRETURN);
    // Asks as a dialog does, with the pending key message in lParam, so the answer may differ by
    // key. Only the DLGC_WANTALLKEYS bit is kept; the other flags in the answer do not count here.
    auto code = [](HWND edit, int key) {
        MSG msg{edit, WM_KEYDOWN, static_cast<WPARAM>(key), 0, 0, {0, 0}};
        return SendMessageA(edit, WM_GETDLGCODE, static_cast<WPARAM>(key),
                            reinterpret_cast<LPARAM>(&msg)) &
               DLGC_WANTALLKEYS;
    };
    EXPECT_EQ(code(plain, VK_RETURN), 0);
    EXPECT_NE(code(wants, VK_RETURN), 0);
    EXPECT_EQ(code(wants, VK_TAB), 0);
    EXPECT_EQ(code(wants, VK_ESCAPE), 0);
    EXPECT_NE(code(wants, 'A'), 0);
}

// A double click takes the run under the pointer: letters and digits, blanks, or other
// marks, within its line, and the pointer past the text takes the last run; a password is
// taken whole. Typing then replaces what was taken, as in a field of 180 made 39.
TEST_F(Edit, DoubleClickSelectsTheWordUnderThePointer) {
    // Positions to click are counted within the line, but the expected start and end are offsets
    // in the whole text, break characters included.
    struct Case {
        DWORD style;
        const char* text;
        int line; // the line clicked
        int at;   // the character clicked, from its line's start (-1: past the text)
        DWORD start, end;
    };
    // In "ab  cd,ef" the runs are 0 to 2, 2 to 4 for the blanks, 4 to 6, 6 to 7 for the comma and
    // 7 to 9. In the two-line text the second line starts at 9, so a click in "three" gives 9 to
    // 14.
    const Case cases[] = {
        {0, "180", 0, 1, 0, 3},
        {0, "ab  cd,ef", 0, 0, 0, 2},
        {0, "ab  cd,ef", 0, 3, 2, 4},
        {0, "ab  cd,ef", 0, 6, 6, 7},
        {0, "ab  cd,ef", 0, -1, 7, 9},
        {ES_MULTILINE, "one two\r\nthree four", 1, 2, 9, 14},
        {ES_MULTILINE, "one two\r\nthree four", 0, -1, 4, 7},
        {ES_PASSWORD, "ab cd", 0, 0, 0, 5},
    };
    for (const Case& c : cases) {
        HWND edit = Make(c.style, c.text, c.style & ES_MULTILINE ? 100 : 24);
        const std::string text = c.text;
        const size_t begin = c.line == 0 ? 0 : text.find('\n') + 1;
        // On the last line no '\r' is found and the count becomes huge; substr then stops at the
        // end of the text.
        const std::string line = text.substr(begin, text.find('\r', begin) - begin);
        // The pointer has to be placed by the widths of what is drawn, and a password edit draws
        // asterisks.
        const std::string shown = c.style & ES_PASSWORD ? std::string(line.size(), '*') : line;
        HDC dc = GetDC(edit);
        SIZE before{}, after{};
        const int at = c.at < 0 ? static_cast<int>(shown.size()) : c.at;
        GetTextExtentPoint32A(dc, shown.data(), at, &before);
        // With the widths up to and including the character, the middle between them lies inside
        // it. The minimum keeps the count within the text when the click goes past its end.
        GetTextExtentPoint32A(dc, shown.data(),
                              std::min<int>(at + 1, static_cast<int>(shown.size())), &after);
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc, &metrics);
        ReleaseDC(edit, dc);
        RECT r{};
        GetWindowRect(edit, &r);
        // A multi-line edit is clicked in the middle of the chosen line, counted down from its top
        // by the font height; a single-line edit halfway down the control. Past the text means 20
        // pixels beyond its width.
        const POINT p{r.left + 1 + (c.at < 0 ? before.cx + 20 : (before.cx + after.cx) / 2),
                      c.style & ES_MULTILINE
                          ? r.top + c.line * metrics.tmHeight + metrics.tmHeight / 2
                          : (r.top + r.bottom) / 2};
        // Two presses with releases at one point make the double click. They go through the
        // message queue, so the selection is there only after the loop below has dispatched them.
        for (int press = 0; press < 2; ++press) {
            InjectMouseButton(MouseButton::Left, true, p);
            InjectMouseButton(MouseButton::Left, false, p);
        }
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        EXPECT_EQ(Selection(edit), std::make_pair(c.start, c.end)) << c.text << " at " << c.at;
        EXPECT_EQ(GetFocus(), edit);
        // The next edit is made at the same place, so this one must go for the clicks to reach the
        // new one.
        DestroyWindow(edit);
    }
    HWND rate = Make(ES_NUMBER, "180", 24);
    RECT r{};
    GetWindowRect(rate, &r);
    for (int press = 0; press < 2; ++press) {
        InjectMouseButton(MouseButton::Left, true, POINT{r.left + 6, (r.top + r.bottom) / 2});
        InjectMouseButton(MouseButton::Left, false, POINT{r.left + 6, (r.top + r.bottom) / 2});
    }
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    // The double click has selected "180", so "39" replaces it; without a selection the digits
    // would have been added to the old ones.
    Type(rate, "39");
    EXPECT_EQ(Text(rate), "39");
    // Focus and activation are not tied to the fixture, so they are given up here before the next
    // test.
    SetFocus(nullptr);
    SetActiveWindow(nullptr);
}

// Ctrl+A selects the whole text, of a read-only edit too, and types nothing.
TEST_F(Edit, ControlASelectsAllAndTypesNothing) {
    for (DWORD style : {DWORD(0), DWORD(ES_MULTILINE), DWORD(ES_READONLY)}) {
        HWND edit = Make(style, style & ES_MULTILINE ? "one\r\ntwo" : "180");
        SetFocus(edit);
        SendMessageA(edit, EM_SETSEL, 1, 1);
        const std::string before = Text(edit);
        // Press also delivers any character that Ctrl+A translates to, so the unchanged text shows
        // that it was not typed in place of the selection.
        Press(edit, 'A', false, true);
        EXPECT_EQ(Text(edit), before);
        // The whole text counts both characters of a break: "one\r\ntwo" is selected from 0 to 8.
        EXPECT_EQ(Selection(edit), std::make_pair(DWORD(0), DWORD(before.size()))) << style;
        DestroyWindow(edit);
    }
    SetFocus(nullptr);
}

// A field that takes no typing, read-only or disabled, shows the face colour behind its text
// (as the dialog round it), and one that takes typing the window colour; the field follows
// EM_SETREADONLY and EnableWindow.
TEST_F(Edit, AFieldThatTakesNoTypingShowsTheFaceColour) {
    // The colour of the field's background, as the raster back end renders it.
    auto background = [](HWND edit) {
        // Pixels, whatever back end the suite runs on.
        const SCREEN_SETTINGS screen = GetScreen();
        // The device context and bitmap are created while the raster back end is set, so that
        // there are pixels to read; the earlier setting returns right after, with the size kept
        // throughout.
        SetScreen(SCREEN_SETTINGS{ScreenBackEnd::Raster, screen.width, screen.height});
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 200, 30);
        SetScreen(screen);
        HGDIOBJ old = SelectObject(dc, bitmap);
        EXPECT_TRUE(RenderWindow(edit, dc));
        BITMAPINFO info{};
        // The negative height puts the top row first, and 32 bits a pixel fit one vector element
        // each, with no padding between rows.
        info.bmiHeader = {40, 200, -30, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        std::vector<std::uint32_t> pixels(200 * 30);
        GetDIBits(dc, bitmap, 0, 30, pixels.data(), &info, DIB_RGB_COLORS);
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        // The colour most of the field shows.
        std::map<std::uint32_t, int> counts;
        // The top byte of a 32-bit BI_RGB pixel carries no colour, so it is masked off before
        // counting.
        for (std::uint32_t p : pixels)
            ++counts[p & 0xFFFFFF];
        // The background covers more pixels than the digits or the border, so the most frequent
        // colour is taken as the background.
        const std::uint32_t p =
            std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                return a.second < b.second;
            })->first;
        // A pixel holds red in its high colour byte, but a COLORREF holds it in the low one:
        // 0x112233 becomes 0x332211.
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    };
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    // With equal colours the checks below could not tell the two states apart, so the test stops
    // here.
    ASSERT_NE(face, window);
    struct Case {
        DWORD style;
        COLORREF shown;
    };
    const Case cases[] = {
        {0, window}, {ES_READONLY, face}, {ES_MULTILINE | ES_READONLY, face}, {WS_DISABLED, face}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        HWND edit = Make(WS_BORDER | c.style, "180", 30);
        EXPECT_EQ(background(edit), c.shown);
        DestroyWindow(edit);
    }
    HWND edit = Make(WS_BORDER, "180", 30);
    SendMessageA(edit, EM_SETREADONLY, TRUE, 0);
    EXPECT_EQ(background(edit), face);
    // Read-only is cleared before the edit is disabled, so the face colour that follows can come
    // only from the disabling. The window colour at the end needs both states undone.
    SendMessageA(edit, EM_SETREADONLY, FALSE, 0);
    EnableWindow(edit, FALSE);
    EXPECT_EQ(background(edit), face);
    EnableWindow(edit, TRUE);
    EXPECT_EQ(background(edit), window);
}

} // namespace
