#pragma once

// The wrapper of the Unicode list box ({F86AA078-4DC7-11D0-A88E-00AA00ACC8DB}): each member is one
// dispatch call on the control. A failed call throws COleDispatchException.

#include "platform/OleControl.h"
#include "kolvane/Export.h"

class KOLVANE_API CUnicodeListBoxCtrl : public CControlWnd {
    DECLARE_DYNCREATE(CUnicodeListBoxCtrl)
public:
    CUnicodeListBoxCtrl();
    ~CUnicodeListBoxCtrl() override;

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
    long GetCount();
    long GetCurSel();
    short GetItemStyle(long arg1);
    VARIANT GetItemString(long arg1);
    void SetCurSel(long arg1);
    void DeleteString(long arg1);
    long AddString(const VARIANT& arg1, short arg2);
    void SelectString(const VARIANT& arg1, BOOL arg2);
    void AboutBox();
};
