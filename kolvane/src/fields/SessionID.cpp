/*
 * Reads and writes a session identifier held as one block of bytes, with two type words, two
 * numbers and four UTF-16 texts at fixed offsets. The accessors go through ByteOrder, so the
 * layout is little-endian whatever the machine and needs no alignment. GetSessionType turns the
 * two type words into a display text from the tables here. Equality works field by field on the
 * same layout, so a new field needs an offset, an accessor and a place in the comparison.
 */
#include "kolvane/SessionID.h"

#include <cstring>

#include "KolvaneStrings.h"
#include "tavrel/ResourceStrings.h"
#include "tavrel/UnicodeCharTypes.h"
#include "tavrel/detail/ByteOrder.h"

namespace {

// Offsets are in bytes. The numbers sit between the texts: text 2 runs from 68 up to number 1 at
// 132, and text 3 from 136 up to number 2 at 200. Bytes 204 to 207 belong to no field here.
constexpr size_t kMasterOffset = 0;
constexpr size_t kSecondaryOffset = 2;
constexpr size_t kNumber1Offset = 132;
constexpr size_t kNumber2Offset = 200;

// The offset counts bytes but the length counts UTF-16 units, so a field takes twice its units in
// bytes.
struct TextField {
    size_t offset;
    int units;
};

// Texts 1 to 4.
constexpr TextField kTextFields[] = {
    {4, CSessionID::kShortTextUnits},
    {68, CSessionID::kShortTextUnits},
    {136, CSessionID::kShortTextUnits},
    {208, CSessionID::kLongTextUnits},
};
// The last text must end exactly where the record ends; a changed length or size that breaks this
// stops the build.
static_assert(208 + 2 * CSessionID::kLongTextUnits == CSessionID::kSize);

// A number outside 1 to 4 falls back to text 1, so both 0 and 5 select the field at offset 4.
const TextField& Field(int which) {
    return kTextFields[which >= 1 && which <= 4 ? which - 1 : 0];
}

// Unit 3 of text 2, for example, is read at byte 68 + 6 = 74. The index is not checked, so callers
// keep it below the field's units.
WCHAR UnitAt(const BYTE* data, const TextField& field, int index) {
    return ByteOrder::GetLittleEndian<WCHAR>(data + field.offset + 2 * static_cast<size_t>(index));
}

// Without regard to case, up to the terminator; a text that fills its field ends there,
// since a record from a peer need not hold a terminator at all.
bool TextsEqual(const BYTE* a, const BYTE* b, const TextField& field) {
    for (int i = 0; i < field.units; ++i) {
        const WCHAR ca = UnitAt(a, field, i);
        const WCHAR cb = UnitAt(b, field, i);
        if (CUnicodeCharTypes::MakeUpper(ca) != CUnicodeCharTypes::MakeUpper(cb))
            return false;
        // The units have just matched, so testing one side for the terminator is enough. Whatever
        // lies behind it is left out of the comparison.
        if (ca == 0)
            return true;
    }
    return true;
}

// Master type 0, by the secondary type.
constexpr UINT kClientMasterTexts[] = {
    IDS_SESSION_MASTER_0_0,       IDS_SESSION_MASTER_0_1,  IDS_SESSION_MASTER_0_2,
    IDS_SESSION_MASTER_0_3,       IDS_SESSION_MASTER_0_4,  IDS_SESSION_MASTER_0_5,
    IDS_SESSION_MASTER_0_6,       IDS_SESSION_MASTER_0_7,  IDS_SESSION_MASTER_0_8,
    IDS_SESSION_MASTER_0_9,       IDS_SESSION_MASTER_0_10, IDS_SESSION_MASTER_0_UNKNOWN,
    IDS_SESSION_MASTER_0_UNKNOWN, IDS_SESSION_MASTER_0_13, IDS_SESSION_MASTER_0_14,
};
// A suffixed text is followed by a space and a suffix chosen by the secondary type; for the others
// the secondary type has no effect on the text.
struct MasterText {
    UINT id;
    bool suffixed;
};
// Index: master type - 1; type 17 has no text of its own.
constexpr MasterText kMasterTexts[] = {
    {IDS_SESSION_MASTER_1, false},  {IDS_SESSION_MASTER_2, true},   {IDS_SESSION_MASTER_3, true},
    {IDS_SESSION_MASTER_4, false},  {IDS_SESSION_MASTER_5, false},  {IDS_SESSION_MASTER_6, true},
    {IDS_SESSION_MASTER_7, false},  {IDS_SESSION_MASTER_8, false},  {IDS_SESSION_MASTER_9, false},
    {IDS_SESSION_MASTER_10, false}, {IDS_SESSION_MASTER_11, false}, {IDS_SESSION_MASTER_12, false},
    {IDS_SESSION_MASTER_13, false}, {IDS_SESSION_MASTER_14, false}, {IDS_SESSION_MASTER_15, true},
    {IDS_SESSION_MASTER_16, false}, {IDS_SESSION_UNKNOWN, false},   {IDS_SESSION_MASTER_18, false},
    {IDS_SESSION_MASTER_19, false}, {IDS_SESSION_MASTER_20, true},  {IDS_SESSION_MASTER_21, true},
    {IDS_SESSION_MASTER_22, false}, {IDS_SESSION_MASTER_23, false}, {IDS_SESSION_MASTER_24, true},
    {IDS_SESSION_MASTER_25, false}, {IDS_SESSION_MASTER_26, false}, {IDS_SESSION_MASTER_27, false},
    {IDS_SESSION_MASTER_28, true},  {IDS_SESSION_MASTER_29, false}, {IDS_SESSION_MASTER_30, false},
    {IDS_SESSION_MASTER_31, false}, {IDS_SESSION_MASTER_32, false}, {IDS_SESSION_MASTER_33, false},
    {IDS_SESSION_MASTER_34, false}, {IDS_SESSION_MASTER_35, false}, {IDS_SESSION_MASTER_36, false},
    {IDS_SESSION_MASTER_37, false}, {IDS_SESSION_MASTER_38, false}, {IDS_SESSION_MASTER_0_9, false},
    {IDS_SESSION_MASTER_40, false},
};
// By the secondary type.
constexpr UINT kQueueSuffixes[] = {
    IDS_SESSION_SUFFIX_0, IDS_SESSION_SUFFIX_1, IDS_SESSION_SUFFIX_2,  IDS_SESSION_SUFFIX_3,
    IDS_SESSION_SUFFIX_4, IDS_SESSION_SUFFIX_5, IDS_SESSION_SUFFIX_6,  IDS_SESSION_SUFFIX_7,
    IDS_SESSION_SUFFIX_8, IDS_SESSION_SUFFIX_9, IDS_SESSION_SUFFIX_10,
};

} // namespace

// All zero means both types and both numbers are 0 and the four texts are empty, so two new
// objects compare equal.
CSessionID::CSessionID() {
    std::memset(m_data, 0, sizeof m_data);
}

WORD CSessionID::GetMasterSessionType() const {
    return ByteOrder::GetLittleEndian<WORD>(m_data + kMasterOffset);
}

WORD CSessionID::GetSecondarySessionType() const {
    return ByteOrder::GetLittleEndian<WORD>(m_data + kSecondaryOffset);
}

void CSessionID::SetMasterSessionType(WORD type) {
    ByteOrder::PutLittleEndian(m_data + kMasterOffset, type);
}

void CSessionID::SetSecondarySessionType(WORD type) {
    ByteOrder::PutLittleEndian(m_data + kSecondaryOffset, type);
}

StringW CSessionID::GetText(int which) const {
    const TextField& field = Field(which);
    StringW text;
    // The field's length bounds the loop, because a text that fills its field has no terminator to
    // stop at.
    for (int i = 0; i < field.units; ++i) {
        const WCHAR c = UnitAt(m_data, field, i);
        if (c == 0)
            break;
        text += c;
    }
    return text;
}

void CSessionID::SetText(int which, const WCHAR* text) {
    const TextField& field = Field(which);
    BYTE* place = m_data + field.offset;
    // Zeroing the field first supplies the terminator and removes the rest of a longer old text; a
    // null text therefore just empties the field.
    std::memset(place, 0, 2 * static_cast<size_t>(field.units));
    // One unit is kept back for the terminator, so a longer text is cut without notice to the
    // field's units less one.
    for (int i = 0; text && text[i] != 0 && i < field.units - 1; ++i)
        ByteOrder::PutLittleEndian(place + 2 * static_cast<size_t>(i), text[i]);
}

LONG CSessionID::GetNumber(int which) const {
    // Only 2 selects the second number; every other value, 0 included, means the first, as in
    // SetNumber.
    return ByteOrder::GetLittleEndian<LONG>(m_data +
                                            (which == 2 ? kNumber2Offset : kNumber1Offset));
}

void CSessionID::SetNumber(int which, LONG value) {
    ByteOrder::PutLittleEndian(m_data + (which == 2 ? kNumber2Offset : kNumber1Offset), value);
}

CString CSessionID::GetSessionType() const {
    const WORD master = GetMasterSessionType();
    const WORD secondary = GetSecondarySessionType();
    if (master == 0) {
        const size_t count = sizeof kClientMasterTexts / sizeof kClientMasterTexts[0];
        // Secondary types 0 to 14 have an entry; from 15 on the unknown text is used.
        return LoadResourceString(secondary < count ? kClientMasterTexts[secondary]
                                                    : IDS_SESSION_MASTER_0_UNKNOWN);
    }
    const size_t count = sizeof kMasterTexts / sizeof kMasterTexts[0];
    // Master type 0 has returned above, so master - 1 cannot wrap around. Type 40 reads the last
    // entry and 41 is already unknown.
    if (master > count)
        return LoadResourceString(IDS_SESSION_UNKNOWN);
    const MasterText& entry = kMasterTexts[master - 1];
    CString text = LoadResourceString(entry.id);
    // Master type 2 with secondary type 3 gives the text of master 2, a space and suffix 3; a
    // secondary type above 10 gives the unknown suffix.
    if (entry.suffixed) {
        const size_t suffixes = sizeof kQueueSuffixes / sizeof kQueueSuffixes[0];
        text += ' ';
        text += LoadResourceString(secondary < suffixes ? kQueueSuffixes[secondary]
                                                        : IDS_SESSION_SUFFIX_UNKNOWN);
    }
    return text;
}

// Comparing the raw blocks would tell apart records that differ only in letter case, in leftovers
// behind a terminator or in the bytes of no field. Code that hashes or orders these objects must
// ignore the same differences.
bool operator==(const CSessionID& a, const CSessionID& b) {
    const BYTE* x = a.GetData();
    const BYTE* y = b.GetData();
    return a.GetMasterSessionType() == b.GetMasterSessionType() &&
           a.GetSecondarySessionType() == b.GetSecondarySessionType() &&
           a.GetNumber(1) == b.GetNumber(1) && TextsEqual(x, y, kTextFields[0]) &&
           TextsEqual(x, y, kTextFields[1]) && TextsEqual(x, y, kTextFields[2]) &&
           a.GetNumber(2) == b.GetNumber(2) && TextsEqual(x, y, kTextFields[3]);
}
