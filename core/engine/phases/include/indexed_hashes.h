// SPDX-License-Identifier: MIT
#pragma once
// Hashes of some of the table's files, found by table index, in the least memory whether few
// files have one or nearly all.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace dedupix {

// Dense when most files are expected to have one: an array by table index, which carries no
// index. Sparse otherwise: entries of index and hash, sorted by index. An array by index for a
// few hashes spread over a table of a million files would have nearly every page of it touched.
template <typename Hash> class IndexedHashes {
    static_assert(std::is_trivially_copyable_v<Hash> && sizeof(Hash) % 4 == 0);

public:
    IndexedHashes() = default;
    // For a table of `files`, of which about `expected` will have a hash.
    IndexedHashes(std::size_t files, std::size_t expected)
        : m_dense(expected > 0 && expected >= files / 2)
    {
        if (m_dense) {
            m_hashes = std::make_unique_for_overwrite<Hash[]>(files);
            m_has.assign(files, false);
        }
    }

    // In any order; a sparse list wants sort() before it is searched.
    void add(std::int64_t index, const Hash& hash)
    {
        ++m_count;
        if (m_dense) {
            m_hashes[std::size_t(index)] = hash;
            m_has[std::size_t(index)] = true;
            return;
        }
        Entry entry{std::uint32_t(index), {}};
        std::memcpy(entry.words.data(), &hash, sizeof hash);
        m_entries.push_back(entry);
    }
    // Room for `count` sparse entries, so that the list is not copied as it grows.
    void reserve(std::size_t count)
    {
        if (!m_dense)
            m_entries.reserve(count);
    }
    void sort()
    {
        std::sort(m_entries.begin(), m_entries.end(),
                  [](const Entry& a, const Entry& b) { return a.index < b.index; });
    }
    bool empty() const { return m_count == 0; }
    std::optional<Hash> find(std::int64_t index) const
    {
        if (m_dense) {
            if (std::size_t(index) >= m_has.size() || !m_has[std::size_t(index)])
                return std::nullopt;
            return m_hashes[std::size_t(index)];
        }
        const auto at = std::lower_bound(
            m_entries.begin(), m_entries.end(), std::uint32_t(index),
            [](const Entry& entry, std::uint32_t wanted) { return entry.index < wanted; });
        if (at == m_entries.end() || at->index != std::uint32_t(index))
            return std::nullopt;
        Hash hash;
        std::memcpy(&hash, at->words.data(), sizeof hash);
        return hash;
    }
    // Marks in `which` (one flag a file of the table) the files that have one.
    void mark(std::vector<bool>& which) const
    {
        if (m_dense) {
            for (std::size_t k = 0; k < m_has.size(); ++k)
                if (m_has[k])
                    which[k] = true;
            return;
        }
        for (const Entry& entry : m_entries)
            which[entry.index] = true;
    }

private:
    // Words of four bytes, so that an entry needs no padding: 12 bytes for a 64-bit hash, 20
    // for a 128-bit one.
    struct Entry {
        std::uint32_t index; // the table's indexes fit in 32 bits, as its groups do
        std::array<std::uint32_t, sizeof(Hash) / 4> words;
    };
    bool m_dense = false;
    std::size_t m_count = 0;
    std::unique_ptr<Hash[]> m_hashes;
    std::vector<bool> m_has;
    std::vector<Entry> m_entries;
};

} // namespace dedupix
