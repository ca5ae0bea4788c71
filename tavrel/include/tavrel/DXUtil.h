#pragma once

// DirectDraw 7 utilities, bound at run time so that the library loads where DirectDraw is
// missing: every function answers false there. The binding, once made, lasts for the
// process.

#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/DirectDraw.h"
#include "tavrel/COMPointer.h"
#include "tavrel/Export.h"

// One display device: its driver's GUID (all zero for the primary display), description
// and driver name.
struct TAVREL_API CDXDisplayInfo {
    GUID m_guid{};
    CString m_description;
    CString m_driverName;
};

class TAVREL_API CDXDisplayArray : public CArray<CDXDisplayInfo, const CDXDisplayInfo&> {};

// Loads "DDRAW.DLL" and finds its two entry points; true when bound (at once when it is
// already). A module missing either entry point is freed again.
TAVREL_API bool dxutil_BindDirectDrawLibrary();
// A DirectDraw object for the driver (null: the primary display) into result, which gives
// back what it held first; true when the object was made.
TAVREL_API bool dxutil_CreateDirectDraw(GUID* driver, TCOMPointer<IDirectDraw7>& result);
// Lists the display devices into displays (emptied first; untouched when DirectDraw cannot
// be bound), with attached and detached secondary devices as asked. True when the
// enumeration succeeded.
TAVREL_API bool dxutil_EnumDisplays(CDXDisplayArray& displays, bool attachedSecondary,
                                    bool detachedSecondary);
