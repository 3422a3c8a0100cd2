#pragma once
// Turning a file of the search table into a row of a result list.
#include "file_table.h"
#include "result_row.h"

namespace dedupix {

// The row for a record: path, group, size, date, and the version when `showVersion` is on
// (which also sets the list flag). Reads the date (and version) from disk.
ResultRow MakeResultRow(const FileRecord& record, bool showVersion);

// Appends the row for `record` to `target`.
const ResultRow& AddResultItem(ResultList& target, const FileRecord& record, bool showVersion);

} // namespace dedupix
