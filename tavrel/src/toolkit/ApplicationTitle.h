#pragma once

// The application's title: string 57344 of the host's string table, which dialogs
// without a caption of their own show.

#include "platform/CString.h"
#include "platform/Resources.h"

inline CString LoadApplicationTitle() {
    constexpr UINT kApplicationTitleId = 0xE000;
    CString title;
    title.LoadString(kApplicationTitleId);
    return title;
}
