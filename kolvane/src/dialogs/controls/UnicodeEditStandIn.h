#pragma once

// The stand-in for the Unicode edit: the toolkit's multi-line Unicode edit control with
// wrapping off, kept to one line. The stand-in is the control's sink: Tab, Return and
// Escape go to the dialog as its dialog manager would take them. Line breaks are barred.
// Event 1 when the text changed through the user's input.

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
