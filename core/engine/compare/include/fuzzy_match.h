// SPDX-License-Identifier: MIT
#pragma once
// How alike two blocks of content are: the share of equal samples taken at the same positions.
#include <cstddef>

namespace dedupix {

// Blocks of equal length (> 0). Up to 100 pieces of length/100 bytes (rounded half to even) are
// compared, starting at positions s, 2s, ... counted from 1, cut off at the block's end; two
// empty pieces are equal. Returns matches / pieces.
float FuzzyMatch(const unsigned char* block1, const unsigned char* block2, std::size_t length);

} // namespace dedupix
