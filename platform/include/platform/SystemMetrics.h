#pragma once

// System colours, system metrics, cursors and icons. The values are the layer's own
// defaults (a host or a test changes them through HostSettings.h); a colour change is sent
// to every top-level window as WM_SYSCOLORCHANGE.

#include "platform/Gdi.h"
#include "platform/Types.h"
#include "platform/Window.h"

inline constexpr int COLOR_SCROLLBAR = 0;
inline constexpr int COLOR_BACKGROUND = 1;
inline constexpr int COLOR_ACTIVECAPTION = 2;
inline constexpr int COLOR_INACTIVECAPTION = 3;
inline constexpr int COLOR_MENU = 4;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_MENUTEXT = 7;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_CAPTIONTEXT = 9;
inline constexpr int COLOR_ACTIVEBORDER = 10;
inline constexpr int COLOR_INACTIVEBORDER = 11;
inline constexpr int COLOR_APPWORKSPACE = 12;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;
inline constexpr int COLOR_INFOTEXT = 23;
inline constexpr int COLOR_INFOBK = 24;
// The number of system colours; larger indexes answer 0 and no brush.
inline constexpr int SYSTEM_COLOUR_COUNT = 25;

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CYVTHUMB = 9;
inline constexpr int SM_CXHTHUMB = 10;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXCURSOR = 13;
inline constexpr int SM_CYCURSOR = 14;
inline constexpr int SM_CYMENU = 15;
inline constexpr int SM_CYVSCROLL = 20;
inline constexpr int SM_CXHSCROLL = 21;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CYFRAME = 33;
inline constexpr int SM_CXDOUBLECLK = 36;
inline constexpr int SM_CYDOUBLECLK = 37;
inline constexpr int SM_CXEDGE = 45;
inline constexpr int SM_CYEDGE = 46;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;
inline constexpr int SM_CXDRAG = 68;
inline constexpr int SM_CYDRAG = 69;
// The number of system metrics; larger indexes answer 0.
inline constexpr int SYSTEM_METRIC_COUNT = 100;

inline constexpr UINT WM_SYSCOLORCHANGE = 0x0015;

// A colour (0 for an index out of range).
PLATFORM_API DWORD GetSysColor(int index);
// A brush of the colour, owned by the layer: never deleted by the caller. It stays valid
// when the colour changes and paints the new colour from then on. Null out of range.
PLATFORM_API HBRUSH GetSysColorBrush(int index);
// A metric (0 for an index out of range).
PLATFORM_API int GetSystemMetrics(int index);

// System cursors and icons, by their integer ids.
inline const LPCSTR IDC_ARROW = reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(32512));
inline const LPCSTR IDC_IBEAM = reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(32513));
inline const LPCSTR IDC_WAIT = reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(32514));
inline const LPCSTR IDC_CROSS = reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(32515));
inline const LPCSTR IDC_SIZENWSE = reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(32642));
inline const LPCSTR IDC_SIZENESW = reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(32643));
inline const LPCSTR IDC_SIZEWE = reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(32644));
inline const LPCSTR IDC_SIZENS = reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(32645));
inline const LPCSTR IDC_SIZEALL = reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(32646));
inline const LPCSTR IDC_NO = reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(32648));
inline const LPCSTR IDI_APPLICATION = reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(32512));
inline const LPCSTR IDI_HAND = reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(32513));
inline const LPCSTR IDI_QUESTION = reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(32514));
inline const LPCSTR IDI_EXCLAMATION = reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(32515));
inline const LPCSTR IDI_ASTERISK = reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(32516));

// The resource types of cursors and icons, as AfxFindResourceHandle takes them.
inline const LPCSTR RT_GROUP_CURSOR = reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(12));
inline const LPCSTR RT_GROUP_ICON = reinterpret_cast<LPCSTR>(static_cast<UINT_PTR>(14));

// A system cursor (module null), or a module's cursor by its integer id: the same handle on
// every call, never freed. Null with ERROR_RESOURCE_NAME_NOT_FOUND for an unknown one.
PLATFORM_API HCURSOR LoadCursorA(HINSTANCE module, LPCSTR name);
// The same for icons.
PLATFORM_API HICON LoadIconA(HINSTANCE module, LPCSTR name);
// Makes the cursor the current one (null hides it) and returns the one before.
PLATFORM_API HCURSOR SetCursor(HCURSOR cursor);
// The current cursor.
PLATFORM_API HCURSOR GetCursor();
// Counts the cursor's showings: TRUE adds one, FALSE takes one away; the cursor shows
// while the count is 0 or more (0 at first). Returns the new count.
PLATFORM_API int ShowCursor(BOOL show);
