#pragma once

// The user's macro toolbar: a bar of up to fifty buttons read from a button profile. A
// press on a button with a command text posts the registered message
// "Ravlin.Customtoolbar.Macro" to the owner frame (wParam the button's index, lParam 0)
// and gives the owner the focus; the host runs what the command text names.
//
// Button profile, a property store holding nothing else, five values a button, i from 0:
//   "Name " + i     UTF-16 string   drawn on the button when it has no bitmap
//   "Cmd " + i      UTF-16 string   command text, empty for none
//   "Has Bmp " + i  32-bit integer  1 when "Bmp " + i holds a bitmap
//   "Bmp " + i      binary          the bitmap's stream record (CDib), empty without one
//   "Desc " + i     UTF-16 string   the button's tool tip
// The number of buttons is the number of values / 5.
//
// Buttons are 38 x 38 pixels, 40 apart, 5 from the bar's edges, with the ids 57348 + i;
// the bar is 48 pixels thick; its template and id are 4108.

#include <memory>
#include <vector>

#include "platform/ControlBars.h"
#include "platform/Dc.h"
#include "tavrel/Export.h"

class CDib;
class CPropertyStore;
class CCustomToolbar;

// An owner-drawn push button of the macro toolbar.
class TAVREL_API CCustomToolbarButton : public CButton {
    DECLARE_DYNAMIC(CCustomToolbarButton)
public:
    CCustomToolbarButton(CCustomToolbar* toolbar, int index);
    ~CCustomToolbarButton() override;

    // The frame, then the bitmap (centred in a 32 x 32 square, a larger one clipped to the
    // button) or the name in Arial 12 pixels high.
    void DrawItem(LPDRAWITEMSTRUCT drawItem) override;

private:
    CCustomToolbar* m_pToolbar;
    int m_nIndex;
    CFont m_font; // made on first use
};

class TAVREL_API CCustomToolbar : public CDialogBar {
    DECLARE_DYNAMIC(CCustomToolbar)
    DECLARE_MESSAGE_MAP()
public:
    static constexpr UINT ResourceID = 4108;
    static constexpr UINT FirstButtonID = 57348;
    static constexpr int MaxButtons = 50;
    static constexpr int ButtonSize = 38;
    static constexpr int ButtonStep = 40;
    static constexpr int Margin = 5;
    static constexpr int Thickness = 48;

    CCustomToolbar();
    ~CCustomToolbar() override;

    // Reads the profile, makes the bar from template 4108 with the style and id 4108, makes
    // the buttons and paints once. FALSE for an empty profile (or none) or a bar that
    // cannot be made; a bitmap value that is not a bitmap's stream record throws the
    // stream's exception.
    BOOL Create(CFrameWnd* owner, UINT barStyle, CPropertyStore* profile);
    using CDialogBar::Create;
    UINT GetResourceID() const { return ResourceID; }

    // (n - 1) x 40 + 48 long and 48 thick; a change of orientation places the buttons
    // again.
    CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
    // With CBRS_SIZE_DYNAMIC (40 n + 8, 48) whatever the mode, else the fixed layout.
    CSize CalcDynamicLayout(int length, DWORD mode) override;
    // The buttons answer to the bar's own map.
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;

    int GetButtonCount() const { return static_cast<int>(m_names.size()); }
    CString GetButtonName(int index) const;
    CString GetButtonCommand(int index) const;
    CString GetButtonDescription(int index) const;
    // The button's bitmap, or null.
    CDib* GetButtonBitmap(int index) const;
    // The button's window, or null.
    CCustomToolbarButton* GetButtonWindow(int index) const;

    // The registered message's number.
    static UINT GetMacroMessage();

protected:
    BOOL ReadProfile(CPropertyStore* profile);
    void CreateButtons();
    void PlaceButtons(BOOL horz);
    void DeleteButtonsAndBitmaps();

    afx_msg void OnButton(UINT id);
    afx_msg void OnUpdateButton(CCmdUI* ui);
    afx_msg BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);
    afx_msg void OnDestroy();

    std::vector<std::unique_ptr<CDib>> m_bitmaps;
    std::vector<CString> m_commands;
    std::vector<CString> m_names;
    std::vector<CString> m_descriptions;
    CFrameWnd* m_pOwner = nullptr;
    int m_bHorizontal = 1;
    std::vector<std::unique_ptr<CCustomToolbarButton>> m_buttons;
};
