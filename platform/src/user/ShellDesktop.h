#pragma once

#include "platform/Geometry.h"

namespace platform_internal {

// Takes the places the stand-in shell's appbars hold off an area of the screen.
void ReserveAppBarSpace(RECT& area);

} // namespace platform_internal
