#pragma once

// The fixed dictionary of the system's data fields, ids 1 to 650: each id's data type,
// tag (a second name, compared without regard to case), attribute flags, display name,
// associated field and presentation format. Any other id reads the default row (type 0,
// no tag, flags 0, no name, no associated field, format 0).

#include "platform/CString.h"
#include "platform/Types.h"
#include "kolvane/Export.h"
#include "tavrel/StringA.h"

enum eFieldDataType : LONG {
    eFieldDataTypeNone = 0,
    eFieldDataTypeInteger = 1,
    eFieldDataTypeString = 2,
    eFieldDataTypeTimecode = 3,
    eFieldDataTypeBlob = 4,
    eFieldDataTypeGUID = 5,
};

// How host programs present a value; the values 0 to 8 are theirs to interpret.
enum eDataFieldFormat : LONG {};

// The attribute bits the system interprets itself; the others are for masks that callers
// pass.
inline constexpr ULONGLONG kFieldPersistent = 1ull << 0;
inline constexpr ULONGLONG kFieldBannerable = 1ull << 13;
inline constexpr ULONGLONG kFieldCopiedToWireMessage = 1ull << 14;
inline constexpr ULONGLONG kFieldSearchLowerBound = 1ull << 17;
inline constexpr ULONGLONG kFieldSearchUpperBound = 1ull << 18;
inline constexpr ULONGLONG kFieldSearchWholeDays = 1ull << 19;
inline constexpr ULONGLONG kFieldExportList = 1ull << 39;

class KOLVANE_API CDataFieldTable {
public:
    CDataFieldTable() = delete;

    static eFieldDataType GetFieldDataType(int id);
    static ULONGLONG GetFieldAttributeFlags(int id);
    // Empty when the field has no tag.
    static StringA GetFieldTagName(int id);
    // The display name from the string table, or "<field-id>" for a field without one.
    static CString GetFieldName(int id);
    // The id whose tag equals the text without regard to case, -1 when none does.
    static int GetFieldIDFromTag(const char* tag);
    // -1 for none.
    static int GetAssociatedFieldID(int id);
    static eDataFieldFormat GetFieldFormat(int id);
};
