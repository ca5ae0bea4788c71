#pragma once

// Message boxes whose two to five buttons carry the caller's texts, and the standard
// About box filled from a module's version information.
//
// A custom box has the application's title as its caption and closes only through one
// of its buttons; it answers the button's place among the captions, from 0, or -1 when
// the box could not be run. The forms with string ids load each text from the resource
// chain first.

#include "platform/Window.h"
#include "tavrel/Export.h"

TAVREL_API int CustomMessageBox(CWnd* parent, UINT messageId, HICON icon, UINT caption1,
                                UINT caption2);
TAVREL_API int CustomMessageBox(CWnd* parent, UINT messageId, HICON icon, UINT caption1,
                                UINT caption2, UINT caption3);
TAVREL_API int CustomMessageBox(CWnd* parent, UINT messageId, HICON icon, UINT caption1,
                                UINT caption2, UINT caption3, UINT caption4);
TAVREL_API int CustomMessageBox(CWnd* parent, UINT messageId, HICON icon, UINT caption1,
                                UINT caption2, UINT caption3, UINT caption4, UINT caption5);

TAVREL_API int CustomMessageBox(CWnd* parent, const char* message, HICON icon, UINT caption1,
                                UINT caption2);
TAVREL_API int CustomMessageBox(CWnd* parent, const char* message, HICON icon, UINT caption1,
                                UINT caption2, UINT caption3);
TAVREL_API int CustomMessageBox(CWnd* parent, const char* message, HICON icon, UINT caption1,
                                UINT caption2, UINT caption3, UINT caption4);
TAVREL_API int CustomMessageBox(CWnd* parent, const char* message, HICON icon, UINT caption1,
                                UINT caption2, UINT caption3, UINT caption4, UINT caption5);

TAVREL_API int CustomMessageBox(CWnd* parent, const char* message, HICON icon, const char* caption1,
                                const char* caption2);
TAVREL_API int CustomMessageBox(CWnd* parent, const char* message, HICON icon, const char* caption1,
                                const char* caption2, const char* caption3);
TAVREL_API int CustomMessageBox(CWnd* parent, const char* message, HICON icon, const char* caption1,
                                const char* caption2, const char* caption3, const char* caption4);
TAVREL_API int CustomMessageBox(CWnd* parent, const char* message, HICON icon, const char* caption1,
                                const char* caption2, const char* caption3, const char* caption4,
                                const char* caption5);

// Three wide buttons, each with room for two lines of text.
TAVREL_API int CustomMessageBoxWide(CWnd* parent, const char* message, HICON icon, UINT caption1,
                                    UINT caption2, UINT caption3);
TAVREL_API int CustomMessageBoxWide(CWnd* parent, const char* message, HICON icon,
                                    const char* caption1, const char* caption2,
                                    const char* caption3);

// The About box of a module: its file description, file version, comments, copyright
// and special build, the caption from captionId and the picture from bitmap resource
// bitmapId (none for 0). FALSE, showing nothing, when the module has no version
// information; TRUE once the box was shown.
TAVREL_API int scShowStandardAboutDialog(HINSTANCE module, UINT bitmapId, UINT captionId,
                                         CWnd* parent);
