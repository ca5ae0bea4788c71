/*
 * Wraps an ActiveX time edit control in a window class. Calls become property or method requests
 * by dispatch id, so the ids and type codes must match the control's own interface.
 */
#include "kolvane/TimeEditCtrl.h"

IMPLEMENT_DYNCREATE(CTimeEditCtrl, CControlWnd)

CTimeEditCtrl::CTimeEditCtrl() = default;
CTimeEditCtrl::~CTimeEditCtrl() = default;

const CLSID& CTimeEditCtrl::GetClsid() {
    // {3FB422F3-22AF-11D1-9E75-00AA00ACC8DB}
    static const CLSID clsid = {
        0x3FB422F3, 0x22AF, 0x11D1, {0x9E, 0x75, 0x00, 0xAA, 0x00, 0xAC, 0xC8, 0xDB}};
    return clsid;
}

// The unnamed class name is ignored, since the CLSID decides which control is created.
BOOL CTimeEditCtrl::Create(LPCSTR, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                           UINT id) {
    return CreateControl(GetClsid(), windowName, style, rect, parent, id);
}

BOOL CTimeEditCtrl::Create(LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                           CFile* persist, BOOL storage, BSTR licenseKey) {
    return CreateControl(GetClsid(), windowName, style, rect, parent, id, persist, storage,
                         licenseKey);
}

long CTimeEditCtrl::GetTimeData() {
    // Zero is returned if GetProperty leaves the value untouched.
    LONG value = 0;
    GetProperty(1, VT_I4, &value);
    return value;
}

void CTimeEditCtrl::SetTimeData(long value) {
    SetProperty(1, VT_I4, value);
}

// Id 2 is this control's own numbering; a method of the same name on another control may have
// another id.
void CTimeEditCtrl::SetFrameFlags(long arg1) {
    InvokeHelper(2, DISPATCH_METHOD, VT_EMPTY, nullptr, reinterpret_cast<const BYTE*>(VTS_I4),
                 arg1);
}

void CTimeEditCtrl::AboutBox() {
    InvokeHelper(-552, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
}
