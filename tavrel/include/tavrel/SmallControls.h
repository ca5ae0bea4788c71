#pragma once

// Small owner-drawn controls that host programs place in their dialogs and frames:
// CColourListBox (each item drawn in its own colour), CImageButton (a bitmap from the
// shared bitmap draw cache, optionally a toggle with a second bitmap), CStatusButton (a
// centred text in settable colours) and CWJComboBoxCtrl (a combo box with a fixed style).

#include "platform/CString.h"
#include "platform/Controls.h"
#include "platform/Dc.h"
#include "platform/ListBox.h"
#include "tavrel/Export.h"

class TAVREL_API CColourListBox : public CListBox {
    DECLARE_DYNAMIC(CColourListBox)
public:
    // Refreshes the shared colour cache.
    CColourListBox();
    ~CColourListBox() override;

    // Always a "LISTBOX" of variable owner-drawn items with strings.
    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id) override;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return Create(nullptr, nullptr, style | WS_CHILD, rect, parent, id);
    }

    // The new item's index (negative on failure); the first item is selected.
    int AddString(DWORD colour, const char* text);
    // The same, without selecting.
    int InsertString(int index, DWORD colour, const char* text);

    void DrawItem(LPDRAWITEMSTRUCT drawItem) override;
    void MeasureItem(LPMEASUREITEMSTRUCT measureItem) override;

private:
    int ItemHeight();

    HFONT m_font = nullptr;
    int m_itemHeight = 0;
};

class TAVREL_API CImageButton : public CButton {
    DECLARE_DYNAMIC(CImageButton)
    DECLARE_MESSAGE_MAP()
public:
    CImageButton() = default;

    // A visible owner-drawn child button without a title.
    BOOL Create(CWnd* parent, UINT id, const CRect& rect, UINT bitmapId, UINT selectedBitmapId);
    using CButton::Create;
    // Takes over the dialog's control.
    BOOL AttachButton(CWnd* parent, UINT controlId, UINT bitmapId, UINT selectedBitmapId);
    void SetBitmaps(UINT bitmapId, UINT selectedBitmapId);
    // Before the window exists only stored; afterwards ignored unless there is a selected
    // bitmap, when it is stored and the button repainted.
    void SetSelected(BOOL selected);
    BOOL GetSelected() const { return m_selected; }

    void DrawItem(LPDRAWITEMSTRUCT drawItem) override;

protected:
    afx_msg BOOL OnClicked();

private:
    void StoreBitmaps(UINT bitmapId, UINT selectedBitmapId);

    UINT m_bitmapId = 0;
    UINT m_selectedBitmapId = 0;
    BOOL m_selected = FALSE;
};

class TAVREL_API CStatusButton : public CButton {
    DECLARE_DYNAMIC(CStatusButton)
public:
    CStatusButton() = default;

    // Owner-drawn whatever the style asks.
    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id) override;
    BOOL Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return Create(WC_BUTTONA, text, style, rect, parent, id);
    }

    // Each stores the value and repaints the button without erasing it.
    void SetBackgroundColour(COLORREF colour);
    void SetTextColour(COLORREF colour);
    void SetText(const char* text);

    void DrawItem(LPDRAWITEMSTRUCT drawItem) override;

private:
    COLORREF m_textColour = 0;
    COLORREF m_backgroundColour = 0xC0C0C0;
    CString m_text;
};

// Not a dynamic class: it has no run-time class record of its own.
class TAVREL_API CWJComboBoxCtrl : public CComboBox {
public:
    CWJComboBoxCtrl() = default;

    // Adds CBS_DROPDOWN, CBS_DISABLENOSCROLL, WS_VSCROLL, WS_HSCROLL and WS_BORDER.
    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id) override;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
        return Create(WC_COMBOBOXA, nullptr, style | WS_CHILD, rect, parent, id);
    }

    // The keys the control wants: arrows, Tab, all keys and characters (0x87). Offered for
    // a host's own message handling; the control's map does not route WM_GETDLGCODE here.
    UINT OnGetDlgCode();
};
