/*
 * Wraps an ActiveX button that carries a picture, sending property reads, writes and method calls
 * to the control by dispatch id. One of the Create overloads has to succeed before the others are
 * of use, since the state lives in the control.
 */
#include "kolvane/ImageButtonCtrl.h"

IMPLEMENT_DYNCREATE(CImageButtonCtrl, CControlWnd)

CImageButtonCtrl::CImageButtonCtrl() = default;
CImageButtonCtrl::~CImageButtonCtrl() = default;

const CLSID& CImageButtonCtrl::GetClsid() {
    // {273E290F-7058-11D0-A896-00AA00ACC8DB}
    static const CLSID clsid = {
        0x273E290F, 0x7058, 0x11D0, {0xA8, 0x96, 0x00, 0xAA, 0x00, 0xAC, 0xC8, 0xDB}};
    return clsid;
}

// The unnamed first string is not used; the control is found by its class id.
BOOL CImageButtonCtrl::Create(LPCSTR, LPCSTR windowName, DWORD style, const RECT& rect,
                              CWnd* parent, UINT id) {
    return CreateControl(GetClsid(), windowName, style, rect, parent, id);
}

BOOL CImageButtonCtrl::Create(LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                              UINT id, CFile* persist, BOOL storage, BSTR licenseKey) {
    return CreateControl(GetClsid(), windowName, style, rect, parent, id, persist, storage,
                         licenseKey);
}

BOOL CImageButtonCtrl::GetEnabled() {
    BOOL value = 0;
    GetProperty(-514, VT_BOOL, &value);
    return value;
}

void CImageButtonCtrl::SetEnabled(BOOL value) {
    SetProperty(-514, VT_BOOL, value);
}

short CImageButtonCtrl::GetImageID() {
    // A 16-bit local to match VT_I2; a wider one could be filled only in part.
    SHORT value = 0;
    GetProperty(1, VT_I2, &value);
    return value;
}

void CImageButtonCtrl::SetImageID(short value) {
    SetProperty(1, VT_I2, value);
}

void CImageButtonCtrl::SetBitmap(long arg1, BOOL arg2) {
    // The two VTS literals join into one string that describes the arguments in order, so it must
    // change together with the argument list.
    InvokeHelper(2, DISPATCH_METHOD, VT_EMPTY, nullptr,
                 reinterpret_cast<const BYTE*>(VTS_I4 VTS_BOOL), arg1, arg2);
}

BOOL CImageButtonCtrl::LoadBitmap(short arg1) {
    // Stays FALSE if the call stores no result.
    BOOL result = 0;
    InvokeHelper(3, DISPATCH_METHOD, VT_BOOL, &result, reinterpret_cast<const BYTE*>(VTS_I2),
                 static_cast<int>(arg1));
    return result;
}

void CImageButtonCtrl::AboutBox() {
    InvokeHelper(-552, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr);
}
