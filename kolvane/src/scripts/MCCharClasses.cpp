/*
 * Answers yes-or-no questions about single characters for multi-column text: where a line may or
 * must break, what deleting needs, which column takes a code. Each question has its own
 * zero-terminated list, and most functions look the character up there with InCharList. The two
 * allow-break questions use bit tables built from their lists instead. Nothing here changes at run
 * time, so the functions can be called in any order.
 */
#include "kolvane/MCCharClasses.h"

#include "scripts/CharList.h"

namespace {

constexpr WCHAR kForceBreakBefore[] = {0xF101, 0xF300, 0xF302, 0xF320, 0xF305, 0xF306, 0xF307,
                                       0xF308, 0xF322, 0xF303, 0xF309, 0xF310, 0xF311, 0};
// Differs from kForceBreakBefore in three codes: 0xF100 is only here, 0xF101 and 0xF303 only
// there. Each forced code is also in the matching allow list, which a new entry should keep up.
constexpr WCHAR kForceBreakAfter[] = {0xF100, 0xF300, 0xF302, 0xF320, 0xF305, 0xF306, 0xF307,
                                      0xF308, 0xF322, 0xF309, 0xF310, 0xF311, 0};
constexpr WCHAR kAllowBreakBefore[] = {0xF101, 0xF300, 0xF302, 0xF303, 0xF304, 0xF320,
                                       0xF305, 0xF306, 0xF307, 0xF308, 0xF322, 0xF309,
                                       0xF310, 0xF311, 0xF312, 0};
// Among the spaces, 0x2007 is left out between 0x2006 and 0x2008, because Unicode defines it as
// non-breaking.
constexpr WCHAR kAllowBreakAfter[] = {
    0x0020, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2008, 0x2009, 0x200A, 0x200B,
    0x3000, 0x09FF, 0x002D, 0x2010, 0xF100, 0xF300, 0xF102, 0xF302, 0xF303, 0xF304, 0xF320, 0xF305,
    0xF306, 0xF307, 0xF308, 0xF322, 0xF103, 0xF104, 0xF309, 0xF310, 0xF311, 0xF312, 0};
constexpr WCHAR kPreventDeleteByKey[] = {0};
constexpr WCHAR kConfirmDeleteByKey[] = {0xF101, 0xF300, 0xF102, 0xF302, 0xF303, 0xF304,
                                         0xF320, 0xF305, 0xF306, 0xF307, 0xF308, 0xF322,
                                         0xF309, 0xF310, 0xF311, 0};
// Both codes are in kConfirmDeleteByKey as well.
constexpr WCHAR kDeleteNeedsSpecialHandling[] = {0xF102, 0xF310, 0};
constexpr WCHAR kAllowedInScriptColumn[] = {0xF300, 0xF100, 0xF102, 0xF101, 0xF322, 0xF103,
                                            0xF104, 0xF105, 0xF106, 0xF309, 0};
// Only 0xF100 and 0xF322 are allowed in both kinds of column.
constexpr WCHAR kAllowedInOtherColumns[] = {0xF100, 0xF303, 0xF304, 0xF320, 0xF305, 0xF306,
                                            0xF307, 0xF308, 0xF322, 0xF310, 0xF311, 0};
constexpr WCHAR kForPromptBecomesSpace[] = {0xF102, 0};
constexpr WCHAR kForPromptIsDeleted[] = {0};
constexpr WCHAR kAltersState[] = {0xF300, 0};
// The codes are hexadecimal, so 0xF30A to 0xF30F lie between 0xF309 and 0xF310 and are not listed;
// a plain range test would take them in.
constexpr WCHAR kAutomationControls[] = {0xF303, 0xF304, 0xF305, 0xF306, 0xF307,
                                         0xF308, 0xF309, 0xF310, 0xF311, 0};
// CMCItem stores its extra word only for these codes, so a change here changes the stream layout
// of the items concerned.
constexpr WCHAR kExtraDataRequired[] = {0xFFFF, 0};

// Ideographs from U+4E00 to U+9F00 may break anywhere.
constexpr WCHAR kFirstBreakableIdeograph = 0x4E00;
constexpr WCHAR kLastBreakableIdeograph = 0x9F00;
// Asked of every unit a column takes.
constexpr CCharBits kAllowBreakBeforeBits(kAllowBreakBefore, kFirstBreakableIdeograph,
                                          kLastBreakableIdeograph);
// Being constexpr, the tables are built at compile time and cost no set-up at start.
constexpr CCharBits kAllowBreakAfterBits(kAllowBreakAfter, kFirstBreakableIdeograph,
                                         kLastBreakableIdeograph);

} // namespace

int mcchForceBreakBefore(WCHAR ch) {
    return InCharList(kForceBreakBefore, ch);
}
int mcchForceBreakAfter(WCHAR ch) {
    return InCharList(kForceBreakAfter, ch);
}
int mcchAllowBreakBefore(WCHAR ch) {
    return kAllowBreakBeforeBits.Has(ch);
}
int mcchAllowBreakAfter(WCHAR ch) {
    return kAllowBreakAfterBits.Has(ch);
}
int mcchPreventDeleteByKey(WCHAR ch) {
    return InCharList(kPreventDeleteByKey, ch);
}
int mcchConfirmDeleteByKey(WCHAR ch) {
    return InCharList(kConfirmDeleteByKey, ch);
}
int mcchDeleteNeedsSpecialHandling(WCHAR ch) {
    return InCharList(kDeleteNeedsSpecialHandling, ch);
}
int mcchAllowedInScriptColumn(WCHAR ch) {
    return InCharList(kAllowedInScriptColumn, ch);
}
int mcchAllowedInOtherColumns(WCHAR ch) {
    return InCharList(kAllowedInOtherColumns, ch);
}
int mcchForPromptBecomesSpace(WCHAR ch) {
    return InCharList(kForPromptBecomesSpace, ch);
}
int mcchForPromptIsDeleted(WCHAR ch) {
    return InCharList(kForPromptIsDeleted, ch);
}
int mcchAltersState(WCHAR ch) {
    return InCharList(kAltersState, ch);
}
int mcchIsAutomationControl(WCHAR ch) {
    return InCharList(kAutomationControls, ch);
}
int mcchExtraDataRequired(WCHAR ch) {
    return InCharList(kExtraDataRequired, ch);
}
