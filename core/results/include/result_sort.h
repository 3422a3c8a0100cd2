// SPDX-License-Identifier: MIT
#pragma once
// Ordering the rows of a result list by one of its columns.
#include "result_row.h"
#include "row_text.h"

namespace dedupix {

// The order of the rows sorted by the column in the direction: entry k is the index of the row
// that comes k-th. The same order as SortRows.
std::vector<std::size_t> SortOrder(const ResultList& list, Column column, SortDirection direction);

// Puts the rows in `order` (as SortOrder gives it) and records the sort state.
void ApplySortOrder(ResultList& list, const std::vector<std::size_t>& order, Column column,
                    SortDirection direction);

// A sort worked out on another thread than the one that owns the rows: the order, where each
// row goes (the inverse of the order), and the rows in that order, copies that share their texts
// with the rows (which must not change until the plan is applied), so that putting the rows in
// order is a swap.
struct SortPlan {
    std::vector<std::size_t> order;
    std::vector<quint32> newPlace;
    std::vector<ResultRow> sorted;
};
// Reads the rows only.
SortPlan PlanSort(const ResultList& list, Column column, SortDirection direction);
// Puts the plan's rows in place of the list's (when it was made for as many rows) and records the
// sort.
void ApplySortPlan(ResultList& list, SortPlan plan, Column column, SortDirection direction);

// Sorts the rows by the column in the direction and records the sort
// state. Numbers sort by value, texts without regard to letter case, the version column by the
// version texts compared part by part as numbers (CompareVersions; a row without a version comes
// before every version). Rows that compare equal keep their order.
void SortRows(ResultList& list, Column column, SortDirection direction);

// The order a finished search or a loaded file shows: Duplicates and Portions by group,
// Same Name and Zero Size by name, all ascending; the read errors as found.
void SortForShowing(ResultLists& lists);

} // namespace dedupix
