// SPDX-License-Identifier: MIT
#pragma once
// Turning a file of the search table into a row of a result list.
#include "file_table.h"
#include "result_row.h"

namespace dedupix {

// The row for a record of `table`: path, group, size, date, and the version when `showVersion`
// is on (which also sets the list flag). Reads the date (and version) from disk.
ResultRow MakeResultRow(const FileTable& table, const FileRecord& record, bool showVersion);

// The read-error row of a file or folder (its path ending in "/") the walk could not examine,
// open or read, with the system's text for `error` as its reason.
ResultRow UnreadableRow(const QByteArray& path, int error);

// Appends the row for `record`, one of `table`'s, to `target`. The row shares the path the
// table's arena holds instead of copying it.
const ResultRow& AddResultItem(ResultList& target, const FileTable& table, const FileRecord& record,
                               bool showVersion);

// When the rows' paths come to under half of `walkPathBytes`, the paths of the walk they share,
// copies them into blocks of their own, side by side: rows that list a few of a walk's files
// then no longer keep all of its blocks alive.
void GatherRowPaths(ResultLists& lists, std::size_t walkPathBytes);

} // namespace dedupix
