#pragma once

// The readable form of script text, for showing and typing the raw content of a line:
// U+0020-U+007E stand for themselves ("<" is written "<<", and "[" is written "[[" when
// names are used), the twenty named codes are written "[Bold on]" and the like when names
// are used, and every other unit is written "<" four upper-case hex digits ">". Names are
// read back without regard to (ASCII) case.

#include "platform/CString.h"
#include "platform/Types.h"
#include "kolvane/Export.h"
#include "tavrel/StringW.h"

// Empties result, then appends source in the readable form.
KOLVANE_API void ConvertWideStringToUserWideString(const StringW& source, StringW& result,
                                                   int useNames);
// Empties result and reads the readable form back, to the end of source. 1 when an escape
// was malformed (it is dropped), else 0; an escape left open at the end is dropped
// silently.
KOLVANE_API int ConvertUserWideStringToWideString(const StringW& source, StringW& result,
                                                  int useNames);
// Empties result, then appends "%04X " for each unit.
KOLVANE_API void ConvertWideStringToHexString(const StringW& source, CString& result);
