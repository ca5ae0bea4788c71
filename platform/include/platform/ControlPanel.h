#pragma once

// What the Control Panel sends an applet library's entry point, and the record it asks the
// library to fill for each of its icons. The parameters are wide enough for a pointer, as
// CPL_INQUIRE hands over the record's address.

#include "platform/Types.h"

inline constexpr UINT CPL_INIT = 1;
inline constexpr UINT CPL_GETCOUNT = 2;
inline constexpr UINT CPL_INQUIRE = 3;
inline constexpr UINT CPL_SELECT = 4;
inline constexpr UINT CPL_DBLCLK = 5;
inline constexpr UINT CPL_STOP = 6;
inline constexpr UINT CPL_EXIT = 7;
inline constexpr UINT CPL_NEWINQUIRE = 8;

// Resource ids of an icon's picture, name and description, and the applet's own value.
struct CPLINFO {
    int idIcon;
    int idName;
    int idInfo;
    LONG_PTR lData;
};
