// SPDX-License-Identifier: MIT
#pragma once
// One search's use of the content cache: what it knows of the table's files, looked up in one
// pass, and what the search learns, stored in batches as it goes. Only files whose file system
// has a stable identity (a non-zero f_fsid) take part.
#include "content_cache.h"
#include "indexed_hashes.h"
#include "search_context.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dedupix {

class ContentCacheUse {
public:
    // The cache the control names, or null: none named, or none that can be opened (the
    // search goes on without it, and the events are told why).
    static std::unique_ptr<ContentCacheUse> open(SearchContext& ctx);
    ~ContentCacheUse();

    // Calls `found(index, entry)` for each file the cache knows unchanged of those `which` flags
    // (a flag a table file), in the cache's order (not theirs), without holding what it finds;
    // on the search's thread, while no file is read. A cache that holds nothing of their file
    // systems is not read at all.
    void lookUp(const std::vector<bool>& which,
                const std::function<void(std::int64_t, const CacheEntry&)>& found);

    // What the search learnt of a file; safe on any thread. Stored in batches, so that a search
    // of millions of files holds few of them at a time.
    void learnHead(std::int64_t index, std::uint64_t hash);
    // The heads of these files (table indexes; `heads` by table index), learnt in the order of
    // the cache's keys, so that each batch fills pages side by side.
    void learnHeads(TableIndexes indexes, const std::vector<std::uint64_t>& heads);
    void learnTail(std::int64_t index, std::uint64_t hash);
    // A file of a group that learnt no hash of its own is stored with its anchor's, which its
    // bytes are equal to.
    void learnWhole(std::int64_t index, const std::array<std::uint64_t, 2>& hash);
    // About how many files learnWhole will be told of, so that they are kept in the least
    // memory.
    void expectWholes(std::size_t count);
    void learnPicture(std::int64_t index, const CachedPicture& picture);
    // The heads (`heads` by table index) of the files `keep` names are kept back until the
    // search learns more of their files, so that a file compared through is written once, with
    // everything, rather than written and then read and written again. What is still kept back
    // is stored by save().
    void deferHeads(const std::vector<bool>& keep, const std::vector<std::uint64_t>& heads);
    // Starts writing what was learnt so far, while the search goes on.
    void flush();
    // Stores what is left of what was learnt. The writes go on on a thread of their own, which
    // the destructor waits for.
    void save();

private:
    // Entries a write takes, about 130 bytes each: up to four batches are held at once (one
    // filling, two queued, one being written).
    static constexpr std::size_t kBatch = 4096;

    ContentCacheUse(SearchContext& ctx, std::unique_ptr<ContentCache> cache);
    // The f_fsid of the record's file system; 0: none, not cached. Asked once per device.
    std::uint64_t fileSystemOf(const FileRecord& r);
    std::optional<CacheKey> keyOf(std::int64_t index);
    static std::optional<CacheKey> keyOf(const FileRecord& r, std::uint64_t fileSystem);
    void learn(std::int64_t index, const CacheEntry& entry);
    void storeLearnt(); // with m_learntLock held
    // Sorts table indexes by the cache's keys (file system, inode).
    void sortInKeyOrder(TableIndexes& indexes) const;
    // Hands a batch to the writing thread (started on the first), once it has room.
    void write(std::vector<std::pair<CacheKey, CacheEntry>> entries, std::vector<bool> merge);
    void writeQueued();

    SearchContext& m_ctx;
    std::unique_ptr<ContentCache> m_cache;
    std::mutex m_keyLock;
    std::unordered_map<std::uint64_t, std::uint64_t> m_fileSystemOfDevice; // 0: not cached
    std::mutex m_learntLock;
    std::vector<std::pair<std::int64_t, CacheEntry>> m_learnt;
    IndexedHashes<std::uint64_t> m_keptHeads;
    std::vector<bool> m_headKept; // kept back and not stored yet
    IndexedHashes<std::array<std::uint64_t, 2>> m_wholes;
    struct Batch {
        std::vector<std::pair<CacheKey, CacheEntry>> entries;
        std::vector<bool> merge;
    };
    std::mutex m_queueLock;
    std::condition_variable m_queueChanged;
    std::vector<Batch> m_queue; // at most kQueued, so that what waits stays small
    static constexpr std::size_t kQueued = 2;
    bool m_closing = false;
    std::thread m_writer;
    // Per table index: whether the cache may hold something under the file's keys (it was
    // found, or something of it was stored by this search): only then is a write merged.
    std::vector<bool> m_mayHold;
};

} // namespace dedupix
