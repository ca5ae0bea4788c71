/*
 * Turns C++ calls into dispatch calls on a hosted list box control, so that dialog code needs no
 * dispids of its own. The object keeps no copy of the list: properties go through GetProperty and
 * SetProperty, methods through InvokeHelper, and the answers come from the control. The control
 * must therefore exist, here made by CreateControl with the id from GetClsid, before a property or
 * method of the list is used.
 */
#include "kolvane/UnicodeListBoxCtrl.h"

IMPLEMENT_DYNCREATE(CUnicodeListBoxCtrl, CControlWnd)

CUnicodeListBoxCtrl::CUnicodeListBoxCtrl() = default;
CUnicodeListBoxCtrl::~CUnicodeListBoxCtrl() = default;

const CLSID& CUnicodeListBoxCtrl::GetClsid() {
    // {F86AA078-4DC7-11D0-A88E-00AA00ACC8DB}
    static const CLSID clsid = {
        0xF86AA078, 0x4DC7, 0x11D0, {0xA8, 0x8E, 0x00, 0xAA, 0x00, 0xAC, 0xC8, 0xDB}};
    return clsid;
}

// The unnamed first argument is ignored: the class id alone decides what is made.
BOOL CUnicodeListBoxCtrl::Create(LPCSTR, LPCSTR windowName, DWORD style, const RECT& rect,
                                 CWnd* parent, UINT id) {
    return CreateControl(GetClsid(), windowName, style, rect, parent, id);
}

BOOL CUnicodeListBoxCtrl::Create(LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                                 UINT id, CFile* persist, BOOL storage, BSTR licenseKey) {
    return CreateControl(GetClsid(), windowName, style, rect, parent, id, persist, storage,
                         licenseKey);
}

BOOL CUnicodeListBoxCtrl::GetDisableNoScroll() {
    // Starts at 0, so the answer is FALSE if the call writes nothing.
    BOOL value = 0;
    GetProperty(1, VT_BOOL, &value);
    return value;
}

void CUnicodeListBoxCtrl::SetDisableNoScroll(BOOL value) {
    SetProperty(1, VT_BOOL, value);
}

BOOL CUnicodeListBoxCtrl::GetVerticalScroll() {
    BOOL value = 0;
    GetProperty(2, VT_BOOL, &value);
    return value;
}

void CUnicodeListBoxCtrl::SetVerticalScroll(BOOL value) {
    SetProperty(2, VT_BOOL, value);
}

BOOL CUnicodeListBoxCtrl::GetHorizontalScroll() {
    BOOL value = 0;
    GetProperty(3, VT_BOOL, &value);
    return value;
}

void CUnicodeListBoxCtrl::SetHorizontalScroll(BOOL value) {
    SetProperty(3, VT_BOOL, value);
}

BOOL CUnicodeListBoxCtrl::GetAutoSort() {
    BOOL value = 0;
    GetProperty(4, VT_BOOL, &value);
    return value;
}

void CUnicodeListBoxCtrl::SetAutoSort(BOOL value) {
    SetProperty(4, VT_BOOL, value);
}

void CUnicodeListBoxCtrl::ResetContents() {
    InvokeHelper(5, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
}

long CUnicodeListBoxCtrl::GetCount() {
    LONG result = 0;
    InvokeHelper(6, DISPATCH_METHOD, VT_I4, &result, nullptr);
    return result;
}

long CUnicodeListBoxCtrl::GetCurSel() {
    LONG result = 0;
    InvokeHelper(7, DISPATCH_METHOD, VT_I4, &result, nullptr);
    return result;
}

short CUnicodeListBoxCtrl::GetItemStyle(long arg1) {
    SHORT result = 0;
    InvokeHelper(8, DISPATCH_METHOD, VT_I2, &result, reinterpret_cast<const BYTE*>(VTS_I4), arg1);
    return result;
}

// The VARIANT is handed back as the control filled it and is not cleared here, so the caller owns
// what it holds and must call VariantClear on it.
VARIANT CUnicodeListBoxCtrl::GetItemString(long arg1) {
    VARIANT result;
    // Makes the type tag VT_EMPTY, so the result is a valid VARIANT even if the call stores
    // nothing.
    VariantInit(&result);
    InvokeHelper(9, DISPATCH_METHOD, VT_VARIANT, &result, reinterpret_cast<const BYTE*>(VTS_I4),
                 arg1);
    return result;
}

void CUnicodeListBoxCtrl::SetCurSel(long arg1) {
    InvokeHelper(10, DISPATCH_METHOD, VT_EMPTY, nullptr, reinterpret_cast<const BYTE*>(VTS_I4),
                 arg1);
}

void CUnicodeListBoxCtrl::DeleteString(long arg1) {
    InvokeHelper(11, DISPATCH_METHOD, VT_EMPTY, nullptr, reinterpret_cast<const BYTE*>(VTS_I4),
                 arg1);
}

long CUnicodeListBoxCtrl::AddString(const VARIANT& arg1, short arg2) {
    LONG result = 0;
    // The two VTS literals join into one parameter list. The arguments after it must follow its
    // order and types, as the compiler does not check a variable argument list: the VARIANT goes
    // by address and the short travels as an int.
    InvokeHelper(12, DISPATCH_METHOD, VT_I4, &result,
                 reinterpret_cast<const BYTE*>(VTS_VARIANT VTS_I2), &arg1, static_cast<int>(arg2));
    return result;
}

void CUnicodeListBoxCtrl::SelectString(const VARIANT& arg1, BOOL arg2) {
    InvokeHelper(13, DISPATCH_METHOD, VT_EMPTY, nullptr,
                 reinterpret_cast<const BYTE*>(VTS_VARIANT VTS_BOOL), &arg1, arg2);
}

void CUnicodeListBoxCtrl::AboutBox() {
    InvokeHelper(-552, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
}
