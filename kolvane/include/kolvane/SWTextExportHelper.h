#pragma once

// CSWTextExportHelper: turns the formatting bits of wire-text characters into an export
// filter's state calls, sending a state only when it changes. Call ExportState before
// the paragraph operations: they compare against the state it sent. Every operation
// returns at the first filter call that fails, with that call's result.

#include "platform/Object.h"
#include "kolvane/ResultCode.h"
#include "kolvane/StandardWireText.h"

class CExportFilter;

class KOLVANE_API CSWTextExportHelper : public CObject {
    DECLARE_DYNAMIC(CSWTextExportHelper)
public:
    CSWTextExportHelper();
    ~CSWTextExportHelper() override;

    // Neither is owned.
    resultCode Initialise(CExportFilter* filter, CStandardWireText* text);
    // Bold, underline, italic, inverse and colour, all of them.
    resultCode ExportState(const _swtChar& state);
    // The characters first to last that exist, and a hard return when last is the
    // paragraph's final index.
    resultCode ExportParaData(CSWTParagraph* paragraph, int first, int last);
    // The selected characters, and a hard return when the last one is among them (or the
    // paragraph is empty). The drawing object is not consulted.
    resultCode ExportParaSelData(CSWTParagraph* paragraph, CStandardWireTextDraw* draw);

private:
    resultCode ExportChar(_swtChar c);

    CExportFilter* m_filter;
    CStandardWireText* m_text;
    _swtChar m_currentState;
};
