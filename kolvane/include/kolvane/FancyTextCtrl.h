#pragma once

// The wrapper of the fancy-text label ({273E290B-7058-11D0-A896-00AA00ACC8DB}): each member is one
// dispatch call on the control. A failed call throws COleDispatchException.

#include "platform/OleControl.h"
#include "kolvane/Export.h"

class KOLVANE_API CFancyTextCtrl : public CControlWnd {
    DECLARE_DYNCREATE(CFancyTextCtrl)
public:
    CFancyTextCtrl();
    ~CFancyTextCtrl() override;

    static const CLSID& GetClsid();
    // The window-class form: the class name is not passed on.
    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id) override;
    // The persistence form: FALSE given a persisted state.
    BOOL Create(LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CFile* persist = nullptr, BOOL storage = FALSE, BSTR licenseKey = nullptr);

    CString GetText();
    void SetText(LPCSTR value);
    long GetBackgroundColour();
    void SetBackgroundColour(long value);
    long GetTextColour();
    void SetTextColour(long value);
    BOOL GetBold();
    void SetBold(BOOL value);
    BOOL GetItalic();
    void SetItalic(BOOL value);
    BOOL GetEnabled();
    void SetEnabled(BOOL value);
    void AboutBox();
};
