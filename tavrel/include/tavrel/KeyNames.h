#pragma once

// Display names of keys: an accelerator's (its key with the Shift, Ctrl and Alt flags) for
// menus and keyboard-customisation pages, and a virtual key's.

#include "platform/CString.h"
#include "platform/Menu.h"
#include "tavrel/Export.h"

// "Shift + Ctrl + Alt + <key>" for the flags set; the key by the library's table, else
// (a virtual key) by the system's key names, or (a character) in single quotes.
TAVREL_API CString GetAcceleratorKeyName(ACCEL accelerator);
// The name of the virtual key into name; 1 for a key the table counts as usable, 0 for
// the mouse buttons, the modifiers, the Windows keys and a code it does not know ("Virtual
// Key - <code>").
TAVREL_API int GetKeyNameFromVirtual(UINT virtualKey, CString& name);
