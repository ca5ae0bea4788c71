// The hot-key control: keys typed with modifiers, clearing, modifiers alone, the value set
// from outside, and the parent told of each change.

#include <gtest/gtest.h>

#include "platform/Controls.h"
#include "platform/HostSettings.h"
#include "platform/HotKey.h"
#include "platform/Keyboard.h"
#include "platform/MessageQueue.h"

namespace {

constexpr int kDelete = 0x2E;
constexpr int kF5 = 0x74;

constexpr WORD Combo(int key, int modifiers) {
    return static_cast<WORD>(key | modifiers << 8);
}

int g_changes = 0;

LRESULT ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE)
        ++g_changes;
    return DefWindowProcA(window, message, wParam, lParam);
}

class HotKey : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "HotKeyTestParent";
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, "HotKeyTestParent", "", WS_POPUP, 0, 0, 200, 100, nullptr,
                                 nullptr, nullptr, nullptr);
        field = CreateWindowExA(0, HOTKEY_CLASSA, "", WS_CHILD | WS_VISIBLE, 0, 0, 150, 20, parent,
                                reinterpret_cast<HMENU>(7), nullptr, nullptr);
        ASSERT_NE(field, nullptr);
        g_changes = 0;
    }
    void TearDown() override {
        for (int key : {VK_SHIFT, VK_CONTROL, VK_MENU})
            SetKeyState(key, 0);
        DestroyWindow(parent);
    }
    // Types key with the modifiers held.
    void Type(int key, BYTE held) {
        SetKeyState(VK_SHIFT, (held & HOTKEYF_SHIFT) ? SHORT(0x8000) : SHORT(0));
        SetKeyState(VK_CONTROL, (held & HOTKEYF_CONTROL) ? SHORT(0x8000) : SHORT(0));
        SetKeyState(VK_MENU, (held & HOTKEYF_ALT) ? SHORT(0x8000) : SHORT(0));
        SendMessageA(field, (held & HOTKEYF_ALT) ? WM_SYSKEYDOWN : WM_KEYDOWN, key, 0);
    }
    WORD Value() { return static_cast<WORD>(SendMessageA(field, HKM_GETHOTKEY, 0, 0)); }

    HWND parent = nullptr;
    HWND field = nullptr;
};

TEST_F(HotKey, KeysTakeTheModifiersHeldAndBackspaceOrDeleteAloneClear) {
    EXPECT_EQ(SendMessageA(field, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, 0);
    struct Case {
        int key;
        BYTE held;
        WORD value;
    } cases[] = {
        {'A', HOTKEYF_CONTROL, Combo('A', HOTKEYF_CONTROL)},
        {kF5, HOTKEYF_SHIFT | HOTKEYF_ALT, Combo(kF5, HOTKEYF_SHIFT | HOTKEYF_ALT)},
        // Tab, Enter, Escape and Delete handed in with a modifier are keys like any other.
        {VK_TAB, HOTKEYF_CONTROL, Combo(VK_TAB, HOTKEYF_CONTROL)},
        {VK_RETURN, HOTKEYF_SHIFT, Combo(VK_RETURN, HOTKEYF_SHIFT)},
        {VK_ESCAPE, HOTKEYF_ALT, Combo(VK_ESCAPE, HOTKEYF_ALT)},
        {kDelete, HOTKEYF_CONTROL, Combo(kDelete, HOTKEYF_CONTROL)},
        // A modifier alone shows itself but is no value yet.
        {VK_CONTROL, HOTKEYF_CONTROL, 0},
        {'Q', 0, Combo('Q', 0)},
        {VK_BACK, 0, 0},
        {'Q', 0, Combo('Q', 0)},
        {kDelete, 0, 0},
    };
    int changes = 0;
    for (const Case& c : cases) {
        Type(c.key, c.held);
        EXPECT_EQ(Value(), c.value) << c.key;
        EXPECT_EQ(g_changes, ++changes) << c.key;
    }
    SendMessageA(field, HKM_SETHOTKEY, Combo('Z', HOTKEYF_CONTROL | HOTKEYF_SHIFT), 0);
    EXPECT_EQ(Value(), Combo('Z', HOTKEYF_CONTROL | HOTKEYF_SHIFT));
    EXPECT_EQ(g_changes, changes);
}

// Keys typed as a person types them carry the platform's extended mark where its keyboard
// sets it, so that the field names the menu key and the arrows as the keys they are, not
// as the punctuation or keypad keys of the same codes.
TEST_F(HotKey, TypedKeysAreNamedAsTheKeysTheyAre) {
    struct Case {
        int key;
        int held;
        const char* name;
    } cases[] = {
        {VK_APPS, 0, "Application"}, {VK_APPS, VK_CONTROL, "Application"}, {VK_UP, 0, "Up"},
        {VK_HOME, VK_SHIFT, "Home"}, {kDelete, VK_CONTROL, "Delete"},      {kF5, 0, "F5"},
        {'Q', VK_CONTROL, "Q"},
    };
    // Each key is taken before the next comes, as a person types.
    const auto press = [](int key, bool down) {
        InjectKey(key, down);
        MSG msg{};
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    };
    SetFocus(field);
    for (const Case& c : cases) {
        if (c.held)
            press(c.held, true);
        press(c.key, true);
        press(c.key, false);
        if (c.held)
            press(c.held, false);
        const auto value = static_cast<WORD>(SendMessageA(field, HKM_GETHOTKEY, 0, 0));
        EXPECT_EQ((value & 0xFF), c.key) << c.name;
        EXPECT_EQ((((value >> 8) & 0xFF) & HOTKEYF_CONTROL) != 0, c.held == VK_CONTROL) << c.name;
        const bool extended = (((value >> 8) & 0xFF) & HOTKEYF_EXT) != 0;
        char name[32] = {};
        GetKeyNameTextA(static_cast<LONG>((MapVirtualKeyA((value & 0xFF), MAPVK_VK_TO_VSC) << 16) |
                                          (extended ? 1u << 24 : 0)),
                        name, sizeof name);
        EXPECT_STREQ(name, c.name);
    }
}

} // namespace
