#pragma once
// Runs of files are independent of one another: each comparison writes the group numbers of its
// own run only. So they are compared on several threads at once, and the groups come out the
// same as on one.
#include "search_context.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace dedupix {

struct FileRun {
    std::int64_t first = 0;
    std::int64_t last = 0;
};

// The threads a search compares on: `requested` when above 0, else one per core, at least 2 (a
// thread waiting for the disk leaves the core to another) and at most 8 (each holds buffers of
// its own, and more rarely read faster).
int ComparisonThreads(int requested);

// Calls `compare` for every run, on ComparisonThreads(ctx.control.threads) threads, each taking
// the next run not yet taken; returns when all are done or the stop flag is set. The progress
// counter shows the furthest table position compared, as a scan of the table would.
void CompareRuns(SearchContext& ctx, const std::vector<FileRun>& runs,
                 const std::function<void(const FileRun&)>& compare);

} // namespace dedupix
