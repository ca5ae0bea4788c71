#pragma once

// CScriptExportHelper: writes single-column script text to an export filter. Every plain
// character becomes WriteChar and every control character the call that carries its
// meaning. The caller runs the frame of the export (Prepare, fields, BeginText, EndText,
// Complete) and uses the helper for the text in between. Every operation stops at the
// first filter call that fails (neither 0 nor 159) and returns that call's result.

#include "platform/Object.h"
#include "platform/Types.h"
#include "kolvane/Export.h"
#include "kolvane/ResultCode.h"

class CExportFilter;
class CPresenterTable;
class CScriptState;

class KOLVANE_API CScriptExportHelper : public CObject {
    DECLARE_DYNCREATE(CScriptExportHelper)
public:
    CScriptExportHelper();
    ~CScriptExportHelper() override;

    // Neither is owned; the table may be null (no presenter attributes are sent).
    resultCode Initialise(CExportFilter* filter, CPresenterTable* presenters);
    // One text. A group's data ends at the next control character of any kind (or the end
    // of the text) and the walk goes on after that character.
    resultCode ExportString(const WCHAR* text);
    // The whole attribute state: bold, underline, italic, inverse, not prompted, not
    // captioned, colour, font and locale, in that order. The selection is not sent.
    resultCode ExportState(const CScriptState& state);
    // The name, then the attributes of the table's presenter (or its default) that the
    // table's locks govern: bold, underline, italic, inverse, colour and font, in that order.
    resultCode ExportPresenter(const WCHAR* name);

private:
    CExportFilter* m_filter;
    CPresenterTable* m_presenters;
};
