// Error messages and the current error, which is kept per thread.
#include <atomic>
#include <cstdio>

#include "ZelPlatform.h"

namespace zelplatform {
namespace {

// Class and text are fixed at construction; only the reference count changes afterwards, so one
// message can be current and held by callers at once.
class CErrorMessage final : public IZELErrorMessage {
public:
    CErrorMessage(zelErrorClass errorClass, std::string text)
        : m_class(errorClass), m_text(std::move(text)) {}

    unsigned AddRef() override { return ++m_references; }
    unsigned Release() override {
        unsigned left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }
    zelErrorClass GetErrorClass() override { return m_class; }
    bool IsError() override { return m_class != kErrorNone; }
    void GetText(zelString* out) override {
        if (out)
            Assign(reinterpret_cast<zelStringData*>(out), m_text);
    }
    // Defined further down, because it needs t_current, which in turn needs this interface.
    void MakeCurrent() override;
    void Put(FILE* stream, bool newline) override {
        if (!stream)
            return;
        // The text is written as it stands, so percent signs in it have no special meaning.
        std::fputs(m_text.c_str(), stream);
        if (newline)
            std::fputc('\n', stream);
    }

private:
    std::atomic<unsigned> m_references{1};
    zelErrorClass m_class;
    std::string m_text;
};

// The thread's current error; holds one reference.
struct CurrentError {
    IZELErrorMessage* message = nullptr;
    // Runs when the thread ends and drops the reference it still holds.
    ~CurrentError() { Set(nullptr); }
    // The new message is referenced before the old one is released. If the same message is set
    // again with a count of 1, it goes 1, 2, 1; the other order would reach 0 and delete it.
    void Set(IZELErrorMessage* next) {
        if (next)
            next->AddRef();
        if (message)
            message->Release();
        message = next;
    }
};

thread_local CurrentError t_current;

void CErrorMessage::MakeCurrent() {
    t_current.Set(this);
}

void ClearLastError() {
    t_current.Set(nullptr);
}

// Always a message, one that holds no error when none is current.
void GetLastError(IZELErrorMessage** out) {
    if (!out)
        return;
    if (t_current.message) {
        // The caller gets a reference of its own, so the message outlives a later ClearLastError
        // or RaiseError.
        t_current.message->AddRef();
        *out = t_current.message;
    } else {
        *out = new CErrorMessage(kErrorNone, "");
    }
}

// The new message is handed over with its first reference and does not become current until
// MakeCurrent is called.
void CreateErrorMessage(IZELErrorMessage** out) {
    if (out)
        *out = new CErrorMessage(kErrorNone, "");
}

} // namespace

// The message starts at 1, Set raises it to 2 and Release brings it back to 1, leaving the
// thread's slot as sole owner.
void RaiseError(zelErrorClass errorClass, const std::string& text) {
    auto* message = new CErrorMessage(errorClass, text);
    t_current.Set(message);
    message->Release();
}

void ClearError() {
    ClearLastError();
}

void RegisterErrors(void** table) {
    Put<106>(table, &ClearLastError);
    Put<107>(table, &GetLastError);
    Put<109>(table, &CreateErrorMessage);
}

} // namespace zelplatform
