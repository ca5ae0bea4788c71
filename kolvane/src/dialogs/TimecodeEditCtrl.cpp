/*
 * Wraps an ActiveX timecode edit control, turning C++ calls into requests by dispatch id. The
 * window must be created through one of the Create overloads before the properties and methods
 * have a control to reach.
 */
#include "kolvane/TimecodeEditCtrl.h"

IMPLEMENT_DYNCREATE(CTimecodeEditCtrl, CControlWnd)

CTimecodeEditCtrl::CTimecodeEditCtrl() = default;
CTimecodeEditCtrl::~CTimecodeEditCtrl() = default;

// The CLSID differs from that of CTimeEditCtrl in a single digit, so take care when copying
// between the two.
const CLSID& CTimecodeEditCtrl::GetClsid() {
    // {3FB422FB-22AF-11D1-9E75-00AA00ACC8DB}
    static const CLSID clsid = {
        0x3FB422FB, 0x22AF, 0x11D1, {0x9E, 0x75, 0x00, 0xAA, 0x00, 0xAC, 0xC8, 0xDB}};
    return clsid;
}

BOOL CTimecodeEditCtrl::Create(LPCSTR, LPCSTR windowName, DWORD style, const RECT& rect,
                               CWnd* parent, UINT id) {
    return CreateControl(GetClsid(), windowName, style, rect, parent, id);
}

BOOL CTimecodeEditCtrl::Create(LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                               UINT id, CFile* persist, BOOL storage, BSTR licenseKey) {
    return CreateControl(GetClsid(), windowName, style, rect, parent, id, persist, storage,
                         licenseKey);
}

long CTimecodeEditCtrl::GetTimecodeData() {
    LONG value = 0;
    GetProperty(1, VT_I4, &value);
    return value;
}

void CTimecodeEditCtrl::SetTimecodeData(long value) {
    SetProperty(1, VT_I4, value);
}

// Varargs promote a short to int, so the cast spells out what is really passed; VTS_I2 still tells
// the helper to send a 16-bit value.
void CTimecodeEditCtrl::SetFramesPerSecond(short arg1) {
    InvokeHelper(2, DISPATCH_METHOD, VT_EMPTY, nullptr, reinterpret_cast<const BYTE*>(VTS_I2),
                 static_cast<int>(arg1));
}

void CTimecodeEditCtrl::SetFrameFlags(long arg1) {
    InvokeHelper(3, DISPATCH_METHOD, VT_EMPTY, nullptr, reinterpret_cast<const BYTE*>(VTS_I4),
                 arg1);
}

// The standard dispatch id for an About box, which is why it is negative, unlike the control's own
// ids.
void CTimecodeEditCtrl::AboutBox() {
    InvokeHelper(-552, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
}
