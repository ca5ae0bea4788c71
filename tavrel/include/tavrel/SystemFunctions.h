#pragma once

// Small system functions: class ids as text, handles, threads and events with failures
// raised as CChainedException, overlapped waits with a time-out, raw resources from the
// resource chain and control-module registration.

#include "platform/CString.h"
#include "platform/Collections.h"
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
TAVREL_API HANDLE scCreateEvent(LPSECURITY_ATTRIBUTES security, int manualReset, int signalled,
                                const char* name);

// Waits for the operation's event at most timeout milliseconds; then 0 with last error
// 1460, otherwise GetOverlappedResult with waiting.
TAVREL_API int GetOverlappedResultWithTimeout(HANDLE file, OVERLAPPED& overlapped,
                                              DWORD* transferred, DWORD timeout);

// The bytes of the resource of that name and type from the first module of the resource
// chain that holds it; 0 when any step fails.
TAVREL_API int scLoadResource(const char* name, const char* type, CByteArray& bytes);

// Loads the module and calls its "DllRegisterServer"; throws CChainedException 4111.
TAVREL_API void scRegisterOleControl(const char* path);
