#pragma once

// Everything Ostrel offers: every public header (scripts/check-umbrella-headers fails
// when one is left out).

#include "ostrel/Component.h"
#include "ostrel/Export.h"
#include "ostrel/Interfaces.h"
#include "ostrel/Layout.h"
#include "ostrel/Platform.h"
#include "ostrel/Slots.h"
#include "ostrel/String.h"
#include "ostrel/Sync.h"
#include "ostrel/Values.h"
#include "ostrel/Vector.h"
