#pragma once

// The wrapper of the Unicode edit ({F86AA080-4DC7-11D0-A88E-00AA00ACC8DB}): each member is one
// dispatch call on the control. A failed call throws COleDispatchException.

#include "platform/OleControl.h"
#include "kolvane/Export.h"

class KOLVANE_API CUnicodeEditCtrl : public CControlWnd {
    DECLARE_DYNCREATE(CUnicodeEditCtrl)
public:
    CUnicodeEditCtrl();
    ~CUnicodeEditCtrl() override;

    static const CLSID& GetClsid();
    // The window-class form: the class name is not passed on.
    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id) override;
    // The persistence form: FALSE given a persisted state.
    BOOL Create(LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CFile* persist = nullptr, BOOL storage = FALSE, BSTR licenseKey = nullptr);

    BOOL GetEnabled();
    void SetEnabled(BOOL value);
    void SetString(const VARIANT& arg1);
    VARIANT GetString();
    void SetFontData(LPCSTR arg1, BOOL arg2, BOOL arg3);
    void SetColours(long arg1, long arg2);
    void MoveCursorToEnd();
    void SetBorder(BOOL arg1);
    void SetLimitText(short arg1);
    void SetMakeUpper(BOOL arg1);
    void SetFrameFlags(long arg1);
    void CopyToClipboard();
    void PasteClipboard();
    void ReplaceSel(const VARIANT& arg1);
    void SetInitialHighlightOff();
    void RemoveAllText();
    void AboutBox();
};
