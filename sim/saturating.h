// Tick and nanosecond counts that saturate instead of wrapping: a run too
// long to count simply never finishes, it does not turn into a short one.
#pragma once

#include <cstdint>
#include <limits>

namespace sim {

inline uint64_t SaturatingMultiply(uint64_t a, uint64_t b) {
    if (a != 0 && b > std::numeric_limits<uint64_t>::max() / a) {
        return std::numeric_limits<uint64_t>::max();
    }
    return a * b;
}

inline uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
    return b > std::numeric_limits<uint64_t>::max() - a ? std::numeric_limits<uint64_t>::max() : a + b;
}

}  // namespace sim
