// The framework's dialog: made from a template of the resource chain, run modally or
// modeless, with data exchange between its members and its controls.

#include "platform/Dialog.h"
#include "platform/DialogData.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <type_traits>

#include "platform/App.h"
#include "platform/CodePage.h"
#include "platform/Crt.h"
#include "platform/MessageQueue.h"
#include "platform/Resources.h"
#include "platform/SystemMetrics.h"
#include "framework/FrameworkText.h"
#include "framework/Placement.h"
#include "user/Display.h"
#include "user/LocalLoop.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

namespace {

using framework::Ansi;
using framework::PreTranslate;
using framework::TopLevel;

// List and combo boxes take a template's items through their add-string messages.
constexpr UINT kListBoxAddString = 0x0180;
constexpr UINT kComboBoxAddString = 0x0143;
constexpr UINT kComboBoxGetCurSel = 0x0147;
constexpr UINT kComboBoxGetItemText = 0x0148;
constexpr UINT kComboBoxGetItemTextLength = 0x0149;
constexpr UINT kComboBoxSelectString = 0x014D;
constexpr UINT kComboBoxSetCurSel = 0x014E;
// The value of the type bits in a combo box style, compared after masking with 0x000F.
constexpr DWORD kComboBoxDropDownList = 0x0003;
constexpr LRESULT kComboBoxError = -1;

// The dialog font of the layer when a template names none: the classic 8-point face.
constexpr const char* kDialogFace = "MS Sans Serif";
constexpr int kDialogPoints = 8;

// Tells how the latest modal dialog of this thread ended. DoModal clears it at the start and sets
// it when no answer could be had.
thread_local bool t_modalUnanswered = false;

// Window class names ignore case, so a template may spell them either way.
bool SameClass(const char* a, const char* b) {
    return _stricmp(a, b) == 0;
}

// Converts template units to pixels at a base unit of 6 by 13. It scales the far edges, not the
// sizes, so that neighbours still meet after rounding: x 3 with width 3 covers 4 to 9, and a
// control at x 6 starts at 9. Scaling the width alone would give 4 and end at 8.
RECT DialogUnits(int x, int y, int cx, int cy) {
    return RECT{x * 6 / 4, y * 13 / 8, (x + cx) * 6 / 4, (y + cy) * 13 / 8};
}

std::string WindowText(HWND window) {
    // One character more than the length, because GetWindowTextA also writes a terminator. The
    // resize then cuts the string to the characters really copied.
    std::string text(static_cast<size_t>(GetWindowTextLengthA(window)) + 1, '\0');
    text.resize(
        static_cast<size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

} // namespace

void user::SetModalEndedUnanswered(bool unanswered) {
    t_modalUnanswered = unanswered;
}

// Ask right after DoModal returns and on the same thread: the next modal dialog resets the flag.
BOOL AfxModalEndedUnanswered() {
    return t_modalUnanswered ? TRUE : FALSE;
}

// ---- CDialog

CDialog::CDialog() = default;

// Only records the template and parent. The window is made by DoModal. The template id also serves
// as the help id.
CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {
    m_nIDHelp = templateId;
}

CDialog::~CDialog() {
    // The window goes first, because its controls use the font until they are destroyed.
    if (m_hWnd)
        DestroyWindow();
    if (m_hDialogFont)
        DeleteObject(m_hDialogFont);
}

// Builds the window hidden, sizes and places it, adds the controls and then sends WM_INITDIALOG.
// Showing it is left to DoModal and Create. Returns FALSE if the template is unknown, a window
// already exists, something cannot be created, or the window is gone after initialising.
BOOL CDialog::CreateFromTemplate(UINT templateId, CWnd* parent, HWND owner) {
    const RESOURCE_DIALOG* tpl = FindResourceDialog(nullptr, templateId);
    if (!tpl || m_hWnd)
        return FALSE;
    // Visibility is held back so that the user does not see the dialog while it is being resized
    // and filled.
    const DWORD style = TemplateWindowStyle(tpl->style) & ~WS_VISIBLE;
    const bool child = (style & WS_CHILD) != 0;
    // A child dialog lives inside the parent given by the caller. Any other kind gets the
    // top-level owner instead.
    HWND parentWindow = child ? (parent ? parent->m_hWnd : nullptr) : owner;

    // The template gives the client area: the frame is added once the window exists.
    RECT client{tpl->x * 6 / 4, tpl->y * 13 / 8, 0, 0};
    client.right = client.left + tpl->cx * 6 / 4;
    client.bottom = client.top + tpl->cy * 13 / 8;
    if (!CreateEx(tpl->exStyle, WC_DIALOGA, Ansi(tpl->caption).c_str(), style,
                  RECT{client.left, client.top, client.right, client.bottom},
                  parentWindow ? CWnd::FromHandle(parentWindow) : nullptr, 0))
        return FALSE;
    RECT outer, inner;
    ::GetWindowRect(m_hWnd, &outer);
    ::GetClientRect(m_hWnd, &inner);
    // The window was created with the wanted client size as its outer size, so the difference
    // between outer and inner is the frame. Wanting 300 and finding 300 outside and 284 inside
    // gives 300 + 300 - 284 = 316.
    const int width = (client.right - client.left) + (outer.right - outer.left) - inner.right;
    const int height = (client.bottom - client.top) + (outer.bottom - outer.top) - inner.bottom;
    int x = client.left, y = client.top;
    if (!child) {
        POINT at{x, y};
        // A template position of 0, 0 counts as no position, so the dialog is centred as with
        // DS_CENTER.
        if ((tpl->style & DS_CENTER) || (tpl->x == 0 && tpl->y == 0)) {
            at = framework::CentredOn(owner, width, height);
        } else {
            // Without DS_ABSALIGN the position counts from the owner's top left corner: template
            // units 20, 16 are 30, 26 pixels, and an owner at 200, 100 puts the dialog at 230,
            // 126. With no owner the offset is zero and the position is one on the screen.
            if (!(tpl->style & DS_ABSALIGN)) {
                RECT area{0, 0, 0, 0};
                if (owner)
                    ::GetWindowRect(owner, &area);
                at = POINT{x + area.left, y + area.top};
            }
            at = framework::KeptInWorkArea(at.x, at.y, width, height);
        }
        x = at.x;
        y = at.y;
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);

    // A font left from an earlier creation of this object is used again. The destructor frees it.
    if (!m_hDialogFont)
        m_hDialogFont = framework::CreateTemplateFont(tpl);
    if (!framework::CreateTemplateControls(m_hWnd, tpl, m_hDialogFont)) {
        // Destroying the window also removes the controls made before the one that failed.
        DestroyWindow();
        return FALSE;
    }

    HWND first = ::GetNextDlgTabItem(m_hWnd, nullptr, FALSE);
    // A nonzero answer to WM_INITDIALOG asks for the default focus, and zero means the handler has
    // set it itself. The handler may also have destroyed controls or the dialog, hence the check
    // that the window still exists.
    if (::SendMessageA(m_hWnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), 0) && first &&
        ::IsWindow(first)) {
        ::SetFocus(first);
        // An edit control starts with its whole text selected, so that typing replaces it.
        if (::SendMessageA(first, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
            ::SendMessageA(first, EM_SETSEL, 0, -1);
    }
    return ::IsWindow(m_hWnd);
}

// Disables the owner, builds the dialog and runs its own message loop until EndDialog is called,
// the window disappears, the thread quits or no input can come. Returns the value given to
// EndDialog, IDCANCEL in the last two cases, or -1 if the dialog could not be created or its
// window vanished without a result.
INT_PTR CDialog::DoModal() {
    m_bUnanswered = FALSE;
    t_modalUnanswered = false;
    HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    if (!owner)
        if (CWnd* main = AfxGetMainWnd())
            owner = main->m_hWnd;
    owner = TopLevel(owner);
    // The result is kept because the owner may be released only if this call reported holding it.
    // Both ways out of the method must do so.
    const bool disabled = ::HoldOwnerForModal(owner, nullptr);
    m_nModalResult = -1;
    m_bModalEnded = FALSE;
    // Set before the window is created, since OnInitDialog may already call EndDialog. That call
    // then marks the dialog as ended, and it is neither shown nor run.
    m_bModalRunning = TRUE;
    if (!CreateFromTemplate(m_nIDTemplate, m_pParentWnd, owner)) {
        m_bModalRunning = FALSE;
        if (disabled)
            ::ReleaseOwnerAfterModal(owner);
        return -1;
    }
    if (!m_bModalEnded)
        ShowWindow(SW_SHOW);

    // The window is tested as well, because a handler may destroy it without calling EndDialog.
    while (!m_bModalEnded && ::IsWindow(m_hWnd)) {
        MSG msg;
        // Waiting messages are used up first. Only with an empty queue does the loop ask
        // NextLoopInput, which can supply a message, a direct answer, or word that none will come.
        if (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // The thread is ending: the dialog ends as cancelled and the quit goes on.
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                m_nModalResult = IDCANCEL;
                break;
            }
            // A message that was handled as dialog input or by another filter must not be
            // dispatched a second time.
            if (!PreTranslate(msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageA(&msg);
            }
            continue;
        }
        // Nothing waits: the next input comes from the display or the script.
        INT_PTR answer = 0;
        switch (
            user::NextLoopInput(LOCAL_LOOP_REQUEST{LocalLoopKind::Dialog, m_hWnd}, &msg, &answer)) {
            case user::LoopStep::Message:
                if (!PreTranslate(msg)) {
                    ::TranslateMessage(&msg);
                    ::DispatchMessageA(&msg);
                }
                break;
            case user::LoopStep::Answer:
                // An answer ends the dialog directly. OnOK does not run for it here, so no data
                // exchange takes place on this path.
                m_nModalResult = static_cast<int>(answer);
                m_bModalEnded = TRUE;
                break;
            case user::LoopStep::Cancelled:
                // No answer can come: no display, and the script (if any) has run out.
                m_bUnanswered = TRUE;
                t_modalUnanswered = true;
                std::fprintf(stderr, "[%s] dialog %u: %s -> %d\n", WindowText(m_hWnd).c_str(),
                             m_nIDTemplate, user::UnansweredReason(), IDCANCEL);
                m_nModalResult = IDCANCEL;
                m_bModalEnded = TRUE;
                break;
        }
    }

    // The owner comes back before the dialog goes, so that it is the one activated.
    if (::IsWindow(m_hWnd))
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (disabled)
        ::ReleaseOwnerAfterModal(owner);
    if (owner && ::GetActiveWindow() == m_hWnd)
        ::SetActiveWindow(owner);
    if (m_hWnd)
        DestroyWindow();
    m_bModalRunning = FALSE;
    return m_nModalResult;
}

// Makes a modeless dialog and returns at once, so the object has to outlive its window. The main
// window stands in as owner if the parent has none.
BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    m_nIDTemplate = templateId;
    m_pParentWnd = parent;
    HWND owner = parent ? parent->m_hWnd : nullptr;
    if (!owner)
        if (CWnd* main = AfxGetMainWnd())
            owner = main->m_hWnd;
    if (!CreateFromTemplate(templateId, parent, TopLevel(owner)))
        return FALSE;
    const RESOURCE_DIALOG* tpl = FindResourceDialog(nullptr, templateId);
    // CreateFromTemplate removed the visible style, so the template's wish to be shown at once is
    // met here.
    if (tpl && (tpl->style & WS_VISIBLE))
        ShowWindow(SW_SHOW);
    return TRUE;
}

// For a modal dialog this only stores the result and marks the end. The loop in DoModal destroys
// the window after the current handler returns. A modeless dialog is merely hidden and its window
// stays until it is destroyed.
void CDialog::EndDialog(int result) {
    m_nModalResult = result;
    if (m_bModalRunning)
        m_bModalEnded = TRUE;
    else if (m_hWnd)
        ShowWindow(SW_HIDE);
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
    // The answer travels back to CreateFromTemplate, where nonzero gives the focus to the first
    // tab stop.
    return OnInitDialog();
}

// Fills the controls from the members. An override should call this first, and return FALSE if it
// sets the focus itself.
BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // If the exchange fails, the dialog stays open and the user can correct the entry.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

// Exchanges nothing by default. An override lists its DDX and DDV calls here, and the same list
// serves both directions.
void CDialog::DoDataExchange(CDataExchange*) {}

// TRUE copies from the controls to the members and checks them, FALSE copies the other way. A
// failed check leaves DoDataExchange by exception and becomes FALSE here. Members exchanged before
// the failure keep their new values.
BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (CUserException* e) {
        // Fail throws a pointer to a new object, so whoever catches it has to release it.
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

void CDialog::NextDlgCtrl() const {
    ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0);
}

void CDialog::PrevDlgCtrl() const {
    ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, 0);
}

// The TRUE in the last argument says that the first one is a window handle. NextDlgCtrl and
// PrevDlgCtrl pass 0 there, and the first argument then gives the direction.
void CDialog::GotoDlgCtrl(CWnd* control) {
    if (control)
        ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control->m_hWnd), TRUE);
}

void CDialog::SetDefID(UINT id) {
    ::SendMessageA(m_hWnd, DM_SETDEFID, id, 0);
}

// The low word holds the id and the high word DC_HASDEFID. The result is 0 if there is no default
// button.
DWORD CDialog::GetDefID() const {
    return static_cast<DWORD>(::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0));
}

void CDialog::MapDialogRect(LPRECT rect) const {
    ::MapDialogRect(m_hWnd, rect);
}

BOOL CDialog::PreTranslateMessage(MSG* msg) {
    // Only keyboard messages go to the dialog's key handling for Tab, Enter, Escape and the like.
    // Everything else is left for normal dispatch.
    if (!msg || msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST)
        return FALSE;
    return ::IsDialogMessageA(m_hWnd, msg);
}

// ---- Data exchange

CDataExchange::CDataExchange(CWnd* dialog, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

// Finds the control and remembers it for Fail and for the checks that follow. It does not return
// for a missing control, because Fail throws, so callers need no null test.
HWND CDataExchange::PrepareCtrl(int id) {
    HWND control = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, id) : nullptr;
    if (!control) {
        char text[96];
        std::snprintf(text, sizeof text, "The dialog has no control %d to exchange data with.", id);
        AfxMessageBox(text, MB_OK | 0x10 /* stop icon */);
        // Forgets the control of the previous exchange, or Fail would move the focus to one that
        // has nothing to do with the error.
        m_hWndLastControl = nullptr;
        Fail();
    }
    m_hWndLastControl = control;
    m_bEditLastControl = FALSE;
    return control;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
    HWND control = PrepareCtrl(id);
    // Has to follow PrepareCtrl, which resets the flag.
    m_bEditLastControl = TRUE;
    return control;
}

// Never returns. While saving, it first takes the user back to the offending control, with the
// text of an edit control selected. The exception ends the whole exchange and is caught in
// UpdateData.
void CDataExchange::Fail() {
    if (m_bSaveAndValidate && m_hWndLastControl && ::IsWindow(m_hWndLastControl)) {
        ::SetFocus(m_hWndLastControl);
        if (m_bEditLastControl)
            ::SendMessageA(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
    throw new CUserException;
}

namespace {

// A decimal number with blanks around it at most, and a sign when signed; false for
// anything else or a number outside low..high.
bool ParseNumber(const std::string& text, bool isSigned, long long low, unsigned long long high,
                 long long& signedValue, unsigned long long& unsignedValue) {
    // Only spaces and tabs are trimmed. A text that is empty or all blanks has no first character
    // and is refused.
    size_t first = text.find_first_not_of(" \t");
    size_t last = text.find_last_not_of(" \t");
    if (first == std::string::npos)
        return false;
    std::string number = text.substr(first, last - first + 1);
    // The index of the first digit, 1 after a sign. For " +42 " the number is "+42" and the digits
    // start at 1. A lone sign is refused, and so is a minus for an unsigned type.
    size_t digits = (number[0] == '-' || number[0] == '+') ? 1 : 0;
    if (digits == number.size() || (number[0] == '-' && !isSigned))
        return false;
    for (size_t i = digits; i < number.size(); ++i)
        if (number[i] < '0' || number[i] > '9')
            return false;
    // The conversion functions set errno on overflow but do not clear it on success, so an old
    // value would look like a failure.
    errno = 0;
    if (isSigned) {
        long long v = std::strtoll(number.c_str(), nullptr, 10);
        if (errno == ERANGE || v < low || v > static_cast<long long>(high))
            return false;
        signedValue = v;
    } else {
        unsigned long long v = std::strtoull(number.c_str() + digits, nullptr, 10);
        if (errno == ERANGE || v > high)
            return false;
        unsignedValue = v;
    }
    return true;
}

// Shared by the integer overloads of DDX_Text, with the limits taken from T. An unsigned 32-bit
// member accepts 4294967295 and refuses 4294967296. Since Fail throws, the member keeps its old
// value when the text is refused.
template <class T> void ExchangeNumber(CDataExchange* dx, int id, T& value) {
    HWND control = dx->PrepareEditCtrl(id);
    constexpr bool isSigned = std::is_signed_v<T>;
    if (!dx->m_bSaveAndValidate) {
        std::string text = std::to_string(value);
        ::SetWindowTextA(control, text.c_str());
        return;
    }
    long long s = 0;
    unsigned long long u = 0;
    if (!ParseNumber(WindowText(control), isSigned,
                     static_cast<long long>(std::numeric_limits<T>::min()),
                     static_cast<unsigned long long>(std::numeric_limits<T>::max()), s, u)) {
        AfxMessageBox(isSigned ? "Please enter an integer." : "Please enter a positive integer.",
                      MB_OK | 0x30 /* exclamation icon */);
        dx->Fail();
    }
    value = isSigned ? static_cast<T>(s) : static_cast<T>(u);
}

} // namespace

void DDX_Text(CDataExchange* dx, int id, CString& value) {
    HWND control = dx->PrepareEditCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = WindowText(control).c_str();
    else
        ::SetWindowTextA(control, value);
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
    ExchangeNumber(dx, id, value);
}

void DDX_Text(CDataExchange* dx, int id, UINT& value) {
    ExchangeNumber(dx, id, value);
}

void DDX_Text(CDataExchange* dx, int id, long& value) {
    ExchangeNumber(dx, id, value);
}

// Handled apart from the other integers so that the message can name the range. On output the byte
// is promoted to int and appears as a number, not as a character.
void DDX_Text(CDataExchange* dx, int id, BYTE& value) {
    HWND control = dx->PrepareEditCtrl(id);
    if (!dx->m_bSaveAndValidate) {
        ::SetWindowTextA(control, std::to_string(value).c_str());
        return;
    }
    long long s = 0;
    unsigned long long u = 0;
    if (!ParseNumber(WindowText(control), false, 0, 255, s, u)) {
        AfxMessageBox("Please enter a number from 0 to 255.", MB_OK | 0x30 /* exclamation icon */);
        dx->Fail();
    }
    value = static_cast<BYTE>(u);
}

void DDX_CBIndex(CDataExchange* dx, int id, int& value) {
    HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate) {
        LRESULT selected = ::SendMessageA(control, kComboBoxGetCurSel, 0, 0);
        // No selection is stored as -1.
        value = selected < 0 ? -1 : static_cast<int>(selected);
        return;
    }
    // An index outside the list is refused by the control, so the selection is cleared to keep an
    // old one from staying.
    if (::SendMessageA(control, kComboBoxSetCurSel, static_cast<WPARAM>(value), 0) ==
        kComboBoxError)
        ::SendMessageA(control, kComboBoxSetCurSel, static_cast<WPARAM>(-1), 0);
}

// Works on the control of the latest exchange, so call it right after the DDX call for the same
// value.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int maximum) {
    if (!dx->m_bSaveAndValidate) {
        // Filling the control sets the limit, so no more can be typed than will be taken.
        constexpr UINT kComboBoxLimitText = 0x0141;
        if (HWND control = dx->m_hWndLastControl)
            ::SendMessageA(control, dx->m_bEditLastControl ? EM_LIMITTEXT : kComboBoxLimitText,
                           static_cast<WPARAM>(maximum), 0);
        return;
    }
    // A text of exactly the maximum length passes.
    if (value.GetLength() <= maximum)
        return;
    char text[96];
    std::snprintf(text, sizeof text, "Please enter no more than %d characters.", maximum);
    AfxMessageBox(text, MB_OK | 0x30 /* exclamation icon */);
    dx->Fail();
}

namespace {
// Both limits are included: with 1 and 10, 10 passes and 11 brings the message. The wide type
// holds every byte and int value unchanged. Call the DDV functions right after the matching DDX
// call, because Fail sends the focus to the last control prepared.
void CheckRange(CDataExchange* dx, long long value, long long minimum, long long maximum) {
    if (!dx->m_bSaveAndValidate || (value >= minimum && value <= maximum))
        return;
    char text[128];
    std::snprintf(text, sizeof text, "Please enter a number from %lld to %lld.", minimum, maximum);
    AfxMessageBox(text, MB_OK | 0x30 /* exclamation icon */);
    dx->Fail();
}
} // namespace

void DDV_MinMaxByte(CDataExchange* dx, BYTE value, BYTE minimum, BYTE maximum) {
    CheckRange(dx, value, minimum, maximum);
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int minimum, int maximum) {
    CheckRange(dx, value, minimum, maximum);
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    // Binding happens once, on the first exchange in either direction. Later ones return here
    // without preparing a control, so the last control is then still that of an earlier call.
    if (control.m_hWnd)
        return;
    HWND window = dx->PrepareCtrl(id);
    if (!control.SubclassWindow(window)) {
        AfxMessageBox("A control of the dialog is bound to a second window object.",
                      MB_OK | 0x10 /* stop icon */);
        dx->Fail();
    }
}

// A three-state box can also give 2, so the member is not simply a yes or no.
void DDX_Check(CDataExchange* dx, int id, int& value) {
    HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessageA(control, BM_GETCHECK, 0, 0));
    else
        ::SendMessageA(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

// Exchanges a group of radio buttons as one index counted from 0. The id has to be that of the
// first button. On saving, -1 means that none is checked, and filling with -1 clears them all.
void DDX_Radio(CDataExchange* dx, int id, int& value) {
    HWND first = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = -1;
    int index = 0;
    // The group runs from the first button up to the next control that starts a group.
    for (HWND control = first; control; control = ::GetWindow(control, GW_HWNDNEXT)) {
        // The first button normally carries WS_GROUP itself, so it is exempt from the test that
        // ends the group.
        if (control != first && (::GetWindowLongPtrA(control, GWL_STYLE) & WS_GROUP))
            break;
        // Other controls between the buttons are passed over and not counted. In a group of
        // button, label, button, button the last one has index 2.
        if (!(::SendMessageA(control, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON))
            continue;
        if (dx->m_bSaveAndValidate) {
            if (::SendMessageA(control, BM_GETCHECK, 0, 0) != 0)
                value = index;
        } else {
            ::SendMessageA(control, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        ++index;
    }
}

void DDX_CBString(CDataExchange* dx, int id, CString& value) {
    HWND control = dx->PrepareCtrl(id);
    const bool dropList =
        (::GetWindowLongPtrA(control, GWL_STYLE) & 0x000F) == kComboBoxDropDownList;
    if (dx->m_bSaveAndValidate) {
        // These kinds have an edit field, whose text need not match any item, so the window text
        // is the value.
        if (!dropList) {
            value = WindowText(control).c_str();
            return;
        }
        LRESULT selected = ::SendMessageA(control, kComboBoxGetCurSel, 0, 0);
        if (selected == kComboBoxError) {
            value.Empty();
            return;
        }
        LRESULT length =
            ::SendMessageA(control, kComboBoxGetItemTextLength, static_cast<WPARAM>(selected), 0);
        // A failed length query gives a negative number, which must not reach the conversion to an
        // unsigned size. The extra character is for the terminator.
        std::string text(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, '\0');
        if (length < 0 ||
            ::SendMessageA(control, kComboBoxGetItemText, static_cast<WPARAM>(selected),
                           reinterpret_cast<LPARAM>(text.data())) < 0) {
            value.Empty();
            return;
        }
        value = text.c_str();
        return;
    }
    // An empty value selects nothing: every item begins with the empty text.
    if (value.IsEmpty() ||
        ::SendMessageA(control, kComboBoxSelectString, static_cast<WPARAM>(-1),
                       reinterpret_cast<LPARAM>(static_cast<LPCSTR>(value))) == kComboBoxError) {
        ::SendMessageA(control, kComboBoxSetCurSel, static_cast<WPARAM>(-1), 0);
        // A combo box with an edit field can still show a value that is not in its list. A
        // drop-down list cannot and stays without a selection.
        if (!dropList)
            ::SetWindowTextA(control, value);
    }
}

// ---- The wait cursor

CWaitCursor::CWaitCursor() {
    // Declare the object as a local variable: the wait cursor then lasts until the scope ends,
    // also when it is left early. Without an application object nothing happens.
    if (CWinApp* app = AfxGetApp())
        app->BeginWaitCursor();
}

CWaitCursor::~CWaitCursor() {
    if (CWinApp* app = AfxGetApp())
        app->EndWaitCursor();
}

void CWaitCursor::Restore() {
    if (CWinApp* app = AfxGetApp())
        app->RestoreWaitCursor();
}

// Makes the font named by the template, or the default face and size if it names none. The caller
// owns the result.
HFONT framework::CreateTemplateFont(const RESOURCE_DIALOG* tpl) {
    const std::string face = tpl->fontFace ? Ansi(tpl->fontFace) : kDialogFace;
    const int points = tpl->fontFace ? tpl->fontPoints : kDialogPoints;
    // Turns points into pixels at 96 per inch, where 36 is half of 72 and rounds to the nearest: 8
    // points give (768 + 36) / 72 = 11. The minus sign asks for the height of the characters
    // without the cell's internal leading.
    return CreateFontA(-(points * 96 + 36) / 72, 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 0, 0,
                       face.c_str());
}

// Creates the controls in template order, which is also their tab order. It stops at the first
// failure and leaves those already made, so the caller has to destroy the window.
bool framework::CreateTemplateControls(HWND window, const RESOURCE_DIALOG* tpl, HFONT font) {
    for (size_t i = 0; i < tpl->itemCount; ++i) {
        const RESOURCE_DIALOG_ITEM& item = tpl->items[i];
        RECT r = DialogUnits(item.x, item.y, item.cx, item.cy);
        // A control made this way gets neither the dialog font nor list items, because the loop
        // moves on after creating it.
        if (item.className[0] == '{') {
            // A control by class id: its text is its initial properties.
            if (!CreateClassIdControl(item.className, Ansi(item.text).c_str(), item.style, r,
                                      window, static_cast<UINT>(static_cast<WORD>(item.id))))
                return false;
            continue;
        }
        // Ids are cut to 16 bits, so an id of -1 becomes 65535. For a child window the menu
        // argument carries the id.
        HWND control = CreateWindowExA(
            item.exStyle, item.className, Ansi(item.text).c_str(), item.style, r.left, r.top,
            r.right - r.left, r.bottom - r.top, window,
            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(static_cast<WORD>(item.id))), nullptr,
            nullptr);
        if (!control)
            return false;
        if (font)
            ::SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // Zero stands for a class that takes no items, and the loop below is then skipped.
        const UINT add = SameClass(item.className, "ListBox")    ? kListBoxAddString
                         : SameClass(item.className, "ComboBox") ? kComboBoxAddString
                                                                 : 0;
        for (size_t k = 0; add && k < item.itemCount; ++k) {
            std::string text = Ansi(item.items[k]);
            ::SendMessageA(control, add, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
    }
    return true;
}
