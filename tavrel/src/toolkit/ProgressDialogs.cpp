/*
 * Shows modeless progress and status windows over a disabled owner while a long operation runs on
 * the same thread. Create disables the owner and builds the window; DestroyWindow, or at the
 * latest the destructor, enables the owner again. As the operation keeps the thread busy, many of
 * the setters first handle waiting messages so that the window can repaint and take clicks. A
 * press of Cancel only sets a flag, which the operation must ask for and which is cleared when
 * reported. Code that knows only CProgressSink reaches a dialog through the sink the dialog holds,
 * which passes each call on or ignores it.
 */
#include "tavrel/ProgressDialogs.h"

#include <climits>

#include "TavrelStrings.h"
#include "platform/App.h"
#include "platform/Controls.h"
#include "platform/RangeControls.h"
#include "platform/MessageQueue.h"
#include "platform/Resources.h"
#include "platform/SystemMetrics.h"
#include "platform/Thread.h"
#include "tavrel/ResourceStrings.h"
#include "toolkit/ApplicationTitle.h"

IMPLEMENT_DYNAMIC(DLG_Progress, CDialog)
IMPLEMENT_DYNAMIC(DLG_ProgressWithCancel, CDialog)
IMPLEMENT_DYNAMIC(DLG_ProgressTwin, CDialog)
IMPLEMENT_DYNAMIC(DLG_ProgressTwinCancel, CDialog)
IMPLEMENT_DYNAMIC(DLG_SCMStatus, CDialog)
IMPLEMENT_DYNAMIC(DLG_Status, CDialog)

namespace {

// Controls of the dialogs.
constexpr int kBar = 1003;
// Receives the figure written by ShowPercentageIn; only the single-bar dialogs use it.
constexpr int kPercentage = 1004;
constexpr int kStatus = 1005;
constexpr int kTwinStatus1 = 1000;
constexpr int kTwinBar1 = 1001;
constexpr int kTwinStatus2 = 1006;
constexpr int kTwinBar2 = 1008;
// The one text line of both DLG_SCMStatus and DLG_Status.
constexpr int kLineStatus = 1002;
constexpr int kAnimation = 1057;

constexpr UINT kFirstAnimationIcon = 4021;
// The icons must have consecutive ids, here 4021 to 4032, as the constructor of DLG_SCMStatus
// counts up from the first.
constexpr int kAnimationFrames = 12;
// How long a freshly shown status dialog, and each status of DLG_Status, stays on view.
constexpr DWORD kShowWait = 100;
// Milliseconds spent in Sleep on the calling thread, so every status shown by DLG_Status delays
// the operation by this much.
constexpr DWORD kStatusWait = 250;

// The window that the dialog's owner should be: the top-level window above parent, or
// the main window when there is no parent.
HWND SafeOwner(CWnd* parent) {
    // A child window cannot own a dialog, so the search climbs from it to the first window without
    // WS_CHILD. The result is null when there is neither a parent nor a main window.
    HWND window = parent ? parent->GetSafeHwnd() : nullptr;
    if (!window) {
        CWnd* main = AfxGetMainWnd();
        window = main ? main->GetSafeHwnd() : nullptr;
    }
    while (window && (::GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD))
        window = ::GetParent(window);
    return window;
}

void ReleaseOwner(HWND owner, BOOL& ownerDisabled) {
    if (!ownerDisabled)
        return;
    // The flag is cleared before the owner is enabled, so a second call, even one made meanwhile,
    // does nothing. DestroyWindow and the destructor can therefore both release.
    ownerDisabled = FALSE;
    ::ReleaseOwnerAfterModal(owner);
}

// Creates the modeless dialog, disabling its owner (with the windows the owner owns, its
// floating bars) for as long as it exists; what someone else disabled is left as it is.
BOOL CreateOverOwner(CDialog& dialog, UINT templateId, CWnd* parent, HWND& owner,
                     BOOL& ownerDisabled) {
    owner = SafeOwner(parent);
    // The flag tells whether there is anything to undo later; ReleaseOwner does nothing while it
    // is FALSE.
    ownerDisabled = ::HoldOwnerForModal(owner, nullptr);
    // The base class is named because the dialogs' own Create, with one parameter, hides this one.
    if (dialog.CDialog::Create(templateId, parent))
        return TRUE;
    // Without a window nothing would enable the owner until the object is deleted, so it is
    // released at once.
    ReleaseOwner(owner, ownerDisabled);
    return FALSE;
}

// The owner is enabled before the window goes, so activation can return to it.
BOOL DestroyOverOwner(CDialog& dialog, HWND owner, BOOL& ownerDisabled) {
    ReleaseOwner(owner, ownerDisabled);
    if (!dialog.GetSafeHwnd())
        return FALSE;
    // The qualified call goes straight to CDialog. A plain DestroyWindow would reach the dialog's
    // override, which calls this function, and never end.
    return dialog.CDialog::DestroyWindow();
}

// A destroyed dialog object never leaves its owner disabled, even when its window went
// some other way.
void DestroyOnDelete(CDialog& dialog, HWND owner, BOOL& ownerDisabled) {
    // Called from each dialog's own destructor, where the virtual DestroyWindow still reaches that
    // dialog's override; in the base destructor it no longer would. IsWindow guards against a
    // handle whose window is already gone.
    if (dialog.GetSafeHwnd() && ::IsWindow(dialog.GetSafeHwnd()))
        dialog.DestroyWindow();
    ReleaseOwner(owner, ownerDisabled);
}

// A WM_QUIT met while pumping belongs to the thread's own loop: it is posted again and
// the pumping stops.
void PumpThreadMessages() {
    MSG msg;
    // The message is only looked at here, since PumpMessage fetches it itself. Without the peek,
    // PumpMessage would wait on an empty queue and stall the operation.
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        if (CWinThread* thread = AfxGetThread()) {
            if (!thread->PumpMessage()) {
                ::PostQuitMessage(static_cast<int>(thread->m_msgCur.wParam));
                // Going on would meet the reposted quit again and loop without end.
                return;
            }
            continue;
        }
        // A thread without a CWinThread object has no PumpMessage, so the message is removed and
        // dispatched here.
        if (!::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            return;
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

// Pumping as a modeless dialog does: the dialog's keys (Tab, Escape...) go to it.
void PumpDialogMessages(HWND dialog) {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        // IsDialogMessageA dispatches what it accepts, so such a message must not be dispatched
        // twice. The window is checked for every message, because an earlier one may have
        // destroyed it.
        if (dialog && ::IsWindow(dialog) && ::IsDialogMessageA(dialog, &msg))
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

// A range is at least one wide; at INT_MAX the low end gives way, as nothing lies above.
void NormaliseRange(int& low, int& high) {
    // Low is tested first because low + 1 would overflow at INT_MAX. For example, 5 to 5 becomes 5
    // to 6, and 10 to 3 becomes 10 to 11. Percentage divides by the width and relies on it not
    // being zero.
    if (low == INT_MAX) {
        low = INT_MAX - 1;
        high = INT_MAX;
    } else if (high < low + 1) {
        high = low + 1;
    }
}

// In 64 bits, so that wide ranges do not overflow; past 100% the excess shows modulo 100.
int Percentage(long long position, int low, int high) {
    // In a range of 10 to 50, position 30 gives 20 * 100 / 40 = 50. Position 50 gives 100, which
    // is kept rather than turned into 0, and position 60 gives 125, shown as 25. A position below
    // low gives a negative figure.
    long long percent = (position - low) * 100 / (static_cast<long long>(high) - low);
    return static_cast<int>(percent == 100 ? percent : percent % 100);
}

LRESULT SendToItem(HWND dialog, int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    // With no window, or no such control in it, the result is 0 and nothing is sent, so the
    // setters can be called before Create.
    if (!dialog)
        return 0;
    HWND item = ::GetDlgItem(dialog, id);
    return item ? ::SendMessageA(item, message, wParam, lParam) : 0;
}

void SetItemText(HWND dialog, int id, const char* text) {
    if (!dialog)
        return;
    if (HWND item = ::GetDlgItem(dialog, id))
        ::SetWindowTextA(item, text ? text : "");
}

// The text goes to the control only when it differs, so the figure does not flicker.
void ShowPercentageIn(HWND dialog, long long position, int low, int high) {
    HWND item = dialog ? ::GetDlgItem(dialog, kPercentage) : nullptr;
    if (!item)
        return;
    CString text;
    text.Format("%d%c", Percentage(position, low, high), '%');
    // Percentage lies between -99 and 100, so the text has at most four characters and the buffer
    // is ample.
    char current[32] = {};
    ::GetWindowTextA(item, current, sizeof current);
    if (text != CString(current))
        ::SetWindowTextA(item, text);
}

void InitialiseBar(HWND dialog, int id, int low, int high, int step) {
    // The range comes before the position because the bar limits a position to the range it has at
    // that moment.
    SendToItem(dialog, id, PBM_SETRANGE32, static_cast<WPARAM>(low), high);
    SendToItem(dialog, id, PBM_SETSTEP, static_cast<WPARAM>(step));
    SendToItem(dialog, id, PBM_SETPOS, static_cast<WPARAM>(low));
}

// Over the dialog the operation's wait cursor stays.
BOOL KeepWaitCursor() {
    // DoWaitCursor(0) shows the wait cursor again if one is in force. The TRUE returned as the
    // answer to WM_SETCURSOR stops further handling, which would set the ordinary arrow.
    if (CWinApp* app = AfxGetApp())
        app->DoWaitCursor(0);
    return TRUE;
}

} // namespace

// ---- DLG_Progress

DLG_Progress::DLG_Progress(UINT captionId)
    : CDialog(IDD_PROGRESS, nullptr), m_caption(LoadResourceString(captionId)) {}

DLG_Progress::DLG_Progress(const char* caption)
    : CDialog(IDD_PROGRESS, nullptr), m_caption(caption) {}

// The clean-up has to happen here, while the object is still a DLG_Progress and its members exist.
DLG_Progress::~DLG_Progress() {
    DestroyOnDelete(*this, m_owner, m_ownerDisabled);
}

BOOL DLG_Progress::Create(CWnd* parent) {
    return CreateOverOwner(*this, IDD_PROGRESS, parent, m_owner, m_ownerDisabled);
}

BOOL DLG_Progress::DestroyWindow() {
    return DestroyOverOwner(*this, m_owner, m_ownerDisabled);
}

BOOL DLG_Progress::OnInitDialog() {
    CDialog::OnInitDialog();
    // A range or step set before Create is held in the members and reaches the bar here.
    InitialiseBar(m_hWnd, kBar, m_rangeLow, m_rangeHigh, m_step);
    SetWindowText(m_caption);
    return TRUE;
}

LRESULT DLG_Progress::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETCURSOR)
        return KeepWaitCursor();
    return CDialog::WindowProc(message, wParam, lParam);
}

// CDialog's own OnOK and OnCancel call EndDialog, which hides a modeless dialog without destroying
// it; the owner would then stay disabled. Empty versions keep Enter and Escape from doing that.
void DLG_Progress::OnOK() {}
void DLG_Progress::OnCancel() {}

// Pumping is optional here and goes through the thread's own loop, unlike the other dialogs, which
// use PumpDialogMessages.
void DLG_Progress::Pump() {
    if (m_pumpMessages)
        PumpThreadMessages();
}

void DLG_Progress::ShowPercentage(long long position) {
    ShowPercentageIn(m_hWnd, position, m_rangeLow, m_rangeHigh);
}

void DLG_Progress::SetStatus(UINT textId) {
    SetStatus(LoadResourceString(textId));
}

// Messages are handled first and m_hWnd is read afterwards, so a window destroyed by one of them
// is simply skipped. A null text empties the line.
void DLG_Progress::SetStatus(const char* text) {
    Pump();
    SetItemText(m_hWnd, kStatus, text);
}

// The insert replaces %1 in the resource text; SetStatus2 also fills %2.
void DLG_Progress::SetStatus1(UINT textId, const char* insert1) {
    CString text;
    AfxFormatString1(text, textId, insert1);
    SetStatus(text);
}

void DLG_Progress::SetStatus2(UINT textId, const char* insert1, const char* insert2) {
    CString text;
    AfxFormatString2(text, textId, insert1, insert2);
    SetStatus(text);
}

// The corrected limits are stored for ShowPercentage as well as sent to the bar. The figure is not
// redrawn until the position next changes.
void DLG_Progress::SetRange(int low, int high) {
    NormaliseRange(low, high);
    m_rangeLow = low;
    m_rangeHigh = high;
    SendToItem(m_hWnd, kBar, PBM_SETRANGE32, static_cast<WPARAM>(low), high);
}

void DLG_Progress::SetPos(int position) {
    Pump();
    SendToItem(m_hWnd, kBar, PBM_SETPOS, static_cast<WPARAM>(position));
    // The figure comes from the position asked for, not from the bar, which stops at its limits.
    // Past the end the bar is full while the figure starts again from 0.
    ShowPercentage(position);
}

void DLG_Progress::SetStep(int step) {
    // Kept because StepIt needs it to work out the new position.
    m_step = step;
    SendToItem(m_hWnd, kBar, PBM_SETSTEP, static_cast<WPARAM>(step));
}

void DLG_Progress::OffsetPos(int delta) {
    Pump();
    // The bar answers with the position it had before the move, so delta is added for the figure:
    // from 40 with a delta of 5 it shows 45. The sum is made in 64 bits to avoid overflow.
    auto before =
        static_cast<int>(SendToItem(m_hWnd, kBar, PBM_DELTAPOS, static_cast<WPARAM>(delta)));
    ShowPercentage(static_cast<long long>(before) + delta);
}

void DLG_Progress::StepIt() {
    Pump();
    // Past its high end the bar starts over, and the modulo in Percentage makes the figure do the
    // same: in 0 to 100, a step of 10 from 95 gives 105, shown as 5%.
    auto before = static_cast<int>(SendToItem(m_hWnd, kBar, PBM_STEPIT));
    ShowPercentage(static_cast<long long>(before) + m_step);
}

void DLG_Progress::EnablePumpMessages(BOOL pump) {
    m_pumpMessages = pump;
}

CProgressSink* DLG_Progress::GetProgressSink() {
    return &m_sink;
}

// The static versions accept a null dialog and then do nothing, so an operation can make the same
// calls whether or not it has a window.
void DLG_Progress::SetStatus(DLG_Progress* dialog, UINT textId) {
    if (dialog)
        dialog->SetStatus(textId);
}
void DLG_Progress::SetStatus(DLG_Progress* dialog, const char* text) {
    if (dialog)
        dialog->SetStatus(text);
}
void DLG_Progress::SetStatus1(DLG_Progress* dialog, UINT textId, const char* insert1) {
    if (dialog)
        dialog->SetStatus1(textId, insert1);
}
void DLG_Progress::SetStatus2(DLG_Progress* dialog, UINT textId, const char* insert1,
                              const char* insert2) {
    if (dialog)
        dialog->SetStatus2(textId, insert1, insert2);
}
void DLG_Progress::SetRange(DLG_Progress* dialog, int low, int high) {
    if (dialog)
        dialog->SetRange(low, high);
}
void DLG_Progress::SetPos(DLG_Progress* dialog, int position) {
    if (dialog)
        dialog->SetPos(position);
}
void DLG_Progress::SetStep(DLG_Progress* dialog, int step) {
    if (dialog)
        dialog->SetStep(step);
}
void DLG_Progress::OffsetPos(DLG_Progress* dialog, int delta) {
    if (dialog)
        dialog->OffsetPos(delta);
}
void DLG_Progress::StepIt(DLG_Progress* dialog) {
    if (dialog)
        dialog->StepIt();
}
void DLG_Progress::EnablePumpMessages(DLG_Progress* dialog, BOOL pump) {
    if (dialog)
        dialog->EnablePumpMessages(pump);
}
// A null dialog gives a null sink, which the caller must allow for.
CProgressSink* DLG_Progress::GetProgressSink(DLG_Progress* dialog) {
    return dialog ? dialog->GetProgressSink() : nullptr;
}

// The sink keeps no state of its own: each call goes to the dialog's public setter, with its
// pumping and its percentage.
void DLG_Progress::CSink::InternalSetStatus(const char* text) {
    m_dialog.SetStatus(text);
}
void DLG_Progress::CSink::InternalSetRange(int lower, int upper) {
    m_dialog.SetRange(lower, upper);
}
void DLG_Progress::CSink::InternalSetPos(int position) {
    m_dialog.SetPos(position);
}
void DLG_Progress::CSink::InternalSetStep(int step) {
    m_dialog.SetStep(step);
}
void DLG_Progress::CSink::InternalStepIt() {
    m_dialog.StepIt();
}
// The progress dialog owns the message box, as the window below it is disabled.
int DLG_Progress::CSink::InternalMessageBox(const char* text, UINT type) {
    return StockMessageBox(&m_dialog, text, type);
}
CWnd* DLG_Progress::CSink::InternalGetDialogOwnerWnd() {
    return &m_dialog;
}
// This dialog has no Cancel to report.
int DLG_Progress::CSink::InternalCancelPressed() {
    return FALSE;
}

// ---- DLG_ProgressWithCancel

DLG_ProgressWithCancel::DLG_ProgressWithCancel(UINT captionId)
    : CDialog(IDD_PROGRESS_WITH_CANCEL, nullptr), m_caption(LoadResourceString(captionId)) {}

DLG_ProgressWithCancel::DLG_ProgressWithCancel(const char* caption)
    : CDialog(IDD_PROGRESS_WITH_CANCEL, nullptr), m_caption(caption) {}

DLG_ProgressWithCancel::~DLG_ProgressWithCancel() {
    DestroyOnDelete(*this, m_owner, m_ownerDisabled);
}

BOOL DLG_ProgressWithCancel::Create(CWnd* parent) {
    return CreateOverOwner(*this, IDD_PROGRESS_WITH_CANCEL, parent, m_owner, m_ownerDisabled);
}

BOOL DLG_ProgressWithCancel::DestroyWindow() {
    return DestroyOverOwner(*this, m_owner, m_ownerDisabled);
}

BOOL DLG_ProgressWithCancel::OnInitDialog() {
    CDialog::OnInitDialog();
    // As in DLG_Progress, values set before Create are applied now.
    InitialiseBar(m_hWnd, kBar, m_rangeLow, m_rangeHigh, m_step);
    SetWindowText(m_caption);
    return TRUE;
}

LRESULT DLG_ProgressWithCancel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETCURSOR)
        return KeepWaitCursor();
    return CDialog::WindowProc(message, wParam, lParam);
}

void DLG_ProgressWithCancel::OnOK() {}

// Cancel (the button or Escape) only tells the operation, which decides when to stop.
void DLG_ProgressWithCancel::OnCancel() {
    // The window stays open and the flag stays set until CheckCancelButton reads it; several
    // presses before that count as one.
    m_cancelled = TRUE;
}

void DLG_ProgressWithCancel::ShowPercentage(long long position) {
    ShowPercentageIn(m_hWnd, position, m_rangeLow, m_rangeHigh);
}

void DLG_ProgressWithCancel::SetStatus(UINT textId) {
    SetStatus(LoadResourceString(textId));
}

// No messages are handled here, so an operation that only sets texts must call CheckCancelButton
// or move the bar to keep the window responsive.
void DLG_ProgressWithCancel::SetStatus(const char* text) {
    SetItemText(m_hWnd, kStatus, text);
}

void DLG_ProgressWithCancel::SetRange(int low, int high) {
    NormaliseRange(low, high);
    m_rangeLow = low;
    m_rangeHigh = high;
    SendToItem(m_hWnd, kBar, PBM_SETRANGE32, static_cast<WPARAM>(low), high);
}

// Returns the position before the change, as the bar reports it, or 0 when there is no window.
int DLG_ProgressWithCancel::SetPos(int position) {
    PumpDialogMessages(m_hWnd);
    auto before =
        static_cast<int>(SendToItem(m_hWnd, kBar, PBM_SETPOS, static_cast<WPARAM>(position)));
    ShowPercentage(position);
    return before;
}

// Returns the previous step; the new one is remembered for StepIt.
int DLG_ProgressWithCancel::SetStep(int step) {
    m_step = step;
    return static_cast<int>(SendToItem(m_hWnd, kBar, PBM_SETSTEP, static_cast<WPARAM>(step)));
}

int DLG_ProgressWithCancel::OffsetPos(int delta) {
    PumpDialogMessages(m_hWnd);
    auto before =
        static_cast<int>(SendToItem(m_hWnd, kBar, PBM_DELTAPOS, static_cast<WPARAM>(delta)));
    ShowPercentage(static_cast<long long>(before) + delta);
    return before;
}

// Returns the position before the step, while the figure shows the one after it.
int DLG_ProgressWithCancel::StepIt() {
    PumpDialogMessages(m_hWnd);
    auto before = static_cast<int>(SendToItem(m_hWnd, kBar, PBM_STEPIT));
    ShowPercentage(static_cast<long long>(before) + m_step);
    return before;
}

BOOL DLG_ProgressWithCancel::CheckCancelButton() {
    // A click may still be waiting in the queue, so messages are handled before the flag is read.
    PumpDialogMessages(m_hWnd);
    BOOL cancelled = m_cancelled;
    // Each press is reported once. The caller has to act on TRUE, since the next call returns
    // FALSE unless Cancel was pressed again.
    m_cancelled = FALSE;
    return cancelled;
}

CProgressSink* DLG_ProgressWithCancel::GetProgressSink() {
    return &m_sink;
}

void DLG_ProgressWithCancel::CSink::InternalSetStatus(const char* text) {
    m_dialog.SetStatus(text);
}
void DLG_ProgressWithCancel::CSink::InternalSetRange(int lower, int upper) {
    m_dialog.SetRange(lower, upper);
}
void DLG_ProgressWithCancel::CSink::InternalSetPos(int position) {
    m_dialog.SetPos(position);
}
void DLG_ProgressWithCancel::CSink::InternalSetStep(int step) {
    m_dialog.SetStep(step);
}
void DLG_ProgressWithCancel::CSink::InternalStepIt() {
    m_dialog.StepIt();
}
int DLG_ProgressWithCancel::CSink::InternalMessageBox(const char* text, UINT type) {
    return StockMessageBox(&m_dialog, text, type);
}
CWnd* DLG_ProgressWithCancel::CSink::InternalGetDialogOwnerWnd() {
    return &m_dialog;
}
// Asking through the sink also clears the flag, so a caller should not poll both the sink and the
// dialog and expect the same answer.
int DLG_ProgressWithCancel::CSink::InternalCancelPressed() {
    return m_dialog.CheckCancelButton();
}

// ---- The twin dialogs

LRESULT CProgressTwinSink::SendToBar(UINT message, WPARAM wParam, LPARAM lParam) {
    // The window handle is fetched again after the pumping, because the messages may have
    // destroyed the window; SendToItem then returns 0.
    PumpDialogMessages(m_dialog.GetSafeHwnd());
    return SendToItem(m_dialog.GetSafeHwnd(), m_bar, message, wParam, lParam);
}

void CProgressTwinSink::InternalSetStatus(const char* text) {
    PumpDialogMessages(m_dialog.GetSafeHwnd());
    SetItemText(m_dialog.GetSafeHwnd(), m_status, text);
}
// The limits go to the bar as given. The twin dialogs show no percentage, so nothing here divides
// by the width.
void CProgressTwinSink::InternalSetRange(int lower, int upper) {
    SendToBar(PBM_SETRANGE32, static_cast<WPARAM>(lower), upper);
}
void CProgressTwinSink::InternalSetPos(int position) {
    SendToBar(PBM_SETPOS, static_cast<WPARAM>(position), 0);
}
void CProgressTwinSink::InternalSetStep(int step) {
    SendToBar(PBM_SETSTEP, static_cast<WPARAM>(step), 0);
}
void CProgressTwinSink::InternalStepIt() {
    SendToBar(PBM_STEPIT, 0, 0);
}
int CProgressTwinSink::InternalMessageBox(const char* text, UINT type) {
    return StockMessageBox(&m_dialog, text, type);
}
CWnd* CProgressTwinSink::InternalGetDialogOwnerWnd() {
    return &m_dialog;
}
// One flag for both bars: the first sink to ask after a press reports it.
int CProgressTwinSink::InternalCancelPressed() {
    // A null flag marks a dialog without Cancel; the answer is FALSE and no messages are handled.
    if (!m_cancelled)
        return FALSE;
    PumpDialogMessages(m_dialog.GetSafeHwnd());
    BOOL cancelled = *m_cancelled;
    *m_cancelled = FALSE;
    return cancelled;
}

namespace {
// Only the caption and the two text lines are set. The range, step and position of each bar come
// later, through its sink.
void InitialiseTwin(CDialog& dialog, const CString& caption) {
    dialog.SetWindowText(caption);
    SetItemText(dialog.GetSafeHwnd(), kTwinStatus1, "");
    SetItemText(dialog.GetSafeHwnd(), kTwinStatus2, "");
}
} // namespace

// Each sink is bound to one text line and one bar, and the null flag means that neither can report
// a cancel.
DLG_ProgressTwin::DLG_ProgressTwin(UINT captionId)
    : CDialog(IDD_PROGRESS_TWIN, nullptr), m_caption(LoadResourceString(captionId)),
      m_sink1(*this, kTwinStatus1, kTwinBar1, nullptr),
      m_sink2(*this, kTwinStatus2, kTwinBar2, nullptr) {}

DLG_ProgressTwin::DLG_ProgressTwin(const char* caption)
    : CDialog(IDD_PROGRESS_TWIN, nullptr), m_caption(caption),
      m_sink1(*this, kTwinStatus1, kTwinBar1, nullptr),
      m_sink2(*this, kTwinStatus2, kTwinBar2, nullptr) {}

DLG_ProgressTwin::~DLG_ProgressTwin() {
    DestroyOnDelete(*this, m_owner, m_ownerDisabled);
}

// Failure is not reported to the caller; the owner is already enabled again, and the sinks find no
// window and do nothing.
void DLG_ProgressTwin::Create(CWnd* parent) {
    CreateOverOwner(*this, IDD_PROGRESS_TWIN, parent, m_owner, m_ownerDisabled);
}

BOOL DLG_ProgressTwin::DestroyWindow() {
    return DestroyOverOwner(*this, m_owner, m_ownerDisabled);
}

BOOL DLG_ProgressTwin::OnInitDialog() {
    CDialog::OnInitDialog();
    InitialiseTwin(*this, m_caption);
    return TRUE;
}

void DLG_ProgressTwin::OnOK() {}
void DLG_ProgressTwin::OnCancel() {}

// The sinks are members of the dialog, so the pointers are good only while the dialog object
// lives.
CProgressSink* DLG_ProgressTwin::GetProgressSink1() {
    return &m_sink1;
}
CProgressSink* DLG_ProgressTwin::GetProgressSink2() {
    return &m_sink2;
}
// Lets an operation keep the window alive between updates.
void DLG_ProgressTwin::PumpMessages() {
    PumpDialogMessages(m_hWnd);
}

// Both sinks receive the address of the same flag, which OnCancel sets.
DLG_ProgressTwinCancel::DLG_ProgressTwinCancel(UINT captionId)
    : CDialog(IDD_PROGRESS_TWIN_CANCEL, nullptr), m_caption(LoadResourceString(captionId)),
      m_sink1(*this, kTwinStatus1, kTwinBar1, &m_cancelled),
      m_sink2(*this, kTwinStatus2, kTwinBar2, &m_cancelled) {}

DLG_ProgressTwinCancel::DLG_ProgressTwinCancel(const char* caption)
    : CDialog(IDD_PROGRESS_TWIN_CANCEL, nullptr), m_caption(caption),
      m_sink1(*this, kTwinStatus1, kTwinBar1, &m_cancelled),
      m_sink2(*this, kTwinStatus2, kTwinBar2, &m_cancelled) {}

DLG_ProgressTwinCancel::~DLG_ProgressTwinCancel() {
    DestroyOnDelete(*this, m_owner, m_ownerDisabled);
}

BOOL DLG_ProgressTwinCancel::Create(CWnd* parent) {
    return CreateOverOwner(*this, IDD_PROGRESS_TWIN_CANCEL, parent, m_owner, m_ownerDisabled);
}

BOOL DLG_ProgressTwinCancel::DestroyWindow() {
    return DestroyOverOwner(*this, m_owner, m_ownerDisabled);
}

BOOL DLG_ProgressTwinCancel::OnInitDialog() {
    CDialog::OnInitDialog();
    InitialiseTwin(*this, m_caption);
    return TRUE;
}

void DLG_ProgressTwinCancel::OnOK() {}

void DLG_ProgressTwinCancel::OnCancel() {
    // Only the flag changes; the window stays until the operation destroys it.
    m_cancelled = TRUE;
}

CProgressSink* DLG_ProgressTwinCancel::GetProgressSink1() {
    return &m_sink1;
}
CProgressSink* DLG_ProgressTwinCancel::GetProgressSink2() {
    return &m_sink2;
}

// Shares the flag with both sinks: whichever asks first gets TRUE and clears it for the others.
BOOL DLG_ProgressTwinCancel::CheckCancelButton() {
    PumpDialogMessages(m_hWnd);
    BOOL cancelled = m_cancelled;
    m_cancelled = FALSE;
    return cancelled;
}

// ---- DLG_SCMStatus

DLG_SCMStatus::DLG_SCMStatus(UINT textId)
    : CDialog(IDD_SCM_STATUS, nullptr), m_text(LoadResourceString(textId)) {
    for (int i = 0; i < kAnimationFrames; ++i) {
        // An icon id travels in the name pointer, as Windows expects for numbered resources.
        LPCSTR name = reinterpret_cast<LPCSTR>(
            static_cast<UINT_PTR>(kFirstAnimationIcon + static_cast<UINT>(i)));
        // The module is looked up by RT_GROUP_ICON because LoadIconA loads from an icon group.
        // Icons loaded this way are shared and need no DestroyIcon.
        m_icons[i] = ::LoadIconA(AfxFindResourceHandle(name, RT_GROUP_ICON), name);
    }
}

DLG_SCMStatus::~DLG_SCMStatus() {
    DestroyOnDelete(*this, m_owner, m_ownerDisabled);
}

void DLG_SCMStatus::Create(CWnd* parent) {
    if (!CreateOverOwner(*this, IDD_SCM_STATUS, parent, m_owner, m_ownerDisabled))
        return;
    // Paints at once, since the operation may not handle messages for a while, and then holds the
    // thread briefly so that the dialog can be seen.
    UpdateWindow();
    ::Sleep(kShowWait);
}

BOOL DLG_SCMStatus::DestroyWindow() {
    return DestroyOverOwner(*this, m_owner, m_ownerDisabled);
}

BOOL DLG_SCMStatus::OnInitDialog() {
    CDialog::OnInitDialog();
    // The text chosen in the constructor appears here; later ones come through SetStatus.
    SetItemText(m_hWnd, kLineStatus, m_text);
    return TRUE;
}

void DLG_SCMStatus::OnOK() {}
void DLG_SCMStatus::OnCancel() {}

void DLG_SCMStatus::SetStatus(UINT textId) {
    SetStatus(LoadResourceString(textId));
}

void DLG_SCMStatus::SetStatus(const char* text) {
    PumpDialogMessages(m_hWnd);
    SetItemText(m_hWnd, kLineStatus, text);
}

void DLG_SCMStatus::SetPos(int position) {
    PumpDialogMessages(m_hWnd);
    // Any position maps to a frame from 0 to 11: 14 gives 2, and -1 gives -1 + 12 = 11. The
    // remainder of a negative number is negative in C++, so without the added 12 the index could
    // fall before the array.
    int frame = ((position % kAnimationFrames) + kAnimationFrames) % kAnimationFrames;
    SendToItem(m_hWnd, kAnimation, STM_SETICON, reinterpret_cast<WPARAM>(m_icons[frame]));
}

CProgressSink* DLG_SCMStatus::GetProgressSink() {
    return &m_sink;
}

void DLG_SCMStatus::CSink::InternalSetStatus(const char* text) {
    m_dialog.SetStatus(text);
}
// Range and steps mean nothing to the animation; only a position changes the picture, so an
// operation that calls just the step method sees it stand still.
void DLG_SCMStatus::CSink::InternalSetRange(int, int) {}
void DLG_SCMStatus::CSink::InternalSetPos(int position) {
    m_dialog.SetPos(position);
}
void DLG_SCMStatus::CSink::InternalSetStep(int) {}
void DLG_SCMStatus::CSink::InternalStepIt() {}
int DLG_SCMStatus::CSink::InternalMessageBox(const char* text, UINT type) {
    return StockMessageBox(&m_dialog, text, type);
}
CWnd* DLG_SCMStatus::CSink::InternalGetDialogOwnerWnd() {
    return &m_dialog;
}
// There is no Cancel here, so an operation cannot be stopped through this sink.
int DLG_SCMStatus::CSink::InternalCancelPressed() {
    return FALSE;
}

// ---- DLG_Status

DLG_Status::DLG_Status(UINT captionId, UINT statusId)
    : CDialog(IDD_STATUS, nullptr),
      m_caption(captionId ? LoadResourceString(captionId) : LoadApplicationTitle()),
      m_status(statusId ? LoadResourceString(statusId) : CString()) {}

// Caption id 0 selects the application's title; a status id of 0 likewise leaves the text empty.
DLG_Status::DLG_Status(UINT statusId) : DLG_Status(0, statusId) {}

DLG_Status::~DLG_Status() {
    DestroyOnDelete(*this, m_owner, m_ownerDisabled);
}

// If the window cannot be created there is nothing to paint and no wait.
void DLG_Status::Create(CWnd* parent) {
    if (!CreateOverOwner(*this, IDD_STATUS, parent, m_owner, m_ownerDisabled))
        return;
    UpdateWindow();
    ::Sleep(kShowWait);
}

BOOL DLG_Status::DestroyWindow() {
    return DestroyOverOwner(*this, m_owner, m_ownerDisabled);
}

BOOL DLG_Status::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(m_caption);
    // A status set before Create was kept in m_status and is shown now.
    SetItemText(m_hWnd, kLineStatus, m_status);
    return TRUE;
}

void DLG_Status::OnOK() {}
void DLG_Status::OnCancel() {}

void DLG_Status::SetStatus(UINT textId) {
    SetStatus(LoadResourceString(textId));
}

// Each status stays readable for a moment before the operation goes on.
void DLG_Status::SetStatus(const char* text) {
    PumpDialogMessages(m_hWnd);
    // Stored even when there is no window yet, so OnInitDialog can show it.
    m_status = text;
    SetItemText(m_hWnd, kLineStatus, text);
    // Without a window the operation is not delayed.
    if (m_hWnd) {
        // The text is painted before the wait; otherwise it could appear only after it. Ten
        // statuses cost about 2.5 seconds, so this suits a few stages rather than a tight loop.
        UpdateWindow();
        ::Sleep(kStatusWait);
    }
}
