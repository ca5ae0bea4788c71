#pragma once

// The range and growth rules that the memory and the global-memory stream share, with
// their messages.

#include <algorithm>
#include <cstring>

#include "platform/Types.h"
#include "tavrel/ChainedException.h"

namespace MemoryStreamRules {

inline constexpr UINT kSeekInvalid = 4106;
inline constexpr UINT kReadPastEnd = 4113;
inline constexpr UINT kGrowthDisabled = 4114;
inline constexpr UINT kCannotExtend = 4115;
inline constexpr UINT kSkipPastEnd = 4116;

// Bytes that can be read are those below both the size and the capacity: a detached
// stream keeps its size but no longer has the bytes.
inline void CheckRead(DWORD position, DWORD count, DWORD size, DWORD capacity) {
    DWORD end = std::min(size, capacity);
    if (position > end || count > end - position)
        ThrowChainedException(nullptr, kReadPastEnd);
}

inline void CheckSeek(DWORD position, DWORD size) {
    if (position > size)
        ThrowChainedException(nullptr, kSeekInvalid);
}

// Skips count in 32-bit unsigned arithmetic, so a step back below 0 lands beyond the end.
inline DWORD SkipTarget(DWORD position, int count, DWORD size) {
    DWORD target = position + static_cast<DWORD>(count);
    if (target > size)
        ThrowChainedException(nullptr, kSkipPastEnd);
    return target;
}

// The capacity after growing by whole steps (at least one) until needed bytes fit.
inline ULONGLONG GrownCapacity(DWORD capacity, DWORD growthStep, ULONGLONG needed) {
    if (growthStep == 0)
        ThrowChainedException(nullptr, kGrowthDisabled);
    ULONGLONG missing = needed > capacity ? needed - capacity : 1;
    ULONGLONG steps = (missing + growthStep - 1) / growthStep;
    return capacity + steps * growthStep;
}

// Most primitive calls move one typed value; a copy of a width known at compile time
// is a single load and store instead of a call into the C library.
inline void CopyBytes(void* to, const void* from, DWORD count) {
    if (count == 4)
        std::memcpy(to, from, 4);
    else if (count == 2)
        std::memcpy(to, from, 2);
    else if (count == 8)
        std::memcpy(to, from, 8);
    else if (count == 1)
        std::memcpy(to, from, 1);
    else if (count != 0) // an empty stream may have no buffer at all
        std::memcpy(to, from, count);
}

} // namespace MemoryStreamRules
