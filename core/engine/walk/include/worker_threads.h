// SPDX-License-Identifier: MIT
#pragma once
// The threads the walk lists folders on and the phases compare files on.
#include <functional>

namespace dedupix {

// The threads to use: `requested` when above 0, else one per core, at least 2 (a thread waiting
// for the disk leaves the core to another) and at most 8 (each holds buffers of its own, and more
// rarely read faster).
int ComparisonThreads(int requested);

// Runs `work` on `threads` threads, the calling one among them, and returns when all are done.
void RunOnThreads(int threads, const std::function<void()>& work);

} // namespace dedupix
