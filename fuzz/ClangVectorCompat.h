#pragma once

// Forced into ostrel/src/Vector.cpp in the fuzz build only. clang 14 instantiates the
// constrained Write and Read of zelNumericArray for the signed element types in the
// explicit instantiations, although their constraints rule them out, and then needs an
// ArrayTag for those types. This primary template gives it one; it is never called.

#include "ostrel/Vector.h"

namespace {
template <class T> struct ArrayTag {
    static constexpr const char* name = "";
    static bool Write(IZELDataSink*, T) { return false; }
    static bool Read(IZELDataSource*, T*) { return false; }
};
} // namespace
