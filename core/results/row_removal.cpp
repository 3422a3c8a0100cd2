// SPDX-License-Identifier: MIT
#include "row_removal.h"

#include <algorithm>

namespace dedupix {

// Takes rows out of a result list and works out where row numbers, runs of rows and the current
// row end up afterwards. The functions share one `removed` list, which must be ascending, free of
// duplicates and within the rows as numbered before the removal; the single pass in TakeRowsAt and
// the binary searches elsewhere rest on that order. The position functions compute from the old
// numbers alone and do not touch the list.
std::vector<ResultRow> TakeRowsAt(ResultList& list, const std::vector<std::size_t>& removed)
{
    std::vector<ResultRow> taken;
    taken.reserve(removed.size());
    auto& rows = list.rows;
    std::size_t kept = removed.empty() ? rows.size() : removed.front();
    std::size_t next = 0; // into `removed`
    // Starting at the first removed row keeps `kept` below `i` at each move, so no row is moved
    // onto itself.
    for (std::size_t i = kept; i < rows.size(); ++i) {
        if (next < removed.size() && removed[next] == i) {
            taken.push_back(std::move(rows[i]));
            ++next;
        } else {
            rows[kept++] = std::move(rows[i]);
        }
    }
    rows.resize(kept);
    return taken;
}

std::optional<std::size_t> PlaceAfterRemoval(std::size_t row,
                                             const std::vector<std::size_t>& removed)
{
    const auto at = std::lower_bound(removed.begin(), removed.end(), row);
    if (at != removed.end() && *at == row)
        return std::nullopt;
    // With rows 2 and 5 removed, row 6 becomes 6 - 2 = 4.
    return row - std::size_t(at - removed.begin());
}

// Both ends of a run are inclusive. Runs 2-4 and 6-8 with rows 3 and 5 removed become 2-3 and 4-6,
// which now touch and join into 2-6.
RowRuns RunsAfterRemoval(const RowRuns& runs, const std::vector<std::size_t>& removed)
{
    RowRuns after;
    for (const auto& [first, last] : runs) {
        const auto removedBefore =
            std::size_t(std::lower_bound(removed.begin(), removed.end(), first) - removed.begin());
        const auto removedThrough =
            std::size_t(std::upper_bound(removed.begin(), removed.end(), last) - removed.begin());
        const std::size_t kept = last - first + 1 - (removedThrough - removedBefore);
        if (kept == 0)
            continue;
        const std::size_t start = first - removedBefore;
        if (!after.empty() && after.back().second + 1 == start)
            after.back().second = start + kept - 1;
        else
            after.emplace_back(start, start + kept - 1);
    }
    return after;
}

std::optional<std::size_t> CurrentRowAfterRemoval(std::size_t row,
                                                  const std::vector<std::size_t>& removed,
                                                  std::size_t rowCount)
{
    if (const auto place = PlaceAfterRemoval(row, removed))
        return place;
    // The first of the run of removed rows that holds `row`.
    auto first = std::lower_bound(removed.begin(), removed.end(), row);
    while (first != removed.begin() && *(first - 1) + 1 == *first)
        --first;
    // The rows that stay before the run; the row right above it is the last of them.
    const std::size_t before = *first - std::size_t(first - removed.begin());
    // Row 5 with rows 4 and 5 removed: the run starts at 4, four rows stay before it, so the
    // answer is row 3.
    if (before > 0)
        return before - 1;
    if (rowCount > removed.size())
        return 0; // the row right below the run
    return std::nullopt;
}

} // namespace dedupix
