#pragma once

// Everything of libtavrel.so in one include.

#include "tavrel/CalendarTime.h"
#include "tavrel/CriticalObject.h"
#include "tavrel/SafeAlloc.h"
#include "tavrel/Sort.h"
#include "tavrel/StringA.h"
#include "tavrel/StringW.h"
#include "tavrel/TextConversions.h"
#include "tavrel/Timecode.h"
