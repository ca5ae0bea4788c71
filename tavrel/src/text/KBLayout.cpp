/*
 * Turns key messages into Unicode characters, with tables for the built-in layouts. CKBLayout
 * holds a layout's name, language and code page, and its DeliverCharacters dispatches text as
 * WM_CHAR messages. CSystemKeyboard activates a Windows layout, with one subclass here that takes
 * over some uses of the space bar. CTableKeyboard finds the virtual key in its table, checks the
 * modifiers and picks a string. TranslateKey returns 1 when it has delivered the key's text and 0
 * when it has left the message alone. A macro at the end ties each table to its class.
 */
#include "tavrel/KBLayout.h"

#include "platform/Keyboard.h"
#include "platform/Locale.h"
#include "tavrel/UnicodeManager.h"

IMPLEMENT_DYNAMIC(CKBLayout, CObject)
IMPLEMENT_DYNAMIC(CSystemKeyboard, CKBLayout)
IMPLEMENT_DYNAMIC(KBT_PortugueseExtension, CSystemKeyboard)
IMPLEMENT_DYNAMIC(KBT_ThaiExtension, CSystemKeyboard)

namespace {

// A UTF-16 unit fills only the low 16 bits, so this bit can be added without touching the
// character: U+0915 travels as 0x80000915.
constexpr DWORD kUnicodeCharacter = 0x80000000u;

// The low word of a layout handle is its language identifier, so 0x04090409 gives 0x0409. The high
// word, which tells layouts of one language apart, is dropped.
WORD LanguageOf(HKL layout) {
    return static_cast<WORD>(reinterpret_cast<UINT_PTR>(layout) & 0xFFFF);
}

// GetKeyState sets the high bit of its SHORT while the key is down, which makes the value
// negative. It reports the state as of the message being handled, not of this instant.
bool Down(int key) {
    return GetKeyState(key) < 0;
}

} // namespace

CKBLayout::CKBLayout(const char* name, WORD language, int codePage)
    : m_name(name), m_language(language), m_codePage(codePage), m_enabled(1) {}

// Name and code page come from the language word alone, so two system layouts of one language get
// the same ones.
CKBLayout::CKBLayout(HKL layout)
    : m_name(GetLayoutLanguageName(layout)), m_language(LanguageOf(layout)),
      m_codePage(GetLayoutCodePage(layout)), m_enabled(1) {}

CKBLayout::~CKBLayout() = default;

// The language identifier serves as locale identifier, which means the default sort order.
// GetLocaleInfoA returns 0 on failure, and the name is then empty.
CString CKBLayout::GetLayoutLanguageName(HKL layout) {
    char name[256] = {};
    if (!GetLocaleInfoA(LanguageOf(layout), LOCALE_SLANGUAGE, name, sizeof name))
        return CString();
    return CString(name);
}

// Windows gives the code page as decimal text, so "1252" is built up as 1, 12, 125, 1252. The
// result is 0 when the call fails, and also for a locale without an ANSI code page, whose text is
// "0".
int CKBLayout::GetLayoutCodePage(HKL layout) {
    char number[16] = {};
    if (!GetLocaleInfoA(LanguageOf(layout), LOCALE_IDEFAULTANSICODEPAGE, number, sizeof number))
        return 0;
    int codePage = 0;
    // The bound keeps the number within an int whatever the text holds: the last step starts at
    // 65,535 or less and so ends at 655,359 at most.
    for (const char* p = number; *p >= '0' && *p <= '9' && codePage < 0x10000; ++p)
        codePage = codePage * 10 + (*p - '0');
    return codePage;
}

// The text must be zero-terminated; an empty one sends nothing. The message is reused for each
// unit, so the window stays that of the key press while message and wParam are overwritten. A
// caller must therefore have read the key code before this call.
void CKBLayout::DeliverCharacters(MSG* msg, const WCHAR* text) {
    for (; *text; ++text) {
        msg->message = WM_CHAR;
        // Built as 32 bits: bit 31 must not spread into the wider WPARAM.
        msg->wParam = static_cast<WPARAM>(static_cast<DWORD>(*text) | kUnicodeCharacter);
        // Dispatching calls the window procedure directly instead of queueing, so the units of a
        // longer text arrive in their order.
        DispatchMessageA(msg);
    }
}

CSystemKeyboard::CSystemKeyboard(HKL layout) : CKBLayout(layout), m_layout(layout) {}

void CSystemKeyboard::Activate() {
    ActivateKeyboardLayout(m_layout, 0);
}

// Handles only the space bar, and only with Ctrl or Shift. Ctrl is asked first, so
// Ctrl+Shift+Space gives U+F103 and not U+F105. Alt+Space is refused, which leaves Windows the key
// for its window menu.
int KBT_ThaiExtension::TranslateKey(MSG* msg) {
    if (msg->wParam != VK_SPACE || Down(VK_MENU))
        return 0;
    if (Down(VK_CONTROL)) {
        DeliverCharacters(msg, u"\uF103");
        return 1;
    }
    if (Down(VK_SHIFT)) {
        DeliverCharacters(msg, u"\uF105");
        return 1;
    }
    return 0;
}

// ---- The table layouts

IMPLEMENT_DYNAMIC(CTableKeyboard, CKBLayout)

CTableKeyboard::CTableKeyboard(const char* name, WORD language, int codePage, const KBKey* keys,
                               int count, Modifiers modifiers, WORD helperLanguage)
    : CKBLayout(name, language, codePage), m_keys(keys), m_count(count), m_modifiers(modifiers),
      m_helperLanguage(helperLanguage) {}

// A table covers only some keys and does not decide what the others type, which is why a layout
// can name a helper language for the manager.
void CTableKeyboard::Activate() {
    CUnicodeManager::GetObjectA()->ActivateHelperKeyboard(m_helperLanguage);
}

// Finds the row for the virtual key, lets the layout's modifier rule accept or refuse the
// combination, then picks one of the row's three strings. On the Urdu layout A (0x41) gives
// U+0627, Shift+A U+0622 and Ctrl+Shift+A U+0623. Each refusal returns 0 with the message
// unchanged, since DeliverCharacters, which rewrites it, runs last.
int CTableKeyboard::TranslateKey(MSG* msg) {
    const KBKey* key = nullptr;
    // Stops at the first row with the key, so a second row for the same key would never be
    // reached.
    for (int i = 0; i < m_count && !key; ++i)
        if (m_keys[i].key == msg->wParam)
            key = &m_keys[i];
    bool shift = Down(VK_SHIFT);
    bool control = Down(VK_CONTROL);
    bool alt = Down(VK_MENU);
    const WCHAR* text = nullptr;
    switch (m_modifiers) {
        case ModifiersPlain:
            // Ctrl and Alt combinations are left alone, so a shortcut such as Ctrl+C is not turned
            // into a letter.
            if (control || alt)
                return 0;
            break;
        case ModifiersUrdu:
            // Ctrl types only together with Shift; alone it stays free for shortcuts. Alt refuses
            // in every case, and that includes AltGr, which is the right Alt key.
            if (alt || (control && !shift))
                return 0;
            break;
        case ModifiersWelsh:
            // The accented letters need AltGr, or Ctrl and Alt together. Unlike the other two
            // rules, this one refuses the bare key, so a plain A is not replaced.
            if (!Down(VK_RMENU) && !(control && alt))
                return 0;
            // Capitals while Shift is held, unless the Caps Lock key itself is held down.
            shift = shift && !Down(VK_CAPITAL);
            // Windows reports Ctrl as held along with AltGr on layouts that use AltGr. Left set,
            // it would lead to the third string below, which is null in every kWelsh row, and no
            // letter would be typed.
            control = false;
            break;
    }
    if (!key)
        return 0;
    if (control)
        text = key->controlShifted; // Ctrl+Shift: only keys with a third character
    else
        text = shift ? key->shifted : key->plain;
    // Null means that the row has nothing for this combination, as with Ctrl+Shift+B on the Urdu
    // layout. The key is then refused like one without a row.
    if (!text)
        return 0;
    DeliverCharacters(msg, text);
    return 1;
}

namespace {

// Each row holds a virtual key and its strings without Shift, with Shift and with Ctrl+Shift.
// Strings instead of single characters let one key type several: B (0x42) gives lam and alef,
// U+0644 U+0627. Rows 0x60 to 0x69 are the numeric pad, with the same digit in both columns. 0xC0
// and 0xDF carry the same pair, so it does not matter which of the two codes arrives.
const KBKey kArabic[] = {
    {0x30, u"\u0660", u"\u0029", nullptr},       {0x31, u"\u0661", u"\u0021", nullptr},
    {0x32, u"\u0662", u"\u0040", nullptr},       {0x33, u"\u0663", u"\u0023", nullptr},
    {0x34, u"\u0664", u"\u0024", nullptr},       {0x35, u"\u0665", u"\u0025", nullptr},
    {0x36, u"\u0666", u"\u005E", nullptr},       {0x37, u"\u0667", u"\u0026", nullptr},
    {0x38, u"\u0668", u"\u002A", nullptr},       {0x39, u"\u0669", u"\u0028", nullptr},
    {0x41, u"\u0634", u"\u0650", nullptr},       {0x42, u"\u0644\u0627", u"\u0644\u0622", nullptr},
    {0x43, u"\u0624", u"\u0624", nullptr},       {0x44, u"\u064A", u"\u064A", nullptr},
    {0x45, u"\u062B", u"\u064F", nullptr},       {0x46, u"\u0628", u"\u0628", nullptr},
    {0x47, u"\u0644", u"\u0644\u0623", nullptr}, {0x48, u"\u0627", u"\u0623", nullptr},
    {0x49, u"\u0647", u"\u00F7", nullptr},       {0x4A, u"\u062A", u"\u0640", nullptr},
    {0x4B, u"\u0646", u"\u060C", nullptr},       {0x4C, u"\u0645", u"\u002F", nullptr},
    {0x4D, u"\u0629", u"\u0027", nullptr},       {0x4E, u"\u0649", u"\u0622", nullptr},
    {0x4F, u"\u062E", u"\u00D7", nullptr},       {0x50, u"\u062D", u"\u061B", nullptr},
    {0x51, u"\u0636", u"\u064E", nullptr},       {0x52, u"\u0642", u"\u064C", nullptr},
    {0x53, u"\u0633", u"\u064D", nullptr},       {0x54, u"\u0641", u"\u0641", nullptr},
    {0x55, u"\u0639", u"\u0639", nullptr},       {0x56, u"\u0631", u"\u0631", nullptr},
    {0x57, u"\u0635", u"\u064B", nullptr},       {0x58, u"\u0621", u"\u0652", nullptr},
    {0x59, u"\u063A", u"\u0673", nullptr},       {0x5A, u"\u0626", u"\u0626", nullptr},
    {0x60, u"\u0660", u"\u0660", nullptr},       {0x61, u"\u0661", u"\u0661", nullptr},
    {0x62, u"\u0662", u"\u0662", nullptr},       {0x63, u"\u0663", u"\u0663", nullptr},
    {0x64, u"\u0664", u"\u0664", nullptr},       {0x65, u"\u0665", u"\u0665", nullptr},
    {0x66, u"\u0666", u"\u0666", nullptr},       {0x67, u"\u0667", u"\u0667", nullptr},
    {0x68, u"\u0668", u"\u0668", nullptr},       {0x69, u"\u0669", u"\u0669", nullptr},
    {0xBA, u"\u0643", u"\u003A", nullptr},       {0xBC, u"\u0648", u"\u002C", nullptr},
    {0xBE, u"\u0632", u"\u002E", nullptr},       {0xBF, u"\u0638", u"\u061F", nullptr},
    {0xC0, u"\u0630", u"\u0651", nullptr},       {0xDB, u"\u062C", u"\u003E", nullptr},
    {0xDD, u"\u062F", u"\u003C", nullptr},       {0xDE, u"\u0637", u"\u0022", nullptr},
    {0xDF, u"\u0630", u"\u0651", nullptr},
};
// The letter rows match kArabic except for X (0x58), which gives U+0621 with and without Shift.
// There are no rows for the numeric pad, so those keys are refused. The pair that kArabic has on
// 0xDE, U+0637 and the quotation mark, sits on 0xC0 here.
const KBKey kPersian[] = {
    {0x30, u"\u06F0", u"\u0029", nullptr},       {0x31, u"\u06F1", u"\u0021", nullptr},
    {0x32, u"\u06F2", u"\u0040", nullptr},       {0x33, u"\u06F3", u"\u0023", nullptr},
    {0x34, u"\u06F4", u"\u0024", nullptr},       {0x35, u"\u06F5", u"\u0025", nullptr},
    {0x36, u"\u06F6", u"\u005E", nullptr},       {0x37, u"\u0667", u"\u0026", nullptr},
    {0x38, u"\u06F8", u"\u002A", nullptr},       {0x39, u"\u06F9", u"\u0028", nullptr},
    {0x41, u"\u0634", u"\u0650", nullptr},       {0x42, u"\u0644\u0627", u"\u0644\u0622", nullptr},
    {0x43, u"\u0624", u"\u0624", nullptr},       {0x44, u"\u064A", u"\u064A", nullptr},
    {0x45, u"\u062B", u"\u064F", nullptr},       {0x46, u"\u0628", u"\u0628", nullptr},
    {0x47, u"\u0644", u"\u0644\u0623", nullptr}, {0x48, u"\u0627", u"\u0623", nullptr},
    {0x49, u"\u0647", u"\u00F7", nullptr},       {0x4A, u"\u062A", u"\u0640", nullptr},
    {0x4B, u"\u0646", u"\u060C", nullptr},       {0x4C, u"\u0645", u"\u002F", nullptr},
    {0x4D, u"\u0629", u"\u0027", nullptr},       {0x4E, u"\u0649", u"\u0622", nullptr},
    {0x4F, u"\u062E", u"\u00D7", nullptr},       {0x50, u"\u062D", u"\u061B", nullptr},
    {0x51, u"\u0636", u"\u064E", nullptr},       {0x52, u"\u0642", u"\u064C", nullptr},
    {0x53, u"\u0633", u"\u064D", nullptr},       {0x54, u"\u0641", u"\u0641", nullptr},
    {0x55, u"\u0639", u"\u0639", nullptr},       {0x56, u"\u0631", u"\u0631", nullptr},
    {0x57, u"\u0635", u"\u064B", nullptr},       {0x58, u"\u0621", u"\u0621", nullptr},
    {0x59, u"\u063A", u"\u0673", nullptr},       {0x5A, u"\u0626", u"\u0626", nullptr},
    {0xBA, u"\u0643", u"\u003A", nullptr},       {0xBC, u"\u0648", u"\u002C", nullptr},
    {0xBE, u"\u0632", u"\u002E", nullptr},       {0xBF, u"\u0638", u"\u061F", nullptr},
    {0xC0, u"\u0637", u"\u0022", nullptr},       {0xDB, u"\u062C", u"\u003E", nullptr},
    {0xDD, u"\u062F", u"\u003C", nullptr},       {0xDF, u"\u0630", u"\u0651", nullptr},
};
// Used with ModifiersUrdu, so the third string counts here: A, E, W and Y have one for Ctrl+Shift,
// and the other rows refuse that combination. Some keys type whole phrases: Shift+3 sends 20
// characters, Shift+4 nine, and 0xDF without Shift eighteen, each as a WM_CHAR of its own. The
// longest strings are adjacent literals, which the language joins into one.
const KBKey kUrdu[] = {
    {0x30, u"\u06F0", u"\u0029", nullptr},
    {0x31, u"\u06F1", u"\u0021", nullptr},
    {0x32, u"\u06F2", u"\u0040", nullptr},
    {0x33, u"\u06F3",
     u"\u0631\u0636\u064A\u0020\u0627\u0644\u0644\u0647\u0020\u062A\u0639\u0627\u0020\u0644\u0670"
     u"\u064A\u0020\u0639\u0646\u0647",
     nullptr},
    {0x34, u"\u06F4", u"\u062C\u0644\u0651\u0020\u062C\u0644\u0627\u0644\u0647", nullptr},
    {0x35, u"\u06F5", u"\u0025", nullptr},
    {0x36, u"\u06F6", u"\uFD3E", nullptr},
    {0x37, u"\u06F7", u"\uFD3F", nullptr},
    {0x38, u"\u06F8", u"\u066D", nullptr},
    {0x39, u"\u06F9", u"\u0028", nullptr},
    {0x41, u"\u0627", u"\u0622", u"\u0623"},
    {0x42, u"\u0628", u"\u0628", nullptr},
    {0x43, u"\u0686", u"\u0671", nullptr},
    {0x44, u"\u062F", u"\u0688", nullptr},
    {0x45, u"\u0639", u"\u064A", u"\u0626"},
    {0x46, u"\u0641", u"\u060C", nullptr},
    {0x47, u"\u06AF", u"\u063A", nullptr},
    {0x48, u"\u0647", u"\u062D", nullptr},
    {0x49, u"\u0649", u"\u064F", nullptr},
    {0x4A, u"\u062C", u"\u062C", nullptr},
    {0x4B, u"\u06A9", u"\u062E", nullptr},
    {0x4C, u"\u0644", u"\u0644\u0627", nullptr},
    {0x4D, u"\u0645", u"\u0650", nullptr},
    {0x4E, u"\u06BA", u"\u0646", nullptr},
    {0x4F, u"\u06BE", u"\u0629", nullptr},
    {0x50, u"\u067E", u"\u0674", nullptr},
    {0x51, u"\u0642", u"\u064D", nullptr},
    {0x52, u"\u0631", u"\u0691", nullptr},
    {0x53, u"\u0633", u"\u0634", nullptr},
    {0x54, u"\u062A", u"\u0679", nullptr},
    {0x55, u"\u0621", u"\u0637", nullptr},
    {0x56, u"\u0637", u"\u0638", nullptr},
    {0x57, u"\u0648", u"\u064B", u"\u0624"},
    {0x58, u"\u062B", u"\u0625", nullptr},
    {0x59, u"\u06D2", u"\u0698", u"\u06D3"},
    {0x5A, u"\u0635", u"\u0636", nullptr},
    {0xBA, u"\u061B", u"\u003A", nullptr},
    {0xBC, u"\u06D4", u"\u064E", nullptr},
    {0xBE, u"\u061F", u"\u002F", nullptr},
    {0xBF, u"\u066C", u"\u066B", nullptr},
    {0xC0, u"\u201C", u"\u201D", nullptr},
    {0xDB, u"\u0651", u"\u0652", nullptr},
    {0xDC, u"\u0690", u"\u0676", nullptr},
    {0xDD, u"\u0670", u"\u0670", nullptr},
    {0xDE, u"\u06C3", u"\u06C2", nullptr},
    {0xDF,
     u"\u0635\u0644\u0649\u0020\u0627\u0644\u0644\u0647\u0020\u0639\u0644\u064A\u0647\u0020\u0648"
     u"\u0633\u0644\u0645",
     u"\u0635\u0644\u0639\u0645", nullptr},
};
// Types display codes from the private use area instead of Unicode letters. The shifted code is
// the plain one plus 0x30 in every row: A gives 0xE30D, or 0xE33D with Shift. The 48 rows use
// 0xE301 to 0xE360 once each, all inside the zone that CFontSignature::ApplyStandardMapping adds
// for CustomUrdu, where 0xE30D becomes 0x0D. The third string is null throughout, so Ctrl+Shift is
// refused although the modifier rule lets it pass.
const KBKey kUrduIndian[] = {
    {0x30, u"\uE32E", u"\uE35E", nullptr}, {0x31, u"\uE325", u"\uE355", nullptr},
    {0x32, u"\uE326", u"\uE356", nullptr}, {0x33, u"\uE327", u"\uE357", nullptr},
    {0x34, u"\uE328", u"\uE358", nullptr}, {0x35, u"\uE329", u"\uE359", nullptr},
    {0x36, u"\uE32A", u"\uE35A", nullptr}, {0x37, u"\uE32B", u"\uE35B", nullptr},
    {0x38, u"\uE32C", u"\uE35C", nullptr}, {0x39, u"\uE32D", u"\uE35D", nullptr},
    {0x41, u"\uE30D", u"\uE33D", nullptr}, {0x42, u"\uE31E", u"\uE34E", nullptr},
    {0x43, u"\uE31C", u"\uE34C", nullptr}, {0x44, u"\uE30F", u"\uE33F", nullptr},
    {0x45, u"\uE303", u"\uE333", nullptr}, {0x46, u"\uE310", u"\uE340", nullptr},
    {0x47, u"\uE311", u"\uE341", nullptr}, {0x48, u"\uE312", u"\uE342", nullptr},
    {0x49, u"\uE308", u"\uE338", nullptr}, {0x4A, u"\uE313", u"\uE343", nullptr},
    {0x4B, u"\uE314", u"\uE344", nullptr}, {0x4C, u"\uE315", u"\uE345", nullptr},
    {0x4D, u"\uE320", u"\uE350", nullptr}, {0x4E, u"\uE31F", u"\uE34F", nullptr},
    {0x4F, u"\uE309", u"\uE339", nullptr}, {0x50, u"\uE30A", u"\uE33A", nullptr},
    {0x51, u"\uE301", u"\uE331", nullptr}, {0x52, u"\uE304", u"\uE334", nullptr},
    {0x53, u"\uE30E", u"\uE33E", nullptr}, {0x54, u"\uE305", u"\uE335", nullptr},
    {0x55, u"\uE307", u"\uE337", nullptr}, {0x56, u"\uE31D", u"\uE34D", nullptr},
    {0x57, u"\uE302", u"\uE332", nullptr}, {0x58, u"\uE31B", u"\uE34B", nullptr},
    {0x59, u"\uE306", u"\uE336", nullptr}, {0x5A, u"\uE31A", u"\uE34A", nullptr},
    {0xBA, u"\uE316", u"\uE346", nullptr}, {0xBB, u"\uE330", u"\uE360", nullptr},
    {0xBC, u"\uE321", u"\uE351", nullptr}, {0xBD, u"\uE32F", u"\uE35F", nullptr},
    {0xBE, u"\uE322", u"\uE352", nullptr}, {0xBF, u"\uE323", u"\uE353", nullptr},
    {0xC0, u"\uE317", u"\uE347", nullptr}, {0xDB, u"\uE30B", u"\uE33B", nullptr},
    {0xDC, u"\uE319", u"\uE349", nullptr}, {0xDD, u"\uE30C", u"\uE33C", nullptr},
    {0xDE, u"\uE318", u"\uE348", nullptr}, {0xDF, u"\uE324", u"\uE354", nullptr},
};
// Letter keys give the same character with and without Shift. Of the digits only 2 (0x32) has a
// row; the others are refused. Final forms have keys of their own, such as I (0x49) for final nun,
// U+05DF, so nothing here changes a letter by its place in the word.
const KBKey kHebrew[] = {
    {0x32, u"\u0032", u"\u0040", nullptr}, {0x41, u"\u05E9", u"\u05E9", nullptr},
    {0x42, u"\u05E0", u"\u05E0", nullptr}, {0x43, u"\u05D1", u"\u05D1", nullptr},
    {0x44, u"\u05D2", u"\u05D2", nullptr}, {0x45, u"\u05E7", u"\u05E7", nullptr},
    {0x46, u"\u05DB", u"\u05DB", nullptr}, {0x47, u"\u05E2", u"\u05E2", nullptr},
    {0x48, u"\u05D9", u"\u05D9", nullptr}, {0x49, u"\u05DF", u"\u05DF", nullptr},
    {0x4A, u"\u05D7", u"\u05D7", nullptr}, {0x4B, u"\u05DC", u"\u05DC", nullptr},
    {0x4C, u"\u05DA", u"\u05DA", nullptr}, {0x4D, u"\u05E6", u"\u05E6", nullptr},
    {0x4E, u"\u05DE", u"\u05DE", nullptr}, {0x4F, u"\u05DD", u"\u05DD", nullptr},
    {0x50, u"\u05E4", u"\u05E4", nullptr}, {0x51, u"\u002F", u"\u002F", nullptr},
    {0x52, u"\u05E8", u"\u05E8", nullptr}, {0x53, u"\u05D3", u"\u05D3", nullptr},
    {0x54, u"\u05D0", u"\u05D0", nullptr}, {0x55, u"\u05D5", u"\u05D5", nullptr},
    {0x56, u"\u05D4", u"\u05D4", nullptr}, {0x57, u"\u002C", u"\u002C", nullptr},
    {0x58, u"\u05E1", u"\u05E1", nullptr}, {0x59, u"\u05D8", u"\u05D8", nullptr},
    {0x5A, u"\u05D6", u"\u05D6", nullptr}, {0xBA, u"\u05E3", u"\u003A", nullptr},
    {0xBC, u"\u05EA", u"\u002C", nullptr}, {0xBE, u"\u05E5", u"\u05C0", nullptr},
    {0xBF, u"\u002E", u"\u003F", nullptr}, {0xC0, u"\u0027", u"\u0022", nullptr},
    {0xDB, u"\u005D", u"\u007B", nullptr}, {0xDD, u"\u005B", u"\u007D", nullptr},
    {0xDF, u"\u003B", u"\u003B", nullptr},
};
// Space (0x20) has a row, so this layout sends U+09FF for it, with or without Shift, and not
// U+0020. Vowel signs and independent vowels have fixed places, with no memory of the last key as
// in KBT_Devanagari: F gives the sign U+09BE and Shift+F the letter U+0985.
const KBKey kBengali[] = {
    {0x20, u"\u09FF", u"\u09FF", nullptr}, {0x30, u"\u09E6", u"\u0029", nullptr},
    {0x31, u"\u09E7", u"\u0021", nullptr}, {0x32, u"\u09E8", u"\u0040", nullptr},
    {0x33, u"\u09E9", u"\u0023", nullptr}, {0x34, u"\u09EA", u"\u0024", nullptr},
    {0x35, u"\u09EB", u"\u0025", nullptr}, {0x36, u"\u09EC", u"\u005E", nullptr},
    {0x37, u"\u09ED", u"\u09FA", nullptr}, {0x38, u"\u09EE", u"\u002A", nullptr},
    {0x39, u"\u09EF", u"\u0028", nullptr}, {0x41, u"\u09C3", u"\u09F4", nullptr},
    {0x42, u"\u09A8", u"\u09A3", nullptr}, {0x43, u"\u09C7", u"\u09C8", nullptr},
    {0x44, u"\u09BF", u"\u09C0", nullptr}, {0x45, u"\u09A1", u"\u09A2", nullptr},
    {0x46, u"\u09BE", u"\u0985", nullptr}, {0x47, u"\u09CD", u"\u09F7", nullptr},
    {0x48, u"\u09AC", u"\u09AD", nullptr}, {0x49, u"\u09B9", u"\u099E", nullptr},
    {0x4A, u"\u0995", u"\u0996", nullptr}, {0x4B, u"\u09A4", u"\u09A5", nullptr},
    {0x4C, u"\u09A6", u"\u09A7", nullptr}, {0x4D, u"\u09AE", u"\u09B6", nullptr},
    {0x4E, u"\u09B8", u"\u09B7", nullptr}, {0x4F, u"\u0997", u"\u0998", nullptr},
    {0x50, u"\u09DC", u"\u09DD", nullptr}, {0x51, u"\u0999", u"\u0982", nullptr},
    {0x52, u"\u09AA", u"\u09AB", nullptr}, {0x53, u"\u09C1", u"\u09C2", nullptr},
    {0x54, u"\u099F", u"\u09A0", nullptr}, {0x55, u"\u099C", u"\u099D", nullptr},
    {0x56, u"\u09B0", u"\u09B2", nullptr}, {0x57, u"\u09AF", u"\u09DF", nullptr},
    {0x58, u"\u0993", u"\u09D7", nullptr}, {0x59, u"\u099A", u"\u099B", nullptr},
    {0x5A, u"\u09FD", u"\u09FE", nullptr}, {0xBA, u"\u003B", u"\u003A", nullptr},
    {0xBB, u"\u003D", u"\u002B", nullptr}, {0xBC, u"\u002C", u"\u003C", nullptr},
    {0xBD, u"\u002D", u"\u09FB", nullptr}, {0xBE, u"\u002E", u"\u003E", nullptr},
    {0xBF, u"\u002F", u"\u003F", nullptr}, {0xC0, u"\u0027", u"\u0022", nullptr},
    {0xDB, u"\u005B", u"\u007B", nullptr}, {0xDC, u"\u0983", u"\u09FC", nullptr},
    {0xDD, u"\u005D", u"\u007B", nullptr}, {0xDE, u"\u0023", u"\u007E", nullptr},
};
// Vowel keys give the sign plain and the independent vowel with Shift: F sends U+09BF, Shift+F
// U+0987. Shift+3 sends two characters, the hasanta U+09CD and then U+09B0, in the order in which
// text is stored. 0xC0 and 0xDE carry the same pair of letters.
const KBKey kBengaliInscript[] = {
    {0x20, u"\u09FF", u"\u09FF", nullptr},
    {0x30, u"\u09E6", u"\u0029", nullptr},
    {0x31, u"\u09E7", u"\u098E", nullptr},
    {0x32, u"\u09E8", u"", nullptr},
    {0x33, u"\u09E9", u"\u09CD\u09B0", nullptr},
    {0x34, u"\u09EA", u"\u09F4", nullptr},
    {0x35, u"\u09EB", u"\u09B1", nullptr},
    {0x36, u"\u09EC", u"\u0984", nullptr},
    {0x37, u"\u09ED", u"\u0980", nullptr},
    {0x38, u"\u09EE", u"\u098D", nullptr},
    {0x39, u"\u09EF", u"\u0028", nullptr},
    {0x41, u"\u09CB", u"\u0993", nullptr},
    {0x42, u"\u09D3", u"", nullptr},
    {0x43, u"\u09AE", u"\u09A3", nullptr},
    {0x44, u"\u09CD", u"\u0985", nullptr},
    {0x45, u"\u09BE", u"\u0986", nullptr},
    {0x46, u"\u09BF", u"\u0987", nullptr},
    {0x47, u"\u09C1", u"\u0989", nullptr},
    {0x48, u"\u09AA", u"\u09AB", nullptr},
    {0x49, u"\u0997", u"\u0998", nullptr},
    {0x4A, u"\u09B0", u"", nullptr},
    {0x4B, u"\u0995", u"\u0996", nullptr},
    {0x4C, u"\u09A4", u"\u09A5", nullptr},
    {0x4D, u"\u09B8", u"\u09B6", nullptr},
    {0x4E, u"\u09B2", u"", nullptr},
    {0x4F, u"\u09A6", u"\u09A7", nullptr},
    {0x50, u"\u099C", u"\u099D", nullptr},
    {0x51, u"\u09CC", u"\u0994", nullptr},
    {0x52, u"\u09C0", u"\u0988", nullptr},
    {0x53, u"\u09D5", u"\u098F", nullptr},
    {0x54, u"\u09C2", u"\u098A", nullptr},
    {0x55, u"\u09B9", u"\u0999", nullptr},
    {0x56, u"\u09A9", u"", nullptr},
    {0x57, u"\u09D1", u"\u0990", nullptr},
    {0x58, u"\u0982", u"\u09FA", nullptr},
    {0x59, u"\u09AC", u"\u09AD", nullptr},
    {0xBA, u"\u099A", u"\u099B", nullptr},
    {0xBB, u"\u09C3", u"\u09D4", nullptr},
    {0xBC, u"\u002C", u"\u09B7", nullptr},
    {0xBD, u"\u002D", u"\u0983", nullptr},
    {0xBE, u"\u002E", u"\u09F7", nullptr},
    {0xBF, u"\u09DF", u"\u09AF", nullptr},
    {0xC0, u"\u099F", u"\u09A0", nullptr},
    {0xDB, u"\u09A1", u"\u09A2", nullptr},
    {0xDC, u"\u005C", u"\u007C", nullptr},
    {0xDD, u"\u09BC", u"\u099E", nullptr},
    {0xDE, u"\u099F", u"\u09A0", nullptr},
};
// Has the same keys as kBengaliInscript and differs in eight rows. One difference is the letter
// ra, U+09F0 here and U+09B0 there, on J (0x4A) and in the text of Shift+3. Shift+4 has the
// reverse order, U+09F0 U+09CD, with the hasanta after ra. A change meant for both layouts has to
// be made in both tables.
const KBKey kAssamme[] = {
    {0x20, u"\u09FF", u"\u09FF", nullptr},
    {0x30, u"\u09E6", u"\u0029", nullptr},
    {0x31, u"\u09E7", u"\u098E", nullptr},
    {0x32, u"\u09E8", u"", nullptr},
    {0x33, u"\u09E9", u"\u09CD\u09F0", nullptr},
    {0x34, u"\u09EA", u"\u09F0\u09CD", nullptr},
    {0x35, u"\u09EB", u"\u099E", nullptr},
    {0x36, u"\u09EC", u"\u0984", nullptr},
    {0x37, u"\u09ED", u"\u0980", nullptr},
    {0x38, u"\u09EE", u"\u098D", nullptr},
    {0x39, u"\u09EF", u"\u0028", nullptr},
    {0x41, u"\u09CB", u"\u0993", nullptr},
    {0x42, u"\u09D3", u"", nullptr},
    {0x43, u"\u09AE", u"\u09A3", nullptr},
    {0x44, u"\u09CD", u"\u0985", nullptr},
    {0x45, u"\u09BE", u"\u0986", nullptr},
    {0x46, u"\u09BF", u"\u09D2", nullptr},
    {0x47, u"\u09C1", u"\u0989", nullptr},
    {0x48, u"\u09AA", u"\u09AB", nullptr},
    {0x49, u"\u0997", u"\u0998", nullptr},
    {0x4A, u"\u09F0", u"", nullptr},
    {0x4B, u"\u0995", u"\u0996", nullptr},
    {0x4C, u"\u09A4", u"\u09A5", nullptr},
    {0x4D, u"\u09B8", u"\u09B6", nullptr},
    {0x4E, u"\u09B2", u"", nullptr},
    {0x4F, u"\u09A6", u"\u09A7", nullptr},
    {0x50, u"\u099C", u"\u099D", nullptr},
    {0x51, u"\u09CC", u"\u0994", nullptr},
    {0x52, u"\u09C0", u"\u0988", nullptr},
    {0x53, u"\u09D5", u"\u098F", nullptr},
    {0x54, u"\u09C2", u"\u098A", nullptr},
    {0x55, u"\u09B9", u"\u0999", nullptr},
    {0x56, u"\u09A8", u"", nullptr},
    {0x57, u"\u09D1", u"\u0990", nullptr},
    {0x58, u"\u0982", u"\u09FA", nullptr},
    {0x59, u"\u09AC", u"\u09AD", nullptr},
    {0xBA, u"\u099A", u"\u099B", nullptr},
    {0xBB, u"\u09C3", u"\u09D4", nullptr},
    {0xBC, u"\u002C", u"\u09B7", nullptr},
    {0xBD, u"\u002D", u"\u0983", nullptr},
    {0xBE, u"\u002E", u"\u002A", nullptr},
    {0xBF, u"\u09DF", u"\u09AF", nullptr},
    {0xC0, u"\u099F", u"\u09A0", nullptr},
    {0xDB, u"\u09A1", u"\u09A2", nullptr},
    {0xDC, u"\u005C", u"\u007C", nullptr},
    {0xDD, u"\u09BC", u"\u099E", nullptr},
    {0xDE, u"\u0023", u"\u007E", nullptr},
};
const KBKey kTamil[] = {
    {0x30, u"\u0BD7", u"\u0029", nullptr},
    {0x31, u"\u0BE7", u"\u0B86", nullptr},
    {0x32, u"\u0BE8", u"\u0BBE", nullptr},
    {0x33, u"\u0BE9", u"\u0BCD\u0BB0", nullptr},
    {0x34, u"\u0BEA", u"\u0BB0\u0BCD", nullptr},
    {0x35, u"\u0BEB", u"\u0B9C\u0BCD\u0B9E", nullptr},
    {0x36, u"\u0BEC", u"\u0BA4\u0BCD\u0BB0", nullptr},
    {0x37, u"\u0BED", u"\u0B95\u0BCD\u0BB7", nullptr},
    {0x38, u"\u0BEE", u"\u0BB7\u0BCD\u0BB0", nullptr},
    {0x39, u"\u0BEF", u"\u0028", nullptr},
    {0x41, u"\u0BCB", u"\u0B93", nullptr},
    {0x42, u"\u0BB5", u"\u0BB4", nullptr},
    {0x43, u"\u0BAE", u"\u0BA3", nullptr},
    {0x44, u"\u0BCD", u"\u0B85", nullptr},
    {0x45, u"\u0BBE", u"\u0B86", nullptr},
    {0x46, u"\u0BBF", u"\u0B87", nullptr},
    {0x47, u"\u0BC1", u"\u0B89", nullptr},
    {0x48, u"\u0BAA", u"\u0BAA", nullptr},
    {0x49, u"\u0B95", u"\u0B95", nullptr},
    {0x4A, u"\u0BB0", u"\u0BB1", nullptr},
    {0x4B, u"\u0B95", u"\u0B95", nullptr},
    {0x4C, u"\u0BA4", u"\u0BA4", nullptr},
    {0x4D, u"\u0BB8", u"\u0BB7", nullptr},
    {0x4E, u"\u0BB2", u"\u0BB3", nullptr},
    {0x4F, u"\u0BA4", u"\u0BA4", nullptr},
    {0x50, u"\u0B9C", u"\u0B9A", nullptr},
    {0x51, u"\u0BCC", u"\u0B92\u0BB3", nullptr},
    {0x52, u"\u0BC0", u"\u0B88", nullptr},
    {0x53, u"\u0BC7", u"\u0B8F", nullptr},
    {0x54, u"\u0BC2", u"\u0B8A", nullptr},
    {0x55, u"\u0BB9", u"\u0B99", nullptr},
    {0x56, u"\u0BA8", u"\u0BA9", nullptr},
    {0x57, u"\u0BC8", u"\u0B90", nullptr},
    {0x59, u"\u0BAA", u"\u0BAA", nullptr},
    {0x5A, u"\u0BC6", u"\u0B8E", nullptr},
    {0xBA, u"\u0B9A", u"\u0B9A", nullptr},
    {0xBB, u"\u0BCD\u0BB0\u0BBF", u"\u0BB0\u0BBF", nullptr},
    {0xBC, u"\u002C", u"\u0BB7", nullptr},
    {0xBD, u"\u002D", u"\u0B83", nullptr},
    {0xBF, u"\u0BAF", u"\u0BAF", nullptr},
    {0xC0, u"\u0BCA", u"\u0B92", nullptr},
    {0xDB, u"\u0B9F", u"\u0B9F", nullptr},
    {0xDC, u"\u0BBE", u"\u0B86", nullptr},
    {0xDD, u"\u0B82", u"\u0B9E", nullptr},
    {0xDE, u"\u0B9F", u"\u0B9F", nullptr},
};
const KBKey kWelsh[] = {
    {0x41, u"\u00E2", u"\u00C2", nullptr}, {0x44, u"\u00EB", u"\u00CB", nullptr},
    {0x45, u"\u00EA", u"\u00CA", nullptr}, {0x49, u"\u00EE", u"\u00CE", nullptr},
    {0x4B, u"\u00EF", u"\u00CF", nullptr}, {0x4F, u"\u00F4", u"\u00D4", nullptr},
    {0x55, u"\u00FB", u"\u00DB", nullptr}, {0x57, u"\u0175", u"\u0174", nullptr},
    {0x59, u"\u0177", u"\u0176", nullptr},
};

// Takes the table as an array reference, so the count follows the table and a bare pointer does
// not compile.
template <size_t N> constexpr int Count(const KBKey (&)[N]) {
    return static_cast<int>(N);
}

} // namespace

// Writes the runtime class data and the constructor of one layout. The trailing arguments go on
// unchanged: the modifier rule and, where given, the helper language. The base class is handed the
// table's address and row count, not the rows, so a table must live as long as its layout; the
// arrays at namespace scope do.
#define TAVREL_TABLE_KEYBOARD(class_name, name, language, codePage, table, ...)                    \
    IMPLEMENT_DYNAMIC(class_name, CTableKeyboard)                                                  \
    class_name::class_name()                                                                       \
        : CTableKeyboard(name, language, codePage, table, Count(table), __VA_ARGS__) {}

// The language number does not identify a layout: the two Urdu ones share 1056, and the two
// Bengali ones and Assamese share 514, so class and name tell them apart. The code page is 0
// except for Arabic with 1256 and Welsh with 1252.
TAVREL_TABLE_KEYBOARD(KBT_Arabic, "Arabic (Internal)", 1025, 1256, kArabic, ModifiersPlain)
TAVREL_TABLE_KEYBOARD(KBT_Persian, "Persian (Internal)", 516, 0, kPersian, ModifiersPlain)
TAVREL_TABLE_KEYBOARD(KBT_Urdu, "Urdu (Internal)", 1056, 0, kUrdu, ModifiersUrdu)
TAVREL_TABLE_KEYBOARD(KBT_UrduIndian, "Indic Urdu", 1056, 0, kUrduIndian, ModifiersUrdu)
TAVREL_TABLE_KEYBOARD(KBT_Hebrew, "Hebrew (Internal)", 1037, 0, kHebrew, ModifiersPlain)
TAVREL_TABLE_KEYBOARD(KBT_Bengali, "Bengali (Internal)", 514, 0, kBengali, ModifiersPlain)
TAVREL_TABLE_KEYBOARD(KBT_BengaliInscript, "Bengali Inscript", 514, 0, kBengaliInscript,
                      ModifiersPlain)
TAVREL_TABLE_KEYBOARD(KBT_Assamme, "Assamese", 514, 0, kAssamme, ModifiersPlain)
TAVREL_TABLE_KEYBOARD(KBT_Tamil, "Tamil", 517, 0, kTamil, ModifiersPlain)
// Typed on the English (U.K.) layout, which it puts under itself.
TAVREL_TABLE_KEYBOARD(KBT_Welsh, "Welsh (Internal)", 515, 1252, kWelsh, ModifiersWelsh, 0x0809)
#undef TAVREL_TABLE_KEYBOARD
