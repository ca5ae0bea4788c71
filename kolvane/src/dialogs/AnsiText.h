#pragma once

// Wide text for the 8-bit controls: through the ANSI code page, characters it lacks
// replaced.

#include <string>

#include "platform/CString.h"
#include "platform/CodePage.h"
#include "tavrel/StringW.h"

namespace dialogs {

inline CString AnsiText(const StringW& text) {
    const WCHAR* units = text;
    const int length = text.GetLength();
    if (length == 0)
        return CString();
    const int needed = WideCharToMultiByte(CP_ACP, 0, units, length, nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return CString();
    std::string out(static_cast<size_t>(needed), '\0');
    WideCharToMultiByte(CP_ACP, 0, units, length, out.data(), needed, nullptr, nullptr);
    return CString(out.c_str());
}

} // namespace dialogs
