#pragma once

// Texts the library builds once, as it starts.

#include "tavrel/StringW.h"

// The labels of the at and for parts of the caption events' export-server strings.
extern const StringW g_kolvaneAtLabel;
extern const StringW g_kolvaneForLabel;
