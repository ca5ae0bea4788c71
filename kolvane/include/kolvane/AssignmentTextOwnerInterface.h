#pragma once

// CAssignmentTextOwnerInterface: what a host gives an assignment text about itself. Hosts
// implement it; the library only keeps and returns the pointer and never calls it.

#include "platform/Object.h"
#include "kolvane/Export.h"

class KOLVANE_API CAssignmentTextOwnerInterface : public CObject {
    DECLARE_DYNAMIC(CAssignmentTextOwnerInterface)
public:
    CAssignmentTextOwnerInterface();
    ~CAssignmentTextOwnerInterface() override;

    // The host's own operation; its meaning is the host's.
    virtual void HostOperation() = 0;
};
