/*
 * Wraps an ActiveX edit control whose text is exchanged as VARIANTs. Appearance, limits, clipboard
 * and selection are all methods called by dispatch id, and the enabled state is the one property.
 * No text or setting is cached here, so the control holds the whole state.
 */
#include "kolvane/UnicodeEditCtrl.h"

IMPLEMENT_DYNCREATE(CUnicodeEditCtrl, CControlWnd)

CUnicodeEditCtrl::CUnicodeEditCtrl() = default;
CUnicodeEditCtrl::~CUnicodeEditCtrl() = default;

const CLSID& CUnicodeEditCtrl::GetClsid() {
    // {F86AA080-4DC7-11D0-A88E-00AA00ACC8DB}
    static const CLSID clsid = {
        0xF86AA080, 0x4DC7, 0x11D0, {0xA8, 0x8E, 0x00, 0xAA, 0x00, 0xAC, 0xC8, 0xDB}};
    return clsid;
}

BOOL CUnicodeEditCtrl::Create(LPCSTR, LPCSTR windowName, DWORD style, const RECT& rect,
                              CWnd* parent, UINT id) {
    return CreateControl(GetClsid(), windowName, style, rect, parent, id);
}

// Forwards everything to CreateControl; the licence key and saved state matter only to controls
// that use them.
BOOL CUnicodeEditCtrl::Create(LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                              UINT id, CFile* persist, BOOL storage, BSTR licenseKey) {
    return CreateControl(GetClsid(), windowName, style, rect, parent, id, persist, storage,
                         licenseKey);
}

// Uses the standard dispatch id for the enabled state, not one of the control's own numbers. This
// asks the control itself, which is separate from the window's enabled style.
BOOL CUnicodeEditCtrl::GetEnabled() {
    BOOL value = 0;
    GetProperty(-514, VT_BOOL, &value);
    return value;
}

void CUnicodeEditCtrl::SetEnabled(BOOL value) {
    SetProperty(-514, VT_BOOL, value);
}

// The VARIANT is passed by address to match VTS_VARIANT, and stays the caller's to clear.
void CUnicodeEditCtrl::SetString(const VARIANT& arg1) {
    InvokeHelper(1, DISPATCH_METHOD, VT_EMPTY, nullptr, reinterpret_cast<const BYTE*>(VTS_VARIANT),
                 &arg1);
}

// Returns a VARIANT the caller must clear, since a returned string is allocated for it. It is
// empty if the call writes nothing.
VARIANT CUnicodeEditCtrl::GetString() {
    VARIANT result;
    VariantInit(&result);
    InvokeHelper(2, DISPATCH_METHOD, VT_VARIANT, &result, nullptr);
    return result;
}

// Three arguments need three type codes in the same order. Under VTS_BSTR the helper takes an
// ordinary C string and makes the BSTR itself, so none should be allocated here.
void CUnicodeEditCtrl::SetFontData(LPCSTR arg1, BOOL arg2, BOOL arg3) {
    InvokeHelper(3, DISPATCH_METHOD, VT_EMPTY, nullptr,
                 reinterpret_cast<const BYTE*>(VTS_BSTR VTS_BOOL VTS_BOOL), arg1, arg2, arg3);
}

void CUnicodeEditCtrl::SetColours(long arg1, long arg2) {
    InvokeHelper(4, DISPATCH_METHOD, VT_EMPTY, nullptr,
                 reinterpret_cast<const BYTE*>(VTS_I4 VTS_I4), arg1, arg2);
}

void CUnicodeEditCtrl::MoveCursorToEnd() {
    InvokeHelper(5, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
}

void CUnicodeEditCtrl::SetBorder(BOOL arg1) {
    InvokeHelper(6, DISPATCH_METHOD, VT_EMPTY, nullptr, reinterpret_cast<const BYTE*>(VTS_BOOL),
                 arg1);
}

// The limit is sent as a signed 16-bit value, so 32767 is the largest that can be passed.
void CUnicodeEditCtrl::SetLimitText(short arg1) {
    InvokeHelper(7, DISPATCH_METHOD, VT_EMPTY, nullptr, reinterpret_cast<const BYTE*>(VTS_I2),
                 static_cast<int>(arg1));
}

void CUnicodeEditCtrl::SetMakeUpper(BOOL arg1) {
    InvokeHelper(8, DISPATCH_METHOD, VT_EMPTY, nullptr, reinterpret_cast<const BYTE*>(VTS_BOOL),
                 arg1);
}

// The id is 9 here, but 2 on the time control and 3 on the timecode control, so the bodies cannot
// be swapped.
void CUnicodeEditCtrl::SetFrameFlags(long arg1) {
    InvokeHelper(9, DISPATCH_METHOD, VT_EMPTY, nullptr, reinterpret_cast<const BYTE*>(VTS_I4),
                 arg1);
}

void CUnicodeEditCtrl::CopyToClipboard() {
    InvokeHelper(10, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
}

void CUnicodeEditCtrl::PasteClipboard() {
    InvokeHelper(11, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
}

// Takes its text like SetString, by address and without taking ownership.
void CUnicodeEditCtrl::ReplaceSel(const VARIANT& arg1) {
    InvokeHelper(12, DISPATCH_METHOD, VT_EMPTY, nullptr, reinterpret_cast<const BYTE*>(VTS_VARIANT),
                 &arg1);
}

// Takes no arguments, so the type string is null; adding a parameter means supplying one. There is
// no matching call here to turn the highlight back on.
void CUnicodeEditCtrl::SetInitialHighlightOff() {
    InvokeHelper(13, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
}

void CUnicodeEditCtrl::RemoveAllText() {
    InvokeHelper(14, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
}

void CUnicodeEditCtrl::AboutBox() {
    InvokeHelper(-552, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
}
