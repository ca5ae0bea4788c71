#pragma once

// Menus and accelerator tables. A menu is a handle in the process's menu table holding an
// ordered list of items: a command (an id and a text), a separator, or a pop-up (another
// menu and a text). Items are named by position (MF_BYPOSITION) or by command id
// (MF_BYCOMMAND, searched through the pop-ups too). A destroyed menu leaves the table: a
// call with its handle fails with ERROR_INVALID_MENU_HANDLE and never reaches its items.
// Destroying a menu destroys its pop-ups; so does deleting a pop-up entry, while removing
// one leaves the pop-up alive for the caller.
//
// An accelerator table maps keys to commands. TranslateAcceleratorA turns a key press
// that matches an entry into WM_COMMAND (the command in the low word of wParam, 1 in the
// high word) sent to the window.
//
// Menu templates (RT_MENU) and accelerator tables (RT_ACCELERATOR) are resources along the
// module chain (Resources.h), written as text and compiled by rcgen.

#include <string>

#include "platform/CString.h"
#include "platform/Window.h"

struct HACCEL__;
using HACCEL = HACCEL__*;

inline const LPCSTR RT_MENU = reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(4));
inline const LPCSTR RT_ACCELERATOR = reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(9));

inline LPCSTR MAKEINTRESOURCEA(UINT id) {
    return reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(static_cast<WORD>(id)));
}

// ---- Messages

// Sent before a menu is shown (wParam the menu).
inline constexpr UINT WM_INITMENU = 0x0116;
// Sent before a pop-up is shown: wParam the pop-up, the low word of lParam its index in
// its parent, the high word TRUE for the window menu.
inline constexpr UINT WM_INITMENUPOPUP = 0x0117;

// ---- Item flags

inline constexpr UINT MF_INSERT = 0x0000;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_SEPARATOR = 0x0800;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_MENUBARBREAK = 0x0020;
inline constexpr UINT MF_MENUBREAK = 0x0040;
inline constexpr UINT MF_HILITE = 0x0080;
inline constexpr UINT MF_DEFAULT = 0x1000;
// Marks the last item of a level in a menu template.
inline constexpr UINT MF_END = 0x0080;

// ---- Menus

PLATFORM_API HMENU CreateMenu();
PLATFORM_API HMENU CreatePopupMenu();
PLATFORM_API BOOL DestroyMenu(HMENU menu);
PLATFORM_API BOOL IsMenu(HMENU menu);

// Adds an item at the end: a command (flags MF_STRING with an id), a separator
// (MF_SEPARATOR) or a pop-up (MF_POPUP, item the HMENU); state flags (MF_GRAYED,
// MF_DISABLED, MF_CHECKED) go with it. A pop-up belongs to one menu only: adding one
// that already sits in a menu fails (ERROR_INVALID_PARAMETER), as does a menu inside
// itself.
PLATFORM_API BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR item, LPCSTR text);
// The same, before the item named by position (by position or command in flags); a
// position past the end (or -1) appends.
PLATFORM_API BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCSTR text);
// Replaces the item's kind, id, text and state.
PLATFORM_API BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCSTR text);
// Takes the item out: DeleteMenu destroys a pop-up it held, RemoveMenu does not.
PLATFORM_API BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
PLATFORM_API BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);

// -1 for a dead menu.
PLATFORM_API int GetMenuItemCount(HMENU menu);
// The item's command id: 0 for a separator, -1 (0xFFFFFFFF) for a pop-up or no item.
PLATFORM_API UINT GetMenuItemID(HMENU menu, int position);
// The pop-up at the position, or null.
PLATFORM_API HMENU GetSubMenu(HMENU menu, int position);
// The item's text (cut to maximum - 1); with a null buffer, its length. 0 when there is
// no such item.
PLATFORM_API int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int maximum, UINT flags);
// The item's flags (MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_SEPARATOR, MF_POPUP; a
// pop-up's item count in the high byte); -1 (0xFFFFFFFF) when there is no such item.
PLATFORM_API UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// Both return the state before (MF_ENABLED/MF_GRAYED/MF_DISABLED, or MF_CHECKED/
// MF_UNCHECKED), -1 when there is no such item.
PLATFORM_API BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
PLATFORM_API DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);

// A top-level window's menu; replacing it does not destroy the one before. Destroying the
// window destroys its menu.
PLATFORM_API BOOL SetMenu(HWND window, HMENU menu);
PLATFORM_API HMENU GetMenu(HWND window);
// Draws the window's menu bar again (after its items changed).
PLATFORM_API BOOL DrawMenuBar(HWND window);
// The screen rectangle of an item (by position) of the window's menu bar, or of a pop-up
// menu while it is open; FALSE for an item not shown.
PLATFORM_API BOOL GetMenuItemRect(HWND window, HMENU menu, UINT item, LPRECT rect);

// The menu template of the module (or of the first module along the chain that holds it,
// for a null module), as a new menu; null with ERROR_RESOURCE_NAME_NOT_FOUND when none
// holds it, ERROR_INVALID_DATA when the template is damaged.
PLATFORM_API HMENU LoadMenuA(HINSTANCE module, LPCSTR name);
// A menu from the bytes of a template; null with ERROR_INVALID_DATA when they do not
// make one.
PLATFORM_API HMENU LoadMenuIndirectA(const void* menuTemplate, size_t size);

// ---- Pop-up menus

inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_LEFTBUTTON = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_CENTERALIGN = 0x0004;
inline constexpr UINT TPM_RIGHTALIGN = 0x0008;
inline constexpr UINT TPM_NONOTIFY = 0x0080;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

struct TPMPARAMS {
    UINT cbSize;
    RECT rcExclude;
};
using LPTPMPARAMS = TPMPARAMS*;

// Shows the pop-up at the point (screen coordinates) for the owner and runs a local loop
// until the user picks a command or dismisses it. The owner first gets WM_INITMENU and
// WM_INITMENUPOPUP. With no display, the loop asks the handler's script for the choice
// (HostSettings.h); no choice is 0. With TPM_RETURNCMD the command is the answer;
// otherwise a choice is posted to the owner as WM_COMMAND and the answer is TRUE when
// there was one. FALSE for a dead menu or owner.
PLATFORM_API BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                                 const RECT* rect);
PLATFORM_API BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner,
                                   LPTPMPARAMS params);

// ---- Accelerators

inline constexpr BYTE FVIRTKEY = 0x01;
inline constexpr BYTE FNOINVERT = 0x02;
inline constexpr BYTE FSHIFT = 0x04;
inline constexpr BYTE FCONTROL = 0x08;
inline constexpr BYTE FALT = 0x10;

struct ACCEL {
    BYTE fVirt; // FVIRTKEY for a virtual key (else key is a character), and the modifiers
    WORD key;
    WORD cmd;
};
using LPACCEL = ACCEL*;

// Null with ERROR_INVALID_PARAMETER for no entries.
PLATFORM_API HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count);
// Copies at most count entries; with a null array, answers the number of entries. 0 for
// a dead table.
PLATFORM_API int CopyAcceleratorTableA(HACCEL table, ACCEL* entries, int count);
PLATFORM_API BOOL DestroyAcceleratorTable(HACCEL table);
// The accelerator table of the module (or of the first along the chain that holds it),
// as a new table; null when none holds it or it is damaged.
PLATFORM_API HACCEL LoadAcceleratorsA(HINSTANCE module, LPCSTR name);
// For WM_KEYDOWN and WM_SYSKEYDOWN, the first virtual-key entry with the message's key
// whose Shift, Ctrl and Alt flags match the keys held (GetKeyState); for WM_CHAR and
// WM_SYSCHAR, the first character entry with the character whose Alt flag matches the
// message (WM_SYSCHAR is typed with Alt). A match sends WM_COMMAND to the window and
// answers TRUE; everything else FALSE (ERROR_INVALID_ACCEL_HANDLE for a dead table).
PLATFORM_API int TranslateAcceleratorA(HWND window, HACCEL table, MSG* msg);

// ---- The framework's menu

// Owns its menu: the destructor destroys a menu still attached.
class PLATFORM_API CMenu : public CObject {
    DECLARE_DYNCREATE(CMenu)
public:
    CMenu() = default;
    ~CMenu() override;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    // The object attached to the menu, or a temporary one of the thread's that the caller
    // never deletes (it lives until the thread idles); null for null.
    static CMenu* FromHandle(HMENU menu);
    // Frees the thread's temporary objects (the thread's idle time, inside the layer).
    __attribute__((visibility("hidden"))) static void DeleteTempMap();

    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    BOOL LoadMenu(LPCSTR name);
    BOOL LoadMenu(UINT id) { return LoadMenu(MAKEINTRESOURCEA(id)); }
    BOOL DestroyMenu();
    BOOL Attach(HMENU menu);
    HMENU Detach();
    HMENU GetSafeHmenu() const { return m_hMenu; }
    operator HMENU() const { return m_hMenu; }

    BOOL AppendMenu(UINT flags, UINT_PTR item = 0, LPCSTR text = nullptr) {
        return ::AppendMenuA(m_hMenu, flags, item, text);
    }
    BOOL InsertMenu(UINT position, UINT flags, UINT_PTR item = 0, LPCSTR text = nullptr) {
        return ::InsertMenuA(m_hMenu, position, flags, item, text);
    }
    BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR item = 0, LPCSTR text = nullptr) {
        return ::ModifyMenuA(m_hMenu, position, flags, item, text);
    }
    BOOL DeleteMenu(UINT position, UINT flags) { return ::DeleteMenu(m_hMenu, position, flags); }
    BOOL RemoveMenu(UINT position, UINT flags) { return ::RemoveMenu(m_hMenu, position, flags); }
    UINT GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
    UINT GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
    UINT GetMenuState(UINT item, UINT flags) const { return ::GetMenuState(m_hMenu, item, flags); }
    int GetMenuString(UINT item, CString& text, UINT flags) const;
    UINT EnableMenuItem(UINT item, UINT flags) {
        return static_cast<UINT>(::EnableMenuItem(m_hMenu, item, flags));
    }
    UINT CheckMenuItem(UINT item, UINT flags) { return ::CheckMenuItem(m_hMenu, item, flags); }
    CMenu* GetSubMenu(int position) const { return FromHandle(::GetSubMenu(m_hMenu, position)); }
    // See TrackPopupMenu (Menu.h of the layer): the chosen command, or a BOOL.
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect = nullptr);

    HMENU m_hMenu = nullptr;
};
