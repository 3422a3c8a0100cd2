// SPDX-License-Identifier: MIT
#pragma once
// The Search command without its window: runs the engine and collects what it finds into the
// result lists.
#include "path_row.h"
#include "result_row.h"
#include "search_control.h"

#include <QString>

#include <vector>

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
    // Groups of duplicates that rest on the content cache's hashes (trusted, not read).
    qint64 groupsFromCache = 0;
    // The criteria rows left out, in the order the search met them: the window tells of each
    // once the search has ended, so that no search waits on a message box.
    std::vector<SearchProblem> skippedRows;
};

// What a front end hears of a search it runs: the engine's events, and the words made of them.
class SearchRunEvents : public SearchEvents {
public:
    // The status line: "Start ...", each phase as it begins, and the completion text.
    virtual void statusText(const QString& /*text*/) {}
};

// Empties the lists, runs the search with every file found made a row of its list (`events`
// hears of each too), and every file or folder the walk could not read a row of the read-error
// report (`events` hears of each once), measures the time and reports the completion text
// through the status line. A criteria row left out is a problem `events` hears of as it is met,
// kept in the outcome.
SearchOutcome RunSearch(const SearchCriteria& criteria, ResultLists& lists, SearchControl& control,
                        SearchRunEvents& events);

} // namespace dedupix
