/*
 * Wraps an ActiveX date control in a CWnd class. Each method forwards to the control through its
 * dispatch interface by a fixed number, so one of the Create calls must have succeeded before the
 * others are used.
 */
#include "kolvane/DateEditCtrl.h"

IMPLEMENT_DYNCREATE(CDateEditCtrl, CControlWnd)

CDateEditCtrl::CDateEditCtrl() = default;
CDateEditCtrl::~CDateEditCtrl() = default;

const CLSID& CDateEditCtrl::GetClsid() {
    // {3FB422F7-22AF-11D1-9E75-00AA00ACC8DB}
    static const CLSID clsid = {
        0x3FB422F7, 0x22AF, 0x11D1, {0x9E, 0x75, 0x00, 0xAA, 0x00, 0xAC, 0xC8, 0xDB}};
    return clsid;
}

// The first argument, a window class name, is ignored, because the class id decides which control
// is made.
BOOL CDateEditCtrl::Create(LPCSTR, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                           UINT id) {
    return CreateControl(GetClsid(), windowName, style, rect, parent, id);
}

BOOL CDateEditCtrl::Create(LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                           CFile* persist, BOOL storage, BSTR licenseKey) {
    return CreateControl(GetClsid(), windowName, style, rect, parent, id, persist, storage,
                         licenseKey);
}

long CDateEditCtrl::GetDateData() {
    LONG value = 0;
    // Property 1 is read and written as a 32-bit integer, so VT_I4 must match the LONG passed
    // here.
    GetProperty(1, VT_I4, &value);
    return value;
}

void CDateEditCtrl::SetDateData(long value) {
    SetProperty(1, VT_I4, value);
}

void CDateEditCtrl::SetFormat(LPCSTR arg1) {
    // InvokeHelper takes its arguments unchecked, so the VTS_ string must agree with their number
    // and types.
    InvokeHelper(2, DISPATCH_METHOD, VT_EMPTY, nullptr, reinterpret_cast<const BYTE*>(VTS_BSTR),
                 arg1);
}

void CDateEditCtrl::SetFrameFlags(long arg1) {
    InvokeHelper(3, DISPATCH_METHOD, VT_EMPTY, nullptr, reinterpret_cast<const BYTE*>(VTS_I4),
                 arg1);
}

void CDateEditCtrl::AboutBox() {
    InvokeHelper(-552, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
}
