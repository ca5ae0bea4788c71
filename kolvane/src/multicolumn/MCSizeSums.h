#pragma once

// Sums of the sizes and positions a multi-column text measures. A stored layout may give
// its fonts any size, and a line or run measured in the largest already reaches the end of
// the int range: the sums stop at its ends, so lines still compare and lie in order.

#include <algorithm>
#include <climits>

namespace mcsizes {

inline int AddClamped(int a, long long b) {
    return static_cast<int>(std::clamp<long long>(a + b, INT_MIN, INT_MAX));
}

} // namespace mcsizes
