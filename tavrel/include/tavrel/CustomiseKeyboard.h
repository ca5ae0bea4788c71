#pragma once

// The "Keyboard" page of the Customise sheet and its hot-key field.
//
// The page edits a copy of the command list's custom key tables: the user picks a location
// (a registered accelerator table), a category and a command, sees the command's keys,
// types a key, sees which command already uses it, and assigns or removes keys. Only a
// confirmed sheet hands the copy back (CommitData); Configure then saves and rebuilds.

#include <vector>

#include "platform/Controls.h"
#include "platform/HotKey.h"
#include "platform/ListBox.h"
#include "tavrel/CommandList.h"
#include "tavrel/Export.h"
#include "tavrel/WJPropertySheet.h"

// A hot-key field in which Backspace, Tab, Enter, Escape, Space and Delete are keys like
// any other, typed with the modifiers held; the dialog leaves every key to it while it has
// the focus.
class TAVREL_API CWJHotKeyCtrl : public CHotKeyCtrl {
    DECLARE_DYNAMIC(CWJHotKeyCtrl)
    DECLARE_MESSAGE_MAP()
public:
    CWJHotKeyCtrl();
    ~CWJHotKeyCtrl() override;

protected:
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnSysKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg LRESULT OnGetDlgCode(WPARAM wParam, LPARAM lParam);

private:
    // TRUE when the key was one the field takes directly.
    BOOL TakeKey(UINT key);
};

class TAVREL_API PPage_CustomiseKeyboard : public CWJPropertyPage {
    DECLARE_DYNAMIC(PPage_CustomiseKeyboard)
    DECLARE_MESSAGE_MAP()
public:
    PPage_CustomiseKeyboard(CCommandList* commandList, const char* tableName);
    ~PPage_CustomiseKeyboard() override;

    BOOL OnInitDialog() override;
    void LoadInitialData() override;
    // Hands the page's copy of the custom tables to the command list.
    BOOL CommitData() override;
    void SetControlStates() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    afx_msg void OnDestroy();
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnLocationChanged();
    afx_msg void OnCategoryChanged();
    afx_msg void OnCommandChanged();
    afx_msg void OnAssignedKeyChanged();
    afx_msg void OnClearKey();
    afx_msg void OnAssign();
    afx_msg void OnRemove();
    afx_msg void OnResetAll();

private:
    void FillLocation();
    void FillCategory();
    void FillCommand();
    // The key in the field checked against the location's keys.
    void CheckKey();
    // The typed key as an entry for the selected command; FALSE while the field is empty.
    BOOL TypedKey(ACCEL& key) const;
    UINT SelectedCommand() const;
    CCustomAcceleratorTable* CustomTable();
    // Whether the location's custom table gives the command keys.
    bool HasCustomKeys(UINT command);
    // "<category> - <name>" of the command from the command list.
    CString CommandText(UINT command) const;
    // Whether the selected assigned key is a custom key of the selected command.
    bool SelectedKeyIsCustom();

    CComboBox m_location;
    CComboBox m_category;
    CListBox m_commands;
    CListBox m_assignedKeys;
    CStatic m_description;
    CWJHotKeyCtrl m_hotKey;
    CStatic m_assignedTo;
    CButton m_clearKey;
    CButton m_assign;
    CButton m_remove;
    CButton m_resetAll;

    CString m_locationName;
    CString m_categoryName;
    CCommandList* m_pCommandList;
    int m_nTableID = -1;
    int m_nCustomTable = -1;
    std::vector<ACCEL> m_defaultTable;
    std::vector<CCustomAcceleratorTable> m_customTables;
    UINT_PTR m_nTimer = 0;
};
