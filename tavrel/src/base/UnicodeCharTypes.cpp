#include "tavrel/UnicodeCharTypes.h"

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
