/*
 * Turns key codes into text for display, along two separate paths. GetAcceleratorKeyName looks an
 * accelerator's key up in kAcceleratorKeys, asks the system for virtual keys not listed there and
 * puts the modifier names in front. GetKeyNameFromVirtual has its own table of fixed English names
 * and also answers whether the key is usable. Both tables are constant and searched from the top,
 * so the first entry for a code wins.
 */
#include "tavrel/KeyNames.h"

#include <cstdio>
#include <iterator>

#include "platform/Keyboard.h"
#include "tavrel/ResourceStrings.h"
#include "TavrelStrings.h"

namespace {

// The accelerator key names: the function keys by their fixed text, the others from the
// string table.
struct AcceleratorKey {
    WORD key;
    // Used only when text is null, so the function keys leave it 0.
    UINT stringId;
    const char* text;
};

// The codes are virtual-key codes: 0x70 here is the 112 listed as F1 in kVirtualKeys. Letters and
// digits are left out and get their names from SystemKeyName.
constexpr AcceleratorKey kAcceleratorKeys[] = {
    {0x70, 0, "F1"},
    {0x71, 0, "F2"},
    {0x72, 0, "F3"},
    {0x73, 0, "F4"},
    {0x74, 0, "F5"},
    {0x75, 0, "F6"},
    {0x76, 0, "F7"},
    {0x77, 0, "F8"},
    {0x78, 0, "F9"},
    {0x79, 0, "F10"},
    {0x7A, 0, "F11"},
    {0x7B, 0, "F12"},
    {0x08, IDS_KEYNAME_BACKSPACE, nullptr},
    {0x09, IDS_KEYNAME_TAB, nullptr},
    {0x0D, IDS_KEYNAME_RETURN, nullptr},
    {0x13, IDS_KEYNAME_PAUSE, nullptr},
    {0x14, IDS_KEYNAME_CAPSLOCK, nullptr},
    {0x1B, IDS_KEYNAME_ESC, nullptr},
    {0x20, IDS_KEYNAME_SPACEBAR, nullptr},
    {0x21, IDS_KEYNAME_PAGEUP, nullptr},
    {0x22, IDS_KEYNAME_PAGEDOWN, nullptr},
    {0x23, IDS_KEYNAME_END, nullptr},
    {0x24, IDS_KEYNAME_HOME, nullptr},
    {0x25, IDS_KEYNAME_LEFT_ARROW, nullptr},
    {0x26, IDS_KEYNAME_UP_ARROW, nullptr},
    {0x27, IDS_KEYNAME_RIGHT_ARROW, nullptr},
    {0x28, IDS_KEYNAME_DOWN_ARROW, nullptr},
    {0x2C, IDS_KEYNAME_PRINTSCREEN, nullptr},
    {0x2D, IDS_KEYNAME_INSERT, nullptr},
    {0x2E, IDS_KEYNAME_DELETE, nullptr},
    {0x60, IDS_KEYNAME_NUM_0, nullptr},
    {0x61, IDS_KEYNAME_NUM_1, nullptr},
    {0x62, IDS_KEYNAME_NUM_2, nullptr},
    {0x63, IDS_KEYNAME_NUM_3, nullptr},
    {0x64, IDS_KEYNAME_NUM_4, nullptr},
    {0x65, IDS_KEYNAME_NUM_5, nullptr},
    {0x66, IDS_KEYNAME_NUM_6, nullptr},
    {0x67, IDS_KEYNAME_NUM_7, nullptr},
    {0x68, IDS_KEYNAME_NUM_8, nullptr},
    {0x69, IDS_KEYNAME_NUM_9, nullptr},
    {0x6A, IDS_KEYNAME_NUM_MULTIPLY, nullptr},
    {0x6B, IDS_KEYNAME_NUM_ADD, nullptr},
    {0x6C, IDS_KEYNAME_NUM_ENTER, nullptr},
    {0x6D, IDS_KEYNAME_NUM_SUBTRACT, nullptr},
    {0x6E, IDS_KEYNAME_NUM_DECIMAL, nullptr},
    {0x6F, IDS_KEYNAME_NUM_DIVIDE, nullptr},
    {0x90, IDS_KEYNAME_NUMLOCK, nullptr},
    {0x91, IDS_KEYNAME_SCROLL_LOCK, nullptr},
};
// Adding or removing an entry means changing this count too, or the build stops.
static_assert(std::size(kAcceleratorKeys) == 48);

// The virtual-key names, with whether the key is usable (0 for the mouse buttons, the
// modifiers and the Windows keys).
struct VirtualKey {
    BYTE key;
    const char* name;
    // Returned as it stands by GetKeyNameFromVirtual.
    int usable;
};

// Codes missing here, such as 5 to 7, get a numbered name and count as not usable.
constexpr VirtualKey kVirtualKeys[] = {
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
    {112, "F1", 1},
    {113, "F2", 1},
    {114, "F3", 1},
    {115, "F4", 1},
    {116, "F5", 1},
    {117, "F6", 1},
    {118, "F7", 1},
    {119, "F8", 1},
    {120, "F9", 1},
    {121, "F10", 1},
    {122, "F11", 1},
    {123, "F12", 1},
    {124, "F13", 1},
    {125, "F14", 1},
    {126, "F15", 1},
    {127, "F16", 1},
    {128, "F17", 1},
    {129, "F18", 1},
    {130, "F19", 1},
    {131, "F20", 1},
    {132, "F21", 1},
    {133, "F22", 1},
    {134, "F23", 1},
    {135, "F24", 1},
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
// The last code, 223, is also the upper bound tested in GetKeyNameFromVirtual; an entry beyond it
// would need that test widened as well.
static_assert(std::size(kVirtualKeys) == 92);

// The name the system gives the key, asked for as an extended key.
CString SystemKeyName(WORD key) {
    const UINT scan = MapVirtualKeyA(key, MAPVK_VK_TO_VSC);
    // GetKeyNameTextA takes the scan code from bits 16 to 23 and the extended-key flag from bit
    // 24, so scan code 0x1E gives 0x11E0000.
    const auto lParam = static_cast<LONG>((scan << 16) | (1u << 24));
    // Zero-filled, so a key without a system name gives an empty string.
    char name[256] = {};
    GetKeyNameTextA(lParam, name, static_cast<int>(sizeof name));
    return CString(name);
}

} // namespace

// With FVIRTKEY the key is a virtual-key code, without it a character code. Key 0x74 with all
// three modifiers grows from "F5" to "Alt + F5", "Ctrl + Alt + F5" and "Shift + Ctrl + Alt + F5".
CString GetAcceleratorKeyName(ACCEL accelerator) {
    CString name;
    if (accelerator.fVirt & FVIRTKEY) {
        bool found = false;
        for (const AcceleratorKey& k : kAcceleratorKeys) {
            if (k.key != accelerator.key)
                continue;
            name = k.text ? CString(k.text) : LoadResourceString(k.stringId);
            found = true;
            break;
        }
        if (!found)
            name = SystemKeyName(accelerator.key);
    } else {
        // Two quotes, one character and the terminator take 4 of the 8 bytes.
        char text[8];
        std::snprintf(text, sizeof text, "'%c'", static_cast<char>(accelerator.key));
        name = text;
    }
    // Each prefix goes in front of what stands: Alt first, so Shift ends up leading.
    if (accelerator.fVirt & FALT)
        name = CString("Alt + ") + name;
    if (accelerator.fVirt & FCONTROL)
        name = CString("Ctrl + ") + name;
    if (accelerator.fVirt & FSHIFT)
        name = CString("Shift + ") + name;
    return name;
}

// The name is set on every path; the result is 1 for a usable key and 0 for one that is listed as
// unusable or not listed at all.
int GetKeyNameFromVirtual(UINT virtualKey, CString& name) {
    // The codes of letters and digits equal their ASCII codes, so 0x41 is "A" directly and the
    // table needs no entries for them.
    if ((virtualKey >= 0x41 && virtualKey <= 0x5A) || (virtualKey >= 0x30 && virtualKey <= 0x39)) {
        const char text[2] = {static_cast<char>(virtualKey), 0};
        name = text;
        return 1;
    }
    if (virtualKey >= 1 && virtualKey <= 223) {
        for (const VirtualKey& k : kVirtualKeys) {
            if (k.key == virtualKey) {
                name = k.name;
                return k.usable;
            }
        }
    }
    // 14 characters, at most 10 digits and the terminator make 25, so 40 bytes are enough.
    char text[40];
    std::snprintf(text, sizeof text, "Virtual Key - %u", virtualKey);
    name = text;
    return 0;
}
