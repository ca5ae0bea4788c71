#pragma once

// The framework's command target: the base of objects that receive commands. It has no
// message-map machinery yet; the window toolkit adds routing when it needs it.

#include "platform/Object.h"

class PLATFORM_API CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;
    ~CCmdTarget() override = default;
};
