#pragma once

// CWJStatusBar: the frame's status bar with its own painting, a navy first pane for
// temporary messages, and a size grip.

#include "platform/ControlBars.h"
#include "tavrel/Export.h"

class TAVREL_API CWJStatusBar : public CStatusBar {
    DECLARE_DYNAMIC(CWJStatusBar)
public:
    CWJStatusBar() = default;
    ~CWJStatusBar() override;

    // Shows the text in pane 0, in white on navy, until ResetFirstPaneText: meanwhile the
    // frame's own messages (WM_SETTEXT: menu help, the idle message) are ignored.
    void SetFirstPaneText(const char* text);
    // Gives pane 0 back to the frame, with the idle message (string 57345); nothing when no
    // text was set.
    void ResetFirstPaneText();
    // Fills the pane inside its border and draws its text.
    void DrawPane(int pane, CDC* dc);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void DoPaint(CDC* dc) override;

private:
    BOOL m_firstPaneReplaced = FALSE;
};
