#pragma once

// The framework's exceptions. They are created on the heap and thrown as pointers; the
// handler that catches one owns it and disposes of it with Delete().

#include "platform/CString.h"
#include "platform/Object.h"

class PLATFORM_API CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    // autoDelete FALSE marks an exception that is not on the heap (Delete leaves it).
    explicit CException(BOOL autoDelete = TRUE);
    ~CException() override;

    // Frees the exception when it lives on the heap.
    void Delete();

    // Copies at most maximum - 1 characters of the exception's text and a terminator;
    // FALSE when the exception has no text (the buffer is then empty).
    virtual BOOL GetErrorMessage(LPSTR buffer, UINT maximum, PUINT helpContext = nullptr);

    // Shows the exception's text in the application's message box (the text of string
    // messageId when the exception has none) and returns the button.
    virtual int ReportError(UINT type = 0x10 /* OK button, stop icon */, UINT messageId = 0);

    BOOL m_bAutoDelete;
};

class PLATFORM_API CMemoryException : public CException {
    DECLARE_DYNAMIC(CMemoryException)
public:
    CMemoryException() = default;
    BOOL GetErrorMessage(LPSTR buffer, UINT maximum, PUINT helpContext = nullptr) override;
};

// The user cancelled an operation; it has no text and is never shown.
class PLATFORM_API CUserException : public CException {
    DECLARE_DYNAMIC(CUserException)
public:
    CUserException() = default;
};

// A failed file operation: a cause, the operating system's error code and the file.
class PLATFORM_API CFileException : public CException {
    DECLARE_DYNAMIC(CFileException)
public:
    enum {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };

    explicit CFileException(int cause = none, LONG osError = -1, LPCSTR fileName = nullptr);
    BOOL GetErrorMessage(LPSTR buffer, UINT maximum, PUINT helpContext = nullptr) override;

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

// Throws the process's one memory exception (it is not freed by Delete, so heap
// exhaustion never needs the heap to report itself).
[[noreturn]] PLATFORM_API void AfxThrowMemoryException();

// Copies text into buffer as GetErrorMessage does: at most maximum - 1 characters and a
// terminator; nothing at all when maximum is 0.
PLATFORM_API void AfxCopyErrorText(LPSTR buffer, UINT maximum, const char* text);

// An operation that the object or the argument does not support.
class PLATFORM_API CNotSupportedException : public CException {
    DECLARE_DYNAMIC(CNotSupportedException)
public:
    CNotSupportedException() = default;
    BOOL GetErrorMessage(LPSTR buffer, UINT maximum, PUINT helpContext = nullptr) override;
};

// Throws a new CNotSupportedException; the catcher frees it with Delete().
[[noreturn]] PLATFORM_API void AfxThrowNotSupportedException();

// A window, or another resource of the system, could not be made.
class PLATFORM_API CResourceException : public CException {
    DECLARE_DYNAMIC(CResourceException)
public:
    CResourceException() = default;
    BOOL GetErrorMessage(LPSTR buffer, UINT maximum, PUINT helpContext = nullptr) override;
};

// Throws a new CResourceException; the catcher frees it with Delete().
[[noreturn]] PLATFORM_API void AfxThrowResourceException();
