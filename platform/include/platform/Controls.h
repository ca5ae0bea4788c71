#pragma once

// The standard controls: window classes registered by the layer when it loads, whose
// procedures hold each control's state and answer its messages, and the framework's
// classes that wrap them. A control tells its parent of what the user did by WM_COMMAND
// (the id in the low word of wParam, the notification code in the high word, the control
// in lParam). This header holds the static, the button and the single-line edit; the list
// box, combo box, scroll bar, progress, trackbar and up-down controls have their own.
//
// Owner-drawn controls ask their parent to draw (WM_DRAWITEM) and, for lists, to measure,
// compare and let go of items; the framework's window reflects these messages to the
// control's own object first (CWnd::OnChildNotify), so a CButton-derived class draws
// itself in DrawItem.

#include "platform/CString.h"
#include "platform/Gdi.h"
#include "platform/Window.h"

// ---- Class names (compared without regard to case)

inline constexpr const char* WC_STATICA = "Static";
inline constexpr const char* WC_BUTTONA = "Button";
inline constexpr const char* WC_EDITA = "Edit";
// The class of dialog windows; its procedure is DefDlgProcA (Dialog.h).
inline constexpr const char* WC_DIALOGA = "#32770";

// ---- Messages every control answers

inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
// What keys a control wants for itself (Dialog.h: IsDialogMessageA asks before it takes
// Tab, Return, Escape or an arrow). wParam the key, lParam the MSG (may be null).
inline constexpr UINT WM_GETDLGCODE = 0x0087;
inline constexpr UINT DLGC_WANTARROWS = 0x0001;
inline constexpr UINT DLGC_WANTTAB = 0x0002;
inline constexpr UINT DLGC_WANTALLKEYS = 0x0004;
inline constexpr UINT DLGC_WANTMESSAGE = 0x0004;
inline constexpr UINT DLGC_HASSETSEL = 0x0008;
inline constexpr UINT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr UINT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr UINT DLGC_RADIOBUTTON = 0x0040;
inline constexpr UINT DLGC_WANTCHARS = 0x0080;
inline constexpr UINT DLGC_STATIC = 0x0100;
inline constexpr UINT DLGC_BUTTON = 0x2000;

// ---- Owner-drawn controls: what the parent is asked, with these records in lParam.

inline constexpr UINT WM_DRAWITEM = 0x002B;
inline constexpr UINT WM_MEASUREITEM = 0x002C;
inline constexpr UINT WM_DELETEITEM = 0x002D;
inline constexpr UINT WM_COMPAREITEM = 0x0039;

inline constexpr UINT ODT_MENU = 1;
inline constexpr UINT ODT_LISTBOX = 2;
inline constexpr UINT ODT_COMBOBOX = 3;
inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODT_STATIC = 5;

inline constexpr UINT ODA_DRAWENTIRE = 0x0001;
inline constexpr UINT ODA_SELECT = 0x0002;
inline constexpr UINT ODA_FOCUS = 0x0004;

inline constexpr UINT ODS_SELECTED = 0x0001;
inline constexpr UINT ODS_GRAYED = 0x0002;
inline constexpr UINT ODS_DISABLED = 0x0004;
inline constexpr UINT ODS_CHECKED = 0x0008;
inline constexpr UINT ODS_FOCUS = 0x0010;
inline constexpr UINT ODS_DEFAULT = 0x0020;
inline constexpr UINT ODS_COMBOBOXEDIT = 0x1000;

struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;

struct MEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
};
using LPMEASUREITEMSTRUCT = MEASUREITEMSTRUCT*;

// The answer: -1 when item 1 sorts before item 2, 0 when equal, 1 after.
struct COMPAREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    HWND hwndItem;
    UINT itemID1;
    ULONG_PTR itemData1;
    UINT itemID2;
    ULONG_PTR itemData2;
    DWORD dwLocaleId;
};
using LPCOMPAREITEMSTRUCT = COMPAREITEMSTRUCT*;

struct DELETEITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    HWND hwndItem;
    ULONG_PTR itemData;
};
using LPDELETEITEMSTRUCT = DELETEITEMSTRUCT*;

// ---- Static: text (left, centred, right, or one line), an icon or a bitmap, a frame or a
// filled rectangle, an etched line. It takes no input and no focus.

inline constexpr DWORD SS_LEFT = 0x0000;
inline constexpr DWORD SS_CENTER = 0x0001;
inline constexpr DWORD SS_RIGHT = 0x0002;
inline constexpr DWORD SS_ICON = 0x0003;
inline constexpr DWORD SS_BLACKRECT = 0x0004;
inline constexpr DWORD SS_GRAYRECT = 0x0005;
inline constexpr DWORD SS_WHITERECT = 0x0006;
inline constexpr DWORD SS_BLACKFRAME = 0x0007;
inline constexpr DWORD SS_GRAYFRAME = 0x0008;
inline constexpr DWORD SS_WHITEFRAME = 0x0009;
inline constexpr DWORD SS_SIMPLE = 0x000B;
inline constexpr DWORD SS_LEFTNOWORDWRAP = 0x000C;
inline constexpr DWORD SS_OWNERDRAW = 0x000D;
inline constexpr DWORD SS_BITMAP = 0x000E;
inline constexpr DWORD SS_ETCHEDHORZ = 0x0010;
inline constexpr DWORD SS_ETCHEDVERT = 0x0011;
inline constexpr DWORD SS_ETCHEDFRAME = 0x0012;
inline constexpr DWORD SS_TYPEMASK = 0x001F;
inline constexpr DWORD SS_NOPREFIX = 0x0080;
inline constexpr DWORD SS_NOTIFY = 0x0100;
inline constexpr DWORD SS_CENTERIMAGE = 0x0200;
inline constexpr DWORD SS_SUNKEN = 0x1000;

// Icon and image: wParam the new handle (STM_SETIMAGE: wParam the type, lParam the
// handle); each returns the handle before. The static shows the new one at once; it does
// not own it.
inline constexpr UINT STM_SETICON = 0x0170;
inline constexpr UINT STM_GETICON = 0x0171;
inline constexpr UINT STM_SETIMAGE = 0x0172;
inline constexpr UINT STM_GETIMAGE = 0x0173;
inline constexpr UINT IMAGE_ICON = 1;
// SS_NOTIFY: a click tells the parent.
inline constexpr UINT STN_CLICKED = 0;

// ---- Button: push (BS_DEFPUSHBUTTON marks the dialog's default), check box (two or three
// states, automatic or not), radio button (an automatic one clears the others of its
// group: the siblings from the WS_GROUP control before it up to the next WS_GROUP),
// group box (a frame with a caption, no input), owner-drawn (the parent draws it).
// A click (mouse press and release over it, the space bar, BM_CLICK) tells the parent
// BN_CLICKED; an automatic box changes its state first.

inline constexpr DWORD BS_PUSHBUTTON = 0x0000;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
inline constexpr DWORD BS_CHECKBOX = 0x0002;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
inline constexpr DWORD BS_RADIOBUTTON = 0x0004;
inline constexpr DWORD BS_3STATE = 0x0005;
inline constexpr DWORD BS_AUTO3STATE = 0x0006;
inline constexpr DWORD BS_GROUPBOX = 0x0007;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x0009;
inline constexpr DWORD BS_OWNERDRAW = 0x000B;
inline constexpr DWORD BS_TYPEMASK = 0x000F;
inline constexpr DWORD BS_LEFTTEXT = 0x0020;
inline constexpr DWORD BS_LEFT = 0x0100;
inline constexpr DWORD BS_RIGHT = 0x0200;
inline constexpr DWORD BS_CENTER = 0x0300;
inline constexpr DWORD BS_TOP = 0x0400;
inline constexpr DWORD BS_BOTTOM = 0x0800;
inline constexpr DWORD BS_VCENTER = 0x0C00;
inline constexpr DWORD BS_PUSHLIKE = 0x1000;
inline constexpr DWORD BS_MULTILINE = 0x2000;
inline constexpr DWORD BS_NOTIFY = 0x4000;

// BM_GETCHECK and BM_SETCHECK are in Window.h.
inline constexpr UINT BM_GETSTATE = 0x00F2;
inline constexpr UINT BM_SETSTATE = 0x00F3;
// wParam the new style (its type bits), lParam TRUE to redraw.
inline constexpr UINT BM_SETSTYLE = 0x00F4;
inline constexpr UINT BM_CLICK = 0x00F5;

inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;
inline constexpr int BST_INDETERMINATE = 2;
inline constexpr int BST_PUSHED = 4;
inline constexpr int BST_FOCUS = 8;

inline constexpr UINT BN_DOUBLECLICKED = 5;
inline constexpr UINT BN_SETFOCUS = 6;
inline constexpr UINT BN_KILLFOCUS = 7;

// ---- Edit: one line of text, or with ES_MULTILINE lines ended by CR LF (Return types one;
// in a dialog only with ES_WANTRETURN), scrolled to keep the caret in view. Typing replaces
// the selection; the text never grows past the limit (a key that would pass it is refused
// and tells the parent EN_MAXTEXT). A read-only edit takes the focus and moves the caret
// but changes nothing. Every change of the text (typed, pasted, replaced, or set through
// WM_SETTEXT) tells the parent EN_UPDATE, then EN_CHANGE. The last change by the user
// (typing in a row counts as one) can be undone (EM_UNDO, WM_UNDO, Ctrl+Z); undoing again
// redoes it. Ctrl+X, Ctrl+C and Ctrl+V (Shift+Delete, Ctrl+Insert, Shift+Insert) cut, copy
// and paste through the clipboard's CF_TEXT (a password edit never gives its text away).
// A right click, the menu key or Shift+F10 asks for a context menu (WM_CONTEXTMENU); when
// it goes past the top-level window with no parent taking it, the edit shows its own (at
// the caret for the keys): Undo, Cut, Copy, Paste, Delete and Select All, each enabled as
// the state allows, each doing what WM_UNDO, WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR and
// EM_SETSEL 0, -1 do.

inline constexpr DWORD ES_LEFT = 0x0000;
inline constexpr DWORD ES_CENTER = 0x0001;
inline constexpr DWORD ES_RIGHT = 0x0002;
inline constexpr DWORD ES_MULTILINE = 0x0004;
inline constexpr DWORD ES_UPPERCASE = 0x0008;
inline constexpr DWORD ES_LOWERCASE = 0x0010;
inline constexpr DWORD ES_PASSWORD = 0x0020;
inline constexpr DWORD ES_AUTOVSCROLL = 0x0040;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD ES_NOHIDESEL = 0x0100;
inline constexpr DWORD ES_READONLY = 0x0800;
inline constexpr DWORD ES_WANTRETURN = 0x1000;
inline constexpr DWORD ES_NUMBER = 0x2000;

// EM_GETSEL: the selection's start and end into the DWORDs wParam and lParam point at
// (either may be null), and MAKELONG(start, end). EM_SETSEL: wParam start, lParam end;
// an end of -1 is the text's end, a start of -1 removes the selection.
inline constexpr UINT EM_GETSEL = 0x00B0;
inline constexpr UINT EM_SETSEL = 0x00B1;
inline constexpr UINT EM_GETMODIFY = 0x00B8;
inline constexpr UINT EM_SETMODIFY = 0x00B9;
// lParam the text that replaces the selection (wParam: whether it can be undone, ignored).
inline constexpr UINT EM_REPLACESEL = 0x00C2;
// wParam the most characters the user may enter; 0 lifts the limit (0x7FFFFFFE).
inline constexpr UINT EM_LIMITTEXT = 0x00C5;
inline constexpr UINT EM_SETLIMITTEXT = EM_LIMITTEXT;
inline constexpr UINT EM_SETREADONLY = 0x00CF;
inline constexpr UINT EM_GETLIMITTEXT = 0x00D5;
// wParam columns (average characters) to scroll sideways, lParam lines down (a multi-line
// edit only).
inline constexpr UINT EM_LINESCROLL = 0x00B6;
inline constexpr UINT EM_SCROLLCARET = 0x00B7;
inline constexpr UINT EM_GETLINECOUNT = 0x00BA;
// wParam a line (-1: the caret's): the index of its first character, -1 past the last.
inline constexpr UINT EM_LINEINDEX = 0x00BB;
// wParam a character index (-1: the selection's lines): the length of its line.
inline constexpr UINT EM_LINELENGTH = 0x00C1;
// wParam a line, lParam a buffer whose first WORD gives its size in characters: copies the
// line (no zero added) and answers the characters copied.
inline constexpr UINT EM_GETLINE = 0x00C4;
inline constexpr UINT EM_CANUNDO = 0x00C6;
inline constexpr UINT EM_UNDO = 0x00C7;
inline constexpr UINT EM_LINEFROMCHAR = 0x00C9;
inline constexpr UINT EM_EMPTYUNDOBUFFER = 0x00CD;
inline constexpr UINT EM_GETFIRSTVISIBLELINE = 0x00CE;

inline constexpr UINT WM_CUT = 0x0300;
inline constexpr UINT WM_COPY = 0x0301;
inline constexpr UINT WM_PASTE = 0x0302;
inline constexpr UINT WM_CLEAR = 0x0303;
inline constexpr UINT WM_UNDO = 0x0304;

// ---- An edit field's own context menu, for the layer's edit and a program's own edit
// controls alike, so that every field offers the same one.

// What an edit's state allows of its menu's items.
struct EDIT_MENU_STATE {
    bool readOnly = false;      // nothing changes: no Undo, Cut, Paste or Delete
    bool password = false;      // the text is never given away: no Cut or Copy
    bool canUndo = false;       // Undo would change something
    bool selected = false;      // some text is selected
    bool allSelected = false;   // nothing is left to select: all of the text, or none there
    bool clipboardText = false; // the clipboard holds text (not empty) to paste
};

// For an edit's WM_CONTEXTMENU (lParam as it came: a point on the screen, or -1 from the
// menu key or Shift+F10). The request goes up to the edit's parents as the default window
// procedure sends it; when none of them takes it, the edit's menu shows (Undo, Cut, Copy,
// Paste, Delete, Select All, each enabled as state allows) at the point, or for the keys at
// caret (the caret's foot in the edit's client coordinates, kept within the client area).
// The command chosen: WM_UNDO, WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR, or EM_SETSEL for Select
// All; 0 when a parent took the request or nothing was chosen. The edit does the command.
PLATFORM_API UINT TrackEditContextMenu(HWND edit, LPARAM lParam, POINT caret,
                                       const EDIT_MENU_STATE& state);

inline constexpr UINT EN_SETFOCUS = 0x0100;
inline constexpr UINT EN_KILLFOCUS = 0x0200;
inline constexpr UINT EN_CHANGE = 0x0300;
inline constexpr UINT EN_UPDATE = 0x0400;
inline constexpr UINT EN_MAXTEXT = 0x0501;

// ---- The framework's wrappers. Create makes the control as a child of parent; the other
// members send the control's messages.

class PLATFORM_API CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
public:
    CStatic() = default;
    BOOL Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
    using CWnd::Create;

    HICON SetIcon(HICON icon);
    HICON GetIcon() const;
    HBITMAP SetBitmap(HBITMAP bitmap);
    HBITMAP GetBitmap() const;
};

class PLATFORM_API CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
public:
    CButton() = default;
    BOOL Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    using CWnd::Create;

    int GetCheck() const;
    void SetCheck(int check);
    UINT GetState() const;
    void SetState(BOOL highlight);
    UINT GetButtonStyle() const;
    void SetButtonStyle(UINT style, BOOL redraw = TRUE);

    // An owner-drawn button (BS_OWNERDRAW) draws itself here, reached by reflection of
    // the parent's WM_DRAWITEM.
    virtual void DrawItem(LPDRAWITEMSTRUCT drawItem);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

class PLATFORM_API CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    CEdit() = default;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    using CWnd::Create;

    void SetLimitText(UINT maximum);
    UINT GetLimitText() const;
    void LimitText(int maximum = 0) { SetLimitText(static_cast<UINT>(maximum)); }
    void GetSel(int& start, int& end) const;
    DWORD GetSel() const;
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    void ReplaceSel(LPCSTR text, BOOL canUndo = FALSE);
    BOOL SetReadOnly(BOOL readOnly = TRUE);
    BOOL GetModify() const;
    void SetModify(BOOL modified = TRUE);
};
