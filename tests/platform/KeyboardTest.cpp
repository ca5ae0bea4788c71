/*
 * Checks keyboard input from the queue to a window's procedure: sending and dispatching, focus,
 * layouts, key states, and the names and code pages of locales. RecordingWnd stands at the
 * receiving end and notes each keyboard message with the state of Ctrl at that moment, while Pump
 * plays the program's message loop. Focus, key states, layouts and the default locale are shared
 * between tests, so a window must be given the focus before keys or layout notices can reach it,
 * and several tests clear what they set.
 */
#include "platform/Keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/HostSettings.h"
#include "platform/LastError.h"
#include "platform/Locale.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"

namespace {

HKL Layout(UINT_PTR value) {
    return reinterpret_cast<HKL>(value);
}

// The input-method and layout messages are named one by one because they lie outside the range
// from WM_KEYFIRST to WM_KEYLAST.
bool KeyboardMessage(UINT message) {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || message == WM_IME_CHAR ||
           message == WM_INPUTLANGCHANGE || message == WM_INPUTLANGCHANGEREQUEST;
}

// A window that keeps every keyboard message it gets; its own life and focus notices go
// to the framework as usual.
class RecordingWnd : public CWnd {
public:
    RecordingWnd() { CreateEx(0, nullptr, "w", 0, RECT{0, 0, 10, 10}, nullptr, 1); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (!KeyboardMessage(message))
            return CWnd::WindowProc(message, wParam, lParam);
        // The time and the pointer position are left at zero, as a window procedure is not handed
        // them.
        messages.push_back({m_hWnd, message, wParam, lParam, 0, {0, 0}});
        // Read while the message is being handled, since the state may differ by the time the test
        // looks. Both vectors grow together, so one index serves for both.
        controlHeld.push_back(GetKeyState(VK_CONTROL) < 0);
        // The result is the number of messages kept so far, which lets a caller see that its own
        // message arrived and in which place: 1 for the first, 2 for the second.
        return static_cast<LRESULT>(messages.size());
    }
    std::vector<MSG> messages;
    std::vector<bool> controlHeld; // at each message
};

// Takes and handles what waits, as a program's loop does.
void Pump() {
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // Must come before the dispatch: it turns a key press into a WM_CHAR placed in the queue,
        // which a later turn of this loop takes.
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

TEST(Messages, SendAndDispatchReachTheWindowsProcedure) {
    RecordingWnd window;
    // The high bit of the value is set: passed through a signed 32-bit type on a 64-bit build, it
    // would arrive as 0xFFFFFFFF80000627.
    EXPECT_EQ(SendMessageA(window.m_hWnd, WM_CHAR, 0x80000627u, 7), 1);
    MSG msg{window.m_hWnd, WM_KEYDOWN, 0x41, 9, 0, {0, 0}};
    EXPECT_EQ(DispatchMessageA(&msg), 2);
    ASSERT_EQ(window.messages.size(), 2u);
    EXPECT_EQ(window.messages[0].wParam, WPARAM{0x80000627u}); // no sign spread
    EXPECT_EQ(window.messages[1].message, WM_KEYDOWN);
    EXPECT_EQ(window.messages[1].lParam, 9);

    // The handle is copied first, because the object gives up its own when the window is
    // destroyed.
    HWND gone = window.m_hWnd;
    window.DestroyWindow();
    EXPECT_EQ(SendMessageA(gone, WM_CHAR, 1, 0), 0);
    EXPECT_EQ(window.messages.size(), 2u);
}

TEST(Messages, FocusFollowsTheTable) {
    RecordingWnd first, second;
    EXPECT_EQ(SetFocus(first.m_hWnd), nullptr);
    EXPECT_EQ(SetFocus(second.m_hWnd), first.m_hWnd);
    EXPECT_EQ(GetFocus(), second.m_hWnd);
    // The address of the C++ object is not null but is no window's handle, so the call fails and
    // the focus stays where it was.
    EXPECT_EQ(SetFocus(reinterpret_cast<HWND>(&first)), nullptr); // not a window
    EXPECT_EQ(GetFocus(), second.m_hWnd);
    second.DestroyWindow();
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST(Keyboard, LayoutsAndTheChangeNotice) {
    HKL list[4] = {};
    // A count of 0 asks how many layouts there are and fills nothing.
    ASSERT_EQ(GetKeyboardLayoutList(0, nullptr), 1); // the default
    EXPECT_EQ(GetKeyboardLayoutList(4, list), 1);
    EXPECT_EQ(list[0], Layout(0x04090409));
    EXPECT_EQ(GetKeyboardLayout(0), Layout(0x04090409));

    SetKeyboardLayouts({Layout(0x04090409), Layout(0x04110411), Layout(0x04080408)},
                       Layout(0x04110411));
    // Three layouts are set, but the list has room for two: the answer is the number copied.
    EXPECT_EQ(GetKeyboardLayoutList(2, list), 2);
    EXPECT_EQ(list[1], Layout(0x04110411));
    EXPECT_EQ(GetKeyboardLayout(0), Layout(0x04110411));

    RecordingWnd window;
    SetFocus(window.m_hWnd);
    // Answers with the layout that was active before. The notice goes to the window with the
    // focus, which is why the focus is set first.
    EXPECT_EQ(ActivateKeyboardLayout(Layout(0x04080408), 0), Layout(0x04110411));
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].message, WM_INPUTLANGCHANGE);
    EXPECT_EQ(window.messages[0].lParam, static_cast<LPARAM>(0x04080408));
    EXPECT_EQ(ActivateKeyboardLayout(Layout(0x04080408), 0), Layout(0x04080408));
    EXPECT_EQ(window.messages.size(), 1u); // no change, no notice

    // Cleared so that the error read below can come from this call alone. A layout that is not
    // among those set is refused, and the active one stays.
    SetLastError(0);
    EXPECT_EQ(ActivateKeyboardLayout(Layout(0x04070407), 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ActivateKeyboardLayout(nullptr, 0), nullptr);
    EXPECT_EQ(GetKeyboardLayout(0), Layout(0x04080408));
    SetFocus(nullptr);
}

TEST(Keyboard, KeyStates) {
    EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
    SetKeyState(VK_SHIFT, static_cast<SHORT>(0x8000));
    SetKeyState(VK_CAPITAL, 1);
    // The high bit of the 16-bit state means held and makes it negative; the low bit means
    // switched on, as for Caps Lock.
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    EXPECT_EQ(GetKeyState(VK_CAPITAL), 1);
    ClearKeyStates();
    EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
    EXPECT_EQ(GetKeyState(VK_CAPITAL), 0);
}

// Keys typed while the program was busy wait in the queue: each is handled with the keys
// held when it was typed, not with those held when the program comes to it.
TEST(Keyboard, AQueuedKeyIsHandledWithTheKeysHeldWhenItWasTyped) {
    ClearKeyStates();
    RecordingWnd window;
    SetFocus(window.m_hWnd);
    InjectKey(VK_CONTROL, true);
    InjectKey('Z', true);
    InjectKey('Z', false);
    InjectKey(VK_CONTROL, false);
    // Injecting a key just queues it; the state changes as Pump takes each message.
    EXPECT_GE(GetKeyState(VK_CONTROL), 0); // nothing taken yet
    Pump();
    struct Seen {
        UINT message;
        WPARAM wParam;
        bool control;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    for (size_t i = 0; i < window.messages.size(); ++i)
        seen.push_back(
            {window.messages[i].message, window.messages[i].wParam, window.controlHeld[i]});
    // Four injected keys give five messages, since the press of Z also yields a character, handled
    // before the release that was already waiting. Z is the 26th letter, so with Ctrl it is 0x1A.
    // Ctrl still counts as held at Z's release and no longer at its own.
    EXPECT_EQ(seen, (std::vector<Seen>{{WM_KEYDOWN, VK_CONTROL, true},
                                       {WM_KEYDOWN, 'Z', true},
                                       {WM_CHAR, 0x1A, true}, // Ctrl+Z, not a typed "z"
                                       {WM_KEYUP, 'Z', true},
                                       {WM_KEYUP, VK_CONTROL, false}}));
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
    SetFocus(nullptr);
}

TEST(Locale, LanguageNamesAndCodePages) {
    struct Case {
        LCID locale;
        const char* name;
        const char* codePage;
    } cases[] = {
        {0x0416, "Portuguese (Brazil)", "1252"},
        {0x0409, "English (United States)", "1252"},
        {0x0405, "Czech (Czechia)", "1250"},
        {0x0419, "Russian (Russia)", "1251"},
        {0x0408, "Greek (Greece)", "1253"},
        {0x041F, "Turkish (Turkey)", "1254"},
        {0x040D, "Hebrew (Israel)", "1255"},
        {0x0401, "Arabic (Saudi Arabia)", "1256"},
        {0x0425, "Estonian (Estonia)", "1257"},
        {0x042A, "Vietnamese (Vietnam)", "1258"},
        {0x041E, "Thai (Thailand)", "874"},
        {0x0411, "Japanese (Japan)", "932"},
        {0x0804, "Chinese (China)", "936"},
        {0x0412, "Korean (South Korea)", "949"},
        {0x0404, "Chinese (Traditional, Taiwan)", "950"},
        {0x0439, "Hindi (India)", "0"},
    };
    for (const Case& c : cases) {
        char text[256] = {};
        EXPECT_GT(GetLocaleInfoA(c.locale, LOCALE_SLANGUAGE, text, sizeof text), 0);
        EXPECT_STREQ(text, c.name) << std::hex << c.locale;
        // The length returned includes the closing null: "1252" gives 5, and Hindi, which has no
        // ANSI code page, gives 2 for "0".
        EXPECT_EQ(GetLocaleInfoA(c.locale, LOCALE_IDEFAULTANSICODEPAGE, text, sizeof text),
                  static_cast<int>(std::string(c.codePage).size() + 1));
        EXPECT_STREQ(text, c.codePage) << std::hex << c.locale;
    }
    char small[4] = {};
    // "Portuguese (Brazil)" has 19 characters, and the closing null makes 20.
    EXPECT_EQ(GetLocaleInfoA(0x0416, LOCALE_SLANGUAGE, nullptr, 0), 20);
    SetLastError(0);
    EXPECT_EQ(GetLocaleInfoA(0x0416, LOCALE_SLANGUAGE, small, sizeof small), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // 513 is 0x0201, which names no known locale. The buffer is too small as well, yet the error
    // is the one for the locale.
    EXPECT_EQ(GetLocaleInfoA(513, LOCALE_SLANGUAGE, small, sizeof small), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    EXPECT_EQ(GetSystemDefaultLCID(), 0x0409u);
    SetSystemDefaultLCID(0x040D);
    EXPECT_EQ(GetSystemDefaultLCID(), 0x040Du);
    // Puts the default back, as later tests share it.
    SetSystemDefaultLCID(0x0409);
}

} // namespace
