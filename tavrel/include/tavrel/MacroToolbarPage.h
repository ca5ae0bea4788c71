#pragma once

// The macro toolbar's page of the "Customise" sheet and its new-button dialog. The page
// edits the button profile that CCustomToolbar reads (CustomToolbar.h): the buttons in
// order, each with a name, a command chosen from the names of the child stores of the two
// command stores, an optional bitmap of at most 32 x 32 pixels and a description. It
// writes the profile only when the sheet is accepted; every change sets the host's
// macro-changed flag at once (also when the sheet is then cancelled), and the "Show
// Toolbar" box sets the host's show-toolbar flag at once.

#include <memory>
#include <vector>

#include "platform/Collections.h"
#include "platform/Controls.h"
#include "platform/Dialog.h"
#include "platform/ListBox.h"
#include "tavrel/Export.h"
#include "tavrel/WJPropertySheet.h"

class CDib;
class CFrameWnd;
class CPropertyStore;

namespace macro_detail {
class CBitmapPicture;
}

// Enters a new button: its name (refused when an existing button has it, whatever the
// case), its command (an index into the given Command list entries, "None" first), its
// description and an optional bitmap.
class TAVREL_API DLG_NewButton : public CDialog {
    DECLARE_DYNAMIC(DLG_NewButton)
    DECLARE_MESSAGE_MAP()
public:
    static constexpr UINT TemplateID = 4107;

    DLG_NewButton(const CStringArray& names, const CStringArray& commands, CWnd* parent);
    ~DLG_NewButton() override;

    BOOL OnInitDialog() override;
    // Refuses a name in use (string 57346) and stays open.
    void OnOK() override;
    // Discards the bitmap.
    void OnCancel() override;

    // What OK took.
    const CString& GetName() const { return m_name; }
    int GetCommandIndex() const { return m_command; }
    const CString& GetDescription() const { return m_description; }
    // The bitmap (null for none), handed to the caller.
    std::unique_ptr<CDib> TakeBitmap();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnSelectBitmap();
    afx_msg void OnRemoveBitmap();

private:
    CString m_name;
    int m_command = -1;
    CString m_description;
    CStringArray m_names;
    CStringArray m_commands;
    std::unique_ptr<CDib> m_bitmap;
    std::unique_ptr<macro_detail::CBitmapPicture> m_picture;
};

class TAVREL_API PPage_MacroToolbar : public CWJPropertyPage {
    DECLARE_DYNAMIC(PPage_MacroToolbar)
    DECLARE_MESSAGE_MAP()
public:
    static constexpr UINT TemplateID = 4106;
    static constexpr int MaxButtons = 50;
    static constexpr unsigned int MaxBitmapSize = 32;

    PPage_MacroToolbar(CFrameWnd* frame, CPropertyStore* profile, CPropertyStore* commands1,
                       CPropertyStore* commands2, int* macroChanged, int* showToolbar);
    ~PPage_MacroToolbar() override;

    // The Command list ("None", then the child stores of the first command store and of the
    // second) and the buttons of the profile; the sheet's Cancel becomes Close.
    void LoadInitialData() override;
    // Empties the profile's values (its child stores stay) and writes five values a button.
    BOOL CommitData() override;
    void SetControlStates() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnButtonSelChange();
    afx_msg void OnShowToolbar();
    afx_msg void OnMoveUp();
    afx_msg void OnMoveDown();
    afx_msg void OnAdd();
    afx_msg void OnRemoveButton();
    afx_msg void OnCommandChange();
    afx_msg void OnDescriptionChange();
    afx_msg void OnSelectBitmap();
    afx_msg void OnRemoveBitmap();

private:
    // The selected entry, or -1.
    int Selected() const;
    // Sets the host's changed flag and the controls.
    void Changed();
    void Exchange(int first, int second);
    CDib* SelectedBitmap() const;

    CFrameWnd* m_pFrame;
    CPropertyStore* m_pProfile;
    CPropertyStore* m_pCommands1;
    CPropertyStore* m_pCommands2;
    int* m_pMacroChanged;
    int* m_pShowToolbar;
    int m_showToolbar = 0;
    CString m_description;
    std::vector<std::unique_ptr<CDib>> m_bitmaps;
    std::vector<CString> m_descriptions;
    CListBox m_buttons;
    CComboBox m_commands;
    std::unique_ptr<macro_detail::CBitmapPicture> m_picture;
    int m_updating = 0; // the page itself is filling the controls
};
