/*
 * Pins down the display names of keys from two lookups. GetAcceleratorKeyName builds a text from
 * an ACCEL, modifiers first, while GetKeyNameFromVirtual fills in a bare key name and returns a 1
 * or 0 that is checked along with it. The two name the same code differently, such as 0x0D as
 * "Return" and "Enter", so their tables are written out separately and a change to one must not be
 * carried over to the other.
 */
#include "tavrel/KeyNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The command in the third member is fixed at 1, so results differ by flags and key alone.
std::string Name(BYTE flags, WORD key) {
    return std::string(GetAcceleratorKeyName(ACCEL{flags, key, 1}));
}

TEST(KeyNamesTest, AcceleratorNamesWithTheirModifiers) {
    // FVIRTKEY decides how the key is read: with it 0x74 is a virtual key, F5; without it the code
    // is a character and appears in quotes. Modifiers come out as Shift, Ctrl, Alt, whatever the
    // order of the flags in the expression.
    EXPECT_EQ(Name(FVIRTKEY | FCONTROL, 0x74), "Ctrl + F5");
    EXPECT_EQ(Name(FSHIFT | FALT, 'S'), "Shift + Alt + 'S'");
    EXPECT_EQ(Name(FVIRTKEY | FSHIFT | FCONTROL | FALT, 0x70), "Shift + Ctrl + Alt + F1");
    // The blanks belong to the name of this key; no modifier is set here that would need a
    // separator.
    EXPECT_EQ(Name(FVIRTKEY, 0x6B), " + ");
    EXPECT_EQ(Name(0, 'a'), "'a'");
    // Keys without a row are named by the system, as an extended key where there is one.
    EXPECT_EQ(Name(FVIRTKEY | FCONTROL, 0x41), "Ctrl + A");
    EXPECT_EQ(Name(FVIRTKEY, 0xBA), ";");
    EXPECT_EQ(Name(FVIRTKEY, 0x7C), ""); // F13: no key of its own on the keyboard
}

TEST(KeyNamesTest, EveryRowOfTheAcceleratorKeyTable) {
    // These names carry their exact spelling and blanks, for instance "SpaceBar" and " * ". With
    // FVIRTKEY as the one flag, no modifier prefix gets in the way of the comparison.
    const std::pair<WORD, const char*> rows[] = {
        {0x08, "BackSpace"}, {0x09, "Tab"},         {0x0D, "Return"},     {0x13, "Pause"},
        {0x14, "CapsLock"},  {0x1B, "Esc"},         {0x20, "SpaceBar"},   {0x21, "PageUp"},
        {0x22, "PageDown"},  {0x23, "End"},         {0x24, "Home"},       {0x25, "Left Arrow"},
        {0x26, "Up Arrow"},  {0x27, "Right Arrow"}, {0x28, "Down Arrow"}, {0x2C, "PrintScreen"},
        {0x2D, "Insert"},    {0x2E, "Delete"},      {0x60, "Num 0"},      {0x61, "Num 1"},
        {0x62, "Num 2"},     {0x63, "Num 3"},       {0x64, "Num 4"},      {0x65, "Num 5"},
        {0x66, "Num 6"},     {0x67, "Num 7"},       {0x68, "Num 8"},      {0x69, "Num 9"},
        {0x6A, " * "},       {0x6B, " + "},         {0x6C, "Enter"},      {0x6D, " - "},
        {0x6E, " . "},       {0x6F, " / "},         {0x90, "NumLock"},    {0x91, "Scroll Lock"},
    };
    for (const auto& [key, name] : rows)
        EXPECT_EQ(Name(FVIRTKEY, key), name) << key;
    // The number is the code less 0x6F, so 0x70 is F1 and 0x7B is F12. The range ends there
    // because 0x7C gives an empty accelerator name.
    for (WORD key = 0x70; key <= 0x7B; ++key)
        EXPECT_EQ(Name(FVIRTKEY, key), "F" + std::to_string(key - 0x6F));
}

TEST(KeyNamesTest, EveryRowOfTheVirtualKeyTable) {
    // The usable value is the exact return value expected. It is 0 for mouse buttons, modifier
    // keys and Windows keys among others, yet their names are filled in as well, so a 0 does not
    // mean that the name is missing.
    struct Row {
        UINT key;
        const char* name;
        int usable;
    };
    const Row rows[] = {
        {1, "Left Mouse Button", 0},
        {2, "Right Mouse Button", 0},
        {3, "Control-Break", 1},
        {4, "Middle Mouse Button", 0},
        {8, "Backspace", 1},
        {9, "Tab", 1},
        {12, "Clear", 0},
        {13, "Enter", 1},
        {16, "Shift", 0},
        {17, "Control", 0},
        {18, "Alt", 0},
        {19, "Pause", 1},
        {20, "Caps Lock", 1},
        {27, "Escape", 1},
        {32, "Space", 1},
        {33, "Page Up", 1},
        {34, "Page Down", 1},
        {35, "End", 1},
        {36, "Home", 1},
        {37, "Left Arrow", 1},
        {38, "Up Arrow", 1},
        {39, "Right Arrow", 1},
        {40, "Down Arrow", 1},
        {41, "Select", 0},
        {43, "Execute", 0},
        {44, "Print Screen", 1},
        {45, "Insert", 1},
        {46, "Delete", 1},
        {47, "Help", 0},
        {91, "Left Windows Key", 0},
        {92, "Right Windows Key", 0},
        {93, "Applications Key", 0},
        {96, "Numeric 0", 1},
        {97, "Numeric 1", 1},
        {98, "Numeric 2", 1},
        {99, "Numeric 3", 1},
        {100, "Numeric 4", 1},
        {101, "Numeric 5", 1},
        {102, "Numeric 6", 1},
        {103, "Numeric 7", 1},
        {104, "Numeric 8", 1},
        {105, "Numeric 9", 1},
        {106, "Numeric *", 1},
        {107, "Numeric +", 1},
        {108, "Separator", 1},
        {109, "Numeric -", 1},
        {110, "Numeric .", 1},
        {111, "Numeric /", 1},
        {144, "Num Lock", 1},
        {145, "Scroll Lock", 1},
        {160, "Left Shift", 0},
        {161, "Right Shift", 0},
        {162, "Left Control", 0},
        {163, "Right Control", 0},
        {164, "Left Alt", 0},
        {165, "Right Alt", 0},
        {186, ";", 1},
        {187, "=", 1},
        {188, ",", 1},
        {189, "-", 1},
        {190, ".", 1},
        {191, "/", 1},
        {192, "'", 1},
        {219, "[", 1},
        {220, "\\", 1},
        {221, "]", 1},
        {222, "\" or #", 1},
        {223, "`", 1},
    };
    int count = 0;
    for (const Row& row : rows) {
        CString name;
        EXPECT_EQ(GetKeyNameFromVirtual(row.key, name), row.usable) << row.key;
        EXPECT_EQ(std::string(name), row.name) << row.key;
        ++count;
    }
    // Codes 112 to 135 become F1 to F24, since 135 - 111 = 24. F13 and above have names here,
    // unlike in the accelerator lookup.
    for (UINT key = 112; key <= 135; ++key, ++count) {
        CString name;
        EXPECT_EQ(GetKeyNameFromVirtual(key, name), 1);
        EXPECT_EQ(std::string(name), "F" + std::to_string(key - 111));
    }
    // 68 rows and 24 function keys make 92, so a row dropped from the list above is noticed.
    EXPECT_EQ(count, 92);
}

TEST(KeyNamesTest, LettersDigitsAndUnknownCodes) {
    struct Case {
        UINT key;
        const char* name;
        int usable;
    };
    // Letters and digits are named by their own character, and a code without a name is spelled
    // out in decimal with result 0. 0x10041 is 65536 + 65 = 65601; were the code cut to its low 16
    // bits, it would pass for 0x41 and come out as "A".
    const Case cases[] = {
        {16, "Shift", 0},
        {0x41, "A", 1},
        {0x5A, "Z", 1},
        {0x30, "0", 1},
        {0x39, "9", 1},
        {255, "Virtual Key - 255", 0},
        {0, "Virtual Key - 0", 0},
        {42, "Virtual Key - 42", 0},
        {224, "Virtual Key - 224", 0},
        {0x10041, "Virtual Key - 65601", 0},
    };
    for (const Case& c : cases) {
        // Starting from "stale" shows that the name is replaced, not appended to or left alone,
        // even when the result is 0.
        CString name("stale");
        EXPECT_EQ(GetKeyNameFromVirtual(c.key, name), c.usable) << c.key;
        EXPECT_EQ(std::string(name), c.name) << c.key;
    }
}

} // namespace
