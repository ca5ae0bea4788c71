#pragma once

// Prefill tables: ordered lists of distinct, non-empty Unicode strings (at most 50) that a
// host offers when a user fills a field. The table dialog edits a working copy; the entry
// dialog edits one entry and inserts format codes; the new-table dialog chooses the field
// for a new table among those whose attributes share a bit with a mask.

#include "platform/Collections.h"
#include "platform/Dialog.h"
#include "kolvane/Export.h"
#include "kolvane/UnicodeEditCtrl.h"
#include "kolvane/UnicodeListBoxCtrl.h"
#include "tavrel/StringW.h"

using CPrefillTable = CArray<StringW, const WCHAR*>;

// Runs the table dialog over a copy of table under the caption string; on OK the table
// takes the dialog's entries and the result is 1, else the table is left and the result 0.
KOLVANE_API int Kolvane_EditPrefillTable(UINT captionId, CPrefillTable& table, CWnd* parent);
// Runs the new-table dialog; on OK fieldId takes the chosen field and the result is 1,
// else fieldId is left and the result is 0 (also when no field qualifies).
KOLVANE_API int Kolvane_NewPrefillTable(int& fieldId, ULONGLONG attributeMask,
                                        const CArray<int, int>& fieldsWithTables, CWnd* parent);

class KOLVANE_API DLG_EditPrefillTable : public CDialog {
    DECLARE_DYNAMIC(DLG_EditPrefillTable)
    DECLARE_MESSAGE_MAP()
public:
    static constexpr int kMaximumEntries = 50;

    DLG_EditPrefillTable(UINT captionId, const CPrefillTable& table, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;

    // The text the codes box shows.
    static CString KeyCodesText();

    CPrefillTable m_table;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void SetControlStates();
    void UpdateTable();
    void FillKeyCodeWnd();
    // The first entry equal to the text, or -1.
    int FindEntry(const StringW& text) const;

    afx_msg void OnAddTableEntry();
    afx_msg void OnRemoveTableEntry();
    afx_msg void OnEditTableEntry();
    afx_msg void OnMoveEntryUp();
    afx_msg void OnMoveEntryDown();
    afx_msg void OnClickKeyButton();
    afx_msg void OnSelChange();

    UINT m_captionId;
    CUnicodeListBoxCtrl m_list;
    BOOL m_showCodes = FALSE;
    StringW m_selected;
    // The window's collapsed size.
    int m_collapsedWidth = 0;
    int m_collapsedHeight = 0;
};

class KOLVANE_API DLG_EditPrefillEntry : public CDialog {
    DECLARE_DYNAMIC(DLG_EditPrefillEntry)
    DECLARE_MESSAGE_MAP()
public:
    DLG_EditPrefillEntry(const StringW& text, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;

    StringW m_text;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void SetControlStates();
    void InsertCode(const StringW& code);
    afx_msg void OnTextChanged();
    afx_msg void OnCodeButton(UINT id);
    afx_msg void OnShotLock();

    CUnicodeEditCtrl m_edit;
};

class KOLVANE_API DLG_SelectShotLockColumn : public CDialog {
    DECLARE_DYNAMIC(DLG_SelectShotLockColumn)
public:
    explicit DLG_SelectShotLockColumn(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    // 0 to 6.
    int m_column = 0;
};

class KOLVANE_API DLG_NewPrefillTable : public CDialog {
    DECLARE_DYNAMIC(DLG_NewPrefillTable)
    DECLARE_MESSAGE_MAP()
public:
    static constexpr int kLastFieldId = 650;

    DLG_NewPrefillTable(const CArray<int, int>& fieldsWithTables, ULONGLONG attributeMask,
                        CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    // Whether a field qualifies for a new table.
    bool Qualifies(int fieldId) const;

    int m_fieldId = -1;

protected:
    void SetControlStates();
    afx_msg void OnSelChange();
    afx_msg void OnDblClick();

    CArray<int, int> m_fieldsWithTables;
    ULONGLONG m_attributeMask;
};
