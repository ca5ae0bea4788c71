#pragma once

// Dialogs: windows made from a template of the resource chain (Resources.h; rcgen compiles
// them from resources/<lib>/dialogs/*.dlg), whose controls are laid out in dialog units.
// A dialog unit is a quarter of the base width 6 and an eighth of the base height 13 of
// the classic 8-point dialog font, whatever face draws the text, so layouts never depend
// on the fonts installed. The template's size is the client area's.
//
// The dialog manager (IsDialogMessageA) gives the keyboard its dialog meaning: Tab and
// Shift+Tab move the focus along the controls with WS_TABSTOP, the arrows within a group
// (from a WS_GROUP control up to the next one), Return presses the focused push button or
// else the default one (DM_GETDEFID; IDOK when there is none), Escape presses IDCANCEL. It
// asks the focus control's WM_GETDLGCODE first and leaves alone what the control wants.
//
// A modal dialog (CDialog::DoModal) disables its owner and runs a local loop until
// EndDialog. When no message waits, the loop takes its next input from the local-loop
// source (HostSettings.h: with no display, the script tests queue): a message is handled as
// a display's would be, an answer ends the dialog with that result. When the input has
// ended (no display, and no script or none left) the dialog, initialised by then, is written
// to standard error and ended with IDCANCEL; CDialog::EndedUnanswered (or
// AfxModalEndedUnanswered) tells such a run from a user's Cancel.

#include "platform/Controls.h"
#include "platform/Exception.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"

// ---- The dialog manager

// Sent to a new dialog after its controls exist: wParam the first control with WS_TABSTOP,
// lParam the creation parameter. TRUE gives that control the focus.
inline constexpr UINT WM_INITDIALOG = 0x0110;
// wParam the control to focus when lParam is TRUE, else 0 for the next tab stop and
// non-zero for the previous.
inline constexpr UINT WM_NEXTDLGCTL = 0x0028;
// The default push button: DM_GETDEFID answers MAKELONG(id, DC_HASDEFID) (0 when there is
// none); DM_SETDEFID (wParam the id) makes it BS_DEFPUSHBUTTON and the one before a plain
// push button.
inline constexpr UINT DM_GETDEFID = WM_USER + 0;
inline constexpr UINT DM_SETDEFID = WM_USER + 1;
inline constexpr WORD DC_HASDEFID = 0x534B;

// Dialog styles of a template.
inline constexpr DWORD DS_ABSALIGN = 0x0001;
inline constexpr DWORD DS_SYSMODAL = 0x0002;
inline constexpr DWORD DS_3DLOOK = 0x0004;
inline constexpr DWORD DS_FIXEDSYS = 0x0008;
inline constexpr DWORD DS_SETFONT = 0x0040;
inline constexpr DWORD DS_MODALFRAME = 0x0080;
inline constexpr DWORD DS_CONTROL = 0x0400;
inline constexpr DWORD DS_CENTER = 0x0800;

// The procedure of the dialog class (WC_DIALOGA): the dialog manager's messages above,
// WM_CLOSE as a press of IDCANCEL, the focus given back to the control that had it when the
// dialog is activated again; the rest as DefWindowProcA.
PLATFORM_API LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Takes msg when it is for the dialog or a window inside it: the keys above are given their
// dialog meaning, every other message is translated and dispatched. TRUE when it took the
// message, FALSE when it is for another window (the caller dispatches it).
PLATFORM_API BOOL IsDialogMessageA(HWND dialog, MSG* msg);

// The next (or previous) control of the dialog that is visible, enabled and has
// WS_TABSTOP, from control on, wrapping (null control: the first); null when there is
// none.
PLATFORM_API HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
// The next (or previous) visible, enabled control of control's group, wrapping within it.
PLATFORM_API HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

// Converts a rectangle in dialog units to pixels (base units 6 x 13).
PLATFORM_API BOOL MapDialogRect(HWND dialog, LPRECT rect);

// Shortcuts on the controls of a dialog, by id.
PLATFORM_API BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
PLATFORM_API UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int maximum);
// The control's text as a decimal number (blanks around it, a minus sign when signed);
// translated tells whether it was one within range (0 returned when not).
PLATFORM_API UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
PLATFORM_API LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam,
                                         LPARAM lParam);
PLATFORM_API BOOL CheckDlgButton(HWND dialog, int id, UINT check);
PLATFORM_API UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks last's radio button id among first..last and clears the others.
PLATFORM_API BOOL CheckRadioButton(HWND dialog, int first, int last, int check);

// ---- The framework's dialog

class CDialog;

// What a dialog's DoDataExchange is handed: the direction (TRUE: controls to members,
// with validation) and the dialog. The exchange functions name each control they touch
// (PrepareCtrl), so that Fail can hand it the focus.
class PLATFORM_API CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate);

    // The control of the dialog, remembered as the one a failure goes back to. A missing
    // control is a programming fault: it is reported through the message-box handler and
    // the exchange fails.
    HWND PrepareCtrl(int id);
    // The same for an edit control: a failure also selects its text.
    HWND PrepareEditCtrl(int id);
    // Abandons the exchange: the focus goes to the last control prepared (its text
    // selected when it is an edit) and a CUserException is thrown, which UpdateData
    // catches.
    [[noreturn]] void Fail();

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    HWND m_hWndLastControl = nullptr;
    BOOL m_bEditLastControl = FALSE;
};

class PLATFORM_API CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
    DECLARE_MESSAGE_MAP()
public:
    CDialog();
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Runs the dialog modally: the owner (parent, or the main window; its top-level
    // window) is disabled while it runs and enabled again before the dialog's window is
    // destroyed. Returns the code given to EndDialog, or -1 when the template is missing
    // or the dialog cannot be made.
    virtual INT_PTR DoModal();
    // Makes the dialog modeless (visible when the template has WS_VISIBLE); its owner is
    // left as it is. FALSE when the template is missing or creation fails.
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    using CWnd::Create;

    // Ends a modal dialog with result when its loop next looks; hides a modeless one.
    void EndDialog(int result);
    // TRUE when the last DoModal ended because no answer could come: no display and no
    // scripted input left.
    BOOL EndedUnanswered() const { return m_bUnanswered; }

    // After the controls exist: loads the members into them (UpdateData(FALSE)). TRUE
    // gives the first tab stop the focus.
    virtual BOOL OnInitDialog();
    // IDOK: saves and validates the members; on success ends the dialog with IDOK.
    virtual void OnOK();
    // IDCANCEL (also Escape and the close box): ends the dialog with IDCANCEL.
    virtual void OnCancel();

    // Moves data between the controls and the members through DoDataExchange: FALSE
    // loads the controls, TRUE saves into the members with validation. FALSE when the
    // exchange failed (the focus is then on the control at fault).
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* control);
    void SetDefID(UINT id);
    DWORD GetDefID() const;
    void MapDialogRect(LPRECT rect) const;

    // Gives the dialog manager the keys of the dialog's windows.
    BOOL PreTranslateMessage(MSG* msg) override;

    UINT m_nIDHelp = 0;
    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;

protected:
    // The exchange of each member with its control; this one exchanges nothing.
    virtual void DoDataExchange(CDataExchange* dx);

    afx_msg LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);

    // The window's style for the template's style (as it stands, for a dialog).
    virtual DWORD TemplateWindowStyle(DWORD templateStyle) const { return templateStyle; }

    // Makes the window and its controls from the template and sends WM_INITDIALOG.
    __attribute__((visibility("hidden"))) BOOL CreateFromTemplate(UINT templateId, CWnd* parent,
                                                                  HWND owner);

    int m_nModalResult = -1;
    BOOL m_bModalRunning = FALSE;
    BOOL m_bModalEnded = FALSE;
    BOOL m_bUnanswered = FALSE;
    // The font the template names (or the layer's dialog font), given to every control.
    HFONT m_hDialogFont = nullptr;
};

// TRUE when the calling thread's last modal loop (a dialog's or another modal window's)
// ended because no answer could come: no display and no scripted input left.
PLATFORM_API BOOL AfxModalEndedUnanswered();

// ---- The framework's data exchange. Each takes the exchange object first; in the load
// direction the member goes into the control, in the save direction the control's
// content into the member, and bad input shows a message box (through the message-box
// handler) and fails the exchange (CDataExchange::Fail).

// Text of an edit (or any window's text). The numeric forms read a decimal number, with a
// sign for the signed ones, surrounded by blanks at most; anything else, or a number out
// of the member's range, is refused.
PLATFORM_API void DDX_Text(CDataExchange* dx, int id, CString& value);
PLATFORM_API void DDX_Text(CDataExchange* dx, int id, int& value);
PLATFORM_API void DDX_Text(CDataExchange* dx, int id, UINT& value); // also DWORD
PLATFORM_API void DDX_Text(CDataExchange* dx, int id, long& value);
// Binds the control to the window object once (subclassing it), in either direction.
PLATFORM_API void DDX_Control(CDataExchange* dx, int id, CWnd& control);
// A check box's state: 0, 1, or 2 for an indeterminate three-state box.
PLATFORM_API void DDX_Check(CDataExchange* dx, int id, int& value);
// A group of radio buttons, id being the first (WS_GROUP) one: the index of the checked
// button within the group, -1 when none is.
PLATFORM_API void DDX_Radio(CDataExchange* dx, int id, int& value);
// A combo box's text: loading selects the first item that begins with the value (without
// regard to case), or, for a combo with an edit field, puts the value there when no item
// does; saving reads the edit field's text, or for a drop-down list the selected item's
// (empty when none is selected).
PLATFORM_API void DDX_CBString(CDataExchange* dx, int id, CString& value);

// ---- The wait cursor

// Shows the application's wait cursor for the life of the object (CWinApp::DoWaitCursor).
class PLATFORM_API CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    // Shows the wait cursor again after something changed it.
    void Restore();
};
