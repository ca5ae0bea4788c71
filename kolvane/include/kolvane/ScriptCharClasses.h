#pragma once

// Character classes and scanners of single-column script text (the vocabulary is in
// ScriptControlChars.h). The predicates are membership tests in fixed lists; every list
// ends with U+0000, which matches too. All functions are stateless and may be called
// from any thread, except chPreventDeleteByKey, which may ask the user.

#include "platform/Types.h"
#include "kolvane/Export.h"
#include "tavrel/StringW.h"

class CWnd;

// U+F302, U+F303.
KOLVANE_API int chIsAutomationControl(WCHAR ch);
// U+F101, U+F300.
KOLVANE_API int chForceBreakBefore(WCHAR ch);
// U+F100, U+F300, U+F103.
KOLVANE_API int chForceBreakAfter(WCHAR ch);
// U+F101, U+F300, U+F103, U+F303, U+F302, U+F312.
KOLVANE_API int chAllowBreakBefore(WCHAR ch);
// The hard ends and events, the shot lock, and the blanks and hyphens after which a line
// may break (U+2007, the figure space, is not one).
KOLVANE_API int chAllowBreakAfter(WCHAR ch);
// U+F102, U+F312.
KOLVANE_API int chDeleteRequiresSpecialHandling(WCHAR ch);
// True for the file end marker (and U+0000); for a presenter name, true when ask is
// non-zero and the user answers No to string 5259 (Yes/No box over parent); else false.
KOLVANE_API int chPreventDeleteByKey(CWnd* parent, WCHAR ch, int ask);

// Moves pos forward over format codes and whole U+F2xx groups; stops at the end, at an
// ordinary character, a hard control or an embedded object. pos is first kept inside
// [0, length].
KOLVANE_API void chSkipRightPastFormat(const StringW& s, int& pos);
// The mirror image: moves pos back over format codes and whole U+F2xx groups (a U+F2xx
// unit without an opener before it steps back one unit).
KOLVANE_API void chSkipLeftPastFormat(const StringW& s, int& pos);
// The first position a caret may take.
KOLVANE_API int chGetFirstLegalPos(const StringW& s);
// The position of a trailing element that forces a break after it (formatting after it
// ignored), else the length.
KOLVANE_API int chGetLastLegalPos(const StringW& s);
// Whether the first element after leading formatting forces a break before it.
KOLVANE_API int chHardStartString(const StringW& s);
// Whether the last control before trailing formatting forces a break after it.
KOLVANE_API int chHardEndString(const StringW& s);
// Index of the first element at or after from that forces a break before it (atStart
// non-zero) or after it (zero); -1 when none. Group data runs to the next unit equal to
// the opener and is never tested.
KOLVANE_API int chFindHardChar(const StringW& s, int atStart, int from);
// Whether the text holds an ordinary character, a hard control or an embedded object.
KOLVANE_API int chStringHasRealData(const StringW& s);
// Positions the text occupies: characters, hard controls and embedded objects count 1.
KOLVANE_API int chGetDataCharCount(const StringW& s);
// Where a too-long line may be cut: the last break opportunity after index 0, else the
// index of the last visible element; -1 for text of formatting only.
KOLVANE_API int chFindLastWrapPos(const StringW& s);
// Where the first breakable chunk of a line ends (the length when it never does).
KOLVANE_API int chFindFirstWrapPos(const StringW& s);
// The same over length units of text (null, or a length of 0 or less, is empty).
KOLVANE_API int chFindFirstWrapPos(const WCHAR* text, int length);
