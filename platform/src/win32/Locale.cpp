/*
 * Answers a few Win32 locale questions from two sources: ICU for a language's English name and
 * default ANSI code page, and a generated table for its signature. GetLocaleInfoA builds UTF-16
 * text from the language id and converts it to the ANSI code page, while GetLocaleInfoW copies
 * table bits and does not use ICU. Both take size 0 as a question for the size needed and return 0
 * on failure. The system default locale is one atomic shared by the process, and neither of them
 * reads it.
 */
#include "platform/Locale.h"

#include <unicode/uloc.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "platform/HostSettings.h"
#include "platform/LastError.h"
#include "win32/LocaleSignatures.h"

namespace {

std::atomic<LCID> g_systemDefaultLocale{0x0409};

// ICU's name of the language id, empty when it knows none.
std::string IcuLocale(LCID locale) {
    char name[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    // Bits above the low 16 are dropped, so 0x10407 is looked up as 0x0407. A length equal to the
    // buffer size counts as failure below, because ICU then leaves the name without a terminator
    // and reports just a warning.
    int32_t length = uloc_getLocaleForLCID(locale & 0xFFFF, name, sizeof name, &status);
    if (U_FAILURE(status) || length <= 0 || length >= static_cast<int32_t>(sizeof name))
        return {};
    return name;
}

bool EnglishName(const std::string& locale, std::u16string& out) {
    UChar name[256] = {};
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = uloc_getDisplayName(locale.c_str(), "en", name, 256, &status);
    if (U_FAILURE(status) || length <= 0 || length > 256)
        return false;
    // Copied by length, as a name that fills all 256 units has no terminator.
    out.assign(name, name + length);
    return true;
}

bool OneOf(const char* text, std::initializer_list<const char*> list) {
    for (const char* item : list)
        if (std::strcmp(text, item) == 0)
            return true;
    return false;
}

// The default ANSI code page by the language's script, and by language among the Latin
// ones; 0 for a script that has no ANSI code page.
int AnsiCodePage(const std::string& locale) {
    char full[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    // The script decides the code page but is often left out of a locale name, so ICU adds the
    // likely one: "ru" becomes "ru_Cyrl_RU". If that fails, the name is used as it stands.
    uloc_addLikelySubtags(locale.c_str(), full, sizeof full, &status);
    if (U_FAILURE(status))
        std::strncpy(full, locale.c_str(), sizeof full - 1);
    char language[ULOC_LANG_CAPACITY] = {};
    char script[ULOC_SCRIPT_CAPACITY] = {};
    status = U_ZERO_ERROR;
    uloc_getLanguage(full, language, sizeof language, &status);
    status = U_ZERO_ERROR;
    uloc_getScript(full, script, sizeof script, &status);
    if (std::strcmp(script, "Latn") == 0) {
        // Serbian gets here when its script is Latin; in Cyrillic it takes 1251 from the table
        // below.
        if (OneOf(language,
                  {"cs", "pl", "hu", "sk", "sl", "hr", "ro", "sq", "bs", "sr", "hsb", "dsb", "tk"}))
            return 1250;
        if (OneOf(language, {"tr", "az", "uz"}))
            return 1254;
        if (OneOf(language, {"et", "lv", "lt"}))
            return 1257;
        if (std::strcmp(language, "vi") == 0)
            return 1258;
        return 1252;
    }
    struct ScriptPage {
        const char* script;
        int codePage;
    } static const kScripts[] = {
        {"Cyrl", 1251}, {"Grek", 1253}, {"Hebr", 1255}, {"Arab", 1256}, {"Thai", 874},
        {"Jpan", 932},  {"Hans", 936},  {"Kore", 949},  {"Hant", 950},
    };
    for (const ScriptPage& entry : kScripts)
        if (std::strcmp(script, entry.script) == 0)
            return entry.codePage;
    return 0;
}

// The text of a text type, or false with ERROR_INVALID_PARAMETER.
bool LocaleText(LCID locale, LCTYPE type, std::u16string& out) {
    std::string name = IcuLocale(locale);
    if (name.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (type == LOCALE_SLANGUAGE) {
        if (!EnglishName(name, out)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        return true;
    }
    // Any type other than LOCALE_SLANGUAGE ends up here, so the caller has to filter types first.
    // A script without an ANSI code page gives the text "0", not an error.
    std::string number = std::to_string(AnsiCodePage(name));
    out.assign(number.begin(), number.end());
    return true;
}

} // namespace

LCID GetSystemDefaultLCID() {
    return g_systemDefaultLocale.load();
}

void SetSystemDefaultLCID(LCID locale) {
    g_systemDefaultLocale.store(locale);
}

int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size) {
    if ((type != LOCALE_SLANGUAGE && type != LOCALE_IDEFAULTANSICODEPAGE) || size < 0 ||
        (size > 0 && !data)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string text;
    if (!LocaleText(locale, type, text))
        return 0;
    // Length -1 makes the count include the terminator: "1252" needs 5 bytes, and a size of 4 is
    // refused.
    int bytes = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return 0;
    if (size == 0)
        return bytes;
    if (size < bytes) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, data, size, nullptr, nullptr);
}

int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int size) {
    // Sizes here count WCHARs, not bytes, for the argument and the result alike.
    constexpr int kUnits = static_cast<int>(sizeof(LOCALESIGNATURE) / sizeof(WCHAR));
    if (type != LOCALE_FONTSIGNATURE || size < 0 || (size > 0 && !data)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto language = static_cast<WORD>(locale & 0xFFFF);
    const LocaleSignatureRow* end = kLocaleSignatures + kLocaleSignatureCount;
    // The binary search needs the table sorted by ascending language id. For an id that is missing
    // it stops at the next higher row or the end, hence the check that follows.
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
    // Zeroed first, so the fields other than lsUsb reach the caller as 0.
    LOCALESIGNATURE signature{};
    for (int i = 0; i < 4; ++i)
        signature.lsUsb[i] = row->usb[i];
    std::memcpy(data, &signature, sizeof signature);
    return kUnits;
}
