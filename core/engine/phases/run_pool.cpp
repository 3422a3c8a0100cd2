// SPDX-License-Identifier: MIT
#include "run_pool.h"

#include <algorithm>
#include <atomic>

namespace dedupix {

// Hands independent pieces of work to several threads through a shared ticket counter and keeps
// one progress position for them all. CompareRuns is ComparePieces with each run's last index as
// its position.
void ShowFurthest(SearchControl& control, std::atomic<std::int64_t>& furthest, std::int64_t value)
{
    std::int64_t shown = furthest.load(std::memory_order_relaxed);
    while (value > shown &&
           !furthest.compare_exchange_weak(shown, value, std::memory_order_relaxed)) {
    }
    // After a successful exchange shown still holds the old maximum, hence the max: 70 against a
    // shown 90 sets 90 again.
    control.setCounter(std::max(shown, value));
}

void CompareRuns(SearchContext& ctx, const std::vector<FileRun>& runs,
                 const std::function<void(const FileRun&)>& compare)
{
    ComparePieces(ctx, runs.size(), [&](std::size_t k) {
        compare(runs[k]);
        return runs[k].last;
    });
}

void ComparePieces(SearchContext& ctx, std::size_t count,
                   const std::function<std::int64_t(std::size_t)>& compare)
{
    std::atomic<std::size_t> next{0};
    std::atomic<std::int64_t> furthest{-1};
    auto work = [&] {
        for (;;) {
            // Each index goes to one thread only; one drawn after a stop is dropped uncompared.
            const std::size_t k = next.fetch_add(1, std::memory_order_relaxed);
            if (k >= count || ctx.stopped())
                return;
            ShowFurthest(ctx.control, furthest, compare(k));
        }
    };
    RunOnThreads(
        int(std::min<std::size_t>(std::size_t(ComparisonThreads(ctx.control.threads)), count)),
        work);
}

} // namespace dedupix
