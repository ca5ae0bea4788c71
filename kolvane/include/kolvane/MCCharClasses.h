#pragma once

// Character classes of the item codes of multi-column text. Each is a membership test in a
// fixed list that ends with U+0000, which matches too; the two break-allowing tests also
// accept U+4E00-U+9F00. The multi-column wrapping relies on the lists as they stand:
// U+F303 and U+F304 force no break after them, U+F303 forces one before it while U+F304
// does not, and U+F312 forces neither.

#include "platform/Types.h"
#include "kolvane/Export.h"

KOLVANE_API int mcchForceBreakBefore(WCHAR ch);
KOLVANE_API int mcchForceBreakAfter(WCHAR ch);
KOLVANE_API int mcchAllowBreakBefore(WCHAR ch);
KOLVANE_API int mcchAllowBreakAfter(WCHAR ch);
KOLVANE_API int mcchPreventDeleteByKey(WCHAR ch);
KOLVANE_API int mcchConfirmDeleteByKey(WCHAR ch);
KOLVANE_API int mcchDeleteNeedsSpecialHandling(WCHAR ch);
KOLVANE_API int mcchAllowedInScriptColumn(WCHAR ch);
KOLVANE_API int mcchAllowedInOtherColumns(WCHAR ch);
KOLVANE_API int mcchForPromptBecomesSpace(WCHAR ch);
KOLVANE_API int mcchForPromptIsDeleted(WCHAR ch);
KOLVANE_API int mcchAltersState(WCHAR ch);
KOLVANE_API int mcchIsAutomationControl(WCHAR ch);
// U+FFFF (and U+0000): the items whose extra word travels in streams.
KOLVANE_API int mcchExtraDataRequired(WCHAR ch);
