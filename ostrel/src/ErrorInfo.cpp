// The current platform error as Ostrel composes it from the error-message interface.
#include "Binding.h"
#include "ostrel/Platform.h"
#include "ostrel/String.h"

zelErrorClass zelGetLastError(zelString& text) {
    IZELErrorMessage* message = nullptr;
    zelGetLastError(&message);
    // Without a message there is no error to tell: an empty text and class 0.
    if (!OSTREL_CHECK(message != NULL, "m_ptr != NULL", ostrel::kHeaderSmartPointer)) {
        text.Empty();
        OSTREL_CHECK(message != NULL, "m_ptr != NULL", ostrel::kHeaderSmartPointer);
        return 0;
    }
    message->GetText(&text);
    zelErrorClass errorClass = message->GetErrorClass();
    message->Release();
    return errorClass;
}

zelSaveErrorInfo::zelSaveErrorInfo() : m_message(nullptr) {
    zelGetLastError(&m_message);
}

// A missing message counts as "no error": the current error is cleared.
zelSaveErrorInfo::~zelSaveErrorInfo() {
    if (m_message && m_message->IsError())
        m_message->MakeCurrent();
    else
        zelClearLastError();
    if (m_message)
        m_message->Release();
}

bool zelSaveErrorInfo::Check() const {
    return OSTREL_CHECK(m_message != NULL, "m_ptr != NULL", ostrel::kHeaderSmartPointer);
}

bool zelSaveErrorInfo::IsError() const {
    return Check() && m_message->IsError();
}

zelErrorClass zelSaveErrorInfo::GetErrorClass() const {
    return Check() ? m_message->GetErrorClass() : 0;
}

void zelSaveErrorInfo::GetMessage(IZELErrorMessage** out) const {
    *out = m_message;
    if (Check())
        m_message->AddRef();
}

void zelSaveErrorInfo::GetMessage(zelString& out) const {
    if (Check())
        m_message->GetText(&out);
    else
        out.Empty();
}

void zelSaveErrorInfo::Put(FILE* stream, bool newline) const {
    if (Check())
        m_message->Put(stream, newline);
}
