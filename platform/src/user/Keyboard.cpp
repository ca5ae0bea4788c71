/*
 * Holds one keyboard state for the whole process, behind one mutex, and answers questions about
 * layouts, key states and key names. A key change enters through NoteInputKey, which updates the
 * present state at once and queues the change under a rising number, its mark. InputTaken later
 * replays the queued changes up to a given mark into the table GetKeyState reads, so that table
 * moves on only as input is taken, while GetAsyncKeyState reads the present one. SetKeyState and
 * ClearKeyStates write both tables and drop queued changes that would otherwise land on top. The
 * names and scan codes come from constant tables and need no lock.
 */
#include "platform/Keyboard.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string_view>
#include <utility>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/HostSettings.h"
#include "platform/LastError.h"
#include "user/WindowModel.h"

namespace {

// Goes out as the wParam of WM_INPUTLANGCHANGE, whichever layout was activated.
constexpr BYTE kDefaultCharset = 1;

struct KeyboardState {
    std::mutex lock;
    // The first layout is also the current one, so ActivateKeyboardLayout has something to accept
    // before SetKeyboardLayouts is called.
    std::vector<HKL> installed{reinterpret_cast<HKL>(UINT_PTR{0x04090409})};
    HKL current = reinterpret_cast<HKL>(UINT_PTR{0x04090409});
    // The keys as of the last input message taken from a queue (what GetKeyState
    // reports), the keys as they are now, and the changes between: each waits for the
    // input message it came with to be taken.
    std::unordered_map<int, SHORT> keys;
    // A key missing from this table or from keys reads as 0, which is up and not toggled.
    std::unordered_map<int, SHORT> now;
    struct Change {
        unsigned long long mark;
        int key;
        SHORT state;
    };
    // In rising order of mark, because changes are numbered and appended under the same lock.
    // InputTaken relies on this to stop at the first mark that is too new.
    std::deque<Change> pending;
    // The last mark given out. The first change gets 1, so a mark of 0 stands before every change.
    unsigned long long marks = 0;
};

// A state of 0 is erased, not stored, so the tables hold only keys that are down or toggled. A
// released Caps Lock that is still on has the state 1 and stays.
void Store(std::unordered_map<int, SHORT>& table, int key, SHORT state) {
    if (state)
        table[key] = state;
    else
        table.erase(key);
}

// Allocated once and never freed, so the state can still be used while other static objects are
// being destroyed at exit.
KeyboardState& Keyboard() {
    static KeyboardState* state = new KeyboardState;
    return *state;
}

} // namespace

int GetKeyboardLayoutList(int count, HKL* list) {
    KeyboardState& k = Keyboard();
    std::lock_guard guard(k.lock);
    int installed = static_cast<int>(k.installed.size());
    // Without room to copy into, the answer is the number installed, so a caller can ask for the
    // size first. With three installed and a count of 2, two are copied and 2 is returned.
    if (count <= 0 || !list)
        return installed;
    int copied = std::min(count, installed);
    std::copy_n(k.installed.begin(), copied, list);
    return copied;
}

// The thread is ignored: one current layout serves them all.
HKL GetKeyboardLayout(DWORD /*threadId*/) {
    KeyboardState& k = Keyboard();
    std::lock_guard guard(k.lock);
    return k.current;
}

HKL ActivateKeyboardLayout(HKL layout, UINT /*flags*/) {
    KeyboardState& k = Keyboard();
    HKL previous = nullptr;
    {
        std::lock_guard guard(k.lock);
        // Looked up and made current under one lock, so SetKeyboardLayouts cannot replace the list
        // between the check and the change.
        if (!layout ||
            std::find(k.installed.begin(), k.installed.end(), layout) == k.installed.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        previous = k.current;
        k.current = layout;
    }
    // Sent without the lock: the window's procedure may ask for the layout again.
    if (previous != layout)
        if (HWND focus = GetFocus())
            SendMessageA(focus, WM_INPUTLANGCHANGE, kDefaultCharset,
                         reinterpret_cast<LPARAM>(layout));
    return previous;
}

// Reads the state as of the last input taken, so it can lag behind GetAsyncKeyState while changes
// are pending.
SHORT GetKeyState(int key) {
    KeyboardState& k = Keyboard();
    std::lock_guard guard(k.lock);
    auto it = k.keys.find(key);
    return it == k.keys.end() ? SHORT{0} : it->second;
}

// Keeps the down bit and drops the toggle bit: 0x8001 becomes 0x8000, and a key that is up but
// toggled, 1, becomes 0.
SHORT GetAsyncKeyState(int key) {
    return static_cast<SHORT>(user::KeyStateNow(key) & 0x8000);
}

SHORT user::KeyStateNow(int key) {
    KeyboardState& k = Keyboard();
    std::lock_guard guard(k.lock);
    auto it = k.now.find(key);
    return it == k.now.end() ? SHORT{0} : it->second;
}

// The mark returned belongs with the input message for this key. Handing it to InputTaken makes
// GetKeyState see this change and those before it.
unsigned long long user::NoteInputKey(int key, SHORT state) {
    KeyboardState& k = Keyboard();
    std::lock_guard guard(k.lock);
    Store(k.now, key, state);
    k.pending.push_back({++k.marks, key, state});
    return k.marks;
}

// Gives the latest mark without adding a change. InputTaken with it applies all that has been
// noted so far.
unsigned long long user::InputMark() {
    KeyboardState& k = Keyboard();
    std::lock_guard guard(k.lock);
    return k.marks;
}

void user::InputTaken(unsigned long long mark) {
    KeyboardState& k = Keyboard();
    std::lock_guard guard(k.lock);
    // With marks 4, 5 and 7 waiting, a mark of 5 applies 4 and 5 and leaves 7. An older mark
    // coming later finds nothing to do.
    while (!k.pending.empty() && k.pending.front().mark <= mark) {
        Store(k.keys, k.pending.front().key, k.pending.front().state);
        k.pending.pop_front();
    }
}

// Keys whose release went to another program (the keyboard was taken away while they were
// held, or a window manager's grab had it): they are up again from here on, toggles kept,
// as the input queued before this still saw them. Mouse buttons are left to their own
// releases, which the pointer's grab brings back.
void user::LetGoOfKeys(const std::vector<int>& held) {
    KeyboardState& k = Keyboard();
    std::lock_guard guard(k.lock);
    // Gathered first and stored afterwards, because Store may erase from the very table this loop
    // walks.
    std::vector<std::pair<int, SHORT>> up;
    for (const auto& [key, state] : k.now) {
        constexpr int kExtraButtons[] = {0x05, 0x06};
        const bool button = key == VK_LBUTTON || key == VK_RBUTTON || key == VK_MBUTTON ||
                            key == kExtraButtons[0] || key == kExtraButtons[1];
        // The down bit is the sign bit of a SHORT, so a negative state means held. Masking with 1
        // keeps just the toggle: 0x8001 becomes 1, while 0x8000 becomes 0 and is erased by Store.
        if (state < 0 && !button && std::find(held.begin(), held.end(), key) == held.end())
            up.emplace_back(key, static_cast<SHORT>(state & 1));
    }
    for (const auto& [key, state] : up) {
        Store(k.now, key, state);
        // These marks are not returned to the caller. GetKeyState sees the releases once
        // InputTaken is given this mark or a later one, such as one from InputMark.
        k.pending.push_back({++k.marks, key, state});
    }
}

// Takes both values as given: current is not looked up in the list, and no WM_INPUTLANGCHANGE is
// sent.
void SetKeyboardLayouts(const std::vector<HKL>& installed, HKL current) {
    KeyboardState& k = Keyboard();
    std::lock_guard guard(k.lock);
    k.installed = installed;
    k.current = current;
}

// Set at once, both as of now and as the thread sees it: a change still waiting for its
// message would undo it when taken.
void SetKeyState(int key, SHORT state) {
    KeyboardState& k = Keyboard();
    std::lock_guard guard(k.lock);
    Store(k.keys, key, state);
    Store(k.now, key, state);
    // Changes of other keys stay queued in their order.
    std::erase_if(k.pending, [key](const KeyboardState::Change& c) { return c.key == key; });
}

// The count of marks is not reset. If it began again at 1, an old message holding mark 9 would
// apply new changes before their own messages were taken.
void ClearKeyStates() {
    KeyboardState& k = Keyboard();
    std::lock_guard guard(k.lock);
    k.keys.clear();
    k.now.clear();
    k.pending.clear();
}

// ---- Key names

namespace {

struct KeyName {
    BYTE scan;
    bool extended;
    const char* name;
};

// A US PC keyboard: each scan code's key, with the extended keys of the same codes.
constexpr KeyName kKeyNames[] = {
    {0x01, false, "Esc"},
    {0x02, false, "1"},
    {0x03, false, "2"},
    {0x04, false, "3"},
    {0x05, false, "4"},
    {0x06, false, "5"},
    {0x07, false, "6"},
    {0x08, false, "7"},
    {0x09, false, "8"},
    {0x0A, false, "9"},
    {0x0B, false, "0"},
    {0x0C, false, "-"},
    {0x0D, false, "="},
    {0x0E, false, "Backspace"},
    {0x0F, false, "Tab"},
    {0x10, false, "Q"},
    {0x11, false, "W"},
    {0x12, false, "E"},
    {0x13, false, "R"},
    {0x14, false, "T"},
    {0x15, false, "Y"},
    {0x16, false, "U"},
    {0x17, false, "I"},
    {0x18, false, "O"},
    {0x19, false, "P"},
    {0x1A, false, "["},
    {0x1B, false, "]"},
    {0x1C, false, "Enter"},
    {0x1D, false, "Ctrl"},
    {0x1E, false, "A"},
    {0x1F, false, "S"},
    {0x20, false, "D"},
    {0x21, false, "F"},
    {0x22, false, "G"},
    {0x23, false, "H"},
    {0x24, false, "J"},
    {0x25, false, "K"},
    {0x26, false, "L"},
    {0x27, false, ";"},
    {0x28, false, "'"},
    {0x29, false, "`"},
    {0x2A, false, "Shift"},
    {0x2B, false, "\\"},
    {0x2C, false, "Z"},
    {0x2D, false, "X"},
    {0x2E, false, "C"},
    {0x2F, false, "V"},
    {0x30, false, "B"},
    {0x31, false, "N"},
    {0x32, false, "M"},
    {0x33, false, ","},
    {0x34, false, "."},
    {0x35, false, "/"},
    {0x36, false, "Right Shift"},
    {0x37, false, "Num *"},
    {0x38, false, "Alt"},
    {0x39, false, "Space"},
    {0x3A, false, "Caps Lock"},
    {0x3B, false, "F1"},
    {0x3C, false, "F2"},
    {0x3D, false, "F3"},
    {0x3E, false, "F4"},
    {0x3F, false, "F5"},
    {0x40, false, "F6"},
    {0x41, false, "F7"},
    {0x42, false, "F8"},
    {0x43, false, "F9"},
    {0x44, false, "F10"},
    {0x45, false, "Pause"},
    {0x46, false, "Scroll Lock"},
    {0x47, false, "Num 7"},
    {0x48, false, "Num 8"},
    {0x49, false, "Num 9"},
    {0x4A, false, "Num -"},
    {0x4B, false, "Num 4"},
    {0x4C, false, "Num 5"},
    {0x4D, false, "Num 6"},
    {0x4E, false, "Num +"},
    {0x4F, false, "Num 1"},
    {0x50, false, "Num 2"},
    {0x51, false, "Num 3"},
    {0x52, false, "Num 0"},
    {0x53, false, "Num Del"},
    {0x57, false, "F11"},
    {0x58, false, "F12"},
    {0x1C, true, "Num Enter"},
    {0x1D, true, "Right Ctrl"},
    {0x35, true, "Num /"},
    {0x37, true, "Prnt Scrn"},
    {0x38, true, "Right Alt"},
    {0x45, true, "Num Lock"},
    {0x47, true, "Home"},
    {0x48, true, "Up"},
    {0x49, true, "Page Up"},
    {0x4B, true, "Left"},
    {0x4D, true, "Right"},
    {0x4F, true, "End"},
    {0x50, true, "Down"},
    {0x51, true, "Page Down"},
    {0x52, true, "Insert"},
    {0x53, true, "Delete"},
    {0x5B, true, "Left Windows"},
    {0x5C, true, "Right Windows"},
    {0x5D, true, "Application"},
};

// Virtual keys other than letters and digits, and their scan codes.
constexpr std::pair<BYTE, BYTE> kScanCodes[] = {
    {0x08, 0x0E}, {0x09, 0x0F}, {0x0D, 0x1C}, {0x10, 0x2A}, {0x11, 0x1D}, {0x12, 0x38},
    {0x13, 0x45}, {0x14, 0x3A}, {0x1B, 0x01}, {0x20, 0x39}, {0x21, 0x49}, {0x22, 0x51},
    {0x23, 0x4F}, {0x24, 0x47}, {0x25, 0x4B}, {0x26, 0x48}, {0x27, 0x4D}, {0x28, 0x50},
    {0x2C, 0x37}, {0x2D, 0x52}, {0x2E, 0x53}, {0x5B, 0x5B}, {0x5C, 0x5C}, {0x5D, 0x5D},
    {0x60, 0x52}, {0x61, 0x4F}, {0x62, 0x50}, {0x63, 0x51}, {0x64, 0x4B}, {0x65, 0x4C},
    {0x66, 0x4D}, {0x67, 0x47}, {0x68, 0x48}, {0x69, 0x49}, {0x6A, 0x37}, {0x6B, 0x4E},
    {0x6D, 0x4A}, {0x6E, 0x53}, {0x6F, 0x35}, {0x70, 0x3B}, {0x71, 0x3C}, {0x72, 0x3D},
    {0x73, 0x3E}, {0x74, 0x3F}, {0x75, 0x40}, {0x76, 0x41}, {0x77, 0x42}, {0x78, 0x43},
    {0x79, 0x44}, {0x7A, 0x57}, {0x7B, 0x58}, {0x90, 0x45}, {0x91, 0x46}, {0xA0, 0x2A},
    {0xA1, 0x36}, {0xA2, 0x1D}, {0xA3, 0x1D}, {0xA4, 0x38}, {0xA5, 0x38}, {0xBA, 0x27},
    {0xBB, 0x0D}, {0xBC, 0x33}, {0xBD, 0x0C}, {0xBE, 0x34}, {0xBF, 0x35}, {0xC0, 0x29},
    {0xDB, 0x1A}, {0xDC, 0x2B}, {0xDD, 0x1B}, {0xDE, 0x28},
};

// Code and extended flag must both match: 0x48 is "Num 8" plain and "Up" extended. Null means the
// table has no such pair.
const char* FindKeyName(BYTE scan, bool extended) {
    for (const KeyName& k : kKeyNames)
        if (k.scan == scan && k.extended == extended)
            return k.name;
    return nullptr;
}

} // namespace

// Answers only virtual key to scan code, and 0 stands for no answer. The code carries no extended
// flag, so Left (0x25) and the number pad's 4 (0x64) both give 0x4B.
UINT MapVirtualKeyA(UINT code, UINT mapType) {
    if (mapType != MAPVK_VK_TO_VSC)
        return 0;
    if (code >= 'A' && code <= 'Z') {
        static const char order[] = "QWERTYUIOPASDFGHJKLZXCVBNM";
        static const BYTE rows[] = {0x10, 0x1E, 0x2C};
        // The letters stand in keyboard order because scan codes run along each row. 'G' is found
        // at 14, in the second row, which starts at 10, so it gives 0x1E + 4 = 0x22.
        size_t at = std::string_view(order).find(static_cast<char>(code));
        size_t row = at < 10 ? 0 : at < 19 ? 1 : 2;
        size_t first = row == 0 ? 0 : row == 1 ? 10 : 19;
        return rows[row] + static_cast<UINT>(at - first);
    }
    // The digit row starts at '1' with 0x02 and reaches 0x0A at '9'. The 0 comes after the 9,
    // hence its own case.
    if (code >= '1' && code <= '9')
        return 0x02 + (code - '1');
    if (code == '0')
        return 0x0B;
    for (const auto& [key, scan] : kScanCodes)
        if (key == code)
            return scan;
    return 0;
}

int GetKeyNameTextA(LONG lParam, LPSTR buffer, int size) {
    // Takes the lParam of a key message: bits 16 to 23 are the scan code and bit 24 the extended
    // flag. 0x01480000 gives "Up", 0x00480000 "Num 8".
    auto scan = static_cast<BYTE>((static_cast<DWORD>(lParam) >> 16) & 0xFF);
    bool extended = (static_cast<DWORD>(lParam) >> 24) & 1;
    // An extended code without a name of its own falls back to the plain key, so extended 0x2A is
    // still "Shift".
    const char* name = extended ? FindKeyName(scan, true) : nullptr;
    if (!name)
        name = FindKeyName(scan, false);
    if (!buffer || size <= 0)
        return 0;
    // Leaves an empty string for the caller when the key has no name.
    buffer[0] = 0;
    if (!name)
        return 0;
    // Room is kept for the ending zero: "Space" into 4 bytes becomes "Spa" and returns 3.
    size_t n = std::min(std::strlen(name), static_cast<size_t>(size - 1));
    std::memcpy(buffer, name, n);
    buffer[n] = 0;
    return static_cast<int>(n);
}
