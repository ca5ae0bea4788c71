#pragma once

// The wrapper of the date edit ({3FB422F7-22AF-11D1-9E75-00AA00ACC8DB}): each member is one
// dispatch call on the control. A failed call throws COleDispatchException. No control of this
// class is part of the system: Create answers FALSE (the class is not registered) unless a host
// registers one.

#include "platform/OleControl.h"
#include "kolvane/Export.h"

class KOLVANE_API CDateEditCtrl : public CControlWnd {
    DECLARE_DYNCREATE(CDateEditCtrl)
public:
    CDateEditCtrl();
    ~CDateEditCtrl() override;

    static const CLSID& GetClsid();
    // The window-class form: the class name is not passed on.
    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id) override;
    // The persistence form: FALSE given a persisted state.
    BOOL Create(LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CFile* persist = nullptr, BOOL storage = FALSE, BSTR licenseKey = nullptr);

    long GetDateData();
    void SetDateData(long value);
    void SetFormat(LPCSTR arg1);
    void SetFrameFlags(long arg1);
    void AboutBox();
};
