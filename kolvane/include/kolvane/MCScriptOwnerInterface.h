#pragma once

// CMCScriptOwnerInterface: what a multi-column document asks of whoever holds it (a host
// program, or the archive story that keeps a copy): the presenter table, the default
// layout of new sections, the default read rate and the status of audio clips.

#include "platform/Object.h"
#include "platform/Types.h"
#include "kolvane/Export.h"

class CMCLayout;
class CPresenterTable;

// The status of an audio clip event, as the owner reports it; the values are the owner's
// (the drawing code has icons for 0 to 3).
enum eAudioClipEventStatus : LONG {};

class KOLVANE_API CMCScriptOwnerInterface : public CObject {
    DECLARE_DYNAMIC(CMCScriptOwnerInterface)
public:
    ~CMCScriptOwnerInterface() override;

    virtual CPresenterTable* GetPresenterTable() = 0;
    // A new layout, owned by the caller.
    virtual CMCLayout* CreateDefaultLayout() = 0;
    // Words per minute.
    virtual int GetDefaultReadRate() = 0;
    virtual void GetClipStatus(GUID clip, eAudioClipEventStatus* status) = 0;
    virtual void UpdateAudioEventStatusList(int value1, int value2) = 0;

protected:
    CMCScriptOwnerInterface() = default;
};
