#pragma once

// The fixed character lists of the class tests: each ends with U+0000, and the
// terminating unit is a member too.

#include "platform/Types.h"

template <size_t N> constexpr int InCharList(const WCHAR (&list)[N], WCHAR ch) {
    for (size_t i = 0; i < N; ++i) {
        if (list[i] == ch)
            return 1;
        if (list[i] == 0)
            break;
    }
    return 0;
}
