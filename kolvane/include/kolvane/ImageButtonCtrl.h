#pragma once

// The wrapper of the image button ({273E290F-7058-11D0-A896-00AA00ACC8DB}): each member is one
// dispatch call on the control. A failed call throws COleDispatchException. No control of this
// class is part of the system: Create answers FALSE (the class is not registered) unless a host
// registers one.

#include "platform/OleControl.h"
#include "kolvane/Export.h"

class KOLVANE_API CImageButtonCtrl : public CControlWnd {
    DECLARE_DYNCREATE(CImageButtonCtrl)
public:
    CImageButtonCtrl();
    ~CImageButtonCtrl() override;

    static const CLSID& GetClsid();
    // The window-class form: the class name is not passed on.
    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id) override;
    // The persistence form: FALSE given a persisted state.
    BOOL Create(LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CFile* persist = nullptr, BOOL storage = FALSE, BSTR licenseKey = nullptr);

    BOOL GetEnabled();
    void SetEnabled(BOOL value);
    short GetImageID();
    void SetImageID(short value);
    void SetBitmap(long arg1, BOOL arg2);
    BOOL LoadBitmap(short arg1);
    void AboutBox();
};
