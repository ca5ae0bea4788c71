#pragma once

// Symbols of libtavrel.so are hidden unless marked with TAVREL_API.
#define TAVREL_API __attribute__((visibility("default")))
