/*
 * Wraps one exception in another with a message of its own, and turns exceptions, system errors
 * and structured exception codes into text or message boxes. BuildMessageString and TextOf call
 * each other down the chain, giving one message per level, outermost first, until an exception of
 * another class or the end is reached. The ThrowChainedException overloads prepare the text and
 * throw by pointer, and the ExceptionMessageBox overloads prepare a prefix and meet in Show.
 */
#include "tavrel/ChainedException.h"

#include <vector>

#include "platform/FormatMessage.h"
#include "platform/LastError.h"
#include "platform/MessageBox.h"
#include "platform/Printf.h"
#include "tavrel/ResourceStrings.h"
#include "TavrelStrings.h"

IMPLEMENT_DYNAMIC(CChainedException, CException)

namespace {

// The text of a foreign exception, cut at 1,024 characters as its buffer was.
CString ForeignText(CException* e) {
    char buffer[1024];
    // Leaves an empty text if the exception writes no message.
    buffer[0] = 0;
    e->GetErrorMessage(buffer, sizeof buffer, nullptr);
    return CString(buffer);
}

CString TextOf(CException* e) {
    // Chained exceptions bypass the fixed buffer, so their own messages are not cut at its size.
    // The argument must not be null; both callers test for that first.
    if (auto* chained = DYNAMIC_DOWNCAST(CChainedException, e))
        return chained->BuildMessageString();
    return ForeignText(e);
}

CString VersionText(DWORD version) {
    CString text;
    // Only the low 16 bits count, each byte shown in decimal: 0x0105 becomes "1.05" and 0x010C
    // becomes "1.12".
    text.Format("%d.%02d", static_cast<int>((version >> 8) & 0xFF),
                static_cast<int>(version & 0xFF));
    return text;
}

// prefix null: the exception's text alone; otherwise the prefix, a line feed and the text.
int Show(CWnd* parent, const CString* prefix, CException* e, UINT type) {
    // In MFC a CUserException means the user has already been told, so no second box appears and
    // the caller sees the answer OK.
    if (e && e->IsKindOf(RUNTIME_CLASS(CUserException)))
        return IDOK;
    CString text = e ? TextOf(e) : CString();
    if (prefix)
        text = *prefix + "\n" + text;
    return StockMessageBox(parent, text, type);
}

} // namespace

// Takes ownership of inner, which may be null. A handler that wraps the exception it caught must
// not delete it as well.
CChainedException::CChainedException(const char* message, CException* inner)
    : m_inner(inner), m_message(message) {}

CChainedException::~CChainedException() {
    // Delete, not the delete operator, because MFC exceptions decide there whether they are to be
    // freed. An inner chained exception releases its own inner one in turn.
    if (m_inner)
        m_inner->Delete();
}

CString CChainedException::BuildMessageString() const {
    if (!m_inner)
        return m_message;
    return m_message + "\n" + TextOf(m_inner);
}

BOOL CChainedException::GetErrorMessage(LPSTR buffer, UINT maximum, PUINT) {
    AfxCopyErrorText(buffer, maximum, BuildMessageString());
    return TRUE;
}

int CChainedException::ReportError(CWnd* parent, UINT type, UINT) {
    return StockMessageBox(parent, BuildMessageString(), type);
}

void ThrowChainedException(CException* inner, const char* text) {
    throw new CChainedException(text, inner);
}

void ThrowChainedException(CException* inner, UINT id) {
    ThrowChainedException(inner, LoadResourceString(id));
}

void ThrowChainedException(CException* inner, UINT id, const char* insert1) {
    CString text;
    AfxFormatString1(text, id, insert1);
    ThrowChainedException(inner, text);
}

void ThrowChainedException(CException* inner, UINT id, const char* insert1, const char* insert2) {
    CString text;
    AfxFormatString2(text, id, insert1, insert2);
    ThrowChainedException(inner, text);
}

CChainedException* GetLastErrorException() {
    return GetLastErrorException(GetLastError());
}

CChainedException* GetLastErrorException(DWORD code) {
    // Returned, not thrown: the caller owns the object and must throw it or call its Delete.
    return new CChainedException(GetSystemErrorString(code), nullptr);
}

void ThrowInvalidVersionException(const char* objectName, DWORD versionFound,
                                  DWORD maximumVersion) {
    CString format = LoadResourceString(IDS_INVALID_OBJECT_VERSION);
    CString found = VersionText(versionFound);
    CString maximum = VersionText(maximumVersion);
    // The array holds bare pointers, so the strings found and maximum must live until the
    // formatting call is done. A null object name is replaced by an empty string.
    DWORD_PTR inserts[] = {reinterpret_cast<DWORD_PTR>(objectName ? objectName : ""),
                           reinterpret_cast<DWORD_PTR>(static_cast<const char*>(found)),
                           reinterpret_cast<DWORD_PTR>(static_cast<const char*>(maximum))};
    CString message;
    char* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the function stores a pointer to its own buffer in text,
    // hence the address and the cast; LocalFree releases it. If formatting fails, the exception is
    // still thrown, with an empty message.
    if (FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY |
                           FORMAT_MESSAGE_ALLOCATE_BUFFER,
                       static_cast<const char*>(format), 0, 0, reinterpret_cast<LPSTR>(&text), 0,
                       reinterpret_cast<va_list*>(inserts)) != 0) {
        message = text;
        LocalFree(text);
    }
    throw new CChainedException(message, nullptr);
}

CString GetExceptionMsg(CException* e) {
    // Zero-filled, so a null exception gives an empty string. Text obtained here is limited by
    // this buffer, even for a chained exception.
    std::vector<char> buffer(8192, '\0');
    if (e)
        e->GetErrorMessage(buffer.data(), static_cast<UINT>(buffer.size()), nullptr);
    return CString(buffer.data());
}

CString GetExceptionMsg(UINT code) {
    CString text;
    text.Format("Structured Exception code 0x%08X", code);
    return text;
}

int ExceptionMessageBox(CWnd* parent, CException* e, UINT type) {
    return Show(parent, nullptr, e, type);
}

int ExceptionMessageBox(CWnd* parent, UINT id, CException* e, UINT type) {
    CString prefix = LoadResourceString(id);
    return Show(parent, &prefix, e, type);
}

int ExceptionMessageBox(CWnd* parent, UINT id, const char* insert1, CException* e, UINT type) {
    CString prefix;
    AfxFormatString1(prefix, id, insert1);
    return Show(parent, &prefix, e, type);
}

int ExceptionMessageBox(CWnd* parent, const char* prefix, CException* e, UINT type) {
    CString text(prefix);
    // A prefix is always passed here, so even a null exception shows it, followed by a line feed
    // and no further text.
    return Show(parent, &text, e, type);
}
