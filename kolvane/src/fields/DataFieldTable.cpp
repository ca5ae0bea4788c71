/*
 * Answers questions about a field id from the static rows in g_dataFieldRows. The lookups by id go
 * through Row, which turns an unknown id into row 0, so callers get that row's values and not an
 * error. GetFieldIDFromTag goes the other way and finds an id by its tag.
 */
#include "kolvane/DataFieldTable.h"

#include "platform/Crt.h"
#include "fields/DataFieldRows.h"
#include "tavrel/ResourceStrings.h"

namespace {

// The rows in pages of 64, as the table was always laid out; the last page uses 11.
const sDataFieldRow* const kPages[kDataFieldPageCount] = {
    g_dataFieldRows + 0 * kDataFieldRowsPerPage,  g_dataFieldRows + 1 * kDataFieldRowsPerPage,
    g_dataFieldRows + 2 * kDataFieldRowsPerPage,  g_dataFieldRows + 3 * kDataFieldRowsPerPage,
    g_dataFieldRows + 4 * kDataFieldRowsPerPage,  g_dataFieldRows + 5 * kDataFieldRowsPerPage,
    g_dataFieldRows + 6 * kDataFieldRowsPerPage,  g_dataFieldRows + 7 * kDataFieldRowsPerPage,
    g_dataFieldRows + 8 * kDataFieldRowsPerPage,  g_dataFieldRows + 9 * kDataFieldRowsPerPage,
    g_dataFieldRows + 10 * kDataFieldRowsPerPage,
};

constexpr int kLastFieldId = kDataFieldRowCount - 1;

// Valid ids are 1 to 650; others share row 0. Id 130, for example, is row 2 of page 2 (130 / 64
// and 130 % 64).
const sDataFieldRow& Row(int id) {
    if (id < 1 || id > kLastFieldId)
        id = 0;
    return kPages[id / kDataFieldRowsPerPage][id % kDataFieldRowsPerPage];
}

} // namespace

eFieldDataType CDataFieldTable::GetFieldDataType(int id) {
    return Row(id).type;
}

ULONGLONG CDataFieldTable::GetFieldAttributeFlags(int id) {
    return Row(id).flags;
}

StringA CDataFieldTable::GetFieldTagName(int id) {
    const char* tag = Row(id).tag;
    return StringA(tag ? tag : "");
}

CString CDataFieldTable::GetFieldName(int id) {
    UINT nameId = Row(id).nameId;
    // The text shows the id that was asked for, even when Row fell back to row 0.
    if (nameId == 0)
        return scFormatString("<field-%d>", id);
    return LoadResourceString(nameId);
}

int CDataFieldTable::GetFieldIDFromTag(const char* tag) {
    if (!tag)
        return -1;
    // Runs downwards, so if two rows share a tag the higher id wins.
    for (int id = kLastFieldId; id >= 0; --id) {
        const char* candidate = Row(id).tag;
        if (candidate && _stricmp(candidate, tag) == 0)
            return id;
    }
    return -1;
}

int CDataFieldTable::GetAssociatedFieldID(int id) {
    return Row(id).associatedField;
}

eDataFieldFormat CDataFieldTable::GetFieldFormat(int id) {
    return Row(id).format;
}
