// SPDX-License-Identifier: MIT
#include "picture_hash.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace dedupix {

namespace {

constexpr int kSide = 32;  // the picture is shrunk to kSide x kSide
constexpr int kLowest = 8; // the kLowest x kLowest lowest frequencies make the hash
constexpr int kBits = 64;

using Block = std::array<double, kSide * kSide>;

// For each of kSide cells along a line of `length` pixels: the pixels it covers, each with the
// share of the cell it fills. A pixel on a border between cells counts in both by its parts,
// so that any size shrinks (or grows) to the same picture, without the jumps of whole-pixel
// bins.
struct Cover {
    int first = 0;
    std::vector<double> weights;
};
std::array<Cover, kSide> covers(int length)
{
    std::array<Cover, kSide> out;
    const double step = double(length) / kSide;
    for (int c = 0; c < kSide; ++c) {
        const double start = c * step, end = (c + 1) * step;
        Cover& cover = out[std::size_t(c)];
        cover.first = int(start);
        for (int x = cover.first; x < length && x < end; ++x)
            cover.weights.push_back((std::min(end, x + 1.0) - std::max(start, double(x))) / step);
    }
    return out;
}

// The picture averaged over a kSide x kSide grid, along the rows first, then down the columns.
Block shrink(const GrayPicture& picture)
{
    const int w = picture.width, h = picture.height;
    const std::array<Cover, kSide> across = covers(w), down = covers(h);
    std::vector<double> rows(std::size_t(h) * kSide); // [y][cell]
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = picture.pixels.data() + std::size_t(y) * std::size_t(w);
        for (int c = 0; c < kSide; ++c) {
            const Cover& cover = across[std::size_t(c)];
            double sum = 0;
            for (std::size_t k = 0; k < cover.weights.size(); ++k)
                sum += row[std::size_t(cover.first) + k] * cover.weights[k];
            rows[std::size_t(y) * kSide + std::size_t(c)] = sum;
        }
    }
    Block block{};
    for (int r = 0; r < kSide; ++r) {
        const Cover& cover = down[std::size_t(r)];
        for (int c = 0; c < kSide; ++c) {
            double sum = 0;
            for (std::size_t k = 0; k < cover.weights.size(); ++k)
                sum += rows[(std::size_t(cover.first) + k) * kSide + std::size_t(c)] *
                       cover.weights[k];
            block[std::size_t(r * kSide + c)] = sum;
        }
    }
    return block;
}

const std::array<double, kLowest * kSide>& cosines()
{
    static const auto table = [] {
        std::array<double, kLowest * kSide> t{};
        for (int u = 0; u < kLowest; ++u)
            for (int x = 0; x < kSide; ++x)
                t[std::size_t(u * kSide + x)] =
                    std::cos((2 * x + 1) * u * std::numbers::pi / (2.0 * kSide));
        return t;
    }();
    return table;
}

} // namespace

PictureHash PerceptualHash(const GrayPicture& picture)
{
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() < std::size_t(picture.width) * std::size_t(picture.height))
        return 0;
    const Block block = shrink(picture);
    const auto& c = cosines();
    // The DCT is separable: along the rows first, then down the columns, only for the lowest
    // frequencies.
    std::array<double, kSide * kLowest> rows{}; // [y][u]
    for (int y = 0; y < kSide; ++y)
        for (int u = 0; u < kLowest; ++u) {
            double s = 0;
            for (int x = 0; x < kSide; ++x)
                s += block[std::size_t(y * kSide + x)] * c[std::size_t(u * kSide + x)];
            rows[std::size_t(y * kLowest + u)] = s;
        }
    std::array<double, kBits> frequencies{}; // [v][u]
    for (int v = 0; v < kLowest; ++v)
        for (int u = 0; u < kLowest; ++u) {
            double s = 0;
            for (int y = 0; y < kSide; ++y)
                s += rows[std::size_t(y * kLowest + u)] * c[std::size_t(v * kSide + y)];
            frequencies[std::size_t(v * kLowest + u)] = s;
        }
    // The mean brightness (the first coefficient) says nothing about the picture's shape: it is
    // left out of the median and its bit stays 0, so a brighter copy keeps its hash.
    std::array<double, kBits - 1> shape{};
    std::copy(frequencies.begin() + 1, frequencies.end(), shape.begin());
    std::nth_element(shape.begin(), shape.begin() + shape.size() / 2, shape.end());
    const double median = shape[shape.size() / 2];
    PictureHash hash = 0;
    for (int i = 1; i < kBits; ++i)
        if (frequencies[std::size_t(i)] > median)
            hash |= PictureHash(1) << i;
    return hash;
}

int SimilarityPercent(int distance)
{
    return std::clamp(100 * (kBits - distance) / kBits, 0, 100);
}

int MaxDistanceFor(int percent)
{
    return kBits * (100 - std::clamp(percent, 0, 100)) / 100;
}

int StepPercent(SimilarityStep step)
{
    switch (step) {
    case SimilarityStep::VeryHigh: return 97;
    case SimilarityStep::High: return 90;
    case SimilarityStep::Medium: return 84;
    case SimilarityStep::Low: return 78;
    }
    return 90;
}

} // namespace dedupix
