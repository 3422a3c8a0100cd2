// SPDX-License-Identifier: MIT
#include "similar_groups.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace dedupix {

namespace {

constexpr int kBits = 64;
// Pieces of at most 16 bits: their offset tables (256 KiB) stay in the processor's cache, where
// the many lookups of a search near a value are cheap.
constexpr int kMaxPieceBits = 16;

class DisjointSets {
public:
    explicit DisjointSets(std::size_t n) : m_parent(n)
    {
        std::iota(m_parent.begin(), m_parent.end(), 0u);
    }
    std::uint32_t find(std::uint32_t x)
    {
        while (m_parent[x] != x) {
            m_parent[x] = m_parent[m_parent[x]];
            x = m_parent[x];
        }
        return x;
    }
    void join(std::uint32_t a, std::uint32_t b)
    {
        a = find(a);
        b = find(b);
        if (a != b)
            m_parent[std::max(a, b)] = std::min(a, b);
    }

private:
    std::vector<std::uint32_t> m_parent;
};

double binomial(int n, int k)
{
    double r = 1;
    for (int i = 1; i <= k; ++i)
        r = r * (n - k + i) / i;
    return r;
}

// The number of pieces that makes the search cheapest. With pieces of b bits searched within
// r / pieces bits, every pair of values that close is swept once: sum of C(b, k) masks, each
// pairing about (n / 2^b)^2 hashes in each of 2^b buckets.
int cheapestPieces(std::size_t n, int maxDistance)
{
    int best = (kBits + kMaxPieceBits - 1) / kMaxPieceBits;
    double bestCost = -1;
    for (int pieces = best; pieces <= maxDistance + 1 && pieces <= 16; ++pieces) {
        const int bits = kBits / pieces;
        const int radius = maxDistance / pieces;
        double masks = 0;
        for (int k = 0; k <= radius; ++k)
            masks += binomial(bits, k);
        const double buckets = std::ldexp(1.0, bits);
        const double perBucket = double(n) / buckets;
        const double cost = pieces * masks * buckets * (1.0 + perBucket * perBucket);
        if (bestCost < 0 || cost < bestCost) {
            bestCost = cost;
            best = pieces;
        }
    }
    return best;
}

// Every value of `bits` bits with at most `radius` bits set, 0 first.
std::vector<std::uint32_t> masksUpTo(int bits, int radius)
{
    std::vector<std::uint32_t> masks{0};
    for (std::size_t from = 0; radius-- > 0;) {
        const std::size_t end = masks.size();
        for (std::size_t m = from; m < end; ++m)
            for (int bit = 0; bit < bits; ++bit) {
                const std::uint32_t flag = std::uint32_t(1) << bit;
                // Each mask once: bits are added above the highest one set.
                if (masks[m] >= flag)
                    continue;
                masks.push_back(masks[m] | flag);
            }
        from = end;
    }
    return masks;
}

// The hashes sorted by one piece (bits [shift, shift + bits)), and for every value of the piece
// where its hashes begin and end (offsets[value] to offsets[value + 1]).
struct PieceIndex {
    std::vector<std::uint32_t> offsets;
    std::vector<PictureHash> sorted;     // the hashes in the piece's order
    std::vector<std::uint32_t> position; // where each came from
};

void buildPiece(const std::vector<PictureHash>& hashes, int shift, int bits, PieceIndex& piece)
{
    const auto valueOf = [shift, bits](PictureHash hash) {
        return std::uint32_t((hash >> shift) & ((PictureHash(1) << bits) - 1));
    };
    piece.offsets.assign((std::size_t(1) << bits) + 1, 0);
    for (PictureHash hash : hashes)
        ++piece.offsets[valueOf(hash) + 1];
    std::partial_sum(piece.offsets.begin(), piece.offsets.end(), piece.offsets.begin());
    std::vector<std::uint32_t> next(piece.offsets.begin(), piece.offsets.end() - 1);
    piece.sorted.resize(hashes.size());
    piece.position.resize(hashes.size());
    for (std::uint32_t i = 0; i < hashes.size(); ++i) {
        const std::uint32_t at = next[valueOf(hashes[i])]++;
        piece.sorted[at] = hashes[i];
        piece.position[at] = i;
    }
}

} // namespace

std::vector<std::int32_t> GroupSimilar(const std::vector<PictureHash>& hashes, int maxDistance)
{
    std::vector<std::int32_t> groups(hashes.size(), -1);
    if (hashes.size() < 2 || maxDistance < 0)
        return groups;
    maxDistance = std::min(maxDistance, kBits);
    // Equal hashes are one value: their group is settled without comparing them in pairs.
    std::vector<PictureHash> distinct(hashes);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    const std::size_t n = distinct.size();
    DisjointSets sets(n);
    std::vector<bool> joined(n, false);
    const auto compare = [&](const PieceIndex& piece, std::uint32_t a, std::uint32_t b) {
        if (HashDistance(piece.sorted[a], piece.sorted[b]) > maxDistance)
            return;
        sets.join(piece.position[a], piece.position[b]);
        joined[piece.position[a]] = joined[piece.position[b]] = true;
    };
    const int pieces = cheapestPieces(n, maxDistance);
    const int radius = maxDistance / pieces;
    PieceIndex piece;
    for (int p = 0, shift = 0; p < pieces; ++p) {
        const int bits = (kBits - shift) / (pieces - p); // the rest, shared as evenly as can be
        buildPiece(distinct, shift, bits, piece);
        shift += bits;
        // Two hashes within maxDistance differ in at most `radius` bits of some piece: every
        // pair of buckets whose values differ by such a mask is swept, each pair once, reading
        // both buckets front to back.
        const std::uint32_t values = std::uint32_t(1) << bits;
        for (const std::uint32_t mask : masksUpTo(bits, radius)) {
            for (std::uint32_t v = 0; v < values; ++v) {
                const std::uint32_t w = v ^ mask;
                if (w < v)
                    continue;
                for (std::uint32_t a = piece.offsets[v]; a < piece.offsets[v + 1]; ++a) {
                    const std::uint32_t from = mask == 0 ? a + 1 : piece.offsets[w];
                    for (std::uint32_t b = from; b < piece.offsets[w + 1]; ++b)
                        compare(piece, a, b);
                }
            }
        }
    }
    std::vector<std::int32_t> numberOfRoot(n, -1);
    std::int32_t next = 0;
    // Numbered in the order of each group's first hash as given.
    for (std::size_t i = 0; i < hashes.size(); ++i) {
        const std::size_t d = std::size_t(
            std::lower_bound(distinct.begin(), distinct.end(), hashes[i]) - distinct.begin());
        groups[i] = std::int32_t(d); // for now: the distinct value
    }
    std::vector<std::uint32_t> copies(n, 0);
    for (std::int32_t d : groups)
        ++copies[std::size_t(d)];
    for (std::size_t i = 0; i < hashes.size(); ++i) {
        const std::size_t d = std::size_t(groups[i]);
        if (!joined[d] && copies[d] < 2) {
            groups[i] = -1;
            continue;
        }
        std::int32_t& number = numberOfRoot[sets.find(std::uint32_t(d))];
        if (number < 0)
            number = next++;
        groups[i] = number;
    }
    return groups;
}

} // namespace dedupix
