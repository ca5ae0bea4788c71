#pragma once

// The presenter pages: one presenter's attributes (the sheet of CPresenter::InvokeProperties),
// and the two pages CPresenterTable::AddPropertyPages puts on the caller's sheet: the
// table's presenters, edited in the table at once, and the table's locks with its profiles
// in the configuration store. The default presenter is shown in bold (item style 1).

#include "platform/Dialog.h"
#include "kolvane/Export.h"
#include "kolvane/UnicodeEditCtrl.h"
#include "kolvane/UnicodeListBoxCtrl.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/StringW.h"
#include "tavrel/WJPropertySheet.h"

class CConfigStore;
class CPresenter;
class CPresenterTable;

// Name, bold, underline, italic, inverse, colour, font, read rate and stand height of one
// presenter; an attribute's control is enabled only while its lock bit is set in the table.
class KOLVANE_API PPage_Pres_Attributes : public CWJPropertyPage {
    DECLARE_DYNAMIC(PPage_Pres_Attributes)
    DECLARE_MESSAGE_MAP()
public:
    // The presenter's values are copied here; table may be null (nothing is then enabled
    // but the name).
    PPage_Pres_Attributes(CPresenter* presenter, CPresenterTable* table, int isNew,
                          int hideStandHeight);

    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;
    void LoadInitialData() override;
    BOOL CommitData() override;
    void SetControlStates() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnChanged();
    afx_msg void OnReadRateLeft();
    bool RaiseLowReadRate();
    afx_msg void OnFont();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CPresenter* m_presenter;
    CPresenterTable* m_table;
    int m_isNew;
    int m_hideStandHeight;
    // The first transfer to the controls tells of changes nobody made.
    bool m_ready = false;
    bool m_exchanging = false;
    // The read rate's message is showing: the focus it takes is not the user's leaving.
    bool m_telling = false;
    StringW m_name;
    CFontDescriptor m_font;
    int m_readRate;
    int m_standHeight;
    int m_bold;
    int m_underline;
    int m_italic;
    int m_inverse;
    // The colour index of the attribute bits; the list's choice replaces it only when one
    // is made.
    int m_colour;
    CUnicodeEditCtrl m_nameEdit;
};

// The table's presenters: Add, Modify, Delete and Set Default change the table at once.
class KOLVANE_API PPage_PresTabEntries : public CWJPropertyPage {
    DECLARE_DYNAMIC(PPage_PresTabEntries)
    DECLARE_MESSAGE_MAP()
public:
    // modified may be null.
    PPage_PresTabEntries(CPresenterTable* table, int* modified, int hideStandHeight);

    BOOL OnInitDialog() override;
    void LoadInitialData() override;
    BOOL CommitData() override;
    void SetControlStates() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void FillList();
    // The table's index of the selected presenter (by name, without regard to case); -1
    // when none.
    int SelectedIndex();
    // The table's index of the presenter of that name (without regard to case); -1 when none.
    int IndexOfName(const StringW& name);
    // After a change of the table: the list shown again with the presenter at that index of
    // the table selected (the one after a deleted one, or the last), the states, the flags.
    void Changed(bool noCancel, int place);
    afx_msg void OnAdd();
    afx_msg void OnModify();
    afx_msg void OnDelete();
    afx_msg void OnSetDefault();
    afx_msg void OnSelChange();

    CPresenterTable* m_table;
    int* m_modified;
    int m_hideStandHeight;
    CUnicodeListBoxCtrl m_list;
};

// The table's eight lock bits, and Save As Profile and Load From Profile over the store
// (both disabled without one). The page reads the table again whenever it becomes active
// and writes it whenever it is left.
class KOLVANE_API PPage_PresTabSettings : public CWJPropertyPage {
    DECLARE_DYNAMIC(PPage_PresTabSettings)
    DECLARE_MESSAGE_MAP()
public:
    // store and modified may be null.
    PPage_PresTabSettings(CPresenterTable* table, CConfigStore* store, int* modified,
                          int hideStandHeight);
    // The stand-height lock hidden.
    PPage_PresTabSettings(CPresenterTable* table, CConfigStore* store, int* modified);

    void LoadInitialData() override;
    BOOL CommitData() override;
    void SetControlStates() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void SetModifiedFlag();
    afx_msg void OnLockClicked();
    afx_msg void OnSaveProfile();
    afx_msg void OnLoadProfile();

    CPresenterTable* m_table;
    CConfigStore* m_store;
    int* m_modified;
    int m_hideStandHeight;
    // Bits 0 to 7 of the lock word, one check each.
    int m_locks[8] = {};
};
