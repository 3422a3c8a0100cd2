// SPDX-License-Identifier: MIT
// The perceptual hash of generated pictures and their variants, the threshold's steps, and the
// grouping of hashes against trying all pairs.
#include "picture_hash.h"
#include "similar_groups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <map>
#include <random>

using namespace dedupix;

namespace {

// A photograph-like picture: a few soft blobs and waves of light, different for every seed.
GrayPicture scene(unsigned seed, int width = 640, int height = 480)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    struct Blob {
        double x, y, radius, weight;
    };
    std::vector<Blob> blobs(8);
    for (Blob& b : blobs)
        b = {unit(random), unit(random), 0.05 + 0.3 * unit(random), 160 * (unit(random) - 0.4)};
    const double waveX = 1 + 6 * unit(random), waveY = 1 + 6 * unit(random);
    const double phase = 6.28 * unit(random);
    GrayPicture p{width, height, std::vector<std::uint8_t>(std::size_t(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width, v = double(y) / height;
            double value =
                110 + 30 * std::sin(waveX * u * 6.28 + phase) * std::cos(waveY * v * 6.28);
            for (const Blob& b : blobs) {
                const double d2 = (u - b.x) * (u - b.x) + (v - b.y) * (v - b.y);
                value += b.weight * std::exp(-d2 / (b.radius * b.radius));
            }
            p.pixels[std::size_t(y) * width + x] = std::uint8_t(std::clamp(value, 0.0, 255.0));
        }
    return p;
}

std::uint8_t at(const GrayPicture& p, int x, int y)
{
    return p.pixels[std::size_t(y) * p.width + x];
}

GrayPicture resized(const GrayPicture& p, int width, int height)
{
    GrayPicture out{width, height, std::vector<std::uint8_t>(std::size_t(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) // bilinear, as picture programs scale
        {
            const double sx = (x + 0.5) * p.width / width - 0.5,
                         sy = (y + 0.5) * p.height / height - 0.5;
            const int x0 = std::clamp(int(sx), 0, p.width - 1),
                      y0 = std::clamp(int(sy), 0, p.height - 1);
            const int x1 = std::min(x0 + 1, p.width - 1), y1 = std::min(y0 + 1, p.height - 1);
            const double fx = std::clamp(sx - x0, 0.0, 1.0), fy = std::clamp(sy - y0, 0.0, 1.0);
            const double top = at(p, x0, y0) * (1 - fx) + at(p, x1, y0) * fx;
            const double bottom = at(p, x0, y1) * (1 - fx) + at(p, x1, y1) * fx;
            out.pixels[std::size_t(y) * width + x] =
                std::uint8_t(top * (1 - fy) + bottom * fy + 0.5);
        }
    return out;
}

GrayPicture mapped(GrayPicture p, const std::function<double(double)>& f)
{
    for (std::uint8_t& v : p.pixels)
        v = std::uint8_t(std::clamp(f(v), 0.0, 255.0));
    return p;
}

// The picture without a margin of `fraction` of its width and height, split over both sides.
GrayPicture cropped(const GrayPicture& p, double fraction)
{
    const int dx = int(p.width * fraction / 2), dy = int(p.height * fraction / 2);
    GrayPicture out{p.width - 2 * dx, p.height - 2 * dy, {}};
    for (int y = dy; y < p.height - dy; ++y)
        for (int x = dx; x < p.width - dx; ++x)
            out.pixels.push_back(at(p, x, y));
    return out;
}

// Block noise of +-amplitude, as a strong recompression leaves.
GrayPicture noisy(GrayPicture p, int amplitude, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-amplitude, amplitude);
    for (std::uint8_t& v : p.pixels)
        v = std::uint8_t(std::clamp(int(v) + noise(random), 0, 255));
    return p;
}

// The picture without a strip of `fraction` of its width on the right, or of its height at the
// top.
GrayPicture croppedOneSide(const GrayPicture& p, double fraction, bool top)
{
    const int dx = top ? 0 : int(p.width * fraction), dy = top ? int(p.height * fraction) : 0;
    GrayPicture out{p.width - dx, p.height - dy, {}};
    for (int y = dy; y < p.height; ++y)
        for (int x = 0; x < p.width - dx; ++x)
            out.pixels.push_back(at(p, x, y));
    return out;
}

// A caption: a dark band across the bottom, 8 % of the height, with light letters.
GrayPicture captioned(GrayPicture p)
{
    const int top = p.height * 92 / 100;
    for (int y = top; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const bool letter = x > p.width / 20 && x < p.width * 3 / 4 &&
                                y > top + (p.height - top) / 4 &&
                                y < p.height - (p.height - top) / 4 && (x / 3) % 4 != 0;
            p.pixels[std::size_t(y) * p.width + x] = letter ? 230 : 25;
        }
    return p;
}

// A small mark in the lower right corner (a tenth of the width, a twelfth of the height), white
// with dark letters, as a camera's date stamp or a watermark.
GrayPicture marked(GrayPicture p)
{
    const int left = p.width * 88 / 100, top = p.height * 90 / 100;
    for (int y = top; y < p.height * 98 / 100; ++y)
        for (int x = left; x < p.width * 98 / 100; ++x) {
            const bool letter = y > top + 3 && (x / 4) % 3 != 0;
            p.pixels[std::size_t(y) * p.width + x] = letter ? 20 : 245;
        }
    return p;
}

} // namespace

TEST(PictureHash, VariantsOfAPictureStayNearAndOtherPicturesFar)
{
    const int high = MaxDistanceFor(StepPercent(SimilarityStep::High));
    const int medium = MaxDistanceFor(StepPercent(SimilarityStep::Medium));
    const int low = MaxDistanceFor(StepPercent(SimilarityStep::Low));
    struct Variant {
        const char* what;
        std::function<GrayPicture(const GrayPicture&)> make;
        int within;
    };
    const Variant variants[] = {
        {"the same", [](const GrayPicture& p) { return p; }, 0},
        {"half the size",
         [](const GrayPicture& p) { return resized(p, p.width / 2, p.height / 2); }, high},
        {"an eighth of the size",
         [](const GrayPicture& p) { return resized(p, p.width / 8, p.height / 8); }, high},
        {"larger, other proportions",
         [](const GrayPicture& p) { return resized(p, p.width * 3 / 2, p.height * 5 / 4); }, high},
        {"15 % brighter",
         [](const GrayPicture& p) { return mapped(p, [](double v) { return v * 1.15; }); }, high},
        {"15 % darker",
         [](const GrayPicture& p) { return mapped(p, [](double v) { return v * 0.85; }); }, high},
        {"15 % less contrast",
         [](const GrayPicture& p) {
             return mapped(p, [](double v) { return 128 + (v - 128) * 0.85; });
         },
         high},
        {"recompressed (noise)", [](const GrayPicture& p) { return noisy(p, 12, 3); }, high},
        {"3 % cropped", [](const GrayPicture& p) { return cropped(p, 0.03); }, high},
        {"5 % cropped", [](const GrayPicture& p) { return cropped(p, 0.05); }, high},
        // A crop on one side moves the content as well as scaling it: on some generated scenes
        // it goes past "High" (3 % up to a distance of 8, 5 % up to 12); of the picture
        // bench's photos cut by 5 % on one side, 25 of 32 stay within.
        {"3 % off the right", [](const GrayPicture& p) { return croppedOneSide(p, 0.03, false); },
         medium},
        {"3 % off the top", [](const GrayPicture& p) { return croppedOneSide(p, 0.03, true); },
         medium},
        {"5 % off the right", [](const GrayPicture& p) { return croppedOneSide(p, 0.05, false); },
         low},
        {"5 % off the top", [](const GrayPicture& p) { return croppedOneSide(p, 0.05, true); },
         low},
        {"with a date stamp", [](const GrayPicture& p) { return marked(p); }, high},
        {"with a caption band", [](const GrayPicture& p) { return captioned(p); }, high},
    };
    std::vector<PictureHash> hashes;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        const GrayPicture original = scene(seed);
        hashes.push_back(PerceptualHash(original));
        // Half the bits are set, so distances are even, as the steps assume.
        EXPECT_EQ(std::popcount(hashes.back()), 32) << "seed " << seed;
        for (const Variant& v : variants)
            EXPECT_LE(HashDistance(hashes.back(), PerceptualHash(v.make(original))), v.within)
                << "seed " << seed << ": " << v.what;
    }
    for (std::size_t i = 0; i < hashes.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_GT(HashDistance(hashes[i], hashes[j]), low) << "scenes " << i << " and " << j;
}

TEST(PictureHash, PicturesOfNoSizeAndTinyOnesHashWithoutFault)
{
    EXPECT_EQ(PerceptualHash(GrayPicture{}), 0u);
    EXPECT_EQ(PerceptualHash(GrayPicture{10, 10, {}}), 0u); // fewer pixels than it says
    // Smaller than the grid the hash is made on: every cell still takes a pixel.
    const GrayPicture tiny = resized(scene(5), 7, 5);
    EXPECT_NE(PerceptualHash(tiny), 0u);
    EXPECT_EQ(PerceptualHash(tiny), PerceptualHash(tiny));
    EXPECT_LE(HashDistance(PerceptualHash(resized(scene(5), 40, 30)), PerceptualHash(scene(5))),
              MaxDistanceFor(StepPercent(SimilarityStep::High)));
}

TEST(PictureHash, OnlyPicturesOfOneFlatToneArePlain)
{
    const auto flat = [](int width, int height, std::uint8_t tone) {
        return GrayPicture{width, height,
                           std::vector<std::uint8_t>(std::size_t(width) * height, tone)};
    };
    struct Case {
        const char* name;
        GrayPicture picture;
        bool plain;
    };
    const Case cases[] = {
        {"white", flat(512, 384, 255), true},
        {"black", flat(512, 384, 0), true},
        {"a bar one pixel high", flat(512, 1, 226), true},
        {"no pixels", GrayPicture{}, true},
        {"grey with compression noise of a level", noisy(flat(512, 384, 128), 1, 3), true},
        {"grey with noise of three levels", noisy(flat(512, 384, 128), 3, 3), false},
        {"a photo", scene(1), false},
        {"a dark photo", mapped(scene(2), [](double v) { return v / 16; }), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPlainPicture(c.picture), c.plain) << c.name;
    // Every flat tone has the same hash: why plain pictures are never grouped.
    EXPECT_EQ(PerceptualHash(flat(64, 64, 0)), PerceptualHash(flat(64, 64, 255)));
}

TEST(PictureHash, TheStepsReadAsPercentAndBackAsDistances)
{
    const struct {
        SimilarityStep step;
        int percent, distance;
    } steps[] = {{SimilarityStep::VeryHigh, 96, 2},
                 {SimilarityStep::High, 90, 6},
                 {SimilarityStep::Medium, 87, 8},
                 {SimilarityStep::Low, 81, 12}};
    for (const auto& s : steps) {
        EXPECT_EQ(StepPercent(s.step), s.percent);
        EXPECT_EQ(MaxDistanceFor(s.percent), s.distance);
        // The largest distance allowed still reads as at least the step; one more does not.
        EXPECT_GE(SimilarityPercent(s.distance), s.percent);
        EXPECT_LT(SimilarityPercent(s.distance + 1), s.percent);
    }
    EXPECT_EQ(SimilarityPercent(0), 100);
    EXPECT_EQ(SimilarityPercent(64), 0);
    EXPECT_EQ(MaxDistanceFor(100), 0);
    EXPECT_EQ(MaxDistanceFor(0), 64);
}

namespace {

// The groups by trying every pair, numbered as GroupSimilar numbers them.
std::vector<std::int32_t> groupsByAllPairs(const std::vector<PictureHash>& hashes, int maxDistance)
{
    const std::size_t n = hashes.size();
    std::vector<std::size_t> root(n);
    for (std::size_t i = 0; i < n; ++i)
        root[i] = i;
    std::function<std::size_t(std::size_t)> find = [&](std::size_t x) {
        return root[x] == x ? x : root[x] = find(root[x]);
    };
    std::vector<bool> joined(n, false);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (HashDistance(hashes[i], hashes[j]) <= maxDistance) {
                root[std::max(find(i), find(j))] = std::min(find(i), find(j));
                joined[i] = joined[j] = true;
            }
    std::map<std::size_t, std::int32_t> numbers;
    std::vector<std::int32_t> groups(n, -1);
    for (std::size_t i = 0; i < n; ++i)
        if (joined[i])
            groups[i] = numbers.try_emplace(find(i), std::int32_t(numbers.size())).first->second;
    return groups;
}

} // namespace

TEST(SimilarGroups, ChainsAndClustersAsTryingEveryPairFindsThem)
{
    // A chain: a ~ b ~ c with a and c too far apart are still one group.
    const PictureHash a = 0, b = 0x3F, c = 0xFFF;
    EXPECT_EQ(GroupSimilar({a, 0xFFFF0000FFFF0000, b, c}, 6),
              (std::vector<std::int32_t>{0, -1, 0, 0}));
    EXPECT_EQ(GroupSimilar({a, b, c}, 5), (std::vector<std::int32_t>{-1, -1, -1}));
    EXPECT_EQ(GroupSimilar({}, 6), std::vector<std::int32_t>{});
    EXPECT_EQ(GroupSimilar({7, 7}, 0), (std::vector<std::int32_t>{0, 0}));

    // Random clusters among random hashes, at every threshold.
    std::mt19937_64 random(42);
    std::vector<PictureHash> hashes;
    for (int cluster = 0; cluster < 150; ++cluster) {
        const PictureHash centre = random();
        hashes.push_back(centre);
        for (int k = 0; k < 4; ++k) {
            PictureHash near = centre;
            for (int flips = int(random() % 12); flips > 0; --flips)
                near ^= PictureHash(1) << (random() % 64);
            hashes.push_back(near);
        }
    }
    for (int k = 0; k < 1500; ++k)
        hashes.push_back(random());
    std::shuffle(hashes.begin(), hashes.end(), random);
    for (int maxDistance : {0, 1, 2, 4, 6, 10, 14, 20})
        EXPECT_EQ(GroupSimilar(hashes, maxDistance), groupsByAllPairs(hashes, maxDistance))
            << "within " << maxDistance;
}
