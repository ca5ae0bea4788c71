#pragma once

// The small dialogs that ask for one value: a configuration object of a type by name, a
// presenter of a table, a new name of limited length, an export file name. The result is
// read from the dialog's member after DoModal answered IDOK.

#include "platform/Dialog.h"
#include "kolvane/Export.h"
#include "kolvane/UnicodeEditCtrl.h"
#include "kolvane/UnicodeListBoxCtrl.h"
#include "tavrel/StringW.h"

class CConfigStore;
class CPresenterTable;

// Lists the names of the store's objects of the type in the store's order. A failure to
// read them is shown (over the parent) and ends the dialog with IDABORT.
class KOLVANE_API DLG_SelectConfigObject : public CDialog {
    DECLARE_DYNAMIC(DLG_SelectConfigObject)
    DECLARE_MESSAGE_MAP()
public:
    DLG_SelectConfigObject(CConfigStore* store, int type, UINT captionId, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    StringW m_name;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void SetControlStates();
    afx_msg void OnSelChange();
    afx_msg void OnDblClick();

    CConfigStore* m_store;
    int m_type;
    UINT m_captionId;
    CUnicodeListBoxCtrl m_list;
};

// Lists a table's presenters in table order, the default one in bold; the entry equal to
// the preset m_name (without regard to case) is selected at the start.
class KOLVANE_API DLG_SelectPresenter : public CDialog {
    DECLARE_DYNAMIC(DLG_SelectPresenter)
    DECLARE_MESSAGE_MAP()
public:
    DLG_SelectPresenter(CPresenterTable* table, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    StringW m_name;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void SetControlStates();
    afx_msg void OnSelChange();
    afx_msg void OnDblClick();

    CPresenterTable* m_table;
    CUnicodeListBoxCtrl m_list;
};

// A new name (preset by m_name); longer than the maximum (1 or more) is refused with a
// message and the dialog stays.
class KOLVANE_API DLG_NewObjectName : public CDialog {
    DECLARE_DYNAMIC(DLG_NewObjectName)
    DECLARE_MESSAGE_MAP()
public:
    DLG_NewObjectName(UINT captionId, int maximumLength, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    StringW m_name;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void SetControlStates();
    afx_msg void OnTextChanged();

    UINT m_captionId;
    int m_maximumLength;
    CUnicodeEditCtrl m_edit;
};

// An 8-bit file name, preset by the constructor. Nothing in the system runs it.
class KOLVANE_API DLG_ExportFilename : public CDialog {
    DECLARE_DYNAMIC(DLG_ExportFilename)
public:
    DLG_ExportFilename(CWnd* parent, const char* fileName);

    CString m_fileName;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
