/*
 * Sorts record indexes by inode and deals them out to several threads, the calling one among them,
 * which hand them to `read` until the list or the search ends. The threads share one position in
 * the list and one total for the progress counter. `read` must bear being called from several
 * threads at once.
 */
#include "disk_order.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace dedupix {

int ReadingThreads(int requested)
{
    if (requested > 0)
        return requested;
    // An unknown core count is reported as 0, which the clamp raises to 4; 6 gives 12, and 8 or
    // more give 16.
    return std::clamp(2 * int(std::thread::hardware_concurrency()), 4, 16);
}

void ReadInDiskOrder(SearchContext& ctx, std::vector<std::int64_t> indexes,
                     const std::function<void(std::int64_t)>& read)
{
    const auto& rec = ctx.table.records;
    std::sort(indexes.begin(), indexes.end(), [&rec](std::int64_t a, std::int64_t b) {
        return rec[std::size_t(a)].inode < rec[std::size_t(b)].inode;
    });
    // Neighbours on the disk are read by one thread one after the other.
    constexpr std::size_t kStretch = 64;
    std::atomic<std::size_t> next{0};
    std::atomic<std::int64_t> done{0};
    std::atomic<std::int64_t> furthest{0}; // so that the counter never goes back
    auto work = [&] {
        for (;;) {
            const std::size_t from = next.fetch_add(kStretch, std::memory_order_relaxed);
            if (from >= indexes.size() || ctx.stopped())
                return;
            const std::size_t to = std::min(from + kStretch, indexes.size());
            for (std::size_t k = from; k < to; ++k)
                read(indexes[k]);
            const std::int64_t now =
                done.fetch_add(std::int64_t(to - from)) + std::int64_t(to - from);
            std::int64_t shown = furthest.load(std::memory_order_relaxed);
            // A failed exchange reloads `shown`, so this ends once `now` is stored or a total at
            // least as large is found.
            while (now > shown && !furthest.compare_exchange_weak(shown, now)) {
            }
            ctx.control.setCounter(std::max(now, shown));
        }
    };
    // Rounded up: 130 indexes make 3 stretches, so at most 3 threads run.
    const std::size_t stretches = (indexes.size() + kStretch - 1) / kStretch;
    const int threads =
        int(std::min<std::size_t>(std::size_t(ReadingThreads(ctx.control.threads)), stretches));
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t)
        helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers)
        helper.join();
}

} // namespace dedupix
