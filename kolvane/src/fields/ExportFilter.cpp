/*
 * Drives an export filter through a fixed sequence: Prepare, the fields, the text, then Complete.
 * The field store and the text object write themselves through the filter between the matching
 * Begin and End calls. The first step that fails ends the run with its result, and the steps after
 * it, Complete included, are not called.
 */
#include "kolvane/ExportFilter.h"

#include "kolvane/FieldStore.h"
#include "kolvane/TextObject.h"

IMPLEMENT_DYNAMIC(CExportFilter, CObject)

namespace {

constexpr int kItemIsBreakField = 90;
constexpr int kFullScale = 100;

} // namespace

resultCode CExportFilter::DoStandardExport(const CFieldStore& fields, CTextObject* text,
                                           CProgressSink* progress, int flag) {
    // The text is exported in the middle of the run; without one there is nothing to
    // export, and nothing has been started yet.
    if (!text)
        return resultCode::MakeBugCheck("CExportFilter::DoStandardExport()",
                                        "Kolvane\\ExportFilter", __LINE__, u"no text");
    resultCode result = Prepare(progress, 1);
    if (result.Failed())
        return result;
    if (result = BeginFields(); result.Failed())
        return result;
    // Stays 0 when the store lacks the field, since GetValue then leaves it alone.
    int isBreak = 0;
    fields.GetValue(kItemIsBreakField, isBreak);
    if (result = SetItemBreakState(isBreak); result.Failed())
        return result;
    if (result = fields.ExportToFilter(this); result.Failed())
        return result;
    if (result = EndFields(); result.Failed())
        return result;
    // A nonzero flag exports at 100 and ignores the text's own scale factor.
    const int scale = flag ? kFullScale : text->GetExportFontScaleFactor();
    if (result = BeginText(scale, text->GetDefaultLocale()); result.Failed())
        return result;
    if (result = text->ExportToFilter(this, fields, progress); result.Failed())
        return result;
    if (result = EndText(); result.Failed())
        return result;
    if (result = Complete(); result.Failed())
        return result;
    return resultCode();
}
