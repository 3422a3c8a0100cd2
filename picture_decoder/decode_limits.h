// SPDX-License-Identifier: MIT
#pragma once
// The memory one decode may use, whatever the file claims. Many pictures are decoded at once
// (a thread a core), so this bounds the search's memory; a picture that would need more is
// reported as too large, decided from its header before anything is allocated.
#include <cstdint>

namespace dedupix::pictures {

// About 24 megapixels in 32-bit colour, for the formats that cannot scale while decoding.
constexpr std::int64_t kMaxDecodeBytes = std::int64_t(96) << 20;
// HEIC/HEIF/AVIF, which libheif decodes whole and more than once over: more, so that the 24- to
// 33-megapixel pictures of cameras are decoded.
constexpr std::int64_t kMaxHeifDecodeBytes = std::int64_t(160) << 20;
// Pictures whose shorter side is above this are scaled while decoding where the format allows,
// to kScaledShorterSide: plenty for a hash that averages the picture onto 32 x 32 cells.
constexpr int kScaleAbove = 512;
constexpr int kScaledShorterSide = 384;

} // namespace dedupix::pictures
