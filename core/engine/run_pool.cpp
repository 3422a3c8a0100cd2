/*
 * Shares runs of files out among threads: each worker takes the next index from one atomic counter
 * until the runs are used up or the search is stopped.
 */
#include "run_pool.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace dedupix {

int ComparisonThreads(int requested)
{
    if (requested > 0)
        return requested;
    // hardware_concurrency() may return 0 when the count is unknown; that gives 2 here.
    return std::max(2, int(std::thread::hardware_concurrency()));
}

void CompareRuns(SearchContext& ctx, const std::vector<FileRun>& runs, qint64 counterBase,
                 const std::function<void(const FileRun&)>& compare)
{
    std::atomic<std::size_t> next{0};
    std::atomic<qint64> filesDone{0};
    auto work = [&] {
        for (;;) {
            const std::size_t k = next.fetch_add(1, std::memory_order_relaxed);
            if (k >= runs.size() || ctx.stopped())
                return;
            compare(runs[k]);
            // Both ends belong to the run: 4 to 6 counts as 3 files.
            const qint64 files = runs[k].last - runs[k].first + 1;
            ctx.control.setCounter(counterBase +
                                   filesDone.fetch_add(files, std::memory_order_relaxed) + files);
        }
    };
    const int threads = int(
        std::min<std::size_t>(std::size_t(ComparisonThreads(ctx.control.threads)), runs.size()));
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t)
        helpers.emplace_back(work);
    // The calling thread works too, so one thread starts no helpers.
    work();
    for (std::thread& helper : helpers)
        helper.join();
}

} // namespace dedupix
