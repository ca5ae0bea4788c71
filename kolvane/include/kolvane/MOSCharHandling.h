#pragma once

// CMOSCharHandling: pairs a newsroom-system character with the command it stands for.

#include "platform/Object.h"
#include "platform/Types.h"
#include "kolvane/Export.h"

// The values are the newsroom system's; both are 32-bit.
enum eENPSChar : LONG {};
enum eENPSCommand : LONG {};

class KOLVANE_API CMOSCharHandling : public CObject {
public:
    CMOSCharHandling() = default;
    CMOSCharHandling(eENPSChar character, eENPSCommand command)
        : m_character(character), m_command(command) {}
    CMOSCharHandling(const CMOSCharHandling&) = default;
    CMOSCharHandling& operator=(const CMOSCharHandling&) = default;
    ~CMOSCharHandling() override;

    eENPSChar m_character{};
    eENPSCommand m_command{};
};
