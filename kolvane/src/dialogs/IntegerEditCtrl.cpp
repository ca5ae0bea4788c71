/*
 * Wraps an ActiveX control that holds a whole number, passing its value, frame flags and about box
 * through by dispatch id once Create has made the control.
 */
#include "kolvane/IntegerEditCtrl.h"

IMPLEMENT_DYNCREATE(CIntegerEditCtrl, CControlWnd)

CIntegerEditCtrl::CIntegerEditCtrl() = default;
CIntegerEditCtrl::~CIntegerEditCtrl() = default;

const CLSID& CIntegerEditCtrl::GetClsid() {
    // {D0491BC6-8212-11D0-A8A2-00AA00ACC8DB}
    static const CLSID clsid = {
        0xD0491BC6, 0x8212, 0x11D0, {0xA8, 0xA2, 0x00, 0xAA, 0x00, 0xAC, 0xC8, 0xDB}};
    return clsid;
}

BOOL CIntegerEditCtrl::Create(LPCSTR, LPCSTR windowName, DWORD style, const RECT& rect,
                              CWnd* parent, UINT id) {
    return CreateControl(GetClsid(), windowName, style, rect, parent, id);
}

// This overload also hands over saved state and a licence key, which the other leaves out.
BOOL CIntegerEditCtrl::Create(LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                              UINT id, CFile* persist, BOOL storage, BSTR licenseKey) {
    return CreateControl(GetClsid(), windowName, style, rect, parent, id, persist, storage,
                         licenseKey);
}

long CIntegerEditCtrl::GetValue() {
    // Zero is returned when the read stores nothing, so a caller cannot tell that case from a real
    // 0.
    LONG value = 0;
    GetProperty(1, VT_I4, &value);
    return value;
}

void CIntegerEditCtrl::SetValue(long value) {
    SetProperty(1, VT_I4, value);
}

void CIntegerEditCtrl::SetFrameFlags(long arg1) {
    // Id 2 is a method and not a property, hence InvokeHelper with one VTS_I4 for the single
    // argument.
    InvokeHelper(2, DISPATCH_METHOD, VT_EMPTY, nullptr, reinterpret_cast<const BYTE*>(VTS_I4),
                 arg1);
}

void CIntegerEditCtrl::AboutBox() {
    InvokeHelper(-552, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
}
