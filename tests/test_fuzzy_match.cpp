// SPDX-License-Identifier: MIT
// The simple fuzzy match: samples at positions s, 2s, ... of two blocks.
#include "fuzzy_match.h"

#include <gtest/gtest.h>

#include <vector>

using namespace dedupix;

namespace {

std::vector<unsigned char> block(std::size_t length, unsigned char fill = 7)
{
    return std::vector<unsigned char>(length, fill);
}

} // namespace

TEST(FuzzyMatch, SharesOfEqualSamples)
{
    auto a = block(50000), b = block(50000);
    EXPECT_FLOAT_EQ(FuzzyMatch(a.data(), b.data(), a.size()), 1.0f);

    for (std::size_t k = 0; k < 499; ++k) // the first s - 1 bytes are never examined
        b[k] = 9;
    EXPECT_FLOAT_EQ(FuzzyMatch(a.data(), b.data(), a.size()), 1.0f);

    b = block(50000);
    for (int piece = 0; piece < 10; ++piece) // pieces start at index 500 * i - 1
        b[std::size_t(500 * (piece + 1) - 1)] = 9;
    EXPECT_FALSE(FuzzyMatch(a.data(), b.data(), a.size()) > 0.9f);
    b[499] = 7;
    EXPECT_TRUE(FuzzyMatch(a.data(), b.data(), a.size()) > 0.9f);
    EXPECT_FLOAT_EQ(FuzzyMatch(a.data(), b.data(), a.size()), 0.91f);

    b = block(50000);
    b[49999] = 9; // the hundredth piece is the last byte alone
    EXPECT_FLOAT_EQ(FuzzyMatch(a.data(), b.data(), a.size()), 0.99f);
}

TEST(FuzzyMatch, ShortAndOddLengths)
{
    auto a = block(50), b = block(50);
    for (int k = 0; k < 5; ++k)
        b[std::size_t(k)] = 9;
    EXPECT_FLOAT_EQ(FuzzyMatch(a.data(), b.data(), 50), 0.9f); // byte by byte

    // 150 bytes: s = 2, the pieces from the 76th on lie past the end and count as equal.
    auto c = block(150, 1), d = block(150, 2);
    EXPECT_FLOAT_EQ(FuzzyMatch(c.data(), d.data(), 150), 0.25f);

    // 149 bytes: s = 1, only the first 100 bytes are examined.
    auto e = block(149), f = block(149);
    for (std::size_t k = 100; k < 149; ++k)
        f[k] = 9;
    EXPECT_FLOAT_EQ(FuzzyMatch(e.data(), f.data(), 149), 1.0f);
}
