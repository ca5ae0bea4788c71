#pragma once

// Symbols of libplatform.so are hidden unless marked with PLATFORM_API.
#define PLATFORM_API __attribute__((visibility("default")))
