/*
 * Replays script text, a formatting state or a presenter's formatting as a series of calls on an
 * export filter. Initialise has to supply the filter before anything is exported, since the export
 * methods use it without a check. ExportString drives the work element by element and hands
 * presenter groups to ExportPresenter. In all of them the first failed call ends the export and
 * its result goes back to the caller; calls already made are not undone.
 */
#include "kolvane/ScriptExportHelper.h"

#include "platform/Crt.h"
#include "kolvane/ExportFilter.h"
#include "kolvane/Presenter.h"
#include "kolvane/PresenterTable.h"
#include "kolvane/ScriptControlChars.h"
#include "kolvane/ScriptState.h"
#include "scripts/ScriptElementScanner.h"
#include "scripts/ScriptEventCalls.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/StringW.h"

IMPLEMENT_DYNCREATE(CScriptExportHelper, CObject)

namespace {

int On(DWORD flags, DWORD bit) {
    return (flags & bit) != 0 ? 1 : 0;
}

// The scanner needs a length and the text comes only with a closing 0. The pointer must not be
// null, which ExportString checks first.
int TextLength(const WCHAR* text) {
    int length = 0;
    while (text[length] != 0)
        ++length;
    return length;
}

} // namespace

CScriptExportHelper::CScriptExportHelper() : m_filter(nullptr), m_presenters(nullptr) {}

CScriptExportHelper::~CScriptExportHelper() = default;

// The presenter table may be null; ExportPresenter then writes the name and no formatting.
resultCode CScriptExportHelper::Initialise(CExportFilter* filter, CPresenterTable* presenters) {
    m_filter = filter;
    m_presenters = presenters;
    return resultCode();
}

resultCode CScriptExportHelper::ExportString(const WCHAR* text) {
    if (text == nullptr)
        return resultCode();
    CScriptElementScanner scan(text, TextLength(text), eScriptGroupEnd::NextControl);
    sScriptElement e;
    for (int pos = 0; scan.ElementAt(pos, e); pos = e.end) {
        // Made anew for each element, so a code that leads to no call leaves the default result
        // and the walk simply moves on.
        resultCode result;
        switch (e.kind) {
            case eScriptElementKind::Character:
                result = m_filter->WriteChar(e.code);
                break;
            case eScriptElementKind::FormatCode:
                SendScriptFormatCode(*m_filter, e.code, result);
                break;
            case eScriptElementKind::HardControl:
                if (e.code == SCCH_HARD_RETURN)
                    result = m_filter->WriteHardReturn();
                else if (e.code == SCCH_MARKER)
                    result = m_filter->WriteMarker();
                break;
            case eScriptElementKind::FormatGroup:
            case eScriptElementKind::EmbeddedObject: {
                // The copy ends the data where the group ends. The calls below take no length, and
                // in the original text the closer and later units would follow.
                const StringW data(text + e.dataStart, e.dataEnd - e.dataStart);
                if (e.code == SCCH_FONT)
                    result = m_filter->SetFontDescriptor(CFontDescriptor(data));
                else if (e.code == SCCH_LOCALE)
                    result = m_filter->SetLocale(static_cast<WORD>(_wtoi(data)));
                else if (e.code == SCCH_PRESENTER)
                    result = ExportPresenter(data);
                else if (e.kind == eScriptElementKind::EmbeddedObject)
                    SendSingleColumnEvent(*m_filter, e.code, data, result);
                break;
            }
        }
        if (result.Failed())
            return result;
    }
    return resultCode();
}

// Sends the off values as well as the on values, so the filter ends up in this state whatever was
// set before. For the colour, the mask removes the other flags before the shift turns the field
// into a number.
resultCode CScriptExportHelper::ExportState(const CScriptState& state) {
    const DWORD flags = state.GetFlags();
    resultCode result = m_filter->SetBold(On(flags, SCRIPT_STATE_BOLD));
    if (result.Success())
        result = m_filter->SetUnderline(On(flags, SCRIPT_STATE_UNDERLINE));
    if (result.Success())
        result = m_filter->SetItalic(On(flags, SCRIPT_STATE_ITALIC));
    if (result.Success())
        result = m_filter->SetInverse(On(flags, SCRIPT_STATE_INVERSE));
    if (result.Success())
        result = m_filter->SetNotPrompted(On(flags, SCRIPT_STATE_NOT_PROMPTED));
    if (result.Success())
        result = m_filter->SetNotCaptioned(On(flags, SCRIPT_STATE_NOT_CAPTIONED));
    if (result.Success())
        result = m_filter->SetColour(
            static_cast<int>((flags & SCRIPT_STATE_COLOUR_MASK) >> SCRIPT_STATE_COLOUR_SHIFT));
    if (result.Success())
        result = m_filter->SetFontDescriptor(state.GetFont());
    if (result.Success())
        result = m_filter->SetLocale(state.GetLocale());
    return result.Success() ? resultCode() : result;
}

resultCode CScriptExportHelper::ExportPresenter(const WCHAR* name) {
    resultCode result = m_filter->WritePresenterName(name);
    if (result.Failed())
        return result;
    // A name without a presenter is not an error: the name has been written and the export carries
    // on.
    const CPresenter* presenter =
        m_presenters != nullptr ? m_presenters->GetPresenter(name, 1) : nullptr;
    if (presenter == nullptr)
        return resultCode();
    const DWORD locks = m_presenters->GetLocks().m_bits;
    const CPresLockableData& data = presenter->GetLockableData();
    const DWORD bits = data.m_attributes;
    // Only locked attributes are sent, and a locked one is sent even when it is off, so it
    // overrides the text's formatting; the rest stay as the text left them. If bold is not locked,
    // result still holds the success of the name call, which lets the following checks proceed.
    if ((locks & presLockBold) != 0)
        result = m_filter->SetBold(On(bits, presAttrBold));
    if (result.Success() && (locks & presLockUnderline) != 0)
        result = m_filter->SetUnderline(On(bits, presAttrUnderline));
    if (result.Success() && (locks & presLockItalic) != 0)
        result = m_filter->SetItalic(On(bits, presAttrItalic));
    if (result.Success() && (locks & presLockInverse) != 0)
        result = m_filter->SetInverse(On(bits, presAttrInverse));
    if (result.Success() && (locks & presLockColour) != 0)
        result = m_filter->SetColour(
            static_cast<int>((bits & presAttrColourMask) >> presAttrColourShift));
    if (result.Success() && (locks & presLockFont) != 0)
        result = m_filter->SetFontDescriptor(data.m_font);
    return result.Success() ? resultCode() : result;
}
