#pragma once

// Counts read from a wire stream are checked against the bytes the stream has left
// before anything is made for them.

#include <algorithm>
#include <cstdlib>

#include "tavrel/Stream.h"

namespace WireStreamCounts {

// Throws the stream's own read-past-end exception when fewer than `bytes` are left.
inline void Require(CStream& stream, ULONGLONG bytes) {
    const DWORD size = stream.GetSize();
    const DWORD position = stream.GetCurrentPos();
    if (position <= size && bytes <= size - position)
        return;
    // A stream's read past its end throws before it copies anything, so no buffer is
    // needed for asking.
    stream.Read(nullptr, static_cast<DWORD>(std::min<ULONGLONG>(bytes, 0xFFFFFFFFu)));
    std::abort();
}

} // namespace WireStreamCounts
