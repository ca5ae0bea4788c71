#pragma once

// A window that keeps the characters it receives, and helpers that press keys on it.

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/HostSettings.h"
#include "platform/Keyboard.h"
#include "platform/Window.h"

// It keeps the keyboard messages; its own life and focus notices go to the framework.
class CharWindow : public CWnd {
public:
    CharWindow() { CreateEx(0, nullptr, "chars", 0, RECT{0, 0, 100, 20}, nullptr, 1); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        bool keyboard = (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
                        message == WM_IME_CHAR || message == WM_INPUTLANGCHANGE ||
                        message == WM_INPUTLANGCHANGEREQUEST;
        if (!keyboard)
            return CWnd::WindowProc(message, wParam, lParam);
        messages.push_back({m_hWnd, message, wParam, lParam, 0, {0, 0}});
        return 0;
    }
    // The units of the character messages, bit 31 checked and taken off.
    std::u16string Typed() const {
        std::u16string text;
        for (const MSG& msg : messages)
            if (msg.message == WM_CHAR)
                text += (msg.wParam & 0x80000000u) && msg.wParam <= 0xFFFFFFFFu
                            ? static_cast<char16_t>(msg.wParam & 0xFFFF)
                            : u'?';
        return text;
    }
    std::vector<MSG> messages;
};

// Holds the modifier keys down for its lifetime.
class HeldKeys {
public:
    HeldKeys(std::initializer_list<int> keys) : m_keys(keys) {
        for (int key : m_keys)
            SetKeyState(key, static_cast<SHORT>(0x8000));
    }
    ~HeldKeys() { ClearKeyStates(); }
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

private:
    std::vector<int> m_keys;
};

inline MSG KeyDown(HWND window, int key) {
    return MSG{window, WM_KEYDOWN, static_cast<WPARAM>(key), 0x1E0001, 1234, {5, 6}};
}
