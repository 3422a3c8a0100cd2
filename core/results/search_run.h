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
    // "Completed in ..., searching N files.", or "Stopped after ..., searching N files; the lists
    // are incomplete."
    QString completionText;
    bool stopped = false;
};

// Empties the lists, runs ExecSrch with every file found made a row of its list (`events` hears
// of each too), and every file or folder the walk could not read a row of the read-error report
// (`events` hears of each once), measures the time and reports the completion text through the
// status line.
SearchOutcome RunSearch(const SearchCriteria& criteria, ResultLists& lists, SearchControl& control,
                        SearchEvents& events);

} // namespace dedupix
