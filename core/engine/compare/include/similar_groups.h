// SPDX-License-Identifier: MIT
#pragma once
// Groups of similar pictures from their hashes: two pictures whose hashes differ in at most
// `maxDistance` bits are neighbours, and a group is a set of pictures connected by neighbours.
// The pairs are found through an index over pieces of the hashes (multi-index hashing), never
// by trying all pairs: two hashes within `maxDistance` bits differ in at most
// maxDistance / pieces bits in one of the pieces, so only hashes that come that near in some
// piece are compared.
#include "picture_hash.h"

#include <cstdint>
#include <vector>

namespace dedupix {

// For every hash, the number of its group (0, 1, ... in the order of each group's first hash),
// or -1 for a hash with no neighbour.
std::vector<std::int32_t> GroupSimilar(const std::vector<PictureHash>& hashes, int maxDistance);

} // namespace dedupix
