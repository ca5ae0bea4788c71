#pragma once

// Everything Ostrel offers.

#include "ostrel/Component.h"
#include "ostrel/Interfaces.h"
#include "ostrel/Platform.h"
#include "ostrel/String.h"
#include "ostrel/Sync.h"
#include "ostrel/Values.h"
#include "ostrel/Vector.h"
