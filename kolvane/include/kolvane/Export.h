#pragma once

// Symbols of libkolvane.so are hidden unless marked with KOLVANE_API.
#define KOLVANE_API __attribute__((visibility("default")))
