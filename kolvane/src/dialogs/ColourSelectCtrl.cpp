/*
 * Drives an ActiveX colour control by forwarding each call to it through CControlWnd, under a
 * fixed class id and fixed dispatch ids. No property value is kept on this side, so a getter asks
 * the control each time. The control therefore has to be created before a property is read or set.
 */
#include "kolvane/ColourSelectCtrl.h"

IMPLEMENT_DYNCREATE(CColourSelectCtrl, CControlWnd)

CColourSelectCtrl::CColourSelectCtrl() = default;
CColourSelectCtrl::~CColourSelectCtrl() = default;

const CLSID& CColourSelectCtrl::GetClsid() {
    // {273E2907-7058-11D0-A896-00AA00ACC8DB}
    static const CLSID clsid = {
        0x273E2907, 0x7058, 0x11D0, {0xA8, 0x96, 0x00, 0xAA, 0x00, 0xAC, 0xC8, 0xDB}};
    return clsid;
}

// The first argument, a window class name, is ignored: GetClsid alone decides which control is
// made.
BOOL CColourSelectCtrl::Create(LPCSTR, LPCSTR windowName, DWORD style, const RECT& rect,
                               CWnd* parent, UINT id) {
    return CreateControl(GetClsid(), windowName, style, rect, parent, id);
}

BOOL CColourSelectCtrl::Create(LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                               UINT id, CFile* persist, BOOL storage, BSTR licenseKey) {
    return CreateControl(GetClsid(), windowName, style, rect, parent, id, persist, storage,
                         licenseKey);
}

BOOL CColourSelectCtrl::GetEnableBorder() {
    // Starts at 0, so the result is defined even if the call stores nothing.
    BOOL value = 0;
    GetProperty(1, VT_BOOL, &value);
    return value;
}

void CColourSelectCtrl::SetEnableBorder(BOOL value) {
    SetProperty(1, VT_BOOL, value);
}

BOOL CColourSelectCtrl::GetShowPaletteButton() {
    BOOL value = 0;
    GetProperty(2, VT_BOOL, &value);
    return value;
}

void CColourSelectCtrl::SetShowPaletteButton(BOOL value) {
    SetProperty(2, VT_BOOL, value);
}

long CColourSelectCtrl::GetColour() {
    LONG value = 0;
    GetProperty(3, VT_I4, &value);
    return value;
}

void CColourSelectCtrl::SetColour(long value) {
    SetProperty(3, VT_I4, value);
}

short CColourSelectCtrl::GetBorderStyle() {
    // VT_I2 means a 16-bit value, so the variable behind the pointer must be a SHORT. -504 is the
    // stock border style property of OLE controls.
    SHORT value = 0;
    GetProperty(-504, VT_I2, &value);
    return value;
}

void CColourSelectCtrl::SetBorderStyle(short value) {
    SetProperty(-504, VT_I2, value);
}

void CColourSelectCtrl::AboutBox() {
    // -552 is the standard dispatch id for an about box; the method takes no arguments and returns
    // nothing.
    InvokeHelper(-552, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
}
