#include "platform/Exception.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)

CException::CException(BOOL autoDelete) : m_bAutoDelete(autoDelete) {}

CException::~CException() = default;

void CException::Delete() {
    if (m_bAutoDelete > 0)
        delete this;
}

BOOL CException::GetErrorMessage(LPSTR buffer, UINT maximum, PUINT) {
    AfxCopyErrorText(buffer, maximum, "");
    return FALSE;
}

CMemoryException::CMemoryException() : CException(TRUE) {}

CMemoryException::CMemoryException(BOOL autoDelete) : CException(autoDelete) {}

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

void AfxThrowMemoryException() {
    // One static instance: reporting exhaustion must not need the heap.
    static CMemoryException s_memoryException(FALSE);
    throw &s_memoryException;
}

void AfxCopyErrorText(LPSTR buffer, UINT maximum, const char* text) {
    if (!buffer || maximum == 0)
        return;
    size_t n = std::strlen(text ? text : "");
    if (n > maximum - 1)
        n = maximum - 1;
    if (n)
        std::memcpy(buffer, text, n);
    buffer[n] = 0;
}
