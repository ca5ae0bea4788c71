/*
 * Turns an import into one plain-text object, while the fields that come with it go straight to a
 * field store. Initialise supplies the store; field calls write through to it at once and don't
 * depend on any text being open. For the text, BeginText makes an empty result object, the
 * character calls gather into a string beside it, and EndText copies that string in, so the result
 * has no content until EndText has run. DetachResult then hands the object over. Formatting,
 * events and columns are accepted with success and leave nothing in the text.
 */
#include "kolvane/ImpTarget_AssignmentText.h"

#include "kolvane/AssignmentText.h"
#include "kolvane/FieldStore.h"

IMPLEMENT_DYNCREATE(CImpTarget_AssignmentText, CImportTarget)

CImpTarget_AssignmentText::CImpTarget_AssignmentText() : m_fields(nullptr), m_text(nullptr) {}

// Frees a text that was never detached; after DetachResult the pointer is null and the delete does
// nothing. The field store is not deleted, as it belongs to whoever passed it in.
CImpTarget_AssignmentText::~CImpTarget_AssignmentText() {
    delete m_text;
}

// Keeps the pointer only, so the store must outlive the last field call. Null is allowed: field
// calls then drop their values and still report success.
resultCode CImpTarget_AssignmentText::Initialise(CFieldStore* fields) {
    m_fields = fields;
    return resultCode(rcSuccess);
}

resultCode CImpTarget_AssignmentText::Prepare(CProgressSink*, int) {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_AssignmentText::Complete() {
    return resultCode(rcSuccess);
}

// Ownership passes to the caller. Clearing the member keeps the destructor and the next BeginText
// from deleting an object the caller now holds. Returns null before the first BeginText and on a
// second call in a row.
CTextObject* CImpTarget_AssignmentText::DetachResult() {
    CAssignmentText* text = m_text;
    m_text = nullptr;
    return text;
}

resultCode CImpTarget_AssignmentText::BeginFields() {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_AssignmentText::EndFields() {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_AssignmentText::SetItemBreakState(int) {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_AssignmentText::WriteField(int id, const GUID& value) {
    if (m_fields != nullptr)
        m_fields->SetValue(id, value);
    return resultCode(rcSuccess);
}

resultCode CImpTarget_AssignmentText::WriteField(int id, unsigned char* data, DWORD count) {
    if (m_fields != nullptr)
        m_fields->SetValue(id, static_cast<const void*>(data), count);
    return resultCode(rcSuccess);
}

resultCode CImpTarget_AssignmentText::WriteField(int id, const CTimecode& value) {
    if (m_fields != nullptr)
        m_fields->SetValue(id, value);
    return resultCode(rcSuccess);
}

resultCode CImpTarget_AssignmentText::WriteField(int id, const WCHAR* value) {
    if (m_fields != nullptr)
        m_fields->SetValue(id, value);
    return resultCode(rcSuccess);
}

resultCode CImpTarget_AssignmentText::WriteField(int id, int value) {
    if (m_fields != nullptr)
        m_fields->SetValue(id, value);
    return resultCode(rcSuccess);
}

resultCode CImpTarget_AssignmentText::DeleteField(int id) {
    if (m_fields != nullptr)
        m_fields->DeleteValue(id);
    return resultCode(rcSuccess);
}

resultCode CImpTarget_AssignmentText::BeginText(int, WORD) {
    // A second text replaces one nobody took.
    delete m_text;
    m_text = new CAssignmentText;
    // EndText leaves the string filled, so without this a second text would start with the
    // characters of the first.
    m_collected.Empty();
    return resultCode(rcSuccess);
}

// Does nothing once the text has been detached, so it must come before DetachResult or the
// collected characters never reach the result.
resultCode CImpTarget_AssignmentText::EndText() {
    if (m_text != nullptr)
        m_text->SetData(m_collected);
    return resultCode(rcSuccess);
}

resultCode CImpTarget_AssignmentText::SetBold(int) {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_AssignmentText::SetUnderline(int) {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_AssignmentText::SetItalic(int) {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_AssignmentText::SetInverse(int) {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_AssignmentText::SetNotPrompted(int) {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_AssignmentText::SetNotCaptioned(int) {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_AssignmentText::SetLocale(WORD) {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_AssignmentText::SetFontDescriptor(const CFontDescriptor&) {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_AssignmentText::SetColour(int) {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_AssignmentText::SetBGColour(int) {
    return resultCode(rcSuccess);
}

// A carriage return becomes a full line end: A, 13, B is collected as four units, A, CR, LF, B.
// Any other character is appended unchanged.
resultCode CImpTarget_AssignmentText::WriteChar(WCHAR c) {
    if (c == 13)
        return WriteHardReturn();
    m_collected += c;
    return resultCode(rcSuccess);
}

resultCode CImpTarget_AssignmentText::WriteHardReturn() {
    m_collected += u"\r\n";
    return resultCode(rcSuccess);
}

// No placeholder is left behind: A, a marker, B is collected as AB.
resultCode CImpTarget_AssignmentText::WriteMarker() {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_AssignmentText::WritePresenterName(const WCHAR*) {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_AssignmentText::WriteTR55Code(CTR55TextEvent&) {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_AssignmentText::WriteCapGenEvent(CCGTextEvent&) {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_AssignmentText::WritePowerPointCode(CPowerPointTextEvent&) {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_AssignmentText::WriteUserTextEvent(CUserTextEvent&) {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_AssignmentText::WriteVideoClipTextEvent(CVideoClipTextEvent&) {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_AssignmentText::WriteVTRTextEvent(CVTRTextEvent&) {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_AssignmentText::WriteBitmap(CMemoryStream&) {
    return resultCode(rcSuccess);
}

// Adds no line end either, so the text before and after the break runs together unless a hard
// return is written too.
resultCode CImpTarget_AssignmentText::WritePageBreak() {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_AssignmentText::WriteAudioClipTextEvent(CAudioClipTextEvent&) {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_AssignmentText::WriteDorvGraphicTextEvent(CDorvGraphicTextEvent&) {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_AssignmentText::WriteMOSTextEvent(CMOSTextEvent&) {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_AssignmentText::WriteExtMarkerTextEvent(CExtMarkerTextEvent&) {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_AssignmentText::SetColumnRelative(int) {
    return resultCode(rcSuccess);
}

resultCode CImpTarget_AssignmentText::SetColumnIndex(int) {
    return resultCode(rcSuccess);
}

// Column calls don't separate text: what is written for different columns is joined in the order
// it arrives.
void CImpTarget_AssignmentText::AlignColumns() {}
