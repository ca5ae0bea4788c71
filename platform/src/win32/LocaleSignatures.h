#pragma once

// The generated table of locale signatures (tools/localegen).

#include <cstddef>

#include "platform/Types.h"

struct LocaleSignatureRow {
    WORD language;
    DWORD usb[4];
};

extern const LocaleSignatureRow kLocaleSignatures[];
extern const size_t kLocaleSignatureCount;
