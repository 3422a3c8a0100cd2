// SPDX-License-Identifier: MIT
#include "content_cache_use.h"
#include "content_compare.h"
#include "disk_order.h"
#include "indexed_hashes.h"
#include "run_pool.h"
#include "run_scan.h"
#include "search_phases.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

namespace dedupix {
namespace {

// What the cache knows of the candidates, taken in one pass: heads go straight into the heads'
// table; the tails and whole hashes are kept aside until their step. How many it knows is not
// known before, so they are kept as sparse lists, which take no more than their entries.
struct KnownHashes {
    IndexedHashes<std::uint64_t> tails;
    IndexedHashes<WholeHash> wholes;
};

// Looks up the files `toRead` flags (a flag a table file) in the cache; returns the files whose
// heads it does not know, in table order.
TableIndexes lookUpKnown(ContentCacheUse& cache, const std::vector<bool>& toRead, std::size_t count,
                         std::vector<std::uint64_t>& heads, KnownHashes& known)
{
    std::vector<bool> headUnknown = toRead;
    known.tails.reserve(count); // only what is filled is touched
    known.wholes.reserve(count);
    cache.lookUp(toRead, [&](std::int64_t k, const CacheEntry& entry) {
        if (entry.head) {
            heads[std::size_t(k)] = *entry.head;
            headUnknown[std::size_t(k)] = false;
        }
        if (entry.tail)
            known.tails.add(k, *entry.tail);
        if (entry.whole)
            known.wholes.add(k, *entry.whole);
    });
    known.tails.sort();
    known.wholes.sort();
    TableIndexes unknown;
    for (std::size_t k = 0; k < headUnknown.size(); ++k)
        if (headUnknown[k])
            unknown.push_back(std::uint32_t(k));
    return unknown;
}

// The heads just read (`isNew` by table index) are learnt: at once for files whose head is like
// no other of their size, kept back for the others until the comparison learns more of them.
void learnHeads(SearchContext& ctx, const std::vector<FileRun>& runs, bool isTolerant,
                const std::vector<std::uint64_t>& heads, const std::vector<bool>& isNew,
                ContentCacheUse& cache)
{
    std::vector<bool> keep(heads.size(), false);
    FileClasses classes;
    for (const FileRun& run : runs) {
        if (!ComparesExactly(ctx.table, run.first, isTolerant))
            continue;
        classes.clear();
        HeadClasses(ctx.table, run.first, run.last, heads.data(), classes);
        for (const auto files : classes)
            for (const std::uint32_t k : files)
                if (isNew[k])
                    keep[k] = true;
    }
    TableIndexes readNow;
    for (std::size_t k = 0; k < isNew.size(); ++k)
        if (isNew[k] && !keep[k] && !ReadFailed(ctx.table[k].Group))
            readNow.push_back(std::uint32_t(k));
    cache.learnHeads(std::move(readNow), heads);
    cache.deferHeads(keep, heads);
    cache.flush();
}

// Large files whose heads are equal have their last bytes read next, in the order of the disk,
// and their tails' hashes folded into their heads' ones: files that differ near their end (a
// log written on, a download cut short) fall into different classes without being read through.
// Equal hashes only put files in one class; the class is still compared byte for byte.
void readTails(SearchContext& ctx, const std::vector<FileRun>& runs, bool isTolerant,
               std::vector<std::uint64_t>& heads, ContentCacheUse* cache, const KnownHashes& known)
{
    TableIndexes toRead;
    FileClasses classes;
    for (const FileRun& run : runs) {
        if (ctx.table[std::size_t(run.first)].Size <= kTailsAbove ||
            !ComparesExactly(ctx.table, run.first, isTolerant))
            continue;
        classes.clear();
        HeadClasses(ctx.table, run.first, run.last, heads.data(), classes);
        for (const auto files : classes)
            toRead.insert(toRead.end(), files.begin(), files.end());
    }
    const auto fold = [&heads](std::int64_t k, std::uint64_t tail) {
        heads[std::size_t(k)] = (heads[std::size_t(k)] ^ tail) * 0x9E3779B97F4A7C15ull ^ tail;
    };
    std::erase_if(toRead, [&](std::uint32_t k) {
        const std::optional<std::uint64_t> tail = known.tails.find(std::int64_t(k));
        if (!tail)
            return false;
        fold(k, *tail);
        return true;
    });
    if (toRead.empty())
        return;
    ctx.progress(SearchPhase::ReadingTails);
    ReadInDiskOrder(ctx, std::move(toRead), [&](std::int64_t k) {
        std::uint64_t tail = 0;
        if (TailHash(ctx.table, ctx.table[std::size_t(k)], tail)) {
            fold(k, tail);
            if (cache)
                cache->learnTail(k, tail);
        }
    });
}

// Trusting the cache: the files of a class with equal whole hashes (all 128 bits, not the key
// they were folded into) form a group, anchored at the lowest index, as a comparison would
// leave it. The number of groups formed.
qint64 groupByWholes(FileTable& table, std::vector<std::pair<WholeHash, std::int64_t>>& files)
{
    std::stable_sort(files.begin(), files.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    qint64 groups = 0;
    for (auto from = files.begin(); from != files.end();) {
        const auto to = std::find_if(from, files.end(),
                                     [&](const auto& file) { return file.first != from->first; });
        if (to - from >= 2) {
            std::int64_t anchor = from->second;
            for (auto k = from; k != to; ++k)
                anchor = std::min(anchor, k->second);
            for (auto k = from; k != to; ++k)
                table[std::size_t(k->second)].Group = std::int32_t(anchor);
            ++groups;
        }
        from = to;
    }
    return groups;
}

// Classes of equal heads (and tails) whose files' whole hashes the cache knows, every one of
// them, are split by those: files whose every byte hashes differently differ, without a read.
// A class where one file's is unknown stays whole, since that file may equal any other.
void splitByKnownWholes(SearchContext& ctx, const std::vector<FileRun>& runs, bool isTolerant,
                        std::vector<std::uint64_t>& heads, const IndexedHashes<WholeHash>& wholes)
{
    if (wholes.empty())
        return;
    qint64 trusted = 0;
    std::vector<std::pair<WholeHash, std::int64_t>> known;
    FileClasses classes;
    for (const FileRun& run : runs) {
        if (!ComparesExactly(ctx.table, run.first, isTolerant))
            continue;
        classes.clear();
        HeadClasses(ctx.table, run.first, run.last, heads.data(), classes);
        for (const auto files : classes) {
            known.clear();
            for (const std::uint32_t k : files) {
                const std::optional<WholeHash> whole = wholes.find(std::int64_t(k));
                if (!whole)
                    break;
                known.emplace_back(*whole, std::int64_t(k));
            }
            if (known.size() < files.size())
                continue;
            for (const auto& [whole, k] : known) {
                std::uint64_t& key = heads[std::size_t(k)];
                key = ((key ^ whole[0]) * 0x9E3779B97F4A7C15ull ^ whole[1]) * 0xC2B2AE3D27D4EB4Full;
            }
            if (ctx.control.trustCache)
                trusted += groupByWholes(ctx.table, known);
        }
    }
    if (trusted > 0)
        ctx.events.groupsFromCache(trusted);
}

} // namespace

std::size_t ZeroSizePhase(SearchContext& ctx)
{
    std::size_t i = 0;
    const bool listThem = ctx.typeChecked(SearchType::ZeroSize);
    while (i < ctx.table.size() && ctx.table[i].Size <= 0) {
        if (listThem)
            ctx.addRow(ListKind::ZeroSize, i);
        ++i;
    }
    return i;
}

void DuplicatesPhase(SearchContext& ctx, std::size_t start)
{
    const auto& rec = ctx.table.records;
    const bool isTolerant = ctx.criteria.options.simpleFuzzyMatch;
    const StopFn stop = [&ctx] { return ctx.stopped(); };
    std::vector<FileRun> runs;
    ForEachRun(
        ctx, std::max<std::int64_t>(std::int64_t(start), 1), std::int64_t(rec.size()) - 1,
        [&rec](std::int64_t i, std::int64_t j) { return rec[i].Size == rec[j].Size; },
        [&](std::int64_t DupStart, std::int64_t DupEnd) {
            runs.push_back(FileRun{DupStart, DupEnd});
        });
    // The first chunk of every file of an exact run is read first, in the order of the disk: on
    // a cold cache that is most of the reading, and most files are told apart by it. A flag a
    // file until the cache has been asked, rather than a list beside its look-up's own.
    std::vector<bool> candidate(rec.size(), false);
    std::size_t candidates = 0;
    for (const FileRun& run : runs) {
        if (!ComparesExactly(ctx.table, run.first, isTolerant))
            continue;
        for (std::int64_t k = run.first; k <= run.last; ++k) {
            if (rec[std::size_t(k)].Group == NoGroup) {
                candidate[std::size_t(k)] = true;
                ++candidates;
            }
        }
    }
    std::vector<std::uint64_t> heads(candidates == 0 ? 0 : rec.size());
    // What earlier searches learnt of these files saves reading their heads and tails again.
    std::unique_ptr<ContentCacheUse> cache = candidates == 0 ? nullptr : ContentCacheUse::open(ctx);
    KnownHashes known;
    TableIndexes toRead;
    if (cache) {
        toRead = lookUpKnown(*cache, candidate, candidates, heads, known);
    } else {
        toRead.reserve(candidates);
        for (std::size_t k = 0; k < candidate.size(); ++k)
            if (candidate[k])
                toRead.push_back(std::uint32_t(k));
    }
    candidate = {};
    if (!heads.empty()) {
        ctx.progress(SearchPhase::ReadingHeads);
        // What is read now is learnt after: a bit a file, beside the list the reads go through.
        // A search the cache knew every head of has none to learn.
        const bool learn = cache && !toRead.empty();
        std::vector<bool> readNow;
        if (learn) {
            readNow.assign(heads.size(), false);
            for (const std::uint32_t k : toRead)
                readNow[k] = true;
        }
        ReadInDiskOrder(ctx, std::move(toRead), [&](std::int64_t k) {
            HeadHash(ctx.table, ctx.table[std::size_t(k)], heads[std::size_t(k)]);
        });
        if (ctx.stopped())
            return;
        if (learn)
            learnHeads(ctx, runs, isTolerant, heads, readNow, *cache);
        readNow = {};
        readTails(ctx, runs, isTolerant, heads, cache.get(), known);
        if (ctx.stopped())
            return;
        splitByKnownWholes(ctx, runs, isTolerant, heads, known.wholes);
        ctx.progress(SearchPhase::Duplicates);
    }
    // With heads, each class of equal heads is a piece of work of its own, so that even a tree of
    // files of one size is compared on every thread. Runs compared whole go first.
    std::vector<FileRun> wholeRuns;
    FileClasses classes;
    for (const FileRun& run : runs) {
        if (heads.empty() || !ComparesExactly(ctx.table, run.first, isTolerant))
            wholeRuns.push_back(run);
        else
            HeadClasses(ctx.table, run.first, run.last, heads.data(), classes);
    }
    heads = {};
    runs = {};
    // A whole hash the cache gave is what reading the file again gives: it is not learnt again.
    std::vector<bool> wholeCached;
    if (!known.wholes.empty()) {
        wholeCached.assign(ctx.table.size(), false);
        known.wholes.mark(wholeCached);
    }
    known = {};
    WholeHashFn learnWhole;
    if (cache) {
        // One hash a group: its other files take their anchor's when the cache is written. Where
        // the cache knew the anchor's already, a file it did not know learns its own.
        cache->expectWholes(classes.size());
        const auto cached = [&wholeCached](std::int64_t k) {
            return !wholeCached.empty() && wholeCached[std::size_t(k)];
        };
        learnWhole = [&cache, &rec, cached](std::int64_t k, const WholeHash& hash) {
            const std::int32_t anchor = rec[std::size_t(k)].Group;
            if (anchor >= 0 && anchor != k && !cached(anchor))
                return;
            if (!cached(k))
                cache->learnWhole(k, hash);
        };
    }
    ComparePieces(ctx, wholeRuns.size() + classes.size(), [&](std::size_t k) {
        if (k < wholeRuns.size()) {
            const FileRun& run = wholeRuns[k];
            CompareDuplicatesRun(ctx.table, run.first, run.last, isTolerant, stop);
            return run.last;
        }
        const FileClasses::Class files = classes[k - wholeRuns.size()];
        CompareClassExact(ctx.table, files, stop, learnWhole);
        return std::int64_t(files.back());
    });
    wholeRuns = {};
    classes = {};
    if (cache) {
        cache->save();
        // Its writes end before the results are listed: its batches and pages would otherwise
        // sit beside the rows being made, the peak of a search that fills the cache. On two
        // cores the listing gains little from going on beside them.
        cache.reset();
    }
}

void DuplicateResultsPhase(SearchContext& ctx)
{
    // The listed groups are cleared: the portions search starts from files in no group.
    ctx.listGroups(ListKind::Duplicates, SearchPhase::ListingDuplicates, true);
}

} // namespace dedupix
