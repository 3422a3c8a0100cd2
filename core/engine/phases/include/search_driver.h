// SPDX-License-Identifier: MIT
#pragma once
// Runs a whole search: collects the files of every path row, loads the table and runs the
// checked search types in their fixed order.
#include "path_row.h"
#include "search_control.h"

namespace dedupix {

struct SearchDriver {
    // The number of files searched, or 0 when the search ended early (nothing collected, or a
    // stop during the collection, the loading or the same-name phase, or before the duplicates
    // comparison). Every file found goes to `events`.
    static qint64 run(const SearchCriteria& criteria, SearchControl& control, SearchEvents& events);
};

} // namespace dedupix
