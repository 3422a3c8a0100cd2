// SPDX-License-Identifier: MIT
#include "content_cache_use.h"

#include <QFile>

#include <sys/statfs.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <tuple>

namespace dedupix {

std::unique_ptr<ContentCacheUse> ContentCacheUse::open(SearchContext& ctx)
{
    // A test's hash that makes chunks collide is no hash to keep.
    if (ctx.control.cachePath.isEmpty() || ctx.table.chunkHash)
        return nullptr;
    std::optional<CacheNotice> notice;
    std::unique_ptr<ContentCache> cache = ContentCache::open(ctx.control.cachePath, notice);
    if (notice)
        ctx.events.cacheNotice(*notice);
    if (!cache)
        return nullptr;
    return std::unique_ptr<ContentCacheUse>(new ContentCacheUse(ctx, std::move(cache)));
}

ContentCacheUse::ContentCacheUse(SearchContext& ctx, std::unique_ptr<ContentCache> cache)
    : m_ctx(ctx), m_cache(std::move(cache)), m_headKept(ctx.table.size(), false),
      m_mayHold(ctx.table.size(), false)
{
}

ContentCacheUse::~ContentCacheUse()
{
    {
        const std::lock_guard lock(m_queueLock);
        m_closing = true;
    }
    m_queueChanged.notify_all();
    if (m_writer.joinable())
        m_writer.join();
}

void ContentCacheUse::write(std::vector<std::pair<CacheKey, CacheEntry>> entries,
                            std::vector<bool> merge)
{
    if (entries.empty())
        return;
    std::unique_lock lock(m_queueLock);
    if (!m_writer.joinable())
        m_writer = std::thread([this] { writeQueued(); });
    m_queueChanged.wait(lock, [this] { return m_queue.size() < kQueued; });
    m_queue.push_back(Batch{std::move(entries), std::move(merge)});
    lock.unlock();
    m_queueChanged.notify_all();
}

void ContentCacheUse::writeQueued()
{
    std::unique_lock lock(m_queueLock);
    for (;;) {
        m_queueChanged.wait(lock, [this] { return !m_queue.empty() || m_closing; });
        if (m_queue.empty())
            return;
        Batch batch = std::move(m_queue.front());
        m_queue.erase(m_queue.begin());
        lock.unlock();
        m_queueChanged.notify_all();
        m_cache->store(batch.entries, batch.merge);
        lock.lock();
    }
}

std::uint64_t ContentCacheUse::fileSystemOf(const FileRecord& r)
{
    const std::lock_guard lock(m_keyLock);
    auto [at, fresh] = m_fileSystemOfDevice.try_emplace(m_ctx.table.deviceOf(r), 0);
    if (fresh) {
        // The file system's own identity, which stays when it is mounted elsewhere or its
        // device number changes; file systems without one (f_fsid 0) are not cached.
        struct statfs info {};
        if (::statfs(r.Path().toByteArray().constData(), &info) == 0) {
            std::uint64_t id = 0;
            static_assert(sizeof info.f_fsid == sizeof id);
            std::memcpy(&id, &info.f_fsid, sizeof id);
            at->second = id;
        }
    }
    return at->second;
}

std::optional<CacheKey> ContentCacheUse::keyOf(std::int64_t index)
{
    const FileRecord& r = m_ctx.table[std::size_t(index)];
    return keyOf(r, fileSystemOf(r));
}

std::optional<CacheKey> ContentCacheUse::keyOf(const FileRecord& r, std::uint64_t fileSystem)
{
    if (fileSystem == 0)
        return std::nullopt;
    return CacheKey{fileSystem, r.inode, r.Size, r.modifiedNs, r.changedNs};
}

void ContentCacheUse::lookUp(const std::vector<bool>& which,
                             const std::function<void(std::int64_t, const CacheEntry&)>& found)
{
    // In the order of the cache's keys, so that its table is read through once rather than
    // searched for each file. The order is sorted from a packed copy: comparing through the
    // table's records would jump about in memory a million times.
    struct Place {
        std::uint32_t device; // the device's rank among the files'
        std::uint32_t index;  // into the table, whose indexes fit in 32 bits as its groups do
        std::int64_t inode;   // as the cache orders inodes, signed
    };
    const auto& rec = m_ctx.table.records;
    // The devices, each with a file on it, and their file systems.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> devices;
    std::uint64_t highestInode = 0;
    std::size_t count = 0;
    for (std::size_t k = 0; k < which.size(); ++k) {
        if (!which[k])
            continue;
        ++count;
        const FileRecord& r = rec[k];
        const std::uint64_t device = m_ctx.table.deviceOf(r);
        if (devices.empty() || devices.back().first != device)
            devices.emplace_back(device, std::uint32_t(k));
        highestInode = std::max(highestInode, r.inode);
    }
    std::sort(devices.begin(), devices.end());
    devices.erase(std::unique(devices.begin(), devices.end(),
                              [](const auto& a, const auto& b) { return a.first == b.first; }),
                  devices.end());
    std::vector<std::uint64_t> fileSystems; // of each device
    bool anyKnown = false;
    for (const auto& [device, index] : devices) {
        fileSystems.push_back(fileSystemOf(rec[index]));
        anyKnown =
            anyKnown || (fileSystems.back() != 0 && m_cache->holdsFilesOf(fileSystems.back()));
    }
    if (!anyKnown)
        return; // a first search, or a disk the cache has not met: nothing to find
    const auto rankOf = [&](const FileRecord& r) {
        const auto rank = std::lower_bound(devices.begin(), devices.end(),
                                           std::pair(m_ctx.table.deviceOf(r), std::uint32_t(0)));
        return std::uint32_t(rank - devices.begin());
    };
    const auto readInOrder = [&](const auto& order, const auto& placeOf) {
        m_cache->findEach(
            order.size(),
            [&](std::size_t k) {
                // The records are met in the order of their inodes, all over memory: the next
                // ones are fetched while this one is looked up.
                constexpr std::size_t kAhead = 16;
                if (k + kAhead < order.size())
                    __builtin_prefetch(&rec[placeOf(order[k + kAhead]).index]);
                const Place place = placeOf(order[k]);
                return keyOf(rec[place.index], fileSystems[place.device]);
            },
            [&](std::size_t k, const CacheEntry& entry) {
                const std::int64_t index = placeOf(order[k]).index;
                m_mayHold[std::size_t(index)] = true;
                found(index, entry);
            });
    };

    // Device rank, inode and index in one number where they fit, as they do on most file
    // systems (32-bit inodes): half the memory, beside all the search holds. Inodes then sort
    // the same signed or not.
    const int indexBits = std::bit_width(m_ctx.table.size());
    const int inodeBits = std::bit_width(highestInode);
    const int rankBits = std::bit_width(devices.size());
    if (indexBits + inodeBits + rankBits <= 64) {
        std::vector<std::uint64_t> packed;
        packed.reserve(count);
        for (std::size_t k = 0; k < which.size(); ++k) {
            if (!which[k])
                continue;
            const FileRecord& r = rec[k];
            packed.push_back((std::uint64_t(rankOf(r)) << inodeBits << indexBits) |
                             (r.inode << indexBits) | std::uint64_t(k));
        }
        std::sort(packed.begin(), packed.end());
        const std::uint64_t indexMask = (std::uint64_t(1) << indexBits) - 1;
        readInOrder(packed, [&](std::uint64_t place) {
            return Place{std::uint32_t(place >> inodeBits >> indexBits),
                         std::uint32_t(place & indexMask), 0};
        });
        return;
    }
    std::vector<Place> places;
    places.reserve(count);
    for (std::size_t k = 0; k < which.size(); ++k) {
        if (!which[k])
            continue;
        const FileRecord& r = rec[k];
        places.push_back(Place{rankOf(r), std::uint32_t(k), std::int64_t(r.inode)});
    }
    std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
        return std::tie(a.device, a.inode, a.index) < std::tie(b.device, b.inode, b.index);
    });
    readInOrder(places, [](const Place& place) { return place; });
}

void ContentCacheUse::learn(std::int64_t index, const CacheEntry& entry)
{
    const std::lock_guard lock(m_learntLock);
    m_learnt.emplace_back(index, entry);
    if (m_learnt.size() >= kBatch)
        storeLearnt();
}

void ContentCacheUse::learnHead(std::int64_t index, std::uint64_t hash)
{
    CacheEntry entry;
    entry.head = hash;
    learn(index, entry);
}

void ContentCacheUse::sortInKeyOrder(TableIndexes& indexes) const
{
    const FileTable& table = m_ctx.table;
    if (table.devices.oneDevice()) {
        std::sort(indexes.begin(), indexes.end(), [&table](std::uint32_t a, std::uint32_t b) {
            return table[a].inode < table[b].inode;
        });
        return;
    }
    std::sort(indexes.begin(), indexes.end(), [&table](std::uint32_t a, std::uint32_t b) {
        const FileRecord& x = table[a];
        const FileRecord& y = table[b];
        return std::pair(table.deviceOf(x), x.inode) < std::pair(table.deviceOf(y), y.inode);
    });
}

void ContentCacheUse::learnHeads(TableIndexes indexes, const std::vector<std::uint64_t>& heads)
{
    sortInKeyOrder(indexes);
    for (const std::uint32_t index : indexes)
        learnHead(std::int64_t(index), heads[index]);
}

void ContentCacheUse::learnTail(std::int64_t index, std::uint64_t hash)
{
    CacheEntry entry;
    entry.tail = hash;
    learn(index, entry);
}

void ContentCacheUse::learnWhole(std::int64_t index, const std::array<std::uint64_t, 2>& hash)
{
    // Kept until save(), which writes them with the kept-back heads in the order of the keys.
    const std::lock_guard lock(m_learntLock);
    m_wholes.add(index, hash);
}

void ContentCacheUse::expectWholes(std::size_t count)
{
    const std::lock_guard lock(m_learntLock);
    if (m_wholes.empty()) {
        m_wholes = IndexedHashes<std::array<std::uint64_t, 2>>(m_headKept.size(), count);
        m_wholes.reserve(count + count / 4); // files left alone and read through learn theirs too
    }
}

void ContentCacheUse::learnPicture(std::int64_t index, const CachedPicture& picture)
{
    CacheEntry entry;
    entry.picture = picture;
    learn(index, entry);
}

void ContentCacheUse::deferHeads(const std::vector<bool>& keep,
                                 const std::vector<std::uint64_t>& heads)
{
    const std::lock_guard lock(m_learntLock);
    const auto count = std::size_t(std::count(keep.begin(), keep.end(), true));
    m_keptHeads = IndexedHashes<std::uint64_t>(m_headKept.size(), count);
    m_keptHeads.reserve(count);
    for (std::size_t k = 0; k < keep.size(); ++k) {
        if (keep[k]) {
            m_keptHeads.add(std::int64_t(k), heads[k]); // in index order: sorted as it goes
            m_headKept[k] = true;
        }
    }
}

void ContentCacheUse::storeLearnt()
{
    // What was learnt of one file within a batch becomes one entry, with its kept-back head.
    std::stable_sort(m_learnt.begin(), m_learnt.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<CacheKey, CacheEntry>> entries;
    std::vector<bool> merge;
    entries.reserve(m_learnt.size());
    for (auto from = m_learnt.begin(); from != m_learnt.end();) {
        const std::int64_t index = from->first;
        auto to = from + 1;
        while (to != m_learnt.end() && to->first == index)
            ++to;
        CacheEntry entry = (to - 1)->second; // the latest first
        for (auto earlier = to - 1; earlier != from;)
            entry.fillFrom((--earlier)->second);
        from = to;
        if (std::size_t(index) < m_headKept.size() && m_headKept[std::size_t(index)]) {
            if (!entry.head)
                entry.head = m_keptHeads.find(index);
            m_headKept[std::size_t(index)] = false;
        }
        // A file that failed to read since is not the file its key names.
        if (ReadFailed(m_ctx.table[std::size_t(index)].Group))
            continue;
        if (const std::optional<CacheKey> key = keyOf(index)) {
            entries.emplace_back(*key, entry);
            // What is learnt of one file at two times (its head and tail, then its whole hash)
            // is merged.
            std::vector<bool>::reference mayHold = m_mayHold[std::size_t(index)];
            merge.push_back(mayHold);
            mayHold = true;
        }
    }
    m_learnt.clear();
    write(std::move(entries), std::move(merge));
}

void ContentCacheUse::flush()
{
    const std::lock_guard lock(m_learntLock);
    storeLearnt();
}

void ContentCacheUse::save()
{
    const std::lock_guard lock(m_learntLock);
    storeLearnt();
    // The whole hashes and the heads kept back, in the order of the cache's keys: written in
    // the order they were learnt, each would land on another page of a large cache, and each
    // page would be written again and again.
    m_wholes.sort();
    std::vector<bool> withWhole(m_headKept.size(), false);
    m_wholes.mark(withWhole);
    const auto& rec = m_ctx.table.records;
    // The anchor whose hash a file of its group takes, or -1.
    const auto anchorWith = [&](std::size_t k) {
        const std::int32_t anchor = rec[k].Group;
        return anchor >= 0 && std::size_t(anchor) != k && withWhole[std::size_t(anchor)] ? anchor
                                                                                         : -1;
    };
    TableIndexes toWrite;
    for (std::size_t k = 0; k < m_headKept.size(); ++k)
        if (m_headKept[k] || withWhole[k] || anchorWith(k) >= 0)
            toWrite.push_back(std::uint32_t(k));
    sortInKeyOrder(toWrite);
    for (const std::uint32_t index : toWrite) {
        CacheEntry entry;
        entry.whole = m_wholes.find(std::int64_t(index));
        if (const std::int32_t anchor = anchorWith(index); !entry.whole && anchor >= 0)
            entry.whole = m_wholes.find(anchor);
        m_learnt.emplace_back(std::int64_t(index), entry); // storeLearnt adds a kept-back head
        if (m_learnt.size() >= kBatch)
            storeLearnt();
    }
    withWhole = {};
    storeLearnt();
    // Let go of it all while the last writes go on.
    m_wholes = {};
    m_keptHeads = {};
    m_headKept = {};
    m_learnt = {};
}

} // namespace dedupix
