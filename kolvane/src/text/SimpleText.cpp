/*
 * Implements a text object made of one plain string and a locale, stored in a versioned stream
 * record. WriteStream writes the newest layout, while ReadStream takes versions 256 to 258 and
 * keeps the present value of whatever an older record lacks. Class id, type name, copying, export
 * and field calculation are passed on to other methods and their results returned as they are.
 * Operations with nothing to do for such a text do nothing or give a neutral result.
 */
#include "kolvane/SimpleText.h"

#include "tavrel/ChainedException.h"
#include "tavrel/Stream.h"
#include "tavrel/UnicodeManager.h"

IMPLEMENT_DYNAMIC(CSimpleText, CTextObject)

namespace {

// Version 256 carries neither text nor locale, 257 has the text, and 258 puts the locale ahead of
// it.
constexpr DWORD kFirstVersion = 256;
constexpr DWORD kTextVersion = 257;
constexpr DWORD kVersion = 258;
// The line of the bug check, as hosts and logs have always seen it.
constexpr int kChangedFieldBugCheckLine = 54;

WORD CurrentKeyboardLocale() {
    CUnicodeManager* manager = CUnicodeManager::GetObjectA();
    // Without a manager the locale is 0, so a text can still be constructed.
    return manager ? manager->GetCurrentKeyboardLocale() : WORD{0};
}

} // namespace

CSimpleText::CSimpleText() : m_locale(CurrentKeyboardLocale()) {}

CSimpleText::CSimpleText(const CSimpleText& source)
    : CTextObject(), m_text(source.m_text), m_locale(source.m_locale) {}

CSimpleText::~CSimpleText() = default;

void CSimpleText::SetData(const WCHAR* text) {
    // A null pointer is stored as an empty text.
    m_text = text ? text : u"";
}

GUID CSimpleText::GetClassID() {
    return GetSpecificClassID();
}

UINT CSimpleText::GetTypeNameIDS() {
    return GetSpecificTypeName();
}

void CSimpleText::ReadStream(CStream& stream) {
    // The type specific data stands ahead of the version, as WriteStream puts it; reading in
    // another order would take the wrong bytes for the version.
    ReadTypeSpecificData(stream);
    DWORD version = 0;
    stream.read_DWORD(version);
    if (version < kFirstVersion || version > kVersion)
        ThrowInvalidVersionException("Assignment Text", version, kVersion);
    // Read apart and taken together at the end, so a record that is refused part way
    // leaves the text and its locale as they were.
    WORD locale = m_locale;
    // Starting from the present values means a version 257 record replaces the text and keeps the
    // locale.
    StringW text = m_text;
    if (version >= kVersion)
        stream.read_WORD(locale);
    if (version >= kTextVersion)
        stream.Read(text);
    m_locale = locale;
    m_text = text;
}

void CSimpleText::ReadStreamVer13(CStream&) {}

void CSimpleText::WriteStream(CStream& stream) {
    WriteTypeSpecificData(stream);
    stream.write_DWORD(kVersion);
    stream.write_WORD(m_locale);
    stream.Write(static_cast<const WCHAR*>(m_text));
}

CTextObject* CSimpleText::CreateCopy() {
    return CreateSimpleTextCopy();
}

int CSimpleText::CanExportToFilter() {
    return AllowExportAssignmentToFilter();
}

int CSimpleText::GetExportFontScaleFactor() {
    return 100;
}

resultCode CSimpleText::ExportToFilter(CExportFilter* filter, const CFieldStore& fields,
                                       CProgressSink* progress) {
    return ExportAssignmentText(filter, fields, progress);
}

resultCode CSimpleText::ValidateData(CFontReplaceSink*, CProgressSink*, int, int&, CFieldStore&,
                                     int) {
    return resultCode();
}

int CSimpleText::CalculateFields(const CFieldStore& fields, CFieldWriteSink* sink) {
    return DoCalculateFields(fields, sink);
}

resultCode CSimpleText::CalculateForChangedField(const CFieldStore&, int) {
    // Nothing is calculated here: each call gives back a bug check result, whichever field has
    // changed.
    return resultCode::MakeBugCheck("CSimpleText::CalculateForChangedField", "Kolvane\\SimpleText",
                                    kChangedFieldBugCheckLine, nullptr);
}

void CSimpleText::GetAutomationEvents(CTextEventList&) {}

void CSimpleText::GetIndexWordList(CArray<StringW, const WCHAR*>&) {}

int CSimpleText::GetBaseDirection(int) {
    CUnicodeManager* manager = CUnicodeManager::GetObjectA();
    // The object's own locale decides, not the argument. Without a manager the answer is 0, the
    // same as for a locale that is not right to left.
    return manager && manager->IsLocaleRTL(m_locale) ? 1 : 0;
}

WORD CSimpleText::GetDefaultLocale() {
    return m_locale;
}

int CSimpleText::BuildNaloScriptTokenList(int& position, CArray<StringW, const WCHAR*>& tokens) {
    // There are no tokens to offer, so the caller gets position -1, an emptied array and 0,
    // whatever it passed in.
    position = -1;
    tokens.RemoveAll();
    return 0;
}

void CSimpleText::GetNaloScriptTokenArray(CArray<StringW, const WCHAR*>&) {}
