#pragma once

// CSCTextOwnerInterface: what a single-column document asks of its owner, the editor or
// prompter window of a host program. Hosts implement it; documents hold it by pointer and
// never delete it.

#include "platform/Object.h"
#include "kolvane/Export.h"
#include "tavrel/FontDescriptor.h"

class CPresenterTable;

class KOLVANE_API CSCTextOwnerInterface : public CObject {
    DECLARE_DYNAMIC(CSCTextOwnerInterface)
public:
    ~CSCTextOwnerInterface() override;

    // The width, in the editor's units, to which the owner wants the text wrapped.
    virtual int GetPromptWidth() = 0;
    // The owner's presenter table (documents copy it and compare its version stamp).
    virtual CPresenterTable* GetPresenterTable() = 0;
    // The font of text without a font change.
    virtual CFontDescriptor GetDefaultFont() = 0;
    // Words per minute when the field store has no read rate.
    virtual int GetDefaultReadRate() = 0;

protected:
    CSCTextOwnerInterface();
};
