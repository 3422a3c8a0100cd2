// SPDX-License-Identifier: MIT
#include "fuzzy_match.h"

#include "rounding.h"

#include <algorithm>
#include <cstring>

namespace dedupix {

float FuzzyMatch(const unsigned char* block1, const unsigned char* block2, std::size_t length)
{
    const std::size_t pieces = length < 100 ? length : 100;
    const std::size_t pieceLength = std::size_t(roundHalfEven(double(length) / double(pieces)));
    std::size_t matches = 0;
    for (std::size_t i = 1; i <= pieces; ++i) {
        const std::size_t start = i * pieceLength - 1; // position i*s counted from 1
        if (start >= length) {
            ++matches; // both pieces lie past the end: empty and equal
            continue;
        }
        const std::size_t n = std::min(pieceLength, length - start);
        if (std::memcmp(block1 + start, block2 + start, n) == 0)
            ++matches;
    }
    return float(matches) / float(pieces);
}

} // namespace dedupix
