// SPDX-License-Identifier: MIT
#pragma once
// Runs of files are independent of one another: each comparison writes the group numbers of its
// own run only. So they are compared on several threads at once, and the groups come out the
// same as on one.
#include "search_context.h"
#include "worker_threads.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace dedupix {

struct FileRun {
    std::int64_t first = 0;
    std::int64_t last = 0;
};

// Sets the progress counter to `value` unless another thread has shown a larger one, so that
// the counter never goes back; `furthest` is shared by the threads of one loop.
void ShowFurthest(SearchControl& control, std::atomic<std::int64_t>& furthest, std::int64_t value);

// Calls `compare` for every run, on ComparisonThreads(ctx.control.threads) threads, each taking
// the next run not yet taken; returns when all are done or the stop flag is set. The progress
// counter shows the furthest table position compared, as a scan of the table would.
void CompareRuns(SearchContext& ctx, const std::vector<FileRun>& runs,
                 const std::function<void(const FileRun&)>& compare);
// The same for `count` pieces of work made on the fly: `compare(k)` compares the k-th and returns
// the last table position it covered.
void ComparePieces(SearchContext& ctx, std::size_t count,
                   const std::function<std::int64_t(std::size_t)>& compare);

} // namespace dedupix
