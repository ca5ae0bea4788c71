#pragma once

// What the stand-ins for the dialogs' controls share: the object the layer makes by class
// id, its window (a plain child window that the dialog's wrapper may bind to; the stand-in's
// own parts are children of it), its reference count, and the checks of a dispatch call's
// arguments. A stand-in fires its events on the user's input only.

#include <atomic>

#include "platform/OleControl.h"
#include "tavrel/StringW.h"

namespace dialogs {

// The 8-bit form of a text, in the ANSI code page.
CString AnsiText(const StringW& text);

// One dispatch call as the control receives it.
struct DispatchCall {
    DISPID dispid;
    WORD flags;
    const VARIANT* args;
    UINT count;
    VARIANT* result;

    bool Method(UINT arguments) const { return (flags & DISPATCH_METHOD) && count == arguments; }
    bool Get() const { return (flags & DISPATCH_PROPERTYGET) && count == 0 && result; }
    bool Put() const { return (flags & DISPATCH_PROPERTYPUT) && count == 1; }
    // The argument as a value of its type; false when it is of another.
    bool I2(UINT i, SHORT& value) const;
    bool I4(UINT i, LONG& value) const;
    bool Bool(UINT i, bool& value) const;
    bool Text(UINT i, CString& value) const;
    // Any VARIANT: its UTF-16 text (empty for one that holds no string).
    StringW Variant(UINT i) const { return StringW(args[i]); }

    void ReturnI2(SHORT value) const;
    void ReturnI4(LONG value) const;
    void ReturnBool(bool value) const;
    void ReturnText(const CString& value) const;
    void ReturnVariant(const StringW& value) const;
};

// A BOOL property kept in member (get or put); the call's result for any other use.
HRESULT BoolProperty(const DispatchCall& call, bool& member);
HRESULT I2Property(const DispatchCall& call, SHORT& member);
HRESULT I4Property(const DispatchCall& call, LONG& member);

class ControlStandIn : public IControlObject {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HWND CreateControlWindow(HWND parent, DWORD style, const RECT& rect, UINT id,
                             LPCSTR initialState) override;
    HWND GetControlWindow() override { return m_window; }
    HRESULT Invoke(DISPID dispid, WORD flags, const VARIANT* args, UINT count,
                   VARIANT* result) override;
    void Advise(IControlEvents* sink) override { m_sink = sink; }

    void Fire(DISPID dispid) {
        if (m_sink)
            m_sink->FireEvent(dispid);
    }

    // The window that takes the focus and the keys when the control gets the focus.
    virtual HWND FocusWindow() { return m_window; }

protected:
    ControlStandIn() = default;
    virtual ~ControlStandIn() = default;

    // Makes the stand-in's parts in m_window; false fails the creation.
    virtual bool OnCreate() = 0;
    virtual void OnSize(int, int) {}
    virtual void OnPaint(HDC) {}
    virtual void OnClick() {}
    virtual void OnEnable(bool) {}
    // A WM_COMMAND from one of the stand-in's parts.
    virtual void OnChildCommand(WPARAM, LPARAM) {}
    // The members beyond AboutBox.
    virtual HRESULT Member(const DispatchCall& call) = 0;

    // The dialog (or other parent) the control stands in.
    HWND Parent() const { return m_window ? ::GetParent(m_window) : nullptr; }

    HWND m_window = nullptr;
    // The template's text of initial properties, as it was handed over.
    CString m_initialState;

private:
    static LRESULT SiteProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::atomic<ULONG> m_references{1};
    IControlEvents* m_sink = nullptr;
};

// Makes the stand-ins known by their class ids (the library's start-up does it), and
// forgets them again (its unloading).
void RegisterControlStandIns();
void RevokeControlStandIns();

} // namespace dialogs
