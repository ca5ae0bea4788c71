/*
 * Wraps an ActiveX text control so that callers use typed C++ methods. A Create overload must
 * first make the control from the class id; after that each getter, setter or command is forwarded
 * to it by dispatch id. No property value is cached here, so every read asks the control.
 */
#include "kolvane/FancyTextCtrl.h"

IMPLEMENT_DYNCREATE(CFancyTextCtrl, CControlWnd)

CFancyTextCtrl::CFancyTextCtrl() = default;
CFancyTextCtrl::~CFancyTextCtrl() = default;

// The id is a function-local static, so the returned reference stays valid after the call.
const CLSID& CFancyTextCtrl::GetClsid() {
    // {273E290B-7058-11D0-A896-00AA00ACC8DB}
    static const CLSID clsid = {
        0x273E290B, 0x7058, 0x11D0, {0xA8, 0x96, 0x00, 0xAA, 0x00, 0xAC, 0xC8, 0xDB}};
    return clsid;
}

// The first string is ignored, because the class id alone picks the control.
BOOL CFancyTextCtrl::Create(LPCSTR, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                            UINT id) {
    return CreateControl(GetClsid(), windowName, style, rect, parent, id);
}

BOOL CFancyTextCtrl::Create(LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                            CFile* persist, BOOL storage, BSTR licenseKey) {
    return CreateControl(GetClsid(), windowName, style, rect, parent, id, persist, storage,
                         licenseKey);
}

CString CFancyTextCtrl::GetText() {
    CString value;
    // Negative dispatch ids are the stock ones that OLE reserves, while the positive ones are the
    // control's own.
    GetProperty(-517, VT_BSTR, &value);
    return value;
}

void CFancyTextCtrl::SetText(LPCSTR value) {
    SetProperty(-517, VT_BSTR, value);
}

long CFancyTextCtrl::GetBackgroundColour() {
    // Starts at zero, so a read that writes nothing returns 0.
    LONG value = 0;
    GetProperty(1, VT_I4, &value);
    return value;
}

void CFancyTextCtrl::SetBackgroundColour(long value) {
    SetProperty(1, VT_I4, value);
}

long CFancyTextCtrl::GetTextColour() {
    LONG value = 0;
    GetProperty(2, VT_I4, &value);
    return value;
}

void CFancyTextCtrl::SetTextColour(long value) {
    // The VT tag has to agree with the type of the value passed and with the getter's tag for the
    // same id.
    SetProperty(2, VT_I4, value);
}

BOOL CFancyTextCtrl::GetBold() {
    BOOL value = 0;
    GetProperty(3, VT_BOOL, &value);
    return value;
}

void CFancyTextCtrl::SetBold(BOOL value) {
    SetProperty(3, VT_BOOL, value);
}

BOOL CFancyTextCtrl::GetItalic() {
    BOOL value = 0;
    GetProperty(4, VT_BOOL, &value);
    return value;
}

void CFancyTextCtrl::SetItalic(BOOL value) {
    SetProperty(4, VT_BOOL, value);
}

BOOL CFancyTextCtrl::GetEnabled() {
    BOOL value = 0;
    GetProperty(-514, VT_BOOL, &value);
    return value;
}

void CFancyTextCtrl::SetEnabled(BOOL value) {
    SetProperty(-514, VT_BOOL, value);
}

void CFancyTextCtrl::AboutBox() {
    InvokeHelper(-552, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
}
