// SPDX-License-Identifier: MIT
#include "disk_order.h"

#include "run_pool.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace dedupix {

// Files sorted by inode are dealt out in stretches through one shared atomic position, so threads
// need no lock and no file is read twice.
int ReadingThreads(int requested)
{
    if (requested > 0)
        return requested;
    // hardware_concurrency() may give 0 when the count is unknown, which the clamp turns into 4.
    return std::clamp(2 * int(std::thread::hardware_concurrency()), 4, 16);
}

void ReadInDiskOrder(SearchContext& ctx, TableIndexes indexes,
                     const std::function<void(std::int64_t)>& read)
{
    const auto& rec = ctx.table.records;
    std::sort(indexes.begin(), indexes.end(),
              [&rec](std::uint32_t a, std::uint32_t b) { return rec[a].inode < rec[b].inode; });
    // Neighbours on the disk are read by one thread one after the other.
    constexpr std::size_t kStretch = 64;
    std::atomic<std::size_t> next{0};
    std::atomic<std::int64_t> done{0};
    std::atomic<std::int64_t> furthest{0}; // so that the counter never goes back
    auto work = [&] {
        for (;;) {
            const std::size_t from = next.fetch_add(kStretch, std::memory_order_relaxed);
            // The stop flag is looked at between stretches, so a thread finishes up to 64 reads
            // after it is set.
            if (from >= indexes.size() || ctx.stopped())
                return;
            const std::size_t to = std::min(from + kStretch, indexes.size());
            for (std::size_t k = from; k < to; ++k)
                read(std::int64_t(indexes[k]));
            // fetch_add returns the count before this stretch, hence the second addition.
            ShowFurthest(ctx.control, furthest,
                         done.fetch_add(std::int64_t(to - from)) + std::int64_t(to - from));
        }
    };
    // Rounded up: 130 files make 3 stretches, so at most 3 threads are asked for.
    const std::size_t stretches = (indexes.size() + kStretch - 1) / kStretch;
    RunOnThreads(
        int(std::min<std::size_t>(std::size_t(ReadingThreads(ctx.control.threads)), stretches)),
        work);
}

} // namespace dedupix
