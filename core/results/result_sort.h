#pragma once
// Ordering the rows of a result list by one of its columns.
#include "result_row.h"
#include "row_text.h"

namespace dedupix {

// Sorts the rows by the column in the direction (0 ascending, 1 descending) and records the sort
// state. Numbers sort by value, texts without regard to letter case, the version column by the
// version texts compared part by part as numbers (CompareVersions; a row without a version comes
// before every version). Rows that compare equal keep their order.
void SortRows(ResultList& list, int column, int direction);

// The order a finished search or a loaded file shows: Duplicates and Portions by group,
// Same Name and Zero Size by name, all ascending; the read errors as found.
void SortForShowing(ResultLists& lists);

} // namespace dedupix
