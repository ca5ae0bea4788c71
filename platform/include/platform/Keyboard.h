#pragma once

// Keyboard layouts and key states. There is no real keyboard behind the layer: the
// installed layouts, the current one and the state of every key are the layer's settings
// (HostSettings.h). A layout handle's low 16 bits are its language id.

#include "platform/Types.h"
#include "platform/Window.h"

struct HKL__;
using HKL = HKL__*;

// Virtual-key codes the system asks about by name.
inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_MBUTTON = 0x04;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_APPS = 0x5D; // the menu key
inline constexpr int VK_F10 = 0x79;
inline constexpr int VK_RMENU = 0xA5;

// count 0 (or a null list) asks for the number of installed layouts; otherwise copies at
// most count handles, in their order, and returns how many it copied.
PLATFORM_API int GetKeyboardLayoutList(int count, HKL* list);
// The current layout (the thread id is not used: one layout for the process).
PLATFORM_API HKL GetKeyboardLayout(DWORD threadId);
// Makes an installed layout current and returns the one before; null with
// ERROR_INVALID_PARAMETER for a handle that is not installed. A change sends
// WM_INPUTLANGCHANGE (lParam the new layout) to the focus window before it returns.
PLATFORM_API HKL ActivateKeyboardLayout(HKL layout, UINT flags);
// The key's state as of the last input message the thread took from its queue: high bit
// set while it is down, low bit set while it is toggled on.
PLATFORM_API SHORT GetKeyState(int key);
// Whether the key is down now, whatever waits in the queue: the high bit set while it is.
PLATFORM_API SHORT GetAsyncKeyState(int key);

// Key names come from a US PC keyboard's scan codes, the same on every machine.
inline constexpr UINT MAPVK_VK_TO_VSC = 0;
// The scan code of a virtual key (MAPVK_VK_TO_VSC); 0 for a key without one or another
// kind of mapping.
PLATFORM_API UINT MapVirtualKeyA(UINT code, UINT mapType);
// The name of the key whose scan code is in bits 16-23 of the key message's lParam:
// letters and digits as themselves, punctuation keys as their unshifted character, other
// keys by English names. With the extended-key bit (24) set, the extended key of that scan
// code where there is one (the right Ctrl, the arrows, the keypad's divide and Enter);
// otherwise the bit is ignored. Copies at most size - 1 characters and returns how many;
// an unknown scan code gives an empty text and 0.
PLATFORM_API int GetKeyNameTextA(LONG lParam, LPSTR buffer, int size);
