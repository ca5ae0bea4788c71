#include "tavrel/UnicodeCharTypes.h"

#include <bitset>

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

namespace {

// The marks of the basic plane by the Unicode data, read as the library loads: asked of
// every character the table has no type for, a line of joiners or selectors asks often.
class CDataMarks {
public:
    CDataMarks() {
        for (size_t c = 0; c < m_marks.size(); ++c)
            switch (u_charType(static_cast<UChar32>(c))) {
                case U_NON_SPACING_MARK:
                case U_ENCLOSING_MARK:
                case U_COMBINING_SPACING_MARK:
                    m_marks.set(c);
                    break;
                default:
                    break;
            }
    }
    bool Get(WCHAR c) const { return m_marks[c]; }

private:
    std::bitset<0x10000> m_marks;
};

const CDataMarks kDataMarks;

} // namespace

bool IsUnicodeDataMark(WCHAR c) {
    return kDataMarks.Get(c);
}

bool IsUnicodeDataDefaultIgnorable(WCHAR c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) != 0;
}
