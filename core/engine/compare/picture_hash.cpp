// SPDX-License-Identifier: MIT
#include "picture_hash.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace dedupix {

namespace {

constexpr int kSide = 32; // the picture is shrunk to kSide x kSide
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

// The frequencies the hash is made of: the 64 lowest by u + v (horizontal plus vertical), that
// is every one with u + v <= 10 but the mean (0, 0) and the purely vertical (0, 10). Lower ones
// move less when a picture is cropped a little; the triangle rather than a square leaves out
// the pairs of high frequencies across and down, which moved most on cropped photos.
struct Frequency {
    int u, v;
};
constexpr int kTop = 10; // the highest u + v
const std::array<Frequency, kBits>& frequencies()
{
    static const auto list = [] {
        std::array<Frequency, kBits> out{};
        std::size_t n = 0;
        for (int sum = 1; sum <= kTop; ++sum)
            for (int u = sum; u >= 0 && n < out.size(); --u) // (10, 0) is taken, (0, 10) is not
                out[n++] = {u, sum - u};
        return out;
    }();
    return list;
}

const std::array<double, (kTop + 1) * kSide>& cosines()
{
    static const auto table = [] {
        std::array<double, (kTop + 1) * kSide> t{};
        for (int u = 0; u <= kTop; ++u)
            for (int x = 0; x < kSide; ++x)
                t[std::size_t(u * kSide + x)] =
                    std::cos((2 * x + 1) * u * std::numbers::pi / (2.0 * kSide));
        return t;
    }();
    return table;
}

// A weight per cell of a line that rises from 0 at the edge to 1 over the outer kTaper of the
// line, as half a cosine, and stays 1 inside. Crops, captions and date stamps change a picture
// at its borders: with less weight there they move the hash less.
constexpr double kTaper = 0.3;
const std::array<double, kSide>& taper()
{
    static const auto weights = [] {
        std::array<double, kSide> w{};
        for (int x = 0; x < kSide; ++x) {
            const double position = (x + 0.5) / kSide;
            const double rise = std::min(1.0, std::min(position, 1 - position) / kTaper);
            w[std::size_t(x)] = 0.5 - 0.5 * std::cos(std::numbers::pi * rise);
        }
        return w;
    }();
    return weights;
}

} // namespace

PictureHash PerceptualHash(const GrayPicture& picture)
{
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() < std::size_t(picture.width) * std::size_t(picture.height))
        return 0;
    Block block = shrink(picture);
    // The mean brightness goes first: weighted by the taper it would itself be a shape, the
    // same in every picture, and make unrelated pictures look alike.
    double mean = 0;
    for (double v : block)
        mean += v;
    mean /= double(block.size());
    const auto& w = taper();
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            double& cell = block[std::size_t(y * kSide + x)];
            cell = (cell - mean) * w[std::size_t(x)] * w[std::size_t(y)];
        }
    const auto& c = cosines();
    // The DCT is separable: along the rows first, then down the columns, only for the lowest
    // frequencies.
    std::array<double, kSide*(kTop + 1)> rows{}; // [y][u]
    for (int y = 0; y < kSide; ++y)
        for (int u = 0; u <= kTop; ++u) {
            double s = 0;
            for (int x = 0; x < kSide; ++x)
                s += block[std::size_t(y * kSide + x)] * c[std::size_t(u * kSide + x)];
            rows[std::size_t(y * (kTop + 1) + u)] = s;
        }
    std::array<double, kBits> values{};
    for (std::size_t i = 0; i < kBits; ++i) {
        const Frequency f = frequencies()[i];
        double s = 0;
        for (int y = 0; y < kSide; ++y)
            s += rows[std::size_t(y * (kTop + 1) + f.u)] * c[std::size_t(f.v * kSide + y)];
        values[i] = s;
    }
    // A bit for each frequency above the median: half the bits are set, so that a
    // brighter or more contrasted copy, which scales every value alike, keeps its hash.
    std::array<double, kBits> sorted = values;
    std::nth_element(sorted.begin(), sorted.begin() + kBits / 2 - 1, sorted.end());
    const double median = sorted[kBits / 2 - 1];
    PictureHash hash = 0;
    for (int i = 0; i < kBits; ++i)
        if (values[std::size_t(i)] > median)
            hash |= PictureHash(1) << i;
    return hash;
}

bool IsPlainPicture(const GrayPicture& picture)
{
    if (picture.pixels.empty())
        return true;
    double sum = 0, squares = 0;
    for (const std::uint8_t value : picture.pixels) {
        sum += value;
        squares += double(value) * value;
    }
    const double count = double(picture.pixels.size());
    const double mean = sum / count;
    return squares / count - mean * mean < 1.0;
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
    case SimilarityStep::VeryHigh: return 96;
    case SimilarityStep::High: return 90;
    case SimilarityStep::Medium: return 87;
    case SimilarityStep::Low: return 81;
    }
    return 90;
}

} // namespace dedupix
