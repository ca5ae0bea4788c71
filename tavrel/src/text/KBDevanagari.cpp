/*
 * Turns key presses into Devanagari characters for two layout variants that share most of their
 * keys. Each key has four cells, chosen by Shift and by a flag that says whether a consonant came
 * last. TranslateKey looks the key up, takes the cell, updates the flag and sends the character on
 * through DeliverCharacters. The flag is one for the whole program, not one per object, so both
 * variants share it, and ResetConsonantState clears it from outside.
 */
#include "platform/Keyboard.h"
#include "tavrel/KBLayout.h"
#include "tavrel/UnicodeManager.h"

IMPLEMENT_DYNAMIC(KBT_Devanagari, CKBLayout)

namespace {

// What a key does to the consonant state.
enum State : char { Clear, Set, Keep };

struct Cell {
    WCHAR ch;
    State state;
};

// One key: [without Shift, with Shift][no consonant last, consonant last].
struct DevanagariKey {
    BYTE key;
    Cell cells[2][2];
};

constexpr DevanagariKey Consonant(BYTE key, WCHAR plain, WCHAR shifted) {
    return {key, {{{plain, Set}, {plain, Set}}, {{shifted, Set}, {shifted, Set}}}};
}

// Without Shift the independent vowel, or its sign after a consonant; with Shift always
// the independent vowel.
constexpr DevanagariKey Vowel(BYTE key, WCHAR vowel, WCHAR sign) {
    // E gives U+0906 at first, but after K, which sends U+0915 and sets the state, it gives the
    // sign U+093E. Either way the state is cleared, so a second E gives U+0906 again.
    return {key, {{{vowel, Clear}, {sign, Clear}}, {{vowel, Clear}, {vowel, Clear}}}};
}

// For keys whose character does not depend on the consonant state, though they may still change
// it.
constexpr DevanagariKey Same(BYTE key, Cell plain, Cell shifted) {
    return {key, {{plain, plain}, {shifted, shifted}}};
}

constexpr DevanagariKey kBoth[] = {
    Same('0', {0x0030, Clear}, {0x0029, Clear}),
    {'1', {{{0x0031, Clear}, {0x0031, Clear}}, {{0x090D, Clear}, {0x0945, Clear}}}},
    Same('2', {0x0032, Clear}, {0x0945, Clear}),
    Same('3', {0x0033, Clear}, {0x097A, Set}),
    Same('4', {0x0034, Clear}, {0x097B, Set}),
    Same('5', {0x0035, Clear}, {0x097E, Set}),
    Same('6', {0x0036, Clear}, {0x097C, Set}),
    Same('7', {0x0037, Clear}, {0x097F, Set}),
    Same('8', {0x0038, Clear}, {0x097D, Set}),
    Same('9', {0x0039, Clear}, {0x0028, Clear}),
    Consonant('B', 0x0935, 0x0934),
    Consonant('C', 0x092E, 0x0923),
    Consonant('H', 0x092A, 0x092B),
    Consonant('I', 0x0917, 0x0918),
    Consonant('J', 0x0930, 0x0931),
    Consonant('K', 0x0915, 0x0916),
    Consonant('L', 0x0924, 0x0925),
    Consonant('M', 0x0938, 0x0936),
    Consonant('N', 0x0932, 0x0933),
    Consonant('O', 0x0926, 0x0927),
    Consonant('P', 0x091C, 0x091D),
    Consonant('U', 0x0939, 0x0919),
    Consonant('V', 0x0928, 0x0929),
    Consonant(0xBA, 0x091A, 0x091B), // ;
    Consonant(0xBF, 0x092F, 0x095F), // /
    Consonant(0xDB, 0x0921, 0x0922), // [
    Vowel('A', 0x0913, 0x094B),
    Vowel('E', 0x0906, 0x093E),
    Vowel('F', 0x0907, 0x093F),
    Vowel('G', 0x0909, 0x0941),
    Vowel('Q', 0x0914, 0x094C),
    Vowel('R', 0x0908, 0x0940),
    Vowel('S', 0x090F, 0x0947),
    Vowel('T', 0x090A, 0x0942),
    Vowel('W', 0x0910, 0x0948),
    Vowel('Z', 0x090E, 0x0946),
    Vowel(0xBB, 0x090B, 0x0943), // =
    Vowel(0xDC, 0x0912, 0x094A), // backslash
    // The virama after a consonant; the signs keep the state.
    {'D', {{{0x0905, Keep}, {0x094D, Keep}}, {{0x0905, Keep}, {0x0905, Keep}}}},
    Same('X', {0x0902, Keep}, {0x0901, Keep}),
    Same(0xDD, {0x093C, Keep}, {0x091E, Set}),    // ]
    Same(0xBC, {0x002C, Clear}, {0x0937, Set}),   // ,
    Same(0xBD, {0x002D, Clear}, {0x0903, Clear}), // -
    Same(0xBE, {0x002E, Clear}, {0x0964, Set}),   // .
};

constexpr DevanagariKey kStandard[] = {
    {'Y', {{{0x092C, Set}, {0x092D, Clear}}, {{0x092D, Set}, {0x092C, Clear}}}},
    Consonant(0xC0, 0x091F, 0x0920), // grave
    Vowel(0xDE, 0x0911, 0x0949),     // apostrophe
};

constexpr DevanagariKey kAlternative[] = {
    Same('Y', {0x092C, Set}, {0x092D, Clear}),
    Vowel(0xC0, 0x0911, 0x0949),
    Consonant(0xDE, 0x091F, 0x0920),
};

bool g_consonantLast = false;

template <size_t N> const DevanagariKey* Find(const DevanagariKey (&keys)[N], WPARAM key) {
    for (const DevanagariKey& entry : keys)
        if (entry.key == key)
            return &entry;
    return nullptr;
}

bool Down(int key) {
    return GetKeyState(key) < 0;
}

} // namespace

KBT_Devanagari::KBT_Devanagari(int variant)
    : CKBLayout(variant ? "Devanagari - Alt 1 (Internal)" : "Devanagari - Std (Internal)", 513, 0),
      m_variant(variant) {}

void KBT_Devanagari::Activate() {
    CUnicodeManager::GetObjectA()->ActivateHelperKeyboard(0);
}

void KBT_Devanagari::ResetConsonantState() {
    g_consonantLast = false;
}

int KBT_Devanagari::TranslateKey(MSG* msg) {
    // Copied because DeliverCharacters overwrites wParam. The return for modifiers leaves the flag
    // alone, so pressing Shift after a consonant does not lose it.
    WPARAM key = msg->wParam;
    // The modifier keys themselves, and their left and right forms 0xA0 to 0xA5.
    if (Down(VK_CONTROL) || Down(VK_MENU) || key == VK_SHIFT || key == VK_CONTROL ||
        key == VK_MENU || (key >= 0xA0 && key <= 0xA5))
        return 0;
    // The shared keys come first, then the three that differ between the variants.
    const DevanagariKey* entry = Find(kBoth, key);
    if (!entry)
        entry = m_variant ? Find(kAlternative, key) : Find(kStandard, key);
    if (!entry) {
        // A key outside the tables, such as an arrow key, ends the link to the last consonant and
        // is left to the caller.
        g_consonantLast = false;
        return 0;
    }
    const Cell& cell = entry->cells[Down(VK_SHIFT) ? 1 : 0][g_consonantLast ? 1 : 0];
    // Keep leaves the flag as it was: after K, the key D gives the virama U+094D and the state is
    // still set. The flag changes before the character is dispatched, so a reset made while the
    // window handles it stands.
    if (cell.state != Keep)
        g_consonantLast = cell.state == Set;
    const WCHAR text[2] = {cell.ch, 0};
    DeliverCharacters(msg, text);
    return 1;
}
