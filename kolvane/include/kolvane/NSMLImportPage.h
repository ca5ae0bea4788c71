#pragma once

// The page of the NSML story decoding's options: stories to skip, the marker, the text
// conversions, the two numbers and the default locale.

#include "platform/CString.h"
#include "platform/ListBox.h"
#include "kolvane/Export.h"
#include "kolvane/NSMLDecodeConfig.h"
#include "tavrel/WJPropertySheet.h"

// A flag shows ticked only when its byte is exactly 1, and is written back as whether it
// is ticked. A locale not in the list shows no selection and stays as it was.
class KOLVANE_API PPage_NSMLImporter : public CWJPropertyPage {
    DECLARE_DYNAMIC(PPage_NSMLImporter)
    DECLARE_MESSAGE_MAP()
public:
    explicit PPage_NSMLImporter(CNSMLDecodeConfig* config);

    BOOL OnInitDialog() override;
    void LoadInitialData() override;
    BOOL CommitData() override;
    void SetControlStates() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnChanged();

    CNSMLDecodeConfig* m_config;
    CComboBox m_locales;
    bool m_ready = false;
    int m_skipFloatFiles = 0;
    int m_skipFilesWithNoNumber = 0;
    int m_skipFilesWithNoTitle = 0;
    CString m_markerString;
    int m_hrSpaceToHRTab = 0;
    int m_stripNotPrompted = 0;
    int m_promptNotPrompted = 0;
    int m_doubleSpaces = 0;
    int m_stripExtraSpaces = 0;
    int m_forceScriptColumnUpperCase = 0;
    int m_forceOtherColumnsUpperCase = 0;
    int m_convertFromUTF8 = 0;
    int m_suppressMoreThanReturns = 0;
    int m_convertTabsToSpaces = 0;
    int m_locale = 0;
};
