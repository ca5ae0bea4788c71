#pragma once

// The wrapper of the colour selector ({273E2907-7058-11D0-A896-00AA00ACC8DB}): each member is one
// dispatch call on the control. A failed call throws COleDispatchException.

#include "platform/OleControl.h"
#include "kolvane/Export.h"

class KOLVANE_API CColourSelectCtrl : public CControlWnd {
    DECLARE_DYNCREATE(CColourSelectCtrl)
public:
    CColourSelectCtrl();
    ~CColourSelectCtrl() override;

    static const CLSID& GetClsid();
    // The window-class form: the class name is not passed on.
    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id) override;
    // The persistence form: FALSE given a persisted state.
    BOOL Create(LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CFile* persist = nullptr, BOOL storage = FALSE, BSTR licenseKey = nullptr);

    BOOL GetEnableBorder();
    void SetEnableBorder(BOOL value);
    BOOL GetShowPaletteButton();
    void SetShowPaletteButton(BOOL value);
    long GetColour();
    void SetColour(long value);
    short GetBorderStyle();
    void SetBorderStyle(short value);
    void AboutBox();
};
