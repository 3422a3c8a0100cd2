// SPDX-License-Identifier: MIT
#pragma once
// Taking many rows out of a long list at once: one pass over the list whatever the number of
// rows, and where a row the user was on ends up.
#include "result_row.h"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace dedupix {

// Takes the rows at `removed` (ascending, each once, all within the list) out of the list and
// returns them; the rows that stay keep their order.
std::vector<ResultRow> TakeRowsAt(ResultList& list, const std::vector<std::size_t>& removed);

// Where the row at `row` is after the rows at `removed` went; nothing when it went itself.
std::optional<std::size_t> PlaceAfterRemoval(std::size_t row,
                                             const std::vector<std::size_t>& removed);

// Runs of rows [first, last] (ascending and apart) after the rows at `removed` went: each run
// keeps the rows of it that stay, runs that come to touch are joined, and empty ones go.
using RowRuns = std::vector<std::pair<std::size_t, std::size_t>>;
RowRuns RunsAfterRemoval(const RowRuns& runs, const std::vector<std::size_t>& removed);

// Where the current row goes when the rows at `removed` go out of a list of `rowCount` rows: it
// stays on its row, and when that went, moves to the row right above the removed rows around it,
// or right below them when they began the list; nothing when no row is left.
std::optional<std::size_t> CurrentRowAfterRemoval(std::size_t row,
                                                  const std::vector<std::size_t>& removed,
                                                  std::size_t rowCount);

} // namespace dedupix
