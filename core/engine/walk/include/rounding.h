// SPDX-License-Identifier: MIT
#pragma once
// Rounding used wherever a real value becomes a whole number: halves go to the even neighbour.
#include <cfenv>
#include <cmath>
#include <cstdint>

namespace dedupix {

inline std::int64_t roundHalfEven(double value)
{
    // nearbyint follows the current rounding mode, which is round-to-nearest-even by default.
    return static_cast<std::int64_t>(std::nearbyint(value));
}

// Size of a byte count in whole KB (1024 bytes), rounded half to even: 512 -> 0, 1536 -> 2, 2560
// -> 2.
inline std::int64_t kilobytesOf(std::int64_t bytes)
{
    std::int64_t q = bytes / 1024;
    const std::int64_t r = bytes % 1024;
    if (r > 512 || (r == 512 && (q % 2) != 0))
        ++q;
    return q;
}

} // namespace dedupix
