// SPDX-License-Identifier: MIT
#pragma once
// The scan shared by the duplicates and portions searches: a sorted range is walked once and
// every run of neighbours that belong together is handed on for comparison.
#include "search_context.h"

#include <cstdint>

namespace dedupix {

// Walks indexes `first`..`last` (first >= 1) of the table; `same(i, j)` tells whether two
// neighbours belong to one run; `compare(DupStart, DupEnd)` gets each run of two or more,
// unless the stop flag is set. The progress counter follows the scan position.
template <typename Same, typename Compare>
void ForEachRun(SearchContext& ctx, std::int64_t first, std::int64_t last, Same same,
                Compare compare)
{
    std::int64_t DupStart = -1;
    for (std::int64_t i = first; i <= last; ++i) {
        const bool sameAsPrevious = same(i, i - 1);
        if (sameAsPrevious && DupStart == -1)
            DupStart = i - 1;
        ctx.control.setCounter(i);
        if (i != last && sameAsPrevious)
            continue;
        if (DupStart != -1) {
            const std::int64_t DupEnd = (i == last && sameAsPrevious) ? last : i - 1;
            if (!ctx.stopped())
                compare(DupStart, DupEnd);
            DupStart = -1;
        }
    }
}

} // namespace dedupix
