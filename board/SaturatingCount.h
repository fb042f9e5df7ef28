#pragma once
// The counters the engines keep in the 32-bit save cells (versus wins and losses): a step past
// the cell's range stops at its end instead of wrapping.

#include <limits>

inline int addSaturated(int value, int step) {
    const long long sum = static_cast<long long>(value) + step;
    if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(sum);
}
