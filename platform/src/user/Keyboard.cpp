#include "platform/Keyboard.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/HostSettings.h"
#include "platform/LastError.h"

namespace {

constexpr BYTE kDefaultCharset = 1;

struct KeyboardState {
    std::mutex lock;
    std::vector<HKL> installed{reinterpret_cast<HKL>(UINT_PTR{0x04090409})};
    HKL current = reinterpret_cast<HKL>(UINT_PTR{0x04090409});
    std::unordered_map<int, SHORT> keys;
};

KeyboardState& Keyboard() {
    static KeyboardState* state = new KeyboardState;
    return *state;
}

} // namespace

int GetKeyboardLayoutList(int count, HKL* list) {
    KeyboardState& k = Keyboard();
    std::lock_guard guard(k.lock);
    int installed = static_cast<int>(k.installed.size());
    if (count <= 0 || !list)
        return installed;
    int copied = std::min(count, installed);
    std::copy_n(k.installed.begin(), copied, list);
    return copied;
}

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

SHORT GetKeyState(int key) {
    KeyboardState& k = Keyboard();
    std::lock_guard guard(k.lock);
    auto it = k.keys.find(key);
    return it == k.keys.end() ? SHORT{0} : it->second;
}

void SetKeyboardLayouts(const std::vector<HKL>& installed, HKL current) {
    KeyboardState& k = Keyboard();
    std::lock_guard guard(k.lock);
    k.installed = installed;
    k.current = current;
}

void SetKeyState(int key, SHORT state) {
    KeyboardState& k = Keyboard();
    std::lock_guard guard(k.lock);
    if (state)
        k.keys[key] = state;
    else
        k.keys.erase(key);
}

void ClearKeyStates() {
    KeyboardState& k = Keyboard();
    std::lock_guard guard(k.lock);
    k.keys.clear();
}
