#pragma once

// The wrapper of the Unicode combo box ({F86AA07C-4DC7-11D0-A88E-00AA00ACC8DB}): each member is one
// dispatch call on the control. A failed call throws COleDispatchException. No control of this
// class is part of the system: Create answers FALSE (the class is not registered) unless a host
// registers one.

#include "platform/OleControl.h"
#include "kolvane/Export.h"

class KOLVANE_API CUnicodeComboBoxCtrl : public CControlWnd {
    DECLARE_DYNCREATE(CUnicodeComboBoxCtrl)
public:
    CUnicodeComboBoxCtrl();
    ~CUnicodeComboBoxCtrl() override;

    static const CLSID& GetClsid();
    // The window-class form: the class name is not passed on.
    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id) override;
    // The persistence form: FALSE given a persisted state.
    BOOL Create(LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CFile* persist = nullptr, BOOL storage = FALSE, BSTR licenseKey = nullptr);

    BOOL GetDisableNoScroll();
    void SetDisableNoScroll(BOOL value);
    BOOL GetVerticalScroll();
    void SetVerticalScroll(BOOL value);
    BOOL GetHorizontalScroll();
    void SetHorizontalScroll(BOOL value);
    BOOL GetAutoSort();
    void SetAutoSort(BOOL value);
    void ResetContents();
    void AddString(const VARIANT& arg1, short arg2);
    long GetCount();
    long GetCurSel();
    short GetItemStyle(long arg1);
    VARIANT GetItemString(long arg1);
    void SelectString(const VARIANT& arg1);
    void ShowDropDown(BOOL arg1);
    void AboutBox();
};
