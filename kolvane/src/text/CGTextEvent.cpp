/*
 * Stores a caption-generator event as a profile, a style, two times and a list of field values,
 * and leaves parsing, building and display to the CaptionEvent functions. A custom page has no
 * member of its own: it shares m_style with the style name, separated by a tab. Code that wants
 * the style alone must therefore go through GetStyleName, while GetData passes the combined text
 * so that the page is kept.
 */
#include "kolvane/CGTextEvent.h"

#include "text/CaptionEvent.h"
#include "KolvaneStrings.h"

IMPLEMENT_DYNAMIC(CCGTextEvent, CTextEvent)

CCGTextEvent::CCGTextEvent()
    : CTextEvent(CTextEvent::GetKind(eTextEventTypeCG)->classId, eTextEventTypeCG) {}

CCGTextEvent::~CCGTextEvent() = default;

void CCGTextEvent::InitNewEvent(const WCHAR* profile, const WCHAR* style) {
    m_profile = profile;
    m_style = style;
    m_at.Empty();
    m_for.Empty();
    m_fieldData.RemoveAll();
}

void CCGTextEvent::SetAtAndFor(const WCHAR* at, const WCHAR* forTime) {
    m_at = at;
    m_for = forTime;
}

void CCGTextEvent::GetAtAndFor(StringW& at, StringW& forTime) const {
    at = m_at;
    forTime = m_for;
}

StringW CCGTextEvent::GetStyleName() const {
    int tab = m_style.Find(u'\t');
    return tab < 0 ? m_style : m_style.Left(tab);
}

// Going through GetStyleName drops an earlier page, so pages replace each other and do not pile
// up: "Lower" plus "P2" is stored as "Lower", tab, "P2".
void CCGTextEvent::SetCustomPageName(const WCHAR* name) {
    m_style = GetStyleName() + u'\t' + StringW(name);
}

// Returns false and leaves name untouched when there is no tab. A tab with nothing after it still
// counts as a page, with an empty name.
bool CCGTextEvent::GetCustomPageName(StringW& name) const {
    int tab = m_style.Find(u'\t');
    if (tab < 0)
        return false;
    name = m_style.Mid(tab + 1);
    return true;
}

bool CCGTextEvent::GetCustomPageName(StringA& name) const {
    StringW page;
    if (!GetCustomPageName(page))
        return false;
    name = static_cast<const WCHAR*>(page);
    return true;
}

StringW CCGTextEvent::GetDataString(int index) const {
    return CaptionEvent::ValueAt(m_fieldData, index);
}

void CCGTextEvent::SetFieldDataArray(const CArray<StringW, const WCHAR*>& values) {
    m_fieldData.Copy(values);
}

StringW CCGTextEvent::GetFieldDataAsString() const {
    return CaptionEvent::ValuesAsString(m_fieldData);
}

void CCGTextEvent::SetData(const WCHAR* data) {
    // ParseData appends to the values, so the old ones must go first or they would stay in front
    // of the new ones.
    m_fieldData.RemoveAll();
    CaptionEvent::ParseData(data, {m_profile, m_style, m_at, m_for, m_fieldData}, true);
}

StringW CCGTextEvent::GetData() {
    return CaptionEvent::BuildData(m_profile, m_style, m_at, m_for, m_fieldData);
}

StringW CCGTextEvent::MakeEditorDisplayString() const {
    return CaptionEvent::DisplayString(m_fieldData, GetStyleName());
}

void CCGTextEvent::MakeVerboseEditorDisplayStringArray(CArray<StringW, const WCHAR*>& lines) const {
    StringW heading = m_profile + u" - " + GetStyleName();
    StringW page;
    if (GetCustomPageName(page))
        heading += u" - " + page;
    CaptionEvent::VerboseLines(lines, heading, m_fieldData, m_at, m_for);
}

StringW CCGTextEvent::GetTooltipString() const {
    StringW heading = m_profile + u"\\" + GetStyleName();
    StringW page;
    if (GetCustomPageName(page))
        heading += u" - " + page;
    return CaptionEvent::Tooltip(IDS_TEXTEVENT_CG, u"  ", heading, m_fieldData, m_at, m_for);
}

StringW CCGTextEvent::MakeExportServerString(int withAtAndFor) const {
    // A custom page goes after U+0002; a page of blanks alone is no page.
    StringW style = m_style;
    int tab = style.Find(u'\t');
    if (tab >= 0) {
        StringW page = style.Mid(tab + 1);
        // Only this copy is trimmed, for the test; a page that is exported keeps its trailing
        // blanks.
        page.TrimRight();
        if (page.IsEmpty())
            style = style.Left(tab);
        else
            style.SetAt(tab, WCHAR(0x0002));
    }
    return CaptionEvent::ExportServerString(WCHAR(0xF305), m_profile, style, m_fieldData, m_at,
                                            m_for, withAtAndFor);
}

// Unlike the server string, this form carries the style name only, without the custom page.
StringW CCGTextEvent::MakeGZXExportString() const {
    return CaptionEvent::GZXExportString(u"CG:", m_profile, GetStyleName(), m_fieldData);
}
