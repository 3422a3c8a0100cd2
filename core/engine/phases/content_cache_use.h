// SPDX-License-Identifier: MIT
#pragma once
// One search's use of the content cache: what it knows of the table's files, looked up at once,
// and what the search learns, kept to be stored when the phase ends. Only files whose file
// system has a stable identity (a non-zero f_fsid) take part.
#include "content_cache.h"
#include "search_context.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace dedupix {

class ContentCacheUse {
public:
    // The cache the control names, or null: none named, or none that can be opened (the
    // search goes on without it, and the events are told why).
    static std::unique_ptr<ContentCacheUse> open(SearchContext& ctx);
    ~ContentCacheUse();

    // Looks up these files (table indexes), in one pass.
    void lookUp(const std::vector<std::int64_t>& indexes);
    // What the cache knew of a file looked up; null for a miss.
    const CacheEntry* known(std::int64_t index) const;

    // What the search learnt of a file; safe on any thread.
    void learnHead(std::int64_t index, std::uint64_t hash);
    void learnTail(std::int64_t index, std::uint64_t hash);
    void learnPicture(std::int64_t index, const CachedPicture& picture);
    // Stores what was learnt.
    void save();

private:
    ContentCacheUse(SearchContext& ctx, std::unique_ptr<ContentCache> cache);
    std::optional<CacheKey> keyOf(std::int64_t index);
    void learn(std::int64_t index, const CacheEntry& entry);

    SearchContext& m_ctx;
    std::unique_ptr<ContentCache> m_cache;
    std::unordered_map<std::uint64_t, std::uint64_t> m_fileSystemOfDevice; // 0: not cached
    std::unordered_map<std::int64_t, CacheEntry> m_known;
    std::mutex m_learntLock;
    std::unordered_map<std::int64_t, CacheEntry> m_learnt;
};

} // namespace dedupix
