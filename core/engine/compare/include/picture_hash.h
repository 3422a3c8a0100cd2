// SPDX-License-Identifier: MIT
#pragma once
// A perceptual hash of a picture: 64 bits that stay nearly the same when the picture is resized,
// recompressed, converted to another format, slightly cropped, made brighter or darker, or has a
// small caption added, and differ in about half their bits between unrelated pictures. It is
// the classic DCT hash: the picture in grey, shrunk to 32 x 32 by averaging, its 8 x 8 lowest
// frequencies, each bit saying whether one lies above their median.
#include <bit>
#include <cstdint>
#include <vector>

namespace dedupix {

using PictureHash = std::uint64_t;

// A picture in grey, row after row, one byte a pixel.
struct GrayPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// The hash; 0 for a picture without pixels.
PictureHash PerceptualHash(const GrayPicture& picture);

// How many of the 64 bits differ.
inline int HashDistance(PictureHash a, PictureHash b)
{
    return std::popcount(a ^ b);
}

// The distance as a similarity in percent: 100 for equal hashes, about 50 for unrelated
// pictures (they differ in about half the bits), 0 for opposite hashes.
int SimilarityPercent(int distance);
// The largest distance a similarity of at least `percent` (0 to 100) allows.
int MaxDistanceFor(int percent);

// The named steps of the threshold, from strict to loose.
enum class SimilarityStep { VeryHigh, High, Medium, Low };
// The similarity in percent each step asks for at least.
int StepPercent(SimilarityStep step);

} // namespace dedupix
