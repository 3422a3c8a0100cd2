// SPDX-License-Identifier: MIT
#pragma once
// Reading a small piece of many files: in the order of their places on the disk, so that a cold
// cache is filled with short seeks, and on many threads, so that the disk and the kernel have
// several reads at once to order.
#include "search_context.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace dedupix {

// Threads for such reads: `requested` when above 0, else two per core, at least 4 and at most
// 16. On a cold cache they mostly wait for the disk, and four read a cold tree half again as
// fast as two; while the cache is warm they cost little more than one per core.
int ReadingThreads(int requested);

// Calls `read(index)` once for every table index in `indexes`, in the order of the files' inode
// numbers, on ReadingThreads(ctx.control.threads) threads, each taking the next stretch of
// neighbours. `read` may write only its own file's record and data. The progress counter shows
// how many are done. Returns early when the stop flag is set.
void ReadInDiskOrder(SearchContext& ctx, TableIndexes indexes,
                     const std::function<void(std::int64_t)>& read);

} // namespace dedupix
