#pragma once
// Freeing a long list takes its time: a million rows, each with its path, take half a second.
// A list that goes as a whole (replaced by a search or a load, emptied, or the rows a delete
// took out) is handed here and freed on a thread of its own, so that the window's thread goes
// on at once; a short list is freed right away.
#include "result_row.h"

#include <vector>

namespace dedupix {

void DisposeOfRows(std::vector<ResultRow> rows);

// Waits until every list handed over so far is freed.
void WaitForDisposedRows();

} // namespace dedupix
