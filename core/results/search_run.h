#pragma once
// The Search command without its window: runs the engine and collects what it finds into the
// result lists.
#include "path_row.h"
#include "result_row.h"
#include "search_control.h"

#include <QString>

namespace dedupix {

// "59 seconds", "1.5 mins".
QString ElapsedText(qint64 seconds);

struct SearchOutcome {
    qint64 filesSearched = 0;
    qint64 elapsedSeconds = 0;
    QString completionText; // "Completed in ... , searching N files."
    bool stopped = false;
};

// Empties the lists, runs ExecSrch with every file found made a row of its list (`events` hears
// of each too), measures the time and reports the completion text through the status line.
SearchOutcome RunSearch(const SearchCriteria& criteria, ResultLists& lists, SearchControl& control,
                        SearchEvents& events);

} // namespace dedupix
