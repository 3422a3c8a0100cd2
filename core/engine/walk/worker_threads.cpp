// SPDX-License-Identifier: MIT
#include "worker_threads.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace dedupix {

int ComparisonThreads(int requested)
{
    if (requested > 0)
        return requested;
    // hardware_concurrency may return 0 when the count is unknown, which the clamp turns into 2.
    return std::clamp(int(std::thread::hardware_concurrency()), 2, 8);
}

void RunOnThreads(int threads, const std::function<void()>& work)
{
    std::vector<std::thread> helpers;
    // Counting starts at 1 because the calling thread is one of them; with 1 or less no helper is
    // started.
    for (int t = 1; t < threads; ++t)
        helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers)
        helper.join();
}

} // namespace dedupix
