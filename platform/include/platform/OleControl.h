#pragma once

// Controls made by class id. A class registered with RegisterComClass (HostSettings.h)
// whose object answers IID_IControlObject is a control: CControlWnd::CreateControl makes
// its window as a child of a dialog or any window, and from then on code reaches it by
// dispatch calls on that window (CControlWnd::InvokeHelper, GetProperty, SetProperty),
// usually through a wrapper class derived from CControlWnd and bound to the control by
// DDX_Control. The control's events reach its parent's message map by control id and
// DISPID (ON_EVENT, chained like every other entry of the map).
//
// A dialog template may name a class id as a control's class ("{...}"); the control's text
// is then its initial properties, handed to the control as they stand.
//
// I2 and BOOL values travel in a VARIANT's lVal, sign-extended (VARIANT_TRUE is -1).

#include "platform/Com.h"
#include "platform/Exception.h"
#include "platform/Variant.h"
#include "platform/Window.h"

class CDataExchange;
class CFile;

using DISPID = LONG;
using VARIANT_BOOL = short;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;
inline constexpr VARTYPE VT_I2 = 2;
inline constexpr VARTYPE VT_BOOL = 11;
// As a dispatch call's argument or result type: a VARIANT of any content.
inline constexpr VARTYPE VT_VARIANT = 12;

inline VARIANT VariantFromI2(SHORT value) {
    VARIANT v{};
    v.vt = VT_I2;
    v.lVal = value;
    return v;
}
inline VARIANT VariantFromI4(LONG value) {
    VARIANT v{};
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}
inline VARIANT VariantFromBool(bool value) {
    VARIANT v{};
    v.vt = VT_BOOL;
    v.lVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}
inline SHORT VariantI2(const VARIANT& v) {
    return static_cast<SHORT>(v.lVal);
}
inline bool VariantBool(const VARIANT& v) {
    return static_cast<SHORT>(v.lVal) != VARIANT_FALSE;
}
// Clears destination, then copies source into it (a BSTR is copied, not shared).
PLATFORM_API HRESULT VariantCopy(VARIANT* destination, const VARIANT* source);

// Dispatch call kinds.
inline constexpr WORD DISPATCH_METHOD = 0x1;
inline constexpr WORD DISPATCH_PROPERTYGET = 0x2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 0x4;

// A dispatch call's failures.
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);

// The argument codes of InvokeHelper's parameter list (a string of them).
#define VTS_I2 "\x02"
#define VTS_I4 "\x03"
#define VTS_BSTR "\x08"
#define VTS_BOOL "\x0B"
#define VTS_VARIANT "\x0C"

// {6B1D2E40-5A63-4C21-9D7E-3F0A8C5B1E01}
inline constexpr IID IID_IControlEvents = {
    0x6B1D2E40, 0x5A63, 0x4C21, {0x9D, 0x7E, 0x3F, 0x0A, 0x8C, 0x5B, 0x1E, 0x01}};
// {6B1D2E41-5A63-4C21-9D7E-3F0A8C5B1E01}
inline constexpr IID IID_IControlObject = {
    0x6B1D2E41, 0x5A63, 0x4C21, {0x9D, 0x7E, 0x3F, 0x0A, 0x8C, 0x5B, 0x1E, 0x01}};

// Where a control's events go: the layer hands one to the control when it makes it.
struct IControlEvents {
    virtual void FireEvent(DISPID dispid) = 0;

protected:
    ~IControlEvents() = default;
};

// What a control's object answers to the layer.
struct IControlObject : IUnknown {
    // Makes the control's window: a child of parent with the id, style and rectangle;
    // initialState is the template's text of initial properties (null or empty: none).
    // The object lives as long as its window: it keeps a reference of its own until the
    // window is destroyed. Null when the window cannot be made.
    virtual HWND CreateControlWindow(HWND parent, DWORD style, const RECT& rect, UINT id,
                                     LPCSTR initialState) = 0;
    // The window made, null once it is gone.
    virtual HWND GetControlWindow() = 0;
    // A dispatch call: args in the order of the member's arguments, each of the member's
    // type (VT_I2, VT_I4, VT_BOOL, VT_BSTR, or a VARIANT of any content where the member
    // takes one); result, where the member answers one, is set to its type. S_OK, or
    // DISP_E_MEMBERNOTFOUND, DISP_E_TYPEMISMATCH or DISP_E_BADPARAMCOUNT.
    virtual HRESULT Invoke(DISPID dispid, WORD flags, const VARIANT* args, UINT argCount,
                           VARIANT* result) = 0;
    // Connects the sink that the control fires its events into (null: none).
    virtual void Advise(IControlEvents* sink) = 0;

protected:
    ~IControlObject() = default;
};

// The framework's dispatch exception: a failed dispatch call (a member the control does
// not have, a wrong type, no control at all). The catcher frees it with Delete().
class PLATFORM_API COleDispatchException : public CException {
    DECLARE_DYNAMIC(COleDispatchException)
public:
    COleDispatchException(LPCSTR description, UINT helpId, WORD code);
    BOOL GetErrorMessage(LPSTR buffer, UINT maximum, PUINT helpContext = nullptr) override;

    WORD m_wCode;
    HRESULT m_scError = 0;
    CString m_strDescription;
};

// A window that is a control made by class id: the framework's members for making it and
// for the dispatch calls on it.
class PLATFORM_API CControlWnd : public CWnd {
    DECLARE_DYNCREATE(CControlWnd)
public:
    CControlWnd() = default;
    // An object that goes before its window destroys the window here, while its own
    // WindowProc still hands WM_NCDESTROY to the control: the base's destructor would not.
    ~CControlWnd() override;
    // Makes the control of the registered class as this object's window, a child of parent
    // with the id; the class id in its text form ("{...}") in the second form. windowName
    // is handed to the control as its initial properties. A persisted state (persist) is
    // not supported: FALSE then. FALSE when the class is not registered
    // (REGDB_E_CLASSNOTREG, the thread's last error) or is not a control, or its window
    // cannot be made.
    BOOL CreateControl(REFCLSID clsid, LPCSTR windowName, DWORD style, const RECT& rect,
                       CWnd* parent, UINT id, CFile* persist = nullptr, BOOL storage = FALSE,
                       BSTR licenseKey = nullptr);
    BOOL CreateControl(LPCSTR classId, LPCSTR windowName, DWORD style, const RECT& rect,
                       CWnd* parent, UINT id, CFile* persist = nullptr, BOOL storage = FALSE,
                       BSTR licenseKey = nullptr);
    // A dispatch call on this window's control: flags DISPATCH_METHOD, DISPATCH_PROPERTYGET
    // or DISPATCH_PROPERTYPUT; the result of type returnType (VT_EMPTY: none) into
    // returnValue (VT_I2 SHORT*, VT_I4 LONG*, VT_BOOL BOOL*, VT_BSTR CString*, VT_VARIANT
    // VARIANT*, which the caller clears); the arguments after paramInfo, one VTS_ code each
    // (VTS_I2 int, VTS_I4 long, VTS_BOOL BOOL, VTS_BSTR LPCSTR, VTS_VARIANT const VARIANT*).
    // A window that is no such control, a member it does not have, or a value of the wrong
    // type throws COleDispatchException.
    void InvokeHelper(DISPID dispid, WORD flags, VARTYPE returnType, void* returnValue,
                      const BYTE* paramInfo, ...);
    void GetProperty(DISPID dispid, VARTYPE type, void* value) const;
    // The value after type as InvokeHelper takes an argument of that type.
    void SetProperty(DISPID dispid, VARTYPE type, ...);

protected:
    // The control's own procedure sees WM_NCDESTROY too: the control lives as long as its
    // window.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The code of a control's event in its WM_NOTIFY (DISPIDs -2048 to 2047).
inline constexpr UINT ControlEventCode(DISPID dispid) {
    return 0x5000u | (static_cast<UINT>(dispid) & 0x0FFFu);
}

// An entry of a message map for a control's event (no arguments); params is VTS_NONE.
#define VTS_NONE ""
#define ON_EVENT(theClass, id, dispid, handler, params)                                            \
    {WM_NOTIFY,                                                                                    \
     ControlEventCode(dispid),                                                                     \
     static_cast<UINT>(id),                                                                        \
     static_cast<UINT>(id),                                                                        \
     AfxSig_vv,                                                                                    \
     AFX_MSG_HANDLER_(void(CCmdTarget::*)(), static_cast<void (theClass::*)()>(handler)),          \
     nullptr},

// Exchanges an integer property of the control id (by DISPID) with value.
PLATFORM_API void DDX_OCInt(CDataExchange* dx, int id, DISPID dispid, int& value);
PLATFORM_API void DDX_OCInt(CDataExchange* dx, int id, DISPID dispid, long& value);
