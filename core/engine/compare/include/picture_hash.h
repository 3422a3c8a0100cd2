// SPDX-License-Identifier: MIT
#pragma once
// A perceptual hash of a picture: 64 bits that stay nearly the same when the picture is resized,
// recompressed, converted to another format, slightly cropped, made brighter or darker, or has a
// small caption added, and differ in about half their bits between unrelated pictures. It is a
// DCT hash: the picture in grey, shrunk to 32 x 32 by averaging, its mean taken away and its
// outer 30 % on each side faded out (a raised cosine), so that what happens at the borders
// (crops, captions, date stamps) counts less; then its 64 lowest frequencies by u + v, each bit
// saying whether one lies above their median. Half the bits are set, so distances
// between hashes are even.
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

// Whether the picture is one flat tone, its grey values spread by less than a level (standard
// deviation below 1): a blank page, a black frame, a bar of one colour. Its hash says nothing
// (the mean is taken away, so every such picture has the same), so a white and a black picture
// would look alike: such pictures are never taken as like another.
bool IsPlainPicture(const GrayPicture& picture);

// How many of the 64 bits differ.
inline int HashDistance(PictureHash a, PictureHash b)
{
    return std::popcount(a ^ b);
}

// The distance as a similarity in percent, 100 * (64 - distance) / 64: 100 for equal hashes,
// about 50 for unrelated pictures (they differ in about half the bits), 0 for opposite hashes.
int SimilarityPercent(int distance);
// The largest distance a similarity of at least `percent` (0 to 100) allows.
int MaxDistanceFor(int percent);

// The named steps of the threshold, from strict to loose. What each catches and confuses, as
// measured on the picture bench (bench/bench_similar.sh; two sets of 8 photos in 20 variants
// each, with 52 other photos and parts of photos; the counts are of variants within the
// distance of their original, mate set / kde set, 160 each):
// - VeryHigh, 96 % (distance <= 2): resized, recompressed and converted copies (HEIC up to 4),
//   and many lightly edited ones (143 / 136 in all); no other picture.
// - High, 90 % (<= 6): also brighter, darker, more or less contrast, a caption band, a date
//   stamp, crops of 2-5 % spread over the sides, most crops of 5 % off one side (159 / 154);
//   no other picture. What it misses are 5 % cut off one side of photos with little contrast
//   or strong lines (a jetty in fog: 18).
// - Medium, 87 % (<= 8): 160 / 156; still no other picture.
// - Low, 81 % (<= 12): 160 / 159; starts to take half of a photo for the whole where the photo
//   is bands across (sky over a road, a lake at night: 10-12). At 14 photos of a kind would
//   follow (a forest path and a quarter of a sunset over boats).
// Fading the borders costs some telling apart: of the 93,220 pairs of unrelated pictures in
// both sets, 410 lie within 16 (23 with the plain 8 x 8 hash) and none within 8.
enum class SimilarityStep { VeryHigh, High, Medium, Low };
// The similarity in percent each step asks for at least.
int StepPercent(SimilarityStep step);

} // namespace dedupix
