// SPDX-License-Identifier: MIT
#pragma once
// What earlier searches learnt of files' contents, kept in an SQLite database so that a later
// search of the same files need not read them again: per file system and inode, the file's size,
// modification and change times (the keys an entry must match, all five) and the hashes of its
// head, its tail, its whole content and its picture. An entry whose keys do not all match the
// file as it is now is never used: a file rewritten, replaced (a new inode, or the same inode
// reused after a delete), touched or on another file system misses.
//
// The database is in WAL mode, so that two searches may read and write it at once; it is bounded
// (the entries used longest ago go first), each entry carries a check of its own so that a
// damaged one is ignored rather than believed, and a database that cannot be read is moved aside
// and started afresh.
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct sqlite3;

namespace dedupix {

// The five keys of a file: its file system (f_fsid), inode, size and times in nanoseconds.
struct CacheKey {
    std::uint64_t fileSystem = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    friend bool operator==(const CacheKey&, const CacheKey&) = default;
};

struct CachedPicture {
    std::uint64_t hash = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const CachedPicture&, const CachedPicture&) = default;
};

// What is known of one file; any part may be missing.
struct CacheEntry {
    std::optional<std::uint64_t> head;                 // XXH3-64 of the first chunk
    std::optional<std::uint64_t> tail;                 // XXH3-64 of the last 4 KiB
    std::optional<std::array<std::uint64_t, 2>> whole; // XXH3-128 of every byte
    std::optional<CachedPicture> picture;
    bool empty() const { return !head && !tail && !whole && !picture; }
    // Fills what this entry lacks from `other`.
    void fillFrom(const CacheEntry& other);
    friend bool operator==(const CacheEntry&, const CacheEntry&) = default;
};

// What opening the cache met that the user should hear of.
struct CacheNotice {
    enum class Kind {
        Rebuilt,     // it was damaged: moved aside (to `aside`) and started afresh
        Emptied,     // an older layout (or someone else's tables): started afresh
        Unavailable, // none could be had: `detail` says why; the search goes on without it
    };
    Kind kind = Kind::Unavailable;
    QString path;
    QString aside;
    QString detail;
};

class ContentCache {
public:
    // Where the cache lives: $XDG_CACHE_HOME/dedupix/content-cache.sqlite (~/.cache when unset).
    static QString defaultPath();
    // Entries beyond this many go, the ones used longest ago first (about 100 bytes each).
    static constexpr std::int64_t kDefaultMaxEntries = 5'000'000;

    // Opens the cache at `path`, making it and its folder where missing. A file that is no
    // database of this program, or a damaged one, is moved aside (to `path`.damaged) and a new
    // one started; a cache of an older layout is emptied; `notice` then says so. Null, with an
    // Unavailable notice, when no cache can be had (the folder cannot be written, a newer
    // version's cache).
    static std::unique_ptr<ContentCache> open(const QString& path,
                                              std::optional<CacheNotice>& notice,
                                              std::int64_t maxEntries = kDefaultMaxEntries);
    // Removes the cache at `path` and its WAL files; false, with the reason, when it cannot.
    static bool clear(const QString& path, QString* error);

    ~ContentCache();
    ContentCache(const ContentCache&) = delete;
    ContentCache& operator=(const ContentCache&) = delete;

    // Calls `found(k, entry)` for each k below `count` whose key (`keyOf(k)`; none: not asked)
    // has an entry with all five keys matching, in one read transaction, without holding the
    // keys or the entries. Marks them used, asking `keyOf` again for those not marked lately.
    void findEach(std::size_t count,
                  const std::function<std::optional<CacheKey>(std::size_t)>& keyOf,
                  const std::function<void(std::size_t, const CacheEntry&)>& found);
    // The entries of these keys, in the keys' order (nothing for a miss): findEach for a few.
    std::vector<std::optional<CacheEntry>> find(const std::vector<CacheKey>& keys);
    // Keeps what was learnt of these files, merged into what the cache knew of the same keys;
    // an entry of other keys for the same file is replaced. One transaction.
    void store(const std::vector<std::pair<CacheKey, CacheEntry>>& entries);
    // The same where `merge[k]` says whether entry k may have something to merge with: false
    // when the caller knows the cache holds nothing under its keys (it looked them up and
    // stored nothing of them since), which spares reading the old entry.
    void store(const std::vector<std::pair<CacheKey, CacheEntry>>& entries,
               const std::vector<bool>& merge);
    // How many entries the cache holds.
    std::int64_t entryCount();
    // Whether it holds an entry of a file of the file system with this f_fsid.
    bool holdsFilesOf(std::uint64_t fileSystem);
    // A problem met after opening (a write that failed, a damaged page read): empty when none.
    QString lastProblem() const;

private:
    ContentCache(sqlite3* db, std::int64_t maxEntries);
    // Lets the entries used longest ago go while there are more than the bound.
    void trim(std::int64_t written);
    std::int64_t countEntries();

    // The connection is opened without SQLite's own locking, which would take a lock for every
    // column read; one call at a time holds this instead.
    mutable std::mutex m_lock;
    sqlite3* m_db;
    std::int64_t m_maxEntries;
    std::int64_t m_entriesAtMost = -1; // an upper bound of the entries; -1 before the first count
    QString m_problem;
};

} // namespace dedupix
