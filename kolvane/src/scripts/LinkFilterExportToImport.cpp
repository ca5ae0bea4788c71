/*
 * Lets code that drives an export filter feed an import target instead. Most methods hand their
 * arguments to the target's method of the same name through Pass, which tests that there is a
 * target and returns the target's result unchanged. The rest never reach the target: they answer
 * with a fixed 0, null or success, or drop their argument. The filter keeps no state of its own
 * here besides the target pointer, so any order of calls the target needs must come from the
 * caller.
 */
#include "kolvane/LinkFilterExportToImport.h"

#include "kolvane/AudioClipTextEvent.h"
#include "kolvane/ImportTarget.h"
#include "kolvane/VTRTextEvent.h"
#include "kolvane/VideoClipTextEvent.h"

// Creation by class name needs the default constructor, which leaves the target null. The passed
// calls of such an object end in a bug check for as long as it has no target.
IMPLEMENT_DYNCREATE(CLinkFilterExportToImport, CExportFilter)

CLinkFilterExportToImport::CLinkFilterExportToImport() : m_target(nullptr) {}

// A null target is accepted here without complaint and shows only at the first passed call, as a
// bug check.
CLinkFilterExportToImport::CLinkFilterExportToImport(CImportTarget* target) : m_target(target) {}

CLinkFilterExportToImport::~CLinkFilterExportToImport() = default;

// The one place where the target is tested and dereferenced. The caller gives its own name for the
// bug check and a lambda that makes the real call; the lambda runs only when there is a target. A
// new passed method should go through here too, or it would lose the null test.
template <class Call> resultCode CLinkFilterExportToImport::Pass(const char* function, Call call) {
    // __LINE__ is the line inside this template, the same for all callers, so the function name is
    // what tells one failed call from another. It must therefore match the method that passes it.
    if (m_target == nullptr)
        return resultCode::MakeBugCheck(function, "Kolvane\\LinkFilterExportToImport", __LINE__,
                                        nullptr);
    return call(*m_target);
}

// ---- Passed on to the target, in the export filter's order.

resultCode CLinkFilterExportToImport::Prepare(CProgressSink* progress, int flag) {
    // The lambda captures by reference, which holds because Pass runs it before returning. If Pass
    // kept the call for later, progress and flag would be gone by then.
    return Pass("CLinkFilterExportToImport::Prepare",
                [&](CImportTarget& target) { return target.Prepare(progress, flag); });
}

resultCode CLinkFilterExportToImport::Complete() {
    return Pass("CLinkFilterExportToImport::Complete",
                [&](CImportTarget& target) { return target.Complete(); });
}

resultCode CLinkFilterExportToImport::BeginFields() {
    return Pass("CLinkFilterExportToImport::BeginFields",
                [&](CImportTarget& target) { return target.BeginFields(); });
}

resultCode CLinkFilterExportToImport::EndFields() {
    return Pass("CLinkFilterExportToImport::EndFields",
                [&](CImportTarget& target) { return target.EndFields(); });
}

resultCode CLinkFilterExportToImport::SetItemBreakState(int isBreak) {
    return Pass("CLinkFilterExportToImport::SetItemBreakState",
                [&](CImportTarget& target) { return target.SetItemBreakState(isBreak); });
}

// The WriteField overloads differ only in the type of the value. The capture keeps that type, so
// overload resolution on the target starts from the same argument types as here; a conversion on
// the way could pick another overload.
resultCode CLinkFilterExportToImport::WriteField(int id, const GUID& value) {
    return Pass("CLinkFilterExportToImport::WriteField",
                [&](CImportTarget& target) { return target.WriteField(id, value); });
}

// The buffer is handed on without a copy or a check, and count must describe it, since nothing
// here can tell its length.
resultCode CLinkFilterExportToImport::WriteField(int id, unsigned char* data, DWORD count) {
    return Pass("CLinkFilterExportToImport::WriteField",
                [&](CImportTarget& target) { return target.WriteField(id, data, count); });
}

resultCode CLinkFilterExportToImport::WriteField(int id, const CTimecode& value) {
    return Pass("CLinkFilterExportToImport::WriteField",
                [&](CImportTarget& target) { return target.WriteField(id, value); });
}

// The pointer goes on as it came, null included; what null means is left to the target.
resultCode CLinkFilterExportToImport::WriteField(int id, const WCHAR* value) {
    return Pass("CLinkFilterExportToImport::WriteField",
                [&](CImportTarget& target) { return target.WriteField(id, value); });
}

resultCode CLinkFilterExportToImport::WriteField(int id, int value) {
    return Pass("CLinkFilterExportToImport::WriteField",
                [&](CImportTarget& target) { return target.WriteField(id, value); });
}

resultCode CLinkFilterExportToImport::DeleteField(int id) {
    return Pass("CLinkFilterExportToImport::DeleteField",
                [&](CImportTarget& target) { return target.DeleteField(id); });
}

// Both arguments are integers that convert into each other silently, so swapping them would still
// compile. Keep fontScale first and locale second.
resultCode CLinkFilterExportToImport::BeginText(int fontScale, WORD locale) {
    return Pass("CLinkFilterExportToImport::BeginText",
                [&](CImportTarget& target) { return target.BeginText(fontScale, locale); });
}

resultCode CLinkFilterExportToImport::EndText() {
    return Pass("CLinkFilterExportToImport::EndText",
                [&](CImportTarget& target) { return target.EndText(); });
}

// The int is not reduced to 0 or 1 here: a caller that passes 2 hands 2 to the target's method.
// The same goes for the five switches that follow.
resultCode CLinkFilterExportToImport::SetBold(int on) {
    return Pass("CLinkFilterExportToImport::SetBold",
                [&](CImportTarget& target) { return target.SetBold(on); });
}

resultCode CLinkFilterExportToImport::SetUnderline(int on) {
    return Pass("CLinkFilterExportToImport::SetUnderline",
                [&](CImportTarget& target) { return target.SetUnderline(on); });
}

resultCode CLinkFilterExportToImport::SetItalic(int on) {
    return Pass("CLinkFilterExportToImport::SetItalic",
                [&](CImportTarget& target) { return target.SetItalic(on); });
}

resultCode CLinkFilterExportToImport::SetInverse(int on) {
    return Pass("CLinkFilterExportToImport::SetInverse",
                [&](CImportTarget& target) { return target.SetInverse(on); });
}

resultCode CLinkFilterExportToImport::SetNotPrompted(int on) {
    return Pass("CLinkFilterExportToImport::SetNotPrompted",
                [&](CImportTarget& target) { return target.SetNotPrompted(on); });
}

resultCode CLinkFilterExportToImport::SetNotCaptioned(int on) {
    return Pass("CLinkFilterExportToImport::SetNotCaptioned",
                [&](CImportTarget& target) { return target.SetNotCaptioned(on); });
}

// The value is passed as a locale, not as an index into a section's table. CMCScriptExportHelper,
// for one, translates its index with LocaleOf before it calls a filter.
resultCode CLinkFilterExportToImport::SetLocale(WORD locale) {
    return Pass("CLinkFilterExportToImport::SetLocale",
                [&](CImportTarget& target) { return target.SetLocale(locale); });
}

resultCode CLinkFilterExportToImport::SetFontDescriptor(const CFontDescriptor& font) {
    return Pass("CLinkFilterExportToImport::SetFontDescriptor",
                [&](CImportTarget& target) { return target.SetFontDescriptor(font); });
}

resultCode CLinkFilterExportToImport::SetColour(int colour) {
    return Pass("CLinkFilterExportToImport::SetColour",
                [&](CImportTarget& target) { return target.SetColour(colour); });
}

resultCode CLinkFilterExportToImport::SetBGColour(int colour) {
    return Pass("CLinkFilterExportToImport::SetBGColour",
                [&](CImportTarget& target) { return target.SetBGColour(colour); });
}

// One UTF-16 unit goes through per call, so a surrogate pair arrives as two calls, and a failure
// can fall between its halves.
resultCode CLinkFilterExportToImport::WriteChar(WCHAR c) {
    return Pass("CLinkFilterExportToImport::WriteChar",
                [&](CImportTarget& target) { return target.WriteChar(c); });
}

resultCode CLinkFilterExportToImport::WriteHardReturn() {
    return Pass("CLinkFilterExportToImport::WriteHardReturn",
                [&](CImportTarget& target) { return target.WriteHardReturn(); });
}

resultCode CLinkFilterExportToImport::WriteMarker() {
    return Pass("CLinkFilterExportToImport::WriteMarker",
                [&](CImportTarget& target) { return target.WriteMarker(); });
}

resultCode CLinkFilterExportToImport::WritePresenterName(const WCHAR* name) {
    return Pass("CLinkFilterExportToImport::WritePresenterName",
                [&](CImportTarget& target) { return target.WritePresenterName(name); });
}

// The event comes by non-const reference and is not copied, so a change the target makes to it is
// seen by the caller. The other event methods work the same way.
resultCode CLinkFilterExportToImport::WriteTR55Code(CTR55TextEvent& event) {
    return Pass("CLinkFilterExportToImport::WriteTR55Code",
                [&](CImportTarget& target) { return target.WriteTR55Code(event); });
}

resultCode CLinkFilterExportToImport::WriteCapGenEvent(CCGTextEvent& event) {
    return Pass("CLinkFilterExportToImport::WriteCapGenEvent",
                [&](CImportTarget& target) { return target.WriteCapGenEvent(event); });
}

resultCode CLinkFilterExportToImport::WritePowerPointCode(CPowerPointTextEvent& event) {
    return Pass("CLinkFilterExportToImport::WritePowerPointCode",
                [&](CImportTarget& target) { return target.WritePowerPointCode(event); });
}

resultCode CLinkFilterExportToImport::WriteUserTextEvent(CUserTextEvent& event) {
    return Pass("CLinkFilterExportToImport::WriteUserTextEvent",
                [&](CImportTarget& target) { return target.WriteUserTextEvent(event); });
}

resultCode CLinkFilterExportToImport::WriteVideoClipTextEvent(CVideoClipTextEvent& event) {
    return Pass("CLinkFilterExportToImport::WriteVideoClipTextEvent",
                [&](CImportTarget& target) { return target.WriteVideoClipTextEvent(event); });
}

resultCode CLinkFilterExportToImport::WriteVTRTextEvent(CVTRTextEvent& event) {
    return Pass("CLinkFilterExportToImport::WriteVTRTextEvent",
                [&](CImportTarget& target) { return target.WriteVTRTextEvent(event); });
}

// The stream is neither copied nor rewound here, so the target receives it at the position where
// the caller left it.
resultCode CLinkFilterExportToImport::WriteBitmap(CMemoryStream& bitmap) {
    return Pass("CLinkFilterExportToImport::WriteBitmap",
                [&](CImportTarget& target) { return target.WriteBitmap(bitmap); });
}

resultCode CLinkFilterExportToImport::WritePageBreak() {
    return Pass("CLinkFilterExportToImport::WritePageBreak",
                [&](CImportTarget& target) { return target.WritePageBreak(); });
}

resultCode CLinkFilterExportToImport::WriteAudioClipTextEvent(CAudioClipTextEvent& event) {
    return Pass("CLinkFilterExportToImport::WriteAudioClipTextEvent",
                [&](CImportTarget& target) { return target.WriteAudioClipTextEvent(event); });
}

resultCode CLinkFilterExportToImport::WriteDorvGraphicTextEvent(CDorvGraphicTextEvent& event) {
    return Pass("CLinkFilterExportToImport::WriteDorvGraphicTextEvent",
                [&](CImportTarget& target) { return target.WriteDorvGraphicTextEvent(event); });
}

// Answers success without going through Pass, so it succeeds even with no target, and the target
// is not told of the call. A failure here would stop a caller that gives up at the first failed
// result.
resultCode CLinkFilterExportToImport::WriteShotLock() {
    return resultCode(rcSuccess);
}

resultCode CLinkFilterExportToImport::WriteMOSTextEvent(CMOSTextEvent& event) {
    return Pass("CLinkFilterExportToImport::WriteMOSTextEvent",
                [&](CImportTarget& target) { return target.WriteMOSTextEvent(event); });
}

resultCode CLinkFilterExportToImport::WriteExtMarkerTextEvent(CExtMarkerTextEvent& event) {
    return Pass("CLinkFilterExportToImport::WriteExtMarkerTextEvent",
                [&](CImportTarget& target) { return target.WriteExtMarkerTextEvent(event); });
}

// ---- The filter's own answers.

int CLinkFilterExportToImport::IsFontRequired() {
    // A fixed answer that does not ask the target. It does not hold fonts back: SetFontDescriptor
    // still passes on each one it is given.
    return 0;
}

// The argument is dropped, and with no result to return the caller gets no sign of it.
void CLinkFilterExportToImport::SetLT(int) {}

// There is no file behind this filter, so callers must test for null before using the result.
CFileStream* CLinkFilterExportToImport::GetFileStream() {
    return nullptr;
}

// Leaves the given stream untouched, so a null pointer does no harm in this method.
void CLinkFilterExportToImport::WriteEndToAppendFileExport(CStream*) {}

// This answer and the two after it are constants, the same for every target and at every point of
// an export.
int CLinkFilterExportToImport::MulticolumnExport() {
    return 0;
}

int CLinkFilterExportToImport::WantsDataPerColumn() {
    return 0;
}

int CLinkFilterExportToImport::WantsScriptColumnFirst() {
    return 0;
}

// Column moves, shot lock marks and column widths stop here. A target that needed them would have
// to get them through new passed calls.
void CLinkFilterExportToImport::MoveColumn(int) {}

void CLinkFilterExportToImport::LineIsShotLocked(int) {}

void CLinkFilterExportToImport::SetColumnWidths(const CArray<int, int>&) {}

// Success rather than a bug check, so that an export with section breaks goes on although the
// target hears nothing of them.
resultCode CLinkFilterExportToImport::WriteBreakSection(int) {
    return resultCode(rcSuccess);
}

// The layout is ignored in the same way, and the text that follows still reaches the target
// through the passed calls.
resultCode CLinkFilterExportToImport::WriteMultiColumnTextSectionLayout(const CMCLayout&) {
    return resultCode(rcSuccess);
}
