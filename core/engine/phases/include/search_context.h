// SPDX-License-Identifier: MIT
#pragma once
// What the phases of one search share: the table, the criteria and the caller's control and
// events, which receive every file found.
#include "file_table.h"
#include "path_row.h"
#include "search_control.h"

#include <optional>
#include <vector>

namespace dedupix {

struct SearchContext {
    const SearchCriteria& criteria;
    FileTable& table;
    SearchControl& control;
    SearchEvents& events;
    // The list whose listing reads the table's records for the last time, if one does: it gives
    // back their memory as it goes, so that a list of a million rows is not made beside them.
    std::optional<ListKind> lastListing = std::nullopt;

    bool stopped() const { return control.stopRequested(); }
    bool typeChecked(SearchType type) const { return criteria.types[type]; }
    void addRow(ListKind list, std::size_t index) { events.found(list, table[index]); }
    // Lists a file that failed once: a read error, or a file gone since the walk among the
    // zero-size files (size -1) when that type is checked.
    void listFailure(std::size_t index);
    // Lists every failure not listed yet, in table order, then every record in a group into
    // `list`, group by group, in the progress phase `phase`.
    void listGroups(ListKind list, SearchPhase phase, bool clearListedGroups);
    void announce(SearchPhase phase) { events.phaseStarted(phase); }
    // The phase the progress display shows from now on.
    void progress(SearchPhase phase) { control.phase = phase; }
};

} // namespace dedupix
