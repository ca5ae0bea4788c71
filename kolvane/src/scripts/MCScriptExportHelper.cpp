/*
 * Sends a row of multi-column items to an export filter as calls for style, characters and events.
 * Initialise supplies the filter and section, then ExportState sends a full set of styles and
 * ExportEntry sends the items, with style calls only where the flags change. The two share
 * m_lastExported, the flags the filter was last brought to, which is what the next item is
 * compared with. The first failed filter call stops the export and is returned.
 */
#include "kolvane/MCScriptExportHelper.h"

#include <memory>

#include "kolvane/ExportFilter.h"
#include "kolvane/MCSection.h"
#include "kolvane/MultiColumnText.h"
#include "kolvane/ScriptControlChars.h"
#include "scripts/ScriptEventCalls.h"
#include "tavrel/FontDescriptor.h"

IMPLEMENT_DYNCREATE(CMCScriptExportHelper, CObject)

namespace {

// The multi-column codes of embedded events.
constexpr WCHAR kFirstEventCode = 0xF303;
constexpr WCHAR kLastEventCode = 0xF312;

} // namespace

CMCScriptExportHelper::CMCScriptExportHelper()
    : m_filter(nullptr), m_presenters(nullptr), m_section(nullptr) {}

CMCScriptExportHelper::~CMCScriptExportHelper() = default;

// Must come before any export, since the filter is used without a null test. It does not reset
// m_lastExported, so flags from an earlier export remain until ExportState replaces them.
resultCode CMCScriptExportHelper::Initialise(CExportFilter* filter, CPresenterTable* presenters,
                                             CMCSection* section) {
    m_filter = filter;
    m_presenters = presenters;
    m_section = section;
    return resultCode();
}

// A locale entry outside the table sends 0, as a free entry does.
WORD CMCScriptExportHelper::LocaleOf(const __mc_item_flags& flags) const {
    const int index = flags.GetLocaleIndex();
    if (m_section == nullptr || index >= m_section->GetLocaleCount())
        return 0;
    return m_section->TranslateLocale(index);
}

// Sends each style whether or not it changed, which gives the filter a known start. A font index
// the section cannot resolve is an error here, while SendChanges falls back to font 0.
resultCode CMCScriptExportHelper::ExportState(const __mc_item_flags& flags) {
    resultCode result = m_filter->SetBold(flags.IsBold());
    if (result.Success())
        result = m_filter->SetUnderline(flags.IsUnderline());
    if (result.Success())
        result = m_filter->SetItalic(flags.IsItalic());
    if (result.Success())
        result = m_filter->SetInverse(flags.IsInverse());
    if (result.Success())
        result = m_filter->SetNotPrompted(flags.IsNotPrompted());
    if (result.Success())
        result = m_filter->SetNotCaptioned(flags.IsNotCaptioned());
    if (result.Success())
        result = m_filter->SetColour(flags.GetColour());
    if (result.Failed())
        return result;
    CFontDescriptor font;
    if (m_section == nullptr || !m_section->GetFontByIndex(flags.GetFontIndex(), font))
        return resultCode::MakeBugCheck(
            "CMCScriptExportHelper::ExportState - invalid font map entry", "MCScriptExportHelper",
            439, nullptr);
    result = m_filter->SetFontDescriptor(font);
    if (result.Success())
        result = m_filter->SetLocale(LocaleOf(flags));
    if (result.Failed())
        return result;
    // Recorded only after every call succeeded; after a failure the old flags stay on record.
    m_lastExported = flags;
    return resultCode();
}

// Sends only what differs from m_lastExported: a bold item after a plain one, alike otherwise,
// causes a single SetBold call. The caller records the new flags.
resultCode CMCScriptExportHelper::SendChanges(const __mc_item_flags& flags) {
    const __mc_item_flags& last = m_lastExported;
    resultCode result;
    if (flags.IsBold() != last.IsBold())
        result = m_filter->SetBold(flags.IsBold());
    if (result.Success() && flags.IsUnderline() != last.IsUnderline())
        result = m_filter->SetUnderline(flags.IsUnderline());
    if (result.Success() && flags.IsItalic() != last.IsItalic())
        result = m_filter->SetItalic(flags.IsItalic());
    if (result.Success() && flags.IsInverse() != last.IsInverse())
        result = m_filter->SetInverse(flags.IsInverse());
    if (result.Success() && flags.IsNotPrompted() != last.IsNotPrompted())
        result = m_filter->SetNotPrompted(flags.IsNotPrompted());
    if (result.Success() && flags.IsNotCaptioned() != last.IsNotCaptioned())
        result = m_filter->SetNotCaptioned(flags.IsNotCaptioned());
    if (result.Success() && flags.GetColour() != last.GetColour())
        result = m_filter->SetColour(flags.GetColour());
    if (result.Success() && flags.GetFontIndex() != last.GetFontIndex()) {
        CFontDescriptor font;
        // An unknown font index falls back to entry 0, and only when that is missing too, or there
        // is no section, does the export fail.
        if (m_section == nullptr || (!m_section->GetFontByIndex(flags.GetFontIndex(), font) &&
                                     !m_section->GetFontByIndex(0, font)))
            return resultCode::MakeBugCheck(
                "CMCScriptExportHelper::ExportEntry - invalid font map entry",
                "MCScriptExportHelper", 144, nullptr);
        result = m_filter->SetFontDescriptor(font);
    }
    if (result.Success() && flags.GetLocaleIndex() != last.GetLocaleIndex())
        result = m_filter->SetLocale(LocaleOf(flags));
    return result;
}

// Character items become a character, hard return or marker call, and other control characters are
// passed over. In a string item the first unit is the code and the rest its data.
resultCode CMCScriptExportHelper::SendItem(const CMCItem& item) {
    if (!item.IsString()) {
        const WCHAR c = item.GetChar();
        if (!scIsControl(c))
            return m_filter->WriteChar(c);
        if (c == SCCH_HARD_RETURN)
            return m_filter->WriteHardReturn();
        if (c == SCCH_MARKER)
            return m_filter->WriteMarker();
        return resultCode();
    }
    const WCHAR* text = item.GetString();
    const WCHAR code = text[0];
    if (code == SCCH_PRESENTER)
        return ExportPresenter(text + 1);
    // A code outside the event range is skipped without an error, so the rest of the row still
    // goes out.
    if (code < kFirstEventCode || code > kLastEventCode)
        return resultCode();
    // The event made from the data is owned here and freed on return, so the filter must not keep
    // a reference to it.
    std::unique_ptr<CTextEvent> event(CMultiColumnText::MakeTextEventFromData(text));
    if (event == nullptr)
        return resultCode();
    return SendTextEvent(*m_filter, *event);
}

resultCode CMCScriptExportHelper::ExportEntry(CArray<CMCItem, CMCItem&>& items, int first,
                                              int last) {
    const int count = static_cast<int>(items.GetSize());
    // An empty row still counts as a line and sends one hard return. A range that selects nothing
    // from a filled row sends nothing.
    if (count == 0)
        return m_filter->WriteHardReturn();
    // The end is exclusive and -1 means up to the end. With 10 items, first 2 and last -1 send
    // items 2 to 9, and last 15 is cut to 10.
    if (last == -1 || last > count)
        last = count;
    if (first < 0)
        first = 0;
    for (int i = first; i < last; ++i) {
        const CMCItem item = items[i];
        const __mc_item_flags flags = item.GetFlags();
        // Styles must go out before the item they apply to. Equal flags skip the step, so a run of
        // like characters costs one comparison each.
        if (flags != m_lastExported) {
            resultCode result = SendChanges(flags);
            if (result.Failed())
                return result;
            m_lastExported = flags;
        }
        resultCode result = SendItem(item);
        if (result.Failed())
            return result;
    }
    return resultCode();
}

resultCode CMCScriptExportHelper::ExportPresenter(const WCHAR* name) {
    resultCode result = m_filter->WritePresenterName(name);
    // Any success code from the filter is replaced by the default result; a failure is returned as
    // it came.
    return result.Success() ? resultCode() : result;
}
