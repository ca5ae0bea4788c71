#pragma once

// The pages of an export-service profile: the main page choosing the data format and the
// destination, each with a Settings button that runs a sheet of that format's or that
// destination's pages; the dialogs of an FTP destination, of a field to export and of a
// segment file's name.

#include "platform/CString.h"
#include "platform/Dialog.h"
#include "platform/ListBox.h"
#include "kolvane/Export.h"
#include "kolvane/UESProfileConfig.h"
#include "tavrel/WJPropertySheet.h"

// Where the FTP dialog's default password is read from: the REG_SZ value "Default FTP
// Password" of the export server's key under HKEY_LOCAL_MACHINE; without it the delivered
// default.
KOLVANE_API CString UESDefaultFTPPassword();

// The data format (method type) and the destination (writer type); -1 or an unknown
// value selects no radio. The Settings buttons use the radios as they stand and run
// their sheets over the profile itself.
class KOLVANE_API PPage_UESProfileMain : public CWJPropertyPage {
    DECLARE_DYNAMIC(PPage_UESProfileMain)
    DECLARE_MESSAGE_MAP()
public:
    explicit PPage_UESProfileMain(CUESProfileConfig* profile);

    BOOL OnInitDialog() override;
    void LoadInitialData() override;
    BOOL CommitData() override;
    void SetControlStates() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnRadio();
    afx_msg void OnFormatSettings();
    afx_msg void OnDestinationSettings();

    CUESProfileConfig* m_profile;
    int m_format = -1;
    int m_destination = -1;
};

// The five flags of the native format.
class KOLVANE_API PPage_UES_NativeMethod : public CWJPropertyPage {
    DECLARE_DYNAMIC(PPage_UES_NativeMethod)
    DECLARE_MESSAGE_MAP()
public:
    explicit PPage_UES_NativeMethod(CUESProfileConfig* profile);

    void LoadInitialData() override;
    BOOL CommitData() override;
    void SetControlStates() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnChanged();

    CUESProfileConfig* m_profile;
    int m_writeStoryFiles = 0;
    int m_forceWriteFieldsTxt = 0;
    int m_writeTransactions = 0;
    int m_initRemoveFiles = 0;
    int m_shutdownRemoveFiles = 0;
};

// The segment files in order, and the prefix of the files past them.
class KOLVANE_API PPage_UES_SegmentFiles : public CWJPropertyPage {
    DECLARE_DYNAMIC(PPage_UES_SegmentFiles)
    DECLARE_MESSAGE_MAP()
public:
    explicit PPage_UES_SegmentFiles(CUESProfileConfig* profile);

    BOOL OnInitDialog() override;
    void LoadInitialData() override;
    BOOL CommitData() override;
    void SetControlStates() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void Changed();
    void Exchange(int offset);
    afx_msg void OnChanged();
    afx_msg void OnAdd();
    afx_msg void OnRemove();
    afx_msg void OnMoveUp();
    afx_msg void OnMoveDown();

    CUESProfileConfig* m_profile;
    // The first transfer to the controls tells of changes nobody made.
    bool m_ready = false;
    CString m_prefix;
    CListBox m_list;
};

// The field separator and the segmented format's flags (all but the held items').
class KOLVANE_API PPage_UES_SegmentData : public CWJPropertyPage {
    DECLARE_DYNAMIC(PPage_UES_SegmentData)
    DECLARE_MESSAGE_MAP()
public:
    explicit PPage_UES_SegmentData(CUESProfileConfig* profile);

    BOOL OnInitDialog() override;
    void LoadInitialData() override;
    BOOL CommitData() override;
    void SetControlStates() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnChanged();

    CUESProfileConfig* m_profile;
    // The first transfer to the controls tells of changes nobody made.
    bool m_ready = false;
    UINT m_fieldSeparator = 0;
    int m_writeEmptyFiles = 0;
    int m_quoteFields = 0;
    int m_writeUCS2 = 0;
    int m_ignoreHeldBreaks = 0;
    int m_writeSegmentFilesOnly = 0;
    int m_skipToFirstBreak = 0;
    int m_writeScript = 0;
    int m_initRemoveFiles = 0;
    int m_shutdownRemoveFiles = 0;
};

// The fields segmented output writes, in order, shown by name; a field may stand twice.
class KOLVANE_API PPage_UES_FieldList : public CWJPropertyPage {
    DECLARE_DYNAMIC(PPage_UES_FieldList)
    DECLARE_MESSAGE_MAP()
public:
    explicit PPage_UES_FieldList(CUESFieldList* fields);

    BOOL OnInitDialog() override;
    void LoadInitialData() override;
    BOOL CommitData() override;
    void SetControlStates() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    int AddEntry(int id, int at = -1);
    void Changed();
    void Exchange(int offset);
    afx_msg void OnSelChange();
    afx_msg void OnAdd();
    afx_msg void OnModify();
    afx_msg void OnRemove();
    afx_msg void OnUp();
    afx_msg void OnDown();

    CUESFieldList* m_fields;
    CListBox m_list;
};

// The local folder and whether the prompt ID is appended to it.
class KOLVANE_API PPage_UES_LocalFolder : public CWJPropertyPage {
    DECLARE_DYNAMIC(PPage_UES_LocalFolder)
    DECLARE_MESSAGE_MAP()
public:
    explicit PPage_UES_LocalFolder(CUESProfileConfig* profile);

    BOOL OnInitDialog() override;
    void LoadInitialData() override;
    BOOL CommitData() override;
    void SetControlStates() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnChanged();

    CUESProfileConfig* m_profile;
    // The first transfer to the controls tells of changes nobody made.
    bool m_ready = false;
    CString m_path;
    int m_appendPromptID = 0;
};

// The FTP destinations, on a copy written back on commit, shown by host name.
class KOLVANE_API PPage_UES_FTPClientList : public CWJPropertyPage {
    DECLARE_DYNAMIC(PPage_UES_FTPClientList)
    DECLARE_MESSAGE_MAP()
public:
    explicit PPage_UES_FTPClientList(CUESProfileConfig* profile);

    BOOL OnInitDialog() override;
    void LoadInitialData() override;
    BOOL CommitData() override;
    void SetControlStates() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void FillList();
    void Changed();
    afx_msg void OnSelChange();
    afx_msg void OnAdd();
    afx_msg void OnModify();
    afx_msg void OnRemove();

    CUESProfileConfig* m_profile;
    CArray<sFTPClientEntry> m_clients;
    CListBox m_list;
};

// One FTP destination; OK only while there is a host name. The password edit masks its
// characters. The port is refused outside 0-65535.
class KOLVANE_API DLG_UES_FTPClient : public CDialog {
    DECLARE_DYNAMIC(DLG_UES_FTPClient)
    DECLARE_MESSAGE_MAP()
public:
    explicit DLG_UES_FTPClient(CWnd* parent);

    BOOL OnInitDialog() override;

    CString m_host;
    int m_port = 0;
    CString m_user;
    CString m_password;
    CString m_folder;
    int m_appendPromptID = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnChanged();
};

// A field to export among those that may be (ids 1-650 with attribute bit 39), sorted by
// name; *fieldId is the one selected at the start and the chosen one after OK.
class KOLVANE_API DLG_UESField : public CDialog {
    DECLARE_DYNAMIC(DLG_UESField)
    DECLARE_MESSAGE_MAP()
public:
    DLG_UESField(CWnd* parent, int* fieldId);

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnSelChange();

    int* m_fieldId;
    int m_selected = 0;
    CComboBox m_list;
};

// A segment file's name: OK only while it is not empty and holds no '\' or '/'.
class KOLVANE_API DLG_UESNewFilename : public CDialog {
    DECLARE_DYNAMIC(DLG_UESNewFilename)
    DECLARE_MESSAGE_MAP()
public:
    explicit DLG_UESNewFilename(CWnd* parent);

    BOOL OnInitDialog() override;

    CString m_name;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnChanged();
};
