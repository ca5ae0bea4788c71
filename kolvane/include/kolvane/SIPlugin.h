#pragma once

// The systems-integration plug-in that a host supplies, as the system sees it: its two
// interfaces (only the slots the system calls are named; the rest are kept in their
// places), its records, the holder of one error record, and the decoders of its records.
// The plug-in allocates its error records and takes each one back for freeing.

#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Types.h"
#include "kolvane/Export.h"
#include "kolvane/ResultCode.h"
#include "tavrel/StringW.h"

// Kind 1 means cancelled; every other kind is an error.
struct sSIPluginError {
    LONG m_kind;
    WCHAR* m_text;
};

// Only the first member, the control's text, is read.
struct sCEControl2 {
    WCHAR* m_text;
};

// Up to five display texts; the list ends at the first null pointer.
struct sCEControlDisplay2 {
    WCHAR* m_texts[5];
};

class ISIPluginCore {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual void Reserved3() = 0;
    virtual void Reserved4() = 0;
    virtual void Reserved5() = 0;
    // Frees the record and clears the pointer.
    virtual void FreeError(sSIPluginError** error) = 0;

protected:
    ~ISIPluginCore() = default;
};

class ISIControlEngine {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual void Reserved3() = 0;
    virtual void Reserved4() = 0;
    virtual void Reserved5() = 0;
    virtual void Reserved6() = 0;
    virtual void Reserved7() = 0;
    virtual void Reserved8() = 0;
    // Fills the display record for the control's data string; non-zero on success, else
    // an error record.
    virtual int GetControlDisplay(const WCHAR* data, sCEControlDisplay2** display,
                                  sSIPluginError** error) = 0;
    virtual void Reserved10() = 0;
    // Frees a display record and clears the pointer.
    virtual void FreeControlDisplay(sCEControlDisplay2** display) = 0;

protected:
    ~ISIControlEngine() = default;
};

// Holds one error record of the plug-in for the length of a call.
class KOLVANE_API SIPluginError : public CObject {
    DECLARE_DYNAMIC(SIPluginError)
public:
    // The plug-in is not owned.
    explicit SIPluginError(ISIPluginCore* plugin);
    ~SIPluginError() override;
    SIPluginError(const SIPluginError&) = delete;
    SIPluginError& operator=(const SIPluginError&) = delete;

    // The out-argument for a plug-in call; a record held from before goes back first.
    operator sSIPluginError**();
    // Code 0 when no record is held.
    resultCode GetError() const;

private:
    void Release();

    ISIPluginCore* m_plugin;
    sSIPluginError* m_error;
};

// Kind 1: code 9 with the text; any other: code 194 with the text. A null text is empty;
// a null record is no error (code 0).
KOLVANE_API void siPluginConvertError(sSIPluginError* error, resultCode& result);
KOLVANE_API void siPluginDecodeCEControl2(const sCEControl2& control, StringW& text);
// Empties the array, then appends the texts up to the first null one, at most five.
KOLVANE_API void siPluginDecodeCEControlDisplay2(const sCEControlDisplay2& display,
                                                 CArray<StringW, const WCHAR*>& lines);
// The same; a null record leaves the array empty.
KOLVANE_API void siPluginDecodeCEControlDisplay2(const sCEControlDisplay2* display,
                                                 CArray<StringW, const WCHAR*>& lines);

// A counted reference to one of the plug-in's interfaces: Attach adds a reference to the
// new interface, and the one held before, like the one held at destruction, is released.
template <class Interface> class SIPluginRef {
public:
    SIPluginRef() = default;
    ~SIPluginRef() { Release(); }
    SIPluginRef(const SIPluginRef&) = delete;
    SIPluginRef& operator=(const SIPluginRef&) = delete;

    void Attach(Interface* object) {
        if (object != nullptr)
            object->AddRef();
        Release();
        m_object = object;
    }
    void Release() {
        Interface* object = m_object;
        m_object = nullptr;
        if (object != nullptr)
            object->Release();
    }
    Interface* Get() const { return m_object; }

private:
    Interface* m_object = nullptr;
};
