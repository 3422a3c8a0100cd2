// SPDX-License-Identifier: MIT
#pragma once
// Freeing a long list takes its time: a million rows, each with its path, take half a second.
// A list that goes as a whole (replaced by a search or a load, emptied, or the rows a delete
// took out) is handed here and given to the program's background work, so that the window's
// thread goes on at once; a short list, or any list when nothing runs background work, is freed
// right away.
#include "result_row.h"

#include <functional>
#include <vector>

namespace dedupix {

void DisposeOfRows(std::vector<ResultRow> rows);

// Where long lists go to be freed. `owner` takes the place unless another owner holds it (false
// then); only the owner removes it, and it removes it before it stops running work.
using RowDisposer = std::function<void(std::vector<ResultRow>)>;
bool InstallRowDisposer(const void* owner, RowDisposer disposer);
void RemoveRowDisposer(const void* owner);

} // namespace dedupix
