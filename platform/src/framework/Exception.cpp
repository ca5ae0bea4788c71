/*
 * Supplies the message text of the framework's exception classes and throws the stock ones by
 * pointer. ReportError asks GetErrorMessage for text, then falls back to a message id, then to a
 * fixed sentence. The GetErrorMessage versions all write through AfxCopyErrorText, which cuts the
 * text to the caller's buffer. Handlers release an exception through Delete, so that heap and
 * static objects can be treated alike.
 */
#include "platform/Exception.h"

#include <cstring>
#include <string>

#include "platform/LastError.h"
#include "platform/MessageBox.h"
#include "user/MessageBoxInternal.h"

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)

CException::CException(BOOL autoDelete) : m_bAutoDelete(autoDelete) {}

CException::~CException() = default;

// Must be used in place of a plain delete, because the memory exception is a static object. A
// pointer to an auto-deleted exception is dangling after this call.
void CException::Delete() {
    if (m_bAutoDelete > 0)
        delete this;
}

// FALSE makes ReportError move on to its fallbacks; the buffer still becomes an empty string.
BOOL CException::GetErrorMessage(LPSTR buffer, UINT maximum, PUINT) {
    AfxCopyErrorText(buffer, maximum, "");
    return FALSE;
}

BOOL CMemoryException::GetErrorMessage(LPSTR buffer, UINT maximum, PUINT) {
    AfxCopyErrorText(buffer, maximum, "Out of memory.");
    return TRUE;
}

IMPLEMENT_DYNAMIC(CNotSupportedException, CException)

BOOL CNotSupportedException::GetErrorMessage(LPSTR buffer, UINT maximum, PUINT) {
    AfxCopyErrorText(buffer, maximum, "An unsupported operation was attempted.");
    return TRUE;
}

void AfxThrowNotSupportedException() {
    throw new CNotSupportedException;
}

IMPLEMENT_DYNAMIC(CResourceException, CException)

BOOL CResourceException::GetErrorMessage(LPSTR buffer, UINT maximum, PUINT) {
    AfxCopyErrorText(buffer, maximum, "A required resource was unavailable.");
    return TRUE;
}

void AfxThrowResourceException() {
    throw new CResourceException;
}

void AfxThrowMemoryException() {
    // One static instance: reporting exhaustion must not need the heap.
    static CMemoryException* s_memoryException = [] {
        static CMemoryException exception;
        // Keeps Delete from running delete on static storage.
        exception.m_bAutoDelete = FALSE;
        return &exception;
    }();
    throw s_memoryException;
}

// Copies at most maximum - 1 bytes and then the terminator: with maximum 8, "Out of memory."
// becomes "Out of ".
void AfxCopyErrorText(LPSTR buffer, UINT maximum, const char* text) {
    // Zero has to be ruled out first, since maximum - 1 would wrap round to a huge unsigned value.
    if (!buffer || maximum == 0)
        return;
    size_t n = std::strlen(text ? text : "");
    if (n > maximum - 1)
        n = maximum - 1;
    // A null text gives n = 0 and must not reach memcpy, which does not accept a null source even
    // for zero bytes.
    if (n)
        std::memcpy(buffer, text, n);
    buffer[n] = 0;
}

IMPLEMENT_DYNAMIC(CUserException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)

int CException::ReportError(UINT type, UINT messageId) {
    char text[1024];
    // Both tests count: a TRUE result with an empty text also goes on to messageId.
    if (GetErrorMessage(text, sizeof text, nullptr) && text[0])
        return AfxMessageBox(text, type, 0);
    if (messageId != 0)
        return AfxMessageBox(messageId, type);
    return AfxMessageBox("No error message is available.", type, 0);
}

CFileException::CFileException(int cause, LONG osError, LPCSTR fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}

namespace {

// Every text, including one for a new cause, must contain %1; without it find returns npos and the
// replace in GetErrorMessage throws.
const char* FileCauseText(int cause) {
    switch (cause) {
        case CFileException::fileNotFound:
            return "%1 was not found.";
        case CFileException::badPath:
            return "%1 contains an incorrect path.";
        case CFileException::tooManyOpenFiles:
            return "%1 could not be opened because too many files are open.";
        case CFileException::accessDenied:
            return "Access to %1 was denied.";
        case CFileException::invalidFile:
            return "An incorrect file handle was associated with %1.";
        case CFileException::removeCurrentDir:
            return "%1 could not be removed because it is the current folder.";
        case CFileException::directoryFull:
            return "%1 could not be created because the folder is full.";
        case CFileException::badSeek:
            return "A seek failed on %1.";
        case CFileException::hardIO:
            return "A hardware error was reported while accessing %1.";
        case CFileException::sharingViolation:
            return "A sharing violation occurred while accessing %1.";
        case CFileException::lockViolation:
            return "A locking violation occurred while accessing %1.";
        case CFileException::diskFull:
            return "The disk was full while accessing %1.";
        case CFileException::endOfFile:
            return "An attempt was made to access %1 past its end.";
        default:
            return "An unexpected file error occurred while accessing %1.";
    }
}

} // namespace

BOOL CFileException::GetErrorMessage(LPSTR buffer, UINT maximum, PUINT) {
    std::string text = FileCauseText(m_cause);
    std::string name =
        m_strFileName.IsEmpty() ? std::string("an unnamed file") : std::string(m_strFileName);
    // Replaces the first %1 only, so a file name that itself contains %1 goes in unchanged.
    text.replace(text.find("%1"), 2, name);
    AfxCopyErrorText(buffer, maximum, text.c_str());
    return TRUE;
}
