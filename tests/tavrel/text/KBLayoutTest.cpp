/*
 * Presses single keys on the keyboard layouts and compares the characters that reach a window. A
 * key message goes to TranslateKey, which either takes the key and sends the characters to the
 * window, or returns 0 and leaves the key to the platform. Most layouts depend just on the key and
 * the modifiers held. The Devanagari layout also remembers the last consonant, in state shared by
 * its objects, so its tests reset that first. System layouts are built on a keyboard handle and
 * pass nearly everything on.
 */
#include "tavrel/KBLayout.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "tavrel/support/KeyboardWindow.h"

namespace {

using Factory = std::function<std::unique_ptr<CKBLayout>()>;

// Builds the layout when a row is run, not when the table is set up. Layouts whose constructor
// needs an argument use a lambda of their own.
template <class T> Factory Make() {
    return [] { return std::make_unique<T>(); };
}

constexpr int kShift = VK_SHIFT, kCtrl = VK_CONTROL, kAlt = VK_MENU;

// Presses one key with the modifiers held: what the window receives, or nothing when the
// layout leaves the key to the platform.
std::optional<std::u16string> Press(CKBLayout& layout, int key, std::initializer_list<int> held) {
    // Both helpers are local, so the window and the held keys last for one key press and do not
    // reach into the next row.
    CharWindow window;
    HeldKeys keys(held);
    MSG msg = KeyDown(window.m_hWnd, key);
    int taken = layout.TranslateKey(&msg);
    if (!taken) {
        // A key that is refused must not have typed anything, or the platform would add a second
        // character.
        EXPECT_TRUE(window.messages.empty());
        return std::nullopt;
    }
    for (const MSG& m : window.messages)
        EXPECT_EQ(m.lParam, 0x1E0001); // the rest of the message is the key's
    return window.Typed();
}

// One key press and its expected result. The table has to be built in place: an initializer_list
// does not own its elements, and these live just as long as the array of rows.
struct KeyCase {
    const char* layout;
    Factory make;
    std::initializer_list<int> held;
    int key;
    // No value means the key is left to the platform. An empty string means it is taken but types
    // nothing, as with Shift+2 on Bengali Inscript.
    std::optional<std::u16string> typed;
};

// Covers keys that type several characters, the number pad codes 0x61 and 0x65, and the modifiers
// under which a layout stands back. Those differ: Arabic gives up a key when Ctrl is held, Urdu
// gives up on Ctrl alone but has third characters for Ctrl+Shift, and Welsh takes a key only with
// AltGr or Ctrl+Alt. For Welsh, Shift and Caps Lock cancel out, so A with both gives a small
// letter.
TEST(KBLayout, TableRowsAndModifierRules) {
    const KeyCase cases[] = {
        // Arabic: lam-alef pairs on B and G, Arabic-Indic digits, the number pad.
        {"Arabic", Make<KBT_Arabic>(), {}, 'B', u"\u0644\u0627"},
        {"Arabic", Make<KBT_Arabic>(), {kShift}, 'B', u"\u0644\u0622"},
        {"Arabic", Make<KBT_Arabic>(), {kShift}, 'G', u"\u0644\u0623"},
        {"Arabic", Make<KBT_Arabic>(), {}, '7', u"\u0667"},
        {"Arabic", Make<KBT_Arabic>(), {kShift}, '7', u"&"},
        {"Arabic", Make<KBT_Arabic>(), {kShift}, 0x65, u"\u0665"},
        {"Arabic", Make<KBT_Arabic>(), {kShift}, 'C', u"\u0624"},
        {"Arabic", Make<KBT_Arabic>(), {}, 0xDF, u"\u0630"},
        {"Arabic", Make<KBT_Arabic>(), {kCtrl}, 'C', std::nullopt},
        {"Arabic", Make<KBT_Arabic>(), {kAlt}, 'C', std::nullopt},
        {"Arabic", Make<KBT_Arabic>(), {}, VK_SPACE, std::nullopt},
        {"Arabic", Make<KBT_Arabic>(), {}, 0xBB, std::nullopt}, // = is not on it
        // Persian: its own digits but 7, no number pad, X the same with Shift.
        {"Persian", Make<KBT_Persian>(), {}, '7', u"\u0667"},
        {"Persian", Make<KBT_Persian>(), {}, '8', u"\u06F8"},
        {"Persian", Make<KBT_Persian>(), {kShift}, 'X', u"\u0621"},
        {"Persian", Make<KBT_Persian>(), {}, 0x61, std::nullopt},
        {"Persian", Make<KBT_Persian>(), {}, 0xC0, u"\u0637"},
        // Urdu: phrase keys, Ctrl+Shift variants; Ctrl alone and Alt are the platform's.
        {"Urdu",
         Make<KBT_Urdu>(),
         {kShift},
         '4',
         u"\u062C\u0644\u0651 \u062C\u0644\u0627\u0644\u0647"},
        {"Urdu", Make<KBT_Urdu>(), {kShift}, 0xDF, u"\u0635\u0644\u0639\u0645"},
        {"Urdu", Make<KBT_Urdu>(), {}, 'A', u"\u0627"},
        {"Urdu", Make<KBT_Urdu>(), {kShift}, 'A', u"\u0622"},
        {"Urdu", Make<KBT_Urdu>(), {kCtrl, kShift}, 'A', u"\u0623"},
        {"Urdu", Make<KBT_Urdu>(), {kCtrl, kShift}, 'Y', u"\u06D3"},
        {"Urdu", Make<KBT_Urdu>(), {kCtrl, kShift}, 'B', std::nullopt}, // no third character
        {"Urdu", Make<KBT_Urdu>(), {kCtrl}, 'A', std::nullopt},
        {"Urdu", Make<KBT_Urdu>(), {kAlt, kShift}, 'A', std::nullopt},
        {"Urdu", Make<KBT_Urdu>(), {}, 0xDD, u"\u0670"},
        // Indic Urdu: display glyph codes.
        {"Indic Urdu", Make<KBT_UrduIndian>(), {}, 'Q', u"\uE301"},
        {"Indic Urdu", Make<KBT_UrduIndian>(), {kShift}, 0xBB, u"\uE360"},
        {"Indic Urdu", Make<KBT_UrduIndian>(), {kCtrl}, 'Q', std::nullopt},
        // Hebrew: the same with or without Shift; Q and W are punctuation.
        {"Hebrew", Make<KBT_Hebrew>(), {kShift}, 'T', u"\u05D0"},
        {"Hebrew", Make<KBT_Hebrew>(), {}, 'Q', u"/"},
        {"Hebrew", Make<KBT_Hebrew>(), {}, 0xDB, u"]"},
        {"Hebrew", Make<KBT_Hebrew>(), {kShift}, 0xDB, u"{"},
        {"Hebrew", Make<KBT_Hebrew>(), {}, '1', std::nullopt},
        // The Bengali family: Space types U+09FF; keys that type nothing are still taken.
        {"Bengali", Make<KBT_Bengali>(), {}, VK_SPACE, u"\u09FF"},
        {"Bengali", Make<KBT_Bengali>(), {kShift}, 0xDD, u"{"},
        {"Bengali", Make<KBT_Bengali>(), {}, '5', u"\u09EB"},
        {"Bengali Inscript", Make<KBT_BengaliInscript>(), {kShift}, '2', u""},
        {"Bengali Inscript", Make<KBT_BengaliInscript>(), {kShift}, '3', u"\u09CD\u09B0"},
        {"Bengali Inscript", Make<KBT_BengaliInscript>(), {}, 'Z', std::nullopt},
        {"Assamese", Make<KBT_Assamme>(), {}, 'J', u"\u09F0"},
        {"Assamese", Make<KBT_Assamme>(), {kShift}, '4', u"\u09F0\u09CD"},
        {"Assamese", Make<KBT_Assamme>(), {kCtrl}, 'J', std::nullopt},
        // Tamil: clusters on single keys.
        {"Tamil", Make<KBT_Tamil>(), {kShift}, '5', u"\u0B9C\u0BCD\u0B9E"},
        {"Tamil", Make<KBT_Tamil>(), {}, 0xBB, u"\u0BCD\u0BB0\u0BBF"},
        {"Tamil", Make<KBT_Tamil>(), {}, 'X', std::nullopt},
        // Welsh: only with AltGr or Ctrl+Alt; capitals with Shift unless Caps Lock is down.
        {"Welsh", Make<KBT_Welsh>(), {}, 'W', std::nullopt},
        {"Welsh", Make<KBT_Welsh>(), {VK_RMENU}, 'W', u"\u0175"},
        {"Welsh", Make<KBT_Welsh>(), {VK_RMENU, kShift}, 'W', u"\u0174"},
        {"Welsh", Make<KBT_Welsh>(), {kCtrl, kAlt}, 'Y', u"\u0177"},
        {"Welsh", Make<KBT_Welsh>(), {VK_RMENU, kShift, VK_CAPITAL}, 'A', u"\u00E2"},
        {"Welsh", Make<KBT_Welsh>(), {kAlt}, 'A', std::nullopt},
        {"Welsh", Make<KBT_Welsh>(), {VK_RMENU}, 'B', std::nullopt},
    };
    for (const KeyCase& c : cases) {
        // A fresh layout for each row, so no row can depend on the one before it.
        std::unique_ptr<CKBLayout> layout = c.make();
        EXPECT_EQ(Press(*layout, c.key, c.held), c.typed) << c.layout << " key " << c.key;
    }
}

// The numbers 513 to 517 are 0x0201 to 0x0205, from the range Windows leaves to applications for
// their own primary languages. The others are ordinary Windows language identifiers, such as 1025
// = 0x0401 for Arabic.
TEST(KBLayout, NamesLanguagesAndCodePages) {
    struct Case {
        Factory make;
        const char* name;
        WORD language;
        int codePage;
    } cases[] = {
        {[] { return std::make_unique<KBT_Devanagari>(0); }, "Devanagari - Std (Internal)", 513, 0},
        {[] { return std::make_unique<KBT_Devanagari>(1); }, "Devanagari - Alt 1 (Internal)", 513,
         0},
        {Make<KBT_Bengali>(), "Bengali (Internal)", 514, 0},
        {Make<KBT_Persian>(), "Persian (Internal)", 516, 0},
        {Make<KBT_Arabic>(), "Arabic (Internal)", 1025, 1256},
        {Make<KBT_Urdu>(), "Urdu (Internal)", 1056, 0},
        {Make<KBT_UrduIndian>(), "Indic Urdu", 1056, 0},
        {Make<KBT_Hebrew>(), "Hebrew (Internal)", 1037, 0},
        {Make<KBT_Welsh>(), "Welsh (Internal)", 515, 1252},
        {Make<KBT_Tamil>(), "Tamil", 517, 0},
        {Make<KBT_BengaliInscript>(), "Bengali Inscript", 514, 0},
        {Make<KBT_Assamme>(), "Assamese", 514, 0},
        {[] {
             // The low word of a keyboard handle is its language, so 0x04080408 must give 0x0408.
             // The name and the code page follow from that language.
             return std::make_unique<CSystemKeyboard>(reinterpret_cast<HKL>(UINT_PTR{0x04080408}));
         },
         "Greek (Greece)", 0x0408, 1253},
        {[] {
             return std::make_unique<KBT_PortugueseExtension>(
                 reinterpret_cast<HKL>(UINT_PTR{0x04160416}));
         },
         "Portuguese (Brazil)", 0x0416, 1252},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CKBLayout> layout = c.make();
        EXPECT_STREQ(layout->GetName(), c.name);
        EXPECT_EQ(layout->GetLanguage(), c.language) << c.name;
        EXPECT_EQ(layout->GetCodePage(), c.codePage) << c.name;
        EXPECT_TRUE(layout->IsEnabled());
        // In this table these two languages mark the rows built on a handle; the built-in layouts
        // have to return null.
        bool system = c.language == 0x0408 || c.language == 0x0416;
        EXPECT_EQ(layout->GetKeyboardLayoutHandle() != nullptr, system) << c.name;
    }
}

// The Thai layout takes over Space with Ctrl or Shift and leaves its other tested keys alone,
// while the Greek one leaves even a plain letter to the platform.
TEST(KBLayout, SystemLayoutsLeaveKeysToThePlatform) {
    auto thai = std::make_unique<KBT_ThaiExtension>(reinterpret_cast<HKL>(UINT_PTR{0x041E041E}));
    CSystemKeyboard greek(reinterpret_cast<HKL>(UINT_PTR{0x04080408}));
    EXPECT_EQ(Press(*thai, VK_SPACE, {kCtrl}), std::u16string(u"\uF103"));
    EXPECT_EQ(Press(*thai, VK_SPACE, {kShift}), std::u16string(u"\uF105"));
    // With both held, Ctrl decides: the result is that of Ctrl+Space, not of Shift+Space.
    EXPECT_EQ(Press(*thai, VK_SPACE, {kCtrl, kShift}), std::u16string(u"\uF103"));
    EXPECT_EQ(Press(*thai, VK_SPACE, {}), std::nullopt);
    EXPECT_EQ(Press(*thai, VK_SPACE, {kAlt, kCtrl}), std::nullopt);
    EXPECT_EQ(Press(*thai, 'A', {kShift}), std::nullopt);
    EXPECT_EQ(Press(greek, 'A', {}), std::nullopt);

    // The other layout is made the active one first, so that Activate has something to change.
    SetKeyboardLayouts(
        {reinterpret_cast<HKL>(UINT_PTR{0x04090409}), reinterpret_cast<HKL>(UINT_PTR{0x04080408})},
        reinterpret_cast<HKL>(UINT_PTR{0x04090409}));
    greek.Activate();
    EXPECT_EQ(GetKeyboardLayout(0), reinterpret_cast<HKL>(UINT_PTR{0x04080408}));
}

// Types a sequence on a Devanagari layout from a fresh state.
std::u16string TypeDevanagari(int variant, std::initializer_list<std::pair<int, bool>> keys) {
    // The state belongs to the class, not to the object, so a new layout would otherwise go on
    // from the last consonant of the previous sequence.
    KBT_Devanagari::ResetConsonantState();
    KBT_Devanagari layout(variant);
    CharWindow window;
    for (auto [key, shift] : keys) {
        // Lives for one turn of the loop, so Shift is released before the next key.
        HeldKeys held(shift ? std::initializer_list<int>{kShift} : std::initializer_list<int>{});
        MSG msg = KeyDown(window.m_hWnd, key);
        // The mark goes into the same list as the typed characters and so keeps its place: K,
        // Space, E reads as 0915, the mark, 0906.
        if (!layout.TranslateKey(&msg))
            window.messages.push_back({window.m_hWnd, WM_CHAR, 0x80000000u | '_', 0, 0, {0, 0}});
    }
    return window.Typed();
}

// After a consonant E types the sign 093E, otherwise the letter 0906. Space and the full stop
// clear the state. The virama on D, the anusvara on X and a Shift key pressed by itself keep it.
// Shift+E types the letter even after a consonant.
TEST(KBLayout, DevanagariFollowsTheLastConsonant) {
    struct Case {
        // In variant 0, pressing Y again switches between 092C and 092D. In variant 1 it repeats
        // 092C, and 092D needs Shift. Variant 1 also swaps the keys 0xDE and 0xC0.
        int variant;
        // The key code, and whether Shift is held for it.
        std::initializer_list<std::pair<int, bool>> keys;
        std::u16string typed; // _ marks a key left to the platform
    } cases[] = {
        {0, {{'K', false}, {'E', false}}, u"\u0915\u093E"},
        {0, {{'E', false}}, u"\u0906"},
        {0, {{'K', false}, {VK_SPACE, false}, {'E', false}}, u"\u0915_\u0906"},
        {0, {{'K', false}, {'D', false}, {'E', false}}, u"\u0915\u094D\u093E"},
        {0, {{'K', false}, {'E', true}}, u"\u0915\u0906"},
        {0, {{'D', false}}, u"\u0905"},
        {0, {{'K', false}, {'X', false}, {'E', false}}, u"\u0915\u0902\u093E"},
        {0, {{'K', false}, {VK_SHIFT, false}, {'E', false}}, u"\u0915_\u093E"},
        {0, {{'K', false}, {'1', true}}, u"\u0915\u0945"},
        {0, {{'1', true}, {'3', true}, {'E', false}}, u"\u090D\u097A\u093E"},
        {0, {{'Y', false}, {'Y', false}, {'Y', false}}, u"\u092C\u092D\u092C"},
        {0, {{0xDE, false}, {0xC0, false}, {0xDE, false}}, u"\u0911\u091F\u0949"},
        {1, {{'Y', false}, {'Y', false}, {'Y', true}, {'E', false}}, u"\u092C\u092C\u092D\u0906"},
        {1, {{0xDE, false}, {0xC0, false}}, u"\u091F\u0949"},
        {0, {{0xBE, true}, {'E', false}, {0xBE, false}, {'E', false}}, u"\u0964\u093E.\u0906"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TypeDevanagari(c.variant, c.keys), c.typed);

    // Ctrl and Alt keys leave the state alone and go to the platform.
    KBT_Devanagari::ResetConsonantState();
    KBT_Devanagari layout(0);
    CharWindow window;
    MSG k = KeyDown(window.m_hWnd, 'K');
    layout.TranslateKey(&k);
    {
        // The inner block ends the hold on Ctrl before E is pressed; with Ctrl still down, E would
        // go to the platform too.
        HeldKeys ctrl({kCtrl});
        MSG c = KeyDown(window.m_hWnd, 'C');
        EXPECT_EQ(layout.TranslateKey(&c), 0);
    }
    MSG e = KeyDown(window.m_hWnd, 'E');
    layout.TranslateKey(&e);
    // The sign 093E shows that the consonant was still remembered after Ctrl+C. With the state
    // cleared, E would have typed 0906.
    EXPECT_EQ(window.Typed(), u"\u0915\u093E");
}

} // namespace
