#pragma once

// The stand-in for the Unicode edit: the toolkit's multi-line Unicode edit control with
// wrapping off, kept to one line. Tab, Return and Escape are left to the dialog manager;
// where they reach the control all the same, the stand-in as its sink gives them to the
// dialog (a page's sheet) as the dialog manager would. A double click selects a word.
// Line breaks are barred. Event 1 when the text changed through the user's input.

#include <memory>

#include "dialogs/controls/ControlStandIn.h"

namespace dialogs {

class UnicodeEditStandIn final : public ControlStandIn {
public:
    UnicodeEditStandIn();
    HWND FocusWindow() override;

    // The dialog's meaning of Tab, Return and Escape.
    void Tab(bool shift);
    void Return();
    void Escape();

protected:
    ~UnicodeEditStandIn() override;
    bool OnCreate() override;
    void OnSize(int cx, int cy) override;
    void OnEnable(bool enable) override;
    HRESULT Member(const DispatchCall& call) override;

private:
    HRESULT Call(const DispatchCall& call);
    class Edit;
    class Sink;
    std::unique_ptr<Sink> m_sink;
    std::unique_ptr<Edit> m_edit;
    bool m_enabled = true;
    LONG m_frameFlags = 0;
};

} // namespace dialogs
