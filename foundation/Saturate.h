// A wide value kept inside a 32-bit cell: it stops at the cell's ends instead of wrapping.
#pragma once

#include <limits>

inline int saturateInt32(long long value) {
    if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}
