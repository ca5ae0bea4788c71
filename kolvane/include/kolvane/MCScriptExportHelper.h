#pragma once

// CMCScriptExportHelper: writes the items of multi-column entries to an export filter.
// It remembers the attributes the filter was last brought to and sends only the changes
// before each item. Call ExportState before the first ExportEntry of an export, so that
// entries are compared with a state the filter really has (until then the last exported
// flags are 0). Every operation stops at the first filter call that fails (neither 0 nor
// 159) and returns that call's result.

#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Types.h"
#include "kolvane/Export.h"
#include "kolvane/MCItem.h"
#include "kolvane/ResultCode.h"

class CExportFilter;
class CMCSection;
class CPresenterTable;

class KOLVANE_API CMCScriptExportHelper : public CObject {
    DECLARE_DYNCREATE(CMCScriptExportHelper)
public:
    CMCScriptExportHelper();
    ~CMCScriptExportHelper() override;

    // None is owned. The section's locale and font tables interpret the item flags.
    resultCode Initialise(CExportFilter* filter, CPresenterTable* presenters, CMCSection* section);
    // The whole state: bold, underline, italic, inverse, not prompted, not captioned,
    // colour, font and locale, in that order; on success it becomes the last exported
    // state. A font entry missing from the section's table is a bug check.
    resultCode ExportState(const __mc_item_flags& flags);
    // Items first to last - 1, each after the attributes that changed since the last
    // exported state. last = -1, or beyond the count, means the count; a negative first
    // means 0. An empty array sends one hard return.
    resultCode ExportEntry(CArray<CMCItem, CMCItem&>& items, int first, int last);
    // The name only: the presenter's attributes are already in the item flags.
    resultCode ExportPresenter(const WCHAR* name);

    // The state the filter was last brought to.
    __mc_item_flags GetLastExportedFlags() const { return m_lastExported; }

private:
    resultCode SendChanges(const __mc_item_flags& flags);
    resultCode SendItem(const CMCItem& item);
    WORD LocaleOf(const __mc_item_flags& flags) const;

    CExportFilter* m_filter;
    CPresenterTable* m_presenters;
    CMCSection* m_section;
    __mc_item_flags m_lastExported;
};
