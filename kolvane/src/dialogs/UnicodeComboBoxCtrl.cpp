/*
 * Wraps an ActiveX combo box, exposing its settings as properties 1 to 4 and its list operations
 * as methods 5 to 12. Item text travels in VARIANTs instead of narrow C strings. The wrapper keeps
 * no copy of the items or settings, so each call goes to the control.
 */
#include "kolvane/UnicodeComboBoxCtrl.h"

// Run-time creation by class needs the default constructor below.
IMPLEMENT_DYNCREATE(CUnicodeComboBoxCtrl, CControlWnd)

CUnicodeComboBoxCtrl::CUnicodeComboBoxCtrl() = default;
CUnicodeComboBoxCtrl::~CUnicodeComboBoxCtrl() = default;

// The static lives until the program ends, so the returned reference stays valid.
const CLSID& CUnicodeComboBoxCtrl::GetClsid() {
    // {F86AA07C-4DC7-11D0-A88E-00AA00ACC8DB}
    static const CLSID clsid = {
        0xF86AA07C, 0x4DC7, 0x11D0, {0xA8, 0x8E, 0x00, 0xAA, 0x00, 0xAC, 0xC8, 0xDB}};
    return clsid;
}

BOOL CUnicodeComboBoxCtrl::Create(LPCSTR, LPCSTR windowName, DWORD style, const RECT& rect,
                                  CWnd* parent, UINT id) {
    return CreateControl(GetClsid(), windowName, style, rect, parent, id);
}

// This overload also passes on saved state and a licence key, for controls that need them at
// creation.
BOOL CUnicodeComboBoxCtrl::Create(LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                                  UINT id, CFile* persist, BOOL storage, BSTR licenseKey) {
    return CreateControl(GetClsid(), windowName, style, rect, parent, id, persist, storage,
                         licenseKey);
}

// Automation booleans are 16-bit with -1 for true, while BOOL is an int; VT_BOOL has the helper
// convert between them, so value must be a full BOOL.
BOOL CUnicodeComboBoxCtrl::GetDisableNoScroll() {
    BOOL value = 0;
    GetProperty(1, VT_BOOL, &value);
    return value;
}

void CUnicodeComboBoxCtrl::SetDisableNoScroll(BOOL value) {
    SetProperty(1, VT_BOOL, value);
}

BOOL CUnicodeComboBoxCtrl::GetVerticalScroll() {
    BOOL value = 0;
    GetProperty(2, VT_BOOL, &value);
    return value;
}

void CUnicodeComboBoxCtrl::SetVerticalScroll(BOOL value) {
    SetProperty(2, VT_BOOL, value);
}

BOOL CUnicodeComboBoxCtrl::GetHorizontalScroll() {
    BOOL value = 0;
    GetProperty(3, VT_BOOL, &value);
    return value;
}

void CUnicodeComboBoxCtrl::SetHorizontalScroll(BOOL value) {
    SetProperty(3, VT_BOOL, value);
}

BOOL CUnicodeComboBoxCtrl::GetAutoSort() {
    BOOL value = 0;
    GetProperty(4, VT_BOOL, &value);
    return value;
}

void CUnicodeComboBoxCtrl::SetAutoSort(BOOL value) {
    SetProperty(4, VT_BOOL, value);
}

void CUnicodeComboBoxCtrl::ResetContents() {
    InvokeHelper(5, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
}

// The type string lists one code per argument, in order. Adjacent literals join into a single
// string, and the VARIANT goes by address because VTS_VARIANT expects a pointer.
void CUnicodeComboBoxCtrl::AddString(const VARIANT& arg1, short arg2) {
    InvokeHelper(6, DISPATCH_METHOD, VT_EMPTY, nullptr,
                 reinterpret_cast<const BYTE*>(VTS_VARIANT VTS_I2), &arg1, static_cast<int>(arg2));
}

long CUnicodeComboBoxCtrl::GetCount() {
    LONG result = 0;
    InvokeHelper(7, DISPATCH_METHOD, VT_I4, &result, nullptr);
    return result;
}

// Starts at 0, so an untouched result cannot be told from index 0.
long CUnicodeComboBoxCtrl::GetCurSel() {
    LONG result = 0;
    InvokeHelper(8, DISPATCH_METHOD, VT_I4, &result, nullptr);
    return result;
}

// The result variable must be a SHORT to match VT_I2; a change to one needs a change to the other.
short CUnicodeComboBoxCtrl::GetItemStyle(long arg1) {
    SHORT result = 0;
    InvokeHelper(9, DISPATCH_METHOD, VT_I2, &result, reinterpret_cast<const BYTE*>(VTS_I4), arg1);
    return result;
}

// Initialised first, so the caller gets an empty VARIANT if nothing is written. The caller takes
// over the result and must release it with VariantClear, as it may hold a string.
VARIANT CUnicodeComboBoxCtrl::GetItemString(long arg1) {
    VARIANT result;
    VariantInit(&result);
    InvokeHelper(10, DISPATCH_METHOD, VT_VARIANT, &result, reinterpret_cast<const BYTE*>(VTS_I4),
                 arg1);
    return result;
}

void CUnicodeComboBoxCtrl::SelectString(const VARIANT& arg1) {
    InvokeHelper(11, DISPATCH_METHOD, VT_EMPTY, nullptr, reinterpret_cast<const BYTE*>(VTS_VARIANT),
                 &arg1);
}

void CUnicodeComboBoxCtrl::ShowDropDown(BOOL arg1) {
    InvokeHelper(12, DISPATCH_METHOD, VT_EMPTY, nullptr, reinterpret_cast<const BYTE*>(VTS_BOOL),
                 arg1);
}

void CUnicodeComboBoxCtrl::AboutBox() {
    InvokeHelper(-552, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
}
