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
