// SPDX-License-Identifier: MIT
// Hashes kept by table index, dense or sparse: the same answers either way.
#include "indexed_hashes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>

using namespace dedupix;

TEST(IndexedHashes, DenseAndSparseFindWhatWasAddedInAnyOrder)
{
    using Whole = std::array<std::uint64_t, 2>;
    constexpr std::size_t kFiles = 1000;
    struct Case {
        const char* name;
        std::size_t expected; // what decides the form
        std::size_t step;     // every step-th file gets a hash
    };
    for (const Case& c : {Case{"dense", kFiles, 1}, Case{"sparse", 10, 97},
                          Case{"sparse, more than expected", 0, 3}}) {
        SCOPED_TRACE(c.name);
        IndexedHashes<Whole> hashes(kFiles, c.expected);
        EXPECT_TRUE(hashes.empty());
        std::map<std::int64_t, Whole> added;
        // From the end backwards, as threads may add them in any order.
        for (std::size_t k = kFiles; k-- > 0;) {
            if (k % c.step == 0) {
                const Whole hash{0x0123456789abcdefull * (k + 1), ~std::uint64_t(k)};
                hashes.add(std::int64_t(k), hash);
                added[std::int64_t(k)] = hash;
            }
        }
        hashes.sort();
        EXPECT_FALSE(hashes.empty());
        std::vector<bool> which(kFiles, false);
        hashes.mark(which);
        for (std::int64_t k = 0; k < std::int64_t(kFiles); ++k) {
            const auto found = hashes.find(k);
            const auto it = added.find(k);
            ASSERT_EQ(found.has_value(), it != added.end()) << k;
            EXPECT_EQ(which[std::size_t(k)], it != added.end()) << k;
            if (found) {
                EXPECT_EQ(*found, it->second) << k;
            }
        }
        EXPECT_FALSE(hashes.find(std::int64_t(kFiles) + 5));
    }
}
