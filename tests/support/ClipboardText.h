#pragma once

// Puts a UTF-16 text (a zero added) on the clipboard, alone, as another program's copy leaves
// it.

#include <string>
#include <vector>

#include "platform/Clipboard.h"
#include "platform/HostSettings.h"

inline void PutUnicode(const std::u16string& text) {
    std::vector<BYTE> bytes;
    for (char16_t unit : text + u'\0') {
        bytes.push_back(static_cast<BYTE>(unit & 0xFF));
        bytes.push_back(static_cast<BYTE>(unit >> 8));
    }
    SetClipboardBytes(CF_UNICODETEXT, bytes);
}
