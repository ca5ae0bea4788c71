#include "tavrel/UnicodeCharTypes.h"

#include <unicode/uchar.h>

#include "tavrel/StringW.h"

namespace {

template <WCHAR (*Map)(WCHAR)> void MapUnits(StringW& text) {
    const int length = text.GetLength();
    if (length == 0)
        return;
    WCHAR* units = text.GetBuffer(length);
    for (int i = length - 1; i >= 0; --i)
        units[i] = Map(units[i]);
    text.ReleaseBuffer(length);
}

} // namespace

void CUnicodeCharTypes::MakeUpper(StringW& text) {
    MapUnits<static_cast<WCHAR (*)(WCHAR)>(&CUnicodeCharTypes::MakeUpper)>(text);
}

void CUnicodeCharTypes::MakeLower(StringW& text) {
    MapUnits<static_cast<WCHAR (*)(WCHAR)>(&CUnicodeCharTypes::MakeLower)>(text);
}

bool IsUnicodeDataMark(WCHAR c) {
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_NON_SPACING_MARK:
        case U_ENCLOSING_MARK:
        case U_COMBINING_SPACING_MARK:
            return true;
        default:
            return false;
    }
}

bool IsUnicodeDataDefaultIgnorable(WCHAR c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) != 0;
}
