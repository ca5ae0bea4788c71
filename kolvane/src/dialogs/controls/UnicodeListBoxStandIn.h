#pragma once

// The stand-in for the Unicode list box: the toolkit's Unicode list control with one column
// that fills the control. Item data are the stand-in's own serial numbers; the text and the
// style are the caller's. Event 1 when the user changes the selection, -601 when the user
// double-clicks an entry.

#include <memory>

#include "dialogs/controls/ControlStandIn.h"

namespace dialogs {

class UnicodeListBoxStandIn final : public ControlStandIn {
public:
    UnicodeListBoxStandIn();
    HWND FocusWindow() override;

protected:
    ~UnicodeListBoxStandIn() override;
    bool OnCreate() override;
    void OnSize(int cx, int cy) override;
    void OnEnable(bool enable) override;
    HRESULT Member(const DispatchCall& call) override;

private:
    class List;
    std::unique_ptr<List> m_list;
    bool m_disableNoScroll = false;
    bool m_verticalScroll = true;
    bool m_horizontalScroll = false;
    bool m_autoSort = false;
    int m_nextData = 1;
};

} // namespace dialogs
