/*
 * Holds the fixed table of text event kinds and the lookups into it, along with the splitter for
 * data strings. A kind is found by its type, which is an index, or by a control unit, which is
 * searched for separately in the multi-column and single-column sets. The lookups return pointers
 * into the constant table, or null when nothing fits.
 */
#include "kolvane/TextEvent.h"

#include "tavrel/TextConversions.h"

IMPLEMENT_DYNAMIC(CTextEvent, CObject)

namespace {

// GetKind indexes this table by type, so the entries must stay in the order of the enum values. A
// zero as the last value means the kind has no single-column control.
const sTextEventKind kKinds[kTextEventTypeCount] = {
    {eTextEventTypeCG,
     {0xD0B0BBBC, 0x203F, 0x11D2, {0x96, 0x46, 0x00, 0xAA, 0x00, 0xAC, 0xC8, 0xDB}},
     0xF305,
     0},
    {eTextEventTypeTR55,
     {0x2942E943, 0x1DB9, 0x11D1, {0x9E, 0x74, 0x00, 0xAA, 0x00, 0xAC, 0xC8, 0xDB}},
     0xF304,
     0xF303},
    {eTextEventTypePowerPoint,
     {0x2942E944, 0x1DB9, 0x11D1, {0x9E, 0x74, 0x00, 0xAA, 0x00, 0xAC, 0xC8, 0xDB}},
     0xF303,
     0xF302},
    {eTextEventTypeUser,
     {0x1829B7E0, 0xACA9, 0x11D2, {0xB1, 0x3B, 0x00, 0xC0, 0x4F, 0x67, 0x5D, 0x54}},
     0xF306,
     0},
    {eTextEventTypeVideoClip,
     {0xFC281F01, 0x5BD0, 0x11D4, {0x8A, 0x7D, 0x00, 0xB0, 0xD0, 0x15, 0xD7, 0xBB}},
     0xF307,
     0},
    {eTextEventTypeVTR,
     {0x22A7DE20, 0x5C9B, 0x11D4, {0x8A, 0x7D, 0x00, 0xB0, 0xD0, 0x15, 0xD7, 0xBB}},
     0xF308,
     0},
    {eTextEventTypeAudioClip,
     {0xD20108CE, 0x05C4, 0x42F0, {0x94, 0x5A, 0x12, 0x7F, 0x3B, 0xF3, 0x46, 0xA5}},
     0xF309,
     0},
    {eTextEventTypeDorvGraphic,
     {0xFAA259D7, 0xC58F, 0x45EF, {0xB3, 0x4A, 0xB9, 0x49, 0x38, 0xF0, 0x41, 0x2C}},
     0xF310,
     0},
    {eTextEventTypeMOS,
     {0x7026D98B, 0x1002, 0x42A3, {0xBF, 0x25, 0x5C, 0x99, 0x68, 0xE8, 0xF3, 0x77}},
     0xF311,
     0},
    {eTextEventTypeExtMarker,
     {0xDBD18CA4, 0x55B8, 0x475B, {0x87, 0xF3, 0x7F, 0x15, 0x3D, 0x35, 0x81, 0x03}},
     0xF312,
     0xF312},
};

} // namespace

void CTextEvent::SplitDataString(const WCHAR* data, CArray<StringW, const WCHAR*>& fields) {
    // The StringW form of the splitter already drops an empty last piece and gives an
    // empty string no pieces, which is the data-string rule.
    ConvertDelimitedStringToArray(data ? data : u"", fields, WCHAR('\n'));
}

// The range check matters because the type is used directly as an index; callers must expect null
// for a type outside the table.
const sTextEventKind* CTextEvent::GetKind(eTextEventType type) {
    if (type < 0 || type >= kTextEventTypeCount)
        return nullptr;
    return &kKinds[type];
}

// The two sets overlap, so the caller must know which applies: 0xF303 is PowerPoint here but TR55
// in FindSingleColumnKind.
const sTextEventKind* CTextEvent::FindMultiColumnKind(WCHAR control) {
    for (const auto& kind : kKinds)
        if (kind.multiColumnControl == control)
            return &kind;
    return nullptr;
}

const sTextEventKind* CTextEvent::FindSingleColumnKind(WCHAR control) {
    // Several kinds store 0 for no control. Without this test a zero unit would match the first of
    // them, the CG entry.
    if (control == 0)
        return nullptr;
    for (const auto& kind : kKinds)
        if (kind.singleColumnControl == control)
            return &kind;
    return nullptr;
}
