#pragma once

// Symbols of libostrel.so are hidden unless marked with OSTREL_API.
#define OSTREL_API __attribute__((visibility("default")))
