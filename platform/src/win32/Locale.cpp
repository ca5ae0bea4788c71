#include "platform/Locale.h"

#include <algorithm>
#include <cstring>

#include "platform/LastError.h"
#include "win32/LocaleSignatures.h"

int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int size) {
    constexpr int kUnits = static_cast<int>(sizeof(LOCALESIGNATURE) / sizeof(WCHAR));
    if (type != LOCALE_FONTSIGNATURE || size < 0 || (size > 0 && !data)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto language = static_cast<WORD>(locale & 0xFFFF);
    const LocaleSignatureRow* end = kLocaleSignatures + kLocaleSignatureCount;
    const LocaleSignatureRow* row =
        std::lower_bound(kLocaleSignatures, end, language,
                         [](const LocaleSignatureRow& r, WORD id) { return r.language < id; });
    if (row == end || row->language != language) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (size == 0)
        return kUnits;
    if (size < kUnits) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    LOCALESIGNATURE signature{};
    for (int i = 0; i < 4; ++i)
        signature.lsUsb[i] = row->usb[i];
    std::memcpy(data, &signature, sizeof signature);
    return kUnits;
}
