#pragma once

// The shell calls the system's folder functions use: the folder browser, special folders
// and display names. Item lists are the layer's own: an item is a path.
//
// Special folders on Linux (DefaultSpecialFolder; a handler set with
// SetSpecialFolderHandler answers instead):
//   CSIDL_DESKTOP (0), CSIDL_DESKTOPDIRECTORY (16), CSIDL_COMMON_DESKTOPDIRECTORY (25):
//       ~/Desktop
//   CSIDL_PERSONAL (5): ~/Documents
//   CSIDL_PROGRAMS (2), CSIDL_STARTMENU (11): ${XDG_DATA_HOME:-~/.local/share}/applications
//   CSIDL_STARTUP (7): ${XDG_CONFIG_HOME:-~/.config}/autostart
//   CSIDL_COMMON_STARTMENU (22), CSIDL_COMMON_PROGRAMS (23): /usr/share/applications
//   CSIDL_COMMON_STARTUP (24): /etc/xdg/autostart
//   CSIDL_APPDATA (26): ${XDG_CONFIG_HOME:-~/.config}
//   CSIDL_LOCAL_APPDATA (28): ${XDG_DATA_HOME:-~/.local/share}
//   CSIDL_WINDOWS (36), CSIDL_SYSTEM (37): the Windows and system folders (SystemInfo.h)
// Any other id has no folder.

#include <optional>
#include <string>

#include "platform/MessageBox.h"
#include "platform/Types.h"

inline constexpr int CSIDL_DESKTOP = 0;
inline constexpr int CSIDL_PROGRAMS = 2;
inline constexpr int CSIDL_PERSONAL = 5;
inline constexpr int CSIDL_STARTUP = 7;
inline constexpr int CSIDL_STARTMENU = 11;
inline constexpr int CSIDL_DESKTOPDIRECTORY = 16;
inline constexpr int CSIDL_COMMON_STARTMENU = 22;
inline constexpr int CSIDL_COMMON_PROGRAMS = 23;
inline constexpr int CSIDL_COMMON_STARTUP = 24;
inline constexpr int CSIDL_COMMON_DESKTOPDIRECTORY = 25;
inline constexpr int CSIDL_APPDATA = 26;
inline constexpr int CSIDL_LOCAL_APPDATA = 28;
inline constexpr int CSIDL_WINDOWS = 36;
inline constexpr int CSIDL_SYSTEM = 37;

inline constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;

struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;

using BFFCALLBACK = int (*)(HWND window, UINT message, LPARAM lParam, LPARAM data);

struct BROWSEINFOA {
    HWND hwndOwner;
    LPCITEMIDLIST pidlRoot;
    LPSTR pszDisplayName; // MAX_PATH characters, receives the chosen item's name
    LPCSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn; // not called: the layer's browser sends no messages
    LPARAM lParam;
    int iImage;
};

// The shell's allocator, which frees item lists.
class IMalloc {
public:
    virtual void Free(void* memory) = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IMalloc() = default;
};

PLATFORM_API HRESULT SHGetMalloc(IMalloc** allocator);

// The chosen item through the folder-browse handler; null when cancelled.
PLATFORM_API LPITEMIDLIST SHBrowseForFolderA(BROWSEINFOA* info);
// FALSE when the item has no file-system path or it is MAX_PATH characters or longer.
PLATFORM_API BOOL SHGetPathFromIDListA(LPCITEMIDLIST item, LPSTR path);
PLATFORM_API HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, LPITEMIDLIST* item);
PLATFORM_API std::optional<std::string> DefaultSpecialFolder(int csidl);

inline constexpr UINT SHGFI_DISPLAYNAME = 0x000000200;

struct SHFILEINFOA {
    HANDLE hIcon;
    int iIcon;
    DWORD dwAttributes;
    CHAR szDisplayName[MAX_PATH];
    CHAR szTypeName[80];
};

// With SHGFI_DISPLAYNAME: the last part of the name of an existing file or folder.
// 0 when the file is not there.
PLATFORM_API DWORD_PTR SHGetFileInfoA(LPCSTR path, DWORD attributes, SHFILEINFOA* info, UINT size,
                                      UINT flags);

// ---- The notification area. The layer's shell keeps the icons (HostSettings.h shows
// them); when the user clicks an icon it posts the icon's callback message to its window:
// wParam the icon's id, lParam the mouse message.

inline constexpr DWORD NIM_ADD = 0;
inline constexpr DWORD NIM_MODIFY = 1;
inline constexpr DWORD NIM_DELETE = 2;

inline constexpr UINT NIF_MESSAGE = 0x0001;
inline constexpr UINT NIF_ICON = 0x0002;
inline constexpr UINT NIF_TIP = 0x0004;

// The id is wide enough for an address, so a program may name an icon by its object.
struct NOTIFYICONDATAA {
    DWORD cbSize;
    HWND hWnd;
    UINT_PTR uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    CHAR szTip[128];
    DWORD dwState;
    DWORD dwStateMask;
    CHAR szInfo[256];
    UINT uTimeout;
    CHAR szInfoTitle[64];
    DWORD dwInfoFlags;
};

// Adds, changes or removes the icon (window, id). FALSE for a record shorter than its tip,
// an icon added twice, or one changed or removed that is not there.
PLATFORM_API BOOL Shell_NotifyIconA(DWORD message, NOTIFYICONDATAA* data);

// ---- Application desktop toolbars (appbars). The layer's shell has one screen, the
// window model's (SM_CXSCREEN by SM_CYSCREEN); each bar's reserved rectangle is taken
// from the work area (SPI_GETWORKAREA). It tells the bars of changes by their callback
// message: wParam an ABN_ code.

inline constexpr DWORD ABM_NEW = 0;
inline constexpr DWORD ABM_REMOVE = 1;
inline constexpr DWORD ABM_QUERYPOS = 2;
inline constexpr DWORD ABM_SETPOS = 3;
inline constexpr DWORD ABM_GETSTATE = 4;
inline constexpr DWORD ABM_ACTIVATE = 6;
inline constexpr DWORD ABM_GETAUTOHIDEBAR = 7;
inline constexpr DWORD ABM_SETAUTOHIDEBAR = 8;
inline constexpr DWORD ABM_WINDOWPOSCHANGED = 9;

inline constexpr UINT ABE_LEFT = 0;
inline constexpr UINT ABE_TOP = 1;
inline constexpr UINT ABE_RIGHT = 2;
inline constexpr UINT ABE_BOTTOM = 3;

// The taskbar's state bits (ABM_GETSTATE).
inline constexpr UINT ABS_AUTOHIDE = 0x1;
inline constexpr UINT ABS_ALWAYSONTOP = 0x2;

// Notices to the bars.
inline constexpr UINT ABN_STATECHANGE = 0;
inline constexpr UINT ABN_POSCHANGED = 1;
inline constexpr UINT ABN_FULLSCREENAPP = 2;
inline constexpr UINT ABN_WINDOWARRANGE = 3;

struct APPBARDATA {
    DWORD cbSize;
    HWND hWnd;
    UINT uCallbackMessage;
    UINT uEdge;
    RECT rc;
    LPARAM lParam;
};

// ABM_NEW registers the window with its callback message (FALSE when it is registered
// already); ABM_REMOVE gives its place up. ABM_QUERYPOS moves the proposed rectangle off
// the places other bars hold; ABM_SETPOS does the same and reserves it (an empty
// rectangle reserves nothing). ABM_GETSTATE answers the taskbar's state. ABM_SETAUTOHIDEBAR
// (lParam TRUE or FALSE) takes or gives up an edge's one autohide bar (FALSE when another
// window holds it); ABM_GETAUTOHIDEBAR answers that window. ABM_ACTIVATE and
// ABM_WINDOWPOSCHANGED answer TRUE. 0 for a short record or an unknown message.
PLATFORM_API UINT_PTR SHAppBarMessage(DWORD message, APPBARDATA* data);
