#pragma once

// The pages of a multi-column layout: the eight columns (enabled, script column, title)
// with a Modify button each that opens the page of one column, and the page of the
// controls' font and of the layout profiles kept in the configuration store.

#include "platform/CString.h"
#include "kolvane/Export.h"
#include "kolvane/MCLayout.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/WJPropertySheet.h"

class CConfigStore;

// The columns of a layout, edited on a working copy that the commit writes back (columns
// and script column; the raw-Unicode font belongs to the second page). Without the
// script-column choice the script column can be neither moved nor switched off. The
// modified flag (may be null) is set when the sections need re-formatting.
class KOLVANE_API PPage_MCLayout : public CWJPropertyPage {
    DECLARE_DYNAMIC(PPage_MCLayout)
    DECLARE_MESSAGE_MAP()
public:
    PPage_MCLayout(CMCLayout* layout, CConfigStore* store, int scriptColumnChoice, int* modified,
                   int fontDialogFlag);

    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;
    void LoadInitialData() override;
    BOOL CommitData() override;
    void SetControlStates() override;

    // Takes the caller's layout again, as the profile page does after loading one.
    void Reload();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void LoadFromCopy();
    afx_msg void OnEnabledClicked(UINT id);
    afx_msg void OnScriptColumnClicked(UINT id);
    afx_msg void OnModify(UINT id);

    CMCLayout* m_layout;
    CMCLayout m_copy;
    CConfigStore* m_store;
    int m_scriptColumnChoice;
    int m_ownModified = 0;
    int* m_modified;
    int m_fontDialogFlag;
    int m_enabled[MC_MAX_COLUMNS] = {};
    // Shown only: a title changes on the column page, which writes the working copy.
    CString m_titles[MC_MAX_COLUMNS];
    int m_scriptColumn = 0;
};

// One column record of the layout page's working copy, edited in place on commit. The
// script column neither wraps by characters nor locks its font or styles.
class KOLVANE_API PPage_MCColumn_1 : public CWJPropertyPage {
    DECLARE_DYNAMIC(PPage_MCColumn_1)
    DECLARE_MESSAGE_MAP()
public:
    PPage_MCColumn_1(CMCLayout* layout, int column, int isScriptColumn, int fontDialogFlag);

    BOOL OnInitDialog() override;
    void LoadInitialData() override;
    BOOL CommitData() override;
    void SetControlStates() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnWrapClicked();
    afx_msg void OnChanged();
    afx_msg void OnFont();

    CMCLayout* m_layout;
    int m_column;
    int m_isScriptColumn;
    int m_fontDialogFlag;
    bool m_ready = false;
    CString m_title;
    // The title as shown first: the record's own title stays unless the text was changed,
    // so that characters the 8-bit edit cannot hold are not lost.
    CString m_shownTitle;
    int m_width = 0;
    int m_wrap = 0;
    int m_wrapCount = 0;
    int m_lockFont = 0;
    int m_lockStyles = 0;
    int m_captionChannel = 0;
    int m_lineSpacing = 0;
    int m_spellCheck = 0;
    CFontDescriptor m_font;
};

// The controls' (raw-Unicode) font, written at once, and loading or saving the whole
// layout as a multi-column script profile; without a store the profile buttons are off.
class KOLVANE_API PPage_MCLayout_2 : public CWJPropertyPage {
    DECLARE_DYNAMIC(PPage_MCLayout_2)
    DECLARE_MESSAGE_MAP()
public:
    PPage_MCLayout_2(CMCLayout* layout, CConfigStore* store, int* modified);

    BOOL OnInitDialog() override;
    void LoadInitialData() override;
    BOOL CommitData() override;
    void SetControlStates() override;

protected:
    afx_msg void OnChooseFont();
    afx_msg void OnLoadProfile();
    afx_msg void OnSaveProfile();

    CMCLayout* m_layout;
    CConfigStore* m_store;
    int m_ownModified = 0;
    int* m_modified;
};
