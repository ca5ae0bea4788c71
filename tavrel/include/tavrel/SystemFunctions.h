#pragma once

// Small system functions: class ids as text, handles, threads and events with failures
// raised as CChainedException, overlapped waits with a time-out, posts with retries,
// accelerators, bitmaps and raw resources from the resource chain, a filled triangle,
// hiding menu commands and control-module registration.

#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Dc.h"
#include "platform/Menu.h"
#include "platform/Overlapped.h"
#include "platform/Thread.h"
#include "tavrel/Export.h"

TAVREL_API CString StringFromClassID(const GUID& id);
// The nil GUID for a text that is not a GUID.
TAVREL_API GUID ClassIDFromString(const char* text);
TAVREL_API CString scGetClassName(const CObject* object);

TAVREL_API HANDLE scDuplicateHandle(HANDLE handle);
TAVREL_API CWinThread* scBeginThread(AFX_THREADPROC proc, LPVOID param, int priority,
                                     UINT stackSize, DWORD createFlags,
                                     LPSECURITY_ATTRIBUTES security);
// A user-interface thread of the class (derived from CWinThread, creatable by name); 4162
// with the system's error when it cannot start.
TAVREL_API CWinThread* scBeginThread(const CRuntimeClass* threadClass, int priority, UINT stackSize,
                                     DWORD createFlags, LPSECURITY_ATTRIBUTES security);
TAVREL_API HANDLE scCreateEvent(LPSECURITY_ATTRIBUTES security, int manualReset, int signalled,
                                const char* name);

// Waits for the operation's event at most timeout milliseconds; then 0 with last error
// 1460, otherwise GetOverlappedResult with waiting.
TAVREL_API int GetOverlappedResultWithTimeout(HANDLE file, OVERLAPPED& overlapped,
                                              DWORD* transferred, DWORD timeout);

// Posts the message, trying up to 15 times more when the queue refuses it and yielding
// between the tries; the outcome goes to the debug output only.
TAVREL_API void SafePostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The accelerator table (or bitmap) of that id or name from the first module of the
// resource chain that holds one; null when none does. A bitmap is scaled to width and
// height, 0 and 0 keeping its own size.
TAVREL_API HACCEL AfxLoadAccelerators(UINT id);
TAVREL_API HACCEL AfxLoadAccelerators(LPCSTR name);
TAVREL_API HBITMAP AfxLoadBitmap(UINT id, int width = 0, int height = 0);
TAVREL_API HBITMAP AfxLoadBitmap(LPCSTR name, int width = 0, int height = 0);

// Fills the triangle with a solid brush of the colour and outlines it with a solid pen of
// one pixel of the same colour; the context's brush and pen are selected again after.
TAVREL_API void DrawSolidTriangle(CDC* dc, POINT first, POINT second, POINT third, COLORREF colour);

// For a command's update handler: takes the command out of its menu, with a separator
// that would be left trailing or doubled; a pop-up entry is left alone, and a control is
// disabled and unchecked.
TAVREL_API void HideCommand(CCmdUI* update);
// Takes the entry at the update's index out of its menu (tidying separators alike), or
// disables the control when the update has no menu.
TAVREL_API void HideSubMenu(CCmdUI* update);

// The bytes of the resource of that name and type from the first module of the resource
// chain that holds it; 0 when any step fails.
TAVREL_API int scLoadResource(const char* name, const char* type, CByteArray& bytes);

// Loads the module and calls its "DllRegisterServer"; throws CChainedException 4111.
TAVREL_API void scRegisterOleControl(const char* path);
