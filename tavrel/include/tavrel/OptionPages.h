#pragma once

// The option pages of the base and Unicode libraries. The libraries' own calls make them on
// the heap and add them to a caller's sheet (AddCodePagePropertyPage,
// CLogTarget::AddPropertyPage, CSerialPortConfig::AddPropertyPages,
// CUnicodeManager::AddPropertyPages); a page edits its data only in CommitData, when the
// sheet is accepted, and a page never shown changes nothing.

#include "platform/CheckListBox.h"
#include "platform/Controls.h"
#include "platform/ListBox.h"
#include "tavrel/Export.h"
#include "tavrel/FontDescriptor.h"
#include "tavrel/WJPropertySheet.h"

class CSerialPortConfig;
class CUnicodeManager;

// A code page: the installed ones (each named by GetCodePageName), then the library's own;
// the caller's page is selected, else the system's ANSI code page.
class TAVREL_API PPage_CodePage : public CWJPropertyPage {
    DECLARE_DYNAMIC(PPage_CodePage)
    DECLARE_MESSAGE_MAP()
public:
    PPage_CodePage(int* codePage, UINT captionId);
    ~PPage_CodePage() override;

    void LoadInitialData() override;
    BOOL CommitData() override;
    void SetControlStates() override {}

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnSelChange();

private:
    static BOOL EnumCodePageProc(LPSTR codePage);
    void AddCodePage(int codePage, const char* name);

    CListBox m_codePages;
    int* m_pCodePage;
};

// What a log target records: an enabled flag (may be absent), the seven level bits of the
// mask and the days old log files are kept.
class TAVREL_API PPage_LoggingDetails : public CWJPropertyPage {
    DECLARE_DYNAMIC(PPage_LoggingDetails)
    DECLARE_MESSAGE_MAP()
public:
    static constexpr int kLevels = 7;

    PPage_LoggingDetails(UINT captionId, int* enabled, unsigned long* levelMask, int* days);
    ~PPage_LoggingDetails() override;

    BOOL OnInitDialog() override;
    void LoadInitialData() override {}
    BOOL CommitData() override;
    void SetControlStates() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnEnabled();
    afx_msg void OnLevel(UINT id);
    afx_msg void OnDaysChange();

private:
    CButton m_boxes[kLevels + 1];
    BOOL m_enabled = TRUE;
    BOOL m_levels[kLevels] = {};
    int m_days = 0;
    int* m_pEnabled;
    unsigned long* m_pLevelMask;
    int* m_pDays;
    int m_loading = 0;
};

// The six settings of a serial port.
class TAVREL_API PPage_SerialPort : public CWJPropertyPage {
    DECLARE_DYNAMIC(PPage_SerialPort)
    DECLARE_MESSAGE_MAP()
public:
    PPage_SerialPort(CSerialPortConfig* config, UINT captionId, BOOL allPorts);
    ~PPage_SerialPort() override;

    void LoadInitialData() override;
    BOOL CommitData() override;
    void SetControlStates() override {}

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnChange();
    afx_msg void OnRadio(UINT id);

private:
    CComboBox m_portBox;
    CComboBox m_baudBox;
    int m_dataBits = 3;    // 5 to 8 bits as 0 to 3
    int m_flowControl = 1; // none, hardware, software
    int m_parity = 0;      // none, odd, even, mark, space
    CString m_port;
    CString m_baud;
    int m_stopBits = 0; // 1, 1.5, 2
    CSerialPortConfig* m_pConfig;
    BOOL m_allPorts;
};

// The Unicode manager's controls font, language handling, underline select and extra line
// height.
class TAVREL_API PPage_Unicode_General : public CWJPropertyPage {
    DECLARE_DYNAMIC(PPage_Unicode_General)
    DECLARE_MESSAGE_MAP()
public:
    enum { kStandard = 0, kBidirectional = 1, kWindowsComplex = 2 };

    PPage_Unicode_General();
    ~PPage_Unicode_General() override;

    void LoadInitialData() override;
    BOOL CommitData() override;
    void SetControlStates() override {}

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnChooseFont();
    afx_msg void OnLanguageOrLineHeight();
    afx_msg void OnWindowsComplex();
    afx_msg void OnUnderlineSelect();

private:
    int m_languageHandling = kStandard;
    BOOL m_extraLineHeight = FALSE;
    BOOL m_underlineSelect = FALSE;
    CUnicodeManager* m_pManager;
    CFontDescriptor m_controlsFont;
};

// Which of the manager's keyboards are enabled, and the default one.
class TAVREL_API PPage_Unicode_Languages : public CWJPropertyPage {
    DECLARE_DYNAMIC(PPage_Unicode_Languages)
    DECLARE_MESSAGE_MAP()
public:
    PPage_Unicode_Languages();
    ~PPage_Unicode_Languages() override;

    void LoadInitialData() override;
    BOOL CommitData() override;
    void SetControlStates() override {}

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnKeyboardsChange();
    afx_msg void OnDefaultChange();

private:
    // The name of the keyboard for "Default Locale", when that value is there.
    void ReadDefaultName();

    CCheckListBox m_keyboards;
    CString m_defaultKeyboard;
    CComboBox m_defaultBox;
    CUnicodeManager* m_pManager;
};

// The reading-rate values of "Software\Brevant\Unicode Support".
class TAVREL_API PPage_Miscellaneous : public CWJPropertyPage {
    DECLARE_DYNAMIC(PPage_Miscellaneous)
    DECLARE_MESSAGE_MAP()
public:
    PPage_Miscellaneous();
    ~PPage_Miscellaneous() override;

    void LoadInitialData() override;
    // Throws the registry's exception when a value cannot be written.
    BOOL CommitData() override;
    void SetControlStates() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    afx_msg void OnChange();

private:
    CEdit m_linesEdit;
    CEdit m_secondsEdit;
    CEdit m_charactersEdit;
    BOOL m_useSecondsPerLine = FALSE;
    int m_lines = 3;
    int m_seconds = 10;
    int m_charactersPerLine = 15;
    int m_loading = 0;
};
