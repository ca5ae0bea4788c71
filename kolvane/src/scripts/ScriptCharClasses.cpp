/*
 * Classifies single script characters against fixed lists and uses those tests to answer questions
 * about whole strings: where a line may or must break, whether a string has content and where its
 * outermost positions lie. The string functions walk by element through CScriptElementScanner, so
 * a group counts as one step and its data is not tested as text. The start and end queries first
 * move past formatting with the two skip functions, then judge the unit they land on. Nothing is
 * kept between calls.
 */
#include "kolvane/ScriptCharClasses.h"

#include "KolvaneStrings.h"
#include "platform/MessageBox.h"
#include "scripts/CharList.h"
#include "scripts/ScriptElementScanner.h"
#include "tavrel/ResourceStrings.h"

namespace {

constexpr WCHAR kAutomationControls[] = {0xF302, 0xF303, 0};
constexpr WCHAR kForceBreakBefore[] = {0xF101, 0xF300, 0};
constexpr WCHAR kForceBreakAfter[] = {0xF100, 0xF300, 0xF103, 0};
constexpr WCHAR kAllowBreakBefore[] = {0xF101, 0xF300, 0xF103, 0xF303, 0xF302, 0xF312, 0};
// Among the Unicode spaces and hyphens listed, U+2007, U+00A0 and U+2011 are absent because
// Unicode defines them as non-breaking; adding them would let a line split there.
constexpr WCHAR kAllowBreakAfter[] = {
    0xF100, 0xF300, 0xF103, 0xF303, 0xF302, 0xF312, 0xF102, 0x0020, 0x2000, 0x2001, 0x2002, 0x2003,
    0x2004, 0x2005, 0x2006, 0x2008, 0x2009, 0x200A, 0x200B, 0x3000, 0x002D, 0x2010, 0};
constexpr WCHAR kDeleteSpecial[] = {0xF102, 0xF312, 0};
constexpr WCHAR kNeverDeleteByKey[] = {0xF103, 0};
constexpr WCHAR kDeleteByKeyAfterAsking[] = {0xF300, 0};

// The layout asks these of every unit of a line.
constexpr CCharBits kAllowBreakBeforeBits(kAllowBreakBefore);
constexpr CCharBits kAllowBreakAfterBits(kAllowBreakAfter);

inline int AllowBreakBefore(WCHAR ch) {
    return kAllowBreakBeforeBits.Has(ch);
}
inline int AllowBreakAfter(WCHAR ch) {
    return kAllowBreakAfterBits.Has(ch);
}

// Group data ends at the next control character, except where a caller says otherwise.
CScriptElementScanner Scan(const StringW& s) {
    return CScriptElementScanner(s, eScriptGroupEnd::NextControl);
}

} // namespace

int chIsAutomationControl(WCHAR ch) {
    return InCharList(kAutomationControls, ch);
}
int chForceBreakBefore(WCHAR ch) {
    return InCharList(kForceBreakBefore, ch);
}
int chForceBreakAfter(WCHAR ch) {
    return InCharList(kForceBreakAfter, ch);
}
int chAllowBreakBefore(WCHAR ch) {
    return AllowBreakBefore(ch);
}
int chAllowBreakAfter(WCHAR ch) {
    return AllowBreakAfter(ch);
}
int chDeleteRequiresSpecialHandling(WCHAR ch) {
    return InCharList(kDeleteSpecial, ch);
}

// Nonzero means the deletion must not happen. A character of the asking list is refused only if
// ask is set and the user answers No; with ask 0 it is let through without a message box.
int chPreventDeleteByKey(CWnd* parent, WCHAR ch, int ask) {
    if (InCharList(kNeverDeleteByKey, ch))
        return 1;
    if (InCharList(kDeleteByKeyAfterAsking, ch) && ask)
        return StockMessageBox(parent, IDS_SCRIPT_CONFIRM_DELETE, MB_YESNO) == IDNO;
    return 0;
}

void chSkipRightPastFormat(const StringW& s, int& pos) {
    const CScriptElementScanner scan = Scan(s);
    // ElementAt refuses a position outside the text, so without the clamp an out-of-range pos
    // would come back unchanged instead of as 0 or the length.
    if (pos < 0)
        pos = 0;
    if (pos > scan.GetLength())
        pos = scan.GetLength();
    sScriptElement e;
    while (scan.ElementAt(pos, e) && e.IsFormatting())
        pos = e.end;
}

void chSkipLeftPastFormat(const StringW& s, int& pos) {
    const CScriptElementScanner scan = Scan(s);
    if (pos < 0)
        pos = 0;
    if (pos > scan.GetLength())
        pos = scan.GetLength();
    sScriptElement e;
    while (scan.ElementBefore(pos, e) && e.IsFormatting())
        pos = e.start;
}

int chGetFirstLegalPos(const StringW& s) {
    int pos = 0;
    chSkipRightPastFormat(s, pos);
    return pos;
}

// A trailing forced break is left out, even with formatting behind it: 'A', 0xF100, 0xF001 has
// length 3, the skip stops at 2, and the result is 1. Without such a break the full length is
// returned, trailing formatting included. For a group the unit tested is its closer, but the
// position returned is its opener's.
int chGetLastLegalPos(const StringW& s) {
    const CScriptElementScanner scan = Scan(s);
    int pos = scan.GetLength();
    chSkipLeftPastFormat(s, pos);
    sScriptElement e;
    if (scan.ElementBefore(pos, e) && scIsControl(scan.At(pos - 1)) &&
        chForceBreakAfter(scan.At(pos - 1)))
        return e.start;
    return scan.GetLength();
}

int chHardStartString(const StringW& s) {
    int pos = 0;
    chSkipRightPastFormat(s, pos);
    if (pos >= s.GetLength())
        return 0;
    return chForceBreakBefore(s.GetAt(pos));
}

int chHardEndString(const StringW& s) {
    int pos = s.GetLength();
    chSkipLeftPastFormat(s, pos);
    if (pos <= 0 || !scIsControl(s.GetAt(pos - 1)))
        return 0;
    return chForceBreakAfter(s.GetAt(pos - 1));
}

int chFindHardChar(const StringW& s, int atStart, int from) {
    const CScriptElementScanner scan(s, eScriptGroupEnd::SameCode);
    sScriptElement e;
    // The walk starts at 0 even when from is larger, because starting inside a group would read
    // its data and closer as elements of their own.
    for (int pos = 0; scan.ElementAt(pos, e); pos = e.end) {
        if (e.start < from)
            continue;
        if (atStart ? chForceBreakBefore(e.code) : chForceBreakAfter(e.code))
            return e.start;
    }
    return -1;
}

int chStringHasRealData(const StringW& s) {
    const CScriptElementScanner scan = Scan(s);
    sScriptElement e;
    for (int pos = 0; scan.ElementAt(pos, e); pos = e.end) {
        if (e.OccupiesPosition())
            return 1;
    }
    return 0;
}

int chGetDataCharCount(const StringW& s) {
    const CScriptElementScanner scan = Scan(s);
    int count = 0;
    sScriptElement e;
    // Hard controls count as well as characters, and an embedded object counts once however long
    // its data is.
    for (int pos = 0; scan.ElementAt(pos, e); pos = e.end)
        count += e.OccupiesPosition() ? 1 : 0;
    return count;
}

int chFindLastWrapPos(const StringW& s) {
    const CScriptElementScanner scan = Scan(s);
    const int length = scan.GetLength();
    int best = -1;
    sScriptElement e;
    for (int pos = 0; scan.ElementAt(pos, e); pos = e.end) {
        if (e.IsFormatting())
            continue;
        // The last unit of the element: the closer of an embedded object.
        const int last = e.end - 1;
        if (e.kind != eScriptElementKind::Character && AllowBreakBefore(e.code))
            best = e.start;
        // A break after the very last unit would leave nothing for the next line, so it is not
        // taken. In "AB CD" the space at 2 gives 3; in "AB " it gives nothing.
        if (AllowBreakAfter(e.code) && last < length - 1)
            best = last + 1;
    }
    // A best of 0 is also turned down, since it would leave the line empty. "ABCD" then yields 3,
    // the start of its last element, and text of pure formatting yields -1.
    if (best > 0)
        return best;
    // No opportunity: the line gives up its last visible element.
    int pos = length;
    chSkipLeftPastFormat(s, pos);
    return scan.ElementBefore(pos, e) ? e.start : -1;
}

int chFindFirstWrapPos(const StringW& s) {
    return chFindFirstWrapPos(static_cast<const WCHAR*>(s), s.GetLength());
}

int chFindFirstWrapPos(const WCHAR* text, int length) {
    const CScriptElementScanner scan(text, length, eScriptGroupEnd::NextControl);
    // A break before a control counts only once an earlier hard control has been passed, so a line
    // can begin with one: in 0xF101, 'B', 0xF101 the first only sets the flag and the second
    // returns 2. Embedded objects obey the flag but do not set it.
    bool hardControlSeen = false;
    sScriptElement e;
    for (int pos = 0; pos < scan.GetLength();) {
        // Characters are elements of one unit each: read straight.
        const WCHAR c = text[pos];
        if (CScriptElementScanner::KindOf(c) == eScriptElementKind::Character) {
            ++pos;
            if (AllowBreakAfter(c))
                return pos;
            continue;
        }
        scan.ElementAt(pos, e);
        pos = e.end;
        switch (e.kind) {
            case eScriptElementKind::HardControl:
                if (AllowBreakBefore(e.code) && hardControlSeen)
                    return e.start;
                hardControlSeen = true;
                if (AllowBreakAfter(e.code))
                    return e.end;
                break;
            case eScriptElementKind::EmbeddedObject:
                if (AllowBreakBefore(e.code) && hardControlSeen)
                    return e.start;
                if (AllowBreakAfter(e.code))
                    return e.end;
                break;
            default:
                break;
        }
    }
    return scan.GetLength();
}
