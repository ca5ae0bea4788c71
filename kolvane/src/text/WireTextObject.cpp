/*
 * Fits wire text into the general CTextObject interface. Most calls are passed on to wire-specific
 * methods, often with fewer arguments, and the rest give a fixed answer or do nothing. The class
 * id set at construction names the concrete type in a stream: it is written ahead of the text's
 * data, and CreateFromData reads it back to decide what to build.
 */
#include "kolvane/WireTextObject.h"

#include <memory>

#include "kolvane/StandardWireText.h"
#include "tavrel/ChainedException.h"
#include "tavrel/Stream.h"

IMPLEMENT_DYNAMIC(CWireTextObject, CTextObject)

namespace {

// The line of the bug check, as hosts and logs have always seen it.
constexpr int kChangedFieldBugCheckLine = 145;

} // namespace

CWireTextObject::CWireTextObject(const GUID& classId) : m_classId(classId) {}

// The base is built afresh instead of being copied, so only the class id carries over at this
// level.
CWireTextObject::CWireTextObject(const CWireTextObject& source)
    : CTextObject(), m_classId(source.m_classId) {}

CWireTextObject::~CWireTextObject() = default;

// Expects the class id followed by the text's data, as CWireStory::WriteStream lays them out. The
// caller owns the result.
CWireTextObject* CWireTextObject::CreateFromData(CStream& stream) {
    GUID classId;
    stream.Read(classId);
    if (!(classId == CStandardWireText::kClassId))
        ThrowChainedException(nullptr, "Illegal text type class ID");
    // Held by a smart pointer until the read is done, so an exception from ReadStream deletes the
    // half-read text.
    auto text = std::make_unique<CStandardWireText>();
    text->ReadStream(stream);
    return text.release();
}

GUID CWireTextObject::GetClassID() {
    return m_classId;
}

UINT CWireTextObject::GetTypeNameIDS() {
    return WireGetTypeNameIDS();
}

void CWireTextObject::ReadStream(CStream& stream) {
    ReadWireStream(stream);
}

// Takes nothing from the stream, so its position does not move.
void CWireTextObject::ReadStreamVer13(CStream&) {}

void CWireTextObject::WriteStream(CStream& stream) {
    WriteWireStream(stream);
}

CTextObject* CWireTextObject::CreateCopy() {
    return CloneWireText();
}

int CWireTextObject::CanExportToFilter() {
    return AllowExportWireToFilter();
}

int CWireTextObject::GetExportFontScaleFactor() {
    return 100;
}

resultCode CWireTextObject::ExportToFilter(CExportFilter* filter, const CFieldStore&,
                                           CProgressSink* progress) {
    return ExportWireText(filter, progress);
}

resultCode CWireTextObject::ValidateData(CFontReplaceSink* fonts, CProgressSink* progress, int,
                                         int& changed, CFieldStore&, int) {
    return Wire_ValidateData(fonts, progress, changed);
}

int CWireTextObject::CalculateFields(const CFieldStore&, CFieldWriteSink* sink) {
    return CalcFields(sink);
}

resultCode CWireTextObject::CalculateForChangedField(const CFieldStore&, int) {
    // Changed fields are not calculated here; the call itself is answered with a bug check. The
    // fixed line constant keeps the report the same when code above it moves.
    return resultCode::MakeBugCheck("CWireTextObject::CalculateForChangedField",
                                    "Kolvane\\WireTextObject", kChangedFieldBugCheckLine, nullptr);
}

void CWireTextObject::GetAutomationEvents(CTextEventList&) {}

void CWireTextObject::GetIndexWordList(CArray<StringW, const WCHAR*>& words) {
    WireGetIndexWordList(words);
}

int CWireTextObject::GetBaseDirection(int) {
    return 0;
}

WORD CWireTextObject::GetDefaultLocale() {
    return WireGetDefaultLocale();
}

int CWireTextObject::BuildNaloScriptTokenList(int& position,
                                              CArray<StringW, const WCHAR*>& tokens) {
    // The caller's token list is emptied along with the result of 0, so no earlier tokens remain
    // in it.
    position = -1;
    tokens.RemoveAll();
    return 0;
}

void CWireTextObject::GetNaloScriptTokenArray(CArray<StringW, const WCHAR*>&) {}

// Sends one character at a time through WriteChar and stops at the terminating zero; null and
// empty text write nothing.
void CWireTextObject::WriteString(const WCHAR* text) {
    if (text == nullptr)
        return;
    for (; *text != 0; ++text)
        WriteChar(*text);
}
