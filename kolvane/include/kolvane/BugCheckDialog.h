#pragma once

// The bug-check dialog: shows a bug-check report (result code 8) word for word and prints
// it on request. resultCode::MessageBoxA runs it for that code.

#include "platform/Dialog.h"
#include "kolvane/Export.h"

class CDC;

class KOLVANE_API DLG_BugCheck : public CDialog {
    DECLARE_DYNAMIC(DLG_BugCheck)
    DECLARE_MESSAGE_MAP()
public:
    DLG_BugCheck(CWnd* parent, const char* report);

    BOOL OnInitDialog() override;

    // Prints the report on a printing context: a line ends at each line feed (which is not
    // printed) or where the next character would reach two thirds of the page's width; a
    // line that would pass the page's height starts a new page. Returns FALSE, with the
    // reason as the last error, when the document cannot be started or cannot be finished.
    BOOL PrintReport(CDC& dc) const;

    CString m_report;

protected:
    afx_msg void OnPrint();
};
