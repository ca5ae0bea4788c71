#pragma once

// The wrapper of the integer edit ({D0491BC6-8212-11D0-A8A2-00AA00ACC8DB}): each member is one
// dispatch call on the control. A failed call throws COleDispatchException. No control of this
// class is part of the system: Create answers FALSE (the class is not registered) unless a host
// registers one.

#include "platform/OleControl.h"
#include "kolvane/Export.h"

class KOLVANE_API CIntegerEditCtrl : public CControlWnd {
    DECLARE_DYNCREATE(CIntegerEditCtrl)
public:
    CIntegerEditCtrl();
    ~CIntegerEditCtrl() override;

    static const CLSID& GetClsid();
    // The window-class form: the class name is not passed on.
    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id) override;
    // The persistence form: FALSE given a persisted state.
    BOOL Create(LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CFile* persist = nullptr, BOOL storage = FALSE, BSTR licenseKey = nullptr);

    long GetValue();
    void SetValue(long value);
    void SetFrameFlags(long arg1);
    void AboutBox();
};
