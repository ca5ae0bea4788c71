#pragma once

// The exception Tavrel throws for input/output and system failures: a message and the
// exception that caused it, so a failure deep down reaches the user together with the
// reason it mattered, one level per line.

#include "platform/CString.h"
#include "platform/Exception.h"
#include "platform/Window.h"
#include "tavrel/Export.h"

class TAVREL_API CChainedException : public CException {
    DECLARE_DYNAMIC(CChainedException)
public:
    // Takes ownership of inner (may be null).
    CChainedException(const char* message, CException* inner);
    ~CChainedException() override;

    CChainedException(const CChainedException&) = delete;
    CChainedException& operator=(const CChainedException&) = delete;

    // This level's message, then each inner level's text on a line of its own.
    CString BuildMessageString() const;

    BOOL GetErrorMessage(LPSTR buffer, UINT maximum, PUINT helpContext = nullptr) override;
    using CException::ReportError;
    virtual int ReportError(CWnd* parent, UINT type, UINT messageId);

    CException* GetInnerException() const { return m_inner; }
    const CString& GetMessage() const { return m_message; }

private:
    CException* m_inner;
    CString m_message;
};

[[noreturn]] TAVREL_API void ThrowChainedException(CException* inner, const char* text);
[[noreturn]] TAVREL_API void ThrowChainedException(CException* inner, UINT id);
[[noreturn]] TAVREL_API void ThrowChainedException(CException* inner, UINT id, const char* insert1);
[[noreturn]] TAVREL_API void ThrowChainedException(CException* inner, UINT id, const char* insert1,
                                                   const char* insert2);

// A new exception (not thrown) carrying the system's text for a Win32 error code or
// HRESULT; the first form takes the calling thread's last error.
TAVREL_API CChainedException* GetLastErrorException();
TAVREL_API CChainedException* GetLastErrorException(DWORD code);

// Throws the reader's version exception: the versions are shown as "%d.%02d" of their
// bits 8-15 and 0-7.
[[noreturn]] TAVREL_API void ThrowInvalidVersionException(const char* objectName,
                                                          DWORD versionFound, DWORD maximumVersion);

TAVREL_API CString GetExceptionMsg(CException* e);
TAVREL_API CString GetExceptionMsg(UINT code);

// Show an exception's text (user-cancel exceptions are not shown: the result is IDOK).
// The caller keeps ownership of e.
TAVREL_API int ExceptionMessageBox(CWnd* parent, CException* e, UINT type);
TAVREL_API int ExceptionMessageBox(CWnd* parent, UINT id, CException* e, UINT type);
TAVREL_API int ExceptionMessageBox(CWnd* parent, UINT id, const char* insert1, CException* e,
                                   UINT type);
TAVREL_API int ExceptionMessageBox(CWnd* parent, const char* prefix, CException* e, UINT type);
