#pragma once

// The message table of the result codes, generated from the product's message list
// (generated/ResultCodeMessages.cpp): the string id of each code 0 to 205, 0 for the
// codes that have no message and format by the generic rule.

#include "platform/Types.h"

inline constexpr int kResultCodeMessageCount = 206;

extern const UINT g_resultCodeMessageIds[kResultCodeMessageCount];
