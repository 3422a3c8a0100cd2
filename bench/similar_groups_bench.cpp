// SPDX-License-Identifier: MIT
// Grouping time for many picture hashes at each step of the similarity threshold: 1,000,000
// synthetic hashes by default (a tenth of them in clusters of five near copies, the rest
// unrelated). Usage: similar_groups_bench [COUNT]
#include "similar_groups.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

using namespace dedupix;

// Builds one set of hashes from a fixed seed, so that runs with the same count work on the same
// data, then groups it once per similarity step and prints a Markdown table row for each. Only the
// GroupSimilar call lies between the two clock readings.
int main(int argc, char** argv)
{
    const std::size_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
    std::mt19937_64 random(1);
    std::vector<PictureHash> hashes;
    hashes.reserve(count);
    while (hashes.size() < count) {
        const PictureHash centre = random();
        hashes.push_back(centre);
        // One centre in 50 on average goes on to get four copies: 50 centres make about 54 hashes,
        // 5 of them in a cluster.
        if (random() % 50 != 0)
            continue;
        for (int k = 0; k < 4 && hashes.size() < count; ++k) {
            PictureHash near = centre;
            // Up to seven flips, and a bit drawn twice flips back, so a copy differs from its
            // centre in at most 7 bits and from another copy in at most 14.
            for (int flips = int(random() % 8); flips > 0; --flips)
                near ^= PictureHash(1) << (random() % 64);
            hashes.push_back(near);
        }
    }
    std::printf("| step | max distance | seconds | hashes in groups |\n|---|---:|---:|---:|\n");
    const std::pair<const char*, SimilarityStep> steps[] = {{"Very high", SimilarityStep::VeryHigh},
                                                            {"High", SimilarityStep::High},
                                                            {"Medium", SimilarityStep::Medium},
                                                            {"Low", SimilarityStep::Low}};
    for (const auto& [name, step] : steps) {
        const int maxDistance = MaxDistanceFor(StepPercent(step));
        const auto start = std::chrono::steady_clock::now();
        const std::vector<std::int32_t> groups = GroupSimilar(hashes, maxDistance);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::size_t grouped = 0;
        // A negative number marks a hash that is in no group.
        for (std::int32_t g : groups)
            grouped += g >= 0;
        std::printf("| %s | %d | %.2f | %zu |\n", name, maxDistance, seconds, grouped);
        std::fflush(stdout);
    }
}
