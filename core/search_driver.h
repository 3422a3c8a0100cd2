#pragma once
// Runs a whole search: collects the files of every path row, loads the table and runs the
// checked search types in their fixed order.
#include "path_row.h"
#include "result_row.h"
#include "search_control.h"

#include <QString>

namespace dedupix {

// The number of files searched, or 0 when the search ended early (nothing collected, or a stop
// during the collection, the loading or the same-name phase, or before the duplicates
// comparison). Rows found are appended to `lists`.
qint64 ExecSrch(const SearchCriteria& criteria, ResultLists& lists, SearchControl& control,
                SearchEvents& events);

// "59 seconds", "1.5 mins".
QString ElapsedText(qint64 seconds);

struct SearchOutcome {
    qint64 filesSearched = 0;
    qint64 elapsedSeconds = 0;
    QString completionText; // "Completed in ... , searching N files."
    bool stopped = false;
};

// The Search command without its window: empties the lists, runs ExecSrch, measures the time
// and reports the completion text through the status line.
SearchOutcome RunSearch(const SearchCriteria& criteria, ResultLists& lists, SearchControl& control,
                        SearchEvents& events);

} // namespace dedupix
